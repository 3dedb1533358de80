#pragma once
// PreviewCopies: the private copies of phone files that the preview hands
// to the desktop's opener. Each phone path has a folder of its own under
// the root (the window's is "preview" in the user's temporary folder; so
// two files of one name from two phone folders never share a copy); a copy
// is downloaded again when the phone's size or time of the file differ
// from the copy's. Folders and copies are the owner's alone (0700, 0600).
// Programs and scripts are never handed over, and no copy keeps an execute
// bit. The copies go with the object (the window's end).
#include <optional>
#include <set>
#include <string>

#include "device/types/MecTypes.h"
#include "plugins/files/FilesDevice.h"

namespace files {

class PreviewCopies {
 public:
  enum class Result { Ready, Refused, Failed };

  explicit PreviewCopies(std::string root) : m_root(std::move(root)) {}
  ~PreviewCopies() { Clean(); }
  PreviewCopies(const PreviewCopies&) = delete;
  PreviewCopies& operator=(const PreviewCopies&) = delete;

  // The copy of `file` (whose phone time is `time`) in `path`: Ready when it
  // may be opened, Refused for a program or script, Failed when it could not
  // be downloaded.
  Result Prepare(const PhoneFile& file, const std::optional<_MEC_DATE_TIME>& time, std::string& path);
  // Removes every copy this object made.
  void Clean();
  const std::string& Root() const { return m_root; }

 private:
  std::string m_root;  // ends with "/"
  std::set<std::string> m_made;
};

}  // namespace files
