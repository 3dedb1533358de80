/*
 * Reads whole files within a size bound and copies a chosen file into a folder without replacing a
 * different file there. CopyIntoFolder rests on the other two: FileNameOf gives the name to keep,
 * and ReadFileBytes reads both the source and the files that already hold a wanted name. Paths
 * arrive as UTF-16 and are turned to UTF-8 for the file calls.
 */
#include "mms/composer/MediaFiles.h"

#include <filesystem>
#include <system_error>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace composer {

namespace fs = std::filesystem;

std::optional<std::string> ReadFileBytes(const std::u16string& path, uint64_t maxBytes) {
  if (path.empty()) return std::nullopt;
  velmar::BoundedRead read = velmar::ReadRegularFile(velmar::Utf16ToUtf8(path), maxBytes);
  if (read.status != velmar::BoundedRead::kRead) return std::nullopt;
  return std::move(read.bytes);
}

std::u16string FileNameOf(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::u16string CopyIntoFolder(const std::u16string& source, const std::string& folder) {
  const std::string from = velmar::Utf16ToUtf8(source);
  const std::string name = velmar::Utf16ToUtf8(FileNameOf(source));
  // A path that ends in a separator leaves no name to copy under.
  if (name.empty()) return {};
  std::error_code ec;
  const fs::path own = fs::path(folder) / name;
  // With nothing at `own` yet, equivalent answers false through `ec` instead of throwing, and the
  // copy goes on.
  if (fs::equivalent(from, own, ec)) return velmar::Utf8ToUtf16(own.string());
  const std::optional<std::string> bytes = ReadFileBytes(source);
  if (!bytes) return {};
  const fs::path stem = fs::path(name).stem();
  const std::string extension = fs::path(name).extension().string();
  // A name taken by the same bytes is this file's copy already.
  for (int k = 0; k < 1000; ++k) {
    // For "a.jpg", k 0 is a.jpg itself and k 2 is a_2.jpg; the first free name ends the search.
    const fs::path candidate = k == 0 ? own : fs::path(folder) / (stem.string() + "_" + std::to_string(k) + extension);
    if (!fs::exists(candidate, ec)) break;
    const std::optional<std::string> there = ReadFileBytes(velmar::Utf8ToUtf16(candidate.string()));
    if (there && *there == *bytes) return velmar::Utf8ToUtf16(candidate.string());
  }
  const std::string written = velmar::WriteNewFile(
      folder,
      [&](int k) { return k == 0 ? name : stem.string() + "_" + std::to_string(k) + extension; },
      bytes->data(), bytes->size());
  return written.empty() ? std::u16string() : velmar::Utf8ToUtf16(written);
}

}  // namespace composer
