// The main window's notices: new messages and incoming calls from the device
// layer, the notification sounds, the unread-message blinking of the tray
// icon and the main tray icon itself.
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/controls/paint.h"
#include "platform/controls/shellapi.h"
#include "platform/core/sync.h"
#include "shell/MainDlg.h"
#include "shell/ShellState.h"
#include "shell/SmsNotice.h"
#include "shell/SoundPlayer.h"
#include "ui/options/SoundConfig.h"
#include "ui/toolkit/CommonConfig.h"

using namespace shell;

namespace {

constexpr LPCWSTR kRememberSection = u"REMEMBER_SELECTION_SECTION";
constexpr LPCWSTR kUnreadFlagKey = u"SMS_UNREAD_FLAG ";
constexpr LPCWSTR kUnreadHintKey = u"SMS_UNREAD_HINT ";

// New messages copied on the device layer's thread, waiting for the main
// window's thread to pass them on.
std::mutex g_arrivedLock;
std::deque<std::unique_ptr<ArrivedSms>> g_arrived;

}  // namespace

// ---------------------------------------------------------------------------
// The device layer's callbacks (its notification thread)

void CUIMainDlg::OnSmsArrive(const _MEC_MSG_MESSAGE* message) {
  if (!message) return;
  // Copied before the callback returns; the main window passes it on from
  // its own thread, so the device layer's thread never waits on a window.
  auto copy = std::make_unique<ArrivedSms>(*message);
  std::lock_guard<std::mutex> hold(g_arrivedLock);
  const HWND main = MainWindowHandle();
  if (!main) return;
  g_arrived.push_back(std::move(copy));
  if (!::PostMessageW(main, WM_SHELL_SMS_ARRIVED, 0, 0)) g_arrived.pop_back();
}

LRESULT CUIMainDlg::OnSmsArrived(WPARAM, LPARAM) {
  for (;;) {
    std::unique_ptr<ArrivedSms> sms;
    {
      std::lock_guard<std::mutex> hold(g_arrivedLock);
      if (g_arrived.empty()) return 0;
      sms = std::move(g_arrived.front());
      g_arrived.pop_front();
    }
    CreateNoticeWindows();
    PassOnSms(*sms, SmsReceiversNow());
  }
}

SmsReceivers CUIMainDlg::SmsReceiversNow() const {
  SmsReceivers to;
  if (m_pReceiverDlg) to.newNotice = m_pReceiverDlg->GetSafeHwnd();
  if (m_pFullDlg) to.fullNotice = m_pFullDlg->GetSafeHwnd();
  to.messages = PluginWindow(SLOT_MESSAGES);
  to.conversations = PluginWindow(SLOT_CONVERSATIONS);
  to.main = GetSafeHwnd();
  return to;
}

void CUIMainDlg::OnPhoneArrive() {
  CUIMainDlg* main = MainWindow();
  if (main && main->m_hWnd) ::PostMessageW(main->m_hWnd, WM_SHELL_PHONE_ARRIVE, 0, 0);
}

LRESULT CUIMainDlg::OnPhoneArriveNotice(WPARAM, LPARAM) {
  AfxMessageBox(GetString(u"MAIN_INFO_INCOMING_CALL"), MB_OK);
  return 0;
}

// ---------------------------------------------------------------------------
// Sounds

LRESULT CUIMainDlg::OnSmsSound(WPARAM, LPARAM) {
  PlayEventSound(SOUND_NEW_SMS);
  return 1;
}

void CUIMainDlg::PlayEventSound(int event) {
  if (event < SOUND_CONNECT || event > SOUND_NEW_CALL) return;
  // Read afresh: the options window may have changed it. A missing file
  // leaves every entry on with no path.
  _OPTIONS_RECORD record{};
  options::ReadSoundConfig(&record);
  const _SOUND_ENTRY& entry = record.sounds[event];
  if (entry.nMute != 0) return;
  PlaySoundFile(options::ResolveSoundPath(entry.szPath));
}

// ---------------------------------------------------------------------------
// Unread messages

LRESULT CUIMainDlg::OnUnreadFlag(WPARAM, LPARAM) {
  const int flag = GetIniInt(kRememberSection, kUnreadFlagKey, 0);
  const int hint = GetIniInt(kRememberSection, kUnreadHintKey, 0);
  if (hint == 0) m_bBlinkConnected = m_bBlinkDisconnected = FALSE;
  if (flag == 1 && hint == 1) {
    BlinkTrayIcon();
    return 1;
  }
  const bool connected = State().linkState == MEC_ME_STATE_CONNECTED;
  SetWindowIcons(connected ? IDI_CONNECTED : IDI_DISCONNECTED);
  m_trayIcon.SetIcon(connected ? m_hIconConnected : m_hIconDisconnected);
  m_bBlinkConnected = m_bBlinkDisconnected = FALSE;
  return 1;
}

int CUIMainDlg::BlinkTrayIcon() {
  const bool connected = State().linkState == MEC_ME_STATE_CONNECTED;
  BOOL& blinking = connected ? m_bBlinkConnected : m_bBlinkDisconnected;
  if (blinking) return 1;
  const UINT id = connected ? IDI_CONNECTED : IDI_DISCONNECTED;
  // The animated icon takes the main icon's place under the same id.
  SetTrayIcon(2, id, 0);
  m_trayIcon.StopAnimation();
  m_trayIcon.CloseResurrectionWindow();
  m_trayIcon.RemoveIcon();
  HICON frames[2] = {connected ? m_hIconConnected : m_hIconDisconnected, m_hIconNewMessage};
  m_trayIcon.CreateAnimated(this, id, GetString(u"MAIN_LAB_TITLE_STR"), frames, 2, kTrayBlinkMs, WM_TRAY_NOTIFY);
  blinking = TRUE;
  return 1;
}

void CUIMainDlg::EndTrayAnimation() {
  m_trayIcon.StopAnimation();
  m_trayIcon.CloseResurrectionWindow();
  m_trayIcon.RemoveIcon();
  // Nothing blinks any more: the next unread notice may start it again.
  m_bBlinkConnected = m_bBlinkDisconnected = FALSE;
}

// ---------------------------------------------------------------------------
// The main tray icon

BOOL CUIMainDlg::SetTrayIcon(int operation, UINT id, UINT iconResource) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = m_hTrayWnd;
  data.uID = id;
  if (!data.hWnd) return FALSE;
  if (operation == 2) return Shell_NotifyIconW(NIM_DELETE, &data);
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(iconResource));
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_TRAY_NOTIFY;
  data.hIcon = icon;
  CString tip = GetString(u"MAIN_LAB_TITLE_STR").Left(static_cast<int>(CTrayNotifyIcon::kTipChars));
  std::memcpy(data.szTip, tip.GetString(), static_cast<size_t>(tip.GetLength()) * sizeof(WCHAR));
  BOOL done = Shell_NotifyIconW(operation == 0 ? NIM_ADD : NIM_MODIFY, &data);
  // The tray keeps its own copy.
  if (icon) DestroyIcon(icon);
  return done;
}

void CUIMainDlg::ShowTrayLinkIcon(UINT iconId) {
  SetTrayIcon(2, iconId == IDI_CONNECTED ? IDI_DISCONNECTED : IDI_CONNECTED, 0);
  // Already there: its tip follows the language.
  if (!SetTrayIcon(0, iconId, iconId)) SetTrayIcon(1, iconId, iconId);
}

// ---------------------------------------------------------------------------
// The notice windows

// Those without a window: at the start, and again when another program
// destroyed one, so the next message shows it as before.
void CUIMainDlg::CreateNoticeWindows() {
  if (!m_pReceiverDlg || !m_pReceiverDlg->GetSafeHwnd()) {
    m_pReceiverDlg = std::make_unique<CMessagesPaneReceiverDlg>();
    if (!m_pReceiverDlg->CreateHidden()) m_pReceiverDlg.reset();
  }
  if (!m_pFullDlg || !m_pFullDlg->GetSafeHwnd()) {
    m_pFullDlg = std::make_unique<CMessagesPaneFullDlg>();
    if (!m_pFullDlg->CreateHidden()) m_pFullDlg.reset();
  }
}

void CUIMainDlg::DestroyNoticeWindows() {
  for (CMessageNoticeDlg* dlg : {static_cast<CMessageNoticeDlg*>(m_pReceiverDlg.get()),
                                 static_cast<CMessageNoticeDlg*>(m_pFullDlg.get())})
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
  m_pReceiverDlg.reset();
  m_pFullDlg.reset();
}
