// The update process window: its controls, drawn from what the run's model
// shows, and the messages it hands the model.
#include "updater/UpdateProcessDlg.h"

#include <string_view>

#include "platform/controls/commctrl.h"
#include "platform/controls/paint.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/HostMessages.h"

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
ON_WM_SHOWWINDOW()
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_DESTROY()
ON_MESSAGE(WM_UPDATE_PROGRESS, &CUpdateProcessDlg::OnUpdateProgress)
ON_MESSAGE(kLanguageChanged, &CUpdateProcessDlg::OnLanguageChanged)
ON_MESSAGE(kPowerBroadcast, &CUpdateProcessDlg::OnPowerBroadcast)
VELMAR_WM_ENTRY(WM_CLOSE, self->OnClose())
END_MESSAGE_MAP()

CUpdateProcessDlg::CUpdateProcessDlg(UpdaterContext& context)
    : CDialog(IDD, nullptr), m_context(context), m_process(context) {
  RegisterUpdaterTemplates();
  SetIniFileName(u"\\App.Config.ini");
}

CUpdateProcessDlg::~CUpdateProcessDlg() {
  // The jobs end while the window they report to is still there.
  m_process.StopWorkers();
  m_process.Attach(nullptr);
  m_postTo = nullptr;
  if (m_nTimer && m_hWnd) KillTimer(ELAPSED_TIMER);
  if (m_hIcon) DestroyIcon(m_hIcon);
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
  m_postTo = m_hWnd;
  m_process.Attach(this);
  m_process.SetDetailsShown(m_lstDetails.IsWindowVisible() != FALSE);
  Render();
  // A run that was unpacked goes on (nothing happens in any other state).
  PostMessage(WM_UPDATE_PROGRESS, STATUS_DEVICE, 0);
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
  // The button's text is the model's; the next drawing writes it in this language.
  m_drawn.buttonKey = u"";
}

void CUpdateProcessDlg::SetLabel(CColorStatic& label, const CString& text) {
  label.SetWindowText(text);
  label.SetText(text);
  if (label.IsWindowVisible()) {
    label.ShowWindow(SW_HIDE);
    label.ShowWindow(SW_SHOW);
  }
}

CString CUpdateProcessDlg::Text(int id) const {
  CString text;
  if (CWnd* control = GetDlgItem(id)) control->GetWindowText(text);
  return text;
}

int CUpdateProcessDlg::DetailCount() const { return m_lstDetails.m_hWnd ? m_lstDetails.GetItemCount() : 0; }

// ---------------------------------------------------------------------------
// What the model shows

void CUpdateProcessDlg::Render() {
  if (!m_hWnd) return;
  const ProcessShown shown = m_process.Shown();
  if (shown.listRun != m_drawn.listRun) {
    m_lstDetails.DeleteAllItems();
    m_drawnRows = 0;
  }
  for (; m_drawnRows < shown.rows.size(); ++m_drawnRows) {
    const int row = m_lstDetails.InsertItem(m_lstDetails.GetItemCount(), CString(shown.rows[m_drawnRows]));
    m_lstDetails.EnsureVisible(row, FALSE);
  }
  auto label = [&](CColorStatic& control, const std::u16string& text, const std::u16string& drawn) {
    if (text != drawn) SetLabel(control, CString(text));
  };
  label(m_stStep, shown.step, m_drawn.step);
  label(m_stStepDetail, shown.detail, m_drawn.detail);
  label(m_stName, shown.name, m_drawn.name);
  label(m_stFirmware, shown.firmware, m_drawn.firmware);
  label(m_stSoftware, shown.software, m_drawn.software);
  label(m_stElapsed, shown.elapsed, m_drawn.elapsed);
  if (shown.percent != m_pgsProgress.GetPos()) {
    m_pgsProgress.SetPos(shown.percent);
    CString text;
    text.Format(u"%d%%", shown.percent);
    SetLabel(m_stPercent, text);
    m_stPercent.ShowWindow(shown.percent > 0 ? SW_SHOW : SW_HIDE);
  }
  if (std::u16string_view(shown.buttonKey) != std::u16string_view(m_drawn.buttonKey) ||
      shown.buttonEnabled != m_drawn.buttonEnabled) {
    m_btOK.SetWindowText(GetString(shown.buttonKey));
    m_btOK.EnableWindow(shown.buttonEnabled);
    m_btOK.Invalidate();
  }
  if (shown.clockRunning && !m_nTimer) m_nTimer = SetTimer(ELAPSED_TIMER, 1000);
  if (!shown.clockRunning && m_nTimer) {
    KillTimer(ELAPSED_TIMER);
    m_nTimer = 0;
  }
  m_drawn = shown;
  // The rows are drawn already; their copy is not kept twice.
  m_drawn.rows.clear();
}

void CUpdateProcessDlg::Post(int code) {
  // The agent's threads post here: they read the handle kept for them, not
  // the window.
  if (HWND to = m_postTo.load()) ::PostMessageW(to, WM_UPDATE_PROGRESS, static_cast<WPARAM>(code), 0);
}

void CUpdateProcessDlg::BringUp() {
  SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(SW_SHOW);
  SetForegroundWindow();
  SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CUpdateProcessDlg::Hide() { ShowWindow(SW_HIDE); }

void CUpdateProcessDlg::SendResult(int code) {
  ShowWindow(SW_HIDE);
  if (m_context.mainWindow && !m_programEnding)
    ::SendMessageW(m_context.mainWindow, WM_UPDATER_RESULT, static_cast<WPARAM>(code), 0);
}

void CUpdateProcessDlg::EndProgram() {
  if (m_context.mainWindow && !m_programEnding) ::PostMessageW(m_context.mainWindow, WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------------------
// Messages

LRESULT CUpdateProcessDlg::OnUpdateProgress(WPARAM wParam, LPARAM) {
  ++m_nStatusDepth;
  m_process.TakeStatus(static_cast<int>(wParam));
  --m_nStatusDepth;
  return 0;
}

void CUpdateProcessDlg::OnOK() { m_process.PressButton(); }

void CUpdateProcessDlg::OnCancel() {}

BOOL CUpdateProcessDlg::PreTranslateMessage(MSG* pMsg) {
  // Alt+F4 does not close the window in the middle of an update.
  if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CUpdateProcessDlg::OnPowerBroadcast(WPARAM wParam, LPARAM) {
  if (wParam == kQuerySuspend && m_process.Busy()) return kQueryDeny;
  return Default();
}

LRESULT CUpdateProcessDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  m_process.RefreshTexts();
  return 0;
}

BOOL CUpdateProcessDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CUpdateProcessDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CUpdateProcessDlg::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  // Told before the window changes: the list is seen with its window,
  // unless the skin hid the list itself.
  m_process.SetDetailsShown(show && m_lstDetails.m_hWnd && (m_lstDetails.GetStyle() & WS_VISIBLE));
}

void CUpdateProcessDlg::OnTimer(UINT_PTR id) {
  if (id != ELAPSED_TIMER) return CDialog::OnTimer(id);
  m_process.TickClock();
}

void CUpdateProcessDlg::OnClose() {
  // However the window is closed (its close box, the window manager's
  // close, Alt+F4 through the window manager), the run ends as the button's
  // Cancel ends it, with every job stopped and joined, and is told so.
  m_process.CloseWindow();
}

void CUpdateProcessDlg::OnDestroy() {
  // Only a window destroyed while the updater goes on comes here (the
  // updater's own end destroys it with this object): whatever it showed,
  // a run or its outcome, ends as its close ends it, and is told.
  if (!m_programEnding && (IsWindowVisible() || m_process.RunOpen())) m_process.CloseWindow();
  // What follows the window no more: its controls, its timer and the posts
  // for it are gone; a window made again draws the model whole.
  m_process.Attach(nullptr);
  m_postTo = nullptr;
  m_nTimer = 0;
  m_drawn = ProcessShown{};
  m_drawnRows = 0;
  if (m_hIcon) {
    DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
  }
  CDialog::OnDestroy();
  if (!m_programEnding && m_context.mainWindow)
    ::PostMessageW(m_context.mainWindow, WM_UPDATER_WINDOW_GONE, 0, 0);
}

void CUpdateProcessDlg::EndWithProgram() {
  // The main window goes: it is told nothing more.
  m_programEnding = true;
  if (m_hWnd) m_process.CloseWindow();
  // A flashing, which the close leaves to its end, is waited for; none is
  // killed in the middle of a write or while it holds a lock.
  m_process.StopWorkers();
  if (m_hWnd) ShowWindow(SW_HIDE);
}
