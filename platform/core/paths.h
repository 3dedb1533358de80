#pragma once
// The program folder and path spelling. Settings files write paths with "\";
// they are turned into "/" paths here, and relative ".\" names are joined to
// the program folder.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/cstring.h"

namespace velmar {

// Folder of the running executable (also when asked from a shared library),
// without a trailing "/". VELMAR_PROGRAM_DIR overrides it, so tests run from a
// temporary program folder.
std::string ProgramFolder();
CString ProgramFolderW();
// "\" -> "/", duplicate separators collapsed.
std::string NormalizePath(std::string path);
// Absolute paths stay; ".\x", "\x" and "x" are taken inside the program folder.
std::string ResolveProgramPath(const std::string& path);
CString ResolveProgramPathW(const CString& path);
// Per-user runtime folder (mode 0700) for lock files and window sockets:
// VELMAR_RUNTIME_DIR, else $XDG_RUNTIME_DIR/velmar, else
// "velmar-<uid>/run" in the system temporary folder ($TMPDIR or /tmp).
// A folder found there that is not this user's own with mode 0700 (another
// user may have made it first) is not used: the process then makes a fresh
// private one of its own.
std::string RuntimeFolder();
// The longest name a program gives a Unix-domain socket in a SocketFolder.
constexpr size_t kSocketNameMax = 32;
// Folder `name` (mode 0700) for the Unix-domain sockets by which the user's
// processes reach each other: RuntimeFolder()/`name`, unless the path of a
// socket there would not fit a socket address (107 bytes). Then it is a
// short private folder under $XDG_RUNTIME_DIR (when that is short and
// private) or /tmp, recorded by the first process as a symbolic link
// RuntimeFolder()/`name`, so every process with that runtime folder finds
// the same one; said once per process on stderr. A record that leads to no
// such folder (a link elsewhere, a file, a FIFO, a folder holding only what
// ended processes left) is replaced. The folder is settled at the first call
// and kept while it stays sound, so only that call may wait, and briefly,
// for another process that holds the record's lock; when it cannot be
// shared the process keeps a short folder of its own. A short folder whose
// runtime folder this process cannot see is removed when the next one is
// made, once no process uses it.
std::string SocketFolder(const char* name);
// Per-user temporary folder (mode 0700) for scratch files: VELMAR_TEMP_DIR,
// else "velmar-<uid>/tmp" in the system temporary folder, checked as above.
std::string TempFolder();
// Per-user data folder (mode 0700) for files the suite keeps between runs
// outside the program folder, which may be shared or read-only:
// VELMAR_DATA_DIR, else $XDG_DATA_HOME/velmar, else ~/.local/share/velmar,
// else (no home) "velmar-<uid>/data" in the system temporary folder,
// checked as above.
std::string UserDataFolder();
// True when `dir` is a folder (not a link to one) of this user that nobody
// else may enter: mode 0700.
bool IsPrivateFolder(const std::string& dir);
// `parent`/`name`, made with mode 0700 when missing, when it is a private
// folder; else a path below which nothing can be made or found.
std::string PrivateSubfolder(const std::string& parent, const char* name);
// open() for a lock or exchange file in a folder other processes reach:
// never through a symbolic link, and only a regular file of this user with
// no second name; O_TRUNC takes effect only after these checks. O_CLOEXEC
// is added. -1 (errno set) otherwise.
int OpenOwnFile(const std::string& path, int flags, unsigned mode = 0600);
// A lock on a lock file of this user's (opened as OpenOwnFile does), which
// the system lets go of when its holder ends, however it ends. Two locks
// taken in one process are as two processes' locks.
class FileLock {
 public:
  enum Kind { kShared, kExclusive };
  FileLock() = default;
  // Waits for the lock when `wait`; makes the file when `create`. Not
  // held() when the file is missing (or not this user's) or, without
  // `wait`, when another holds a lock that excludes this one.
  FileLock(const std::string& path, Kind kind, bool wait, bool create);
  // Waits at most `waitMs` for the lock: a holder that has stopped or hangs
  // keeps the file locked for as long as it lives.
  static FileLock Within(const std::string& path, Kind kind, int waitMs, bool create);
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  bool held() const { return fd_ >= 0; }
  // Not held because another holds a lock that excludes this one (without
  // waiting, or for longer than the wait); false when held, or when the
  // file is missing or not this user's.
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};
bool MakeDirs(const std::string& path, unsigned mode = 0755);
bool FileExists(const std::string& path);
// The existing file or folder that `path` names when its components are
// matched without regard to (ASCII) case, as names in settings and skin files
// are written ("\SKIN\Default\Button.PNG"); a component spelled exactly as
// on disk wins. `path` itself when it exists as spelled or nothing matches.
std::string MatchPathCase(const std::string& path);
// Opens a regular file for reading ("rb"); null for anything else (a folder,
// a FIFO, a device such as /dev/zero), so a reader of outside files always
// comes to an end. The open never blocks.
std::FILE* OpenRegularFileForRead(const std::string& path);

// A regular file read whole, its kind and size checked before a byte is
// read: kNotReadable for a missing file, a folder, a FIFO or a device, or a
// failed read; kTooLarge (with `size` set, nothing read) for a file of more
// than `maxBytes` bytes.
struct BoundedRead {
  enum Outcome { kRead, kNotReadable, kTooLarge } status = kNotReadable;
  std::string bytes;
  uint64_t size = 0;
};
BoundedRead ReadRegularFile(const std::string& path, uint64_t maxBytes);

}  // namespace velmar

DWORD GetModuleFileNameW(HMODULE module, LPWSTR out, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size);
#define GetModuleFileName GetModuleFileNameW
