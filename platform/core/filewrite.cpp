#include "platform/core/filewrite.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/core/filechanges.h"

namespace velmar {

StagedFile::StagedFile(std::string path, unsigned newFileMode) : path_(std::move(path)) {
  struct stat st {};
  // Only a file keeps its permission bits: a link at the path is replaced,
  // not written through, and what it leads to lends the new file nothing.
  const bool replacing = lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // open() itself takes the umask (and a default ACL of the folder) off
  // the mode, which is why the name is not made by mkstemp.
  thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(random()));
    temp_ = path_ + suffix;
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : newFileMode);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ >= 0 && replacing) fchmod(fd_, st.st_mode & 07777);
}

StagedFile::~StagedFile() { Discard(); }

namespace {

constexpr size_t kGather = 64 * 1024;

bool WriteAll(int fd, const char* p, size_t size) {
  while (size > 0) {
    ssize_t w = write(fd, p, size);
    if (w <= 0) return false;
    p += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool StagedFile::Flush() {
  bool ok = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool StagedFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  if (buffer_.size() + size > kGather && !Flush()) return false;
  if (size >= kGather) return WriteAll(fd_, p, size);
  buffer_.insert(buffer_.end(), p, p + size);
  return true;
}

bool StagedFile::Commit() {
  if (fd_ < 0) return false;
  bool ok = Flush();
  // A file system that keeps no such times still takes the whole content.
  if (ok && hasModified_) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified_), 0}};
    (void)futimens(fd_, times);
  }
  ok = ok && fsync(fd_) == 0;
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && rename(temp_.c_str(), path_.c_str()) == 0) {
    // Readers of every process that keep a copy of the file look again.
    changes::NoteWritten();
    return true;
  }
  unlink(temp_.c_str());
  return false;
}

void StagedFile::Discard() {
  buffer_.clear();
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(temp_.c_str());
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned newFileMode) {
  StagedFile file(path, newFileMode);
  return file.Write(bytes.data(), bytes.size()) && file.Commit();
}

std::string WriteNewFile(const std::string& folder, const std::function<std::string(int)>& nameFor, const void* data,
                         size_t size) {
  std::string temp = folder + "/.new.XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return {};
  bool ok = WriteAll(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  std::string path;
  for (int n = 0; ok && n < 1000 && path.empty(); ++n) {
    std::string candidate = folder + "/" + nameFor(n);
    // The name is taken only if nobody has it: the rename never replaces.
    int rc = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      rc = link(temp.c_str(), candidate.c_str());
      if (rc == 0) unlink(temp.c_str());
    }
    if (rc == 0) path = candidate;
    else if (errno != EEXIST) ok = false;
  }
  if (path.empty()) unlink(temp.c_str());
  return path;
}

}  // namespace velmar
