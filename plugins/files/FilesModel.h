#pragma once
// What the file manager window holds and decides, without a window: the
// texts of the phone and PC rows, which phone names may become PC file
// names, the PC folder listing and its order, the path arithmetic of the PC
// tree, and the phone's directory tree as the load job read it (under a
// lock: the job sets it from its thread).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/types/MecTypes.h"
#include "platform/core/cstring.h"
#include "plugins/files/FilesDevice.h"

namespace files {

// "n KB" with n the whole kilobytes rounded up: 0 for an empty file.
CString FormatPhoneSize(uint32_t bytes, const CString& kbText);
// The name's extension in capitals, a blank and `fileText` ("MP3 File");
// a name without extension (or a dot file) gives the blank and the text.
CString FormatPhoneType(std::u16string_view name, const CString& fileText);
// "YYYY-MM-DD hh:mm", empty without a time.
CString FormatStamp(const std::optional<_MEC_DATE_TIME>& time);
// Kilobytes of a PC file, halves rounded up; "" below 512 bytes.
CString FormatPcSize(uint64_t bytes);

// Whether a name the phone gave may name a file on the PC: not empty, not
// "." or "..", no "/" or "\", no control character, valid UTF-8. Anything
// else could put a download or a preview outside its folder.
bool IsSafePhoneName(std::string_view utf8);
// The longest phone path the window asks the phone's details of (the
// device layer's field holds 259 bytes and a terminator).
inline constexpr size_t kMaxInfoPath = 259;

// One entry of a PC folder.
struct PcEntry {
  std::u16string name;
  bool folder = false;
  uint64_t bytes = 0;
  std::u16string time;  // last change, local time, "YYYY-MM-DD hh:mm"
};
// The entries of the PC folder `path` (UTF-8, ending with "/"): folders
// first, then files, each part by name; names starting with "." are
// hidden. None when the folder cannot be read.
std::optional<std::vector<PcEntry>> ReadPcFolder(const std::string& path);

// The folder above `path` ("/home/u/Music/Live/" gives "/home/u/Music/");
// "/" stays "/".
std::string ParentFolder(const std::string& path);
// The PC folder of a tree item from the item's text and those of its
// parents up to (not including) the tree's root, nearest first. The items
// right below the root carry absolute paths ("/home/u", "/"); those below
// them a folder name each. Empty when the chain reaches no absolute path.
std::string PcPathFromChain(const std::vector<std::u16string>& chain);

class FilesModel {
 public:
  // The phone's directory tree (depth first), set by the load job.
  void SetDirs(std::vector<PhoneDir> dirs) {
    std::lock_guard lock(m_lock);
    m_dirs = std::move(dirs);
  }
  std::vector<PhoneDir> Dirs() const {
    std::lock_guard lock(m_lock);
    return m_dirs;
  }
  void ClearDirs() { SetDirs({}); }

 private:
  mutable std::mutex m_lock;
  std::vector<PhoneDir> m_dirs;
};

}  // namespace files
