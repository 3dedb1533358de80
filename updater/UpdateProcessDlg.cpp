// The update process window: its controls, the status messages that move a
// run through its steps, the button, and the reporting the steps use.
#include "updater/UpdateProcessDlg.h"

#include <cstdio>
#include <memory>
#include <tuple>

#include "platform/controls/commctrl.h"
#include "platform/controls/paint.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/HostMessages.h"
#include "updater/TraceLog.h"
#include "updater/XmlWorker.h"
#include "updater/UpdateServices.h"

using namespace updater;

namespace {

constexpr LPCWSTR kSection = u"UPDATER_SECTION";
constexpr UINT kPowerBroadcast = 0x0218;  // WM_POWERBROADCAST
constexpr WPARAM kQuerySuspend = 0;       // PBT_APMQUERYSUSPEND
constexpr LRESULT kQueryDeny = 0x424D5144;  // BROADCAST_QUERY_DENY
constexpr UINT kLanguageChanged = hostmsg::kMsgLanguageChanged;


}  // namespace

BEGIN_MESSAGE_MAP(CUpdateProcessDlg, CDialog)
ON_WM_TIMER()
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_MESSAGE(WM_UPDATE_PROGRESS, &CUpdateProcessDlg::OnUpdateProgress)
ON_MESSAGE(kLanguageChanged, &CUpdateProcessDlg::OnLanguageChanged)
ON_MESSAGE(kPowerBroadcast, &CUpdateProcessDlg::OnPowerBroadcast)
ON_MESSAGE(WM_UPDATER_TASKS, &CUpdateProcessDlg::OnTasks)
VELMAR_WM_ENTRY(WM_CLOSE, self->OnClose())
END_MESSAGE_MAP()

CUpdateProcessDlg::CUpdateProcessDlg(UpdaterContext& context) : CDialog(IDD, nullptr), m_context(context) {
  RegisterUpdaterTemplates();
  SetIniFileName(u"\\App.Config.ini");
  m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CUpdateProcessDlg::~CUpdateProcessDlg() {
  StopWorkers();
  FreeDownloader();
  m_tasks.Detach();
  if (m_hIcon) DestroyIcon(m_hIcon);
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
}

void CUpdateProcessDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROCESS_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_PROCESS_LOGO, m_stLogo);
  DDX_Control(pDX, IDC_PROCESS_OS, m_stOs);
  DDX_Control(pDX, IDC_PROCESS_KEEPPOWER, m_stKeepPower);
  DDX_Control(pDX, IDC_PROCESS_RECOVERY, m_stRecovery);
  DDX_Control(pDX, IDC_PROCESS_STEP, m_stStep);
  DDX_Control(pDX, IDC_PROCESS_NAME_CAP, m_stNameCap);
  DDX_Control(pDX, IDC_PROCESS_NAME, m_stName);
  DDX_Control(pDX, IDC_PROCESS_FIRMWARE_CAP, m_stFirmwareCap);
  DDX_Control(pDX, IDC_PROCESS_FIRMWARE, m_stFirmware);
  DDX_Control(pDX, IDC_PROCESS_SOFTWARE_CAP, m_stSoftwareCap);
  DDX_Control(pDX, IDC_PROCESS_SOFTWARE, m_stSoftware);
  DDX_Control(pDX, IDC_PROCESS_ELAPSED_CAP, m_stElapsedCap);
  DDX_Control(pDX, IDC_PROCESS_ELAPSED, m_stElapsed);
  DDX_Control(pDX, IDC_PROCESS_DETAILS, m_lstDetails);
  DDX_Control(pDX, IDC_PROCESS_STEP_DETAIL, m_stStepDetail);
  DDX_Control(pDX, IDC_PROCESS_PERCENT_CAP, m_stPercentCap);
  DDX_Control(pDX, IDC_PROCESS_PERCENT, m_stPercent);
  DDX_Control(pDX, IDC_PROCESS_PROGRESS, m_pgsProgress);
  DDX_Control(pDX, IDOK, m_btOK);
}

BOOL CUpdateProcessDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tasks.Attach(m_hWnd);
  const CString icon = GetIniString(u"UPDATER_SECTION", u"CM_UPDATER_DIALOGICON", u"");
  if (!icon.IsEmpty() && (m_hIcon = LoadIconFromFile(velmar::Utf16ToUtf8(toolkit::JoinProgramFolder(icon).str())))) {
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
  }
  if (GetIniInt(u"FEATURE_SWITCH", u"TASKBAR_HAVE_LOG0_TITLEBAR_NONE", 0) != 0) ModifyStyleEx(0, WS_EX_TOOLWINDOW);

  SetPropertyFileName(u"\\App.Config.ini");
  LoadDialogImage(this, kSection, u"UI_UPDATE_PROCESS_DLG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_UPDATE_ROCESS_DLGTITLE");
  LoadCtrlProperty(&m_stLogo, u"CTransparentImage", kSection, u"UI_UPDATE_ROCESS_LOGO");
  LoadCtrlProperty(&m_stOs, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_OS");
  LoadCtrlProperty(&m_stKeepPower, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_KEEPPOWER");
  LoadCtrlProperty(&m_stRecovery, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_RECOVERY_FACTORY_SETTINGS");
  LoadCtrlProperty(&m_stStep, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_CURRENTSTEP");
  LoadCtrlProperty(&m_stNameCap, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_DEVICE_NAME_LABEL");
  LoadCtrlProperty(&m_stName, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_DEVICE_NAME_CONTENT");
  LoadCtrlProperty(&m_stFirmwareCap, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_NEWVERSION_FIRMWARE_LABEL");
  LoadCtrlProperty(&m_stFirmware, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_NEWVERSION_FIRMWARE_CONTENT");
  LoadCtrlProperty(&m_stSoftwareCap, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_NEWVERSION_SOFTWARE_LABEL");
  LoadCtrlProperty(&m_stSoftware, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_NEWVERSION_SOFTWARE_CONTENT");
  LoadCtrlProperty(&m_stElapsedCap, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_ELAPSED_TIME_LABEL");
  LoadCtrlProperty(&m_stElapsed, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_ELAPSED_TIME_CONTENT");
  LoadCtrlProperty(&m_lstDetails, u"CListCtrl", kSection, u"UI_UPDATE_PROCESS_DETAIL_LST");
  LoadCtrlProperty(&m_stStepDetail, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_CURRENTSTEP_DETAIL");
  LoadCtrlProperty(&m_stPercentCap, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_PERCENT_LABEL");
  LoadCtrlProperty(&m_stPercent, u"CColorStatic", kSection, u"UI_UPDATE_PROCESS_PERCENT_CONTENT");
  LoadCtrlProperty(&m_pgsProgress, u"CProgressCtrl", kSection, u"UI_UPDATE_PROCESS_PGS");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kSection, u"UI_UPDATE_PROCESS_OK_BTN");

  m_pgsProgress.SetRange(0, 100);
  CRect list;
  m_lstDetails.GetClientRect(&list);
  m_lstDetails.InsertColumn(0, u"", LVCFMT_LEFT, list.Width() * 2);
  ApplyTexts();
  for (CColorStatic* label : {&m_stStep, &m_stName, &m_stFirmware, &m_stSoftware, &m_stElapsed, &m_stStepDetail})
    SetLabel(*label, CString());
  SetLabel(m_stPercent, CString());
  m_stPercent.ShowWindow(SW_HIDE);
  // A run that was unpacked goes on (nothing happens in any other state).
  PostMessage(WM_UPDATE_PROGRESS, 7, 0);
  return TRUE;
}

void CUpdateProcessDlg::ApplyTexts() {
  SetWindowText(GetString(u"UPDATER_CAPTION_STR"));
  SetLabel(m_stTitle, GetString(u"UPDATER_CAPTION_STR"));
  SetLabel(m_stOs, GetString(u"UPDATER_NOTICE_OS"));
  SetLabel(m_stKeepPower, GetString(u"UPDATER_NOTICE_KEEPPOWER"));
  SetLabel(m_stRecovery, GetString(u"UPDATER_NOTICE_RECOVERY_FACTORY_SETTINGS"));
  SetLabel(m_stNameCap, GetString(u"UPDATER_MAIN_LBL_DeviceName_Cap"));
  SetLabel(m_stFirmwareCap, GetString(u"UPDATER_MAIN_LBL_FirmwareVersion_Cap"));
  SetLabel(m_stSoftwareCap, GetString(u"UPDATER_MAIN_LBL_SoftwareVersion_Cap"));
  SetLabel(m_stElapsedCap, GetString(u"UPDATER_ELAPSED_TIME_STR"));
  SetLabel(m_stPercentCap, GetString(u"UPDATER_PROCESS_PROGRESS_CAP"));
  SetButtonText(GetString(RunActive(m_nStepState) ? u"UPDATER_STR_CANCEL" : u"UPDATER_STR_OK"));
}

void CUpdateProcessDlg::SetLabel(CColorStatic& label, const CString& text) {
  label.SetWindowText(text);
  label.SetText(text);
  if (label.IsWindowVisible()) {
    label.ShowWindow(SW_HIDE);
    label.ShowWindow(SW_SHOW);
  }
}

void CUpdateProcessDlg::SetButtonText(const CString& text) {
  m_btOK.SetWindowText(text);
  m_btOK.EnableWindow(TRUE);
  m_btOK.Invalidate();
}

CString CUpdateProcessDlg::Text(int id) const {
  CString text;
  if (CWnd* control = GetDlgItem(id)) control->GetWindowText(text);
  return text;
}

int CUpdateProcessDlg::DetailCount() const { return m_lstDetails.m_hWnd ? m_lstDetails.GetItemCount() : 0; }

void CUpdateProcessDlg::SetPackagePaths() {
  m_unpackFolder = m_context.folders.download + u"NewFirmwareVersion";
  m_driverFolder = m_unpackFolder + u"/driver";
  m_downloaderPath = m_unpackFolder + u"/Downloader.dll";
}


// ---------------------------------------------------------------------------
// The agent's callbacks: stored under the lock, handled on the window's thread

void CUpdateProcessDlg::SetStateText(const CString& text) {
  {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_stateText = text.str();
  }
  ::PostMessageW(m_tasks.Window(), WM_UPDATE_PROGRESS, 1, 0);
}

void CUpdateProcessDlg::SetDownloadResult(BYTE ok) {
  {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_bDownloadResult = ok != 0;
  }
  ::PostMessageW(m_tasks.Window(), WM_UPDATE_PROGRESS, 2, 0);
}

void CUpdateProcessDlg::SetDownloadProgress(const char* fileName, int percent) {
  {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (fileName) m_downloadingFile = velmar::Utf8ToUtf16(fileName).substr(0, 259);
    m_progress.emplace_back(m_downloadingFile, percent);
  }
  ::PostMessageW(m_tasks.Window(), WM_UPDATE_PROGRESS, 3, static_cast<LPARAM>(percent));
}

LRESULT CUpdateProcessDlg::OnUpdateProgress(WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  struct Depth {
    std::atomic<int>& n;
    explicit Depth(std::atomic<int>& d) : n(d) { ++n; }
    ~Depth() { --n; }
  } depth(m_nStatusDepth);
  switch (wParam) {
    case 1: return OnStateTextStatus();
    case 2: return OnDownloadFinishedStatus();
    case 3: return OnProgressStatus();
    case 6: return OnUnpackStatus();
    case 7: return OnDeviceStatus();
    default: return 0;
  }
}

LRESULT CUpdateProcessDlg::OnStateTextStatus() {
  for (const char16_t* key : {u"UPDATER_CHECKSTATE_DOWNLOADING_STR", u"UPDATER_CHECKSTATE_LOCALVERSION_STR",
                              u"UPDATER_CHECKSTATE_SERVICEVERSION_STR", u"UPDATER_CHECKSTATE_NODOWNLOAD_STR"})
    if (m_stateText == GetString(key).str()) return 0;
  ReportStep(CString(m_stateText));
  return 0;
}

LRESULT CUpdateProcessDlg::OnDownloadFinishedStatus() {
  const DownloadEnd end = DownloadEndIn(m_nStepState, m_bDownloadResult);
  if (end == DownloadEnd::Ignore) return 0;
  if (end == DownloadEnd::Unpack) {
    m_nStepState = 3;
    ReportStep(GetString(u"UPDATER_CHECKSTATE_DOWNLOADSUCCEED_STR"));
    SetProgressFull();
    PostMessage(WM_UPDATE_PROGRESS, 6, 0);
    ProcessPendingMessages();
    return 0;
  }
  m_nStepState = 4;
  AppendDetailLine(GetString(u"UPDATER_CHECKSTATE_DOWNLOADFAILED_STR"));
  ReportStep(GetString(u"UPDATER_UPDATEFAILED"));
  FinishUpdate();
  return 0;
}

void CUpdateProcessDlg::SetBusy(bool busy) {
  m_bBusy = busy;
  std::lock_guard<std::mutex> g(m_sleepLockGuard);
  if (busy)
    m_sleepLock.Take("Velmar", velmar::Utf16ToUtf8(GetString(u"UPDATER_SLEEP_LOCK_WHY").str()));
  else
    m_sleepLock.Release();
}

LRESULT CUpdateProcessDlg::OnProgressStatus() {
  std::u16string file;
  int percent = 0;
  {
    // The download's thread adds to the queue meanwhile.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_progress.empty()) return 0;
    std::tie(file, percent) = m_progress.front();
    m_progress.pop_front();
  }
  const char16_t* announce = AnnouncedPackageKey(file, m_lastAnnounced, m_firmwarePackage, m_efsPackage);
  m_lastAnnounced = file;
  if (announce) ReportStep(GetString(announce));
  SetProgress(percent);
  return 0;
}

LRESULT CUpdateProcessDlg::OnUnpackStatus() {
  if (m_bInStep || m_nStepState != 3) return 0;
  m_bInStep = true;
  m_bUnpackResult = UnpackPackages();
  if (m_bUnpackResult) {
    if (m_context.packageSet == 4) WriteUpdateConfigIni();
    m_nStepState = 7;
    ReportStep(GetString(u"UPDATER_PACKAGEUNPACK_SUCCEED_STR"));
    m_bInStep = false;
    PostMessage(WM_UPDATE_PROGRESS, 7, 0);
    ProcessPendingMessages();
    return 0;
  }
  // A cancelled unpacking keeps its state: the user has been told already.
  if (m_nStepState != 6) m_nStepState = 8;
  ReportStep(GetString(u"UPDATER_PACKAGEUNPACK_FAILED_STR"));
  FinishUpdate();
  m_bInStep = false;
  return 0;
}

LRESULT CUpdateProcessDlg::OnDeviceStatus() {
  if (m_bInStep || m_nStepState != 7) return 0;
  SetCurrentStep(GetString(u"UPDATER_STEP_PREPARE_PHONE"));
  if (!m_pDeviceSteps) {
    UPDATER_TRACE(u"Unpacked; no driver and flashing steps to go on with");
    return 0;
  }
  m_bInStep = true;
  LRESULT result = 0;
  switch (m_context.rawDeviceState.load()) {
    case DEVICE_STATE_NORMAL:
      if (!m_pDeviceSteps->IsDiagDeviceEnumerated()) {
        SetProgress(0);
        ProcessPendingMessages();
        m_bDriverInstalled = m_pDeviceSteps->InstallUsbDriver(*this, m_driverFolder);
        if (!m_bDriverInstalled) {
          m_nStepState = 13;
          ReportStep(GetString(u"UPDATER_DRIVERINSTALL_FAILED_STR"));
          FinishUpdate();
          result = -1;
          break;
        }
        m_nStepState = 12;
      }
      StartWorkerThread(2);
      break;
    case DEVICE_STATE_FLASH_READY:
      m_pDeviceSteps->CheckDeviceAndFlash(*this);
      break;
    default:
      // The device watch starts the flashing when the phone comes up in its
      // flashing mode.
      break;
  }
  m_bInStep = false;
  return result;
}

// ---------------------------------------------------------------------------
// The button

void CUpdateProcessDlg::SendResult(WPARAM code) {
  ShowWindow(SW_HIDE);
  if (m_context.mainWindow) ::SendMessageW(m_context.mainWindow, WM_UPDATER_RESULT, code, 0);
}

void CUpdateProcessDlg::OnOK() {
  StopElapsedTimer();
  const ButtonAction action = ButtonActionIn(m_nStepState.load());
  m_nStepState = action.nextState;
  if (action.cancelDownload) UpdateAgent(m_context).CancelDownload();
  if (action.cancelUnpack) m_bUnpackCancel = true;
  if (action.result) {
    SendResult(static_cast<WPARAM>(action.result));
  } else if (action.hide) {
    ShowWindow(SW_HIDE);
  }
  if (action.endProgram && m_context.mainWindow) ::PostMessageW(m_context.mainWindow, WM_CLOSE, 0, 0);
}

void CUpdateProcessDlg::OnCancel() {}

BOOL CUpdateProcessDlg::PreTranslateMessage(MSG* pMsg) {
  // Alt+F4 does not close the window in the middle of an update.
  if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CUpdateProcessDlg::OnPowerBroadcast(WPARAM wParam, LPARAM lParam) {
  if (wParam == kQuerySuspend && m_bBusy) return kQueryDeny;
  return Default();
}

LRESULT CUpdateProcessDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  return 0;
}

LRESULT CUpdateProcessDlg::OnTasks(WPARAM, LPARAM) {
  m_tasks.RunPending();
  return 0;
}

BOOL CUpdateProcessDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CUpdateProcessDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

// ---------------------------------------------------------------------------
// Reporting

void CUpdateProcessDlg::SetCurrentStep(const CString& text) {
  m_tasks.Run([this, text] { SetLabel(m_stStep, text); });
}

void CUpdateProcessDlg::ReportStep(const CString& text) {
  // The row goes in before pending messages are handled: a status message
  // handled meanwhile reports the next step, and its row must come after
  // this one (a fast download has its progress, its result and the
  // unpacking all waiting at once).
  m_tasks.Run([this, text] {
    SetLabel(m_stStepDetail, text);
    if (m_lstDetails.IsWindowVisible())
      AppendDetailLine(text);  // handles pending messages after the row
    else
      ProcessPendingMessages();
  });
}

void CUpdateProcessDlg::AppendDetailLine(const CString& text) {
  m_tasks.Run([this, text] {
    // A step that only empties the step detail adds no empty row.
    if (!m_lstDetails.IsWindowVisible() || text.IsEmpty()) return;
    const int row = m_lstDetails.InsertItem(m_lstDetails.GetItemCount(), text);
    m_lstDetails.EnsureVisible(row, FALSE);
    ProcessPendingMessages();
  });
}

void CUpdateProcessDlg::SetProgress(int percent) {
  m_tasks.Run([this, percent] {
    if (percent == m_pgsProgress.GetPos()) return;
    m_pgsProgress.SetPos(percent);
    CString text;
    text.Format(u"%d%%", percent);
    SetLabel(m_stPercent, text);
    m_stPercent.ShowWindow(percent > 0 ? SW_SHOW : SW_HIDE);
  });
}

void CUpdateProcessDlg::SetProgressFull() {
  m_tasks.Run([this] {
    int low = 0, high = 100;
    m_pgsProgress.GetRange(low, high);
    SetProgress(high);
  });
}

CString CUpdateProcessDlg::ElapsedText() const { return CString(m_clock.Text()); }

void CUpdateProcessDlg::ResetElapsedTime() {
  m_tasks.Run([this] {
    m_clock.Reset();
    SetLabel(m_stElapsed, ElapsedText());
  });
}

void CUpdateProcessDlg::OnTimer(UINT_PTR id) {
  if (id != ELAPSED_TIMER) return CDialog::OnTimer(id);
  m_clock.Tick();
  SetLabel(m_stElapsed, ElapsedText());
}

void CUpdateProcessDlg::StartElapsedTimer() {
  m_tasks.Run([this] {
    if (!m_nTimer) m_nTimer = SetTimer(ELAPSED_TIMER, 1000);
  });
}

void CUpdateProcessDlg::StopElapsedTimer() {
  if (m_nTimer) KillTimer(ELAPSED_TIMER);
  m_nTimer = 0;
}

void CUpdateProcessDlg::FinishUpdate() {
  m_tasks.Run([this] {
    StopElapsedTimer();
    FreeDownloader();
    if (m_nStepState == 10) {
      m_nStepState = 14;
      SetProgressFull();
      ResetPackageFolder(1);
    }
    SetButtonText(GetString(u"UPDATER_STR_OK"));
    m_btOK.EnableWindow(TRUE);
    m_context.flashing = false;
  });
}

// ---------------------------------------------------------------------------
// Workers

bool CUpdateProcessDlg::StartWorkerThread(int kind) {
  if (kind < 1 || kind > 4) return false;
  toolkit::Job& worker = m_workers[static_cast<size_t>(kind - 1)];
  if (worker.Running()) return false;
  if (kind == 1) {
    // Taken here, on the window's thread, for the worker.
    m_selectionText.clear();
    if (m_context.selection) m_context.selection->GetDoc(&m_selectionText);
    m_runVersion = m_context.packageVersion;
    m_runDevice = m_context.packageDevice;
  }
  m_bStop = false;
  ResetEvent(m_hStopEvent);
  return worker.Start([this, kind](toolkit::JobContext&) {
    RunWorker(kind);
    return MEC_ERROR_SUCCESS;
  });
}

void CUpdateProcessDlg::RunWorker(int kind) {
  if (kind == 1) {
    StartDownloadPackages();
    return;
  }
  if (!m_pDeviceSteps) return;
  if (kind == 2) m_pDeviceSteps->WaitForStorageDevice(*this);
  if (kind == 3) {
    m_pDeviceSteps->WaitForDiagDevice(*this);
    if (!StopRequested()) m_pDeviceSteps->WaitForStorageDevice(*this);
  }
  if (kind == 4) m_pDeviceSteps->StartUpdateFirmware(*this);
}

bool CUpdateProcessDlg::WaitOrStop(int milliseconds) {
  std::unique_lock<std::mutex> lock(m_waitLock);
  m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_bStop.load(); });
  return !m_bStop;
}

void CUpdateProcessDlg::StopWorkers() {
  {
    std::lock_guard<std::mutex> g(m_waitLock);
    m_bStop = true;
  }
  SetEvent(m_hStopEvent);
  m_wake.notify_all();
  // Each waits on the stop asked above; the window's thread takes what the
  // worker sends it meanwhile.
  for (auto& worker : m_workers) worker.Stop();
}

void CUpdateProcessDlg::BringUp() {
  // The window's thread shows the window and says so; the worker sleeps
  // until then, or until the window stops it.
  auto shown = std::make_shared<bool>(false);
  m_tasks.Run([this, shown] {
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(SW_SHOW);
    ProcessPendingMessages();
    SetForegroundWindow();
    SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    {
      std::lock_guard<std::mutex> g(m_waitLock);
      *shown = true;
    }
    m_wake.notify_all();
  });
  std::unique_lock<std::mutex> lock(m_waitLock);
  m_wake.wait(lock, [&] { return *shown || m_bStop.load(); });
}

void CUpdateProcessDlg::OnClose() {
  // Every worker ends at its next check and is joined: none is killed in
  // the middle of a write or while it holds a lock.
  StopWorkers();
  if (m_hWnd) {
    StopElapsedTimer();
    ShowWindow(SW_HIDE);
  }
}
