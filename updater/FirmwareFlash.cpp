// The flashing step: the downloader library of the unpacked packages, the
// callbacks it is given and the phone's port behind them.
#include "updater/FirmwareFlash.h"

#include <cstring>
#include <filesystem>

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/utf.h"
#include "updater/TraceLog.h"
#include "updater/UpdateProcess.h"
#include "updater/link/UpdateSettings.h"
#include "updater/link/UsbIds.h"

namespace updater {

namespace {

constexpr int kByteWaitMs = 1000;
constexpr int kBlockWaitMs = 10000;

const char16_t* const kStepKeys[kFlashSteps] = {
    u"UPDATER_UPDATE_FIRMWARE_ENTER_STATUE_STR",   u"UPDATER_UPDATE_FIRMWARE_CLOSE_AUTORUN_STR",
    u"UPDATER_UPDATE_FIRMWARE_RESET_DMP_STR",      u"UPDATER_UPDATE_FIRMWARE_BACKUP_NV_STR",
    u"UPDATER_UPDATE_FIRMWARE_ENTER_QUAL_STR",     u"UPDATER_UPDATE_FIRMWARE_DOWN_ARMPRG_STR",
    u"UPDATER_UPDATE_FIRMWARE_SKIP_ARMPRG_STR",    u"UPDATER_UPDATE_FIRMWARE_DOWN_TABLE_STR",
    u"UPDATER_UPDATE_FIRMWARE_DOWN_QCSBL_STR",     u"UPDATER_UPDATE_FIRMWARE_DOWN_DBL_STR",
    u"UPDATER_UPDATE_FIRMWARE_DOWN_FSBL_STR",      u"UPDATER_UPDATE_FIRMWARE_DOWN_OSBL_STR",
    u"UPDATER_UPDATE_FIRMWARE_DOWN_OEMSBL_STR",    u"UPDATER_UPDATE_FIRMWARE_DOWN_VERSION_STR",
    u"UPDATER_UPDATE_FIRMWARE_DOWN_SP1_STR",       u"UPDATER_UPDATE_FIRMWARE_DOWN_SP2_STR",
    u"UPDATER_UPDATE_FIRMWARE_DOWN_NANDPRG_STRT",  u"UPDATER_UPDATE_FIRMWARE_DOWN_EFS_STR",
    u"UPDATER_UPDATE_FIRMWARE_RESET_SDP_STR",      u"UPDATER_UPDATE_FIRMWARE_RESTORE_NV_STR",
    u"UPDATER_UPDATE_FIRMWARE_CLOSE_STR",          u"UPDATER_UPDATE_FIRMWARE_OPEN_AUTORUN",
    u"UPDATER_UPDATE_FIRMWARE_SUCCESS_STR",
};

const char16_t* const kErrorKeys[13] = {
    u"UPDATER_UPDATE_FIRMWARE_ERROR_FAIL_STR",          nullptr,
    u"UPDATER_UPDATE_FIRMWARE_ERROR_NOPHONE_STR",       u"UPDATER_UPDATE_FIRMWARE_ERROR_OPENFILEFAIL_STR",
    u"UPDATER_UPDATE_FIRMWARE_ERROR_CREATENVFAIL_STR",  u"UPDATER_UPDATE_FIRMWARE_ERROR_BACKUPFAIL_STR",
    u"UPDATER_UPDATE_FIRMWARE_ERROR_SWITCHFAIL_STR",    u"UPDATER_UPDATE_FIRMWARE_ERROR_HANDFAIL_STR",
    u"UPDATER_UPDATE_FIRMWARE_ERROR_ALARMPRGFAIL_STR",  u"UPDATER_UPDATE_FIRMWARE_ERROR_SKIPFAIL_STR",
    u"UPDATER_UPDATE_FIRMWARE_ERROR_DLFAIL_STR",        u"UPDATER_UPDATE_FIRMWARE_ERROR_RESETFAIL_STR",
    u"UPDATER_UPDATE_FIRMWARE_ERROR_RESORFAIL_STR",
};

}  // namespace

const char16_t* FlashStepKey(int step) { return step >= 1 && step <= kFlashSteps ? kStepKeys[step - 1] : nullptr; }

const char16_t* FlashErrorKey(int code) { return code >= 0 && code <= 12 ? kErrorKeys[code] : nullptr; }

std::string DiagPortPath(int port) {
  if (port < 1) return {};
  std::u16string service = velmar::ini::ReadString(velmar::Utf8ToUtf16(velmar::ProgramFolder() + "/App.Config.ini"),
                                                   u"BI_DEV_SECTION", u"BI_DEV_DIAG_SERVICE");
  if (service.empty()) service = kDefaultDiagService;
  const std::vector<std::u16string> instances = ListedInstances(service);
  if (static_cast<size_t>(port) > instances.size()) return {};
  HKEY key = nullptr;
  const std::u16string path =
      u"SYSTEM\\CurrentControlSet\\Enum\\" + instances[static_cast<size_t>(port - 1)] + u"\\Device Parameters";
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  WCHAR name[260] = {};
  DWORD size = sizeof name - sizeof(WCHAR), type = 0;
  const bool read = RegQueryValueExW(key, u"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  return read ? velmar::Utf16ToUtf8(name) : std::string();
}

// ---------------------------------------------------------------------------
// The port

BOOL CComPort::Open(int port, int baud, int dataBits, int stopBits) {
  if (m_port.IsOpen()) return TRUE;
  const std::string path = m_resolver ? m_resolver(port) : DiagPortPath(port);
  return !path.empty() && m_port.Open(path, baud, dataBits, stopBits);
}

BOOL CComPort::Close() {
  m_port.Close();
  return TRUE;
}

int CComPort::Read(unsigned char* buffer, int size) {
  const int waiting = m_port.InQueue();
  if (!m_port.IsOpen() || waiting <= 0 || size <= 0) return 0;
  return m_port.Read(buffer, std::min(size, waiting));
}

// Every write here waits until the device took its bytes, so no write is
// ever left pending: there is nothing to abort before the next one, and
// emptying the output queue would only drop bytes already reported written
// (on a pseudo-terminal, bytes the phone has not read yet).
int CComPort::WriteByte(unsigned char byte) { return m_port.Write(&byte, 1, kByteWaitMs); }

int CComPort::WriteBytes(const unsigned char* data, int size) {
  if (!m_port.IsOpen() || !data) return 0;
  int written = 0;
  while (written < size && WriteByte(data[written]) == 1) ++written;
  return written;
}

int CComPort::WriteBlock(const unsigned char* data, int size) {
  if (!m_port.IsOpen() || !data || size <= 0) return 0;
  const int written = m_port.Write(data, size, kBlockWaitMs);
  return written == size ? written : 0;
}

// ---------------------------------------------------------------------------
// The callbacks

int32_t CDownloadEvent::NotifyUIChange(const DOWNLOAD_STATUS* status) {
  UpdateProcess* owner = m_owner;
  if (status && owner) owner->OnFlashStatus(*status);
  return 0;
}

int32_t CDownloadEvent::OpenPort(int32_t port, int32_t baud, int32_t dataBits, int32_t stopBits) {
  return m_port.Open(port, baud, dataBits, stopBits);
}

int32_t CDownloadEvent::ClosePort() { return m_port.Close(); }

int32_t CDownloadEvent::IsPortOpen() { return m_port.IsOpen(); }

int32_t CDownloadEvent::ReadPort(PORT_READ_REQUEST* request) {
  return request ? m_port.Read(request->buffer, request->size) : 0;
}

int32_t CDownloadEvent::WritePort(PORT_WRITE_REQUEST* request) {
  if (!request) return 0;
  if (request->mode == 0) return m_port.WriteBytes(request->data, request->size);
  if (request->mode == 1) return m_port.WriteBlock(request->data, request->size);
  return 0;
}

int32_t CDownloadEvent::GetPortInQueue() { return m_port.GetInQueue(); }

// ---------------------------------------------------------------------------
// The step of the update process

// ---------------------------------------------------------------------------
// The downloader library

bool DownloaderLibrary::Load(const std::u16string& path, const std::u16string& folder, bool verified,
                             std::string* error) {
  if (m_module) return true;
  // Downloaded code runs only from the unpack folder of packages that
  // passed their MD5 check in this run, and is loaded by its full path.
  namespace fs = std::filesystem;
  std::error_code e1, e2;
  const fs::path library = fs::canonical(velmar::Utf16ToUtf8(path), e1);
  const fs::path unpacked = fs::canonical(velmar::Utf16ToUtf8(folder), e2);
  const bool inside = !e1 && !e2 && library.parent_path() == unpacked &&
                      fs::is_regular_file(fs::symlink_status(velmar::Utf16ToUtf8(path), e1));
  if (!verified || !inside) {
    UPDATER_TRACE(u"The downloader is not one of this run's checked packages");
    return false;
  }
  m_module = LoadLibraryW(velmar::Utf8ToUtf16(library.string()).c_str());
  if (!m_module && error) *error = LastLoadError();
  return m_module != nullptr;
}

bool DownloaderLibrary::Prepare(IDownloadEvent* sink, const std::u16string& folder) {
  if (!m_module) return false;
  auto create = reinterpret_cast<PFN_CreateDownloader>(GetProcAddress(m_module, kCreateDownloader));
  m_downloader = create ? create() : nullptr;
  if (!m_downloader || !m_downloader->SetEventSink(sink)) return false;
  std::memset(&m_param, 0, sizeof m_param);
  const std::string path = velmar::Utf16ToUtf8(folder);
  std::memcpy(m_param.path, path.data(), std::min(path.size(), sizeof m_param.path - 1));
  return m_downloader->SetDownloadParam(&m_param) != 0;
}

bool DownloaderLibrary::Download(int32_t* error) { return m_downloader && m_downloader->DoDownload(error, 1) != 0; }

void DownloaderLibrary::Free() {
  if (!m_module) return;
  FreeLibrary(m_module);
  m_module = nullptr;
  m_downloader = nullptr;
}

// ---------------------------------------------------------------------------
// The step of the update process

bool UpdateProcess::LoadDownloader() {
  if (!HasDownloader()) return false;
  std::string error;
  if (m_downloader.Load(DownloaderPath(), UnpackFolder(), PackagesVerified(), &error)) return true;
  if (!error.empty()) ReportStep(velmar::Utf8ToUtf16(error));
  return false;
}

void UpdateProcess::FreeDownloader() { m_downloader.Free(); }

bool UpdateProcess::BeginUpdateFirmware() {
  const std::u16string initFailed = Text(u"UPDATER_UPDATE_FIRMWARE_ERROR_INITIALIZE_FAIL_STR");
  FreeDownloader();
  if (!LoadDownloader()) {
    ReportStep(initFailed);
    return false;
  }
  m_downloadEvent.SetOwner(this);
  if (!m_downloader.Prepare(&m_downloadEvent, UnpackFolder())) {
    ReportStep(initFailed);
    return false;
  }
  SetBusy(true);
  m_lastFlashStep = 256;
  m_lastFlashStepDone = false;
  UPDATER_TRACE(u"start Download");
  int32_t error = 0;
  bool result = m_downloader.Download(&error);
  SetBusy(false);
  if (!result) {
    // Code 1 reads as "flashed after all": believed only of a downloader
    // that reported its last step done, never of one that stopped before.
    if (error == 1 && m_lastFlashStepDone) {
      result = true;
    } else {
      // Code 2 says no phone answered: from a downloader that reported a
      // step, a phone did, and the write failed. A code the table lacks
      // is a failed write all the same, never an empty line.
      const bool answered = m_lastFlashStep != 256;
      const int code = error == 1 || (error == 2 && answered) ? 0 : error;
      const char16_t* key = FlashErrorKey(code);
      ReportStep(Text(key ? key : FlashErrorKey(0)));
    }
  }
  return result;
}

void UpdateProcess::StartUpdateFirmware() {
  // The run's end and the flashing's start exclude each other: a run ended
  // as its phone was found flashes nothing, and a flashing begun is state 9,
  // which no button or close ends halfway.
  if (!UnlessStopped([this] {
        m_context.flashing = true;
        m_state = 9;
      })) {
    UPDATER_TRACE(u"The run has ended: the phone is not flashed");
    return;
  }
  SetCurrentStep(Text(u"UPDATER_STEP_UPDATE_FIRMWARE"));
  {
    // The flashing cannot be stopped halfway: the button waits for its end.
    std::lock_guard<std::mutex> g(m_lock);
    m_shown.buttonEnabled = false;
  }
  SetProgress(0);
  Changed();
  m_showDetails = ReadUpdateSettings(m_context.folders.settingsFile).showDownloadDetails;
  UPDATER_TRACE(u"ShowDownloadDetails:%d", m_showDetails.load());
  // The run's time goes on from its download; a flashing the device watch
  // handed over after the window's run had ended starts its own count.
  StartClock();
  ReportStep(Text(u"UPDATER_STARTUPDATE_FIRMWARE_STR"));
  WritePrivateProfileStringW(kUpdateSection, kUpdateStateKey, u"1", m_context.folders.settingsFile.c_str());
  // Each outcome is listed once (its step detail is the row).
  if (BeginUpdateFirmware()) {
    m_state = 10;
    ReportStep(Text(u"UPDATER_UPDATE_FIRMWARE_SUCCEED_STR"));
  } else {
    m_state = 11;
    AppendDetailLine(Text(u"UPDATER_UPDATE_FIRMWARE_FAILED_STR"));
    ReportStep(Text(u"UPDATER_UPDATEFAILED"));
  }
  FinishUpdate();
}

void UpdateProcess::OnFlashStatus(const DOWNLOAD_STATUS& status) {
  // A record that is not a plain step report changes nothing.
  if (status.status != 0) return;
  if (status.step == kFlashSteps && status.percent >= 100) m_lastFlashStepDone = true;
  SetProgress(status.percent);
  if (status.step == m_lastFlashStep.exchange(status.step)) return;
  UPDATER_TRACE(u"Firmware Update Step:%d", status.step);
  const char16_t* key = FlashStepKey(status.step);
  if (m_showDetails == 0 || !key) return;
  const std::u16string text = Text(key);
  if (status.step <= 4) {
    AppendDetailLine(text);
    return;
  }
  {
    // The later steps are listed even while the list is not shown.
    std::lock_guard<std::mutex> g(m_lock);
    m_shown.rows.push_back(text);
  }
  Changed();
}

}  // namespace updater
