// The simulator is a test tool, not part of the suite: it talks POSIX
// directly (files, directories, statfs) instead of going through platform/.
#include "tools/phonesim/PhoneFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "platform/core/utf.h"
#include "platform/jobrunner/BkRecords.h"

namespace phonesim {

namespace {

// The phone's error number for a file it cannot open.
constexpr uint32_t kCannotOpen = 0x40000005;
constexpr size_t kPathField = 256;
constexpr size_t kBlockMax = 4096;

uint32_t Get32(const std::vector<uint8_t>& p, size_t off) {
  return static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
         (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}
void Put32(std::vector<uint8_t>& p, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& p, size_t off, uint16_t v) {
  p[off] = static_cast<uint8_t>(v);
  p[off + 1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Clamp32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// A reply of `size` bytes (four zero bytes first) with the error number at
// `errorAt`.
std::vector<uint8_t> ErrorReply(size_t size, size_t errorAt, uint32_t error) {
  std::vector<uint8_t> r(size, 0);
  Put32(r, errorAt, error);
  return r;
}

// Seconds since 1980-01-06 00:00:00 local time, as the phone counts; 0 for
// anything earlier.
uint32_t PhoneTime(int64_t unixTime) {
  tzset();
  std::tm epoch{};
  epoch.tm_year = 80;
  epoch.tm_mon = 0;
  epoch.tm_mday = 6;
  epoch.tm_isdst = -1;
  int64_t base = static_cast<int64_t>(mktime(&epoch));
  int64_t t = unixTime - base;
  return t < 0 ? 0 : Clamp32(static_cast<unsigned long long>(t));
}

uint32_t UnixTime(int64_t t) { return t < 0 ? 0 : Clamp32(static_cast<unsigned long long>(t)); }

bool ParseText(const std::string& v, PhoneText& out, bool latin1Allowed) {
  if (v == "utf8") out = PhoneText::Utf8;
  else if (v == "wide") out = PhoneText::Wide;
  else if (v == "latin1" && latin1Allowed) out = PhoneText::Latin1;
  else return false;
  return true;
}

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool ReadLogicDir(const Section& s, FileSystemSettings& settings, std::string& error) {
  FileSystemSettings::LogicDir dir;
  for (size_t e = 0; e < s.entries.size(); ++e) {
    const auto& [k, v] = s.entries[e];
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(s.entryLines[e]) + ": " + why;
      return false;
    };
    uint16_t* number = k == "icon" ? &dir.icon : k == "a" ? &dir.a : k == "b" ? &dir.b : k == "c" ? &dir.c
                       : k == "e"  ? &dir.e : nullptr;
    if (number || k == "status") {
      char* end = nullptr;
      unsigned long n = std::strtoul(v.c_str(), &end, 0);
      if (v.empty() || *end || n > (number ? 0xFFFFul : 0xFFFFFFFFul)) return fail(k + " must be a number");
      if (number) *number = static_cast<uint16_t>(n);
      else dir.status = static_cast<uint32_t>(n);
    } else if (k == "parent") {
      dir.parent = v;
    } else if (k == "path") {
      dir.path = v;
    } else if (k == "name") {
      dir.name = v;
    } else if (k == "d") {
      dir.d = v;
    } else if (k == "folders") {
      size_t start = 0, total = 0;
      while (start <= v.size()) {
        size_t comma = std::min(v.find(',', start), v.size());
        std::string folder = TrimBlanks(v.substr(start, comma - start));
        if (!folder.empty()) dir.folders.push_back(folder);
        total += folder.size() + 1;
        start = comma + 1;
      }
      if (total > 255) return fail("the folders of one entry take at most 255 bytes");
    } else {
      return fail("unknown key '" + k + "' in [logic_dir]");
    }
  }
  if (dir.path.size() > 127 || dir.parent.size() > 127 || dir.d.size() > 127 || dir.name.size() > 63) {
    error = "line " + std::to_string(s.line) + ": a [logic_dir] text is too long for its field";
    return false;
  }
  settings.logicDirs.push_back(std::move(dir));
  return true;
}

}  // namespace

PhoneText OwnNameText(const PhoneModel& model) {
  // The phone-side server of an Android phone and the first product line
  // send entry names as the 8-bit text they keep them in; the other
  // diagnostic-port phones send them as UCS-2.
  int type = DeviceType(model);
  return type == 5 || type == 1 ? PhoneText::Utf8 : PhoneText::Wide;
}

bool ReadFileSystemSettings(const PhoneModel& model, FileSystemSettings& settings, std::string& error) {
  settings = FileSystemSettings{};
  settings.names = OwnNameText(model);
  // The first product line gives file information's modification time as a
  // Unix time; every other phone, an Android phone's server too, gives
  // every time as a phone time.
  settings.unixModifyTime = DeviceType(model) == 1;
  for (const Section& s : model.sections) {
    if (s.name == "logic_dir") {
      if (!ReadLogicDir(s, settings, error)) return false;
      continue;
    }
    if (s.name != "file_system" && s.name != "phone_memory") continue;
    for (size_t e = 0; e < s.entries.size(); ++e) {
      const auto& [k, v] = s.entries[e];
      auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(s.entryLines[e]) + ": " + why;
        return false;
      };
      if (s.name == "file_system") {
        if (k == "root") settings.root = v;
        else if (k == "names") {
          if (!ParseText(v, settings.names, false)) return fail("names must be wide or utf8");
        } else if (k == "dir_path") {
          if (!ParseText(v, settings.dirPath, true)) return fail("dir_path must be utf8, wide or latin1");
        } else if (k == "modify_time") {
          if (v != "phone" && v != "unix") return fail("modify_time must be phone or unix");
          settings.unixModifyTime = v == "unix";
        } else {
          return fail("unknown key '" + k + "' in [file_system]");
        }
        continue;
      }
      std::string path = k;
      while (!path.empty() && path.front() == '/') path.erase(path.begin());
      std::filesystem::path rel(path);
      bool escapes = path.empty();
      for (const auto& part : rel)
        if (part == "..") escapes = true;
      if (escapes) return fail("a phone memory path names a file or folder below the root");
      if (v == "folder") {
        settings.entries.emplace_back(path, std::nullopt);
      } else {
        std::string content;
        if (!ParseFileValue(v, model.baseDir, content))
          return fail("content must be folder, line:, text:, hex:, zeros:N or file:NAME (readable)");
        settings.entries.emplace_back(path, std::move(content));
      }
    }
  }
  return true;
}

PhoneFileSystem::PhoneFileSystem(const PhoneModel& model) {
  std::string error;
  // ParsePhoneModel has checked the sections already; a model put together
  // in code gets the defaults for anything it got wrong.
  if (!ReadFileSystemSettings(model, settings_, error)) {
    settings_ = FileSystemSettings{};
    settings_.names = OwnNameText(model);
  }
}

PhoneFileSystem::~PhoneFileSystem() {
  for (auto& [id, h] : handles_) close(h.fd);
  if (rootFd_ >= 0) close(rootFd_);
  if (ownRoot_) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
}

const std::vector<uint16_t>& PhoneFileSystem::CommandIds() {
  static const std::vector<uint16_t> ids = {BK_CMD_FILE_OPEN,  BK_CMD_FILE_CLOSE, BK_CMD_FILE_READ, BK_CMD_FILE_WRITE,
                                            BK_CMD_FILE_DELETE, BK_CMD_DIR_OPEN,  BK_CMD_DIR_READ,  BK_CMD_DIR_CLOSE,
                                            BK_CMD_FILE_INFO,  BK_CMD_FILE_SYSTEM_INFO, BK_CMD_LOGIC_DIR};
  return ids;
}

bool PhoneFileSystem::EnsureRoot() {
  if (rootFd_ >= 0) return true;
  if (settings_.root.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/phonesim-memory-XXXXXX";
    if (!mkdtemp(tmpl.data())) return false;
    root_ = tmpl;
    ownRoot_ = true;
  } else {
    root_ = settings_.root;
  }
  rootFd_ = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) return false;
  for (const auto& [path, content] : settings_.entries) {
    std::filesystem::path full = std::filesystem::path(root_) / path;
    std::error_code ec;
    if (!content) {
      std::filesystem::create_directories(full, ec);
      continue;
    }
    std::filesystem::create_directories(full.parent_path(), ec);
    int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    (void)!write(fd, content->data(), content->size());
    close(fd);
  }
  return true;
}

std::string PhoneFileSystem::Root() {
  std::lock_guard<std::mutex> g(lock_);
  EnsureRoot();
  return root_;
}

size_t PhoneFileSystem::OpenFiles() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<size_t>(std::count_if(handles_.begin(), handles_.end(), [](const auto& h) { return !h.second.folder; }));
}

size_t PhoneFileSystem::OpenDirectories() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<size_t>(std::count_if(handles_.begin(), handles_.end(), [](const auto& h) { return h.second.folder; }));
}

void PhoneFileSystem::SetNameText(PhoneText text) {
  std::lock_guard<std::mutex> g(lock_);
  settings_.names = text;
}
void PhoneFileSystem::SetDirPathText(PhoneText text) {
  std::lock_guard<std::mutex> g(lock_);
  settings_.dirPath = text;
}
void PhoneFileSystem::SetSkipStorm(size_t answers) {
  std::lock_guard<std::mutex> g(lock_);
  skipStorm_ = answers;
}

void PhoneFileSystem::SetUnixModifyTime(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  settings_.unixModifyTime = on;
}

// ---- paths

namespace {

// The components of a phone path; false for a ".." (the phone memory has
// nothing above its root).
bool SplitPath(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return true;
}

// Walks `parts` below `dir` (taken), refusing symbolic links; the folder of
// the last part, or -1 with errno set.
int WalkFolders(int dir, const std::vector<std::string>& parts, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int next = openat(dir, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int saved = errno;
    struct stat st {};
    // O_NOFOLLOW makes a link on the way fail as no folder: say it was a link.
    if (next < 0 && saved == ENOTDIR && fstatat(dir, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
      saved = ELOOP;
    close(dir);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    dir = next;
  }
  return dir;
}

}  // namespace

int PhoneFileSystem::OpenParent(const std::string& path, std::string& name, int& error) {
  std::vector<std::string> parts;
  if (!SplitPath(path, parts) || parts.empty()) {
    error = EACCES;
    return -1;
  }
  int dir = WalkFolders(fcntl(rootFd_, F_DUPFD_CLOEXEC, 0), parts, parts.size() - 1);
  if (dir < 0) {
    error = errno;
    return -1;
  }
  name = parts.back();
  return dir;
}

int PhoneFileSystem::OpenBeneath(const std::string& path, int flags, int mode, int& error) {
  std::vector<std::string> parts;
  if (!SplitPath(path, parts)) {
    error = EACCES;
    return -1;
  }
  if (parts.empty()) {
    int fd = openat(rootFd_, ".", flags | O_CLOEXEC, mode);
    if (fd < 0) error = errno;
    return fd;
  }
  std::string name;
  int dir = OpenParent(path, name, error);
  if (dir < 0) return -1;
  int fd = openat(dir, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  error = errno;
  // A link at the end fails to open (or, with O_PATH, opens as the link
  // itself): refuse it as a link.
  struct stat st {};
  bool link = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  close(dir);
  if (link) {
    if (fd >= 0) close(fd);
    error = ELOOP;
    return -1;
  }
  return fd;
}

std::string PhoneFileSystem::DecodePath(const std::vector<uint8_t>& p, size_t offset, PhoneText text) const {
  const uint8_t* field = p.data() + offset;
  if (text == PhoneText::Wide) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < kPathField; i += 2) {
      char16_t unit = static_cast<char16_t>(field[i] | (field[i + 1] << 8));
      if (!unit) break;
      wide.push_back(unit);
    }
    return velmar::Utf16ToUtf8(wide);
  }
  std::string bytes(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), kPathField));
  if (text == PhoneText::Latin1) {
    std::u16string wide(bytes.begin(), bytes.end());
    for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
    return velmar::Utf16ToUtf8(wide);
  }
  return bytes;
}

std::vector<uint8_t> PhoneFileSystem::EncodeName(const std::string& name) const {
  std::vector<uint8_t> out;
  if (settings_.names == PhoneText::Wide) {
    for (char16_t unit : velmar::Utf8ToUtf16(name)) {
      out.push_back(static_cast<uint8_t>(unit));
      out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
  } else {
    out.assign(name.begin(), name.end());
    out.push_back(0);
  }
  return out;
}

uint32_t PhoneFileSystem::NewHandle(Handle handle) {
  while (handles_.count(nextHandle_) || nextHandle_ == 0 || nextHandle_ > INT_MAX) nextHandle_ = nextHandle_ % INT_MAX + 1;
  uint32_t id = nextHandle_++;
  handles_[id] = std::move(handle);
  return id;
}

// ---- commands

std::optional<std::vector<uint8_t>> PhoneFileSystem::Answer(uint16_t id, const std::vector<uint8_t>& p) {
  static const std::map<uint16_t, size_t> kRequestSize = {
      {BK_CMD_FILE_OPEN, 268}, {BK_CMD_FILE_CLOSE, 8},  {BK_CMD_FILE_READ, 16}, {BK_CMD_FILE_WRITE, 4112},
      {BK_CMD_FILE_DELETE, 260}, {BK_CMD_DIR_OPEN, 260}, {BK_CMD_DIR_READ, 12}, {BK_CMD_DIR_CLOSE, 8},
      {BK_CMD_FILE_INFO, 260}, {BK_CMD_FILE_SYSTEM_INFO, 260}, {BK_CMD_LOGIC_DIR, 136}};
  auto size = kRequestSize.find(id);
  if (size == kRequestSize.end() || p.size() < size->second) return std::nullopt;
  std::lock_guard<std::mutex> g(lock_);
  if (!EnsureRoot()) return std::nullopt;
  switch (id) {
    case BK_CMD_FILE_OPEN: return OpenFile(p);
    case BK_CMD_FILE_CLOSE: return CloseHandle(p, false);
    case BK_CMD_FILE_READ: return ReadFile(p);
    case BK_CMD_FILE_WRITE: return WriteFile(p);
    case BK_CMD_FILE_DELETE: return DeleteFile(p);
    case BK_CMD_DIR_OPEN: return OpenDirectory(p);
    case BK_CMD_DIR_READ: return ReadDirectory(p);
    case BK_CMD_DIR_CLOSE: return CloseHandle(p, true);
    case BK_CMD_FILE_INFO: return FileInfo(p);
    case BK_CMD_FILE_SYSTEM_INFO: return FileSystemInfo(p);
    case BK_CMD_LOGIC_DIR: return LogicDirectory(p);
    default: return std::nullopt;
  }
}

std::vector<uint8_t> PhoneFileSystem::OpenFile(const std::vector<uint8_t>& p) {
  uint32_t flags = Get32(p, 4), mode = Get32(p, 8);
  std::string path = DecodePath(p, 12, PhoneText::Utf8);
  int how;
  if (mode == 0) {
    how = O_RDONLY;
  } else if (mode == 1) {
    // Writing replaces what the file held: an upload over a longer file
    // leaves nothing of the old one behind.
    how = O_WRONLY | O_TRUNC | ((flags & 0x40) ? O_CREAT : 0);
  } else {
    return ErrorReply(12, 8, EINVAL);
  }
  int error = 0;
  int fd = OpenBeneath(path, how, 0644, error);
  if (fd < 0) return ErrorReply(12, 8, mode == 0 && error == ENOENT ? kCannotOpen : static_cast<uint32_t>(error));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ErrorReply(12, 8, EISDIR);
  }
  Handle h;
  h.fd = fd;
  std::vector<uint8_t> r(12, 0);
  Put32(r, 4, NewHandle(std::move(h)));
  return r;
}

std::vector<uint8_t> PhoneFileSystem::CloseHandle(const std::vector<uint8_t>& p, bool folder) {
  auto it = handles_.find(Get32(p, 4));
  if (it == handles_.end() || it->second.folder != folder) return ErrorReply(8, 4, EBADF);
  close(it->second.fd);
  handles_.erase(it);
  return ErrorReply(8, 4, 0);
}

std::vector<uint8_t> PhoneFileSystem::ReadFile(const std::vector<uint8_t>& p) {
  uint32_t handle = Get32(p, 4), count = Get32(p, 8), offset = Get32(p, 12);
  std::vector<uint8_t> r(20, 0);
  Put32(r, 4, handle);
  Put32(r, 8, offset);
  auto it = handles_.find(handle);
  if (it == handles_.end() || it->second.folder) {
    Put32(r, 16, EBADF);
    return r;
  }
  r.resize(20 + std::min<size_t>(count, kBlockMax));
  ssize_t n = pread(it->second.fd, r.data() + 20, r.size() - 20, offset);
  if (n < 0) {
    r.resize(20);
    Put32(r, 16, static_cast<uint32_t>(errno));
    return r;
  }
  r.resize(20 + static_cast<size_t>(n));
  Put32(r, 12, static_cast<uint32_t>(n));
  return r;
}

std::vector<uint8_t> PhoneFileSystem::WriteFile(const std::vector<uint8_t>& p) {
  uint32_t handle = Get32(p, 4), offset = Get32(p, 8), count = Get32(p, 4108);
  std::vector<uint8_t> r(20, 0);
  Put32(r, 4, handle);
  Put32(r, 8, offset);
  auto it = handles_.find(handle);
  if (it == handles_.end() || it->second.folder) {
    Put32(r, 16, EBADF);
  } else if (count > kBlockMax) {
    Put32(r, 16, EINVAL);
  } else {
    ssize_t n = pwrite(it->second.fd, p.data() + 12, count, offset);
    if (n < 0) Put32(r, 16, static_cast<uint32_t>(errno));
    else Put32(r, 12, static_cast<uint32_t>(n));
  }
  return r;
}

std::vector<uint8_t> PhoneFileSystem::DeleteFile(const std::vector<uint8_t>& p) {
  std::string name;
  int error = 0;
  int dir = OpenParent(DecodePath(p, 4, PhoneText::Utf8), name, error);
  if (dir < 0) return ErrorReply(8, 4, static_cast<uint32_t>(error));
  struct stat st {};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) error = errno;
  else if (S_ISDIR(st.st_mode)) error = EISDIR;
  else if (S_ISLNK(st.st_mode)) error = ELOOP;
  else if (unlinkat(dir, name.c_str(), 0) != 0) error = errno;
  close(dir);
  return ErrorReply(8, 4, static_cast<uint32_t>(error));
}

std::vector<uint8_t> PhoneFileSystem::OpenDirectory(const std::vector<uint8_t>& p) {
  int error = 0;
  int fd = OpenBeneath(DecodePath(p, 4, settings_.dirPath), O_RDONLY | O_DIRECTORY, 0, error);
  if (fd < 0) return ErrorReply(12, 8, static_cast<uint32_t>(error));
  Handle h;
  h.fd = fd;
  h.folder = true;
  // The listing is taken now, in name order, files and folders only.
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (DIR* d = copy >= 0 ? fdopendir(copy) : nullptr) {
    while (dirent* e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      struct stat st {};
      if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
      Entry entry;
      entry.name = e->d_name;
      entry.folder = S_ISDIR(st.st_mode);
      entry.size = entry.folder ? 0 : Clamp32(static_cast<unsigned long long>(st.st_size));
      entry.times[0] = st.st_ctim.tv_sec;
      entry.times[1] = st.st_mtim.tv_sec;
      entry.times[2] = st.st_atim.tv_sec;
      h.entries.push_back(std::move(entry));
    }
    closedir(d);
  } else if (copy >= 0) {
    close(copy);
  }
  std::sort(h.entries.begin(), h.entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  std::vector<uint8_t> r(12, 0);
  Put32(r, 4, NewHandle(std::move(h)));
  return r;
}

std::vector<uint8_t> PhoneFileSystem::ReadDirectory(const std::vector<uint8_t>& p) {
  uint32_t handle = Get32(p, 4), sequence = Get32(p, 8);
  std::vector<uint8_t> r(40, 0);
  Put32(r, 4, handle);
  Put32(r, 8, sequence);
  auto it = handles_.find(handle);
  if (it == handles_.end() || !it->second.folder) {
    Put32(r, 12, EBADF);
    return r;
  }
  if (sequence == 0) {
    Put32(r, 12, EINVAL);
    return r;
  }
  const auto& entries = it->second.entries;
  if (sequence > entries.size()) {
    // Past the last entry: an empty name.
    r.push_back(0);
    r.push_back(0);
    return r;
  }
  const Entry& e = entries[sequence - 1];
  Put32(r, 16, e.folder ? 1 : 0);
  Put32(r, 24, e.size);
  for (int i = 0; i < 3; ++i) Put32(r, 28 + 4 * i, PhoneTime(e.times[i]));
  std::vector<uint8_t> name = EncodeName(e.name);
  r.insert(r.end(), name.begin(), name.end());
  return r;
}

std::vector<uint8_t> PhoneFileSystem::FileInfo(const std::vector<uint8_t>& p) {
  std::vector<uint8_t> r(32, 0);
  struct stat st {};
  uint32_t error = OnPath(DecodePath(p, 4, PhoneText::Utf8), [&](int fd) { return fstat(fd, &st); });
  if (error) {
    Put32(r, 4, error);
    return r;
  }
  Put32(r, 12, S_ISDIR(st.st_mode) ? 0 : Clamp32(static_cast<unsigned long long>(st.st_size)));
  Put32(r, 20, PhoneTime(st.st_ctim.tv_sec));
  Put32(r, 24, settings_.unixModifyTime ? UnixTime(st.st_mtim.tv_sec) : PhoneTime(st.st_mtim.tv_sec));
  Put32(r, 28, PhoneTime(st.st_atim.tv_sec));
  return r;
}

std::vector<uint8_t> PhoneFileSystem::FileSystemInfo(const std::vector<uint8_t>& p) {
  std::vector<uint8_t> r(48, 0);
  struct statfs fs {};
  uint32_t error = OnPath(DecodePath(p, 4, PhoneText::Utf8), [&](int fd) { return fstatfs(fd, &fs); });
  if (error) {
    Put32(r, 4, error);
    return r;
  }
  Put32(r, 8, Clamp32(static_cast<unsigned long long>(fs.f_bsize)));
  Put32(r, 20, Clamp32(fs.f_blocks));
  Put32(r, 24, Clamp32(fs.f_bfree));
  Put32(r, 28, Clamp32(fs.f_bavail));
  Put32(r, 32, Clamp32(fs.f_files));
  Put32(r, 36, Clamp32(fs.f_ffree));
  Put16(r, 40, static_cast<uint16_t>(std::min<unsigned long long>(static_cast<unsigned long long>(fs.f_namelen), 0xFFFF)));
  Put16(r, 44, static_cast<uint16_t>(fs.f_flags & 0xFFFF));
  return r;
}

std::vector<uint8_t> PhoneFileSystem::LogicDirectory(const std::vector<uint8_t>& p) const {
  std::string parent(reinterpret_cast<const char*>(p.data() + 6), strnlen(reinterpret_cast<const char*>(p.data() + 6), 128));
  uint16_t position = static_cast<uint16_t>(p[134] | (p[135] << 8));
  std::vector<uint8_t> r(662, 0);
  const FileSystemSettings::LogicDir* found = nullptr;
  uint16_t seen = 0;
  for (const auto& d : settings_.logicDirs)
    if (d.parent == parent && ++seen == position) {
      found = &d;
      break;
    }
  if (!found) {
    if (skipStorm_ > 0) {
      if (skipStorm_ != SIZE_MAX) --skipStorm_;
      Put32(r, 4, 42);
      return r;
    }
    Put32(r, 4, ENOENT);  // no entry at this position: the level ends
    return r;
  }
  Put32(r, 4, found->status);
  std::copy(found->path.begin(), found->path.end(), r.begin() + 12);
  Put16(r, 140, found->a);
  Put16(r, 142, found->b);
  size_t at = 144;
  for (char16_t unit : velmar::Utf8ToUtf16(found->name)) {
    Put16(r, at, static_cast<uint16_t>(unit));
    at += 2;
  }
  Put16(r, 272, found->c);
  std::copy(found->d.begin(), found->d.end(), r.begin() + 274);
  Put16(r, 402, found->icon);
  Put16(r, 404, found->e);
  at = 406;
  for (const std::string& folder : found->folders) {
    std::copy(folder.begin(), folder.end(), r.begin() + static_cast<long>(at));
    at += folder.size() + 1;
  }
  return r;
}

uint32_t PhoneFileSystem::OnPath(const std::string& path, const std::function<int(int)>& query) {
  int error = 0;
  int fd = OpenBeneath(path, O_PATH, 0, error);
  if (fd < 0) return static_cast<uint32_t>(error);
  int rc = query(fd);
  error = errno;
  close(fd);
  return rc == 0 ? 0 : static_cast<uint32_t>(error);
}

}  // namespace phonesim
