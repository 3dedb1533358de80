// Top-level windows of the model as X windows: creation, title, place,
// shape, icon, state, and showing what the model drew.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/controls/paint.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/x11/x11_screen.h"

namespace velmar::x11 {

namespace {

bool TopLevel(HWND hwnd) {
  HWND parent = GetAncestor(hwnd, GA_PARENT);
  return parent == GetDesktopWindow() || !parent;
}

std::u16string ClassName(HWND hwnd) {
  WCHAR cls[64] = {0};
  GetClassNameW(hwnd, cls, 64);
  return cls;
}

// Menus, drop-down lists and tool popups stay out of the window manager's
// hands: they come and go with the pointer.
bool OverrideRedirect(HWND hwnd, DWORD style, DWORD exStyle) {
  auto cls = ClassName(hwnd);
  if (cls == u"#32768" || cls == u"ComboLBox") return true;
  return (style & WS_POPUP) && !(style & WS_CAPTION) && (exStyle & WS_EX_TOOLWINDOW);
}

void SetUtf8Property(Display* d, Window id, Atom property, Atom type, const std::string& value) {
  XChangeProperty(d, id, property, type, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
}

}  // namespace

HWND Screen::HwndOf(Window id) {
  std::lock_guard<std::mutex> g(m);
  auto it = byX.find(id);
  return it == byX.end() ? nullptr : HwndFromValue(it->second);
}

Window Screen::XWindowOf(HWND top) {
  std::lock_guard<std::mutex> g(m);
  auto it = byHwnd.find(HwndValue(top));
  return it == byHwnd.end() ? 0 : it->second.id;
}

void Screen::Sync(HWND hwnd) {
  if (!dpy_ || !hwnd) return;
  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return;
  if (!IsWindow(hwnd) || !TopLevel(hwnd)) {
    Drop(hwnd);
    return;
  }
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  RECT r{};
  GetWindowRect(hwnd, &r);
  int width = std::max<int>(1, r.right - r.left), height = std::max<int>(1, r.bottom - r.top);
  bool visible = (style & WS_VISIBLE) != 0;
  bool iconic = (style & WS_MINIMIZE) != 0;
  std::u16string title = WindowTextOf(hwnd);
  HWND owner = GetWindow(hwnd, GW_OWNER);
  Window ownerId = owner ? XWindowOf(owner) : 0;
  Window root = DefaultRootWindow(dpy_);
  // Another program destroyed its X window and its end is on its way.
  const bool gone = screen::GoneFromScreen(hwnd);

  std::unique_lock<std::mutex> g(m);
  auto it = byHwnd.find(HwndValue(hwnd));
  bool created = false;
  if (it == byHwnd.end()) {
    if (!visible || gone) return;
    XWin w;
    w.hwnd = hwnd;
    w.threadId = tid;
    w.overrideRedirect = OverrideRedirect(hwnd, style, exStyle);
    XSetWindowAttributes a{};
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   KeyReleaseMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask | EnterWindowMask |
                   LeaveWindowMask;
    a.override_redirect = w.overrideRedirect ? True : False;
    // No background: the server leaves exposed parts alone until we copy
    // the window's picture there, so nothing flashes.
    a.background_pixmap = None;
    a.bit_gravity = NorthWestGravity;
    w.id = XCreateWindow(dpy_, root, r.left, r.top, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                         CopyFromParent, InputOutput, CopyFromParent,
                         CWEventMask | CWOverrideRedirect | CWBackPixmap | CWBitGravity, &a);
    Atom protocols[] = {atoms_.wmDeleteWindow, atoms_.netWmPing};
    XSetWMProtocols(dpy_, w.id, protocols, 2);
    std::string program = velmar::ProgramFolder();
    char exe[512] = {0};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string name = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("velmar");
    name = name.substr(name.rfind('/') + 1);
    XClassHint cls{const_cast<char*>(name.c_str()), const_cast<char*>("Velmar")};
    XSetClassHint(dpy_, w.id, &cls);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = iconic ? IconicState : NormalState;
    XSetWMHints(dpy_, w.id, &hints);
    long pidValue = static_cast<long>(getpid());
    XChangeProperty(dpy_, w.id, XInternAtom(dpy_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pidValue), 1);
    long handle = static_cast<long>(HwndValue(hwnd));
    XChangeProperty(dpy_, w.id, atoms_.velmarWindow, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&handle), 1);
    if (ownerId) XSetTransientForHint(dpy_, w.id, ownerId);
    Atom type = w.overrideRedirect ? atoms_.typePopupMenu
                : (exStyle & WS_EX_TOOLWINDOW) ? atoms_.typeUtility
                : ownerId ? atoms_.typeDialog
                          : atoms_.typeNormal;
    XChangeProperty(dpy_, w.id, atoms_.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    it = byHwnd.emplace(HwndValue(hwnd), w).first;
    byX[w.id] = HwndValue(hwnd);
    created = true;
  }
  XWin& w = it->second;
  w.threadId = tid;
  if (created || style != w.style || exStyle != w.exStyle) {
    w.style = style;
    w.exStyle = exStyle;
    // Windows without a caption (skinned ones) draw all they show.
    long motif[5] = {2, 0, (style & WS_CAPTION) ? 1 : 0, 0, 0};
    XChangeProperty(dpy_, w.id, atoms_.motifWmHints, atoms_.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    std::vector<Atom> states;
    if (exStyle & WS_EX_TOPMOST) states.push_back(atoms_.netWmStateAbove);
    if (exStyle & WS_EX_TOOLWINDOW) states.push_back(atoms_.netWmStateSkipTaskbar);
    if (!w.mapped) {
      XChangeProperty(dpy_, w.id, atoms_.netWmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    } else {
      // A mapped window's state is changed by asking the window manager.
      for (Atom s : {atoms_.netWmStateAbove}) {
        bool on = (exStyle & WS_EX_TOPMOST) != 0;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w.id;
        e.xclient.message_type = atoms_.netWmState;
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0;
        e.xclient.data.l[1] = static_cast<long>(s);
        e.xclient.data.l[3] = 1;
        XSendEvent(dpy_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      }
    }
  }
  if (created || title != w.title) {
    w.title = title;
    std::string utf8 = Utf16ToUtf8(title);
    SetUtf8Property(dpy_, w.id, atoms_.netWmName, atoms_.utf8String, utf8);
    XTextProperty tp{};
    char* list[] = {const_cast<char*>(utf8.c_str())};
    if (Xutf8TextListToTextProperty(dpy_, list, 1, XStdICCTextStyle, &tp) == Success) {
      XSetWMName(dpy_, w.id, &tp);
      XFree(tp.value);
    }
  }
  RECT want{r.left, r.top, r.left + width, r.top + height};
  // A place the screen reported is where the X window is, or was: the
  // screen may have moved it on since (a drag, the window manager), so it
  // is never sent back; a place the program gives meanwhile is.
  if (created || (!EqualRect(&want, &w.rect) && !ScreenReported(hwnd, want))) {
    bool sized = (want.right - want.left) != (w.rect.right - w.rect.left) ||
                 (want.bottom - want.top) != (w.rect.bottom - w.rect.top);
    w.rect = want;
    XSizeHints* size = XAllocSizeHints();
    // The model places the client area itself: frames go around it.
    size->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
    size->x = r.left;
    size->y = r.top;
    size->width = width;
    size->height = height;
    size->win_gravity = StaticGravity;
    if (!(style & WS_THICKFRAME)) {
      size->flags |= PMinSize | PMaxSize;
      size->min_width = size->max_width = width;
      size->min_height = size->max_height = height;
    }
    XSetWMNormalHints(dpy_, w.id, size);
    XFree(size);
    if (!created) XMoveResizeWindow(dpy_, w.id, r.left, r.top, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (sized) {
      w.dirty = RECT{0, 0, width, height};
      w.hasDirty = true;
    }
  }
  if (visible && !iconic && (!w.mapped || w.iconic)) {
    if (w.overrideRedirect) XMapRaised(dpy_, w.id);
    else XMapWindow(dpy_, w.id);
    w.mapped = true;
    w.iconic = false;
    w.dirty = RECT{0, 0, width, height};
    w.hasDirty = true;
  } else if (visible && iconic && !w.iconic) {
    // Minimising is the window manager's work; without one (or for a menu it
    // never manages) the window leaves the screen until it is restored.
    if (!w.overrideRedirect && WmSupports(atoms_.netActiveWindow)) {
      if (!w.mapped) XMapWindow(dpy_, w.id);
      XIconifyWindow(dpy_, w.id, DefaultScreen(dpy_));
    } else if (w.mapped) {
      XUnmapWindow(dpy_, w.id);
    }
    w.mapped = true;
    w.iconic = true;
  } else if (!visible && w.mapped) {
    XWithdrawWindow(dpy_, w.id, DefaultScreen(dpy_));
    w.mapped = false;
    w.iconic = false;
  }
  Window id = w.id;
  g.unlock();
  if (created) {
    ApplyShape(id, hwnd);
    ApplyIcon(id, hwnd);
  }
  XFlush(dpy_);
}

void Screen::Drop(HWND hwnd) {
  if (!dpy_) return;
  Window id = 0;
  {
    std::lock_guard<std::mutex> g(m);
    auto it = byHwnd.find(HwndValue(hwnd));
    if (it == byHwnd.end()) return;
    id = it->second.id;
    byX.erase(id);
    byHwnd.erase(it);
  }
  ForgetWindowIc(id);
  if (move.active && move.id == id) move.active = false;
  XDestroyWindow(dpy_, id);
  XFlush(dpy_);
}

void Screen::DestroyedByOthers(Window id) {
  HWND hwnd = nullptr;
  {
    // Forgotten first: a window we destroy ourselves was forgotten before
    // (Drop), so only another client's destruction finds it here, and the
    // window's own destruction below has no X window left to destroy.
    std::lock_guard<std::mutex> g(m);
    auto it = byX.find(id);
    if (it == byX.end()) return;
    hwnd = HwndFromValue(it->second);
    byHwnd.erase(it->second);
    byX.erase(it);
    if (move.active && move.id == id) move.active = false;
  }
  ForgetWindowIc(id);
  // An X window has no life of its own beside the window it shows: one that
  // another client destroyed (xdotool windowclose, a session's clean-up)
  // would leave a window that believes itself on screen, seen by nobody. The
  // window layer ends it as its user's close would, from its thread's
  // dispatch; until then no X window is made for it again.
  screen::WindowGoneFromScreen(hwnd);
}

void Screen::OnZOrderChanged(HWND hwnd) {
  Sync(hwnd);
  if (!TopLevel(hwnd) || GetWindow(hwnd, GW_HWNDFIRST) != hwnd) return;
  if (Window id = XWindowOf(hwnd)) {
    XRaiseWindow(dpy_, id);
    RaiseOwnedAbove(hwnd);
    XFlush(dpy_);
  }
}

// An owned window (a dialog over the main window) stays above its owner, as
// the model keeps it; without a window manager nothing else would put it back
// on top once the owner is raised.
void Screen::RaiseOwnedAbove(HWND owner) {
  std::vector<std::pair<HWND, Window>> shown;
  {
    std::lock_guard<std::mutex> g(m);
    for (const auto& [value, w] : byHwnd)
      if (w.mapped && !w.iconic) shown.emplace_back(w.hwnd, w.id);
  }
  for (const auto& [hwnd, id] : shown) {
    for (HWND o = GetWindow(hwnd, GW_OWNER); o; o = GetWindow(o, GW_OWNER)) {
      if (o != owner) continue;
      XRaiseWindow(dpy_, id);
      break;
    }
  }
}

void Screen::OnFrameChanged(HWND hwnd) {
  Sync(hwnd);
  Window id = XWindowOf(hwnd);
  if (!id) return;
  ApplyShape(id, hwnd);
  ApplyIcon(id, hwnd);
  XFlush(dpy_);
}

// The window region is the X window's outline: outside it the window is
// neither drawn nor hit, so clicks reach what lies below.
void Screen::ApplyShape(Window id, HWND hwnd) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(hwnd, region) == ERROR) {
    XShapeCombineMask(dpy_, id, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> rects;
    for (const RECT& r : gdi::RegionRects(region)) {
      if (r.right <= r.left || r.bottom <= r.top) continue;
      rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                 static_cast<unsigned short>(r.right - r.left),
                                 static_cast<unsigned short>(r.bottom - r.top)});
    }
    XShapeCombineRectangles(dpy_, id, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                            Unsorted);
  }
  DeleteObject(region);
}

void Screen::ApplyIcon(Window id, HWND hwnd) {
  std::vector<long> data;
  for (WPARAM kind : {WPARAM(ICON_BIG), WPARAM(ICON_SMALL)}) {
    HBITMAP icon = nullptr;
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(hwnd, WM_GETICON, kind, 0, SMTO_ABORTIFHUNG, 1000, &result)) icon = reinterpret_cast<HBITMAP>(result);
    gdi::PixelView px{};
    if (!icon || !gdi::BitmapPixels(icon, &px)) continue;
    data.push_back(px.width);
    data.push_back(px.height);
    for (int y = 0; y < px.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(px.data + static_cast<size_t>(y) * px.stride);
      for (int x = 0; x < px.width; ++x) {
        uint32_t p = row[x];
        uint32_t a = px.alpha ? p >> 24 : 255;
        auto un = [a](uint32_t c) { return a == 0 ? 0u : std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
        uint32_t argb = a << 24 | un((p >> 16) & 0xff) << 16 | un((p >> 8) & 0xff) << 8 | un(p & 0xff);
        data.push_back(static_cast<long>(argb));
      }
    }
  }
  if (data.empty()) {
    XDeleteProperty(dpy_, id, atoms_.netWmIcon);
    return;
  }
  XChangeProperty(dpy_, id, atoms_.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

void Screen::SurfaceDrawn(HWND top, const RECT& area) { MarkDirty(top, area); }

void Screen::MarkDirty(HWND top, const RECT& area) {
  std::lock_guard<std::mutex> g(m);
  auto it = byHwnd.find(HwndValue(top));
  if (it == byHwnd.end()) return;
  XWin& w = it->second;
  if (w.hasDirty) UnionRect(&w.dirty, &w.dirty, &area);
  else w.dirty = area;
  w.hasDirty = true;
}

void Screen::OnThreadIdle() { Present(GetCurrentThreadId()); }

// Copies what changed on this thread's windows from their surfaces to the
// screen, once the thread has painted all it had to: the screen never shows
// a half-painted window.
void Screen::Present(DWORD threadId) {
  struct Job {
    HWND hwnd;
    Window id;
    RECT area;
    int width, height;
  };
  std::vector<Job> jobs;
  {
    std::lock_guard<std::mutex> g(m);
    for (auto& [h, w] : byHwnd) {
      if (w.threadId != threadId || !w.hasDirty || !w.mapped || w.iconic) continue;
      jobs.push_back(Job{w.hwnd, w.id, w.dirty, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top});
      w.hasDirty = false;
    }
  }
  if (jobs.empty()) return;
  int screen = DefaultScreen(dpy_);
  Visual* visual = DefaultVisual(dpy_, screen);
  int depth = DefaultDepth(dpy_, screen);
  GC gc = DefaultGC(dpy_, screen);
  for (auto& job : jobs) {
    bool drawn = WithWindowSurface(job.hwnd, [&](HBITMAP surface) {
      gdi::PixelView px{};
      if (!gdi::BitmapPixels(surface, &px)) return;
      RECT a{std::max<LONG>(0, job.area.left), std::max<LONG>(0, job.area.top), std::min<LONG>(px.width, job.area.right),
             std::min<LONG>(px.height, job.area.bottom)};
      if (a.right <= a.left || a.bottom <= a.top) return;
      unsigned w = static_cast<unsigned>(a.right - a.left), h = static_cast<unsigned>(a.bottom - a.top);
      // The surface's rows are 32-bit blue, green, red words: most screens
      // take them as they are; others get each pixel converted.
      bool direct = (depth == 24 || depth == 32) && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
                    visual->blue_mask == 0xff;
      if (direct) {
        XImage* img = XCreateImage(dpy_, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                   reinterpret_cast<char*>(const_cast<unsigned char*>(px.data)),
                                   static_cast<unsigned>(px.width), static_cast<unsigned>(px.height), 32, px.stride);
        if (!img) return;
        img->byte_order = LSBFirst;
        XPutImage(dpy_, job.id, gc, img, a.left, a.top, a.left, a.top, w, h);
        img->data = nullptr;
        XDestroyImage(img);
        return;
      }
      XImage* img = XCreateImage(dpy_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, w, h, 32, 0);
      if (!img) return;
      img->data = static_cast<char*>(calloc(static_cast<size_t>(img->bytes_per_line), h));
      auto place = [](unsigned long mask, unsigned value) {
        if (!mask) return 0ul;
        int shift = __builtin_ctzl(mask);
        unsigned long top = mask >> shift;
        return ((static_cast<unsigned long>(value) * top + 127) / 255) << shift;
      };
      for (unsigned y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(px.data + static_cast<size_t>(a.top + static_cast<LONG>(y)) * px.stride);
        for (unsigned x = 0; x < w; ++x) {
          uint32_t p = row[a.left + static_cast<LONG>(x)];
          XPutPixel(img, static_cast<int>(x), static_cast<int>(y),
                    place(visual->red_mask, (p >> 16) & 0xff) | place(visual->green_mask, (p >> 8) & 0xff) |
                        place(visual->blue_mask, p & 0xff));
        }
      }
      XPutImage(dpy_, job.id, gc, img, 0, 0, a.left, a.top, w, h);
      XDestroyImage(img);
    });
    // Nothing painted yet: the window paints itself first.
    if (!drawn) InvalidateRect(job.hwnd, nullptr, TRUE);
  }
  XFlush(dpy_);
}

void Screen::OnActivated(HWND top) {
  if (FromScreen()) return;
  Window id = XWindowOf(top);
  if (!id) return;
  if (WmSupports(atoms_.netActiveWindow)) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = atoms_.netActiveWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // from an application
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    XRaiseWindow(dpy_, id);
    RaiseOwnedAbove(top);
    XSetInputFocus(dpy_, id, RevertToParent, CurrentTime);
  }
  XFlush(dpy_);
}

}  // namespace velmar::x11
