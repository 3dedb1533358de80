#pragma once
// Settings-file access of the window programs: CCommonConfig, one object per
// INI file, and free functions over one process-wide module settings file and
// over the skin file. Every call reads the file as it is; the shared
// settings, skin and texts files, read at every text and picture a window
// shows, are kept parsed until a change is written or reported
// (`velmar::ini::KeepLoaded`).
#include <string>

#include "platform/core/cstring.h"
#include "platform/core/types.h"

class CCommonConfig {
 public:
  // A name without "\" or "/" lies in the program folder; any other name is
  // the path as it stands.
  CCommonConfig(const CString& fileName);
  virtual ~CCommonConfig();

  // Values longer than 1023 characters come back cut to 1023.
  CString ReadString(const CString& section, const CString& key, const CString& def) const;
  // True exactly for "1" or "TRUE" in any case, blanks around it ignored.
  bool ReadBool(const CString& section, const CString& key) const;
  int ReadInteger(const CString& section, const CString& key, int def) const;
  // true when the file was written.
  bool WriteString(const CString& section, const CString& key, const CString& value) const;
  bool WriteBool(const CString& section, const CString& key, bool value) const;
  bool WriteInteger(const CString& section, const CString& key, int value) const;

 private:
  CString m_strFilePath;
};

// The module settings file: the program folder followed by `name`
// ("\App.Config.ini"). Until the first call the functions below read defaults
// and write nothing.
void SetIniFileName(LPCWSTR name);
int GetIniInt(LPCWSTR section, LPCWSTR key, int def);
// At most 1023 characters; the caller owns the result.
CString GetIniString(LPCWSTR section, LPCWSTR key, LPCWSTR def);
// The value as decimal text; FALSE when the file was not written.
BOOL WriteIniInt(LPCWSTR section, LPCWSTR key, int value);
BOOL WriteIniString(LPCWSTR section, LPCWSTR key, LPCWSTR value);

// The skin file: the program folder, [APP_SECTION] APP_SKIN_FOLDER of
// "App.Config.ini", then "\Config.ini"; resolved anew at every call.
int GetSkinInt(LPCWSTR section, LPCWSTR key, int def);
// At most 259 characters; the caller owns the result.
CString GetSkinString(LPCWSTR section, LPCWSTR key, LPCWSTR def);

namespace toolkit {
// The program folder followed by a settings value such as "\SKIN\DEFAULT\";
// a value that does not start with a separator gets one.
CString JoinProgramFolder(const CString& value);
// The shared settings file, "App.Config.ini" in the program folder.
CString AppConfigPath();
// A file read over and over (the settings, the skin, the texts): kept
// parsed (`velmar::ini::KeepLoaded`), told once per thread and path.
void KeepLoaded(const std::u16string& file);
}  // namespace toolkit
