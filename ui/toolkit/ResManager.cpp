/*
 * Fetches the program's visible texts from a language file whose location is itself a setting.
 * GetString follows the settings afresh each time and does not read m_strStringFilePath, so that
 * member only records the path found at construction or at the latest LoadStringFilePath.
 */
#include "ui/toolkit/ResManager.h"

#include <string>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"

namespace {

constexpr size_t kTextChars = 1023;
constexpr int kPathChars = 259;
constexpr int kLocaleChars = 127;
constexpr const char16_t* kLanguageFolder = u"\\Resource\\Language\\";

}  // namespace

CResManager::CResManager() { LoadStringFilePath(); }

CResManager::~CResManager() = default;

CString CResManager::GetStringFilePath() const {
  std::u16string value = velmar::ini::ReadString(toolkit::AppConfigPath().str(), u"APP_SECTION", u"APP_STRING_FILE");
  // Without a file name the path is the program folder itself, which reads as
  // no file at all.
  return value.empty() ? toolkit::JoinProgramFolder(u"") : toolkit::JoinProgramFolder(CString(value));
}

void CResManager::LoadStringFilePath() { m_strStringFilePath = GetStringFilePath(); }

CString CResManager::GetString(CString key) const {
  if (key.IsEmpty()) return CString();
  // The settings may spell the file in another case than the disk does.
  const std::u16string file =
      velmar::Utf8ToUtf16(velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(GetStringFilePath().str()))));
  toolkit::KeepLoaded(file);
  std::u16string text = velmar::ini::ReadString(file, u"StringTable", key.str());
  // The cut is made before the escapes are replaced, so a "\n" written as two characters counts as
  // two towards the limit.
  text.resize(velmar::Utf16CutPoint(text, kTextChars));
  CString result(std::move(text));
  result.Replace(u"\\r", u"\r");
  result.Replace(u"\\n", u"\n");
  return result;
}

void CResManager::SetLanguage(CString fileName, CString localeName) {
  CString value = CString(kLanguageFolder) + fileName;
  // The folder prefix takes 19 characters, which leaves 259 - 19 = 240 for the file name. Both
  // lengths are checked before the first write, so a refused call changes neither setting.
  if (value.GetLength() > kPathChars || localeName.GetLength() > kLocaleChars) return;
  CString config = toolkit::AppConfigPath();
  WritePrivateProfileStringW(u"APP_SECTION", u"APP_STRING_FILE", value, config);
  WritePrivateProfileStringW(u"APP_SECTION", u"APP_LOCALE_NAME", localeName, config);
  LoadStringFilePath();
}
