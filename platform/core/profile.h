#pragma once
// Private-profile INI files with the Windows rules: sections and keys match
// without regard to case, blanks around names and values are trimmed, one pair
// of surrounding quotes is removed from a value read, reads cut at the buffer
// size minus one, missing file/section/key gives the default. A file that
// starts with the UTF-16LE byte-order mark is read and written as UTF-16LE,
// any other as UTF-8. Writes replace the file atomically.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/types.h"

// Wide forms (file names and texts UTF-16).
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size, LPCWSTR file);
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int def, LPCWSTR file);
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file);
DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file);
// 8-bit forms (UTF-8).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size, LPCSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int def, LPCSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

#define GetPrivateProfileString GetPrivateProfileStringW
#define GetPrivateProfileInt GetPrivateProfileIntW
#define WritePrivateProfileString WritePrivateProfileStringW
#define GetPrivateProfileSection GetPrivateProfileSectionW
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesW

namespace velmar::ini {

// The engine behind the calls above, for code that wants owned strings.
// nullopt: file, section or key missing.
std::optional<std::u16string> Read(const std::u16string& file, const std::u16string& section, const std::u16string& key);
std::u16string ReadString(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                          const std::u16string& def = {});
int ReadInt(const std::u16string& file, const std::u16string& section, const std::u16string& key, int def);
// value == nullptr deletes the key; key == nullptr deletes the section.
bool Write(const std::u16string& file, const std::u16string* section, const std::u16string* key,
           const std::u16string* value);
std::vector<std::u16string> SectionNames(const std::u16string& file);
std::vector<std::pair<std::u16string, std::u16string>> SectionEntries(const std::u16string& file,
                                                                      const std::u16string& section);
// A file the program reads over and over (its settings, skin and texts):
// its parsed copy is read without a look at the disk until something says
// the file may have changed: a write through this library by any process of
// the user (seen at once), a change the system reports in its folder (an
// editor, another program: seen once the report is in), or a second gone by.
// A file changed in the last two seconds is looked at on every read. Other
// files are looked at on every read, so a file another program has just
// left (an exchange file) is always read as it is.
void KeepLoaded(const std::u16string& file);
// True when `path` is a kept file, or the folder of one, whose copy needs no
// look at the disk now: it exists (the lookups of a file's spelling on disk
// ask this first).
bool KnownToExist(const std::string& path);
// Windows' integer rule: leading blanks, optional sign, leading decimal digits.
int ParseLeadingInt(std::u16string_view text, int def);

}  // namespace velmar::ini
