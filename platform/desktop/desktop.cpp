/*
 * Lists the block devices under a sysfs root, joins them with the mount table by device number,
 * and finds a removable disk by a piece of its identity. Each lookup reads the system afresh and
 * nothing is cached, so waiting for a mount is a matter of looking again whenever the mount table
 * changes. A separate helper restricts a file to its owner.
 */
#include "platform/desktop/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace velmar::desktop {

namespace {

// A missing or unreadable file gives an empty string, which callers treat as an absent attribute.
std::string ReadLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "\040" and the other octal escapes of the mount table.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. The table separates its fields with blanks,
    // so unescaping must wait until a line has been split.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::isdigit(static_cast<unsigned char>(field[i + 1])) && std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// major:minor -> the first mount point of it in the table.
std::map<std::string, std::string> MountPoints(const std::string& mountInfo) {
  std::map<std::string, std::string> points;
  std::ifstream in(mountInfo);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, devnum, root, point;
    if (!(fields >> id >> parent >> devnum >> root >> point)) continue;
    // emplace leaves an existing key alone, which is what makes the first mount of a device win.
    points.emplace(devnum, Unescape(point));
  }
  return points;
}

}  // namespace

DiskLocator::DiskLocator(std::string sysfs, std::string mountInfo)
    : sysfs_(std::move(sysfs)), mountInfo_(std::move(mountInfo)) {}

std::vector<Disk> DiskLocator::Disks() const {
  std::vector<Disk> disks;
  const fs::path block = fs::path(sysfs_) / "block";
  std::error_code ec;
  if (!fs::is_directory(block, ec)) return disks;
  const auto mounts = MountPoints(mountInfo_);
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(block, ec)) entries.push_back(e.path());
  // A directory is listed in no fixed order; sorting makes the order of the disks, and so the
  // choice in Find, repeatable. The order is that of text: "sdaa" comes before "sdb".
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    Disk disk;
    disk.name = entry.filename().string();
    disk.removable = ReadLine(entry / "removable") == "1";
    // The device and the devices above it (the USB device carries the
    // phone's serial).
    fs::path device = fs::weakly_canonical(entry / "device", ec);
    std::string identity = device.string();
    // The walk goes up from the resolved device and stops once the path is no longer than the
    // sysfs root. Each serial found goes on a line of its own, the nearest device first, so a key
    // without a line break cannot match across two of them.
    for (fs::path p = device; !p.empty() && p != p.root_path() && p.string().size() > sysfs_.size();
         p = p.parent_path()) {
      std::string serial = ReadLine(p / "serial");
      if (!serial.empty()) identity += "\n" + serial;
    }
    disk.identity = Lower(identity);
    // The disk itself, then its partitions in name order.
    std::vector<std::string> numbers{ReadLine(entry / "dev")};
    std::vector<fs::path> parts;
    for (const auto& e : fs::directory_iterator(entry, ec))
      if (fs::exists(e.path() / "partition", ec)) parts.push_back(e.path());
    std::sort(parts.begin(), parts.end());
    for (const fs::path& p : parts) numbers.push_back(ReadLine(p / "dev"));
    for (const std::string& n : numbers) {
      auto it = mounts.find(n);
      // An empty number means that the dev file could not be read. The first number with a mount
      // wins, so a mount of the whole disk goes before those of its partitions.
      if (!n.empty() && it != mounts.end()) {
        disk.mountPoint = it->second;
        break;
      }
    }
    disks.push_back(disk);
  }
  return disks;
}

bool DiskLocator::Find(const std::string& key, Disk& found) const {
  if (key.empty()) return false;
  bool any = false;
  for (const Disk& d : Disks()) {
    const size_t at = d.identity.find(key);
    if (!d.removable || at == std::string::npos || at == 0) continue;
    // The first match is taken even if unmounted, and later ones replace it only when mounted.
    // With sdb unmounted, sdc mounted and sdd unmounted, the result is sdc. `found` is left alone
    // when nothing matches.
    if (!any || !d.mountPoint.empty()) found = d;
    any = true;
  }
  return any;
}

bool DiskLocator::WaitForMount(const std::string& key, int timeoutMs, Disk& found) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Opened before the first look, so that a mount arriving between that look and the poll still
  // wakes it. If the table cannot be opened, there is one look and no waiting.
  const int fd = open(mountInfo_.c_str(), O_RDONLY | O_CLOEXEC);
  bool mounted = false;
  for (;;) {
    // A disk that is present but unmounted is still stored in `found`, even if the wait then ends
    // with false.
    if (Find(key, found) && !found.mountPoint.empty()) {
      mounted = true;
      break;
    }
    // Worked out again on each round, so unrelated mounts that wake the poll do not extend the
    // total wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (fd < 0 || left.count() <= 0) break;
    // The kernel's mount table wakes a poll when a mount comes or goes.
    struct pollfd p{fd, POLLPRI, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char sink[4096];
    lseek(fd, 0, SEEK_SET);
    while (read(fd, sink, sizeof sink) > 0) {
    }
  }
  if (fd >= 0) close(fd);
  return mounted;
}

bool MakeOwnerOnly(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode given to open applies only to a file it creates; this call also narrows one that
  // existed. Without O_TRUNC, the contents of such a file are kept.
  const bool ok = fchmod(fd, 0600) == 0;
  close(fd);
  return ok;
}

}  // namespace velmar::desktop
