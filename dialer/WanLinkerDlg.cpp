// The dial-up program's main window: its template and skin, what it makes
// and registers at start-up, the message pre-processing, the data states and
// the dial events, the phone-book entry clean-up, the quit rules and the
// shut-down. Connecting is WanLinkerConnect.cpp, the texts of the
// statistics WanLinkerStatus.cpp.
#include "dialer/WanLinkerDlg.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "device/services/dialup/DialMessages.h"
#include "device/types/DialerWindow.h"
#include "dialer/DialStates.h"
#include "dialer/DialerIds.h"
#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/desktop/desktop.h"
#include "platform/ras/ras.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace dialer;

namespace dialer {

namespace {

constexpr UINT IDI_DIALUP = 128;
static_assert(IDI_DIALUP == CAboutDlg::kIconResource);


void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = IDD_WANLINKER;
    t.className = kDialerWindowClass;
    // No caption bar, a system menu; the skin places everything.
    t.rect = {0, 0, 360, 280};
    t.style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    t.items = {
        // The logo does nothing: Tab passes it by.
        {u"Button", u"", IDC_BT_LOGO, {8, 4, 40, 36}, button & ~WS_TABSTOP},
        {u"Button", u"", IDC_BT_SET, {232, 8, 292, 28}, button},
        {u"Button", u"", IDC_BT_MIN, {304, 6, 324, 26}, button},
        {u"Button", u"", IDCANCEL, {330, 6, 350, 26}, button},
        {u"Static", u"", IDC_STC_STATUS, {20, 48, 340, 70}, label},
        {u"Static", u"", IDC_STC_SENT, {20, 84, 340, 104}, label},
        {u"Static", u"", IDC_STC_RECEIVED, {20, 108, 340, 128}, label},
        {u"Static", u"", IDC_STC_TXRATE, {20, 132, 340, 152}, label},
        {u"Static", u"", IDC_STC_RXRATE, {20, 156, 340, 176}, label},
        {u"Static", u"", IDC_STC_CONNTIME, {20, 180, 340, 200}, label},
        {u"Button", u"", IDC_BT_CONNECT, {20, 226, 140, 254}, button | BS_DEFPUSHBUTTON},
        {u"Static", u"", IDC_STC_HINT, {150, 230, 340, 250}, label},
        // Hidden: their command opens the profile pages.
        {u"Button", u"", IDC_BT_PROFILE, {0, 0, 1, 1}, WS_CHILD | BS_OWNERDRAW},
        {u"Button", u"", IDC_BT_PROFILE2, {0, 0, 1, 1}, WS_CHILD | BS_OWNERDRAW},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

// The window icon is a picture of the skin.
void RegisterIcon() {
  CString folder = toolkit::JoinProgramFolder(
      CCommonConfig(u"App.Config.ini").ReadString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  CString path = folder + u"\\Icon\\Connected.png";
  velmar::RegisterIconResource(IDI_DIALUP, velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(path.str()))));
}

// The dial-up account's user name, the name a connection's record carries.
std::u16string ProfileUserName() {
  return CCommonConfig(kProfileFile).ReadString(kProfileSection, u"UserName", u"").str();
}

}  // namespace


}  // namespace dialer

BEGIN_MESSAGE_MAP(CWanLinkerDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_SYSCOMMAND()
ON_WM_CONTEXTMENU()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_BT_CONNECT, &CWanLinkerDlg::OnConnectButton)
ON_BN_CLICKED(IDC_BT_MIN, &CWanLinkerDlg::OnMinimise)
ON_COMMAND(IDC_BT_PROFILE, &CWanLinkerDlg::OnSettings)
ON_COMMAND(ID_MENU_PROFILE, &CWanLinkerDlg::OnSettings)
ON_COMMAND(ID_MENU_RECORDS, &CWanLinkerDlg::OnRecords)
ON_MESSAGE(WM_DIAL_STATE, &CWanLinkerDlg::OnDialState)
ON_MESSAGE(WM_DIAL_HANGUP, &CWanLinkerDlg::OnDialHangUp)
ON_MESSAGE(WM_DIAL_DISCONNECTED, &CWanLinkerDlg::OnDialDisconnected)
ON_MESSAGE(WM_LINK_ENDED, &CWanLinkerDlg::OnLinkEnded)
ON_MESSAGE(WM_DIAL_ERROR, &CWanLinkerDlg::OnDialError)
ON_MESSAGE(WM_DIAL_NO_SERVICE, &CWanLinkerDlg::OnNoService)
ON_MESSAGE(WM_NETSET_MATCH_ENDED, &CWanLinkerDlg::OnApnMatchEnded)
ON_MESSAGE(WM_WANLINKER_QUIT, &CWanLinkerDlg::OnQuitRequest)
ON_MESSAGE(WM_LANGUAGE_CHANGED, &CWanLinkerDlg::OnLanguageChanged)
END_MESSAGE_MAP()

CWanLinkerDlg::CWanLinkerDlg() : CDialog(IDD_WANLINKER, nullptr) {
  RegisterTemplate();
  RegisterIcon();
  m_hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_DIALUP));
  // The profile file always names the current language file. It holds the
  // dial-up password, so it is the user's alone before anything is written.
  const CString language = CCommonConfig(u"App.Config.ini").ReadString(u"APP_SECTION", u"APP_STRING_FILE", u"");
  const CString profile = toolkit::JoinProgramFolder(CString(u"\\") + kProfileFile);
  velmar::desktop::MakeOwnerOnly(velmar::NormalizePath(velmar::Utf16ToUtf8(profile.str())));
  CCommonConfig(kProfileFile).WriteString(kProfileSection, u"NETWORKLAN", language);
}

CWanLinkerDlg::~CWanLinkerDlg() {
  if (m_hWnd) DestroyWindow();
}

void CWanLinkerDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BT_CONNECT, m_btConnect);
  DDX_Control(pDX, IDC_BT_LOGO, m_btLogo);
  DDX_Control(pDX, IDC_BT_SET, m_btSet);
  DDX_Control(pDX, IDCANCEL, m_btClose);
  DDX_Control(pDX, IDC_BT_MIN, m_btMin);
  DDX_Control(pDX, IDC_BT_PROFILE, m_btProfile);
  DDX_Control(pDX, IDC_BT_PROFILE2, m_btProfile2);
  DDX_Control(pDX, IDC_STC_SENT, m_stSent);
  DDX_Control(pDX, IDC_STC_RECEIVED, m_stReceived);
  DDX_Control(pDX, IDC_STC_RXRATE, m_stRxRate);
  DDX_Control(pDX, IDC_STC_TXRATE, m_stTxRate);
  DDX_Control(pDX, IDC_STC_CONNTIME, m_stConnTime);
  DDX_Control(pDX, IDC_STC_STATUS, m_stStatus);
  DDX_Control(pDX, IDC_STC_HINT, m_stHint);
}

BOOL CWanLinkerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  BuildSystemMenu();
  SetWindowText(GetString(u"DATAREC_FORM_TITLE_STR"));
  LoadProfilePlugIn();
  ApplySkin();
  m_uCurrentLanguage = GetCurrentLanguageId();
  BuildSettingsMenu();

  m_link = std::make_unique<DialLink>(m_hWnd);
  m_model = std::make_unique<DialModel>(*m_link);
  m_model->RecordAtQuickExit([] { return ProfileUserName(); });
  m_modemJob.OnEnd([this](const toolkit::JobResult& result) { SetUpEnded(result); });

  RefreshStatus(m_model->State());
  SetLabel(m_stHint, GetString(u"DATA_STR_CONNNET"));
  // The keyboard starts on Connect: Enter or space press it, Tab goes on to
  // Set, minimise and close, and the button with the focus shows it.
  for (CPngButton* button : {&m_btConnect, &m_btSet, &m_btMin, &m_btClose}) button->ShowKeyboardFocus(TRUE);
  GotoDlgCtrl(&m_btConnect);
  return FALSE;
}

void CWanLinkerDlg::OnOK() {
  // Enter presses the button that has the focus, as a push button takes it
  // (the connect button is drawn by the window, so the dialog does not know
  // it as its default), and Connect when no button has it.
  HWND focus = ::GetFocus();
  for (CPngButton* button : {&m_btSet, &m_btMin, &m_btClose}) {
    if (focus == button->m_hWnd) {
      if (button->IsWindowEnabled()) button->SendMessage(BM_CLICK);
      return;
    }
  }
  if (m_btConnect.IsWindowEnabled()) OnConnectButton();
}

void CWanLinkerDlg::LoadProfilePlugIn() {
  // A library that is missing or lacks the export leaves the window without
  // profile pages. Libraries are never freed: their code runs until the end.
  HMODULE library = LoadLibraryW(velmar::ProgramFolderW() + kProfilePlugIn);
  if (!library) return;
  auto getModule = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
  if (!getModule) return;
  m_pProfilePlugIn = getModule();
  if (!m_pProfilePlugIn) return;
  m_pProfilePlugIn->Create(m_hWnd, kPluginRequestAtStart);
  m_pProfilePlugIn->Hide();
}

void CWanLinkerDlg::ApplySkin() {
  LoadDialogImage(this, kNetworkSection, u"UI_NET_BG");
  const toolkit::SkinnedMember controls[] = {
      {m_btConnect, u"CButtonST", u"UI_NET_BT_DATA_CONNECT"},
      {m_btLogo, u"CButtonST", u"UI_NET_BT_LOGO"},
      {m_btSet, u"CButtonST", u"UI_SET_MENU_SET"},
      {m_stSent, u"CColorStatic", u"UI_SET_STC_BYTESTX"},
      {m_stReceived, u"CColorStatic", u"UI_SET_STC_BYTESRX"},
      {m_stRxRate, u"CColorStatic", u"UI_SET_STC_BPSRX"},
      {m_stTxRate, u"CColorStatic", u"UI_SET_STC_BPSTX"},
      {m_stConnTime, u"CColorStatic", u"UI_SET_STC_CONNTIME"},
      {m_stStatus, u"CColorStatic", u"UI_SET_STC_CONNSTATUS"},
      {m_stHint, u"CColorStatic", u"UI_SET_STC_STATUSHINT"},
      {m_btClose, u"CButtonST", u"UI_NET_BT_CLOSE"},
      {m_btMin, u"CButtonST", u"UI_NET_BT_MIN"},
  };
  toolkit::ApplyControlSkins(*this, kNetworkSection, controls);
  m_btLogo.SetWindowText(u"QEV_Logo");
  m_btSet.SetWindowText(GetString(u"MAIN_LAB_BTN_SET"));
}

// Before the service exists messages go straight to their handlers.
LRESULT CWanLinkerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_link && m_hWnd) {
    // Re-armed by every message: the clean-up runs soon after things calm down.
    SetTimer(TIMER_ENTRY_CLEANUP, TIMER_ENTRY_CLEANUP_FIRST_MS, nullptr);
    m_uiRasDialMsg = m_link->DialEventMessage();
    if (m_uiRasDialMsg != 0 && message == m_uiRasDialMsg) {
      OnDialEvent(wParam, lParam);
      return 1;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == 0) OnMenuCommand(LOWORD(wParam));
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE) {
      // Hidden completely; a second start of the program or the profile
      // window's SC_PREVWINDOW brings it back.
      ShowWindow(SW_HIDE);
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CWanLinkerDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CWanLinkerDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

void CWanLinkerDlg::OnSysCommand(UINT command, LPARAM lParam) {
  if ((command & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this, kAboutTexts);
    about.DoModal();
    return;
  }
  switch (command) {
    case SC_CLOSE:
      QuitOrRefuse();
      return;
    case SC_PREVWINDOW:
      ShowWindow(SW_SHOWNORMAL);
      BringWindowToTop();
      return;
    default:
      Default();
  }
}

void CWanLinkerDlg::OnMinimise() { ShowWindow(SW_SHOWMINIMIZED); }

// The window has no caption bar and the screen shows no system menu of its
// own: a right click on the window opens it (with the about item).
void CWanLinkerDlg::OnContextMenu(CWnd*, CPoint point) {
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  const UINT command = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr));
  if (command) SendMessage(WM_SYSCOMMAND, command, 0);
}

LRESULT CWanLinkerDlg::OnQuitRequest(WPARAM, LPARAM) {
  QuitOrRefuse();
  return 0;
}

void CWanLinkerDlg::QuitOrRefuse() {
  if (!m_model || m_model->MayQuit()) {
    PostQuitMessage(0);
    return;
  }
  Notices().Notice(GetString(u"DATAREC_DataIsBusy_STR"), CString(), 2);
}

// ---- the data states and the dial events

LRESULT CWanLinkerDlg::OnDialState(WPARAM wParam, LPARAM) {
  EnterState(static_cast<long>(wParam));
  return 0;
}

void CWanLinkerDlg::EnterState(long state) {
  const StateEntry* e = FindStateEntry(state);
  if (!e || !m_model) return;
  ShowState(state);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const DialModel::Entered entered = m_model->Enter(state, ProfileUserName(), now);
  if (entered.recordRefused) Notice(GetString(u"DATAREC_RECORD_NOT_SAVED_STR"));
  if (e->firstSample) {
    if (entered.sampled) ShowStatistics();
    StartStatisticsTimer();
    m_link->StopNetworkComponents();
  }
}

void CWanLinkerDlg::ShowState(long state) {
  const StateEntry* e = FindStateEntry(state);
  if (!e) return;
  if (e->labels) ShowLabels();
  if (e->hintKey) SetLabel(m_stHint, GetString(e->hintKey));
  if (e->statusKey) SetLabel(m_stStatus, GetString(e->statusKey));
  if (e->buttonKey) {
    m_strConnectKey = e->buttonKey;
    LoadCtrlProperty(&m_btConnect, u"CButtonST", kNetworkSection, e->buttonKey);
    m_btConnect.Invalidate();
  }
  if (e->enableButton) m_btConnect.EnableWindow(TRUE);
  if (e->timer == StatisticsTimer::Stop) StopStatisticsTimer();
}

const dialer::LinkSample& CWanLinkerDlg::Sample() const {
  static const dialer::LinkSample kNone;
  return m_model ? m_model->Sample() : kNone;
}

void CWanLinkerDlg::OnDialEvent(WPARAM state, LPARAM error) {
  // The profile's own name servers did not reach the resolver: told, and
  // the connection stays. Refused, an administrator may allow them; where
  // no resolver answered, nobody can.
  if ((state == RASCS_NameServersNotSet || state == RASCS_NameServersNoResolver) && error == 0) {
    Notice(GetString(state == RASCS_NameServersNotSet ? u"DATA_ERROR_DNS_NOT_SET" : u"DATA_ERROR_DNS_NO_RESOLVER"));
    return;
  }
  // The error's box first; then the state follows the line.
  if (error != 0) ShowDialError(static_cast<DWORD>(error), 1);
  m_model->DialEvent(state, error);
}

LRESULT CWanLinkerDlg::OnDialHangUp(WPARAM, LPARAM) {
  if (m_model) m_model->HangUpDone();
  return 1;
}

LRESULT CWanLinkerDlg::OnDialDisconnected(WPARAM, LPARAM) {
  // The service's monitor waits for this answer: the end is told after it.
  if (m_model && m_model->Disconnected()) PostMessage(WM_LINK_ENDED, m_link->EndError(), 0);
  return 1;
}

LRESULT CWanLinkerDlg::OnLinkEnded(WPARAM code, LPARAM) {
  // The network (or the phone) ended the connection: back at "Not
  // connected", the user learns that it was not his doing, and why.
  const DWORD why = static_cast<DWORD>(code);
  CString text = GetString(u"DATA_ERROR_LINK_ENDED");
  // A port that went down is what "ended" says already (its text speaks of
  // a dial); any other code says why.
  if (why != 0 && why != ERROR_USER_DISCONNECTION && why != ERROR_PORT_DISCONNECTED)
    text += CString(u" ") + DialErrorTextOf(why, 1);
  Notice(text);
  return 0;
}

// ---- timers

void CWanLinkerDlg::StartStatisticsTimer() {
  SetTimer(TIMER_STATISTICS, TIMER_STATISTICS_MS, nullptr);
  m_bStatisticsTimer = true;
}

void CWanLinkerDlg::StopStatisticsTimer() {
  KillTimer(TIMER_STATISTICS);
  m_bStatisticsTimer = false;
}

void CWanLinkerDlg::OnTimer(UINT_PTR id) {
  if (id == TIMER_STATISTICS) OnStatisticsTick();
  else if (id == TIMER_ENTRY_CLEANUP) OnEntryCleanupTick();
}

void CWanLinkerDlg::OnStatisticsTick() {
  if (m_model && m_model->Tick()) RefreshStatus(m_model->State());
}

// The phone-book entry the service writes for a dial goes again once no
// connection uses it.
void CWanLinkerDlg::OnEntryCleanupTick() {
  if (!m_model || m_model->CleanUpEntry()) {
    KillTimer(TIMER_ENTRY_CLEANUP);
    return;
  }
  SetTimer(TIMER_ENTRY_CLEANUP, TIMER_ENTRY_CLEANUP_MS, nullptr);
}

// ---- the end

void CWanLinkerDlg::OnDestroy() {
  KillTimer(TIMER_STATISTICS);
  KillTimer(TIMER_ENTRY_CLEANUP);
  // A set-up under way lets the modem go at once.
  m_modemJob.Cancel();
  DialLink::StopModemWaits();
  m_modemJob.Stop();
  m_model.reset();
  m_link.reset();
  if (m_pProfilePlugIn) {
    m_pProfilePlugIn->Close();
    delete m_pProfilePlugIn;
    m_pProfilePlugIn = nullptr;
  }
  m_btSet.SetDropDownMenu(nullptr, nullptr);
  if (m_hSettingsMenu) DestroyMenu(m_hSettingsMenu);
  m_hSettingsMenu = nullptr;
  CDialog::OnDestroy();
}

void CWanLinkerDlg::Notice(const CString& text, const CString& caption) {
  Notices().Notice(text, caption, 1);
}

void CWanLinkerDlg::SetLabel(CColorStatic& label, const CString& text) {
  // Unchanged texts are not painted again (the statistics come every second).
  if (label.m_strText == text) return;
  label.SetText(text);
  label.SetWindowText(text);
}
