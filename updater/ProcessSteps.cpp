// The first two steps of an update run: the download (the resume decision,
// then the selection handed to the agent) and the unpacking, with the files
// they keep, "PackageVersion.dat" and "Update_Config.ini".
#include <cstdio>

#include "platform/core/confined.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "updater/TraceLog.h"
#include "updater/UpdateProcessDlg.h"
#include "updater/XmlWorker.h"
#include "updater/link/PackageDigest.h"
#include "updater/link/UpdateSettings.h"
#include "updater/UpdateServices.h"

using namespace updater;

namespace updater {

bool IsNewerVersion(const std::u16string& a, const std::u16string& b) {
  auto fields = [](const std::u16string& text) {
    std::array<int, 4> v{0, 0, 0, 0};
    std::sscanf(velmar::Utf16ToUtf8(text).c_str(), "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]);
    return v;
  };
  return fields(a) > fields(b);
}

}  // namespace updater

namespace {

constexpr char16_t kVersionSection[] = u"VersionInfo";

std::u16string ReadVersionInfo(const std::u16string& file, const char16_t* key) {
  return velmar::ini::ReadString(file, kVersionSection, key).substr(0, 31);
}

}  // namespace

void CUpdateProcessDlg::StartDownloadPackages() {
  m_nStepState = 1;
  m_bPackagesVerified = false;
  {
    // Dropped here, not by the window: a clear queued to the window could
    // run after this run's first progress reports were queued, and take
    // their package names with it.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_progress.clear();
  }
  // Runs before the window takes any report of this run, which comes later
  // in its queue.
  m_tasks.Run([this] {
    m_lstDetails.DeleteAllItems();
    m_lastAnnounced.clear();
  });
  SetProgress(0);
  m_tasks.Run([this] { SetButtonText(GetString(u"UPDATER_STR_CANCEL")); });
  ResetElapsedTime();
  StartElapsedTimer();
  if (m_nStepState != 1 || StopRequested()) return;

  const std::u16string& download = m_context.folders.download;
  const std::u16string versionFile = download + u"PackageVersion.dat";
  const UpdateSettings settings = ReadUpdateSettings(m_context.folders.settingsFile);
  int mode = 1;
  if (settings.resumeDown == 1) {
    const std::u16string storedVersion = ReadVersionInfo(versionFile, u"Version");
    const std::u16string storedDevice = ReadVersionInfo(versionFile, u"Device");
    if (storedVersion.empty()) {
      UPDATER_TRACE(u"PreVersion is empty");
    } else {
      UPDATER_TRACE(u"PreVersion is not empty");
      UPDATER_TRACE(u"Current Version is:%s", m_runVersion);
      UPDATER_TRACE(u"Pre Version is:%s", storedVersion);
      if (IsNewerVersion(m_runVersion, storedVersion) || m_runDevice != storedDevice) {
        UPDATER_TRACE(u"Have new version");
      } else {
        UPDATER_TRACE(u"Have not new version");
        mode = 2;
      }
    }
  }
  // A folder that cannot be emptied would mix old files with new ones.
  if (!ResetPackageFolder(mode)) {
    UPDATER_TRACE(u"The package folder cannot be emptied");
    SetDownloadResult(0);
    return;
  }
  if (settings.resumeDown == 1) {
    WritePrivateProfileStringW(kVersionSection, u"Version", m_runVersion.c_str(), versionFile.c_str());
    WritePrivateProfileStringW(kVersionSection, u"Device", m_runDevice.c_str(), versionFile.c_str());
  }
  // The selection names every server's user and password: the trace gets
  // them masked, as text.
  UPDATER_TRACE(MaskPasswords(m_selectionText));
  if (StopRequested()) return;
  UpdateAgent(m_context).DownloadPackages(m_selectionText);
}

bool CUpdateProcessDlg::ResetPackageFolder(int mode) {
  const std::u16string& folder = mode == 1 ? m_context.folders.download : m_unpackFolder;
  const bool emptied = velmar::DeleteFolderTree(velmar::Utf16ToUtf8(folder));
  const bool made = velmar::MakeDirs(velmar::Utf16ToUtf8(m_context.folders.download));
  return emptied && made;
}

bool CUpdateProcessDlg::DeleteFolderTree(const std::u16string& folder) {
  return velmar::DeleteFolderTree(velmar::Utf16ToUtf8(folder));
}

void CUpdateProcessDlg::WriteUpdateConfigIni() {
  const std::u16string file = m_unpackFolder + u"/Update_Config.ini";
  WritePrivateProfileStringW(u"update flag", u"update_cat", u"0;16", file.c_str());
}

bool CUpdateProcessDlg::CheckPackageDigests() {
  for (const auto& package : m_chosen.packages) {
    const std::string path = velmar::Utf16ToUtf8(m_context.folders.download + package.filename);
    if (!velmar::FileExists(path)) continue;
    if (!Md5Matches(path, velmar::Utf16ToUtf8(package.md5))) {
      UPDATER_TRACE(u"%s does not match its MD5", package.filename);
      return false;
    }
  }
  return true;
}

bool CUpdateProcessDlg::UnpackPackages() {
  const std::u16string& download = m_context.folders.download;
  const std::u16string firmware = download + m_firmwarePackage;
  const std::u16string efs = download + m_efsPackage;
  const bool haveFirmware = !m_firmwarePackage.empty() && velmar::FileExists(velmar::Utf16ToUtf8(firmware));
  const bool haveEfs = !m_efsPackage.empty() && velmar::FileExists(velmar::Utf16ToUtf8(efs));
  if (!haveFirmware && !haveEfs) {
    AppendDetailLine(GetString(u"UPDATER_PACKAGE_FIRMWARE_NOTFOUND_STR"));
    ReportStep(GetString(u"UPDATER_UPDATE_FIRMWARE_FAILED_STR"));
    return false;
  }
  m_nStepState = 5;
  m_bUnpackCancel = false;
  SetCurrentStep(GetString(u"UPDATER_STEP_UNPACK_PACKAGE"));
  ReportStep(GetString(u"UPDATER_UNZIP_PACKAGE_STR"));
  SetButtonText(GetString(u"UPDATER_STR_CANCEL"));
  // Nothing of a package is unpacked before its bytes are the ones the
  // update server named.
  if (!CheckPackageDigests()) return false;
  velmar::MakeDirs(velmar::Utf16ToUtf8(m_unpackFolder));
  m_unzipper.SetItemCallback([this](bool* cancel) {
    *cancel = m_bUnpackCancel;
    ProcessPendingMessages();
  });
  bool result = true;
  if (haveFirmware) result = m_unzipper.UnzipAll(firmware, m_unpackFolder);
  if (result && haveEfs) result = m_unzipper.UnzipAll(efs, m_unpackFolder);
  if (!result) UPDATER_TRACE(u"Unpacking failed: %s", m_unzipper.LastError());
  m_bPackagesVerified = result;
  return result;
}

bool CUpdateProcessDlg::ReadChosenPackages() {
  m_context.packageSet = 1;
  ChosenPackages chosen;
  const bool read = m_context.selection && updater::ReadChosenPackages(*m_context.selection, &chosen);
  m_context.packageSet = chosen.packageSet;
  m_chosen = chosen;
  m_firmwarePackage = chosen.firmware;
  m_efsPackage = chosen.efs;
  return read;
}

void CUpdateProcessDlg::ShowDeviceAndVersions() {
  SetLabel(m_stName, CString(m_context.packageDevice));
  SetLabel(m_stFirmware, CString(m_context.newFirmware.empty() ? m_context.currentFirmware : m_context.newFirmware));
  SetLabel(m_stSoftware, CString(m_context.newSoftware.empty() ? m_context.currentSoftware : m_context.newSoftware));
}
