/*
 * Reads the phone's directories and files and moves files to, from and on the phone, with every
 * request going through one facade binder. LoadDirTree loads the directory tree, ReadDirs walks it
 * into a flat list, and an id from that list is what ReadFiles takes. Uploads, downloads and
 * copies share one path that reports progress. Callers reach all this through Device(), whose
 * object sits in a process-wide slot that SetDevice can fill with another.
 */
#include "plugins/files/FilesDevice.h"

#include <cstring>
#include <memory>

#include "device/services/facade/DeviceFacade.h"
#include "ui/toolkit/DeviceSlot.h"

namespace files {

namespace {

// Everything but the size and the location starts out zeroed. The walks below put a fresh record
// in place after each entry, so nothing of one entry is left in the next.
std::unique_ptr<_MEC_FILE_SIZE_SIZE> NewRecord() {
  auto r = std::make_unique<_MEC_FILE_SIZE_SIZE>();
  r->uSize = sizeof(_MEC_FILE_SIZE_SIZE);
  r->eLocation = MEC_LOCATION_PHONE;
  return r;
}

// A directory's display name: UTF-16 units in the name field, little-endian.
std::u16string WideName(const _MEC_FILE_SIZE_SIZE& r) {
  std::u16string out;
  for (size_t i = 0; i + 1 < sizeof r.szName; i += 2) {
    // The casts keep a byte above 0x7F from being sign-extended where char is signed: FC 00 gives
    // 0x00FC, "ü", and not 0xFFFC.
    const auto unit = static_cast<char16_t>(static_cast<uint8_t>(r.szName[i]) | (static_cast<uint8_t>(r.szName[i + 1]) << 8));
    if (!unit) break;
    out.push_back(unit);
  }
  return out;
}

// A field filled to its last byte has no terminator; strnlen then stops at the field's size.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

class FacadeDevice final : public FilesDevice {
  using O = DeviceFacadeOrdinal;

 public:
  _MEC_ERROR LoadDirTree() override {
    return facade_.Call<O::MEC_LoadLogicDirTree>(MEC_ERROR_NOT_STARTED, MEC_LOCATION_PHONE);
  }

  std::vector<PhoneDir> ReadDirs(const Stop& stop) override {
    std::vector<PhoneDir> dirs;
    ReadTree(0, dirs, stop);
    return dirs;
  }

  std::vector<PhoneFile> ReadFiles(uint16_t id) override {
    std::vector<PhoneFile> out;
    // 0 is the parent that ReadDirs starts from, not a listed directory, so it has no files and
    // the phone is not asked.
    if (id == 0) return out;
    auto r = NewRecord();
    facade::Walk<O::MEC_GetFirstLogicFile, O::MEC_GetNextLogicFile>(
        facade_, std::tuple(id, r.get()), std::tuple(r.get()), [&] {
          out.push_back({Field(r->szName, sizeof r->szName), Field(r->szFolder, sizeof r->szFolder), r->uFileSize,
                         (r->uFlags & MEC_FILE_FLAG_NAME_CUT) != 0});
          *r = *NewRecord();
        });
    return out;
  }

  std::optional<_MEC_DATE_TIME> FileTime(const std::string& path) override {
    auto r = NewRecord();
    // On any error the record's time means nothing, so the caller gets an empty optional.
    if (facade_.Call<O::MEC_GetFileInfo>(MEC_ERROR_NOT_STARTED, path.c_str(), r.get()) != MEC_ERROR_SUCCESS) return {};
    return r->stModifyTime;
  }

  _MEC_ERROR Upload(const std::string& pcPath, const std::string& phonePath, const Progress& progress) override {
    return Transfer(progress, [&] {
      return facade_.Call<O::MEC_UpLoadFile>(MEC_ERROR_NOT_STARTED, pcPath.c_str(), phonePath.c_str(),
                                             MEC_LOCATION_PHONE);
    });
  }

  _MEC_ERROR Download(const std::string& phonePath, const std::string& pcPath, const Progress& progress) override {
    return Transfer(progress, [&] {
      return facade_.Call<O::MEC_DownLoadFile>(MEC_ERROR_NOT_STARTED, phonePath.c_str(), pcPath.c_str(),
                                               MEC_LOCATION_PHONE, 0);
    });
  }

  _MEC_ERROR CopyOnPhone(const std::string& from, const std::string& to, const Progress& progress) override {
    return Transfer(progress, [&] { return facade_.Call<O::MEC_CopyMEFileToME>(MEC_ERROR_NOT_STARTED, from.c_str(), to.c_str()); });
  }

  _MEC_ERROR DeleteOnPhone(const std::string& path) override {
    return facade_.Call<O::MEC_DeleteMEFile>(MEC_ERROR_NOT_STARTED, path.c_str());
  }

  // The three transfers report through one relay.
  void RegisterProgress() override {
    facade::RegisterProgress<O::MEC_SetCallBackFileUploading, O::MEC_SetCallBackFileDownloading,
                             O::MEC_SetCallBackFileCopying>(facade_);
  }

 private:
  // The relay is registered again for each transfer: a device layer started
  // after the window's last link message has none.
  template <class Call>
  _MEC_ERROR Transfer(const Progress& progress, Call&& call) {
    // The list names all three callbacks whichever transfer runs, and must match the one in
    // RegisterProgress.
    return facade::WithProgress<O::MEC_SetCallBackFileUploading, O::MEC_SetCallBackFileDownloading,
                                O::MEC_SetCallBackFileCopying>(facade_, progress, std::forward<Call>(call));
  }

  // The device layer keeps one walk per nesting level: the children of a
  // directory are read while its parent's walk is open.
  void ReadTree(uint16_t parent, std::vector<PhoneDir>& dirs, const Stop& stop) {
    // Each level has its own record, as the parent's is still in use by its open walk.
    auto r = NewRecord();
    facade::Walk<O::MEC_GetFirstLogicDir, O::MEC_GetNextLogicDir>(
        facade_, std::tuple(parent, r.get()), std::tuple(r.get()), [&] {
          // False ends this level only. The levels above go on to their next directory and ask
          // again, so a stop must keep answering true once it has. What was read before it stays
          // in the list.
          if (stop && stop()) return false;
          PhoneDir d;
          d.id = r->uDirID;
          d.parentId = parent;
          d.name = WideName(*r);
          d.folder = Field(r->szFolder, sizeof r->szFolder);  // the first of its zero-terminated folders
          d.icon = r->uIcon;
          // Added before its children are read, so a parent precedes them: directory 1 with child
          // 3, then directory 2, gives 1, 3, 2. The nested call may reallocate the list, but d is
          // a separate copy and its id stays valid.
          dirs.push_back(d);
          ReadTree(d.id, dirs, stop);
          *r = *NewRecord();
          return true;
        });
  }

  facade::Binder facade_;
};

toolkit::DeviceSlot<FilesDevice, FacadeDevice> g_device;

}  // namespace

FilesDevice& Device() { return g_device.Get(); }

void SetDevice(FilesDevice* device) { g_device.Set(device); }

}  // namespace files
