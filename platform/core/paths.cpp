#include "platform/core/paths.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/profile.h"

namespace velmar {

namespace {
// The program's file as it was started: every path of the program folder
// is built from it, thousands of times in a start, and a program replaced
// on disk while it runs still has its folder.
const std::string& ExePath() {
  static const std::string path = [] {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }();
  return path;
}
}  // namespace

std::string ProgramFolder() {
  if (const char* env = getenv("VELMAR_PROGRAM_DIR"); env && *env) {
    std::string d = NormalizePath(env);
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
  }
  const std::string& exe = ExePath();
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash == 0 ? 1 : slash);
}

CString ProgramFolderW() { return CString(ProgramFolder().c_str()); }

std::string NormalizePath(std::string path) {
  for (auto& c : path)
    if (c == '\\') c = '/';
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::string ResolveProgramPath(const std::string& raw) {
  std::string p = NormalizePath(raw);
  if (p.size() >= 2 && p[0] == '.' && p[1] == '/') p = p.substr(2);
  if (!p.empty() && p[0] == '/') {
    // "\Config.ini" is program-folder relative in the settings; a real absolute
    // path (one that exists, or lies under an existing top folder) stays.
    size_t second = p.find('/', 1);
    std::string top = p.substr(0, second);
    if (FileExists(top)) return p;
    p = p.substr(1);
  }
  return ProgramFolder() + "/" + p;
}

CString ResolveProgramPathW(const CString& path) {
  return CString(ResolveProgramPath(CStringA(path).GetString()).c_str());
}

bool MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  std::string cur;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    cur = path.substr(0, slash);
    if (!cur.empty()) {
      struct stat st {};
      if (stat(cur.c_str(), &st) != 0 && mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    i = slash + 1;
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

namespace {
bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The components from `i` on, under the existing `base`; tries every folder
// entry that matches (the exact spelling first), so "skin" finds
// "SKIN/Default" beside a "Skin" without it.
bool MatchFrom(const std::vector<std::string>& parts, size_t i, const std::string& base, std::string& out) {
  if (i == parts.size()) {
    out = base;
    return true;
  }
  auto join = [&](const std::string& name) { return base + (base.empty() || base.back() == '/' ? "" : "/") + name; };
  const std::string& name = parts[i];
  if (name == "." || name == ".." || FileExists(join(name))) {
    if (MatchFrom(parts, i + 1, join(name), out)) return true;
    if (name == "." || name == "..") return false;
  }
  std::vector<std::string> others;
  if (DIR* dir = opendir(base.empty() ? "." : base.c_str())) {
    while (dirent* e = readdir(dir))
      if (name != e->d_name && SameIgnoringCase(name, e->d_name)) others.emplace_back(e->d_name);
    closedir(dir);
  }
  for (const std::string& other : others)
    if (MatchFrom(parts, i + 1, join(other), out)) return true;
  return false;
}
}  // namespace

std::string MatchPathCase(const std::string& path) {
  if (path.empty() || ini::KnownToExist(path) || FileExists(path)) return path;
  std::vector<std::string> parts;
  for (size_t i = 0; i <= path.size();) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    if (slash > i) parts.push_back(path.substr(i, slash - i));
    i = slash + 1;
  }
  std::string out;
  return MatchFrom(parts, 0, path[0] == '/' ? "/" : "", out) ? out : path;
}

std::FILE* OpenRegularFileForRead(const std::string& path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

BoundedRead ReadRegularFile(const std::string& path, uint64_t maxBytes) {
  BoundedRead read;
  std::FILE* file = OpenRegularFileForRead(path);
  if (!file) return read;
  struct stat st {};
  if (fstat(fileno(file), &st) != 0) {
    std::fclose(file);
    return read;
  }
  read.size = static_cast<uint64_t>(st.st_size);
  if (read.size > maxBytes) {
    std::fclose(file);
    read.status = BoundedRead::kTooLarge;
    return read;
  }
  // Room for the size it has now, so a large file is not copied again at
  // each doubling; a file that grows while it is read still stops at the
  // bound.
  read.bytes.reserve(read.size);
  char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
    if (read.bytes.size() + n > maxBytes) {
      std::fclose(file);
      read.bytes.clear();
      read.status = BoundedRead::kTooLarge;
      return read;
    }
    read.bytes.append(block, n);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    read.bytes.clear();
    return read;
  }
  read.size = read.bytes.size();
  read.status = BoundedRead::kRead;
  return read;
}

bool IsPrivateFolder(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0777) == 0700;
}

int OpenOwnFile(const std::string& path, int flags, unsigned mode) {
  // The truncation waits for the checks: through a planted name it would
  // empty someone else's file. O_NONBLOCK keeps a planted FIFO from
  // holding the open.
  const bool truncate = (flags & O_TRUNC) != 0;
  int fd = open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (truncate && ftruncate(fd, 0) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

FileLock::FileLock(const std::string& path, Kind kind, bool wait, bool create) {
  fd_ = OpenOwnFile(path, create ? O_RDWR | O_CREAT : O_RDWR);
  if (fd_ < 0) return;
  const int op = (kind == kShared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
  int rc;
  do {
    rc = flock(fd_, op);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    busy_ = errno == EWOULDBLOCK;
    close(fd_);
    fd_ = -1;
  }
}

FileLock FileLock::Within(const std::string& path, Kind kind, int waitMs, bool create) {
  FileLock lock(path, kind, /*wait=*/false, create);
  // flock has no time-out of its own: tried again, at most 50 ms apart,
  // until the bound has passed.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
  std::chrono::milliseconds pause(1);
  while (lock.busy() && Clock::now() < end) {
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, end - Clock::now()));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
    lock = FileLock(path, kind, /*wait=*/false, create);
  }
  return lock;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), busy_(other.busy_) {
  other.fd_ = -1;
  other.busy_ = false;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    busy_ = other.busy_;
    other.fd_ = -1;
    other.busy_ = false;
  }
  return *this;
}

namespace {
// Nothing can be made below a device that is not a folder.
constexpr const char* kNoFolder = "/dev/null/velmar";

// Makes `dir` (0700) when it is missing; true when what is there now is
// private.
bool TakePrivate(const std::string& dir) {
  mkdir(dir.c_str(), 0700);
  return IsPrivateFolder(dir);
}
}  // namespace

std::string PrivateSubfolder(const std::string& parent, const char* name) {
  std::string dir = parent + "/" + name;
  if (TakePrivate(dir)) return dir;
  // Said once per folder and process: nothing is kept there, and the user
  // can mend it.
  static std::mutex lock;
  static auto* told = new std::set<std::string>();
  std::lock_guard<std::mutex> g(lock);
  if (told->insert(dir).second)
    std::fprintf(stderr,
                 "velmar: %s is not a private folder of this user (a folder of its own, mode 0700, no link); "
                 "nothing is kept there until it is (chmod 700 it, or move it away)\n",
                 dir.c_str());
  return kNoFolder;
}

namespace {
std::string SystemTempFolder() {
  const char* env = getenv("TMPDIR");
  return env && env[0] == '/' ? NormalizePath(env) : std::string("/tmp");
}

// A folder of this process's own in place of `refused`, a shared-folder
// name that another user made first (or opened to others) to see or
// change what the suite keeps there. The same one for the process's life;
// other processes of the user make theirs, so they no longer meet through
// it, but nothing lands where another user can reach it. When none can be
// made, a path below which nothing can be made either.
std::string FreshFolder(const std::string& refused, const char* leaf) {
  static std::mutex lock;
  static auto* made = new std::map<std::string, std::string>();
  std::lock_guard<std::mutex> g(lock);
  if (auto it = made->find(refused); it != made->end() && IsPrivateFolder(it->second)) return it->second;
  std::string top = SystemTempFolder() + "/velmar-" + std::to_string(getuid()) + "-XXXXXX";
  if (!mkdtemp(top.data())) return kNoFolder;
  std::string dir = top + "/" + leaf;
  if (!TakePrivate(dir)) return kNoFolder;
  std::fprintf(stderr, "velmar: %s is not a private folder of this user; using %s\n", refused.c_str(), dir.c_str());
  (*made)[refused] = dir;
  return dir;
}

// The folder `leaf` below the user's folder in the system temporary
// folder, which anybody can make first: used only when it and its parent
// belong to this user and nobody else may enter them.
std::string SharedTempFolder(const char* leaf) {
  std::string top = SystemTempFolder() + "/velmar-" + std::to_string(getuid());
  std::string dir = top + "/" + leaf;
  if (TakePrivate(top) && TakePrivate(dir)) return dir;
  return FreshFolder(dir, leaf);
}

std::string PrivateFolder(const char* envName, const char* leaf) {
  if (const char* env = getenv(envName); env && *env) {
    // Chosen by whoever started the suite: taken as it is.
    std::string dir = env;
    // Its parents are made only when missing: every window listing asks.
    if (mkdir(dir.c_str(), 0700) != 0 && errno == ENOENT) {
      size_t slash = dir.rfind('/');
      if (slash != std::string::npos && slash > 0) MakeDirs(dir.substr(0, slash), 0700);
      mkdir(dir.c_str(), 0700);
    }
    return dir;
  }
  if (const char* xdg = getenv("XDG_RUNTIME_DIR"); xdg && *xdg && std::strcmp(leaf, "run") == 0) {
    std::string dir = std::string(xdg) + "/velmar";
    return TakePrivate(dir) ? dir : FreshFolder(dir, leaf);
  }
  return SharedTempFolder(leaf);
}
}  // namespace

std::string RuntimeFolder() { return PrivateFolder("VELMAR_RUNTIME_DIR", "run"); }
std::string TempFolder() { return PrivateFolder("VELMAR_TEMP_DIR", "tmp"); }

std::string UserDataFolder() {
  std::string dir;
  if (const char* env = getenv("VELMAR_DATA_DIR"); env && *env) dir = env;
  else if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') dir = std::string(xdg) + "/velmar";
  else if (const char* home = getenv("HOME"); home && *home) dir = std::string(home) + "/.local/share/velmar";
  else return SharedTempFolder("data");
  MakeDirs(dir, 0700);
  return dir;
}

namespace {
// True when a socket named up to kSocketNameMax bytes in `dir` has an
// address: the kernel takes a path of at most sizeof(sun_path) - 1 bytes.
bool HoldsSockets(const std::string& dir) {
  return dir.size() + 1 + kSocketNameMax < sizeof(sockaddr_un{}.sun_path);
}

std::string LinkTarget(const std::string& path) {
  char buf[PATH_MAX];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Each short folder names the runtime folder it serves, beside its sockets.
constexpr const char* kServes = ".serves";
// And holds a file on which every process that uses the folder keeps a
// shared lock for its life: a folder whose lock nobody holds is nobody's,
// whatever this process can see of its runtime folder (a process in
// another mount namespace, or with a private temporary folder, does not
// see the runtime folder of a suite that still runs).
constexpr const char* kUsers = ".users";

// How long a process waits for another that is replacing the record. That
// work is a few file operations: a holder that takes longer has stopped or
// hangs, and the waiter keeps a folder of its own rather than hold up its
// start (it waits once: the folder it settles on is kept).
constexpr int kRecordLockWaitMs = 1000;

std::string ShortFolderPrefix() { return "velmar-" + std::to_string(getuid()) + "-sock-"; }

// Where short folders are made: the session's runtime folder when it is
// private and short, else /tmp (TMPDIR may be what made the path long).
std::string ShortFolderBase() {
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') {
    std::string base = NormalizePath(xdg);
    if (IsPrivateFolder(base) && HoldsSockets(base + "/" + ShortFolderPrefix() + "XXXXXX")) return base;
  }
  return "/tmp";
}

// True when `dir` is a short folder made for `run` that sockets can live in.
bool ServesRun(const std::string& dir, const std::string& run) {
  return !dir.empty() && dir[0] == '/' && HoldsSockets(dir) && IsPrivateFolder(dir) &&
         LinkTarget(dir + "/" + kServes) == run;
}

// The short folder `link` leads to, when it is one made for `run`.
std::string RecordedFolder(const std::string& link, const std::string& run) {
  std::string dir = LinkTarget(link);
  return ServesRun(dir, run) ? dir : std::string();
}

// A shared lock on `dir`'s users file (made in a folder of a build that
// had none), held for as long as the descriptor is open; -1 when the folder
// is being removed as nobody's.
int UseFolder(const std::string& dir) {
  int fd = OpenOwnFile(dir + "/" + kUsers, O_RDWR | O_CREAT);
  if (fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Short folders of this user whose runtime folder this process cannot see
// (removed with a test's folders, cleared at log-out, or of another mount
// namespace) and that no process uses are nobody's. A folder made by a
// build without the users file is left alone: who uses it cannot be told.
void RemoveOrphans(const std::string& base) {
  namespace fs = std::filesystem;
  const std::string prefix = ShortFolderPrefix();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    const std::string dir = e.path().string();
    if (e.path().filename().string().rfind(prefix, 0) != 0 || !IsPrivateFolder(dir)) continue;
    const std::string run = LinkTarget(dir + "/" + kServes);
    struct stat st {};
    if (run.empty() || lstat(run.c_str(), &st) == 0 || errno != ENOENT) continue;
    // Held while the folder goes, so nobody takes it up meanwhile.
    FileLock unused(dir + "/" + kUsers, FileLock::kExclusive, /*wait=*/false, /*create=*/false);
    if (!unused.held()) continue;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

// A new short folder for `run`, in use by this process (`users` is its
// lock); empty when none can be made.
std::string MakeShortFolder(const std::string& run, int& users) {
  std::string dir = ShortFolderBase() + "/" + ShortFolderPrefix() + "XXXXXX";
  if (!mkdtemp(dir.data())) return {};
  // In use before it names its runtime folder: a folder without that name is
  // never taken for an orphan, and one with it always has its lock.
  users = OpenOwnFile(dir + "/" + kUsers, O_RDWR | O_CREAT);
  if (users >= 0 && flock(users, LOCK_SH) == 0 && symlink(run.c_str(), (dir + "/" + kServes).c_str()) == 0)
    return dir;
  if (users >= 0) close(users);
  users = -1;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return {};
}

// True when `path` holds something other than a lock or exchange file of
// this user's (a link, a FIFO, a folder, a file with a second name), which
// no process of the suite can open (OpenOwnFile) and so none can use.
bool WrongKind(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 &&
         !(S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid());
}

// Takes away what `path` holds when it is of the wrong kind: the name is in
// a folder of the user's own, so nobody else put it there, and what it
// names stays (a link's target, a file's other name); a folder goes only
// when empty. False when something of the wrong kind is still there.
bool ReplaceWrongKind(const std::string& path) {
  struct stat st {};
  if (!WrongKind(path) || lstat(path.c_str(), &st) != 0) return true;
  return (S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) == 0 || errno == ENOENT;
}

// True when the process whose lock file is `path` has ended: its lock can
// be taken, or its lock file is gone (a process makes it before its other
// files). Any other failure (no descriptor left, a file that will not
// open) tells nothing, and counts as a process that lives.
bool Ended(const std::string& path) {
  const int fd = OpenOwnFile(path, O_RDONLY);
  if (fd < 0) return errno == ENOENT;
  const bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return taken;
}

// True when `path` is a plain file of the user's that no process holds a
// lock on: nothing tells that it is in use.
bool Unheld(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

enum class Stale { kCleared, kInUse, kOthers };

// Empties `dir`, a folder left where the record belongs (an older build
// kept its sockets there), of what is stale: the files of processes that
// have ended, and the shared counters once no process is left; kCleared
// once it is gone. kInUse when anything there may be in use (a live
// process's files, a file a process holds a lock on, anything but a plain
// file), and kOthers when plain files of the user's that nobody holds are
// there beside what is stale: then everything stays as it was.
Stale ClearStaleFolder(const std::string& dir) {
  namespace fs = std::filesystem;
  // The files the window layer keeps of each process.
  constexpr const char* kInstanceFiles[] = {".alive", ".win", ".win.tmp", ".sock"};
  std::set<std::string> instances, others;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    bool instance = false;
    for (const char* suffix : kInstanceFiles) {
      const size_t n = std::strlen(suffix);
      if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
        instances.insert(name.substr(0, name.size() - n));
        instance = true;
        break;
      }
    }
    if (!instance) others.insert(name);
  }
  if (ec) return Stale::kInUse;
  // A process lives while it holds its lock.
  for (const std::string& instance : instances)
    if (!Ended(dir + "/" + instance + ".alive")) return Stale::kInUse;
  bool unknown = false;
  for (const std::string& other : others) {
    if (other == "handles" || other == "messages") continue;
    if (!Unheld(dir + "/" + other)) return Stale::kInUse;
    unknown = true;
  }
  if (unknown) return Stale::kOthers;
  for (const std::string& instance : instances)
    for (const char* suffix : kInstanceFiles) unlink((dir + "/" + instance + suffix).c_str());
  for (const std::string& other : others) unlink((dir + "/" + other).c_str());
  return rmdir(dir.c_str()) == 0 ? Stale::kCleared : Stale::kInUse;
}

// Moves the folder `dir` aside with all it holds, to "<dir>.kept-<random>"
// beside it; the new name, or empty when it cannot.
std::string MoveAside(const std::string& dir) {
  std::random_device random;
  for (int attempt = 0; attempt < 8; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".kept-%06x", random() & 0xFFFFFF);
    const std::string to = dir + suffix;
    if (renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
    if (errno != EEXIST) return {};
  }
  return {};
}

// Takes whatever holds the record's place away, so a link can be made there;
// false when something that is not stale holds it. A folder of the user's
// files that nobody holds is moved aside whole, said once on stderr, so
// nothing of it is lost and every start no longer makes a folder of its own.
bool ClearRecord(const std::string& link) {
  struct stat st {};
  if (lstat(link.c_str(), &st) != 0) return errno == ENOENT;
  // A link to a folder that went (or that is no longer private), a file or a
  // FIFO in its place: nothing anybody reaches through it. The runtime
  // folder is the user's own, so nobody else put it there.
  if (!S_ISDIR(st.st_mode)) return unlink(link.c_str()) == 0;
  if (rmdir(link.c_str()) == 0) return true;
  switch (ClearStaleFolder(link)) {
    case Stale::kCleared:
      return true;
    case Stale::kInUse:
      return false;
    case Stale::kOthers:
      break;
  }
  const std::string kept = MoveAside(link);
  if (kept.empty()) return false;
  std::fprintf(stderr, "velmar: %s held files no running program uses; moved to %s\n", link.c_str(), kept.c_str());
  return true;
}

// The lock of the record's replacement, taken within kRecordLockWaitMs. A
// lock file of the wrong kind (a link, a FIFO) would make every process
// keep a folder of its own: it is replaced first, under a lock on the
// runtime folder itself, so two processes never hold locks on two files by
// that name.
FileLock RecordLock(const std::string& path) {
  FileLock lock = FileLock::Within(path, FileLock::kExclusive, kRecordLockWaitMs, /*create=*/true);
  if (lock.held() || lock.busy() || !WrongKind(path)) return lock;
  const std::string run = path.substr(0, path.rfind('/'));
  const int dir = open(run.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return lock;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kRecordLockWaitMs);
  bool held;
  while (!(held = flock(dir, LOCK_EX | LOCK_NB) == 0) && (errno == EWOULDBLOCK || errno == EINTR) &&
         Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool replaced = held && ReplaceWrongKind(path);
  close(dir);
  return replaced ? FileLock::Within(path, FileLock::kExclusive, kRecordLockWaitMs, /*create=*/true) : std::move(lock);
}

// The short folder recorded at `link`, made and recorded when there is none;
// empty when the link cannot be made to lead to one in time. `users` is
// this process's lock on it; `made` tells that this process made it.
std::string SharedShortFolder(const std::string& run, const std::string& link, int& users, bool& made) {
  users = -1;
  made = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (std::string dir = RecordedFolder(link, run); !dir.empty()) {
      if ((users = UseFolder(dir)) >= 0) return dir;
      // Being removed as nobody's: nobody can be met there.
    }
    // One process at a time replaces what the link holds, so two never
    // record different folders; the others then read the winner's.
    FileLock lock = RecordLock(link + ".lock");
    if (!lock.held()) return {};
    if (std::string dir = RecordedFolder(link, run); !dir.empty()) {
      if ((users = UseFolder(dir)) >= 0) return dir;
      // Its users file of the wrong kind (a link, a FIFO) would keep every
      // process out: made again. A process that uses the folder holds a
      // lock on the file it opened, which stays its own.
      if (WrongKind(dir + "/" + kUsers) && ReplaceWrongKind(dir + "/" + kUsers) && (users = UseFolder(dir)) >= 0)
        return dir;
      continue;
    }
    if (!ClearRecord(link)) return {};
    std::string dir = MakeShortFolder(run, users);
    if (dir.empty()) return {};
    if (symlink(dir.c_str(), link.c_str()) == 0) {
      made = true;
      return dir;
    }
    close(users);
    users = -1;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return {};
  }
  return {};
}

// True when this process can open no descriptor now.
bool OutOfDescriptors() {
  const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) close(probe);
  return probe < 0 && (errno == EMFILE || errno == ENFILE);
}

// The folder a process settled on for one record, and its lock on it.
struct Settled {
  std::string dir;
  int users = -1;
};
}  // namespace

std::string SocketFolder(const char* name) {
  const std::string run = RuntimeFolder();
  const std::string link = run + "/" + name;
  if (HoldsSockets(link)) return PrivateSubfolder(run, name);
  // Named whole in the short folder, so that it can be told whether it is
  // gone from anywhere.
  std::error_code error;
  const std::string owner = std::filesystem::absolute(run, error).lexically_normal().string();
  // Settled once per process and kept while it stays sound: every listing,
  // connection and registered message asks, and a record that cannot be
  // used (with its lock held by a process that stopped) would make each of
  // them wait.
  static std::mutex lock;
  static auto* settled = new std::map<std::string, Settled>();  // link -> this process's folder
  static pid_t settledBy = 0;
  std::lock_guard<std::mutex> g(lock);
  if (settledBy != getpid()) {
    // A child made by fork settles for itself; the parent's locks stay the
    // parent's.
    for (auto& [l, s] : *settled)
      if (s.users >= 0) close(s.users);
    settled->clear();
    settledBy = getpid();
  }
  auto it = settled->find(link);
  if (it != settled->end() && (it->second.dir == kNoFolder || ServesRun(it->second.dir, owner)))
    return it->second.dir;
  Settled now;
  bool made = false;
  now.dir = SharedShortFolder(owner, link, now.users, made);
  const bool shared = !now.dir.empty();
  // A process with no descriptor left can neither share the folder nor
  // make one: nothing is settled (a folder of its own would part it from
  // every other process for its life), and the next call tries again.
  if (!shared && OutOfDescriptors()) return kNoFolder;
  if (!shared) {
    // Not shared: the process keeps one of its own, which no other process
    // finds, rather than sockets nobody can reach.
    now.dir = MakeShortFolder(owner, now.users);
    made = !now.dir.empty();
    if (!made) now.dir = kNoFolder;
  }
  if (made) RemoveOrphans(ShortFolderBase());
  if (it == settled->end() || it->second.dir != now.dir) {
    if (shared)
      std::fprintf(stderr, "velmar: socket paths in %s would be too long; using %s\n", link.c_str(), now.dir.c_str());
    else
      std::fprintf(stderr,
                   "velmar: socket paths in %s would be too long, and no short folder can be shared; using %s\n",
                   link.c_str(), now.dir.c_str());
  }
  if (it != settled->end() && it->second.users >= 0) close(it->second.users);
  (*settled)[link] = now;
  return now.dir;
}

}  // namespace velmar

DWORD GetModuleFileNameW(HMODULE module, LPWSTR out, DWORD size) {
  char path[PATH_MAX] = {0};
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  if (n == 0) return 0;
  return static_cast<DWORD>(velmar::Utf8ToUtf16Bounded(path, out, size));
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  std::string path;
  if (module) {
    // A library's own file: the loader knows it.
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
  }
  if (path.empty()) {
    const std::string& exe = velmar::ExePath();
    std::string base = exe.substr(exe.rfind('/') + 1);
    path = velmar::ProgramFolder() + "/" + base;
  }
  size_t len = path.size() < size - 1 ? path.size() : size - 1;
  std::memcpy(out, path.data(), len);
  out[len] = 0;
  return static_cast<DWORD>(len);
}
