#pragma once
// Reading the skin file for one control: the file is found anew for every
// call of the loader (the program folder, [APP_SECTION] APP_SKIN_FOLDER of
// "App.Config.ini", "Config.ini"), and each property is the control key
// followed by a suffix (".X", ".IMAGE", ...) in the caller's section.
// Folders and files are found without regard to case.
#include <string>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

namespace skin {

// The skin folder (native path, no trailing "/"): the program folder joined
// with APP_SKIN_FOLDER, the program folder itself when the key is missing.
std::string SkinFolder();
// A file of the skin folder, named as a skin or logo file names it
// ("button\ok.png"), matched without regard to case.
std::string SkinPath(const std::string& folder, const CString& name);

class SkinReader {
 public:
  // Null section or key read nothing: every property gives its default.
  SkinReader(LPCWSTR section, LPCWSTR key);

  bool Has(const char16_t* suffix) const;
  // A private-profile integer (leading decimal digits with sign).
  int Int(const char16_t* suffix, int def) const;
  // At most 519 characters; empty when missing.
  CString Text(const char16_t* suffix) const;
  // A key of the section itself, with no control key in front.
  int SectionInt(const char16_t* name, int def) const;
  // The image file a ".IMAGE" text names inside the skin folder.
  std::string ImagePath(const CString& text) const { return SkinPath(folder_, text); }
  const std::string& Folder() const { return folder_; }

 private:
  // The property key; empty when it would pass 127 characters (read as missing).
  std::u16string KeyOf(const char16_t* suffix) const;

  bool valid_ = false;
  std::string folder_;
  std::u16string file_, section_, key_;
};

}  // namespace skin
