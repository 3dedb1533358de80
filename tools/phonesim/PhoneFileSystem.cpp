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

#include "device/protocol/FileWire.h"
#include "platform/core/utf.h"

namespace phonesim {

using namespace filewire;

namespace {

// Saturates instead of wrapping: a 5 GiB size becomes 0xFFFFFFFF, where a plain cast would report
// 1 GiB.
uint32_t Clamp32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// A reply whose only field set is its error number.
template <class Reply>
std::vector<uint8_t> Failed(uint32_t error) {
  // Error 0 makes this the plain success reply, which is how CloseHandle and DeleteFile use it.
  Reply r;
  r.error = error;
  return EncodePayload(r);
}

// Seconds since 1980-01-06 00:00:00 local time, as the phone counts; 0 for
// anything earlier.
uint32_t PhoneTime(int64_t unixTime) {
  tzset();
  std::tm epoch{};
  epoch.tm_year = 80;
  epoch.tm_mon = 0;
  epoch.tm_mday = 6;
  // -1 lets mktime work out whether daylight saving applied on that day. With the zone at UTC the
  // base is 315964800, so Unix time 315964860 gives 60.
  epoch.tm_isdst = -1;
  int64_t base = static_cast<int64_t>(mktime(&epoch));
  int64_t t = unixTime - base;
  return t < 0 ? 0 : Clamp32(static_cast<unsigned long long>(t));
}

// The instant of a phone time, in seconds since 1970 UTC.
int64_t UnixOfPhoneTime(uint32_t phoneTime) {
  // The inverse of PhoneTime, so both must build the same epoch; otherwise a time set on close
  // would read back shifted. The sum is made in 64 bits and cannot wrap.
  tzset();
  std::tm epoch{};
  epoch.tm_year = 80;
  epoch.tm_mon = 0;
  epoch.tm_mday = 6;
  epoch.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&epoch)) + phoneTime;
}

// Negative times are caught before the cast, which would turn -1 into a huge value that clamps to
// 0xFFFFFFFF.
uint32_t UnixTime(int64_t t) { return t < 0 ? 0 : Clamp32(static_cast<unsigned long long>(t)); }

// Leaves `out` as it was when the word is refused. Latin-1 is allowed for directory paths only,
// since EncodeName writes just UTF-8 or wide names.
bool ParseText(const std::string& v, PhoneText& out, bool latin1Allowed) {
  if (v == "utf8") out = PhoneText::Utf8;
  else if (v == "wide") out = PhoneText::Wide;
  else if (v == "latin1" && latin1Allowed) out = PhoneText::Latin1;
  else return false;
  return true;
}

// Cuts spaces only, not tabs; a string of nothing but spaces comes back empty.
std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Gathers the entry in a local and appends it only after every check has passed, so a refused
// section adds nothing to the settings.
bool ReadLogicDir(const Section& s, FileSystemSettings& settings, std::string& error) {
  FileSystemSettings::LogicDir dir;
  for (size_t e = 0; e < s.entries.size(); ++e) {
    const auto& [k, v] = s.entries[e];
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(s.entryLines[e]) + ": " + why;
      return false;
    };
    // The 16-bit fields share one parse through this pointer. It stays null for `status`, which is
    // 32 bits wide and gets its own limit below.
    uint16_t* number = k == "icon" ? &dir.icon : k == "a" ? &dir.a : k == "b" ? &dir.b : k == "c" ? &dir.c
                       : k == "e"  ? &dir.e : nullptr;
    if (number || k == "status") {
      char* end = nullptr;
      // Base 0 takes decimal, 0x hexadecimal and leading-zero octal, so 0x10 is 16 and 010 is 8.
      // The check of `end` refuses trailing characters.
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
        // With no comma left this is the end of the text, so the last item is still taken and the
        // next start ends the loop.
        size_t comma = std::min(v.find(',', start), v.size());
        std::string folder = TrimBlanks(v.substr(start, comma - start));
        if (!folder.empty()) dir.folders.push_back(folder);
        // The extra byte is the zero LogicDirectory puts after each folder: "Music, Video" counts
        // 6 + 6 = 12. A blank item is not stored but still counts one.
        total += folder.size() + 1;
        start = comma + 1;
      }
      if (total > 255) return fail("the folders of one entry take at most 255 bytes");
    } else {
      return fail("unknown key '" + k + "' in [logic_dir]");
    }
  }
  // Lengths are in UTF-8 bytes. For the name this also bounds the UTF-16 units sent later, as a
  // text never has more units than UTF-8 bytes.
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

// Starts from the defaults of the model, then lets the sections override them in file order. On
// failure `settings` holds whatever was read up to the bad line, so the caller must discard it.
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
    // Other section names are passed over rather than refused, so one fixture can also carry
    // sections meant for other readers.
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
      // Leading slashes must go because EnsureRoot joins this to the root with the filesystem path
      // operator, which drops the left side when the right one is absolute. "/DCIM/a.jpg" becomes
      // "DCIM/a.jpg".
      std::string path = k;
      while (!path.empty() && path.front() == '/') path.erase(path.begin());
      std::filesystem::path rel(path);
      bool escapes = path.empty();
      for (const auto& part : rel)
        if (part == "..") escapes = true;
      if (escapes) return fail("a phone memory path names a file or folder below the root");
      if (v == "folder") {
        // No content marks a folder; an empty string would be an empty file.
        settings.entries.emplace_back(path, std::nullopt);
      } else {
        std::string content;
        // The content is loaded now, so a missing source file is reported with its line instead of
        // surfacing when the root is built.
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
    // The failed read may have left some sections applied, so everything is reset and only the
    // name text is taken from the model again.
    settings_ = FileSystemSettings{};
    settings_.names = OwnNameText(model);
  }
}

// Takes no lock, so no other thread may still be using the object. Only a root made by EnsureRoot
// is deleted; one named by the fixture stays with its files. The error_code form keeps a failed
// removal from throwing here.
PhoneFileSystem::~PhoneFileSystem() {
  for (auto& [id, h] : handles_) close(h.fd);
  if (rootFd_ >= 0) close(rootFd_);
  if (ownRoot_) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
}

// Must stay in step with the switch in Answer, which handles exactly these ids.
const std::vector<uint16_t>& PhoneFileSystem::CommandIds() {
  static const std::vector<uint16_t> ids = {BK_CMD_FILE_OPEN,  BK_CMD_FILE_CLOSE, BK_CMD_FILE_READ, BK_CMD_FILE_WRITE,
                                            BK_CMD_FILE_DELETE, BK_CMD_DIR_OPEN,  BK_CMD_DIR_READ,  BK_CMD_DIR_CLOSE,
                                            BK_CMD_FILE_INFO,  BK_CMD_FILE_SYSTEM_INFO, BK_CMD_LOGIC_DIR};
  return ids;
}

// Builds the root on first use; the callers hold lock_. An open rootFd_ means the work is done, so
// the fixture's entries are written once and later changes by the PC are kept.
bool PhoneFileSystem::EnsureRoot() {
  if (rootFd_ >= 0) return true;
  if (settings_.root.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/phonesim-memory-XXXXXX";
    // mkdtemp replaces the X characters in place, so `tmpl` holds the real folder name afterwards.
    if (!mkdtemp(tmpl.data())) return false;
    root_ = tmpl;
    ownRoot_ = true;
  } else {
    // A configured root is not created: if the folder is missing, the open below fails and Answer
    // refuses the command.
    root_ = settings_.root;
  }
  // O_PATH is enough because this descriptor only serves as the starting point for openat calls
  // and duplicates; nothing is read through it.
  rootFd_ = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) return false;
  // Entries go into a configured root too, replacing the content of files already there under the
  // same path.
  for (const auto& [path, content] : settings_.entries) {
    std::filesystem::path full = std::filesystem::path(root_) / path;
    std::error_code ec;
    if (!content) {
      std::filesystem::create_directories(full, ec);
      continue;
    }
    // Parent folders are made as needed, so a file entry does not need a folder entry before it.
    std::filesystem::create_directories(full.parent_path(), ec);
    int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // One entry that cannot be created is left out; the rest of the phone memory still comes up.
    if (fd < 0) continue;
    (void)!write(fd, content->data(), content->size());
    close(fd);
  }
  return true;
}

// Builds the root if no command has done so yet, so a caller can look at or place files before the
// first request.
std::string PhoneFileSystem::Root() {
  std::lock_guard<std::mutex> g(lock_);
  EnsureRoot();
  return root_;
}

// Files and folders share one handle table and one range of ids; the folder flag tells them apart.
size_t PhoneFileSystem::OpenFiles() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<size_t>(std::count_if(handles_.begin(), handles_.end(), [](const auto& h) { return !h.second.folder; }));
}

size_t PhoneFileSystem::OpenDirectories() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<size_t>(std::count_if(handles_.begin(), handles_.end(), [](const auto& h) { return h.second.folder; }));
}

// Names are encoded at each directory read, so a change also shows in listings that are already
// open.
void PhoneFileSystem::SetNameText(PhoneText text) {
  std::lock_guard<std::mutex> g(lock_);
  settings_.names = text;
}
// Only OpenDirectory decodes its path this way; the file and information commands take UTF-8 paths
// whatever is set here.
void PhoneFileSystem::SetDirPathText(PhoneText text) {
  std::lock_guard<std::mutex> g(lock_);
  settings_.dirPath = text;
}
// Sets how many logic directory requests beyond the last entry are answered with the skip status;
// SIZE_MAX means without end.
void PhoneFileSystem::SetSkipStorm(size_t answers) {
  std::lock_guard<std::mutex> g(lock_);
  skipStorm_ = answers;
}

// Affects the modification time in FileInfo only; directory reads give phone times regardless.
void PhoneFileSystem::SetUnixModifyTime(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  settings_.unixModifyTime = on;
}

// ---- paths

namespace {

// The components of a phone path; false for a ".." (the phone memory has
// nothing above its root).
bool SplitPath(const std::string& path, std::vector<std::string>& parts) {
  // Empty and "." parts are dropped, so "/a//./b/" gives a and b, and "/" gives no parts at all.
  // After a false return `parts` is incomplete and must not be used.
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
    // Opens one component at a time because O_NOFOLLOW guards only the last component of a path; a
    // link in the middle would otherwise be followed.
    int next = openat(dir, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Kept here because the fstatat and close below can overwrite errno.
    int saved = errno;
    struct stat st {};
    // O_NOFOLLOW makes a link on the way fail as no folder: say it was a link.
    if (next < 0 && saved == ENOTDIR && fstatat(dir, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
      saved = ELOOP;
    // Each step gives up the previous folder, on failure too, so the caller never closes what it
    // passed in.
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
  // The root has no parent to open, so a path without parts is refused; this is what stops a
  // delete of "/".
  if (!SplitPath(path, parts) || parts.empty()) {
    error = EACCES;
    return -1;
  }
  // WalkFolders closes the descriptor it is given, so it gets a duplicate and rootFd_ stays open.
  // The last part is left out and not checked, as it may not exist yet.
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
  // An empty path or "/" means the root itself, which OpenParent would refuse.
  if (parts.empty()) {
    int fd = openat(rootFd_, ".", flags | O_CLOEXEC, mode);
    if (fd < 0) error = errno;
    return fd;
  }
  std::string name;
  int dir = OpenParent(path, name, error);
  if (dir < 0) return -1;
  int fd = openat(dir, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  // Saved before the fstatat overwrites errno. It is set after a successful open as well, so
  // callers must test the descriptor first and read `error` only when that is negative.
  error = errno;
  // A link at the end fails to open (or, with O_PATH, opens as the link
  // itself): refuse it as a link.
  struct stat st {};
  bool link = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  close(dir);
  // Gives one answer for links whatever the flags: with O_DIRECTORY, for example, the failed open
  // would report ENOTDIR.
  if (link) {
    if (fd >= 0) close(fd);
    error = ELOOP;
    return -1;
  }
  return fd;
}

// Turns a fixed-size request field into the UTF-8 used on disk. The 8-bit forms stop at the first
// zero byte or at the end of the field, so a field filled to its last byte needs no terminator.
std::string PhoneFileSystem::DecodePath(const std::string& field, PhoneText text) const {
  if (text == PhoneText::Wide) return velmar::Utf16ToUtf8(filewire::WideNameText(field.data(), field.size()));
  std::string bytes(field.data(), strnlen(field.data(), field.size()));
  if (text == PhoneText::Latin1) {
    std::u16string wide(bytes.begin(), bytes.end());
    // Where char is signed, the copy above extends the sign and byte 0xE9 becomes 0xFFE9. Going
    // through unsigned char gives 0x00E9, which is the Unicode value, as Latin-1 codes equal the
    // first 256 code points.
    for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
    return velmar::Utf16ToUtf8(wide);
  }
  return bytes;
}

std::string PhoneFileSystem::EncodeName(const std::string& name) const {
  std::string out;
  if (settings_.names == PhoneText::Wide) {
    out = filewire::WideNameBytes(velmar::Utf8ToUtf16(name));
    // A wide name ends with a two-byte zero, an 8-bit one with a single byte: "DCIM" in UTF-8
    // takes 5 bytes.
    out.append(2, '\0');
  } else {
    out = name;
    out.push_back('\0');
  }
  return out;
}

// Hands out ids from 1 to INT_MAX. Past the top the search goes round to the low numbers, skipping
// 0 and ids still open, so a closed handle's number is not reused at once.
uint32_t PhoneFileSystem::NewHandle(Handle handle) {
  while (handles_.count(nextHandle_) || nextHandle_ == 0 || nextHandle_ > INT_MAX) nextHandle_ = nextHandle_ % INT_MAX + 1;
  uint32_t id = nextHandle_++;
  handles_[id] = std::move(handle);
  return id;
}

// ---- commands

std::optional<std::vector<uint8_t>> PhoneFileSystem::Answer(uint16_t id, const std::vector<uint8_t>& p) {
  size_t size = RequestSize(id);
  // A size of 0 stands for a command this class does not take. Longer payloads are accepted, which
  // the two forms of the close command rely on.
  if (size == 0 || p.size() < size) return std::nullopt;
  // Held for the whole command, so the handlers below run with the lock taken and must not call
  // public methods that lock, such as Root().
  std::lock_guard<std::mutex> g(lock_);
  if (!EnsureRoot()) return std::nullopt;
  switch (id) {
    case BK_CMD_FILE_OPEN: return OpenFile(DecodePayload<OpenFileRequest>(p));
    case BK_CMD_FILE_CLOSE: {
      // A close that carries a modification time gives it to the file.
      if (p.size() >= CloseFileRequest::kSize) {
        const CloseFileRequest close = DecodePayload<CloseFileRequest>(p);
        return CloseHandle(close.handle, false, close.modified);
      }
      // The short form has no time field; passing 0 leaves the file's modification time alone.
      return CloseHandle(DecodePayload<HandleRequest>(p).handle, false, 0);
    }
    case BK_CMD_FILE_READ: return ReadFile(DecodePayload<ReadFileRequest>(p));
    case BK_CMD_FILE_WRITE: return WriteFile(DecodePayload<WriteFileRequest>(p));
    case BK_CMD_FILE_DELETE: return DeleteFile(DecodePayload<PathRequest>(p));
    case BK_CMD_DIR_OPEN: return OpenDirectory(DecodePayload<PathRequest>(p));
    case BK_CMD_DIR_READ: return ReadDirectory(DecodePayload<ReadDirRequest>(p));
    case BK_CMD_DIR_CLOSE: return CloseHandle(DecodePayload<HandleRequest>(p).handle, true, 0);
    case BK_CMD_FILE_INFO: return FileInfo(DecodePayload<PathRequest>(p));
    case BK_CMD_FILE_SYSTEM_INFO: return FileSystemInfo(DecodePayload<PathRequest>(p));
    case BK_CMD_LOGIC_DIR: return LogicDirectory(DecodePayload<LogicDirRequest>(p));
    default: return std::nullopt;
  }
}

std::vector<uint8_t> PhoneFileSystem::OpenFile(const OpenFileRequest& request) {
  const uint32_t flags = request.flags, mode = request.mode;
  std::string path = DecodePath(request.path, PhoneText::Utf8);
  int how;
  // Only bit 0x40 of the flags is looked at, and only for writing. Without it a write to a missing
  // file fails with ENOENT.
  if (mode == 0) {
    how = O_RDONLY;
  } else if (mode == 1) {
    // Writing replaces what the file held: an upload over a longer file
    // leaves nothing of the old one behind.
    how = O_WRONLY | O_TRUNC | ((flags & 0x40) ? O_CREAT : 0);
  } else {
    return Failed<OpenReply>(EINVAL);
  }
  int error = 0;
  int fd = OpenBeneath(path, how, 0644, error);
  // A missing file has its own error code when opened for reading; when opened for writing it
  // keeps ENOENT.
  if (fd < 0) return Failed<OpenReply>(mode == 0 && error == ENOENT ? kCannotOpen : static_cast<uint32_t>(error));
  struct stat st {};
  // Opening a folder read-only succeeds, so the kind has to be checked on the open descriptor.
  // Anything that is not a regular file is answered with EISDIR.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Failed<OpenReply>(EISDIR);
  }
  Handle h;
  h.fd = fd;
  h.writing = mode == 1;
  OpenReply r;
  r.handle = NewHandle(std::move(h));
  return EncodePayload(r);
}

std::vector<uint8_t> PhoneFileSystem::CloseHandle(uint32_t handle, bool folder, uint32_t modified) {
  auto it = handles_.find(handle);
  // A file close on a folder handle, or the reverse, gets EBADF and leaves the handle open.
  if (it == handles_.end() || it->second.folder != folder) return Failed<ErrorReply>(EBADF);
  // A time of 0 means none was given, and a handle opened for reading never changes the file's
  // time. UTIME_OMIT keeps the access time as it is.
  if (modified && it->second.writing) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(UnixOfPhoneTime(modified)), 0}};
    futimens(it->second.fd, times);
  }
  // Comes after the time is set, which needs the descriptor, and before the erase, which drops the
  // only record of it.
  close(it->second.fd);
  handles_.erase(it);
  return Failed<ErrorReply>(0);
}

std::vector<uint8_t> PhoneFileSystem::ReadFile(const ReadFileRequest& request) {
  ReadFileReply r;
  r.handle = request.handle;
  r.offset = request.offset;
  auto it = handles_.find(request.handle);
  if (it == handles_.end() || it->second.folder) {
    r.error = EBADF;
    return EncodePayload(r);
  }
  // An oversized count is cut to one block, not refused. The buffer then shrinks to what was read:
  // 100 bytes asked at offset 8 of a 10-byte file give 2, and a read at the end gives 0 with no
  // error.
  r.data.resize(std::min<size_t>(request.count, kBlockBytes));
  ssize_t n = pread(it->second.fd, r.data.data(), r.data.size(), request.offset);
  if (n < 0) {
    r.data.clear();
    r.error = static_cast<uint32_t>(errno);
    return EncodePayload(r);
  }
  r.data.resize(static_cast<size_t>(n));
  r.length = static_cast<uint32_t>(n);
  return EncodePayload(r);
}

std::vector<uint8_t> PhoneFileSystem::WriteFile(const WriteFileRequest& request) {
  WriteFileReply r;
  r.handle = request.handle;
  r.offset = request.offset;
  auto it = handles_.find(request.handle);
  if (it == handles_.end() || it->second.folder) {
    r.error = EBADF;
  } else if (request.count > kBlockBytes) {
    r.error = EINVAL;
  } else {
    // The offset comes with each request and no file position is kept, so blocks may arrive in any
    // order. `written` can be less than the count asked for.
    ssize_t n = pwrite(it->second.fd, request.data.data(), request.count, request.offset);
    if (n < 0) r.error = static_cast<uint32_t>(errno);
    else r.written = static_cast<uint32_t>(n);
  }
  return EncodePayload(r);
}

std::vector<uint8_t> PhoneFileSystem::DeleteFile(const PathRequest& request) {
  std::string name;
  int error = 0;
  int dir = OpenParent(DecodePath(request.path, PhoneText::Utf8), name, error);
  if (dir < 0) return Failed<ErrorReply>(static_cast<uint32_t>(error));
  struct stat st {};
  // Looks at the name itself without following it, so folders and links are refused before
  // unlinkat runs. The parent descriptor is closed on every outcome.
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) error = errno;
  else if (S_ISDIR(st.st_mode)) error = EISDIR;
  else if (S_ISLNK(st.st_mode)) error = ELOOP;
  else if (unlinkat(dir, name.c_str(), 0) != 0) error = errno;
  close(dir);
  return Failed<ErrorReply>(static_cast<uint32_t>(error));
}

std::vector<uint8_t> PhoneFileSystem::OpenDirectory(const PathRequest& request) {
  int error = 0;
  // Needs a real read-only open, not O_PATH, because the entries are read through it.
  int fd = OpenBeneath(DecodePath(request.path, settings_.dirPath), O_RDONLY | O_DIRECTORY, 0, error);
  if (fd < 0) return Failed<OpenReply>(static_cast<uint32_t>(error));
  Handle h;
  h.fd = fd;
  h.folder = true;
  // The listing is taken now, in name order, files and folders only.
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (DIR* d = copy >= 0 ? fdopendir(copy) : nullptr) {
    while (dirent* e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      struct stat st {};
      // An entry removed since readdir returned it is skipped without failing the listing.
      if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
      Entry entry;
      entry.name = e->d_name;
      entry.folder = S_ISDIR(st.st_mode);
      entry.size = entry.folder ? 0 : Clamp32(static_cast<unsigned long long>(st.st_size));
      // The order is change, modification, access, the same as in FileInfo.
      entry.times[0] = st.st_ctim.tv_sec;
      entry.times[1] = st.st_mtim.tv_sec;
      entry.times[2] = st.st_atim.tv_sec;
      h.entries.push_back(std::move(entry));
    }
    closedir(d);
  } else if (copy >= 0) {
    // When fdopendir fails it has not taken the duplicate, so it is closed here; the handle then
    // has an empty listing.
    close(copy);
  }
  // Compares bytes, so "Z" comes before "a". The fixed order ties each sequence number to the same
  // entry for as long as the handle is open.
  std::sort(h.entries.begin(), h.entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  OpenReply r;
  r.handle = NewHandle(std::move(h));
  return EncodePayload(r);
}

std::vector<uint8_t> PhoneFileSystem::ReadDirectory(const ReadDirRequest& request) {
  ReadDirReply r;
  r.handle = request.handle;
  r.sequence = request.sequence;
  auto it = handles_.find(request.handle);
  if (it == handles_.end() || !it->second.folder) {
    r.error = EBADF;
    return EncodePayload(r);
  }
  // Sequence numbers start at 1. With three entries, 1 to 3 return them, 4 returns the empty name
  // with error 0, and 0 is refused; it would index before the first entry below.
  if (request.sequence == 0) {
    r.error = EINVAL;
    return EncodePayload(r);
  }
  const auto& entries = it->second.entries;
  if (request.sequence > entries.size()) {
    // Past the last entry: an empty name.
    r.name.assign(2, '\0');
    return EncodePayload(r);
  }
  // Comes from the listing taken at open, so a file deleted or resized since then still shows its
  // old name and size.
  const Entry& e = entries[request.sequence - 1];
  r.kind = e.folder ? 1 : 0;
  r.size = e.size;
  for (size_t i = 0; i < 3; ++i) r.times[i] = PhoneTime(e.times[i]);
  r.name = EncodeName(e.name);
  return EncodePayload(r);
}

std::vector<uint8_t> PhoneFileSystem::FileInfo(const PathRequest& request) {
  FileInfoReply r;
  struct stat st {};
  // OnPath opens without read access, so a file the simulator may not read still reports its size
  // and times.
  r.error = OnPath(DecodePath(request.path, PhoneText::Utf8), [&](int fd) { return fstat(fd, &st); });
  if (r.error) return EncodePayload(r);
  r.size = S_ISDIR(st.st_mode) ? 0 : Clamp32(static_cast<unsigned long long>(st.st_size));
  r.times[0] = PhoneTime(st.st_ctim.tv_sec);
  r.times[1] = settings_.unixModifyTime ? UnixTime(st.st_mtim.tv_sec) : PhoneTime(st.st_mtim.tv_sec);
  r.times[2] = PhoneTime(st.st_atim.tv_sec);
  return EncodePayload(r);
}

std::vector<uint8_t> PhoneFileSystem::FileSystemInfo(const PathRequest& request) {
  FileSystemInfoReply r;
  struct statfs fs {};
  // The figures are those of the host file system holding the path. Each is clamped on its own, so
  // a count above 0xFFFFFFFF is reported as that value.
  r.error = OnPath(DecodePath(request.path, PhoneText::Utf8), [&](int fd) { return fstatfs(fd, &fs); });
  if (r.error) return EncodePayload(r);
  r.blockSize = Clamp32(static_cast<unsigned long long>(fs.f_bsize));
  r.totalBlocks = Clamp32(fs.f_blocks);
  r.freeBlocks = Clamp32(fs.f_bfree);
  r.availableBlocks = Clamp32(fs.f_bavail);
  r.nodes = Clamp32(fs.f_files);
  r.freeNodes = Clamp32(fs.f_ffree);
  r.nameMax = static_cast<uint16_t>(std::min<unsigned long long>(static_cast<unsigned long long>(fs.f_namelen), 0xFFFF));
  r.flags = static_cast<uint16_t>(fs.f_flags & 0xFFFF);
  return EncodePayload(r);
}

std::vector<uint8_t> PhoneFileSystem::LogicDirectory(const LogicDirRequest& request) const {
  LogicDirReply r;
  const FileSystemSettings::LogicDir* found = nullptr;
  uint16_t seen = 0;
  // Positions count from 1 among the entries with the same parent, in fixture order. With parents
  // "x", "y", "x", position 2 of "x" is the third entry.
  for (const auto& d : settings_.logicDirs)
    if (d.parent == request.parent && ++seen == request.position) {
      found = &d;
      break;
    }
  if (!found) {
    // With a count of 3, three requests past the end get the skip status and the fourth gets
    // ENOENT. Requests that find an entry do not use up the count.
    if (skipStorm_ > 0) {
      if (skipStorm_ != SIZE_MAX) --skipStorm_;
      r.status = LogicDirReply::kStatusSkip;
      return EncodePayload(r);
    }
    r.status = ENOENT;  // no entry at this position: the level ends
    return EncodePayload(r);
  }
  // The status comes from the fixture and the other fields are filled in whatever it is, so an
  // entry can carry a non-zero status together with its data.
  r.status = found->status;
  r.path = found->path;
  r.a = found->a;
  r.b = found->b;
  // Always wide, whatever text the directory listings use for names.
  r.name = filewire::WideNameBytes(velmar::Utf8ToUtf16(found->name));
  r.c = found->c;
  r.textD = found->d;
  r.icon = found->icon;
  r.e = found->e;
  // Every folder ends with a zero byte, the last one included; ReadLogicDir has held the total to
  // 255 bytes per list.
  for (const std::string& folder : found->folders) {
    r.folders += folder;
    r.folders.push_back('\0');
  }
  return EncodePayload(r);
}

// The query gets a descriptor that serves only for asking about the file, and must return 0 or set
// errno.
uint32_t PhoneFileSystem::OnPath(const std::string& path, const std::function<int(int)>& query) {
  int error = 0;
  int fd = OpenBeneath(path, O_PATH, 0, error);
  if (fd < 0) return static_cast<uint32_t>(error);
  int rc = query(fd);
  // Read before close can change it; it is used only when the query failed.
  error = errno;
  close(fd);
  return rc == 0 ? 0 : static_cast<uint32_t>(error);
}

}  // namespace phonesim
