#pragma once
// Files the slide editors hand to the composer: reading one whole, and
// copying a chosen picture, text or sound into a work folder, where the
// message's parts are read from when it is written.
#include <cstdint>
#include <optional>
#include <string>

namespace composer {

// The most of one media file the composer reads: a message carries 300 KB,
// and a picture or sound many times that is still read (and refused by the
// size limit) rather than filling the memory.
inline constexpr uint64_t kMaxMediaFileBytes = 64ull << 20;

// The whole file; nothing when it is no regular file (a FIFO would hold the
// composer for good), cannot be read or is over `maxBytes`: kind and size
// are checked before a byte is read.
std::optional<std::string> ReadFileBytes(const std::u16string& path, uint64_t maxBytes = kMaxMediaFileBytes);

// The text after the last "/" or "\\" (the whole path without one).
std::u16string FileNameOf(const std::u16string& path);

// Copies `source` into `folder` under its own file name and answers the
// copy's path; empty when it cannot be read or written. A file that lies
// in `folder` already is its own copy. A file of that name with the same
// bytes is taken as the copy; a different one keeps its name and the copy
// gets one of its own ("a_1.jpg", "a_2.jpg", ...), so two chosen files of
// one name never become one. The copy is written whole or not at all.
std::u16string CopyIntoFolder(const std::u16string& source, const std::string& folder);

}  // namespace composer
