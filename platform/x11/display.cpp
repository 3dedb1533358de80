// The connection to the X server: start and stop, the event thread, the
// screen's size and work area.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <pthread.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>  // program_invocation_short_name
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/controls/clipboard.h"
#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/x11/x11_screen.h"

namespace velmar::x11 {

namespace {

// A request on a window that went away meanwhile is normal between threads;
// Xlib's default would end the program.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The X server is gone for this program: a logout, a server that ended, or
// another client that killed our connection. Xlib calls this on whichever
// thread found out (the event thread, or a window thread drawing) and
// exit()s if it returns. The program ends here instead, with a line on
// stderr and status 1, through quick_exit:
// - exit() would run the static destructors on this thread while the
//   window threads go on using those objects (one that owns a thread ended
//   the program with an abort);
// - the end cannot be handed to the main thread: Xlib holds the display's
//   lock for this thread from here on, so the next thread that touches the
//   screen waits for good, and a program's own quit may ask the user, who
//   sees nothing any more;
// - nothing waits to be saved: stores, settings and traces are written as
//   they change (a store's transaction cut short is rolled back at its next
//   open), and what must not outlive the program (a dial-up link) is ended
//   by its library's at_quick_exit handler.
int DisplayLost(Display* dpy) {
  char line[512];
  const int n = std::snprintf(line, sizeof line, "%s: lost the connection to the X server %s; the program ends\n",
                              program_invocation_short_name, DisplayString(dpy));
  if (n > 0) {
    const size_t size = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
    if (write(STDERR_FILENO, line, size) < 0) {
    }
  }
  std::quick_exit(1);
}

// Xlib writes to its socket without MSG_NOSIGNAL: once the server has
// dropped the connection, the next request would end the program by SIGPIPE
// before DisplayLost could say why. A handler that does nothing turns it
// into EPIPE, which Xlib reports as the lost connection; unlike SIG_IGN it
// is not inherited across exec, so the programs this one starts keep the
// default. A program that chose its own disposition keeps it.
void NoteBrokenPipe(int) {}

void QuietBrokenPipes() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction quiet {};
  quiet.sa_handler = &NoteBrokenPipe;
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &quiet, nullptr);
}

void SurfaceDrawnHook(HWND top, const RECT& area) { Screen::Instance()->SurfaceDrawn(top, area); }

}  // namespace

Screen* Screen::Instance() {
  static auto* s = new Screen();
  return s;
}

bool Screen::Connect(const char* display) {
  if (dpy_) return true;
  XInitThreads();
  // Typed text comes through the input method in UTF-8 whatever the
  // program's locale says.
  const char* ctype = setlocale(LC_CTYPE, nullptr);
  if (!ctype || !strstr(ctype, "UTF-8")) {
    if (!setlocale(LC_CTYPE, "") || !strstr(setlocale(LC_CTYPE, nullptr), "UTF-8")) setlocale(LC_CTYPE, "C.UTF-8");
  }
  QuietBrokenPipes();
  XSetIOErrorHandler(&DisplayLost);
  dpy_ = XOpenDisplay(display);
  if (!dpy_) return false;
  XSetErrorHandler(&IgnoreError);
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(dpy_, True, &detectable);
  struct Named {
    Atom* atom;
    const char* name;
  } names[] = {{&atoms_.wmProtocols, "WM_PROTOCOLS"},
               {&atoms_.wmDeleteWindow, "WM_DELETE_WINDOW"},
               {&atoms_.wmState, "WM_STATE"},
               {&atoms_.wmTakeFocus, "WM_TAKE_FOCUS"},
               {&atoms_.netWmPing, "_NET_WM_PING"},
               {&atoms_.netWmName, "_NET_WM_NAME"},
               {&atoms_.netWmIcon, "_NET_WM_ICON"},
               {&atoms_.netWmState, "_NET_WM_STATE"},
               {&atoms_.netWmStateAbove, "_NET_WM_STATE_ABOVE"},
               {&atoms_.netWmStateSkipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
               {&atoms_.netWmStateHidden, "_NET_WM_STATE_HIDDEN"},
               {&atoms_.netWmWindowType, "_NET_WM_WINDOW_TYPE"},
               {&atoms_.typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
               {&atoms_.typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
               {&atoms_.typePopupMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
               {&atoms_.typeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"},
               {&atoms_.netWmMoveResize, "_NET_WM_MOVERESIZE"},
               {&atoms_.netActiveWindow, "_NET_ACTIVE_WINDOW"},
               {&atoms_.netWorkArea, "_NET_WORKAREA"},
               {&atoms_.netSupported, "_NET_SUPPORTED"},
               {&atoms_.netCurrentDesktop, "_NET_CURRENT_DESKTOP"},
               {&atoms_.netFrameExtents, "_NET_FRAME_EXTENTS"},
               {&atoms_.motifWmHints, "_MOTIF_WM_HINTS"},
               {&atoms_.utf8String, "UTF8_STRING"},
               {&atoms_.clipboard, "CLIPBOARD"},
               {&atoms_.targets, "TARGETS"},
               {&atoms_.text, "TEXT"},
               {&atoms_.incr, "INCR"},
               {&atoms_.clipboardProperty, "_VELMAR_SELECTION"},
               {&atoms_.ourClipboard, "_VELMAR_CLIPBOARD"},
               {&atoms_.velmarWindow, "_VELMAR_WINDOW"},
               {&atoms_.velmarWake, "_VELMAR_WAKE"}};
  for (auto& n : names) *n.atom = XInternAtom(dpy_, n.name, False);
  Window root = DefaultRootWindow(dpy_);
  XSelectInput(dpy_, root, PropertyChangeMask | StructureNotifyMask);
  XSetWindowAttributes wa{};
  wa.event_mask = PropertyChangeMask;
  helper = XCreateWindow(dpy_, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &wa);
  runtimeFolder = velmar::RuntimeFolder();
  ReadScreenArea();
  stopping_ = false;
  thread_ = std::thread([this] {
    eventThread_ = std::this_thread::get_id();
    Loop();
  });
  // Named, so the thread can be told apart from outside (top -H, /proc).
  pthread_setname_np(thread_.native_handle(), "velmar-screen");
  velmar::SetSurfaceDrawnHook(&SurfaceDrawnHook);
  InstallClipboard();
  velmar::SetPopupMenuTracker([](HMENU menu, POINT at, HWND owner) { return TrackMenu(menu, at, owner); });
  AddWindowObserver(this);
  screen::SetBackend(this);
  StartTray();
  // Windows already shown before the screen came appear now.
  EnumWindows(
      [](HWND h, LPARAM) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == GetCurrentProcessId()) {
          Screen::Instance()->Sync(h);
          InvalidateRect(h, nullptr, TRUE);
        }
        return TRUE;
      },
      0);
  return true;
}

void Screen::Disconnect() {
  if (!dpy_) return;
  StopTray();
  screen::SetBackend(nullptr);
  RemoveWindowObserver(this);
  velmar::SetSurfaceDrawnHook(nullptr);
  velmar::SetPopupMenuTracker(nullptr);
  velmar::SetClipboardBridge({});
  // The event thread waits inside Xlib: an event of our own wakes it.
  stopping_ = true;
  XEvent wake{};
  wake.xclient.type = ClientMessage;
  wake.xclient.window = helper;
  wake.xclient.message_type = atoms_.velmarWake;
  wake.xclient.format = 32;
  XSendEvent(dpy_, helper, False, NoEventMask, &wake);
  XFlush(dpy_);
  thread_.join();
  eventThread_ = std::thread::id();
  {
    // Work handed over too late is not done; whoever waits for it goes on.
    std::lock_guard<std::mutex> g(workLock_);
    for (Work& w : work_) *w.done = true;
    work_.clear();
  }
  workDone_.notify_all();
  {
    std::lock_guard<std::mutex> g(m);
    for (auto& [h, w] : byHwnd)
      if (w.id) XDestroyWindow(dpy_, w.id);
    byHwnd.clear();
    byX.clear();
  }
  StopIm();
  {
    std::lock_guard<std::mutex> g(cursorLock_);
    for (auto& [shape, c] : cursors_) XFreeCursor(dpy_, c);
    cursors_.clear();
    lastCursor_ = {0, 0};
  }
  XDestroyWindow(dpy_, helper);
  XCloseDisplay(dpy_);
  dpy_ = nullptr;
  helper = 0;
  screen::SetScreenArea(1920, 1080, RECT{0, 0, 1920, 1040});
}

void Screen::Loop() {
  while (!stopping_) {
    // Xlib's own wait, never one on the socket: a window thread's round trip
    // (or flush) reads whatever events came before its reply into Xlib's
    // queue, where a wait on the socket would not see them until the next
    // event arrived (a paste waited out its time for an answer already
    // read; a drag stopped short of its release). While this thread waits
    // here, Xlib leaves the events to it and wakes it for those another
    // thread read; an idle program still sleeps.
    XEvent first;
    XNextEvent(dpy_, &first);
    if (stopping_) break;
    ++loopRounds_;
    std::vector<XEvent> events;
    XLockDisplay(dpy_);
    // The input method may take keys (composing) for itself.
    if (!XFilterEvent(&first, None)) events.push_back(first);
    while (XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (XFilterEvent(&ev, None)) continue;
      events.push_back(ev);
    }
    XUnlockDisplay(dpy_);
    for (auto& ev : events) Handle(ev);
  }
}

void Screen::OnEventThread(std::function<void()> work, bool wait) {
  if (!dpy_) return;
  if (std::this_thread::get_id() == eventThread_.load()) {
    work();
    return;
  }
  auto done = std::make_shared<bool>(false);
  bool wake;
  {
    std::lock_guard<std::mutex> g(workLock_);
    if (stopping_) return;
    // One wake-up for what piles up before the event thread takes it.
    wake = work_.empty();
    work_.push_back(Work{std::move(work), done});
  }
  if (wake) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = helper;
    e.xclient.message_type = atoms_.velmarWake;
    e.xclient.format = 32;
    XSendEvent(dpy_, helper, False, NoEventMask, &e);
    XFlush(dpy_);
  }
  if (!wait) return;
  std::unique_lock<std::mutex> g(workLock_);
  workDone_.wait(g, [&] { return *done; });
}

void Screen::RunEventThreadWork() {
  std::vector<Work> work;
  {
    std::lock_guard<std::mutex> g(workLock_);
    work.swap(work_);
  }
  for (Work& w : work) {
    w.run();
    std::lock_guard<std::mutex> g(workLock_);
    *w.done = true;
  }
  workDone_.notify_all();
}

void Screen::Handle(XEvent& ev) {
  if (ev.type == ClientMessage && ev.xclient.window == helper && ev.xclient.message_type == atoms_.velmarWake) {
    RunEventThreadWork();
    return;
  }
  if (HandleTray(ev)) return;
  switch (ev.type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case KeyPress:
    case KeyRelease:
    case EnterNotify:
    case LeaveNotify:
      if (ev.type == MotionNotify || ev.type == ButtonRelease) {
        if (MoveStep(ev)) return;
      }
      HandleInput(ev);
      return;
    case FocusIn:
    case FocusOut:
    case ClientMessage:
    case ConfigureNotify:
    case Expose:
    case MapNotify:
    case UnmapNotify:
      if (ev.xany.window == DefaultRootWindow(dpy_)) {
        if (ev.type == ConfigureNotify) ReadScreenArea();
        return;
      }
      HandleFocus(ev);
      return;
    case PropertyNotify:
      if (ev.xproperty.window == DefaultRootWindow(dpy_)) {
        if (ev.xproperty.atom == atoms_.netWorkArea) ReadScreenArea();
        return;
      }
      if (ev.xproperty.window == helper) {
        HandleSelection(ev);
        return;
      }
      HandleFocus(ev);
      return;
    case SelectionRequest:
    case SelectionNotify:
    case SelectionClear:
      HandleSelection(ev);
      return;
    case DestroyNotify:
      DestroyedByOthers(ev.xdestroywindow.window);
      return;
    case MappingNotify:
      // The keyboard layout changed: keys are looked up in the new one.
      XRefreshKeyboardMapping(&ev.xmapping);
      return;
    default: return;
  }
}

void Screen::ReadScreenArea() {
  int screen = DefaultScreen(dpy_);
  int width = DisplayWidth(dpy_, screen), height = DisplayHeight(dpy_, screen);
  RECT work{0, 0, width, height};
  Window root = DefaultRootWindow(dpy_);
  long desktop = 0;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, root, atoms_.netCurrentDesktop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (count == 1 && format == 32) desktop = reinterpret_cast<long*>(data)[0];
    XFree(data);
    data = nullptr;
  }
  if (XGetWindowProperty(dpy_, root, atoms_.netWorkArea, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    auto* v = reinterpret_cast<long*>(data);
    unsigned long at = static_cast<unsigned long>(desktop) * 4;
    if (format == 32 && at + 4 <= count) {
      RECT r{static_cast<LONG>(v[at]), static_cast<LONG>(v[at + 1]), static_cast<LONG>(v[at] + v[at + 2]),
             static_cast<LONG>(v[at + 1] + v[at + 3])};
      if (r.right > r.left && r.bottom > r.top) work = r;
    }
    XFree(data);
  }
  screen::SetScreenArea(width, height, work);
}

bool Screen::WmSupports(Atom feature) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), atoms_.netSupported, 0, 4096, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    auto* v = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || v[i] == feature;
    XFree(data);
  }
  return found;
}

}  // namespace velmar::x11

// The entry points the window layer looks up (velmar::screen::Start).
VELMAR_EXPORT bool VelmarScreenStart(const char* display) { return velmar::x11::Screen::Instance()->Connect(display); }
VELMAR_EXPORT void VelmarScreenStop() { velmar::x11::Screen::Instance()->Disconnect(); }
// How often the event thread has woken, for the test that an idle program sleeps.
VELMAR_EXPORT unsigned long long VelmarScreenEventRounds() { return velmar::x11::Screen::Instance()->EventRounds(); }
