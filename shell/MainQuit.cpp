// The main window's tray menu, minimising, the close button and the quit.
#include <mutex>

#include "platform/controls/paint.h"
#include "platform/controls/shellapi.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/ModuleViews.h"
#include "shell/ProcessDlg.h"
#include "shell/QuitDlgs.h"
#include "shell/ShellState.h"
#include "ui/toolkit/CommonConfig.h"

using namespace shell;

namespace {

constexpr UINT IDR_TRAY_MENU = 152;
constexpr UINT WM_WANLINKER_QUIT = hostmsg::kMsgDialerQuit;
constexpr UINT WM_MMS_EDITOR_QUIT = hostmsg::kMsgComposerQuit;

void RegisterTrayMenu() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::RegisterMenuTemplate(IDR_TRAY_MENU, {{u"Tray",
                                                  0,
                                                  MF_POPUP,
                                                  {{u"Help", 57670}, {u"Home page", 32780}, {u"About", 32779}, {u"Quit", 32785}}}});
  });
}

}  // namespace

void CUIMainDlg::BuildTrayMenu(CMenu& menu) {
  RegisterTrayMenu();
  if (!menu.LoadMenu(IDR_TRAY_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  const struct {
    UINT id;
    LPCWSTR key;
  } items[] = {{57670, u"TRAY_MENU_HELP"}, {32780, u"TRAY_MENU_VISITQEV"}, {32779, u"TRAY_MENU_ABOUT"},
               {32785, u"UI_PUBLIC_QUIT"}};
  for (const auto& item : items) popup->ModifyMenu(item.id, MF_BYCOMMAND | MF_STRING, item.id, GetString(item.key));
  if (GetIniInt(kFeatureSection, u"APP_VISIT_QEV_WEBSITE_OR_NOT", 0) == 0) popup->DeleteMenu(32780, MF_BYCOMMAND);
}

LRESULT CUIMainDlg::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam != IDI_CONNECTED && wParam != IDI_DISCONNECTED) return 0;
  if (lParam == WM_LBUTTONDOWN) {
    BringBack();
    return 0;
  }
  if (lParam != WM_RBUTTONDOWN) return 0;
  CMenu menu;
  BuildTrayMenu(menu);
  CMenu* popup = menu.GetSubMenu(0);
  // A menu that could not be made ignores the press.
  if (!popup) return 0;
  SetForegroundWindow();
  POINT at{};
  ::GetCursorPos(&at);
  popup->TrackPopupMenu(TPM_LEFTBUTTON, at.x, at.y, this);
  return 0;
}

void CUIMainDlg::BringBack() {
  if (!m_pBasicView) return;
  if (PluginModule* plugin = m_pBasicView->m_pCurrentPlugin) {
    HWND window = nullptr;
    plugin->GetWindowHandle(&window, nullptr);
    if (window) {
      plugin->Show();
      return;
    }
    // Its window is gone (another program destroyed it): the main window
    // is the one left to show.
    m_pBasicView->m_pCurrentPlugin = nullptr;
  }
  ShowWindow(SW_SHOWNORMAL);
  SetForegroundWindow();
}

LRESULT CUIMainDlg::OnShowRunning(WPARAM, LPARAM) {
  BringBack();
  return 0;
}

void CUIMainDlg::OnShowHide() {
  if (!IsWindowVisible()) return;
  if (IsIconic()) ShowWindow(SW_RESTORE);
  else PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

// No user presses the button of a window hidden behind a module window: the
// Cancel that ends a dialog another program destroyed on the screen presses
// it. The window stays as the user left it, to come back whole when the
// module window hands it back (its rule would minimise a hidden window,
// which would then come back minimised).
void CUIMainDlg::OnCloseButtonPressed() {
  if (!IsWindowVisible()) return;
  OnCloseButton();
}

void CUIMainDlg::OnCloseButton() {
  if (m_bQuitting) return;
  SetIniFileName(u"\\App.Config.ini");
  if (GetIniInt(kRememberSection, kNoReminderKey, 0) == 0) {
    const int choice = GetIniInt(kRememberSection, kQuitTrayKey, 0);
    if (choice == 1) QuitSequence();
    else if (choice == 0) PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return;
  }
  CQuitOKDlg ask(this);
  ask.m_trayData.cbSize = sizeof ask.m_trayData;
  ask.m_trayData.hWnd = m_hTrayWnd;
  ask.m_trayData.uID = State().linkState == MEC_ME_STATE_CONNECTED ? IDI_CONNECTED : IDI_DISCONNECTED;
  ask.m_pTrayIcon = &m_trayIcon;
  ask.m_bBlinking = m_bBlinkConnected;
  if (ask.DoModal() != IDOK || ask.m_nConfirmed != 1) return;
  if (GetIniInt(kRememberSection, kQuitTrayKey, 0) == 1) {
    QuitSequence();
    return;
  }
  PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CUIMainDlg::OnTrayQuit() {
  if (m_bQuitting) return;
  CQuitHint ask(this);
  ask.DoModal();
  if (ask.m_nQuit == 1) QuitSequence();
}

void CUIMainDlg::QuitSequence() {
  if (m_bQuitting) return;
  m_bQuitting = true;
  // Posted, not sent: the suite does not wait for them to close.
  if (HWND dialer = FindOutsideWindow(kDialerWindowClass, u"DATAREC_FORM_TITLE_STR"))
    ::PostMessageW(dialer, WM_WANLINKER_QUIT, 0, 0);
  if (HWND composer = FindOutsideWindow(kComposerWindowClass, u"UI_MMS_WND_TITLE"))
    ::PostMessageW(composer, WM_MMS_EDITOR_QUIT, 0, 0);
  if (m_nTipTimer) KillTimer(TIMER_TIPS);
  m_nTipTimer = 0;
  StopUpdater();
  // A quit can come while a module switch holds the user in its wait window
  // (the tray and the close button reach the main window under it). The
  // loads the plug-ins' Close stops never close that window, and its modal
  // loop would keep the main window's from ending: it goes with the quit.
  if (m_pBasicView)
    if (CProcessDlg* wait = m_pBasicView->WaitWindow()) wait->EndDialog(IDCANCEL);
  // The plug-ins' loads and sends end before the link and the device layer
  // they use go.
  ClosePlugins();
  if (State().linkState == MEC_ME_STATE_CONNECTED) FacadeLink::Get().Disconnect();
  State().linkState = MEC_ME_STATE_DISCONNECTED;
  // The dial-up launch reads it: never left at 1 by a suite that has gone.
  WriteIniInt(kNetsetSection, kConnectedKey, 0);
  EndTrayAnimation();
  SetTrayIcon(2, IDI_CONNECTED, 0);
  SetTrayIcon(2, IDI_DISCONNECTED, 0);
  EndDialog(IDOK);
  FacadeLink::Get().Shutdown();
}
