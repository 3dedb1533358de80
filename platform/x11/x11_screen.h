#pragma once
// The X11 screen: state shared by the files of the screen library. Only
// this library includes Xlib; nothing above platform/ sees this header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/sync.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"

namespace velmar::x11 {

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, wmState, wmTakeFocus, netWmPing;
  Atom netWmName, netWmIcon, netWmState, netWmStateAbove, netWmStateSkipTaskbar, netWmStateHidden;
  Atom netWmWindowType, typeNormal, typeDialog, typePopupMenu, typeUtility;
  Atom netWmMoveResize, netActiveWindow, netWorkArea, netSupported, netCurrentDesktop, netFrameExtents;
  Atom motifWmHints, utf8String, clipboard, targets, text, incr, clipboardProperty, ourClipboard;
  Atom velmarWindow, velmarWake;
};

// One top-level window of the model shown as an X window.
struct XWin {
  Window id = 0;
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  bool overrideRedirect = false;
  bool mapped = false;
  bool iconic = false;
  RECT rect{};  // what the X window was last told or reported
  std::u16string title;
  DWORD style = 0, exStyle = 0;
  RECT dirty{};  // surface area to show at the thread's next idle
  bool hasDirty = false;
};

class Screen : public screen::Backend, public WindowObserver {
 public:
  static Screen* Instance();
  bool Connect(const char* display);
  void Disconnect();
  unsigned long long EventRounds() const { return loopRounds_; }
  Display* dpy() const { return dpy_; }
  const Atoms& atoms() const { return atoms_; }

  // Runs `work` on the event thread (at once when called there), after the
  // work handed over before it; with `wait`, returns once it has run (or the
  // screen stops). A request that waits for an answer about a window
  // another client may destroy meanwhile (an icon's window, the tray's, a
  // clipboard owner's, our own X windows) is made there and only there:
  // while the event thread waits for events, Xlib may hand such a request's
  // error to it instead of to the thread that asked, and the asker's wait
  // then ends as a lost connection, which ends the program. On the event
  // thread the error is the BadWindow the error handler passes over.
  void OnEventThread(std::function<void()> work, bool wait = false);

  // screen::Backend
  void OnThreadIdle() override;
  bool TranslateKey(const MSG& msg, ULONG_PTR extra) override;
  void BeginMove(HWND top, const POINT* pressedAt) override;
  void OnCaptureChanged(HWND capture) override;
  void OnActivated(HWND top) override;
  void OnCursorChanged(HCURSOR cursor) override;

  // WindowObserver
  void OnCreated(HWND hwnd) override { Sync(hwnd); }
  void OnDestroyed(HWND hwnd) override { Drop(hwnd); }
  void OnGeometryChanged(HWND hwnd) override { Sync(hwnd); }
  void OnVisibilityChanged(HWND hwnd) override { Sync(hwnd); }
  void OnZOrderChanged(HWND hwnd) override;
  void OnTextChanged(HWND hwnd) override { Sync(hwnd); }
  void OnFrameChanged(HWND hwnd) override;

  // Drawing ended on a top-level window's surface.
  void SurfaceDrawn(HWND top, const RECT& area);

  // --- windows (windows.cpp)
  void Sync(HWND hwnd);
  void Drop(HWND hwnd);
  // Another client destroyed one of our X windows (DestroyNotify, on the
  // event thread): its window ends as its user's close would end it.
  void DestroyedByOthers(Window id);
  HWND HwndOf(Window id);
  Window XWindowOf(HWND top);
  void RaiseOwnedAbove(HWND owner);
  // Copies the marked parts of this thread's windows to the screen.
  void Present(DWORD threadId);
  void MarkDirty(HWND top, const RECT& area);
  void ApplyShape(Window id, HWND hwnd);
  void ApplyIcon(Window id, HWND hwnd);

  // --- input (input.cpp)
  void HandleInput(XEvent& ev);
  void HandleFocus(XEvent& ev);
  // The input method opens with the first window that takes keys: its
  // start (the locale's compose table) is no part of the program's start.
  void OpenImLocked();
  void StopIm();
  void ForgetWindowIc(Window id);
  bool MoveStep(XEvent& ev);  // a move without a window manager; true when it used the event

  // --- clipboard (clipboard.cpp)
  void InstallClipboard();
  void HandleSelection(XEvent& ev);
  std::optional<std::string> ReadTextPropertyKeep(Window w, Atom property, Atom* typeOut);

  // --- the notification area (tray.cpp): icons docked in the desktop's tray
  void StartTray();
  void StopTray();
  // True when the event was the tray's (an icon window's, the tray's own).
  bool HandleTray(XEvent& ev);

  // --- the screen area (display.cpp)
  void ReadScreenArea();
  bool WmSupports(Atom feature);

  std::mutex m;  // the window maps and per-window state
  std::unordered_map<uint32_t, XWin> byHwnd;
  std::unordered_map<Window, uint32_t> byX;
  Window helper = 0;  // owns our clipboard and receives its answers
  std::string runtimeFolder;

  // Clipboard requests of window threads answered by the event thread.
  std::mutex clipLock;
  std::condition_variable clipCv;
  struct ClipRequest {
    bool done = false;
    bool incr = false;
    std::optional<std::string> text;
  } clip;
  unsigned long clipSerial = 0;

  // A move the screen does itself (no window manager to ask).
  struct Move {
    bool active = false;
    Window id = 0;
    int dx = 0, dy = 0;
  } move;

 private:
  void Loop();
  void Handle(XEvent& ev);
  void RunEventThreadWork();

  Display* dpy_ = nullptr;
  Atoms atoms_{};
  std::thread thread_;
  std::atomic<std::thread::id> eventThread_{};
  std::atomic<bool> stopping_{false};
  std::mutex workLock_;
  std::condition_variable workDone_;
  struct Work {
    std::function<void()> run;
    std::shared_ptr<bool> done;  // set (under workLock_) once it ran or never will
  };
  std::vector<Work> work_;  // for the event thread, in order
  std::atomic<unsigned long long> loopRounds_{0};
  XIM im_ = nullptr;
  bool imOpened_ = false;  // tried once per connection
  std::unordered_map<Window, XIC> ics_;
  std::mutex imLock_;
  std::mutex cursorLock_;
  std::map<unsigned, Cursor> cursors_;
  std::pair<Window, unsigned> lastCursor_{0, 0};

  friend struct InputAccess;
};

// Shows a popup menu and lets the user choose (0: dismissed).
UINT TrackMenu(HMENU menu, POINT at, HWND owner);
// True while the screen itself tells the model about a change.
bool FromScreen();
// True while the model takes in this place of the window from the screen.
bool ScreenReported(HWND hwnd, const RECT& place);
// Keysym to virtual key (0 when none).
UINT VirtualKeyOf(KeySym sym);

}  // namespace velmar::x11
