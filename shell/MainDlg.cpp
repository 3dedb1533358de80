#include "shell/MainDlg.h"

#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "shell/BthDialogs.h"
#include "shell/ConnectWizard.h"
#include "shell/FacadeLink.h"
#include "shell/LogoDlg.h"
#include "shell/ModuleViews.h"
#include "shell/ShellState.h"
#include "shell/SmsNotice.h"
#include "shell/users/PwdChangeDlg.h"
#include "shell/users/RelateDlg.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/ResManager.h"

using namespace shell;

namespace {

constexpr LPCWSTR kSection = u"UI_MAIN_SECTION";

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = IDD_MAIN;
    t.title = u"VelmarMainDlg";
    t.rect = {0, 0, 760, 520};
    t.style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    t.items = {
        {u"Button", u"", IDC_BT_LOGO, {12, 8, 60, 56}, button},
        {u"Button", u"", IDC_BT_BASIC, {76, 34, 156, 58}, button},
        {u"Button", u"", IDC_BT_ADVANCE, {160, 34, 240, 58}, button},
        {u"Button", u"", IDC_BT_CONNECT, {616, 30, 736, 58}, button},
        {u"Button", u"", IDC_BT_SET, {560, 6, 620, 26}, button},
        {u"Button", u"", IDC_BT_NETWORK, {560, 6, 620, 26}, WS_CHILD | BS_OWNERDRAW},
        {u"Button", u"", IDC_BT_HELP, {624, 6, 684, 26}, button},
        {u"Button", u"", IDC_BT_MIN, {710, 4, 730, 24}, button},
        {u"Button", u"", IDCANCEL, {734, 4, 754, 24}, button},
        {u"Button", u"", IDC_BT_PHONE, {250, 34, 274, 58}, WS_CHILD | BS_OWNERDRAW},
        {u"Static", u"", IDC_ST_1008, {280, 34, 380, 58}, WS_CHILD},
        {u"Static", u"", IDC_VIEW_PLACE, {12, 72, 748, 484}, WS_CHILD},
        {u"Static", u"", IDC_ST_USER, {12, 492, 240, 512}, label},
        {u"Static", u"", IDC_ST_MODULE_INFO, {248, 492, 748, 512}, label},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

// The window and tray icons are pictures of the skin.
void RegisterIcons() {
  CString folder = toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\"));
  const struct {
    UINT id;
    LPCWSTR file;
  } icons[] = {{IDI_CONNECTED, u"Icon\\Connected.png"},
               {IDI_NEW_MESSAGE, u"Icon\\NewMessage.png"},
               {IDI_DISCONNECTED, u"Icon\\Disconnected.png"}};
  for (const auto& icon : icons) {
    CString path = folder + u"\\" + icon.file;
    velmar::RegisterIconResource(icon.id,
                                 velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(path.str()))));
  }
}

// SearchBluetoothDevice's answer when the user closed the search.
constexpr int kBluetoothSearchCancelled = 13;

// The main window the device layer's callbacks report to.
std::atomic<CUIMainDlg*> g_mainDlg{nullptr};
// The device layer tells of a lost link on a thread of its own, possibly as
// the window goes: the window is not destroyed while such a call uses it.
std::mutex g_linkNoticeLock;

}  // namespace

CUIMainDlg* CUIMainDlg::MainWindow() { return g_mainDlg.load(); }

HWND CUIMainDlg::MainWindowHandle() {
  std::lock_guard<std::mutex> hold(g_linkNoticeLock);
  CUIMainDlg* main = g_mainDlg.load();
  return main ? main->m_hWnd : nullptr;
}

BEGIN_MESSAGE_MAP(CUIMainDlg, CShellDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_SHOWWINDOW()
ON_WM_CTLCOLOR()
ON_WM_ACTIVATE()
ON_WM_TIMER()
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_BT_MIN, &CUIMainDlg::OnMinimise)
ON_BN_CLICKED(IDC_BT_CONNECT, &CUIMainDlg::OnConnect)
ON_BN_CLICKED(IDC_BT_BASIC, &CUIMainDlg::OnBasicView)
ON_BN_CLICKED(IDC_BT_ADVANCE, &CUIMainDlg::OnAdvanceView)
ON_BN_CLICKED(IDCANCEL, &CUIMainDlg::OnCloseButtonPressed)
ON_COMMAND(32785, &CUIMainDlg::OnTrayQuit)
ON_COMMAND(32778, &CUIMainDlg::OnShowHide)
ON_MESSAGE(WM_TRAY_NOTIFY, &CUIMainDlg::OnTrayNotify)
ON_WM_COPYDATA()
ON_COMMAND(32807, &CUIMainDlg::OnPersonalSettings)
ON_COMMAND(32808, &CUIMainDlg::OnNetworkSettings)
ON_COMMAND(32809, &CUIMainDlg::OnUpdateSettings)
ON_COMMAND(32774, &CUIMainDlg::OnSwitchUser)
ON_COMMAND(32773, &CUIMainDlg::OnRelatePhone)
ON_COMMAND(32772, &CUIMainDlg::OnChangePassword)
ON_COMMAND(32806, &CUIMainDlg::OnRevokeUser)
ON_COMMAND(32781, &CUIMainDlg::OnHelp)
ON_COMMAND(57670, &CUIMainDlg::OnHelp)
ON_COMMAND(32779, &CUIMainDlg::OnAbout)
ON_COMMAND(32782, &CUIMainDlg::OnAbout)
ON_COMMAND(32780, &CUIMainDlg::OnVisitHomePage)
ON_MESSAGE(WM_MODULE_INFO, &CUIMainDlg::OnModuleInfo)
ON_MESSAGE(WM_SHELL_DEVICE_STATE, &CUIMainDlg::OnShellDeviceState)
ON_MESSAGE(WM_PLUGIN_REQUEST, &CUIMainDlg::OnPluginRequest)
ON_MESSAGE(WM_NEW_SMS, &CUIMainDlg::OnSmsSound)
ON_MESSAGE(WM_SMS_FULL, &CUIMainDlg::OnSmsSound)
ON_MESSAGE(WM_SMS_UNREAD_FLAG, &CUIMainDlg::OnUnreadFlag)
ON_MESSAGE(WM_SHELL_PHONE_ARRIVE, &CUIMainDlg::OnPhoneArriveNotice)
ON_MESSAGE(WM_SHELL_SMS_ARRIVED, &CUIMainDlg::OnSmsArrived)
ON_MESSAGE(WM_SHELL_ASK_LANGUAGE, &CUIMainDlg::OnAskLanguage)
ON_MESSAGE(WM_SHELL_SHOW_RUNNING, &CUIMainDlg::OnShowRunning)
ON_MESSAGE(WM_SHELL_UPDATER_READY, &CUIMainDlg::OnUpdaterReady)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Construction: who works, and the logo window

CUIMainDlg::CUIMainDlg(std::unique_ptr<StartupDialogs> dialogs)
    : CShellDialog(IDD_MAIN, nullptr),
      m_pDialogs(dialogs ? std::move(dialogs) : MakeStartupDialogs()),
      m_dlgConnectMode(this) {
  RegisterTemplate();
  RegisterViewTemplates();
  SetIniFileName(u"\\App.Config.ini");
  RegisterIcons();
  m_hIconConnected = LoadIcon(nullptr, MAKEINTRESOURCEW(IDI_CONNECTED));
  m_hIconNewMessage = LoadIcon(nullptr, MAKEINTRESOURCEW(IDI_NEW_MESSAGE));
  m_hIconDisconnected = LoadIcon(nullptr, MAKEINTRESOURCEW(IDI_DISCONNECTED));
  m_hIcon = m_hIconConnected;

  ShellState& s = State();
  s.currentDevice = new _MEC_DEVICE_INFO{};
  s.currentUser = new _MEC_USER_INFO{};
  s.foundDevices.clear();
  FacadeLink::Get().SetCallBackDeviceFound(&OnDeviceFound, 0);

  if (GetIniInt(kUiMainSection, kHavingAccountStore, 0) != 0 && !RunUserManagementStart()) {
    // Nothing of the main window exists yet and the user has been told: no
    // window, no logo; the device layer the search reached goes down.
    m_bEndedAtStart = true;
    FacadeLink::Get().Shutdown();
    return;
  }

  // The logo runs on a job of its own while this thread makes the main
  // window; the job tells when the logo's window exists and the main window
  // closes it once both are up, so neither a slow job nor a fast main window
  // leaves the logo on screen. The job has no delegates: it makes no window
  // of its own before the logo's.
  m_hLogoUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_hLogoOver = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool logoStarted = false;
  try {
    logoStarted = m_logo.Start([this](toolkit::JobContext&) {
      RunLogo();
      return MEC_ERROR_SUCCESS;
    });
  } catch (const std::system_error&) {
    // No thread to be had: the main window starts without its logo.
  }
  if (!logoStarted) {
    SetEvent(m_hLogoUp);
    SetEvent(m_hLogoOver);
  }
  s.linkState = MEC_ME_STATE_DISCONNECTED;
  // A suite that ended without its quit (killed, crashed) left the flag the
  // dial-up launch reads; no phone is connected at start.
  WriteIniInt(kNetsetSection, kConnectedKey, 0);
  g_mainDlg = this;
}

bool CUIMainDlg::RunUserManagementStart() {
  ShellState& s = State();
  if (GetIniInt(kFeatureSection, kFirstLogin, 0) == 0 && m_pDialogs->RunFirstSuperUser() != 0) {
    ShowModalMessageBox(GetString(u"MAIN_MUSER_NEW_SUPERCANCEL"), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 0,
                        0);
    return false;
  }
  s.foundDevices.clear();
  if (FacadeLink::Get().SearchDevice() == MEC_ERROR_SUCCESS && !s.foundDevices.empty()) {
    int chosen = m_pDialogs->RunDeviceChoice(s.foundDevices);
    if (chosen >= 0 && static_cast<size_t>(chosen) < s.foundDevices.size()) *s.currentDevice = s.foundDevices[chosen];
  }
  if (RunLogin() != 0) {
    ShowModalMessageBox(GetString(u"MAIN_MUSER_LOGON_CANCEL"), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 0, 0);
    return false;
  }
  return true;
}

int CUIMainDlg::RunLogin() {
  ShellState& s = State();
  char deviceName[sizeof s.currentDevice->szDeviceName + 1] = {};
  char relatedUser[kRelatedUserSize + 1] = {};
  if (s.currentDevice->szDeviceName[0] != '\0') {
    memcpy(deviceName, s.currentDevice->szDeviceName, sizeof s.currentDevice->szDeviceName);
    memcpy(relatedUser, RelatedUserName(*s.currentDevice), kRelatedUserSize);
  }
  _MEC_USER_INFO user{};
  int result = m_pDialogs->RunLogin(deviceName, relatedUser, user);
  if (result == 0) {
    memset(s.currentUser, 0, sizeof *s.currentUser);
    s.currentUser->type = user.type;
    memcpy(s.currentUser->password, user.password, sizeof user.password);
    memcpy(s.currentUser->userName, user.userName, sizeof user.userName);
  }
  memset(&user, 0, sizeof user);
  return result;
}

void CUIMainDlg::RunLogo() {
  // No owner: the logo's modal loop would otherwise disable the main window
  // when that exists first.
  CUILogoDlg logo(
      [](void* context, HWND logoWnd) {
        auto* dlg = static_cast<CUIMainDlg*>(context);
        dlg->m_hLogoWnd = logoWnd;
        SetEvent(dlg->m_hLogoUp);
      },
      this);
  logo.DoModal();
  m_hLogoWnd = nullptr;
  // A window that never came up must not keep the main window waiting.
  SetEvent(m_hLogoUp);
  SetEvent(m_hLogoOver);
}

bool CUIMainDlg::WaitForLogoThread(DWORD timeoutMs) {
  return !m_hLogoOver || WaitForSingleObject(m_hLogoOver, timeoutMs) == WAIT_OBJECT_0;
}

void CUIMainDlg::CloseLogoWindow() {
  if (!m_hLogoUp) return;
  // The logo's job creates its window within moments of the constructor;
  // the wait is bounded so a job that hangs cannot hold the main window.
  WaitForSingleObject(m_hLogoUp, 10000);
  if (HWND logo = m_hLogoWnd.load()) ::PostMessageW(logo, WM_CLOSE, 0, 0);
}

INT_PTR CUIMainDlg::DoModal() { return m_bEndedAtStart ? IDCANCEL : CShellDialog::DoModal(); }

CUIMainDlg::~CUIMainDlg() {
  {
    std::lock_guard<std::mutex> hold(g_linkNoticeLock);
    CUIMainDlg* self = this;
    g_mainDlg.compare_exchange_strong(self, nullptr);
  }
  // On the thread that ran the window, which set the hook.
  if (m_hKeyHook) UnhookWindowsHookEx(m_hKeyHook);
  // A logo still up (the main window was never shown) goes with the window.
  CloseLogoWindow();
  // The job's work uses the events and the handle above: it ends first.
  m_logo.Stop();
  if (m_hLogoUp) CloseHandle(m_hLogoUp);
  if (m_hLogoOver) CloseHandle(m_hLogoOver);
  ShellState& s = State();
  delete s.currentDevice;
  delete s.currentUser;
  s.currentDevice = nullptr;
  s.currentUser = nullptr;
  DestroyNoticeWindows();
  ReleasePlugins();
  DestroyMenus();
  SetTrayIcon(2, IDI_CONNECTED, 0);
  SetTrayIcon(2, IDI_DISCONNECTED, 0);
  m_fontUser.DeleteObject();
}

// ---------------------------------------------------------------------------
// Initialisation

void CUIMainDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BT_CONNECT, m_btConnect);
  DDX_Control(pDX, IDC_BT_BASIC, m_btBasic);
  DDX_Control(pDX, IDC_BT_ADVANCE, m_btAdvance);
  DDX_Control(pDX, IDCANCEL, m_btClose);
  DDX_Control(pDX, IDC_BT_MIN, m_btMin);
  DDX_Control(pDX, IDC_BT_SET, m_btSet);
  DDX_Control(pDX, IDC_BT_LOGO, m_btLogo);
  DDX_Control(pDX, IDC_BT_PHONE, m_btPhone);
  DDX_Control(pDX, IDC_BT_NETWORK, m_btNetwork);
  DDX_Control(pDX, IDC_BT_HELP, m_btHelp);
  DDX_Control(pDX, IDC_ST_1008, m_st1008);
  DDX_Control(pDX, IDC_ST_USER, m_stUser);
  DDX_Control(pDX, IDC_ST_MODULE_INFO, m_stModuleInfo);
}

BOOL CUIMainDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_hKeyHook = SetWindowsHookExW(WH_GETMESSAGE, &CUIMainDlg::PluginKeyHook, nullptr, GetCurrentThreadId());
  // The tips' timer runs once the window is shown (UpdateTipTimer).
  m_bTipRotation = TRUE;
  m_nTipCount = 0;
  InitSystemMenu();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  LoadPlugins();
  CreateNoticeWindows();
  m_hTrayWnd = m_hWnd;
  ApplySkin();
  SetWindowText(u"VelmarMainDlg");
  // The tray icon is there from the start, whatever the device layer's
  // start gives: it shows the link state, none yet.
  ShowTrayLinkIcon(IDI_DISCONNECTED);
  ApplyTexts();
  SetViewButtons(0);
  ShowModuleView(1);
  ShowModuleView(0);

  bool connectNow = GetIniInt(kUiMainSection, kHavingAccountStore, 0) != 0 && IsPhoneOfCurrentUser();
  StartDevice(State().currentDevice, connectNow);
  // Asked once the window is up, as after a Connect.
  if (State().linkState == MEC_ME_STATE_CONNECTED) PostMessage(WM_SHELL_ASK_LANGUAGE, 0, 0);
  if (GetIniInt(kUiMainSection, kHavingOnlineUpdate, 0) != 0) StartUpdater();
  return TRUE;
}

void CUIMainDlg::LoadPlugins() {
  CString folder = velmar::ProgramFolderW();
  for (const PluginRow& row : kPluginTable) LoadPlugin(folder, row.library, row.slot);
  // They keep the address of the slot, not its content, and read the
  // messages plug-in through it.
  if (m_plugins[SLOT_CONTACTS]) m_plugins[SLOT_CONTACTS]->SetMessagePlugin(&m_plugins[SLOT_MESSAGES]);
  if (m_plugins[SLOT_CONVERSATIONS]) m_plugins[SLOT_CONVERSATIONS]->SetMessagePlugin(&m_plugins[SLOT_MESSAGES]);
}

void CUIMainDlg::LoadPlugin(const CString& folder, LPCWSTR relativePath, PluginSlot slot) {
  // A library that is missing, lacks the export or gives no object leaves
  // its slot empty; every later use of a slot tests it. Libraries are never
  // freed: their code runs until the process ends.
  CString path = folder + relativePath;
  HMODULE library = LoadLibraryW(path);
  if (!library) return;
  auto getModule = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
  if (!getModule) return;
  PluginModule* plugin = getModule();
  if (!plugin) return;
  m_plugins[slot] = plugin;
  plugin->Create(m_hWnd, WM_PLUGIN_REQUEST);
  plugin->Hide();
}

void CUIMainDlg::ClosePlugins() {
  if (m_bPluginsClosed) return;
  m_bPluginsClosed = true;
  for (PluginSlot slot : kCloseOrder)
    if (m_plugins[slot]) m_plugins[slot]->Close();
}

void CUIMainDlg::ReleasePlugins() {
  ClosePlugins();
  for (PluginSlot slot : kDeleteOrder) {
    delete m_plugins[slot];
    m_plugins[slot] = nullptr;
  }
}

void CUIMainDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_MAIN_BG");
  LoadCtrlProperty(&m_btLogo, u"CButtonST", u"UI_SMS_SECTION", u"UI_SMS_LOGO");
  LoadCtrlProperty(&m_btConnect, u"CButtonST", kSection, u"UI_MAIN_BT_CONDEVICE");
  LoadCtrlProperty(&m_btBasic, u"CButtonST", kSection, u"UI_MAIN_BT_BASICFUN");
  LoadCtrlProperty(&m_btAdvance, u"CButtonST", kSection, u"UI_MAIN_BT_ADVANCEFUN");
  LoadCtrlProperty(&m_btHelp, u"CButtonST", kSection, u"UI_MAIN_BT_HELP");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_MAIN_BT_CLOSE");
  LoadCtrlProperty(&m_btMin, u"CButtonST", kSection, u"UI_MAIN_BT_MIN");
  LoadCtrlProperty(&m_btSet, u"CButtonST", kSection, u"UI_MAIN_MENU_SET");
  LoadCtrlProperty(&m_btNetwork, u"CButtonST", kSection, u"UI_MAIN_MENU_SET");
  LoadCtrlProperty(&m_stUser, u"CColorStatic", kSection, u"UI_MAIN_ST_USERNAME");
  LoadCtrlProperty(&m_stModuleInfo, u"CColorStatic", kSection, u"UI_MAIN_ST_MODULE_INFO");
  // The network button shares the Set button's place and look; it is not
  // shown beside it.
  m_btNetwork.ShowWindow(SW_HIDE);
  m_nCurLanguageCmd = CurrentLanguageCommand();
  AttachMenus();
}

void CUIMainDlg::ApplyTexts() {
  if (CMenu* menu = GetSystemMenu(FALSE)) {
    const struct {
      UINT id;
      LPCWSTR key;
    } items[] = {{IDM_ABOUTBOX, u"UI_PUBLIC_SYSMENU_ABOUT"},
                 {IDM_QUIT, u"UI_PUBLIC_SYSMENU_CLOSE"},
                 {SC_MOVE, u"UI_PUBLIC_SYSMENU_MOVE"}};
    for (const auto& item : items)
      if (menu->GetMenuState(item.id, MF_BYCOMMAND) != static_cast<UINT>(-1))
        menu->ModifyMenu(item.id, MF_BYCOMMAND | MF_STRING, item.id, GetString(item.key));
  }
  m_btBasic.SetWindowText(GetString(u"MAIN_LAB_BTN_BASIC"));
  m_btAdvance.SetWindowText(GetString(u"MAIN_LAB_BTN_ADVANCE"));
  m_btSet.SetWindowText(GetString(u"MAIN_LAB_BTN_SET"));
  m_btHelp.SetWindowText(GetString(u"TRAY_MENU_HELP"));
  SetWindowText(GetString(u"MAIN_LAB_TITLE_STR"));
  ShowLinkState();
  const _MEC_USER_INFO* user = State().currentUser;
  CString label;
  if (user && user->type == SHELL_USER_LOGGED_IN) {
    label = GetString(u"MAIN_MUSER_MAINCURUSER") +
            CString(velmar::Utf8ToUtf16(std::string(user->userName, strnlen(user->userName, sizeof user->userName))));
  } else if (user && user->type == SHELL_USER_GUEST) {
    label = GetString(u"MAIN_MUSER_MAINCURUSER") + GetString(u"MAIN_MUSER_MAINCURTOUR");
  }
  m_stUser.SetText(label);
  ReadTips();
  ShowFirstTip();
  UpdateTipTimer(IsWindowVisible() != FALSE);
}

void CUIMainDlg::ShowFirstTip() {
  const bool connected = State().linkState == MEC_ME_STATE_CONNECTED && m_tips.size() > 1;
  m_stModuleInfo.SetText(m_tips[connected ? 1 : 0]);
}

void CUIMainDlg::ReadTips() {
  m_tips.clear();
  // The tips run through "STR_Tips_" 0, 1, 2, ... up to the last number
  // whose key has a text.
  for (int n = 0; n < 1000; ++n) {
    CString key;
    key.Format(u"STR_Tips_%d", n);
    CString tip = GetString(key);
    if (tip.IsEmpty()) break;
    m_tips.push_back(tip);
  }
  if (m_tips.empty()) m_tips.push_back(CString());
}

void CUIMainDlg::UpdateTipTimer(bool shown) {
  // Minimised, the window still counts as visible, but nobody reads its tips.
  const bool wanted = !m_bQuitting && m_bTipRotation && m_tips.size() > 1 && shown && !IsIconic();
  if (wanted && !m_nTipTimer) {
    m_nTipTimer = SetTimer(TIMER_TIPS, 5000);
  } else if (!wanted && m_nTipTimer) {
    KillTimer(TIMER_TIPS);
    m_nTipTimer = 0;
  }
}

void CUIMainDlg::SetWindowIcons(UINT iconId) {
  m_hIcon = iconId == IDI_CONNECTED ? m_hIconConnected : m_hIconDisconnected;
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
}

void CUIMainDlg::InitSystemMenu() {
  CString about = GetString(u"UI_PUBLIC_SYSMENU_ABOUT");
  if (about.IsEmpty()) return;
  CMenu* menu = GetSystemMenu(FALSE);
  if (!menu) return;
  menu->DeleteMenu(SC_CLOSE, MF_BYCOMMAND);
  menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
  menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_STRING, IDM_QUIT, GetString(u"UI_PUBLIC_SYSMENU_CLOSE"));
  menu->ModifyMenu(SC_MOVE, MF_BYCOMMAND | MF_STRING, SC_MOVE, GetString(u"UI_PUBLIC_SYSMENU_MOVE"));
}

void CUIMainDlg::SetViewButtons(int mode) {
  if (mode == 0) {
    LoadCtrlProperty(&m_btBasic, u"CButtonST", kSection, u"UI_MAIN_BT_BASICFUN_SEL");
    LoadCtrlProperty(&m_btAdvance, u"CButtonST", kSection, u"UI_MAIN_BT_ADVANCEFUN");
  } else if (mode == 1) {
    LoadCtrlProperty(&m_btBasic, u"CButtonST", kSection, u"UI_MAIN_BT_BASICFUN");
    LoadCtrlProperty(&m_btAdvance, u"CButtonST", kSection, u"UI_MAIN_BT_ADVANCEFUN_SEL");
  }
  // The skin loader empties a picture button's caption.
  m_btBasic.SetWindowText(GetString(u"MAIN_LAB_BTN_BASIC"));
  m_btAdvance.SetWindowText(GetString(u"MAIN_LAB_BTN_ADVANCE"));
}

void CUIMainDlg::ShowModuleView(int mode) {
  if (mode != 0 && mode != 1) return;
  CWnd* wanted = mode == 1 ? static_cast<CWnd*>(m_pAdvanceView) : static_cast<CWnd*>(m_pBasicView);
  if (wanted && m_pCurrentView == wanted) return;
  if (m_pCurrentView) m_pCurrentView->ShowWindow(SW_HIDE);
  if (wanted) {
    wanted->ShowWindow(SW_SHOW);
    m_pCurrentView = wanted;
    return;
  }
  CRect place;
  if (CWnd* placeholder = GetDlgItem(IDC_VIEW_PLACE)) {
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  const CRuntimeClass* viewClass = mode == 1 ? RUNTIME_CLASS(CUIAdvanceView) : RUNTIME_CLASS(CUIBasicView);
  auto* view = static_cast<CFormView*>(viewClass->CreateObject());
  if (!view) return;
  // The view deletes itself with its window.
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, place, this, mode == 1 ? IDD_ADVANCE_VIEW : IDD_BASIC_VIEW))
    return;
  m_pCurrentView = view;
  if (mode == 1) {
    m_pAdvanceView = static_cast<CUIAdvanceView*>(view);
    return;
  }
  m_pBasicView = static_cast<CUIBasicView*>(view);
  m_pBasicView->OnInitialUpdate();
  for (int slot = 0; slot < SLOT_COUNT; ++slot) m_pBasicView->m_plugins[slot] = m_plugins[slot];
  if (!State().foundDevices.empty()) m_pBasicView->m_foundDevices = State().foundDevices;
}

HWND CUIMainDlg::PluginWindow(PluginSlot slot) const {
  PluginModule* plugin = m_plugins[slot];
  HWND window = nullptr;
  if (plugin) plugin->GetWindowHandle(&window, nullptr);
  return window;
}

void CUIMainDlg::PostToPlugin(PluginSlot slot, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HWND window = PluginWindow(slot)) ::PostMessageW(window, message, wParam, lParam);
}

int CUIMainDlg::StartDevice(_MEC_DEVICE_INFO* device, bool connectNow) {
  ShellState& s = State();
  if (m_pBasicView && !s.foundDevices.empty()) {
    m_pBasicView->m_foundDevices = s.foundDevices;
    m_pBasicView->m_bStorageOpened = 0;
  }
  _MEC_ERROR result = FacadeLink::Get().Startup(0, device, connectNow, m_eConnectType);
  if (connectNow && result == MEC_ERROR_SUCCESS) {
    PlayEventSound(SOUND_CONNECT);
    m_bDisconnectAsked = false;
    m_bLossToTell = false;
    s.linkState = MEC_ME_STATE_CONNECTED;
    FacadeLink::Get().SetCallBackMeStateChanged(&CUIMainDlg::OnMeStateChanged, 0);
    FacadeLink::Get().SetCallBackSmsArriveNew(&CUIMainDlg::OnSmsArrive, 0);
    FacadeLink::Get().SetCallBackPhoneArriveNew(&CUIMainDlg::OnPhoneArrive, 0);
    WriteIniInt(kNetsetSection, kConnectedKey, 1);
    for (PluginSlot slot : kLinkStateOrder) PostToPlugin(slot, WM_SHELL_DEVICE_STATE, MEC_ME_STATE_CONNECTED, 0);
    SetConnectButton(BUTTON_CONNECTED);
    SetWindowIcons(IDI_CONNECTED);
    ShowTrayLinkIcon(IDI_CONNECTED);
  } else if (connectNow) {
    s.linkState = MEC_ME_STATE_DISCONNECTED;
    PostToPlugin(SLOT_CALENDAR, WM_SHELL_DEVICE_STATE, MEC_ME_STATE_DISCONNECTED, 0);
    PostToPlugin(SLOT_APPS, WM_SHELL_DEVICE_STATE, MEC_ME_STATE_DISCONNECTED, 0);
    RestoreDisconnected();
  } else if (result == MEC_ERROR_SUCCESS) {
    SetConnectButton(BUTTON_DISCONNECTED);
    SetWindowIcons(IDI_DISCONNECTED);
    ShowTrayLinkIcon(IDI_DISCONNECTED);
  }
  return result;
}

int CUIMainDlg::Disconnect() {
  if (m_pBasicView) m_pBasicView->m_bStorageOpened = 0;
  _MEC_ERROR result = FacadeLink::Get().Disconnect();
  if (result == MEC_ERROR_SUCCESS) {
    PlayEventSound(SOUND_DISCONNECT);
    WriteIniInt(kNetsetSection, kConnectedKey, 0);
  }
  return result;
}

void CUIMainDlg::OnMeStateChanged(_MEC_ME_STATE state, _MEC_STATE_REASON) {
  if (state != MEC_ME_STATE_DISCONNECTED) return;
  std::lock_guard<std::mutex> hold(g_linkNoticeLock);
  if (CUIMainDlg* main = g_mainDlg.load()) main->OnLinkLost(0);
}

void CUIMainDlg::OnLinkLost(int flag) {
  if (flag & 0xFF) return;
  const bool wasUp = State().linkState.exchange(MEC_ME_STATE_DISCONNECTED) == MEC_ME_STATE_CONNECTED;
  if (!m_bDisconnectAsked.exchange(false) && wasUp) m_bLossToTell = true;
  WriteIniInt(kNetsetSection, kConnectedKey, 0);
  for (PluginSlot slot : kLinkStateOrder) PostToPlugin(slot, WM_SHELL_DEVICE_STATE, MEC_ME_STATE_DISCONNECTED, 0);
  // The button and the icons are the window thread's: it redraws them from
  // the link state when this arrives.
  ::PostMessageW(m_hWnd, WM_SHELL_DEVICE_STATE, 0, 0);
}

void CUIMainDlg::SetConnectButton(ConnectButtonState state) {
  static const struct {
    LPCWSTR skinKey, textKey;
    BOOL enabled;
  } looks[] = {{u"UI_MAIN_BT_CONDEVICE", u"MAIN_BTN_CONDEVICE_STATE_CONNECT", TRUE},
               {u"UI_MAIN_BT_CONNETCTTING_DEVICE", u"MAIN_BTN_CONDEVICE_STATE_CONNECTTING", FALSE},
               {u"UI_MAIN_BT_CONNETCTTED_DEVICE", u"MAIN_BTN_CONDEVICE_STATE_DISCONNECT", TRUE},
               {u"UI_MAIN_BT_CONDEVICE", u"MAIN_BTN_CONDEVICE_STATE_DISCONNECTTING", FALSE}};
  const auto& look = looks[state];
  LoadCtrlProperty(&m_btConnect, u"CButtonST", kSection, look.skinKey);
  m_btConnect.SetWindowText(GetString(look.textKey));
  m_btConnect.EnableWindow(look.enabled);
  m_btConnect.Invalidate();
}

CString CUIMainDlg::ConnectButtonText() const {
  CString text;
  m_btConnect.GetWindowText(text);
  return text;
}

void CUIMainDlg::RestoreDisconnected() {
  SetConnectButton(BUTTON_DISCONNECTED);
  SetWindowIcons(IDI_DISCONNECTED);
  ShowTrayLinkIcon(IDI_DISCONNECTED);
}

void CUIMainDlg::ShowLinkState() {
  if (State().linkState != MEC_ME_STATE_CONNECTED) {
    // The blink of the connected state ends with the link.
    if (m_bBlinkConnected) {
      m_trayIcon.SetIcon(m_hIconConnected);
      m_bBlinkConnected = FALSE;
    }
    RestoreDisconnected();
    return;
  }
  SetConnectButton(BUTTON_CONNECTED);
  SetWindowIcons(IDI_CONNECTED);
  ShowTrayLinkIcon(IDI_CONNECTED);
  // The tip to connect a phone goes once one is connected.
  if (m_bTipRotation && m_stModuleInfo.m_strText == GetString(u"STR_Tips_0")) OnTimer(TIMER_TIPS);
}

void CUIMainDlg::ShowNotice(LPCWSTR textKey) {
  ShowModalMessageBox(GetString(textKey), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, this, 0, 0);
}

int CUIMainDlg::ChooseConnectMode() {
  if (GetIniInt(kFeatureSection, kBluetoothOn, 0) == 0) return MEC_CONNECT_USB;
  // Escape ends the dialog too; the mode chosen until then stands. Its
  // Cancel button gives the attempt up: no mode.
  m_dlgConnectMode.DoModal();
  return m_dlgConnectMode.Cancelled() ? 0 : m_dlgConnectMode.GetConnectMode();
}

int CUIMainDlg::SearchBluetoothDevice(DWORD& addressLow, DWORD& addressHigh) {
  addressLow = addressHigh = 0;
  CBTDevSearch search(this);
  if (search.DoModal() == IDCANCEL) return kBluetoothSearchCancelled;
  if (!search.m_nPaired) return 20;
  addressLow = static_cast<DWORD>(search.m_chosen.ullAddress);
  addressHigh = static_cast<DWORD>(search.m_chosen.ullAddress >> 32);
  return 0;
}

void CUIMainDlg::AskPhoneLanguage() {
  const int command = FacadeLink::Get().GetMeCurrentLan() + kLanguageCommandBase + 1;
  if (command <= kLanguageCommandBase || command == m_nCurLanguageCmd || command == m_nDeclinedLanguageCmd) return;
  // A language the settings do not list has no file to switch to: switching
  // would leave every window of the suite without a text.
  const int n = command - kLanguageCommandBase;
  if (n > GetIniInt(kLanguageSection, kLanguageCount, 0)) return;
  CString name;
  name.Format(u"%s%d", kLanguageNameKey, n);
  name = GetString(GetIniString(kLanguageSection, name, u""));
  if (name.IsEmpty()) {
    name.Format(u"%s%d", kLanguageFileKey, n);
    name = GetIniString(kLanguageSection, name, u"");
    if (name.ReverseFind(u'.') > 0) name = name.Left(name.ReverseFind(u'.'));
  }
  CString question = GetString(u"MAIN_LAB_CHANGE_LANGUAGE");
  question.Replace(u"%s", name.GetString());
  if (ShowModalMessageBox(question, GetString(u"MAIN_LAB_TITLE_STR"), 2, 0, this, 0, 0) == 1)
    SwitchLanguage(command);
  else
    m_nDeclinedLanguageCmd = command;
}

LRESULT CUIMainDlg::OnAskLanguage(WPARAM, LPARAM) {
  if (State().linkState == MEC_ME_STATE_CONNECTED) AskPhoneLanguage();
  return 0;
}

// ---------------------------------------------------------------------------
// Language

namespace {

CString Numbered(LPCWSTR key, int n) {
  CString name;
  name.Format(u"%s%d", key, n);
  return name;
}

}  // namespace

int CUIMainDlg::CurrentLanguageCommand() {
  CString file = GetIniString(u"APP_SECTION", u"APP_STRING_FILE", u"");
  file = file.Mid(file.ReverseFind(u'\\') + 1);
  const int count = GetIniInt(kLanguageSection, kLanguageCount, 0);
  for (int n = 1; n <= count; ++n) {
    if (file.CompareNoCase(GetIniString(kLanguageSection, Numbered(kLanguageFileKey, n), u"")) == 0) {
      m_nCurLanguageCmd = kLanguageCommandBase + n;
      break;
    }
  }
  return m_nCurLanguageCmd;
}

void CUIMainDlg::SwitchLanguage(int command) {
  if (command <= kLanguageCommandBase) return;
  const int n = command - kLanguageCommandBase;
  CString file = GetIniString(kLanguageSection, Numbered(kLanguageFileKey, n), u"");
  CString help = GetIniString(kLanguageSection, Numbered(kLanguageHelpKey, n), u"");
  CString locale = GetIniString(kLanguageSection, Numbered(kLanguageLocaleKey, n), u"");
  // Without its file every text of every window would be empty; a path that
  // does not fit is refused, never cut to another file's name.
  const CString stringFile = CString(u"\\Resource\\Language\\") + file;
  const CString helpFile = CString(u"\\Resource\\help\\") + help;
  const std::string path = velmar::MatchPathCase(velmar::ResolveProgramPath(velmar::Utf16ToUtf8(stringFile.str())));
  if (file.IsEmpty() || file.FindOneOf(u"\\/") >= 0 || file == u".." || stringFile.GetLength() > 259 ||
      helpFile.GetLength() > 259 || locale.GetLength() > 127 || !velmar::FileExists(path)) {
    ShowNotice(u"MAIN_LAB_LANGUAGE_MISSING");
    return;
  }
  m_nCurLanguageCmd = command;
  SetLanguage(file, locale);
  WriteIniString(u"APP_SECTION", u"APP_HELP_FILE", helpFile);
  ApplyTexts();
  // Whoever asked for the switch (the Set menu, the phone's language), the
  // drop-down menus are built again in the new language, its entry ticked.
  AttachMenus();
  m_nTipCount = 0;
  ShowFirstTip();
  BroadcastLanguageChange();
}

void CUIMainDlg::BroadcastLanguageChange() {
  if (m_pBasicView) m_pBasicView->ApplyTexts();
  Invalidate();
  for (PluginSlot slot : {SLOT_MESSAGES, SLOT_CONTACTS, SLOT_CALENDAR})
    PostToPlugin(slot, WM_LANGUAGE_CHANGED, 0, 0);
  if (m_pReceiverDlg && m_pReceiverDlg->GetSafeHwnd())
    ::PostMessageW(m_pReceiverDlg->GetSafeHwnd(), WM_LANGUAGE_CHANGED, 0, 0);
  // The outside programs still carry the old language's titles: they are
  // found by their role.
  if (HWND dialer = FindOutsideWindow(kDialerWindowClass, u"DATAREC_FORM_TITLE_STR"))
    ::PostMessageW(dialer, WM_LANGUAGE_CHANGED, 0, 0);
  if (HWND composer = FindOutsideWindow(kComposerWindowClass, u"UI_MMS_WND_TITLE"))
    ::PostMessageW(composer, WM_LANGUAGE_CHANGED, 0, 0);
  // The updater registered its window: it and its open update windows
  // take the switch.
  if (m_hUpdaterWnd && ::IsWindow(m_hUpdaterWnd)) ::PostMessageW(m_hUpdaterWnd, WM_LANGUAGE_CHANGED, 0, 0);
  // The applications window has its texts again before this returns.
  if (PluginModule* apps = m_plugins[SLOT_APPS]) {
    HWND window = nullptr;
    apps->GetWindowHandle(&window, nullptr);
    if (window) ::SendMessageW(window, WM_LANGUAGE_CHANGED, 0, 0);
  }
}

// ---------------------------------------------------------------------------
// Messages

namespace {

// Keys typed into an edit field are the field's: Delete, Ctrl+A or Ctrl+V in
// a window's search box must never act on the list beside it.
bool TypedIntoEdit(HWND window) {
  WCHAR name[8] = {};
  if (!window || ::GetClassNameW(window, name, 8) != 4) return false;
  const char16_t* edit = u"edit";
  for (int i = 0; i < 4; ++i) {
    if ((name[i] | 0x20) != edit[i]) return false;  // any case
  }
  return true;
}

}  // namespace

void CUIMainDlg::RelayKey(const MSG& msg, HWND from) {
  if (msg.message != WM_KEYDOWN || !m_pBasicView || TypedIntoEdit(msg.hwnd)) return;
  for (PluginSlot slot : kKeyRelayOrder) {
    PluginModule* plugin = m_plugins[slot];
    if (!plugin || m_pBasicView->m_pCurrentPlugin != plugin) continue;
    if (from) {
      // A file dialog or an editor the plug-in opened keeps its keys: Ctrl+A
      // typed into a file name must not select the list behind it.
      HWND window = nullptr;
      plugin->GetWindowHandle(&window, nullptr);
      if (!window || ::GetAncestor(window, GA_ROOT) != from) continue;
    }
    PostToPlugin(slot, WM_PLUGIN_KEY, WM_KEYDOWN, static_cast<LPARAM>(msg.wParam));
  }
}

BOOL CUIMainDlg::PreTranslateMessage(MSG* pMsg) {
  RelayKey(*pMsg);
  // Escape never ends the suite: quitting goes through the close button's
  // rules or the quit question.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
  // The key is handled here as well.
  return CDialog::PreTranslateMessage(pMsg);
}

// The plug-ins' windows are top-level windows beside the main window, so
// their keys never pass its PreTranslateMessage: they are relayed here, as
// this thread takes them from its queue and before the window they go to
// has them.
LRESULT CUIMainDlg::PluginKeyHook(int code, WPARAM removed, LPARAM lParam) {
  CUIMainDlg* self = g_mainDlg.load();
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && removed == PM_REMOVE && self && self->m_hWnd && msg && msg->hwnd &&
      ::GetAncestor(msg->hwnd, GA_ROOT) != self->m_hWnd)
    self->RelayKey(*msg, ::GetAncestor(msg->hwnd, GA_ROOT));
  return CallNextHookEx(self ? self->m_hKeyHook : nullptr, code, removed, lParam);
}

HWND CUIMainDlg::FindOutsideWindow(LPCWSTR roleClass, LPCWSTR titleKey) {
  if (HWND window = ::FindWindowW(roleClass, nullptr)) return window;
  CString title = CResManager().GetString(titleKey);
  return title.IsEmpty() ? nullptr : ::FindWindowW(nullptr, title);
}

LRESULT CUIMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) OnMenuCommand(wParam, lParam);
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE) {
    ::ShowWindow(m_hWnd, SW_FORCEMINIMIZE);
  }
  const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  // Minimising and restoring change no visibility: the size message says it.
  if (message == WM_SIZE && (wParam == SIZE_MINIMIZED || wParam == SIZE_RESTORED))
    UpdateTipTimer(IsWindowVisible() != FALSE);
  return result;
}

void CUIMainDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    OnAbout();
    return;
  }
  if (nID == SC_PREVWINDOW) {
    if (m_pBasicView) m_pBasicView->m_pCurrentPlugin = nullptr;
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    return;
  }
  if (nID == SC_CLOSE) {
    ShowWindow(SW_HIDE);
    return;
  }
  if ((nID & 0xFFF0) == IDM_QUIT) {
    OnTrayQuit();
    return;
  }
  CDialog::OnSysCommand(nID, lParam);
}

void CUIMainDlg::OnPaint() {
  if (!IsIconic()) {
    Default();
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  CRect client;
  GetClientRect(&client);
  ::FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
  ::DrawIcon(dc, (client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, m_hIcon);
  ::EndPaint(m_hWnd, &ps);
}

HCURSOR CUIMainDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CUIMainDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  if (bShow) CloseLogoWindow();
  UpdateTipTimer(bShow != FALSE);
}

HBRUSH CUIMainDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  if (wnd && wnd->GetDlgCtrlID() == IDC_ST_USER) {
    // Made once: a font per paint would pile up for the life of the window.
    if (!m_fontUser.GetSafeHandle()) m_fontUser.CreatePointFont(120, u"宋体");
    dc->SelectObject(&m_fontUser);
    dc->SetTextColor(RGB(4, 251, 17));
    dc->SetBkMode(TRANSPARENT);
  }
  if (ctlColor == WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX) dc->SetBkMode(TRANSPARENT);
  return brush;
}

void CUIMainDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CDialog::OnActivate(state, other, minimized);
  // Giving up the topmost place must not take the activation back: a modal
  // dialog's owner would otherwise pull it from the dialog, the dialog would
  // take it again, and so on without end.
  if (state == WA_INACTIVE) SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CUIMainDlg::OnTimer(UINT_PTR id) {
  if (id == TIMER_UPDATE_DELAY) {
    OnUpdateDelayTimer();
    return;
  }
  if (id == TIMER_HELP_OPENER) {
    OnHelpOpenerTimer();
    return;
  }
  if (id != TIMER_TIPS || !m_bTipRotation || m_tips.empty()) return;
  // Past the last tip the rotation starts again at the first.
  if (m_nTipCount < 0 || static_cast<size_t>(m_nTipCount) >= m_tips.size()) m_nTipCount = 0;
  // The first tip asks to connect a phone: none while one is connected.
  if (m_nTipCount == 0 && State().linkState == MEC_ME_STATE_CONNECTED && m_tips.size() > 1) m_nTipCount = 1;
  m_stModuleInfo.SetText(m_tips[static_cast<size_t>(m_nTipCount)]);
  ++m_nTipCount;
}

// Alt+F4 and a close from outside follow the close button's rules; the tips
// and the updater stay until the program really quits.
void CUIMainDlg::OnClose() { OnCloseButton(); }

void CUIMainDlg::OnMinimise() { ShowWindow(SW_SHOWMINIMIZED); }

void CUIMainDlg::OnConnect() {
  ShellState& s = State();
  if (s.linkState == MEC_ME_STATE_CONNECTED) {
    SetConnectButton(BUTTON_DISCONNECTING);
    m_bDisconnectAsked = true;
    if (Disconnect() != MEC_ERROR_SUCCESS) {
      // The link is still up and no loss will be reported: say so again
      // rather than leave the button waiting.
      m_bDisconnectAsked = false;
      SetConnectButton(BUTTON_CONNECTED);
      return;
    }
    SetWindowIcons(IDI_DISCONNECTED);
    ShowTrayLinkIcon(IDI_DISCONNECTED);
    EndTrayAnimation();
    return;
  }

  SetConnectButton(BUTTON_CONNECTING);
  s.foundDevices.clear();
  memset(s.currentDevice, 0, sizeof *s.currentDevice);
  const int mode = ChooseConnectMode();
  if (mode == 0) {
    RestoreDisconnected();
    return;
  }
  m_eConnectType = static_cast<_MEC_CONNECT_TYPE>(mode);
  DWORD addressLow = 0, addressHigh = 0;
  int result = MEC_ERROR_FAILURE;
  if (m_eConnectType == MEC_CONNECT_USB) result = FacadeLink::Get().SearchDevice();
  else if (m_eConnectType == MEC_CONNECT_BLUETOOTH) result = SearchBluetoothDevice(addressLow, addressHigh);
  // The user closed the Bluetooth search: nothing failed.
  if (m_eConnectType == MEC_CONNECT_BLUETOOTH && result == kBluetoothSearchCancelled) {
    RestoreDisconnected();
    return;
  }
  if (result != MEC_ERROR_SUCCESS) {
    ShowNotice(result == MEC_ERROR_BUSY ? u"MAIN_INFO_BACKFORM_BUSY" : u"MAIN_INFO_DEVICE_GET_ERROR");
    RestoreDisconnected();
    return;
  }
  if (m_eConnectType == MEC_CONNECT_BLUETOOTH) {
    *s.currentDevice = BluetoothDeviceRecord(addressLow, addressHigh);
    const int started = StartDevice(s.currentDevice, true);
    EndTrayAnimation();
    // The device layer reaches phones through adb and serial lines only: the
    // pairing alone gives it no link, and the user learns which road works.
    if (started != MEC_ERROR_SUCCESS) {
      ShowNotice(u"MAIN_INFO_BTH_NO_LINK");
      return;
    }
    AskPhoneLanguage();
    return;
  }
  if (s.foundDevices.empty()) {
    ShowNotice(u"MAIN_INFO_DEVICE_NO_EXIST");
    RestoreDisconnected();
    return;
  }
  if (!m_pConnectWizard) m_pConnectWizard = std::make_unique<CConnectWizard>(this);
  m_pConnectWizard->m_devices = s.foundDevices;
  m_pConnectWizard->DoModal();
  Invalidate();
  const int chosen = m_pConnectWizard->m_nChosen;
  if (chosen < 0 || static_cast<size_t>(chosen) >= s.foundDevices.size()) {
    RestoreDisconnected();
    return;
  }
  *s.currentDevice = s.foundDevices[chosen];

  const char* related = RelatedUserName(*s.currentDevice);
  if (GetIniInt(kUiMainSection, kHavingAccountStore, 0) != 0 && related[0] != '\0' &&
      strncmp(related, s.currentUser->userName, sizeof s.currentUser->userName) != 0) {
    ShowNotice(u"MAIN_MUSER_SWITCH");
    if (RunLogin() != 0) {
      ShowNotice(u"MAIN_MUSER_LOGIN_Fail");
      EndProgram();
      return;
    }
    ApplyTexts();
    if (!IsPhoneOfCurrentUser()) {
      RestoreDisconnected();
      StartDevice(s.currentDevice, false);
      return;
    }
  }
  const int started = StartDevice(s.currentDevice, true);
  EndTrayAnimation();
  if (started != MEC_ERROR_SUCCESS) {
    // The button is back at Connect; the user learns the attempt failed,
    // and why where the device layer can tell.
    ShowNotice(started == MEC_ERROR_BUSY ? u"MAIN_INFO_LINK_CHANGES_BUSY" : u"MAIN_CONN_FAIL_TITLE_STR");
    return;
  }
  AskPhoneLanguage();
}

void CUIMainDlg::OnPersonalSettings() {
  if (m_pBasicView) m_pBasicView->OnOptions();
}

void CUIMainDlg::OnNetworkSettings() {
  if (m_pBasicView) m_pBasicView->ShowProfileSettings();
}

void CUIMainDlg::OnUpdateSettings() {
  if (m_pBasicView) m_pBasicView->ShowUpdateOptions();
}

void CUIMainDlg::OnBasicView() {
  SetViewButtons(0);
  ShowModuleView(0);
}

void CUIMainDlg::OnAdvanceView() {
  SetViewButtons(1);
  ShowModuleView(1);
}


LRESULT CUIMainDlg::OnModuleInfo(WPARAM wParam, LPARAM) {
  m_stModuleInfo.SetText(CString());
  m_stModuleInfo.UpdateWindow();
  m_bTipRotation = FALSE;
  if (wParam < std::size(kModuleInfoKeys)) {
    m_stModuleInfo.SetText(GetString(kModuleInfoKeys[wParam]));
  } else {
    // The rotation is on before its text shows, so whoever reads the text
    // finds the state that goes with it.
    m_bTipRotation = TRUE;
    m_stModuleInfo.SetText(GetString(kNoModuleInfoKey));
  }
  UpdateTipTimer(IsWindowVisible() != FALSE);
  return 1;
}

LRESULT CUIMainDlg::OnShellDeviceState(WPARAM, LPARAM) {
  ShowLinkState();
  // The phone unplugged, or another program ended the link: the grey icon
  // alone is easily missed while a module's window is in front.
  if (m_bLossToTell.exchange(false) && !m_bQuitting && State().linkState != MEC_ME_STATE_CONNECTED)
    ShowNotice(u"MAIN_INFO_LINK_LOST");
  return 1;
}


