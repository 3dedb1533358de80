#pragma once
// Files and folders made below one folder, never outside it: every component
// of a relative path is opened as it stands on disk, one level at a time, and
// never through a symbolic link. Archives from outside are unpacked through
// it, and folder trees that may hold links are deleted without following
// them.
#include <cstddef>
#include <memory>
#include <string>

namespace velmar {

class ConfinedFolder {
 public:
  // `root` (made with its missing parents when `create`) must be a folder.
  explicit ConfinedFolder(const std::string& root, bool create = true);
  ~ConfinedFolder();
  ConfinedFolder(const ConfinedFolder&) = delete;
  ConfinedFolder& operator=(const ConfinedFolder&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  // True for a relative path ("a/b/c", "/" separators) whose components are
  // names: not empty, not "." or "..", no control character.
  static bool IsConfinedPath(const std::string& relative);

  // Makes the folders of `relative` that are missing. False when a component
  // is a link, a file, or the path is not confined.
  bool MakeFolders(const std::string& relative);

  // A file being written: replaced by Close() only when every write went
  // through; dropped (the old file, if any, left) otherwise.
  class File {
   public:
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool Write(const void* data, size_t size);
    // Renames the written file into place. False when a write or the rename
    // failed; nothing is left of the new file then.
    bool Close();

   private:
    friend class ConfinedFolder;
    File(int dirFd, std::string name, std::string temp, int fd);
    int dir_;
    std::string name_, temp_;
    int fd_;
    bool failed_ = false;
  };
  // A new file at `relative` (its folders are made); null when the path is
  // not confined, a component is a link, or the file cannot be made. A link
  // already at the file's own name is replaced, never written through.
  // `executable`: the file may be run (rwxr-xr-x before the umask).
  std::unique_ptr<File> Create(const std::string& relative, bool executable = false);

 private:
  // The folder of `relative`'s parent, opened (and made when `make`); -1
  // when a component is not a real folder.
  int OpenParent(const std::string& relative, bool make, std::string* leaf);
  int fd_ = -1;
};

// Deletes `folder` with everything below it. Links inside are removed
// themselves, never followed; folders without write permission get it first.
// True when the folder is gone (or was not there).
bool DeleteFolderTree(const std::string& folder);

}  // namespace velmar
