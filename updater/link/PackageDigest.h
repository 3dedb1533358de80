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
// no ":" (a drive), no control character, and short enough to be stored
// whole (kMostFileNameBytes in UTF-8). A file system holds names of 255
// bytes; the agent writes each package under its name and a suffix of 12
// bytes (".tmp" and eight hex digits, velmar::StagedFile) until it has
// come whole, so a longer name would be offered and then fail to download.
inline constexpr size_t kMostFileNameBytes = 255 - 12;
bool IsPlainFileName(std::u16string_view name);
// What the updater itself keeps in the download folder: the folder the
// packages are unpacked into and the version of a download to resume.
inline constexpr char16_t kUnpackFolderName[] = u"NewFirmwareVersion";
inline constexpr char16_t kPackageVersionFile[] = u"PackageVersion.dat";
// A package's file name: a plain file name (IsPlainFileName) that is none
// of the updater's own in the download folder (in any case: a program
// folder may lie on a file system that ignores it), which the package
// would overwrite or be kept from.
bool IsPackageFileName(std::u16string_view name);
// The size an answer announces for a package: decimal digits only (blanks
// around them allowed) of a value above 0 that a 64-bit count holds; 0 for
// anything else (missing, "0", negative, no number, too large to count).
// Without such a size a download has no bound but the disk.
long long PackageSize(std::u16string_view text);

}  // namespace updater
