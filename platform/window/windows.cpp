// The window table: classes, creation and destruction, attributes,
// relations, finding windows, dialog items, observers.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/core/sync.h"
#include "platform/window/internal.h"

namespace velmar::wm {

namespace {

// The observers as one list that is replaced, never changed: a notice
// (one per invalidation, per row of a list's selection) takes the list
// without copying it.
std::mutex g_observerLock;
// Lives on the heap and is not deleted, so a notice sent while the process shuts down still finds
// a list. It returns the slot itself, not a copy, so that adding or removing can put a new list
// in; read and write the slot with g_observerLock held.
std::shared_ptr<const std::vector<WindowObserver*>>& Observers() {
  static auto* v = new std::shared_ptr<const std::vector<WindowObserver*>>(
      std::make_shared<const std::vector<WindowObserver*>>());
  return *v;
}

// Set by the framework layer for the next window this thread creates, so the
// window's first messages already reach its object.
thread_local std::function<void(HWND)> t_createHook;

// Needs S().m held. A name is looked up by its lowercased key, while an atom has no index and is
// found by walking the whole map. The shared pointer keeps the class alive for the caller even if
// it is unregistered meanwhile.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (auto& [k, c] : S().classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  auto it = S().classes.find(Lower(name));
  return it == S().classes.end() ? nullptr : it->second;
}

}  // namespace

// Appends everything below `parent`, but not `parent` itself, each child directly followed by its
// own descendants: with children 2 and 3, and 4 under 2, the result is 2, 4, 3. Needs S().m held;
// an unknown handle adds nothing.
void DescendantsLocked(uint32_t parent, std::vector<uint32_t>& out) {
  auto w = FindLocked(parent);
  if (!w) return;
  for (auto c : w->children) {
    out.push_back(c);
    DescendantsLocked(c, out);
  }
}

// The sibling list a window lives in (S().m held).
std::vector<uint32_t>* SiblingsLocked(const Window& w) {
  if (w.parent) {
    // A parent that has already left the table gives no list, so callers must check for null. The
    // pointer reaches into the parent's own vector and holds only as long as the lock does.
    auto p = FindLocked(w.parent);
    return p ? &p->children : nullptr;
  }
  return &S().topLevel;
}

// Puts `w` into its sibling list at the place `after` names; top-level
// windows keep the topmost ones in front of the others (S().m held).
void LinkLocked(Window& w, HWND after) {
  auto* list = SiblingsLocked(w);
  if (!list) return;
  auto& all = *list;
  // Taking the handle out first makes this work for a move as well as a first insertion, and keeps
  // a window from being listed twice. The iterators below must be taken after this, since erasing
  // invalidates them.
  std::erase(all, w.handle);
  bool banded = !w.parent;
  bool topmost = banded && (w.exStyle & WS_EX_TOPMOST);
  // The border between the two bands. With top-level windows [T1, T2, A, B], T being topmost, it
  // points at A: an ordinary window placed at HWND_TOP lands before A, and a topmost one placed at
  // HWND_BOTTOM lands there too, behind T2. Children have no bands, so for them the border is the
  // front of the list.
  auto firstOrdinary = [&]() {
    if (!banded) return all.begin();
    return std::find_if(all.begin(), all.end(), [](uint32_t h) {
      auto o = FindLocked(h);
      return o && !(o->exStyle & WS_EX_TOPMOST);
    });
  };
  auto bandFront = [&]() { return topmost ? all.begin() : firstOrdinary(); };
  auto bandEnd = [&]() { return topmost ? firstOrdinary() : all.end(); };
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    all.insert(bandFront(), w.handle);
  } else if (after == HWND_BOTTOM) {
    all.insert(bandEnd(), w.handle);
  } else {
    // `after` names a sibling, and the window goes directly behind it. If that sibling is not in
    // this list, the window goes to the front of its band instead.
    auto it = std::find(all.begin(), all.end(), V(after));
    if (it == all.end()) all.insert(bandFront(), w.handle);
    else all.insert(it + 1, w.handle);
  }
}

// Each rect is relative to the parent, so the origins are added up the chain: a child at (10, 5)
// in a top-level window at (100, 50) gives (110, 55). Needs S().m held.
POINT ScreenOriginLocked(const Window& w) {
  POINT p{w.rect.left, w.rect.top};
  uint32_t parent = w.parent;
  while (parent) {
    auto pw = FindLocked(parent);
    if (!pw) break;
    p.x += pw->rect.left;
    p.y += pw->rect.top;
    parent = pw->parent;
  }
  return p;
}

// True when the window and all its ancestors carry WS_VISIBLE; one hidden ancestor, or one gone
// from the table, makes it false. `hold` owns the ancestor that `cur` points to while the loop
// looks at it. Needs S().m held.
bool VisibleLocked(const Window& w) {
  const Window* cur = &w;
  std::shared_ptr<Window> hold;
  while (cur) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!cur->parent) return true;
    hold = FindLocked(cur->parent);
    cur = hold.get();
  }
  return false;
}

// Takes S().m itself, and the mutex is not recursive, so neither this nor Publish may be called
// with it held.
uint32_t ParentOf(const Window& w) {
  std::lock_guard<std::mutex> g(S().m);
  return w.parent;
}

// Children are left out, since the published list is about top-level windows; a null window is
// ignored.
void Publish(const std::shared_ptr<Window>& w) {
  if (w && !ParentOf(*w)) ipc::PublishTopLevel();
}

State& S() {
  // Created on first use and not deleted, so threads and static destructors that run late can
  // still reach the table.
  static State* s = new State();
  return *s;
}

// Folds one UTF-16 unit at a time. The result is the key of the class map, so registering, finding
// and erasing a class must all go through it.
std::u16string Lower(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) c = WToLower(c);
  return r;
}

std::shared_ptr<Window> FindLocked(uint32_t handle) {
  auto it = S().windows.find(handle);
  return it == S().windows.end() ? nullptr : it->second;
}

// For callers that do not hold S().m. The returned pointer keeps the Window object alive even
// after it has left the table, but fields that can change still have to be read under the lock.
std::shared_ptr<Window> Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> g(S().m);
  return FindLocked(V(hwnd));
}

void NotifyObservers(const std::function<void(WindowObserver*)>& fn) {
  std::shared_ptr<const std::vector<WindowObserver*>> list;
  {
    std::lock_guard<std::mutex> g(g_observerLock);
    // The lock covers just the taking of the pointer, not the calls. An observer may therefore add
    // or remove observers from inside its notice; the change counts from the next notice on, as
    // this one goes through the list it took.
    list = Observers();
  }
  for (auto* o : *list) fn(o);
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> g(S().m);
    auto w = FindLocked(V(hwnd));
    if (!w) return 0;
    // The procedure is copied under the lock and called without it, because window procedures call
    // back into functions that take S().m. The copy also means that a procedure replaced during
    // the call takes effect with the next message.
    proc = w->proc;
  }
  RunningFrame frame(V(hwnd), false);
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

void SetCreateHook(std::function<void(HWND)> hook) { t_createHook = std::move(hook); }

// Set by the framework layer: a window went away without WM_NCDESTROY.
void (*g_objectOrphaned)(void* object) = nullptr;

// Clears away all windows of one thread without sending them any message. Everything about the
// table is done under one hold of the lock; the framework and the observers are told afterwards,
// when the handles no longer resolve.
void DropThreadWindows(DWORD tid) {
  std::vector<std::shared_ptr<Window>> gone;
  std::vector<void*> objects;  // each window's framework object, as it was when it went
  bool anyTop = false;
  {
    std::lock_guard<std::mutex> g(S().m);
    // Collected first and erased in a second loop, since erasing from the map while walking it
    // would invalidate the iterator.
    for (auto& [h, w] : S().windows)
      if (w->threadId == tid) gone.push_back(w);
    for (auto& w : gone) {
      S().windows.erase(w->handle);
      // If the parent was erased earlier in this loop there is no list left to clean, and
      // SiblingsLocked returns null.
      if (auto* list = SiblingsLocked(*w)) std::erase(*list, w->handle);
      std::erase(S().topLevel, w->handle);
      anyTop = anyTop || !w->parent;
      objects.push_back(w->cwnd);
    }
    for (auto& w : gone) {
      if (S().foreground == w->handle) S().foreground = 0;
      if (S().capture == w->handle) S().capture = 0;
    }
  }
  // Runs without S().m, as both the orphan callback and the observers may call window functions
  // that lock it.
  for (size_t i = 0; i < gone.size(); ++i) {
    if (objects[i] && g_objectOrphaned) g_objectOrphaned(objects[i]);
    NotifyObservers([&](WindowObserver* o) { o->OnDestroyed(H(gone[i]->handle)); });
  }
  if (anyTop) ipc::PublishTopLevel();
}

}  // namespace velmar::wm

using namespace velmar;
using namespace velmar::wm;

// ---------------------------------------------------------------------------
// Classes

ATOM RegisterClassW(const WNDCLASSW* wc) {
  // The name is read as a string below, so an atom, which is a small number in place of a pointer,
  // has to be refused here.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The built-in classes must be in the map before the duplicate check, or a class of the same
  // name would not be recognised as a takeover.
  RegisterBuiltinClasses();
  std::lock_guard<std::mutex> g(S().m);
  auto key = Lower(wc->lpszClassName);
  auto it = S().classes.find(key);
  // The controls layer may take over a built-in class with its own model.
  if (it != S().classes.end() && !it->second->builtin) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->wc = *wc;
  // Both pointers belong to the caller and may not outlive this call. The name is kept as a copy
  // in c->name, from which GetClassInfoW fills the field again.
  c->wc.lpszClassName = nullptr;
  c->wc.lpszMenuName = nullptr;
  // A class that takes over a built-in one keeps its atom, so lookups by that atom now find the
  // new class.
  c->atom = it != S().classes.end() ? it->second->atom : S().nextAtom++;
  // Replaces the map entry, not the old object: windows made earlier hold their own pointer to the
  // class they were created with.
  S().classes[key] = c;
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  std::lock_guard<std::mutex> g(S().m);
  auto c = FindClassLocked(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Erases by the stored name, since the caller may have passed an atom. Windows of the class that
  // still exist keep it alive through their own pointer.
  S().classes.erase(Lower(c->name));
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* out) {
  RegisterBuiltinClasses();
  std::lock_guard<std::mutex> g(S().m);
  auto c = FindClassLocked(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (out) {
    *out = c->wc;
    // Points into the class entry itself, not into a copy, so it is good for as long as that class
    // object exists.
    out->lpszClassName = c->name.c_str();
  }
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR out, int size) {
  std::u16string name;
  if (auto w = Find(hwnd)) {
    name = w->cls->name;
  } else if (auto f = ipc::LookupForeign(V(hwnd))) {
    name = f->className;
  } else {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!out || size <= 0) return 0;
  // One place is kept for the terminator: with size 4, "Button" becomes "But" and the result is 3.
  size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  std::copy_n(name.data(), n, out);
  out[n] = 0;
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------
// Creation and destruction

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  RegisterBuiltinClasses();
  // Taken and cleared before anything can fail or nest. A creation that fails does not leave its
  // hook for the next window, and windows created from within this one's messages do not run it
  // again. The explicit null is needed because a moved-from std::function has no defined content.
  auto hook = std::move(t_createHook);
  t_createHook = nullptr;
  // A message-only window is treated as one without a parent, so it is linked among the top-level
  // windows; combined with WS_CHILD it fails the check below.
  if (parent == HWND_MESSAGE) parent = nullptr;
  bool child = (style & WS_CHILD) != 0;
  std::shared_ptr<WindowClass> cls;
  {
    std::lock_guard<std::mutex> g(S().m);
    cls = FindClassLocked(className);
    if (child && (!parent || !FindLocked(V(parent)))) {
      SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : 1406 /* a child needs a parent */);
      return nullptr;
    }
  }
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  ipc::EnsureStarted();
  MyQueue();
  auto w = std::make_shared<Window>();
  w->handle = ipc::AllocateHandle();
  w->cls = cls;
  // The window starts hidden whatever the caller asked for. ShowWindow at the end turns it
  // visible, once creation has succeeded and the observers know the window. The CREATESTRUCTW
  // still carries the style as given.
  w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
  w->exStyle = exStyle;
  w->proc = cls->wc.lpfnWndProc;
  w->threadId = GetCurrentThreadId();
  // A default x also discards the given y, and a default width also discards the given height: a
  // top-level window then gets 640 by 480, a child 0 by 0.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = child ? 0 : 640;
    height = child ? 0 : 480;
  }
  x = ClampPosition(x);
  y = ClampPosition(y);
  width = ClampSize(width);
  height = ClampSize(height);
  w->rect = RECT{x, y, x + width, y + height};
  if (child) {
    w->parent = V(parent);
    // For a child the menu argument carries the control id that GetDlgItem later searches for.
    w->id = static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menuOrId));
  } else if (parent) {
    // The owner is the top-level window of the given one.
    HWND root = GetAncestor(parent, GA_ROOT);
    w->owner = V(root ? root : parent);
  }
  HWND hwnd = H(w->handle);
  {
    std::lock_guard<std::mutex> g(S().m);
    // The window must be in the table before the first message, because CallProc looks the
    // procedure up there and returns 0 for an unknown handle.
    S().windows[w->handle] = w;
    // Children go below their older siblings (creation order is tab order);
    // top-level windows come up in front.
    if (child) {
      if (auto p = FindLocked(w->parent)) p->children.push_back(w->handle);
    } else {
      LinkLocked(*w, HWND_TOP);
    }
  }
  if (hook) hook(hwnd);
  // The initialisers follow the field order of CREATESTRUCTW, which puts height before width and y
  // before x.
  CREATESTRUCTW cs{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  // Either creation message can call the window off: WM_NCCREATE by answering 0, WM_CREATE by
  // answering -1. DestroyWindow then takes it out of the table again, so the procedure still gets
  // WM_DESTROY and WM_NCDESTROY.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // A handler may have destroyed the window during WM_CREATE and still returned success; `w`
  // remains a valid object, but the handle is dead.
  if (!IsWindow(hwnd)) return nullptr;
  {
    std::lock_guard<std::mutex> g(S().m);
    // From here on FindWindowExW reports the window if it is top-level, and WM_SETTEXT notifies
    // the observers. Until then text changes stay quiet, as OnCreated is still to come.
    w->created = true;
  }
  Publish(w);
  NotifyObservers([&](WindowObserver* o) { o->OnCreated(hwnd); });
  // A child is shown with SW_SHOWNA so that its appearance does not activate it.
  if (style & WS_VISIBLE) ShowWindow(hwnd, child ? SW_SHOWNA : SW_SHOW);
  return hwnd;
}

// Cheapest test first: the desktop handle has no table entry, then this process's table, and last
// the windows of other processes.
BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  if (V(hwnd) == kDesktop) return TRUE;
  if (Find(hwnd)) return TRUE;
  return ipc::LookupForeign(V(hwnd)).has_value();
}

// The order is what handlers rely on: owned windows go first, then WM_DESTROY while the children
// still exist, then the children, then WM_NCDESTROY as the last message, and after that the
// removal from the table. `w` keeps the object alive throughout.
BOOL DestroyWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<uint32_t> owned;
  bool shownChild;
  {
    std::lock_guard<std::mutex> g(S().m);
    // A second call, for instance from the window's own WM_DESTROY handler, ends here with
    // success, so the messages are not sent twice.
    if (w->destroying) return TRUE;
    // Must be found out now, while the window and its ancestors are still linked; it decides at
    // the end whether the parent has an area to repaint.
    shownChild = w->parent && VisibleLocked(*w);
    w->destroying = true;
    // Owned windows of other threads are left out, since DestroyWindow refuses a window that the
    // calling thread did not create.
    for (auto& [h, o] : S().windows)
      if (o->owner == w->handle && o->threadId == w->threadId) owned.push_back(h);
  }
  for (auto h : owned) DestroyWindow(H(h));
  if (GetCapture() == hwnd) ReleaseCapture();
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  std::vector<uint32_t> children;
  {
    std::lock_guard<std::mutex> g(S().m);
    // A copy is needed because each child erases itself from w->children as it goes. It is taken
    // after WM_DESTROY, so children that the handler added or removed are accounted for.
    children = w->children;
  }
  for (auto h : children) DestroyWindow(H(h));
  KillWindowTimers(w->handle);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  // What was posted to the window goes with it, as on Windows: no loop of the
  // thread should meet it later.
  DropPostedFor(w->handle);
  uint32_t parent;
  RECT area;
  {
    std::lock_guard<std::mutex> g(S().m);
    // Read and unlinked in one hold of the lock, after the last message, because handlers may have
    // moved the window or given it another parent.
    if (auto* list = SiblingsLocked(*w)) std::erase(*list, w->handle);
    std::erase(S().topLevel, w->handle);
    S().windows.erase(w->handle);
    if (S().foreground == w->handle) S().foreground = 0;
    parent = w->parent;
    area = w->rect;
  }
  // The queue has its own mutex, taken after S().m has been released, so the two are not held
  // together here.
  if (auto q = QueueOf(w->threadId)) {
    std::lock_guard<std::mutex> g(q->m);
    if (q->focus == w->handle) q->focus = 0;
    if (q->active == w->handle) q->active = 0;
  }
  NotifyObservers([&](WindowObserver* o) { o->OnDestroyed(hwnd); });
  if (!parent) ipc::PublishTopLevel();
  // `area` is the window's rect in its parent's coordinates, which is why the parent goes with it.
  if (shownChild) InvalidateUncovered(parent, area);
  return TRUE;
}

// Calls the given procedure directly rather than the window's current one. A replaced procedure is
// reached this way; going through the table would call the replacement again.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        std::lock_guard<std::mutex> g(S().m);
        // The title from creation is stored without a WM_SETTEXT, so a window that answers
        // WM_NCCREATE without passing it on here starts with an empty text.
        w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      {
        std::lock_guard<std::mutex> g(S().m);
        w->text = text ? std::u16string(text) : std::u16string();
      }
      bool created;
      {
        std::lock_guard<std::mutex> g(S().m);
        created = w->created;
      }
      // Sent after the lock is released, as Publish takes S().m and observers may ask about the
      // window.
      if (created) {
        Publish(w);
        NotifyObservers([&](WindowObserver* o) { o->OnTextChanged(hwnd); });
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      std::lock_guard<std::mutex> g(S().m);
      // wParam counts the terminator: with wParam 4, "Hello" is returned as "Hel" with result 3.
      // The zero case is dealt with above, since wParam - 1 would wrap around.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
      std::copy_n(w->text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> g(S().m);
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of a system command are used by the system and must be masked off:
      // 0xF012 becomes 0xF010, which is SC_MOVE.
      switch (wParam & 0xFFF0) {
        case SC_MOVE:
          if (auto* backend = ScreenBackend()) backend->BeginMove(GetAncestor(hwnd, GA_ROOT));
          break;
        // Goes through WM_CLOSE instead of destroying the window directly, so the window procedure
        // can ask the user or refuse.
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      // Dragging a window by its caption, or by any part that answers the
      // hit test as one (skinned windows without a frame).
      if (wParam == HTCAPTION) {
        // The macros keep the sign of each half, which matters for screen positions left of or
        // above the origin.
        const POINT pressedAt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (auto* backend = ScreenBackend()) backend->BeginMove(GetAncestor(hwnd, GA_ROOT), &pressedAt);
      }
      return 0;
    case WM_MOUSEWHEEL:
      // A child that does not scroll hands the wheel to its parent.
      if (const uint32_t parent = ParentOf(*w)) return SendMessageW(H(parent), msg, wParam, lParam);
      return 0;
    case WM_SETCURSOR: {
      // The parent may set the pointer first; else the class's pointer.
      if (const uint32_t parent = ParentOf(*w); parent && SendMessageW(H(parent), msg, wParam, lParam)) return TRUE;
      if (LOWORD(lParam) == HTCLIENT) {
        if (auto* backend = ScreenBackend()) backend->OnCursorChanged(w->cls->wc.hCursor);
      }
      return FALSE;
    }
    case WM_NCHITTEST: {
      RECT r{};
      GetWindowRect(hwnd, &r);
      int px = GET_X_LPARAM(lParam), py = GET_Y_LPARAM(lParam);
      // Right and bottom are outside: for a window from 100 to 300, x = 299 hits and x = 300 does
      // not. If the rect cannot be read it stays empty and nothing hits.
      return (px >= r.left && px < r.right && py >= r.top && py < r.bottom) ? HTCLIENT : HTNOWHERE;
    }
    case WM_SETICON: {
      HICON old;
      {
        std::lock_guard<std::mutex> g(S().m);
        // Anything other than ICON_BIG counts as the small icon, both here and in WM_GETICON.
        HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        old = slot;
        slot = reinterpret_cast<HICON>(lParam);
      }
      NotifyFrameChanged(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      std::lock_guard<std::mutex> g(S().m);
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_SETREDRAW: {
      std::lock_guard<std::mutex> g(S().m);
      w->redraw = wParam != 0;
      return 0;
    }
    case WM_SETFONT: {
      std::lock_guard<std::mutex> g(S().m);
      // The font shares the map of window properties under a reserved name, so GetPropW and
      // RemovePropW with "#font" reach the same value.
      w->props[u"#font"] = reinterpret_cast<HANDLE>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::mutex> g(S().m);
      auto it = w->props.find(u"#font");
      return it == w->props.end() ? 0 : reinterpret_cast<LRESULT>(it->second);
    }
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_CONTEXTMENU:
      if (const uint32_t parent = ParentOf(*w)) return SendMessageW(H(parent), msg, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Attributes

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Sent as a message, not written to the table, so that a control can react to its new text in
  // its own procedure.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

namespace velmar {
// Reads the stored text and does not ask the window procedure, so it cannot block on another
// thread. For a window of another process it returns the title from the foreign listing, and for
// an unknown handle an empty string.
std::u16string WindowTextOf(HWND hwnd) {
  if (auto w = Find(hwnd)) {
    std::lock_guard<std::mutex> g(S().m);
    return w->text;
  }
  if (auto f = ipc::LookupForeign(V(hwnd))) return f->title;
  return {};
}
}  // namespace velmar

// A window of this thread answers WM_GETTEXT itself; for a window of another
// thread or process the stored text is read without waiting for its thread.
int GetWindowTextW(HWND hwnd, LPWSTR out, int size) {
  if (!out || size <= 0) return 0;
  auto w = Find(hwnd);
  if (w && w->threadId == GetCurrentThreadId())
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
  // Distinguishes an unknown window from one with an empty title: both give 0, but the unknown one
  // also sets the last error.
  if (!w && !ipc::LookupForeign(V(hwnd))) {
    out[0] = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::u16string text = velmar::WindowTextOf(hwnd);
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return static_cast<int>(n);
}

int GetWindowTextLengthW(HWND hwnd) {
  auto w = Find(hwnd);
  if (w && w->threadId == GetCurrentThreadId()) return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  return static_cast<int>(velmar::WindowTextOf(hwnd).size());
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> g(S().m);
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return 0;
    // One index serves both relations: a child reports its parent, a window without one reports
    // its owner.
    case GWLP_HWNDPARENT: return static_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: {
      auto it = w->extra.find(index);
      return it == w->extra.end() ? 0 : it->second;
    }
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  // What changed is worked out under the lock, but the observers are told after it is released,
  // since they may call back into window functions.
  bool visibility = false, zorder = false, frame = false;
  {
    std::lock_guard<std::mutex> g(S().m);
    switch (index) {
      case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
      case GWLP_HWNDPARENT:
        old = static_cast<LONG_PTR>(w->owner);
        // Sets the owner of a window that has no parent; a child is left as it is. Moving a window
        // to another parent is the work of SetParent.
        if (!w->parent) w->owner = static_cast<uint32_t>(value);
        break;
      case GWLP_ID:
        old = w->id;
        w->id = value;
        break;
      case GWL_STYLE:
        old = static_cast<LONG_PTR>(w->style);
        // XOR leaves the bits that differ. Going from 0x10000000 (WS_VISIBLE) to 0x10C00000 leaves
        // 0x00C00000, so the frame counts as changed and the visibility does not.
        visibility = ((old ^ value) & WS_VISIBLE) != 0;
        frame = ((old ^ value) & ~static_cast<LONG_PTR>(WS_VISIBLE)) != 0;
        w->style = static_cast<DWORD>(value);
        break;
      case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(w->exStyle);
        zorder = ((old ^ value) & WS_EX_TOPMOST) != 0;
        frame = old != value;
        w->exStyle = static_cast<DWORD>(value);
        // The new exStyle has to be stored first, because LinkLocked reads WS_EX_TOPMOST from it
        // to choose the band.
        if (zorder && !w->parent) LinkLocked(*w, HWND_TOP);
        break;
      case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
      default:
        // The lookup creates a missing entry as 0, so the first write to an index returns 0.
        old = w->extra[index];
        w->extra[index] = value;
        break;
    }
  }
  if (visibility) {
    Publish(w);
    NotifyObservers([&](WindowObserver* o) { o->OnVisibilityChanged(hwnd); });
  }
  if (zorder) NotifyObservers([&](WindowObserver* o) { o->OnZOrderChanged(hwnd); });
  if (frame) NotifyObservers([&](WindowObserver* o) { o->OnFrameChanged(hwnd); });
  return old;
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  auto w = Find(hwnd);
  if (!w || !name) return FALSE;
  std::lock_guard<std::mutex> g(S().m);
  w->props[name] = data;
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  auto w = Find(hwnd);
  if (!w || !name) return nullptr;
  std::lock_guard<std::mutex> g(S().m);
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  auto w = Find(hwnd);
  if (!w || !name) return nullptr;
  std::lock_guard<std::mutex> g(S().m);
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  w->props.erase(it);
  // The entry is gone, but the handle itself is not released; that is left to the caller.
  return h;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  if (auto w = Find(hwnd)) {
    if (processId) *processId = GetCurrentProcessId();
    return w->threadId;
  }
  if (auto f = ipc::LookupForeign(V(hwnd))) {
    if (processId) *processId = f->pid;
    return f->tid;
  }
  if (processId) *processId = 0;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

// ---------------------------------------------------------------------------
// Relations

HWND GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> g(S().m);
  auto w = FindLocked(V(hwnd));
  if (!w) return nullptr;
  if (w->parent) return H(w->parent);
  // An owner is reported for popup windows alone; for other windows without a parent the result is
  // null even if they have an owner, which GetWindow with GW_OWNER still returns.
  return (w->style & WS_POPUP) ? H(w->owner) : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  auto w = Find(child);
  if (!w) return nullptr;
  HWND old;
  {
    std::lock_guard<std::mutex> g(S().m);
    if (newParent && !FindLocked(V(newParent))) return nullptr;
    old = H(w->parent);
    // Must come before w->parent changes, because SiblingsLocked finds the old list through it.
    if (auto* list = SiblingsLocked(*w)) std::erase(*list, w->handle);
    w->parent = V(newParent);
    if (newParent) {
      w->owner = 0;
      // The window becomes the first child, in front of its new siblings, whereas CreateWindowExW
      // appends new children at the end.
      FindLocked(w->parent)->children.insert(FindLocked(w->parent)->children.begin(), w->handle);
    } else {
      LinkLocked(*w, HWND_TOP);
    }
  }
  // Published whichever way the window moved, since it may just have joined or left the top-level
  // windows.
  ipc::PublishTopLevel();
  NotifyObservers([&](WindowObserver* o) { o->OnZOrderChanged(child); });
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  std::lock_guard<std::mutex> g(S().m);
  auto w = FindLocked(V(hwnd));
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : H(w->children.front());
  if (cmd == GW_OWNER) return H(w->owner);
  auto* list = SiblingsLocked(*w);
  if (!list || list->empty()) return nullptr;
  // The lists run from front to back, so GW_HWNDNEXT is the sibling behind and GW_HWNDPREV the one
  // in front; at either end the result is null.
  auto it = std::find(list->begin(), list->end(), w->handle);
  switch (cmd) {
    case GW_HWNDFIRST: return H(list->front());
    case GW_HWNDLAST: return H(list->back());
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : H(*(it + 1));
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? nullptr : H(*(it - 1));
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  std::lock_guard<std::mutex> g(S().m);
  if (!hwnd || V(hwnd) == kDesktop) return S().topLevel.empty() ? nullptr : H(S().topLevel.front());
  auto w = FindLocked(V(hwnd));
  return (!w || w->children.empty()) ? nullptr : H(w->children.front());
}

// GA_PARENT stops after one step and gives the desktop for a top-level window. Otherwise the
// parents are climbed to the root, and GA_ROOTOWNER goes on from there along the owners: from a
// button in a dialog to the dialog, then to the window that owns it.
HWND GetAncestor(HWND hwnd, UINT flags) {
  std::lock_guard<std::mutex> g(S().m);
  auto w = FindLocked(V(hwnd));
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent ? H(w->parent) : H(kDesktop);
  while (w->parent) {
    auto p = FindLocked(w->parent);
    if (!p) break;
    w = p;
  }
  if (flags == GA_ROOTOWNER) {
    while (w->owner) {
      auto o = FindLocked(w->owner);
      if (!o) break;
      w = o;
    }
  }
  return H(w->handle);
}

// Matches at any depth, but a window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::mutex> g(S().m);
  auto w = FindLocked(V(hwnd));
  while (w && w->parent) {
    if (w->parent == V(parent)) return TRUE;
    w = FindLocked(w->parent);
  }
  return FALSE;
}

HWND GetDesktopWindow() { return H(kDesktop); }

namespace {
// Gives a copy, so that EnumWindows can run callbacks without the lock while they create, destroy
// or reorder windows.
std::vector<uint32_t> LocalTopLevel() {
  std::lock_guard<std::mutex> g(S().m);
  return S().topLevel;
}
}  // namespace

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam) {
  if (!fn) return FALSE;
  // The copy may be out of date by the time a handle is reached, so each one is looked up again;
  // windows destroyed by an earlier callback are passed over.
  for (auto h : LocalTopLevel())
    if (Find(H(h)) && !fn(H(h), lParam)) return TRUE;
  // What the callbacks ask about the windows listed is answered from the
  // listing while it runs.
  const ipc::ForeignListing listing;
  for (uint32_t h : listing.handles())
    if (!fn(H(h), lParam)) return TRUE;
  return TRUE;
}



BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
  if (!fn) return FALSE;
  std::vector<uint32_t> all;
  {
    std::lock_guard<std::mutex> g(S().m);
    // The whole subtree is gathered before the first callback, so windows created by a callback
    // are not visited, and those destroyed meanwhile are skipped below.
    DescendantsLocked(V(parent), all);
  }
  for (auto h : all)
    if (Find(H(h)) && !fn(H(h), lParam)) break;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC fn, LPARAM lParam) {
  if (!fn) return FALSE;
  std::vector<uint32_t> mine;
  {
    std::lock_guard<std::mutex> g(S().m);
    for (auto h : S().topLevel)
      if (auto w = FindLocked(h); w && w->threadId == threadId) mine.push_back(h);
  }
  for (auto h : mine)
    if (Find(H(h)) && !fn(H(h), lParam)) return TRUE;
  return TRUE;
}

namespace {
// A null class or title matches anything. The class is compared without regard to case, the title
// exactly, and a class given as an atom matches nothing.
bool Matches(const std::u16string& cls, const std::u16string& title, LPCWSTR className, LPCWSTR windowName) {
  if (className) {
    if (IS_INTRESOURCE(className)) return false;
    if (velmar::WCompareNoCase(cls, className) != 0) return false;
  }
  return !windowName || title == windowName;
}
}  // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  // Turns true once `childAfter` has been met, and the search starts behind it: with children 5,
  // 7, 9 and `childAfter` 7, the first one tested is 9. Without `childAfter` it starts at the
  // front.
  bool passed = childAfter == nullptr;
  if (parent && V(parent) != kDesktop) {
    std::lock_guard<std::mutex> g(S().m);
    auto p = FindLocked(V(parent));
    if (!p) return nullptr;
    for (auto h : p->children) {
      auto c = FindLocked(h);
      if (!c) continue;
      if (!passed) {
        passed = h == V(childAfter);
        continue;
      }
      if (Matches(c->cls->name, c->text, className, windowName)) return H(h);
    }
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> g(S().m);
    for (auto h : S().topLevel) {
      auto c = FindLocked(h);
      // Top-level windows still being created or already being destroyed are not offered, so a
      // caller does not find a half-built window.
      if (!c || c->destroying || !c->created) continue;
      if (!passed) {
        passed = h == V(childAfter);
        continue;
      }
      if (Matches(c->cls->name, c->text, className, windowName)) return H(h);
    }
  }
  // Other processes' windows come after this process's: from their first,
  // or after `childAfter` when it is one of them.
  const auto next = ipc::NextForeign(passed ? std::nullopt : std::optional<uint32_t>(V(childAfter)),
                                     [&](const ipc::ForeignWindow& f) {
                                       return Matches(f.className, f.title, className, windowName);
                                     });
  return next ? H(next->handle) : nullptr;
}

// ---------------------------------------------------------------------------
// Dialog items

HWND GetDlgItem(HWND dialog, int id) {
  // Looks at direct children only, front to back, and returns the first with this id, so with
  // duplicate ids the others are not reached.
  std::lock_guard<std::mutex> g(S().m);
  auto d = FindLocked(V(dialog));
  if (!d) return nullptr;
  for (auto h : d->children)
    if (auto c = FindLocked(h); c && static_cast<int>(c->id) == id) return H(h);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  std::lock_guard<std::mutex> g(S().m);
  auto w = FindLocked(V(hwnd));
  return w ? static_cast<int>(w->id) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR out, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    // The buffer is emptied when there is no such item, so the caller does not read old content as
    // the item's text.
    if (out && size > 0) out[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c, out, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits read differently: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
  // when not.
  std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextW(dialog, id, velmar::WFromAscii(s).c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  WCHAR buf[64] = {0};
  // Stays FALSE on each early return below. As 0 is also a valid number, this is how a caller
  // tells a failed reading from a real zero.
  if (translated) *translated = FALSE;
  if (!GetDlgItem(dialog, id)) return 0;
  GetDlgItemTextW(dialog, id, buf, 64);
  std::string s;
  // Characters outside ASCII become '?', which the digit test below then rejects, rather than
  // being cut down to some other character.
  for (WCHAR* p = buf; *p; ++p) s.push_back(*p < 128 ? static_cast<char>(*p) : '?');
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  if (b == std::string::npos) return 0;
  s = s.substr(b, e - b + 1);
  size_t i = 0;
  bool neg = false;
  // A sign is accepted for signed reading alone; otherwise it fails the digit test. " -12 " is
  // trimmed to "-12", gives neg and v = 12, and returns 0xFFFFFFF4, which is -12 as an int.
  if (isSigned && i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i >= s.size()) return 0;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and a
    // long row of digits cannot overflow it.
    if (v > 0xFFFFFFFFLL) return 0;
  }
  // The signed range is not symmetric: "-2147483648" is accepted, "2147483648" is not.
  if (isSigned && (neg ? -v < INT32_MIN : v > INT32_MAX)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(neg ? -v : v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  // Goes through the whole range so that one button ends up checked and the others cleared. Ids
  // without a control are skipped, and if `check` lies outside the range all of them are cleared.
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

// ---------------------------------------------------------------------------
// Hooks

namespace velmar {
void SetDcProvider(const DcProvider& provider) { wm::CurrentDcProvider() = provider; }

void AddWindowObserver(WindowObserver* observer) {
  std::lock_guard<std::mutex> g(g_observerLock);
  // Builds a new list from the old one instead of adding to it, because a running notice may be
  // going through the old list without the lock. The last notice to let go of that list frees it.
  auto list = std::make_shared<std::vector<WindowObserver*>>(*Observers());
  list->push_back(observer);
  Observers() = std::move(list);
}

void RemoveWindowObserver(WindowObserver* observer) {
  std::lock_guard<std::mutex> g(g_observerLock);
  auto list = std::make_shared<std::vector<WindowObserver*>>(*Observers());
  // Removes each entry for this observer, so one that was added twice is gone after a single call.
  // The observer itself is not deleted.
  std::erase(*list, observer);
  Observers() = std::move(list);
}

void NotifyFrameChanged(HWND hwnd) {
  // Observers are called directly on the calling thread, so do not call this with S().m held;
  // WM_SETICON releases it first.
  wm::NotifyObservers([&](WindowObserver* o) { o->OnFrameChanged(hwnd); });
}
}  // namespace velmar
