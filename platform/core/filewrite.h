#pragma once
// Whole-file writes that readers never see half done.
#include <cstddef>
#include <string>
#include <vector>

namespace velmar {

// A file written under a temporary name beside `path` and renamed over it by
// Commit(), so that `path` holds either what it held before or the whole new
// content, never a part. Without Commit() the temporary file is removed when
// the object goes. The new file keeps the old one's permission bits (0644
// when there was none).
class StagedFile {
 public:
  explicit StagedFile(std::string path);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // False when the temporary file could not be made (no such folder, no
  // right to write there).
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const void* data, size_t size);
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
  // Small writes (a download's blocks) are gathered into larger ones.
  std::vector<char> buffer_;
};

// Writes `bytes` to `path` through a StagedFile. False, with the old file
// untouched, when any step fails.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace velmar
