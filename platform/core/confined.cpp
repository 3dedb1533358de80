/*
 * Writes and deletes files relative to open folder descriptors, walking a path one component at a
 * time so that no link below the root is followed. OpenParent() does this walk for both
 * MakeFolders() and Create(). Create() hands back a File that collects its bytes under a temporary
 * name until Close() renames it into place. DeleteFolderTree() works with the same folder flags,
 * DeleteEntry() and DeleteContents() calling each other down the tree.
 */
#include "platform/core/confined.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "platform/core/paths.h"

namespace velmar {

namespace {

// O_NOFOLLOW makes the open fail on a link, and O_DIRECTORY makes it fail on anything else that is
// not a folder.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Empty parts are kept, so "a//b" gives "a", "" and "b", and IsName() can then refuse the path.
std::vector<std::string> Components(const std::string& relative) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool IsName(const std::string& part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (unsigned char c : part)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// Opens (making it when `make`) the folder `name` of `dir`; never a link.
int OpenChildFolder(int dir, const std::string& name, bool make) {
  int fd = openat(dir, name.c_str(), kDirFlags);
  if (fd < 0 && errno == ENOENT && make) {
    // EEXIST is no failure: another process may have made the name since the first open. The
    // second open decides whether it is a real folder.
    if (mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    fd = openat(dir, name.c_str(), kDirFlags);
  }
  return fd;
}

std::atomic<unsigned> g_tempCounter{0};

bool DeleteContents(int dir);

bool DeleteEntry(int dir, const char* name) {
  struct stat st;
  // An entry that is already gone counts as deleted, here and at the removals below.
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dir, name, 0) == 0 || errno == ENOENT;
  int child = openat(dir, name, kDirFlags);
  if (child < 0) return false;
  // A folder without write permission cannot be emptied: it gets it first.
  if ((st.st_mode & S_IWUSR) == 0) fchmod(child, st.st_mode | S_IRWXU);
  const bool emptied = DeleteContents(child);
  close(child);
  return emptied && (unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

bool DeleteContents(int dir) {
  // closedir() closes the descriptor it was given, so the listing gets a duplicate and `dir` stays
  // open for the deletions.
  int listFd = dup(dir);
  if (listFd < 0) return false;
  DIR* list = fdopendir(listFd);
  if (!list) {
    close(listFd);
    return false;
  }
  // The names are collected first, so that entries are not removed while the folder is still being
  // read.
  std::vector<std::string> names;
  while (dirent* entry = readdir(list)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(list);
  bool all = true;
  // DeleteEntry() stands before `&& all` so that one failure does not stop the remaining entries
  // from being deleted.
  for (const auto& name : names) all = DeleteEntry(dir, name.c_str()) && all;
  return all;
}

}  // namespace

ConfinedFolder::ConfinedFolder(const std::string& root, bool create) {
  if (create) MakeDirs(root);
  // The root itself may be a link. If it cannot be opened, fd_ is negative and OpenParent()
  // refuses every path.
  fd_ = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ConfinedFolder::~ConfinedFolder() {
  if (fd_ >= 0) close(fd_);
}

bool ConfinedFolder::IsConfinedPath(const std::string& relative) {
  if (relative.empty() || relative.front() == '/') return false;
  std::string trimmed = relative;
  // Just one trailing slash is dropped: "a/b/" passes, while "a//" leaves an empty component and
  // fails.
  if (trimmed.back() == '/') trimmed.pop_back();
  for (const auto& part : Components(trimmed))
    if (!IsName(part)) return false;
  return true;
}

int ConfinedFolder::OpenParent(const std::string& relative, bool make, std::string* leaf) {
  if (fd_ < 0 || !IsConfinedPath(relative)) return -1;
  std::string trimmed = relative;
  if (trimmed.back() == '/') trimmed.pop_back();
  auto parts = Components(trimmed);
  *leaf = parts.back();
  parts.pop_back();
  // The walk closes each level as it goes down, so it starts from a duplicate and fd_ survives.
  // The caller closes the descriptor returned.
  int dir = dup(fd_);
  for (const auto& part : parts) {
    if (dir < 0) return -1;
    int next = OpenChildFolder(dir, part, make);
    close(dir);
    dir = next;
  }
  return dir;
}

bool ConfinedFolder::MakeFolders(const std::string& relative) {
  std::string leaf;
  int parent = OpenParent(relative, true, &leaf);
  if (parent < 0) return false;
  int folder = OpenChildFolder(parent, leaf, true);
  close(parent);
  if (folder < 0) return false;
  close(folder);
  return true;
}

std::unique_ptr<ConfinedFolder::File> ConfinedFolder::Create(const std::string& relative, bool executable) {
  if (!relative.empty() && relative.back() == '/') return nullptr;
  std::string leaf;
  int parent = OpenParent(relative, true, &leaf);
  if (parent < 0) return nullptr;
  // For the leaf "x.txt", process 41 and counter 0 this is ".x.txt.41.0.part". It lies in the
  // target's own folder, so the rename stays within one file system.
  const std::string temp = "." + leaf + "." + std::to_string(getpid()) + "." + std::to_string(g_tempCounter++) + ".part";
  int fd = openat(parent, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  executable ? 0755 : 0644);
  if (fd < 0) {
    close(parent);
    return nullptr;
  }
  // The File now owns both descriptors and closes them itself.
  return std::unique_ptr<File>(new File(parent, leaf, temp, fd));
}

ConfinedFolder::File::File(int dirFd, std::string name, std::string temp, int fd)
    : dir_(dirFd), name_(std::move(name)), temp_(std::move(temp)), fd_(fd) {}

ConfinedFolder::File::~File() {
  // A descriptor still open means Close() was never called, so the unfinished temporary file is
  // dropped.
  if (fd_ >= 0) {
    close(fd_);
    unlinkat(dir_, temp_.c_str(), 0);
  }
  if (dir_ >= 0) close(dir_);
}

bool ConfinedFolder::File::Write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (!failed_ && size > 0) {
    const ssize_t n = write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    // write() may take fewer bytes than asked; the loop goes on with the rest.
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return !failed_;
}

bool ConfinedFolder::File::Close() {
  if (fd_ < 0) return false;
  const bool closed = close(fd_) == 0;
  // Marks the file as finished, so the destructor leaves the name alone and a second Close()
  // returns false.
  fd_ = -1;
  // rename() replaces a link at the name itself, never what it points to.
  if (failed_ || !closed || renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
    unlinkat(dir_, temp_.c_str(), 0);
    return false;
  }
  return true;
}

bool DeleteFolderTree(const std::string& folder) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return errno == ENOENT;
  // The folder named may itself be a link: the link goes, not its target.
  if (!S_ISDIR(st.st_mode)) return unlink(folder.c_str()) == 0;
  // Splits off the last component: "a/b" gives "a" and "b", "/x" gives "/" and "x", and a bare "x"
  // is looked up in ".".
  std::string parent = folder, name;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.rfind('/');
  if (slash == std::string::npos) {
    name = parent;
    parent = ".";
  } else {
    name = parent.substr(slash + 1);
    parent = slash == 0 ? "/" : parent.substr(0, slash);
  }
  int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool gone = DeleteEntry(dir, name.c_str());
  close(dir);
  return gone;
}

}  // namespace velmar
