#pragma once
// Visible texts by key: section "StringTable" of the language file that
// [APP_SECTION] APP_STRING_FILE of "App.Config.ini" names. The file is
// resolved anew at every lookup, so a language switch written by any process
// is seen by the next lookup of every process.
#include "platform/core/cstring.h"

class CResManager {
 public:
  CResManager();
  virtual ~CResManager();

  // The text of `key`, with the two-character sequences "\r" and "\n" turned
  // into a carriage return and a line feed; empty when the settings, the
  // language file or the key is missing. At most 1023 characters.
  CString GetString(CString key) const;
  // The program folder followed by APP_STRING_FILE, as it stands now.
  CString GetStringFilePath() const;
  // Stores the current path in the object.
  void LoadStringFilePath();
  // Switches the language of every process: writes APP_STRING_FILE
  // ("\Resource\Language\" + fileName) and APP_LOCALE_NAME, then reloads the
  // path. A file name over 240 characters or a locale name over 127 is refused.
  void SetLanguage(CString fileName, CString localeName);

 protected:
  CString m_strStringFilePath;
};
