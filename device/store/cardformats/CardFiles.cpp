// Whole-file reads and writes for the card files.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "device/store/cardformats/VcardText.h"
#include "platform/core/paths.h"

namespace velmar::cards {

bool ReadWholeFile(const char* path, std::string& out) {
  out.clear();
  if (!path || !*path) return false;
  std::FILE* f = std::fopen(NormalizePath(path).c_str(), "rb");
  if (!f) return false;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteWholeFile(const char* path, std::string_view data) {
  if (!path || !*path) return false;
  std::string native = NormalizePath(path);
  std::FILE* f = std::fopen(native.c_str(), "wb");
  if (!f) return false;
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    // A full disk must not leave a card that reads back as a shorter contact.
    std::error_code ec;
    if (std::filesystem::is_regular_file(native, ec)) std::filesystem::remove(native, ec);
  }
  return ok;
}

}  // namespace velmar::cards
