// Visibility, geometry, z-order, focus and activation, painting.
#include <algorithm>
#include <mutex>

#include "platform/core/sync.h"
#include "platform/window/internal.h"

namespace velmar::wm {
// The members start out null, and the painting functions at the end test each one before calling
// it. The reference is writable, so a provider is installed by assigning to it.
DcProvider& CurrentDcProvider() {
  static DcProvider p{};
  return p;
}
}  // namespace velmar::wm

using namespace velmar;
using namespace velmar::wm;

namespace {
const DcProvider& Dc() { return CurrentDcProvider(); }
}  // namespace

// ---------------------------------------------------------------------------
// Visibility, state, geometry, z-order

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  // Every command but SW_HIDE counts as showing, minimising included: a minimised window keeps
  // WS_VISIBLE.
  bool show = cmd != SW_HIDE;
  bool wasVisible, sizeChange = false;
  WPARAM sizeKind = SIZE_RESTORED;
  RECT oldRect;
  uint32_t parent;
  {
    std::lock_guard<std::mutex> g(S().m);
    oldRect = w->rect;
    parent = w->parent;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    DWORD before = w->style;
    switch (cmd) {
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
      case SW_FORCEMINIMIZE:
        w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
        sizeKind = SIZE_MINIMIZED;
        break;
      case SW_SHOWMAXIMIZED:
        w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
        sizeKind = SIZE_MAXIMIZED;
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
        break;
      // Plain showing and hiding leave the minimised and maximised bits alone, so a maximised
      // window that was hidden comes back maximised.
      default:
        break;
    }
    // The XOR keeps only the bits that changed. Maximising a window that is already maximised
    // gives 0, and no WM_SIZE follows.
    sizeChange = ((before ^ w->style) & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
  }
  // Sent before WS_VISIBLE changes, so the handler still sees the old state, and outside the lock,
  // because handlers call functions that take S().m themselves.
  if (show != wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The handler may have destroyed the window, so it is looked up again.
  if (!Find(hwnd)) return wasVisible;
  {
    std::lock_guard<std::mutex> g(S().m);
    if (show) w->style |= WS_VISIBLE;
    else w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  }
  // What becomes visible paints, the window and then every visible child:
  // the children kept their own visibility while it was hidden, but the
  // window's own painting covers their place on the surface.
  if (show && !wasVisible) InvalidateRect(hwnd, nullptr, TRUE);
  if (sizeChange) {
    // Minimising and maximising change only the style here, not the stored rectangle, so WM_SIZE
    // reports the current client size.
    RECT r{};
    GetClientRect(hwnd, &r);
    SendMessageW(hwnd, WM_SIZE, sizeKind, MAKELPARAM(r.right, r.bottom));
  }
  if (show != wasVisible) {
    if (show) {
      if (auto q = QueueOf(w->threadId)) q->Wake();
    } else if (parent) {
      // A child's rectangle is kept in its parent's client coordinates, so the old one can be
      // passed on without conversion.
      InvalidateUncovered(parent, oldRect);
    }
  }
  // Minimising and restoring a shown window change what the screen shows as
  // much as hiding it: the screen hears of both, or a window the user
  // minimised would stay up, and one the window manager minimised could not
  // be brought back.
  if (show != wasVisible || sizeChange) {
    if (!parent) ipc::PublishTopLevel();
    NotifyObservers([&](WindowObserver* o) { o->OnVisibilityChanged(hwnd); });
  }
  // Only top-level windows are activated, and only by these commands. SW_SHOWNA and the minimising
  // commands show a window without taking the activation.
  bool activate = !parent && show &&
                  (cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_SHOWMAXIMIZED ||
                   cmd == SW_SHOWDEFAULT);
  if (activate) SetActiveWindow(hwnd);
  // A hidden window must not stay the active one of its thread. The field is cleared directly,
  // without WM_ACTIVATE.
  if (!show) {
    if (auto q = QueueOf(w->threadId)) {
      std::lock_guard<std::mutex> g(q->m);
      if (q->active == w->handle) q->active = 0;
    }
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  if (auto w = Find(hwnd)) {
    std::lock_guard<std::mutex> g(S().m);
    return VisibleLocked(*w);
  }
  if (auto f = ipc::LookupForeign(V(hwnd))) return f->visible;
  return FALSE;
}

BOOL IsIconic(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MINIMIZE) ? TRUE : FALSE; }
BOOL IsZoomed(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE; }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> g(S().m);
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else w->style |= WS_DISABLED;
  }
  // With enable set and the window not disabled, both sides are false: nothing changes and no
  // message goes out. The return value tells whether the window was disabled before, not whether
  // the call worked.
  if (wasDisabled == !enable) return wasDisabled;
  // A disabled window should not keep the keyboard, so it gives up the focus before it hears
  // WM_ENABLE.
  if (!enable && GetFocus() == hwnd) SetFocus(nullptr);
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  NotifyObservers([&](WindowObserver* o) { o->OnVisibilityChanged(hwnd); });
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> g(S().m);
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  bool moved = false, sized = false, zorder = false, shownChild = false;
  RECT r, now;
  uint32_t parent;
  {
    std::lock_guard<std::mutex> g(S().m);
    r = w->rect;
    parent = w->parent;
    shownChild = w->parent && VisibleLocked(*w);
    // Clamping comes before the comparisons below, so repeating a request that lies beyond the
    // limit does not count as another move.
    x = ClampPosition(x);
    y = ClampPosition(y);
    cx = ClampSize(cx);
    cy = ClampSize(cy);
    if (!(flags & SWP_NOMOVE)) {
      moved = r.left != x || r.top != y;
      // A move keeps the size: {10,10,110,60} moved to 30,40 becomes {30,40,130,90}. The size step
      // then works from the new left and top.
      w->rect = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
      sized = (r.right - r.left) != cx || (r.bottom - r.top) != cy;
      w->rect.right = w->rect.left + cx;
      w->rect.bottom = w->rect.top + cy;
    }
    // Giving up a topmost place the window does not have leaves it where it
    // is (a window that does so whenever it is deactivated must not jump in
    // front of the window that took the activation).
    const bool keepPlace = insertAfter == HWND_NOTOPMOST && !w->parent && !(w->exStyle & WS_EX_TOPMOST);
    if (!(flags & SWP_NOZORDER) && !keepPlace) {
      if (insertAfter == HWND_TOPMOST && !w->parent) w->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST && !w->parent) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
      // A window cannot be linked behind itself; such a request leaves the order alone.
      if (V(insertAfter) != w->handle) {
        LinkLocked(*w, insertAfter);
        zorder = true;
      }
    }
    // A new size makes the whole window repaint. A mere move does so only for a visible child,
    // whose pixels lie on its parent's area.
    if ((sized || (moved && shownChild)) && !(flags & SWP_NOREDRAW)) {
      w->invalid = true;
      w->erase = true;
      w->update = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    }
    now = w->rect;
  }
  // A child that moved or shrank uncovers part of its parent.
  if (shownChild && (moved || sized) && !(flags & SWP_NOREDRAW)) {
    InvalidateUncovered(parent, r);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // Messages and observers come after the lock is released, since they may call back into this
  // code. They use the copy in now, so they report this call's geometry even if a handler moves
  // the window again.
  if (moved) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (sized) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(now.right - now.left, now.bottom - now.top));
  if (moved || sized) NotifyObservers([&](WindowObserver* o) { o->OnGeometryChanged(hwnd); });
  if (zorder) NotifyObservers([&](WindowObserver* o) { o->OnZOrderChanged(hwnd); });
  // Showing comes after the geometry has been set, so the window first appears in its new place.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (!(flags & SWP_NOACTIVATE) && !parent && !(flags & SWP_HIDEWINDOW) && IsWindowVisible(hwnd))
    SetActiveWindow(hwnd);
  return TRUE;
}

// SWP_NOACTIVATE is not passed, so raising a visible top-level window also activates it.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (V(hwnd) == kDesktop) {
    std::lock_guard<std::mutex> g(S().m);
    *rect = RECT{0, 0, S().screen.cx, S().screen.cy};
    return TRUE;
  }
  auto w = Find(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> g(S().m);
  // A child's stored rectangle is relative to its parent, so only its size is used; the position
  // comes from the computed screen origin.
  POINT o = ScreenOriginLocked(*w);
  *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (V(hwnd) == kDesktop) {
    std::lock_guard<std::mutex> g(S().m);
    *rect = RECT{0, 0, S().screen.cx, S().screen.cy};
    return TRUE;
  }
  // No frame is subtracted, so the client area is as large as the window itself.
  auto w = Find(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> g(S().m);
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

namespace {
bool Origin(HWND hwnd, POINT& o) {
  // A null handle means the screen, whose origin is 0,0. This lets MapWindowPoints convert to and
  // from screen coordinates.
  if (!hwnd || V(hwnd) == kDesktop) {
    o = POINT{0, 0};
    return true;
  }
  auto w = Find(hwnd);
  if (!w) return false;
  std::lock_guard<std::mutex> g(S().m);
  o = ScreenOriginLocked(*w);
  return true;
}
}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  POINT o;
  if (!pt || !Origin(hwnd, o)) return FALSE;
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  POINT o;
  if (!pt || !Origin(hwnd, o)) return FALSE;
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a, b;
  if (!Origin(from, a) || !Origin(to, b)) return 0;
  // With origins of 100,50 and 30,20 the offset is 70,30, so the point 5,5 becomes 75,35. The
  // offset is also the return value, dx in the low word and dy in the high word; windows sharing
  // an origin return 0, as a failure does.
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(dx, dy);
}

namespace {
// The right and bottom edges lie outside: a rectangle from 0 to 10 contains 9 but not 10. Two
// windows side by side therefore never both claim a point.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Deepest visible window at a point given in `parent`'s client coordinates (S().m held).
uint32_t DeepestLocked(uint32_t handle, POINT p) {
  auto w = FindLocked(handle);
  if (!w) return 0;
  // The first hit wins, so the list has to run from front to back. The point is shifted at each
  // level: 50,40 inside a child at 30,10 becomes 20,30.
  for (auto c : w->children) {
    auto cw = FindLocked(c);
    if (!cw || !(cw->style & WS_VISIBLE) || !Contains(cw->rect, p)) continue;
    return DeepestLocked(c, POINT{p.x - cw->rect.left, p.y - cw->rect.top});
  }
  return handle;
}
}  // namespace

HWND WindowFromPoint(POINT pt) {
  std::lock_guard<std::mutex> g(S().m);
  for (auto h : S().topLevel) {
    auto w = FindLocked(h);
    if (!w || !(w->style & WS_VISIBLE) || !Contains(w->rect, pt)) continue;
    return H(DeepestLocked(h, POINT{pt.x - w->rect.left, pt.y - w->rect.top}));
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  // Only direct children are tested, and hidden ones count as well. A point outside the parent
  // gives null, and one that no child covers gives the parent.
  std::lock_guard<std::mutex> g(S().m);
  auto p = FindLocked(V(parent));
  if (!p) return nullptr;
  RECT client{0, 0, p->rect.right - p->rect.left, p->rect.bottom - p->rect.top};
  if (!Contains(client, pt)) return nullptr;
  for (auto c : p->children)
    if (auto cw = FindLocked(c); cw && Contains(cw->rect, pt)) return H(c);
  return parent;
}

int GetSystemMetrics(int index) {
  SIZE screen;
  RECT work;
  {
    std::lock_guard<std::mutex> g(S().m);
    screen = S().screen;
    work = S().workArea;
  }
  switch (index) {
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    // Scroll bars of the classic look; a maximised window covers the work
    // area, its frame hanging 4 pixels over each edge.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    // The frame hangs over by 4 pixels on both sides, hence 8: a work area 1920 wide gives 1928.
    case SM_CXMAXIMIZED: return work.right - work.left + 8;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 8;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Focus and activation

HWND SetFocus(HWND hwnd) {
  // The focus belongs to a thread. A window's own thread decides which queue is changed, and a
  // null handle clears the focus of the calling thread.
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return nullptr;
    q = QueueOf(w->threadId);
  } else {
    q = MyQueue();
  }
  if (!q) return nullptr;
  uint32_t old;
  {
    std::lock_guard<std::mutex> g(q->m);
    old = q->focus;
    // Setting the focus where it already is sends no messages, so a handler may repeat the call
    // without starting a loop.
    if (old == V(hwnd)) return H(old);
    q->focus = V(hwnd);
  }
  // The loser hears first, then the winner, each being told the other's handle. The queue already
  // holds the new focus by then, so GetFocus in either handler returns the new window.
  if (old && Find(H(old))) SendMessageW(H(old), WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, static_cast<WPARAM>(old), 0);
  return H(old);
}

HWND GetFocus() {
  auto q = MyQueue();
  uint32_t f;
  {
    std::lock_guard<std::mutex> g(q->m);
    f = q->focus;
  }
  // The queue may still hold the handle of a destroyed window; it is filtered out here.
  return (f && Find(H(f))) ? H(f) : nullptr;
}

// Each thread has its own active window, as each has its own input state:
// activating a window tells the windows of its own thread, and a window of
// another thread is told by posted messages, so nobody waits on a thread
// that may be waiting itself.
HWND SetActiveWindow(HWND hwnd) {
  // Activation belongs to top-level windows, so a child's handle stands for its root.
  if (hwnd) hwnd = GetAncestor(hwnd, GA_ROOT);
  DWORD tid = GetCurrentThreadId();
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return nullptr;
    tid = w->threadId;
  }
  auto q = tid == GetCurrentThreadId() ? MyQueue() : QueueOf(tid);
  if (!q) return nullptr;
  uint32_t old;
  {
    std::lock_guard<std::mutex> g(q->m);
    old = q->active;
    if (old == V(hwnd)) return H(old);
    q->active = V(hwnd);
  }
  {
    std::lock_guard<std::mutex> g(S().m);
    // The foreground window is shared by all threads here, unlike the active one. Clearing a
    // thread's activation clears the foreground only if it was that thread's window, not
    // another's.
    if (hwnd) S().foreground = V(hwnd);
    else if (S().foreground == old) S().foreground = 0;
  }
  bool here = tid == GetCurrentThreadId();
  auto tell = [here](HWND to, WPARAM state, uint32_t other) {
    if (here) SendMessageW(to, WM_ACTIVATE, state, static_cast<LPARAM>(other));
    else PostMessageW(to, WM_ACTIVATE, state, static_cast<LPARAM>(other));
  };
  if (old && Find(H(old))) tell(H(old), WA_INACTIVE, V(hwnd));
  if (hwnd) tell(hwnd, WA_ACTIVE, old);
  if (auto* backend = ScreenBackend(); backend && hwnd) backend->OnActivated(hwnd);
  return H(old);
}

HWND GetActiveWindow() {
  auto q = MyQueue();
  uint32_t a;
  {
    std::lock_guard<std::mutex> g(q->m);
    a = q->active;
  }
  return (a && Find(H(a))) ? H(a) : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!Find(hwnd)) return ipc::LookupForeign(V(hwnd)) ? TRUE : FALSE;
  hwnd = GetAncestor(hwnd, GA_ROOT);
  BringWindowToTop(hwnd);
  SetActiveWindow(hwnd);
  // SetActiveWindow returns early when the window is already active in its thread, without
  // updating the foreground. It is therefore set here in any case.
  std::lock_guard<std::mutex> g(S().m);
  S().foreground = V(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> g(S().m);
  return (S().foreground && FindLocked(S().foreground)) ? H(S().foreground) : nullptr;
}

HWND SetCapture(HWND hwnd) {
  uint32_t old;
  {
    std::lock_guard<std::mutex> g(S().m);
    old = S().capture;
    S().capture = V(hwnd);
  }
  // The backend hears only of real changes; capturing again with the same window tells nobody.
  if (auto* backend = ScreenBackend(); backend && old != V(hwnd)) backend->OnCaptureChanged(hwnd);
  // The window that had the mouse hears that it lost it.
  if (old && old != V(hwnd) && Find(H(old))) SendMessageW(H(old), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return H(old);
}

HWND GetCapture() {
  std::lock_guard<std::mutex> g(S().m);
  return H(S().capture);
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard<std::mutex> g(S().m);
    old = H(S().capture);
    // The capture is cleared before WM_CAPTURECHANGED goes out, so GetCapture in the handler no
    // longer returns the old window.
    S().capture = 0;
  }
  if (auto* backend = ScreenBackend(); backend && old) backend->OnCaptureChanged(nullptr);
  if (old && Find(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Painting



namespace {

bool Contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// The part of `area` (the parent's client coordinates) that child `c`
// covers, in the child's coordinates; false when it covers none.
bool ChildPart(const Window& c, const RECT& area, RECT* part) {
  // For an area {0,0,100,100} and a child at {80,90,180,140} the overlap is {80,90,100,100}, which
  // is {0,0,20,10} in the child's coordinates.
  RECT p{std::max(area.left, c.rect.left), std::max(area.top, c.rect.top), std::min(area.right, c.rect.right),
         std::min(area.bottom, c.rect.bottom)};
  if (p.right <= p.left || p.bottom <= p.top) return false;
  *part = RECT{p.left - c.rect.left, p.top - c.rect.top, p.right - c.rect.left, p.bottom - c.rect.top};
  return true;
}

// True when invalidating `area` of `w` would change nothing: the window still
// waits to paint all of it (erasing, if asked) and so does each visible child
// over its whole update area, as the invalidation that made it would have
// left them. A list that changes every row's state invalidates itself once.
bool AlreadyInvalidLocked(const Window& w, const RECT& area, bool erase) {
  // A pending paint that will not erase does not cover a request to erase, while the reverse does.
  if (!w.invalid || (erase && !w.erase) || !Contains(w.update, area)) return false;
  for (auto c : w.children) {
    auto cw = FindLocked(c);
    RECT part;
    // Hidden children are skipped because InvalidateRect skips them too; counting them would keep
    // the answer false.
    if (!cw || !(cw->style & WS_VISIBLE) || !ChildPart(*cw, w.update, &part)) continue;
    if (!AlreadyInvalidLocked(*cw, part, erase)) return false;
  }
  return true;
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  RECT r, update;
  bool unchanged;
  {
    std::lock_guard<std::mutex> g(S().m);
    RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    r = rect ? *rect : client;
    unchanged = AlreadyInvalidLocked(*w, r, erase);
  }
  // Observers still hear of the request, but the thread is not woken and the children are not
  // walked again.
  if (unchanged) {
    NotifyObservers([&](WindowObserver* o) { o->OnInvalidated(hwnd, r); });
    return TRUE;
  }
  {
    std::lock_guard<std::mutex> g(S().m);
    if (w->invalid) {
      // The pending area is one bounding rectangle: {0,0,10,10} joined with {50,50,60,60} becomes
      // {0,0,60,60}. Once asked for, erasing stays pending until the window paints or is
      // validated.
      w->update = RECT{std::min(w->update.left, r.left), std::min(w->update.top, r.top),
                       std::max(w->update.right, r.right), std::max(w->update.bottom, r.bottom)};
    } else {
      w->update = r;
    }
    update = w->update;
    w->invalid = true;
    w->erase = w->erase || erase;
  }
  if (auto q = QueueOf(w->threadId)) q->Wake();
  NotifyObservers([&](WindowObserver* o) { o->OnInvalidated(hwnd, r); });
  // Children paint over their parent's area, so what the parent repaints
  // they repaint after it: all of its update rectangle, which joins every
  // area invalidated since it last painted (a child between two of them is
  // painted over too).
  r = update;
  std::vector<std::pair<uint32_t, RECT>> covered;
  {
    std::lock_guard<std::mutex> g(S().m);
    // The children are collected under the lock and invalidated after it, because the recursive
    // call takes the same lock, which is not recursive.
    for (auto c : w->children) {
      auto cw = FindLocked(c);
      RECT part;
      if (cw && (cw->style & WS_VISIBLE) && ChildPart(*cw, r, &part)) covered.push_back({c, part});
    }
  }
  for (auto& [c, part] : covered) InvalidateRect(H(c), &part, erase);
  return TRUE;
}

namespace velmar::wm {
void InvalidateUncovered(uint32_t parent, const RECT& area) {
  // Does nothing when there is no such parent. It asks for erasing because the child's old pixels
  // still stand in that area.
  if (Find(H(parent))) InvalidateRect(H(parent), &area, TRUE);
}
}  // namespace velmar::wm

BOOL ValidateRect(HWND hwnd, const RECT*) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> g(S().m);
  w->invalid = false;
  w->erase = false;
  w->update = RECT{};
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> g(S().m);
  // A null rect is allowed when only the answer matters. Call this before BeginPaint, which clears
  // the pending state.
  if (rect) *rect = w->invalid ? w->update : RECT{};
  return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  bool paint;
  {
    std::lock_guard<std::mutex> g(S().m);
    // A hidden window keeps its pending area for later. WM_PAINT is sent directly, not queued, so
    // painting is done when this returns; the lock is free by then because BeginPaint takes it.
    paint = w->invalid && VisibleLocked(*w);
  }
  if (paint) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (!Find(hwnd)) return FALSE;
  if (flags & RDW_INVALIDATE) {
    InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_ALLCHILDREN) {
      std::vector<uint32_t> all;
      {
        // Handles are collected first and used after the lock is released. One destroyed in
        // between does no harm, as InvalidateRect returns FALSE for an unknown window.
        std::lock_guard<std::mutex> g(S().m);
        DescendantsLocked(V(hwnd), all);
      }
      for (auto h : all) InvalidateRect(H(h), nullptr, (flags & RDW_ERASE) ? TRUE : FALSE);
    }
  }
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  auto w = Find(hwnd);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  bool erase;
  {
    std::lock_guard<std::mutex> g(S().m);
    // The pending state is read and cleared in one step, before any drawing. An invalidation made
    // while painting is thus a new request and is not lost when the painting ends.
    erase = w->erase;
    // Painting without a pending area covers the whole window.
    ps->rcPaint = w->invalid ? w->update : RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    w->invalid = false;
    w->erase = false;
  }
  if (Dc().getPaintDc) ps->hdc = Dc().getPaintDc(hwnd, ps->rcPaint);
  else ps->hdc = Dc().getDc ? Dc().getDc(hwnd) : nullptr;
  // fErase tells the painter that the background is still to be erased, so it is TRUE only when
  // erasing was due and the handler returned 0.
  if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  // Only the device context is given back; BeginPaint has already cleared the pending state.
  if (ps && ps->hdc && Dc().releaseDc) Dc().releaseDc(hwnd, ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) { return Dc().getDc ? Dc().getDc(hwnd) : nullptr; }
// The client area covers the whole window here, so one device context serves for both.
HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }
int ReleaseDC(HWND hwnd, HDC dc) { return (dc && Dc().releaseDc) ? Dc().releaseDc(hwnd, dc) : 0; }
