#include "platform/core/desktop.h"

#include <fcntl.h>
#include <cerrno>
#include <cctype>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

namespace velmar {

namespace fs = std::filesystem;

namespace {

std::string TrashFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.local/share/Trash";
}

// The path as a file URL's path: unreserved bytes as they are, others %XX.
std::string Escape(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

bool MoveToTrash(const std::string& path) {
  std::error_code ec;
  const fs::path source = fs::absolute(fs::path(path), ec).lexically_normal();
  if (ec || !fs::exists(fs::symlink_status(source, ec))) return false;
  const fs::path trash = TrashFolder();
  fs::create_directories(trash / "files", ec);
  fs::create_directories(trash / "info", ec);
  fs::permissions(trash, fs::perms::owner_all, fs::perm_options::replace, ec);

  // The info file is made first and exclusively: it reserves the name.
  std::string base = source.filename().string();
  if (base.empty()) return false;
  std::string name;
  fs::path info;
  for (int n = 1; n < 10000; ++n) {
    name = n == 1 ? base : base + "." + std::to_string(n);
    info = trash / "info" / (name + ".trashinfo");
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    ::close(fd);
    if (fs::exists(fs::symlink_status(trash / "files" / name, ec))) {
      fs::remove(info, ec);
      continue;
    }
    break;
  }
  char when[32];
  const time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
  {
    std::ofstream out(info, std::ios::trunc);
    out << "[Trash Info]\nPath=" << Escape(source.string()) << "\nDeletionDate=" << when << "\n";
    if (!out) {
      fs::remove(info, ec);
      return false;
    }
  }
  const fs::path target = trash / "files" / name;
  fs::rename(source, target, ec);
  if (ec == std::errc::cross_device_link) {
    // Another file system: the whole copy first. Once it is in the trash it
    // stays there, whatever the removal of the source does: a removal that
    // fails part way has already taken some of the source, and the trash
    // copy is then the only whole one.
    ec.clear();
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove_all(target, ignored);
      fs::remove(info, ignored);
      return false;
    }
    fs::remove_all(source, ec);
    return !ec;
  }
  if (ec) {
    std::error_code ignored;
    fs::remove(info, ignored);
    return false;
  }
  return true;
}

}  // namespace velmar
