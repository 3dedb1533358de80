#pragma once
// What the updater and its update agent both check of a package file: its
// MD5 (libcrypto), that the name the update server gives it is a plain
// file name of the download folder, and that it announces its size.
#include <string>
#include <string_view>

namespace updater {

// The MD5 of the file's bytes as 32 lower-case hexadecimal digits; empty
// when the file cannot be read.
std::string Md5OfFile(const std::string& path);
// True when `md5` (any case, blanks around it ignored) is the file's MD5;
// false for an empty or malformed digest.
bool Md5Matches(const std::string& path, std::string_view md5);
// A name of one file of a folder: not empty, not "." or "..", no "/" or "\",
// no ":" (a drive), no control character, and short enough for a file
// system to hold it whole (kMostFileNameBytes in UTF-8; a longer name would
// be cut or refused where it is stored).
inline constexpr size_t kMostFileNameBytes = 255;
bool IsPlainFileName(std::u16string_view name);
// The size an answer announces for a package: decimal digits only (blanks
// around them allowed) of a value above 0 that a 64-bit count holds; 0 for
// anything else (missing, "0", negative, no number, too large to count).
// Without such a size a download has no bound but the disk.
long long PackageSize(std::u16string_view text);

}  // namespace updater
