#pragma once
// The phone memory of a diagnostic-port phone (or of the phone-side server):
// the file commands of docs/phone-protocol.md answered over a real folder of
// the PC. Every path the PC names stays inside that folder, as on a phone: a
// ".." component, or a symbolic link on the way, is refused with the error
// number EACCES or ELOOP, and a leading "/" names the folder itself. Listings
// show plain files and folders only.
//
// Fixture sections (tools/phonesim/PhoneModel.h):
//
//   [file_system]
//   root = /some/folder       a folder to serve as it is (kept afterwards);
//                             without it a fresh temporary folder, removed
//                             with the simulator
//   names = wide | utf8       how directory entry names are sent; without
//                             it as the phone's device type sends them:
//                             utf8 for an Android phone and a "WCDMA_T62_"
//                             model, wide for the others
//   dir_path = utf8 | wide | latin1
//                             how the phone reads the path of an open
//                             directory (utf8); other paths are always utf8
//   modify_time = phone | unix
//                             the second time of file information; without
//                             it as the phone's device type gives it: unix
//                             for a "WCDMA_T62_" model, phone for the others
//
//   [phone_memory]            files put into the folder at the start
//   /photo/album/a.jpg = hex:ff d8 ff d9      (values as in [files])
//   /audio/ring/ = folder                     an empty folder
//
//   [logic_dir]               one entry of the logic directory tree (0x1365),
//   parent = brew/fm          the folder path the request names; the entries
//                             of one parent answer positions 1, 2, ... in
//                             fixture order, and a position past them ends
//                             the level (status 2)
//   path = brew/fm/photo      the entry's folder path
//   name = Photos             display name (sent as UTF-16)
//   folders = /photo/album, /photo/wallpaper   the phone folders of its files
//   icon = 2                  and a, b, c, e (numbers), d (text): carried
//   status = 42               0 (the default) an entry, 42 nothing usable here
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/FileWire.h"
#include "tools/phonesim/PhoneModel.h"

namespace phonesim {

enum class PhoneText { Utf8, Wide, Latin1 };

struct FileSystemSettings {
  std::string root;
  PhoneText names = PhoneText::Wide;
  PhoneText dirPath = PhoneText::Utf8;
  bool unixModifyTime = false;
  // Paths (relative to the root) and contents from [phone_memory]; a
  // folder has no content.
  std::vector<std::pair<std::string, std::optional<std::string>>> entries;
  struct LogicDir {
    std::string parent;
    uint32_t status = 0;
    std::string path;
    std::string name;
    std::vector<std::string> folders;
    uint16_t icon = 0, a = 0, b = 0, c = 0, e = 0;
    std::string d;
  };
  std::vector<LogicDir> logicDirs;
};

// Reads the fixture's [file_system] and [phone_memory] sections. False with
// the reason and its line in `error`.
bool ReadFileSystemSettings(const PhoneModel& model, FileSystemSettings& settings, std::string& error);

class PhoneFileSystem {
 public:
  // The model's sections must have been read before (ParsePhoneModel does).
  explicit PhoneFileSystem(const PhoneModel& model);
  ~PhoneFileSystem();
  PhoneFileSystem(const PhoneFileSystem&) = delete;
  PhoneFileSystem& operator=(const PhoneFileSystem&) = delete;

  // The command ids answered here.
  static const std::vector<uint16_t>& CommandIds();
  // The reply payload to file command `id`; nullopt when the request is too
  // short for its command (the phone refuses it: success flag 0).
  std::optional<std::vector<uint8_t>> Answer(uint16_t id, const std::vector<uint8_t>& payload);

  // The folder that holds the phone memory (made on first use).
  std::string Root();
  size_t OpenFiles() const;
  size_t OpenDirectories() const;
  void SetNameText(PhoneText text);
  void SetDirPathText(PhoneText text);
  void SetUnixModifyTime(bool on);
  // A skip storm: the next `answers` positions past a parent's entries
  // (SIZE_MAX: every one) answer "nothing usable here" (42) instead of
  // ending the level.
  void SetSkipStorm(size_t answers);

 private:
  struct Entry {
    std::string name;
    bool folder = false;
    uint32_t size = 0;
    int64_t times[3] = {0, 0, 0};  // status change, modification, access (Unix)
  };
  struct Handle {
    int fd = -1;
    bool folder = false;
    bool writing = false;  // a file opened to be written
    std::vector<Entry> entries;  // a folder's listing, taken when it was opened
  };

  bool EnsureRoot();  // with lock_ held
  int OpenBeneath(const std::string& path, int flags, int mode, int& error);
  int OpenParent(const std::string& path, std::string& name, int& error);
  // Runs `query` on the file or folder at `path` (opened O_PATH): 0, or the
  // error number of the open or the query.
  uint32_t OnPath(const std::string& path, const std::function<int(int)>& query);
  // A path field's bytes as the phone reads them in `text`.
  std::string DecodePath(const std::string& field, PhoneText text) const;
  // A directory entry's name as the phone sends it, terminator included.
  std::string EncodeName(const std::string& name) const;
  uint32_t NewHandle(Handle handle);

  // Each command's reply payload.
  std::vector<uint8_t> OpenFile(const filewire::OpenFileRequest& request);
  // `modified`: a phone time the file written through the handle keeps (0: none).
  std::vector<uint8_t> CloseHandle(uint32_t handle, bool folder, uint32_t modified);
  std::vector<uint8_t> ReadFile(const filewire::ReadFileRequest& request);
  std::vector<uint8_t> WriteFile(const filewire::WriteFileRequest& request);
  std::vector<uint8_t> DeleteFile(const filewire::PathRequest& request);
  std::vector<uint8_t> OpenDirectory(const filewire::PathRequest& request);
  std::vector<uint8_t> ReadDirectory(const filewire::ReadDirRequest& request);
  std::vector<uint8_t> FileInfo(const filewire::PathRequest& request);
  std::vector<uint8_t> FileSystemInfo(const filewire::PathRequest& request);
  std::vector<uint8_t> LogicDirectory(const filewire::LogicDirRequest& request) const;

  mutable std::mutex lock_;
  FileSystemSettings settings_;
  std::string root_;
  int rootFd_ = -1;
  bool ownRoot_ = false;
  std::map<uint32_t, Handle> handles_;
  uint32_t nextHandle_ = 1;
  mutable size_t skipStorm_ = 0;
};

}  // namespace phonesim
