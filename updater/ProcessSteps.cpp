// The first two steps of an update run: the download (the resume decision,
// then the selection handed to the agent) and the unpacking, with the files
// they keep, "PackageVersion.dat" and "Update_Config.ini".
#include <cstdio>
#include <filesystem>

#include "platform/core/confined.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "updater/TraceLog.h"
#include "updater/PackageStep.h"
#include "updater/UpdateProcess.h"
#include "updater/XmlWorker.h"
#include "updater/link/PackageDigest.h"
#include "updater/link/UpdateSettings.h"
#include "updater/UpdateServices.h"

namespace updater {

bool IsNewerVersion(const std::u16string& a, const std::u16string& b) {
  auto fields = [](const std::u16string& text) {
    std::array<int, 4> v{0, 0, 0, 0};
    std::sscanf(velmar::Utf16ToUtf8(text).c_str(), "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]);
    return v;
  };
  return fields(a) > fields(b);
}

namespace {

constexpr char16_t kVersionSection[] = u"VersionInfo";

std::u16string ReadVersionInfo(const std::u16string& file, const char16_t* key) {
  return velmar::ini::ReadString(file, kVersionSection, key).substr(0, 31);
}

}  // namespace

void UpdateProcess::StartDownloadPackages() {
  m_state = 1;
  m_verified = false;
  {
    // A new run: its list, its bar, its clock and its reports start empty.
    std::lock_guard<std::mutex> g(m_lock);
    m_progress.clear();
    m_shown.rows.clear();
    ++m_shown.listRun;
    m_shown.percent = 0;
    m_shown.buttonKey = u"UPDATER_STR_CANCEL";
    m_shown.buttonEnabled = true;
    m_reasonKey = nullptr;
  }
  OnModelThread([this] { m_lastAnnounced.clear(); });
  ResetClock();
  StartClock();
  if (m_state != 1 || StopRequested()) return;

  const std::u16string& download = m_context.folders.download;
  const std::u16string versionFile = download + kPackageVersionFile;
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
    SetDownloadResult(false);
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
  if (!HandToAgent() && !StopRequested()) {
    UPDATER_TRACE(u"The update agent did not take the download");
    SetDownloadResult(false);
  }
}

bool UpdateProcess::HandToAgent() {
  // A download cancelled with its run ends a moment later: its end is its
  // own, and this run's reports start after it. An agent that never tells
  // keeps no run waiting for long.
  constexpr int kStepMs = 50, kMostMs = 5000;
  const UpdateAgent agent(m_context);
  if (!agent.Loaded()) {
    m_agentReports = true;
    return true;
  }
  for (int waited = 0; m_agentDownloading && waited < kMostMs; waited += kStepMs)
    if (!WaitOrStop(kStepMs)) return false;
  m_agentReports = true;
  // One download at a time: the agent refuses while its last one winds down.
  for (int waited = 0;; waited += kStepMs) {
    m_agentDownloading = true;
    if (agent.DownloadPackages(m_selectionText)) return true;
    m_agentDownloading = false;
    if (waited >= kMostMs || !WaitOrStop(kStepMs)) return false;
  }
}

// ---------------------------------------------------------------------------
// The package step

void PackageStep::SetFolders(const std::u16string& download) {
  m_download = download;
  m_unpack = download + kUnpackFolderName;
  m_driver = m_unpack + u"/driver";
  m_downloader = m_unpack + u"/Downloader.dll";
}

bool PackageStep::ResetPackageFolder(int mode) const {
  const std::u16string& folder = mode == 1 ? m_download : m_unpack;
  const bool emptied = velmar::DeleteFolderTree(velmar::Utf16ToUtf8(folder));
  const bool made = velmar::MakeDirs(velmar::Utf16ToUtf8(m_download));
  return emptied && made;
}

bool PackageStep::DeleteFolderTree(const std::u16string& folder) {
  return velmar::DeleteFolderTree(velmar::Utf16ToUtf8(folder));
}

void PackageStep::WriteUpdateConfigIni() const {
  const std::u16string file = m_unpack + u"/Update_Config.ini";
  WritePrivateProfileStringW(u"update flag", u"update_cat", u"0;16", file.c_str());
}

bool PackageStep::DigestsMatch(const ChosenPackages& chosen) const {
  bool match = true;
  for (const auto& package : chosen.packages) {
    const std::string path = velmar::Utf16ToUtf8(m_download + package.filename);
    if (!velmar::FileExists(path)) continue;
    if (!Md5Matches(path, velmar::Utf16ToUtf8(package.md5))) {
      UPDATER_TRACE(u"%s does not match its MD5", package.filename);
      // Damaged bytes are of no use to any run, and a resumed one would
      // keep them: they go at once.
      RemovePackage(package.filename);
      match = false;
    }
  }
  return match;
}

void PackageStep::RemovePackage(const std::u16string& filename) const {
  std::error_code error;
  std::filesystem::remove(velmar::Utf16ToUtf8(m_download + filename), error);
  if (error) UPDATER_TRACE(u"%s cannot be removed", filename);
}

bool PackageStep::HasFirmware(const ChosenPackages& chosen) const {
  return !chosen.firmware.empty() && velmar::FileExists(velmar::Utf16ToUtf8(m_download + chosen.firmware));
}

bool PackageStep::HasEfs(const ChosenPackages& chosen) const {
  return !chosen.efs.empty() && velmar::FileExists(velmar::Utf16ToUtf8(m_download + chosen.efs));
}

namespace {

// The text key of why an archive was not unpacked; null when it says
// nothing the user could act on.
const char16_t* UnpackFailureKey(CPackageUnzipper::Failure failure) {
  switch (failure) {
    case CPackageUnzipper::Failure::Damaged: return u"UPDATER_REASON_DAMAGED";
    case CPackageUnzipper::Failure::TooLarge: return u"UPDATER_REASON_UNPACKS_TOO_LARGE";
    case CPackageUnzipper::Failure::NoRoom: return u"UPDATER_REASON_NO_ROOM";
    case CPackageUnzipper::Failure::Unsafe: return u"UPDATER_REASON_UNSAFE_ENTRY";
    default: return nullptr;
  }
}

// A package whose archive is refused for what it is, not for the disk or a
// cancel: no run can use it.
bool RefusedForWhatItIs(CPackageUnzipper::Failure failure) {
  return failure == CPackageUnzipper::Failure::Damaged || failure == CPackageUnzipper::Failure::TooLarge ||
         failure == CPackageUnzipper::Failure::Unsafe;
}

}  // namespace

bool PackageStep::Unpack(const ChosenPackages& chosen, std::function<bool()> cancel, const char16_t** failureKey) {
  *failureKey = nullptr;
  // Nothing of a package is unpacked before its bytes are the ones the
  // update server named.
  if (!DigestsMatch(chosen)) {
    *failureKey = u"UPDATER_REASON_DAMAGED";
    return false;
  }
  velmar::MakeDirs(velmar::Utf16ToUtf8(m_unpack));
  m_unzipper.SetItemCallback([cancel = std::move(cancel)](bool* stop) { *stop = cancel(); });
  bool result = true;
  std::u16string archive;
  for (const std::u16string* name : {&chosen.firmware, &chosen.efs}) {
    const bool present = name == &chosen.firmware ? HasFirmware(chosen) : HasEfs(chosen);
    if (!result || !present) continue;
    archive = *name;
    result = m_unzipper.UnzipAll(m_download + archive, m_unpack);
  }
  if (!result) {
    UPDATER_TRACE(u"Unpacking failed: %s", m_unzipper.LastError());
    *failureKey = UnpackFailureKey(m_unzipper.LastFailure());
    if (RefusedForWhatItIs(m_unzipper.LastFailure())) RemovePackage(archive);
  }
  return result;
}

// ---------------------------------------------------------------------------
// The run's side of it

bool UpdateProcess::ResetPackageFolder(int mode) { return m_packages.ResetPackageFolder(mode); }

bool UpdateProcess::DeleteFolderTree(const std::u16string& folder) { return PackageStep::DeleteFolderTree(folder); }

void UpdateProcess::WriteUpdateConfigIni() { m_packages.WriteUpdateConfigIni(); }

bool UpdateProcess::UnpackPackages(const ChosenPackages& chosen) {
  m_unpackFailure = nullptr;
  if (!m_packages.HasFirmware(chosen) && !m_packages.HasEfs(chosen)) {
    AppendDetailLine(Text(u"UPDATER_PACKAGE_FIRMWARE_NOTFOUND_STR"));
    ReportStep(Text(u"UPDATER_UPDATE_FIRMWARE_FAILED_STR"));
    return false;
  }
  m_unpackCancel = false;
  m_state = 5;
  SetCurrentStep(Text(u"UPDATER_STEP_UNPACK_PACKAGE"));
  ReportStep(Text(u"UPDATER_UNZIP_PACKAGE_STR"));
  {
    // The step just shown may have been cancelled already: the run's end
    // (on the model's thread, after the run's number moved on) has set the
    // button, and this job of an ended run leaves it so.
    std::lock_guard<std::mutex> g(m_lock);
    if (!StopRequested()) {
      m_shown.buttonKey = u"UPDATER_STR_CANCEL";
      m_shown.buttonEnabled = true;
    }
  }
  Changed();
  // The button cancels at the next item, closing the window at once.
  const char16_t* failure = nullptr;
  const bool result =
      m_packages.Unpack(chosen, [this] { return m_unpackCancel.load() || StopRequested(); }, &failure);
  m_unpackFailure = failure;
  m_verified = result;
  return result;
}

bool UpdateProcess::ReadChosenPackages() {
  m_context.packageSet = 1;
  ChosenPackages chosen;
  const bool read = m_context.selection && updater::ReadChosenPackages(*m_context.selection, &chosen);
  m_context.packageSet = chosen.packageSet;
  m_chosen = chosen;
  m_firmwarePackage = chosen.firmware;
  m_efsPackage = chosen.efs;
  return read;
}

}  // namespace updater
