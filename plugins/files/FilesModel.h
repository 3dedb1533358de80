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
// The same for a PC file, of any size.
CString FormatPcSize(uint64_t bytes, const CString& kbText);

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

// Media files the phone keeps to itself: an extension of exactly one of
// ".mp3", ".MP3", ".mid", ".MID", ".avi", ".AVI", ".mp4" (case as given).
bool IsMediaName(std::u16string_view name);
// Files the preview never hands to the desktop's opener: scripts, programs
// and launchers by their name (".sh", ".desktop", ".AppImage", ".exe"...,
// in any case).
bool IsProgramName(std::u16string_view name);
// The same for a copy's first bytes: "#!" or an ELF header.
bool IsProgramContent(std::string_view head);

// What the phone list's context menu offers.
struct PhoneMenuInput {
  bool onRow = false;          // the right click hit a row
  int rows = 0;                // rows in the list
  int selected = 0;            // rows selected
  bool lastIsFolder = false;   // the last selected row (the first row when none) is a folder
  bool folderSelected = false; // a folder among the selected rows
  bool mediaSelected = false;  // a media file among the selected rows
  bool clipboardFilled = false;
  bool clipboardHasPcFolder = false;  // the clipboard came from the PC list with a folder in it
  bool atRoot = false;                // the phone tree's root is selected
  std::u16string folderName;          // the selected phone folder's name
};
struct PhoneMenu {
  bool preview = true, previewOpens = false, cut = true, copy = true, paste = true, del = true, selectAll = true,
       unselect = true, up = true;
};
PhoneMenu PhoneMenuRules(const PhoneMenuInput& in);

// What the PC list's context menu offers.
struct PcMenuInput {
  bool onRow = false;
  int rows = 0;
  int selected = 0;
  bool singleIsFolder = false;  // exactly one row selected and it is a folder
  bool clipboardFilled = false;
  bool atRoot = false;  // the PC tree's root is the current item
};
struct PcMenu {
  bool del = true, rename = true, copy = true, paste = true, cut = true, selectAll = true, unselect = true,
       preview = true, previewOpens = false, up = true;
};
PcMenu PcMenuRules(const PcMenuInput& in);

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

  // ---- the phone as the window asks it (FilesDevice.h)
  // Routes the device layer's transfer progress to this process once the
  // link is up.
  static void RegisterProgress();
  // A file of a phone folder as the phone list shows it, with its phone
  // time: none for a cut name (its path would be another file's).
  struct ListedFile {
    PhoneFile file;
    std::optional<_MEC_DATE_TIME> time;
  };
  // The files of the phone folder `dirId` the list offers, in the phone's
  // order; a name that cannot be a PC file name is left out (every command
  // on it would build a path from it). A call to the phone per file.
  static std::vector<ListedFile> PhoneListing(uint16_t dirId);
  // The phone's time of a file; none for a path longer than the device
  // layer's field, which is never asked.
  static std::optional<_MEC_DATE_TIME> PhoneFileTime(const std::string& path);

 private:
  mutable std::mutex m_lock;
  std::vector<PhoneDir> m_dirs;
};

}  // namespace files
