#pragma once
// The package step of an update run without the run: the folders the
// packages go to (download, unpack, driver, the downloader's path), emptying
// them, the MD5 of each downloaded package against the answer's, unpacking
// the firmware and EFS archives and "Update_Config.ini". The run
// (UpdateProcess) decides when and reports; this does the files.
#include <functional>
#include <string>

#include "updater/PackageUnzipper.h"
#include "updater/UpdateDocuments.h"

namespace updater {

class PackageStep {
 public:
  // The folders below `download` (the download folder, ending with "/").
  void SetFolders(const std::u16string& download);
  const std::u16string& DownloadFolder() const { return m_download; }
  const std::u16string& UnpackFolder() const { return m_unpack; }
  const std::u16string& DriverFolder() const { return m_driver; }
  const std::u16string& DownloaderPath() const { return m_downloader; }

  // Mode 1 empties the download folder, mode 2 the unpack folder; then the
  // download folder is made. False when a folder could not be emptied.
  bool ResetPackageFolder(int mode) const;
  // Empties and removes `folder`, following no link.
  static bool DeleteFolderTree(const std::u16string& folder);
  // [update flag] update_cat=0;16 in the unpack folder.
  void WriteUpdateConfigIni() const;
  // Every chosen package that arrived has the MD5 the answer named; one
  // that has not is removed.
  bool DigestsMatch(const ChosenPackages& chosen) const;
  // The package file of the download folder, gone.
  void RemovePackage(const std::u16string& filename) const;
  // The chosen packages' archives present: the firmware's and the EFS's.
  bool HasFirmware(const ChosenPackages& chosen) const;
  bool HasEfs(const ChosenPackages& chosen) const;
  // Their archives into the unpack folder, the firmware's first (the EFS's
  // only after it went well); `cancel` is asked before each item. False on
  // the first failure, with why as a text key in `failureKey` (null when
  // the user could do nothing with it); an archive refused for what it holds
  // (damaged, unsafe, a bomb) is removed.
  bool Unpack(const ChosenPackages& chosen, std::function<bool()> cancel, const char16_t** failureKey);

 private:
  std::u16string m_download, m_unpack, m_driver, m_downloader;
  CPackageUnzipper m_unzipper;
};

}  // namespace updater
