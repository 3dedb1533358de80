/*
 * Finds the skin folder named in the application's settings and reads one control's properties
 * from the skin file in it. A SkinReader fixes folder, file, section and key when it is built, and
 * its const getters then join key and suffix for each lookup. A null section or key, or a joined
 * key that is too long, ends in the same default as a missing entry.
 */
#include "ui/skin/SkinFile.h"

#include <optional>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"

namespace skin {

namespace {
constexpr size_t kKeyChars = 127;
constexpr size_t kTextChars = 519;
constexpr size_t kFolderChars = 2047;
}  // namespace

std::string SkinFolder() {
  std::u16string value = velmar::ini::ReadString(toolkit::AppConfigPath().str(), u"APP_SECTION", u"APP_SKIN_FOLDER");
  if (value.size() > kFolderChars) value.resize(velmar::Utf16CutPoint(value, kFolderChars));
  // The loop below stops at one character, so a folder of "/" stays "/" and does not become empty.
  std::string folder = velmar::NormalizePath(velmar::ProgramFolder() + "/" + velmar::Utf16ToUtf8(value));
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return velmar::MatchPathCase(folder);
}

std::string SkinPath(const std::string& folder, const CString& name) {
  return velmar::MatchPathCase(velmar::NormalizePath(folder + "/" + velmar::Utf16ToUtf8(name.str())));
}

// The folder is found even for null arguments, so Folder and ImagePath work on a reader that reads
// nothing.
SkinReader::SkinReader(LPCWSTR section, LPCWSTR key) : valid_(section && key), folder_(SkinFolder()) {
  if (!valid_) return;
  section_ = section;
  key_ = key;
  file_ = velmar::Utf8ToUtf16(SkinPath(folder_, u"Config.ini"));
  toolkit::KeepLoaded(file_);
}

// The limit covers key and suffix together: a key of 126 characters with ".X" makes 128 and counts
// as missing.
std::u16string SkinReader::KeyOf(const char16_t* suffix) const {
  std::u16string k = key_ + suffix;
  return k.size() > kKeyChars ? std::u16string() : k;
}

bool SkinReader::Has(const char16_t* suffix) const {
  std::u16string k = KeyOf(suffix);
  return valid_ && !k.empty() && velmar::ini::Read(file_, section_, k).has_value();
}

int SkinReader::Int(const char16_t* suffix, int def) const {
  std::u16string k = KeyOf(suffix);
  if (!valid_ || k.empty()) return def;
  return velmar::ini::ReadInt(file_, section_, k, def);
}

CString SkinReader::Text(const char16_t* suffix) const {
  std::u16string k = KeyOf(suffix);
  if (!valid_ || k.empty()) return CString();
  std::u16string value = velmar::ini::ReadString(file_, section_, k);
  if (value.size() > kTextChars) value.resize(velmar::Utf16CutPoint(value, kTextChars));
  return CString(value);
}

// The name is used as it stands, so the key length limit of KeyOf does not apply here.
int SkinReader::SectionInt(const char16_t* name, int def) const {
  if (!valid_) return def;
  return velmar::ini::ReadInt(file_, section_, name, def);
}

}  // namespace skin
