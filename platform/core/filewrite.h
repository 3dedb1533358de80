#pragma once
// Whole-file writes that readers never see half done.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmar {

// A file written under a temporary name beside `path` and renamed over it by
// Commit(), so that `path` holds either what it held before or the whole new
// content, never a part (a link at `path` is replaced by the file, never
// written through). Without Commit() the temporary file is removed when
// the object goes. The new file keeps the old one's permission bits; where
// there was no file (nothing, or a link) it gets `newFileMode` less the
// process's umask, as open() gives any new file (0600 stays 0600 for a
// caller who keeps a file private).
class StagedFile {
 public:
  explicit StagedFile(std::string path, unsigned newFileMode = 0666);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // False when the temporary file could not be made (no such folder, no
  // right to write there).
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const void* data, size_t size);
  // The modification time (seconds since 1970 UTC) the file gets at Commit,
  // in place of the time of its writing.
  void SetModifiedTime(int64_t unixSeconds) {
    modified_ = unixSeconds;
    hasModified_ = true;
  }
  // Syncs, closes and renames over the path. False, with the temporary file
  // removed and `path` untouched, when any step fails.
  bool Commit();
  // Removes the temporary file; `path` stays as it was.
  void Discard();

 private:
  bool Flush();

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int64_t modified_ = 0;
  bool hasModified_ = false;
  // Small writes (a download's blocks) are gathered into larger ones.
  std::vector<char> buffer_;
};

// Writes `bytes` to `path` through a StagedFile. False, with the old file
// untouched, when any step fails.
bool ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned newFileMode = 0666);

// Writes `size` bytes into a new file of `folder` (mode 0600), named
// `nameFor(0)`, or `nameFor(1)` when that name is taken, and so on (up to
// 1000 names): whole or not at all, and never in place of a file that
// exists, also when another process picks the same name at the same time.
// The new file's path; "" when none could be written.
std::string WriteNewFile(const std::string& folder, const std::function<std::string(int)>& nameFor, const void* data,
                         size_t size);

}  // namespace velmar
