/*
 * Keeps one notification-area icon through a single NOTIFYICONDATAW record that each operation
 * adjusts and passes to Shell_NotifyIconW. The animation window's timer feeds frames back into
 * that record through ShowFrame, and the re-creation window hides and shows the icon when a new
 * taskbar announces itself. Both windows hold a plain pointer to the icon object, so they must be
 * closed before it goes away. Create must succeed before SetIcon or SetAnimatedIcons can work.
 */
#include "shell/TrayNotifyIcon.h"

#include <algorithm>

#include "platform/controls/menu.h"
#include "platform/controls/paint.h"

namespace {

constexpr UINT_PTR kAnimationTimer = 1;

// The registered number the re-creation window's map answers; set before
// the first such window exists.
UINT g_wmTaskbarCreated = 0;

}  // namespace

// ---------------------------------------------------------------------------
// The animation's timer window

BEGIN_MESSAGE_MAP(CTrayTimerWnd, CFrameWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTrayTimerWnd::CTrayTimerWnd(CTrayNotifyIcon* owner, const HICON* icons, int count, DWORD delayMs)
    : m_pTrayIcon(owner), m_icons(icons, icons + std::max(count, 0)), m_dwDelay(delayMs) {}

int CTrayTimerWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  // SetTimer returns 0 on failure; OnDestroy then has no timer to kill.
  m_nTimerID = SetTimer(kAnimationTimer, m_dwDelay);
  return 0;
}

void CTrayTimerWnd::OnTimer(UINT_PTR id) {
  if (id != m_nTimerID || m_icons.empty()) return;
  // With three icons the index runs 0, 1, 2, 0. It starts at 0 because the owner itself shows the
  // first icon.
  m_nCurrentIconIndex = (m_nCurrentIconIndex + 1) % static_cast<int>(m_icons.size());
  m_pTrayIcon->ShowFrame(m_icons[static_cast<size_t>(m_nCurrentIconIndex)]);
}

void CTrayTimerWnd::OnDestroy() {
  if (m_nTimerID) KillTimer(m_nTimerID);
  m_nTimerID = 0;
  // However it went (closed by its owner or with its thread), the owner no
  // longer points at it.
  if (m_pTrayIcon->m_pTimerWnd == this) m_pTrayIcon->m_pTimerWnd = nullptr;
  CFrameWnd::OnDestroy();
}

// ---------------------------------------------------------------------------
// The re-creation window

BEGIN_MESSAGE_MAP(CTrayRessurectionWnd, CFrameWnd)
ON_REGISTERED_MESSAGE(g_wmTaskbarCreated, &CTrayRessurectionWnd::OnTaskbarCreated)
END_MESSAGE_MAP()

LRESULT CTrayRessurectionWnd::OnTaskbarCreated(WPARAM, LPARAM) {
  // The new tray knows no icon: the one that was showing is added again.
  if (m_pTrayIcon->IsShowing()) {
    // ShowIcon does nothing unless the icon is marked hidden, so hiding comes first. The delete
    // may fail on the new tray; its result is not used.
    m_pTrayIcon->HideIcon();
    m_pTrayIcon->ShowIcon();
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The icon

CTrayNotifyIcon::~CTrayNotifyIcon() {
  // The animation stops first, so no tick can reach the icon while it is being removed.
  StopAnimation();
  CloseResurrectionWindow();
  RemoveIcon();
}

BOOL CTrayNotifyIcon::Create(CWnd* pNotifyWnd, UINT uID, LPCTSTR pszTooltipText, HICON hIcon, UINT nNotifyMessage) {
  if (!pNotifyWnd || !pNotifyWnd->GetSafeHwnd()) return FALSE;
  // A later Create reuses the window made by the first one.
  if (!m_pResurrectionWnd) {
    g_wmTaskbarCreated = velmar::notifyarea::TaskbarCreatedMessage();
    auto* wnd = new CTrayRessurectionWnd(this);
    if (!wnd->Create(nullptr, u"CTrayNotifyIcon Resurrection Notification Window")) {
      delete wnd;
      return FALSE;
    }
    m_pResurrectionWnd = wnd;
  }
  m_pNotificationWnd = pNotifyWnd;
  const DWORD size = sizeof m_NotifyIconData;
  m_NotifyIconData = {};
  m_NotifyIconData.cbSize = size;
  m_NotifyIconData.hWnd = pNotifyWnd->GetSafeHwnd();
  m_NotifyIconData.uID = uID;
  m_NotifyIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_NotifyIconData.uCallbackMessage = nNotifyMessage;
  m_NotifyIconData.hIcon = hIcon;
  size_t n = 0;
  // Stops at index 127 at the latest, which leaves the last element of the 128-character field for
  // the terminator.
  for (; pszTooltipText && pszTooltipText[n] && n < kTipChars; ++n) m_NotifyIconData.szTip[n] = pszTooltipText[n];
  m_NotifyIconData.szTip[n] = 0;
  m_bCreated = Shell_NotifyIconW(NIM_ADD, &m_NotifyIconData);
  m_bHidden = FALSE;
  return m_bCreated;
}

BOOL CTrayNotifyIcon::CreateAnimated(CWnd* pNotifyWnd, UINT uID, LPCTSTR pszTooltipText, const HICON* phIcons,
                                     int nNumIcons, DWORD dwDelay, UINT nNotifyMessage) {
  if (!phIcons || nNumIcons <= 0) return FALSE;
  // The old timer window must close before m_pTimerWnd is overwritten, or it would go on ticking
  // with nothing left to stop it.
  StopAnimation();
  auto* timer = new CTrayTimerWnd(this, phIcons, nNumIcons, dwDelay);
  if (!timer->Create(nullptr, u"CTrayNotifyIcon Animation Notification Window")) {
    delete timer;
    return FALSE;
  }
  m_pTimerWnd = timer;
  BOOL created = Create(pNotifyWnd, uID, pszTooltipText, phIcons[0], nNotifyMessage);
  m_bAnimated = TRUE;
  return created;
}

BOOL CTrayNotifyIcon::SetIcon(HICON hIcon) {
  if (!m_bCreated) return FALSE;
  // Otherwise the next tick would replace the steady icon.
  StopAnimation();
  m_NotifyIconData.uFlags = NIF_ICON;
  m_NotifyIconData.hIcon = hIcon;
  return Shell_NotifyIconW(NIM_MODIFY, &m_NotifyIconData);
}

BOOL CTrayNotifyIcon::SetAnimatedIcons(const HICON* phIcons, int nNumIcons, DWORD dwDelay) {
  // SetIcon does three jobs here: it refuses when no icon was created, ends the running animation
  // and shows the first frame.
  if (!phIcons || nNumIcons <= 0 || !SetIcon(phIcons[0])) return FALSE;
  auto* timer = new CTrayTimerWnd(this, phIcons, nNumIcons, dwDelay);
  if (!timer->Create(nullptr, u"CTrayNotifyIcon Animation Notification Window")) {
    delete timer;
    return FALSE;
  }
  m_pTimerWnd = timer;
  m_bAnimated = TRUE;
  return TRUE;
}

// Called from the timer window's OnTimer, so it cannot go through SetIcon: that would stop the
// animation and destroy the window in the middle of its own handler.
BOOL CTrayNotifyIcon::ShowFrame(HICON hIcon) {
  m_NotifyIconData.uFlags = NIF_ICON;
  m_NotifyIconData.hIcon = hIcon;
  return Shell_NotifyIconW(NIM_MODIFY, &m_NotifyIconData);
}

void CTrayNotifyIcon::StopAnimation() {
  // Closing destroys the window and deletes it.
  if (CTrayTimerWnd* timer = m_pTimerWnd) timer->SendMessage(WM_CLOSE);
  m_pTimerWnd = nullptr;
  m_bAnimated = FALSE;
}

void CTrayNotifyIcon::CloseResurrectionWindow() {
  if (CTrayRessurectionWnd* wnd = m_pResurrectionWnd) {
    // Cleared here because, unlike the timer window, this one does not reset the owner's pointer
    // when destroyed.
    m_pResurrectionWnd = nullptr;
    wnd->SendMessage(WM_CLOSE);
  }
}

void CTrayNotifyIcon::RemoveIcon() {
  if (!m_bCreated) return;
  m_NotifyIconData.uFlags = 0;
  Shell_NotifyIconW(NIM_DELETE, &m_NotifyIconData);
  m_bCreated = FALSE;
}

// Only the tray's copy goes. The record stays, so an icon set while hidden is the one ShowIcon
// brings back.
void CTrayNotifyIcon::HideIcon() {
  if (m_bHidden) return;
  m_NotifyIconData.uFlags = NIF_ICON;
  Shell_NotifyIconW(NIM_DELETE, &m_NotifyIconData);
  m_bHidden = TRUE;
}

void CTrayNotifyIcon::ShowIcon() {
  if (!m_bHidden) return;
  // SetIcon, ShowFrame and HideIcon leave only NIF_ICON set. Without the full flags the icon would
  // return with no tooltip and no callback message.
  m_NotifyIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  Shell_NotifyIconW(NIM_ADD, &m_NotifyIconData);
  m_bHidden = FALSE;
}

LRESULT CTrayNotifyIcon::OnTrayNotification(WPARAM wID, LPARAM lEvent) {
  // The icon's number is also the number of its menu resource, so the two must match.
  if (wID != m_NotifyIconData.uID) return 0;
  CMenu menu;
  if (!menu.LoadMenu(m_NotifyIconData.uID)) return 0;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup || !m_pNotificationWnd) return 0;
  if (lEvent == WM_RBUTTONUP) {
    POINT at{};
    GetCursorPos(&at);
    // A popup menu of a window that is not in the foreground does not close when the user clicks
    // elsewhere.
    m_pNotificationWnd->SetForegroundWindow();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, m_pNotificationWnd);
    // The menu closes properly when the owner next takes a message.
    m_pNotificationWnd->PostMessage(WM_NULL);
  } else if (lEvent == WM_LBUTTONDBLCLK) {
    // Sent, not posted: the command has been handled by the time this returns.
    m_pNotificationWnd->SendMessage(WM_COMMAND, popup->GetMenuItemID(0), 0);
  }
  return 1;
}
