// The database key. It lives in a settings file of its own beside the
// settings ([APP_SECTION] APP_DATABASE_KEY_FILE, by default
// ".\Database.Key.ini"), readable by its owner only, as 64 hexadecimal digits
// of a raw 256-bit key:
//
//   [DATABASE_KEY]
//   RAW_KEY=<64 hex digits>
//
// A missing file is made on first use from the system's random source. It is
// written under a temporary name and linked into place, so two processes that
// start together end up with one key. A file that exists but holds no valid
// key is never replaced: the databases keyed with it would be lost.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "device/store/localstore/LocalStoreInternal.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"

namespace fs = std::filesystem;

namespace localstore {
namespace {

constexpr size_t kKeyBytes = 32;

std::mutex g_keyMutex;
std::map<std::string, std::string> g_keys;  // key-file path -> engine key text

bool IsHexKey(const std::string& hex) {
  if (hex.size() != kKeyBytes * 2) return false;
  for (unsigned char c : hex)
    if (!std::isxdigit(c)) return false;
  return true;
}

std::string ReadKeyFile(const std::string& path) {
  std::u16string buffer(128, u'\0');
  DWORD n = TraceSinkReadConfigStringFrom(velmar::Utf8ToUtf16(path).c_str(), u"DATABASE_KEY", u"RAW_KEY", u"",
                                          buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return velmar::Utf16ToUtf8(buffer);
}

bool RandomHex(std::string& hex) {
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[kKeyBytes];
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
  static const char digits[] = "0123456789abcdef";
  hex.clear();
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return true;
}

// Writes a new key file unless one appeared meanwhile. True when a file is
// in place (ours or another process's).
bool MakeKeyFile(const std::string& path) {
  std::string hex;
  if (!RandomHex(hex)) return false;
  std::error_code ec;
  fs::path target(path);
  fs::create_directories(target.parent_path(), ec);
  fs::path temp = target;
  temp += ".new-" + hex.substr(0, 12);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
  }
  // Owner-only before the key goes in.
  fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  bool written = false;
  if (!ec) {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << "[DATABASE_KEY]\nRAW_KEY=" << hex << "\n";
    out.flush();
    written = static_cast<bool>(out);
  }
  bool placed = false;
  if (written) {
    // A hard link never replaces an existing file: the first process wins.
    fs::create_hard_link(temp, target, ec);
    placed = !ec || fs::exists(target);
  }
  fs::remove(temp, ec);
  return placed;
}

}  // namespace

std::string DatabaseKey() {
  std::string name = ReadAppConfigString(u"APP_SECTION", u"APP_DATABASE_KEY_FILE");
  if (name.empty()) name = ".\\Database.Key.ini";
  std::string path = velmar::ResolveProgramPath(name);

  std::lock_guard<std::mutex> lock(g_keyMutex);
  auto it = g_keys.find(path);
  if (it != g_keys.end()) return it->second;
  if (!velmar::FileExists(path) && !MakeKeyFile(path)) return {};
  std::string hex = ReadKeyFile(path);
  if (!IsHexKey(hex)) return {};
  std::string key = "x'" + hex + "'";
  g_keys.emplace(path, key);
  return key;
}

}  // namespace localstore
