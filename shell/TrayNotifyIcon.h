#pragma once
// CTrayNotifyIcon: one icon in the notification area, which it adds,
// changes, hides, shows and removes, animates by cycling through icons on a
// timer, and adds again by itself when a tray starts anew ("TaskbarCreated").
// Two hidden top-level windows do the timed and the re-creation work; both
// run on the thread that made them (the main window's), where the timer and
// the re-creation message arrive. The main window owns one object for its
// blinking unread-message icon and its steady icon states.
#include <vector>

#include "platform/controls/shellapi.h"
#include "platform/window/mfc.h"

class CTrayNotifyIcon;

// Cycles the owner's icon through its own copy of the icon handles: timer 1
// of the given delay, each tick the next icon (so the first tick shows the
// second one). Closing it (WM_CLOSE) destroys the window and deletes it.
class CTrayTimerWnd : public CFrameWnd {
 public:
  CTrayTimerWnd(CTrayNotifyIcon* owner, const HICON* icons, int count, DWORD delayMs);

 protected:
  int OnCreate(LPCREATESTRUCT cs);
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CTrayNotifyIcon* m_pTrayIcon;
  std::vector<HICON> m_icons;
  DWORD m_dwDelay;
  UINT_PTR m_nTimerID = 0;
  int m_nCurrentIconIndex = 0;
};

// Adds the owner's icon again when a tray starts (if it was showing).
class CTrayRessurectionWnd : public CFrameWnd {
 public:
  explicit CTrayRessurectionWnd(CTrayNotifyIcon* owner) : m_pTrayIcon(owner) {}

 protected:
  LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CTrayNotifyIcon* m_pTrayIcon;
};

class CTrayNotifyIcon : public CObject {
 public:
  static constexpr size_t kTipChars = 127;

  CTrayNotifyIcon() = default;
  ~CTrayNotifyIcon() override;
  CTrayNotifyIcon(const CTrayNotifyIcon&) = delete;
  CTrayNotifyIcon& operator=(const CTrayNotifyIcon&) = delete;

  // Creates the re-creation window, then adds the icon (tip cut to 127
  // characters); non-zero when the add succeeded.
  BOOL Create(CWnd* pNotifyWnd, UINT uID, LPCTSTR pszTooltipText, HICON hIcon, UINT nNotifyMessage);
  // The timer window for `count` icons every `delayMs`, then Create with the
  // first icon.
  BOOL CreateAnimated(CWnd* pNotifyWnd, UINT uID, LPCTSTR pszTooltipText, const HICON* phIcons, int nNumIcons,
                      DWORD dwDelay, UINT nNotifyMessage);
  // A steady icon: ends a running animation. Only once created.
  BOOL SetIcon(HICON hIcon);
  BOOL SetAnimatedIcons(const HICON* phIcons, int nNumIcons, DWORD dwDelay);
  void RemoveIcon();
  void HideIcon();
  void ShowIcon();
  BOOL IsShowing() const { return !m_bHidden; }
  BOOL IsAnimated() const { return m_bAnimated; }
  // The windows doing the work, null when there is none (for tests).
  CTrayTimerWnd* TimerWindow() const { return m_pTimerWnd; }

  // The owner's steps before creating the icon again: stop the animation
  // (its timer window closes) and close the re-creation window.
  void StopAnimation();
  void CloseResurrectionWindow();

  // The callback of the icon: a right-button release opens the first popup
  // of the menu resource numbered as the icon, a left double click sends its
  // first command; 0 for another icon or a missing menu, else 1.
  virtual LRESULT OnTrayNotification(WPARAM wID, LPARAM lEvent);

 private:
  friend class CTrayTimerWnd;
  friend class CTrayRessurectionWnd;
  // The icon alone, for the animation's frames (the animation goes on).
  BOOL ShowFrame(HICON hIcon);

  NOTIFYICONDATAW m_NotifyIconData{};
  BOOL m_bCreated = FALSE;
  BOOL m_bHidden = FALSE;
  CWnd* m_pNotificationWnd = nullptr;
  CTrayTimerWnd* m_pTimerWnd = nullptr;
  CTrayRessurectionWnd* m_pResurrectionWnd = nullptr;
  BOOL m_bAnimated = FALSE;
};
