// Pointer and keys from the X server as the window messages of the model:
// hit-testing to the child under the pointer, double clicks, the wheel,
// keys with the characters the keyboard layout and input method make,
// focus, activation, closing, moving and the window manager's states.
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "platform/x11/x11_screen.h"

namespace velmar::x11 {

namespace {

// The characters of each key press, until TranslateMessage posts them.
std::mutex g_textLock;
std::map<ULONG_PTR, std::u16string> g_keyText;
ULONG_PTR g_nextKey = 0;

ULONG_PTR RememberText(std::u16string text) {
  std::lock_guard<std::mutex> g(g_textLock);
  ULONG_PTR id = ++g_nextKey;
  if (!text.empty()) g_keyText[id] = std::move(text);
  // Presses nobody translated (dialog keys) are forgotten after a while.
  while (!g_keyText.empty() && g_keyText.begin()->first + 1024 < id) g_keyText.erase(g_keyText.begin());
  return id;
}

std::u16string TakeText(ULONG_PTR id) {
  std::lock_guard<std::mutex> g(g_textLock);
  auto it = g_keyText.find(id);
  if (it == g_keyText.end()) return {};
  std::u16string t = std::move(it->second);
  g_keyText.erase(it);
  return t;
}

// Set while the screen itself tells the model about a change, so the
// change is not sent back to the screen.
thread_local bool t_fromScreen = false;
// The place of a window the screen reported, while the model takes it.
struct Reported {
  HWND hwnd = nullptr;
  RECT rect{};
};
thread_local Reported t_reported;

struct DoubleClick {
  HWND hwnd = nullptr;
  unsigned button = 0;
  Time time = 0;
  POINT at{};
} g_lastDown;
std::mutex g_clickLock;

WPARAM KeyFlags(unsigned state, unsigned pressed, unsigned released) {
  WPARAM k = 0;
  unsigned held = (state | pressed) & ~released;
  if (held & Button1Mask) k |= MK_LBUTTON;
  if (held & Button2Mask) k |= MK_MBUTTON;
  if (held & Button3Mask) k |= MK_RBUTTON;
  if (state & ShiftMask) k |= MK_SHIFT;
  if (state & ControlMask) k |= MK_CONTROL;
  return k;
}

unsigned ButtonMask(unsigned button) {
  switch (button) {
    case 1: return Button1Mask;
    case 2: return Button2Mask;
    case 3: return Button3Mask;
    default: return 0;
  }
}

bool WantsDoubleClicks(HWND hwnd) {
  WCHAR cls[64] = {0};
  WNDCLASSW wc{};
  return GetClassNameW(hwnd, cls, 64) && GetClassInfoW(nullptr, cls, &wc) && (wc.style & CS_DBLCLKS);
}

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The window the pointer is over and its hit-test code: the front-most
// visible, enabled child at the point that does not answer HTTRANSPARENT.
std::pair<HWND, int> HitTest(HWND hwnd, POINT screen) {
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  if (!(style & WS_VISIBLE)) return {nullptr, 0};
  RECT r{};
  GetWindowRect(hwnd, &r);
  if (!Contains(r, screen)) return {nullptr, 0};
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LONG cs = GetWindowLongW(c, GWL_STYLE);
    if (!(cs & WS_VISIBLE) || (cs & WS_DISABLED)) continue;
    auto hit = HitTest(c, screen);
    if (hit.first) return hit;
  }
  auto ht = static_cast<int>(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)));
  if (ht == HTTRANSPARENT) return {nullptr, 0};
  return {hwnd, ht};
}

// A click on a window that a modal window disables brings that one forward.
HWND EnabledPopupOf(HWND top) {
  struct Find {
    HWND owner;
    HWND found;
  } f{top, nullptr};
  EnumThreadWindows(
      GetWindowThreadProcessId(top, nullptr),
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        if (GetWindow(h, GW_OWNER) == f->owner && IsWindowVisible(h) && IsWindowEnabled(h)) {
          f->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

struct Pointer {
  int type;  // ButtonPress, ButtonRelease, MotionNotify
  unsigned button;
  unsigned state;
  POINT screen;
  Time time;
};

// On the thread of `top` (or of the capture): the pointer event as messages.
void DeliverPointer(HWND top, const Pointer& p) {
  if (p.type == ButtonPress && (p.button == 4 || p.button == 5)) {
    // The wheel turns the window under the pointer, whichever has the
    // focus (a child that does not scroll hands it to its parent); a window
    // that holds the mouse (an open drop-down list) takes it wherever the
    // pointer is.
    HWND target = GetCapture();
    if (!target || !IsWindow(target)) target = HitTest(top, p.screen).first;
    if (!target) {
      target = GetFocus();
      if (target && GetAncestor(target, GA_ROOT) != top) target = nullptr;
    }
    if (!target || !IsWindowEnabled(GetAncestor(target, GA_ROOT))) return;
    int delta = p.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
    screen::PostInputMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(KeyFlags(p.state, 0, 0), static_cast<WORD>(delta)),
                             MAKELPARAM(p.screen.x, p.screen.y), 0);
    return;
  }
  if (p.type != MotionNotify && (p.button < 1 || p.button > 3)) return;
  HWND target = GetCapture();
  int ht = HTCLIENT;
  if (!target || !IsWindow(target)) {
    auto hit = HitTest(top, p.screen);
    target = hit.first;
    ht = hit.second;
  }
  velmar::PointerOver(p.screen, target);
  if (!target) return;
  HWND root = GetAncestor(target, GA_ROOT);
  if (!IsWindowEnabled(root)) {
    if (p.type == ButtonPress) {
      if (HWND popup = EnabledPopupOf(root)) SetForegroundWindow(popup);
      MessageBeep(0);
    }
    return;
  }
  unsigned mask = ButtonMask(p.button);
  WPARAM keys = KeyFlags(p.state, p.type == ButtonPress ? mask : 0, p.type == ButtonRelease ? mask : 0);
  POINT client = p.screen;
  ScreenToClient(target, &client);
  LPARAM clientPos = MAKELPARAM(client.x, client.y);
  LPARAM screenPos = MAKELPARAM(p.screen.x, p.screen.y);
  if (p.type == MotionNotify) {
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(ht, WM_MOUSEMOVE));
    if (ht == HTCLIENT) screen::PostInputMessage(target, WM_MOUSEMOVE, keys, clientPos, 0);
    else screen::PostInputMessage(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(ht), screenPos, 0);
    return;
  }
  static const UINT kClient[3][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                     {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
                                     {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}};
  static const UINT kFrame[3][3] = {{WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK},
                                    {0, 0, 0},
                                    {WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDOWN}};
  int row = static_cast<int>(p.button) - 1;
  int column = p.type == ButtonPress ? 0 : 1;
  if (p.type == ButtonPress) {
    // Activation first, as the window asks.
    if (GetActiveWindow() != root) {
      LRESULT how = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                 MAKELPARAM(ht, kClient[row][0]));
      if (how != 3 /* MA_NOACTIVATE */ && how != 4 /* MA_NOACTIVATEANDEAT */) SetActiveWindow(root);
      if (how == 2 /* MA_ACTIVATEANDEAT */ || how == 4) return;
    }
    std::lock_guard<std::mutex> g(g_clickLock);
    bool again = g_lastDown.hwnd == target && g_lastDown.button == p.button && p.time - g_lastDown.time <= 500 &&
                 std::abs(p.screen.x - g_lastDown.at.x) <= 4 && std::abs(p.screen.y - g_lastDown.at.y) <= 4;
    if (again && (ht != HTCLIENT || WantsDoubleClicks(target))) {
      column = 2;
      g_lastDown = DoubleClick{};
    } else {
      g_lastDown = DoubleClick{target, p.button, p.time, p.screen};
    }
  }
  if (ht == HTCLIENT) {
    screen::PostInputMessage(target, kClient[row][column], keys, clientPos, 0);
  } else if (UINT msg = kFrame[row][column]) {
    screen::PostInputMessage(target, msg, static_cast<WPARAM>(ht), screenPos, 0);
  }
  // A right click asks for the context menu once released.
  if (p.type == ButtonRelease && p.button == 3)
    screen::PostInputMessage(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), screenPos, 0);
}

void DeliverKey(HWND top, bool down, UINT vk, unsigned keycode, bool repeat, bool alt, ULONG_PTR extra) {
  HWND target = GetFocus();
  if (!target || (target != top && !IsChild(top, target))) target = top;
  if (!IsWindowEnabled(GetAncestor(target, GA_ROOT))) return;
  UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt || vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP);
  auto lParam = static_cast<LPARAM>(1u | (keycode & 0xFFu) << 16 | (alt ? 1u << 29 : 0u) |
                                    (repeat || !down ? 1u << 30 : 0u) | (down ? 0u : 1u << 31));
  screen::PostInputMessage(target, msg, vk, lParam, down ? extra : 0);
}

}  // namespace

UINT VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (sym - XK_KP_0));
  switch (sym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return VK_MENU;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior:
    case XK_KP_Prior: return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next: return VK_NEXT;
    case XK_End:
    case XK_KP_End: return VK_END;
    case XK_Home:
    case XK_KP_Home: return VK_HOME;
    case XK_Left:
    case XK_KP_Left: return VK_LEFT;
    case XK_Up:
    case XK_KP_Up: return VK_UP;
    case XK_Right:
    case XK_KP_Right: return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VK_DOWN;
    case XK_Insert:
    case XK_KP_Insert: return VK_INSERT;
    case XK_Delete:
    case XK_KP_Delete: return VK_DELETE;
    case XK_Super_L: return VK_LWIN;
    case XK_Super_R: return VK_RWIN;
    case XK_Menu: return VK_APPS;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_semicolon: return VK_OEM_1;
    case XK_equal: return VK_OEM_PLUS;
    case XK_comma: return VK_OEM_COMMA;
    case XK_minus: return VK_OEM_MINUS;
    case XK_period: return VK_OEM_PERIOD;
    case XK_slash: return VK_OEM_2;
    case XK_grave: return VK_OEM_3;
    case XK_bracketleft: return VK_OEM_4;
    case XK_backslash: return VK_OEM_5;
    case XK_bracketright: return VK_OEM_6;
    case XK_apostrophe: return VK_OEM_7;
    default: return 0;
  }
}

// ---------------------------------------------------------------- input method

void Screen::OpenImLocked() {
  imOpened_ = true;
  XSetLocaleModifiers("");
  im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
  if (!im_) {
    // No input method server: Xlib's own composing still works.
    XSetLocaleModifiers("@im=none");
    im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
  }
}

void Screen::StopIm() {
  std::lock_guard<std::mutex> g(imLock_);
  for (auto& [id, ic] : ics_) XDestroyIC(ic);
  ics_.clear();
  if (im_) XCloseIM(im_);
  im_ = nullptr;
  imOpened_ = false;
}

void Screen::ForgetWindowIc(Window id) {
  std::lock_guard<std::mutex> g(imLock_);
  auto it = ics_.find(id);
  if (it == ics_.end()) return;
  XDestroyIC(it->second);
  ics_.erase(it);
}

// A window's input context with the lock held: the window's thread may
// destroy the window (and its context) while the event thread still uses it.
struct HeldIc {
  std::unique_lock<std::mutex> hold;
  XIC ic = nullptr;
  bool made = false;  // made for this event
};

// The input method opens, and a window gets its context, at the window's
// first key: opening it reads the locale's whole compose table, work the
// start of a program need not wait for.
struct InputAccess {
  static HeldIc IcFor(Screen& s, Window id, bool make) {
    HeldIc held{std::unique_lock<std::mutex>(s.imLock_)};
    auto it = s.ics_.find(id);
    if (it != s.ics_.end()) {
      held.ic = it->second;
      return held;
    }
    if (!make) return held;
    if (!s.imOpened_) s.OpenImLocked();
    if (!s.im_) return held;
    held.ic = XCreateIC(s.im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, id, XNFocusWindow,
                        id, nullptr);
    if (!held.ic) return held;
    s.ics_[id] = held.ic;
    held.made = true;
    // Its window has the focus: it is taking keys.
    XSetICFocus(held.ic);
    return held;
  }
};

// ---------------------------------------------------------------- events

void Screen::HandleInput(XEvent& ev) {
  HWND top = HwndOf(ev.xany.window);
  if (!top) return;
  switch (ev.type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify: {
      Pointer p{};
      p.type = ev.type;
      if (ev.type == MotionNotify) {
        p.state = ev.xmotion.state;
        p.screen = POINT{ev.xmotion.x_root, ev.xmotion.y_root};
        p.time = ev.xmotion.time;
      } else {
        p.button = ev.xbutton.button;
        p.state = ev.xbutton.state;
        p.screen = POINT{ev.xbutton.x_root, ev.xbutton.y_root};
        p.time = ev.xbutton.time;
      }
      // With the mouse captured, its thread hears the pointer.
      HWND capture = GetCapture();
      HWND runOn = capture && IsWindow(capture) ? capture : top;
      screen::RunOnWindowThread(runOn, [top, p] { DeliverPointer(top, p); });
      return;
    }
    case LeaveNotify: {
      // Off to another client's window or the desktop: no motion of ours
      // follows, so a window that tracks the pointer (a hover frame) hears
      // that it left now. Grabs and moves into our own child windows are
      // no leaving.
      if (ev.xcrossing.mode != NotifyNormal || ev.xcrossing.detail == NotifyInferior) return;
      POINT at{ev.xcrossing.x_root, ev.xcrossing.y_root};
      screen::RunOnWindowThread(top, [at] { velmar::PointerOver(at, nullptr); });
      return;
    }
    case KeyPress:
    case KeyRelease: {
      static std::set<unsigned> down;  // the event thread's own
      unsigned keycode = ev.xkey.keycode;
      KeySym base = XLookupKeysym(&ev.xkey, 0);
      KeySym sym = NoSymbol;
      std::u16string text;
      if (ev.type == KeyPress) {
        char buf[64];
        int len = 0;
        if (HeldIc held = InputAccess::IcFor(*this, ev.xkey.window, true); held.ic) {
          // The key went past the input method before it was open: it
          // sees it now (the first key may begin a composed character).
          if (held.made && XFilterEvent(&ev, None)) return;
          Status status = 0;
          len = Xutf8LookupString(held.ic, &ev.xkey, buf, sizeof buf - 1, &sym, &status);
          if (status == XBufferOverflow || status == XLookupNone) len = 0;
          if (status == XLookupKeySym) len = 0;
          if (len > 0) text = Utf8ToUtf16(std::string(buf, static_cast<size_t>(len)));
        } else {
          len = XLookupString(&ev.xkey, buf, sizeof buf - 1, &sym, nullptr);
          for (int i = 0; i < len; ++i) text.push_back(static_cast<unsigned char>(buf[i]));  // Latin-1
        }
        // Delete types nothing, as on the desktop the suite was made for.
        std::erase(text, u'\x7f');
      }
      UINT vk = VirtualKeyOf(base);
      if (!vk) vk = VirtualKeyOf(sym);
      if (!vk && text.empty()) return;
      bool repeat = ev.type == KeyPress && down.count(keycode);
      if (ev.type == KeyPress) down.insert(keycode);
      else down.erase(keycode);
      bool alt = (ev.xkey.state & Mod1Mask) && !(ev.xkey.state & ControlMask) && vk != VK_MENU;
      if (vk == VK_MENU && ev.type == KeyPress) alt = true;
      ULONG_PTR extra = ev.type == KeyPress ? RememberText(std::move(text)) : 0;
      bool press = ev.type == KeyPress;
      screen::RunOnWindowThread(top, [top, press, vk, keycode, repeat, alt, extra] {
        DeliverKey(top, press, vk, keycode, repeat, alt, extra);
      });
      return;
    }
    default: return;
  }
}

bool Screen::TranslateKey(const MSG& msg, ULONG_PTR extra) {
  std::u16string text = TakeText(extra);
  if (text.empty()) return false;
  UINT kind = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  for (char16_t c : text) PostMessageW(msg.hwnd, kind, c, msg.lParam & 0xFFFFFF);
  return true;
}

void Screen::HandleFocus(XEvent& ev) {
  HWND top = HwndOf(ev.xany.window);
  if (!top) return;
  switch (ev.type) {
    case FocusIn: {
      if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab || ev.xfocus.detail == NotifyPointer) return;
      if (HeldIc held = InputAccess::IcFor(*this, ev.xfocus.window, false); held.ic) XSetICFocus(held.ic);
      screen::RunOnWindowThread(top, [top] {
        if (!IsWindowEnabled(top)) {
          // The window a modal window disables hands the focus on.
          if (HWND popup = EnabledPopupOf(top)) SetForegroundWindow(popup);
          return;
        }
        if (GetActiveWindow() == top) return;
        t_fromScreen = true;
        SetActiveWindow(top);
        t_fromScreen = false;
      });
      return;
    }
    case FocusOut:
      if (HeldIc held = InputAccess::IcFor(*this, ev.xfocus.window, false); held.ic) XUnsetICFocus(held.ic);
      return;
    case ClientMessage:
      if (ev.xclient.message_type == atoms_.wmProtocols) {
        auto what = static_cast<Atom>(ev.xclient.data.l[0]);
        if (what == atoms_.wmDeleteWindow) {
          // The window manager's close button: the window decides, as with
          // the close box of its own frame.
          screen::RunOnWindowThread(top, [top] {
            if (IsWindowEnabled(top)) PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            else if (HWND popup = EnabledPopupOf(top)) SetForegroundWindow(popup);
          });
        } else if (what == atoms_.netWmPing) {
          XEvent reply = ev;
          reply.xclient.window = DefaultRootWindow(dpy_);
          XSendEvent(dpy_, reply.xclient.window, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
          XFlush(dpy_);
        }
      }
      return;
    case ConfigureNotify: {
      int x = ev.xconfigure.x, y = ev.xconfigure.y;
      if (!ev.xconfigure.send_event) {
        Window child;
        XTranslateCoordinates(dpy_, ev.xconfigure.window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
      }
      RECT now{x, y, x + ev.xconfigure.width, y + ev.xconfigure.height};
      {
        std::lock_guard<std::mutex> g(m);
        auto it = byHwnd.find(HwndValue(top));
        if (it == byHwnd.end()) return;
        it->second.rect = now;
      }
      screen::RunOnWindowThread(top, [top, now] {
        RECT r{};
        GetWindowRect(top, &r);
        if (EqualRect(&r, &now)) return;
        t_reported = Reported{top, now};
        SetWindowPos(top, nullptr, now.left, now.top, now.right - now.left, now.bottom - now.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        t_reported = Reported{};
      });
      return;
    }
    case Expose: {
      RECT area{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height};
      MarkDirty(top, area);
      // Wakes the window's thread, which shows the area when it is idle.
      screen::RunOnWindowThread(top, [] {});
      return;
    }
    case PropertyNotify: {
      if (ev.xproperty.atom != atoms_.wmState) return;
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      long state = 0;
      if (XGetWindowProperty(dpy_, ev.xproperty.window, atoms_.wmState, 0, 2, False, atoms_.wmState, &type, &format,
                             &count, &after, &data) == Success &&
          data) {
        if (count >= 1 && format == 32) state = reinterpret_cast<long*>(data)[0];
        XFree(data);
      }
      bool iconic = state == IconicState;
      {
        std::lock_guard<std::mutex> g(m);
        auto it = byHwnd.find(HwndValue(top));
        if (it == byHwnd.end() || it->second.iconic == iconic || (state != IconicState && state != NormalState)) return;
        it->second.iconic = iconic;
        if (!iconic) {
          it->second.dirty = RECT{0, 0, it->second.rect.right - it->second.rect.left,
                                  it->second.rect.bottom - it->second.rect.top};
          it->second.hasDirty = true;
        }
      }
      // Minimised or restored by the window manager: the window hears it
      // as from its own system menu, with the size message that follows.
      screen::RunOnWindowThread(top, [top, iconic] {
        if ((IsIconic(top) != FALSE) != iconic) PostMessageW(top, WM_SYSCOMMAND, iconic ? SC_MINIMIZE : SC_RESTORE, 0);
      });
      return;
    }
    default: return;
  }
}

// ---------------------------------------------------------------- moving

void Screen::BeginMove(HWND top, const POINT* pressedAt) {
  Window id = XWindowOf(top);
  if (!id) return;
  Window rootOut, childOut;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  // Asked of the root window, which no client destroys; our own window may
  // be gone already (see OnEventThread).
  XQueryPointer(dpy_, DefaultRootWindow(dpy_), &rootOut, &childOut, &rx, &ry, &wx, &wy, &mask);
  // The button was let go before the window heard of the press.
  if (!(mask & Button1Mask)) return;
  if (WmSupports(atoms_.netWmMoveResize)) {
    // After any grab handed to the event thread before it.
    OnEventThread([this, id, rx, ry] {
      XUngrabPointer(dpy_, CurrentTime);
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = id;
      e.xclient.message_type = atoms_.netWmMoveResize;
      e.xclient.format = 32;
      e.xclient.data.l[0] = rx;
      e.xclient.data.l[1] = ry;
      e.xclient.data.l[2] = 8;  // move
      e.xclient.data.l[3] = Button1;
      e.xclient.data.l[4] = 1;
      XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      XFlush(dpy_);
    });
    return;
  }
  // No window manager to ask: the window follows the pointer until the
  // button is let go.
  RECT r{};
  GetWindowRect(top, &r);
  {
    std::lock_guard<std::mutex> g(m);
    const POINT grab = pressedAt ? *pressedAt : POINT{rx, ry};
    move = Move{true, id, grab.x - r.left, grab.y - r.top};
  }
  // A grab answers whether it took the pointer: asked where a window gone
  // meanwhile is an error passed over, and in force when this returns.
  OnEventThread(
      [this, id] {
        XGrabPointer(dpy_, id, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
                     CurrentTime);
        XFlush(dpy_);
      },
      true);
}

bool Screen::MoveStep(XEvent& ev) {
  Move now;
  {
    std::lock_guard<std::mutex> g(m);
    now = move;
    if (now.active && ev.type == ButtonRelease) move.active = false;
  }
  if (!now.active) return false;
  int rx = ev.type == MotionNotify ? ev.xmotion.x_root : ev.xbutton.x_root;
  int ry = ev.type == MotionNotify ? ev.xmotion.y_root : ev.xbutton.y_root;
  XMoveWindow(dpy_, now.id, rx - now.dx, ry - now.dy);
  if (ev.type == ButtonRelease) XUngrabPointer(dpy_, CurrentTime);
  XFlush(dpy_);
  // The model learns the place from the ConfigureNotify that follows; the
  // release still reaches the window that was pressed.
  return ev.type == MotionNotify;
}

// ---------------------------------------------------------------- capture and pointer

void Screen::OnCaptureChanged(HWND capture) {
  Window id = 0;
  if (capture) {
    id = XWindowOf(GetAncestor(capture, GA_ROOT));
    if (!id) return;
  }
  // As the move's grab: on the event thread, in force (or ended) when this
  // returns, in order with the grabs before it.
  OnEventThread(
      [this, id] {
        if (id)
          XGrabPointer(dpy_, id, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                       GrabModeAsync, None, None, CurrentTime);
        else
          XUngrabPointer(dpy_, CurrentTime);
        XFlush(dpy_);
      },
      true);
}

void Screen::OnCursorChanged(HCURSOR cursor) {
  auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(cursor));
  unsigned shape = XC_left_ptr;
  switch (id) {
    case 32513: shape = XC_xterm; break;
    case 32514: shape = XC_watch; break;
    case 32515: shape = XC_crosshair; break;
    case 32646: shape = XC_fleur; break;
    case 32648: shape = XC_X_cursor; break;
    case 32649: shape = XC_hand2; break;
    default: break;
  }
  HWND active = GetActiveWindow();
  Window w = active ? XWindowOf(active) : 0;
  if (!w) return;
  std::lock_guard<std::mutex> g(cursorLock_);
  auto it = cursors_.find(shape);
  if (it == cursors_.end()) it = cursors_.emplace(shape, XCreateFontCursor(dpy_, shape)).first;
  if (lastCursor_ == std::make_pair(w, shape)) return;
  lastCursor_ = {w, shape};
  XDefineCursor(dpy_, w, it->second);
  XFlush(dpy_);
}

}  // namespace velmar::x11

namespace velmar::x11 {
bool FromScreen() { return t_fromScreen; }
bool ScreenReported(HWND hwnd, const RECT& place) {
  return t_reported.hwnd == hwnd && EqualRect(&t_reported.rect, &place);
}
}  // namespace velmar::x11
