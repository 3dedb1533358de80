/*
 * Turns program-relative names into full paths and reads or writes INI values there. A
 * CCommonConfig object keeps its own path, the module functions take a copy of one process-wide
 * path, and the skin functions work out theirs at each call from the shared settings file. String
 * reads meet in ReadCut, which applies the default and the length limit, while integer reads go to
 * ReadInt. SetIniFileName has to run before the module functions can reach a file.
 */
#include "ui/toolkit/CommonConfig.h"

#include <mutex>
#include <optional>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"

namespace {

constexpr size_t kValueChars = 1023;
constexpr size_t kSkinValueChars = 259;

// Cut without splitting a surrogate pair.
std::u16string Cut(std::u16string value, size_t chars) {
  value.resize(velmar::Utf16CutPoint(value, chars));
  return value;
}

// A null section or key, or an empty path, skips the file and yields the default, null counting as
// empty. The default is cut like a value read, so the limit holds either way.
std::u16string ReadCut(const std::u16string& file, LPCWSTR section, LPCWSTR key, LPCWSTR def, size_t chars) {
  std::u16string value = def ? std::u16string(def) : std::u16string();
  if (!file.empty() && section && key) value = velmar::ini::ReadString(file, section, key, value);
  return Cut(std::move(value), chars);
}

// The module settings path and its lock: a SetIniFileName beside a read
// changes the file between reads, never under one.
std::mutex g_moduleLock;
std::u16string g_modulePath;

// Hands back a copy, so the file access that follows runs without the lock.
std::u16string ModulePath() {
  std::lock_guard<std::mutex> g(g_moduleLock);
  return g_modulePath;
}

// Skin folders and files are named in any case ("\Skin\Default\").
std::u16string SkinFile() {
  std::u16string folder = velmar::ini::ReadString(toolkit::AppConfigPath().str(), u"APP_SECTION", u"APP_SKIN_FOLDER");
  // No folder set gives Config.ini directly in the program folder. A value ending in a separator
  // puts two before the file name; the joined path then goes through NormalizePath.
  CString file = toolkit::JoinProgramFolder(folder.empty() ? CString(u"\\Config.ini") : CString(folder) + u"\\Config.ini");
  std::u16string path = velmar::Utf8ToUtf16(velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(file.str()))));
  toolkit::KeepLoaded(path);
  return path;
}

}  // namespace

namespace toolkit {

// An empty value gets no separator and gives the program folder as it is.
CString JoinProgramFolder(const CString& value) {
  CString path = velmar::ProgramFolderW();
  if (!value.IsEmpty() && value[0] != u'\\' && value[0] != u'/') path += u'\\';
  return path + value;
}

CString AppConfigPath() {
  CString path = JoinProgramFolder(u"\\App.Config.ini");
  KeepLoaded(path.str());
  return path;
}

void KeepLoaded(const std::u16string& file) {
  // The few paths a thread reads over and over are told to the engine once.
  thread_local std::u16string told[4];
  // The four slots are filled in turn: a fifth distinct path overwrites the first slot, and the
  // path lost there is reported again when next seen.
  thread_local size_t next = 0;
  for (const std::u16string& t : told)
    if (t == file) return;
  velmar::ini::KeepLoaded(file);
  told[next++ % std::size(told)] = file;
}

}  // namespace toolkit

CCommonConfig::CCommonConfig(const CString& fileName) : m_strFilePath(fileName) {
  if (fileName.Find(u'\\') < 0 && fileName.Find(u'/') < 0) m_strFilePath = toolkit::JoinProgramFolder(fileName);
}

CCommonConfig::~CCommonConfig() = default;

CString CCommonConfig::ReadString(const CString& section, const CString& key, const CString& def) const {
  return CString(ReadCut(m_strFilePath.str(), section, key, def, kValueChars));
}

bool CCommonConfig::ReadBool(const CString& section, const CString& key) const {
  // The empty default makes a missing key read as false.
  CString value = ReadString(section, key, u"");
  value.Trim();
  value.MakeUpper();
  return value == u"1" || value == u"TRUE";
}

int CCommonConfig::ReadInteger(const CString& section, const CString& key, int def) const {
  return velmar::ini::ReadInt(m_strFilePath.str(), section.str(), key.str(), def);
}

bool CCommonConfig::WriteString(const CString& section, const CString& key, const CString& value) const {
  return velmar::ini::Write(m_strFilePath.str(), &section.str(), &key.str(), &value.str());
}

bool CCommonConfig::WriteBool(const CString& section, const CString& key, bool value) const {
  return WriteString(section, key, value ? u"1" : u"0");
}

bool CCommonConfig::WriteInteger(const CString& section, const CString& key, int value) const {
  return WriteString(section, key, CString(velmar::WFromAscii(std::to_string(value))));
}

void SetIniFileName(LPCWSTR name) {
  // Joined before the lock is taken, which then covers only the move.
  std::u16string path = toolkit::JoinProgramFolder(name ? name : u"").str();
  std::lock_guard<std::mutex> g(g_moduleLock);
  g_modulePath = std::move(path);
}

int GetIniInt(LPCWSTR section, LPCWSTR key, int def) {
  std::u16string file = ModulePath();
  if (file.empty() || !section || !key) return def;
  return velmar::ini::ReadInt(file, section, key, def);
}

CString GetIniString(LPCWSTR section, LPCWSTR key, LPCWSTR def) {
  return CString(ReadCut(ModulePath(), section, key, def, kValueChars));
}

BOOL WriteIniInt(LPCWSTR section, LPCWSTR key, int value) {
  std::u16string text = velmar::WFromAscii(std::to_string(value));
  return WriteIniString(section, key, text.c_str());
}

BOOL WriteIniString(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  std::u16string file = ModulePath();
  if (file.empty() || !section) return FALSE;
  // A null key or value is passed on; by Win32 rules that removes the whole section or the single
  // key.
  return WritePrivateProfileStringW(section, key, value, file.c_str());
}

int GetSkinInt(LPCWSTR section, LPCWSTR key, int def) {
  // Checked first, so a null name costs no path lookup.
  if (!section || !key) return def;
  return velmar::ini::ReadInt(SkinFile(), section, key, def);
}

CString GetSkinString(LPCWSTR section, LPCWSTR key, LPCWSTR def) {
  return CString(ReadCut(SkinFile(), section, key, def, kSkinValueChars));
}
