#pragma once
// FilesDevice: the device layer as the file manager window asks it, in value
// types. The facade lists logic directories and their files through first
// and next pairs over 868-byte records; the suite's adapter (FilesDevice.cpp)
// walks them and hands out PhoneDir and PhoneFile values, so no facade record
// leaves that file. Transfers report progress through a plain callback on the
// calling thread; the adapter routes it to the transfer's Progress. Tests put
// a device of their own in the facade's place.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/types/MecTypes.h"

namespace files {

// One logic directory of the phone's tree.
struct PhoneDir {
  uint16_t id = 0;
  uint16_t parentId = 0;  // 0 at the top level
  std::u16string name;
  // The phone folder its files are pasted into: the first of its folders,
  // ending with "/" (empty when it names none).
  std::string folder;
  uint32_t icon = 0;
};

// One file of a logic directory.
struct PhoneFile {
  std::string name;    // UTF-8, as the phone gives it
  std::string folder;  // the phone folder that holds it, ending with "/"
  uint32_t size = 0;
  // The phone's name was longer than the device layer carries: `name` is
  // its beginning, which may be another file's whole name. Such a file is
  // shown and never acted on.
  bool nameCut = false;
  std::string Path() const { return folder + name; }
};

class FilesDevice {
 public:
  // Called on the transferring thread after each block with the bytes done;
  // false stops the transfer (the device layer then removes its partial
  // target and the call answers MEC_ERROR_SUCCESS).
  using Progress = std::function<bool(int64_t bytesDone)>;
  // Asked between records of a long read; true stops it.
  using Stop = std::function<bool()>;

  virtual ~FilesDevice() = default;
  // Reads the logic directory tree from the phone (MEC_LoadLogicDirTree).
  virtual _MEC_ERROR LoadDirTree() = 0;
  // The loaded tree, depth first: each directory before its children, the
  // children of one parent in the phone's order.
  virtual std::vector<PhoneDir> ReadDirs(const Stop& stop) = 0;
  // The files of directory `id` (none for 0), up to the first answer that
  // is not a file.
  virtual std::vector<PhoneFile> ReadFiles(uint16_t id) = 0;
  // The modification time the phone gives for `path`; none when it gives
  // none.
  virtual std::optional<_MEC_DATE_TIME> FileTime(const std::string& path) = 0;
  virtual _MEC_ERROR Upload(const std::string& pcPath, const std::string& phonePath, const Progress& progress) = 0;
  virtual _MEC_ERROR Download(const std::string& phonePath, const std::string& pcPath, const Progress& progress) = 0;
  virtual _MEC_ERROR CopyOnPhone(const std::string& from, const std::string& to, const Progress& progress) = 0;
  virtual _MEC_ERROR DeleteOnPhone(const std::string& path) = 0;
  // Registers the transfer progress callbacks with the device layer (again
  // after each new link).
  virtual void RegisterProgress() = 0;
};

// The device the window uses: the one set for tests, else the facade.
FilesDevice& Device();
// Puts `device` in the facade's place (null: the facade again); the caller
// keeps it alive while set.
void SetDevice(FilesDevice* device);

}  // namespace files
