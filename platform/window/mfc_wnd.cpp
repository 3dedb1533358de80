// CObject, CCmdTarget and CWnd: objects attached to windows, message maps,
// notification routing and reflection.
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/sync.h"
#include "platform/window/internal.h"
#include "platform/window/mfc.h"

using velmar::wm::Find;
using velmar::wm::S;

// ---------------------------------------------------------------------------
// Value types and run-time classes

void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// The common part runs from the larger left and top to the smaller right and bottom: {0,0,10,10}
// and {5,5,20,20} give {5,5,10,10}. Rectangles that only touch or lie apart give all zeros and
// FALSE.
BOOL CRect::IntersectRect(const RECT* a, const RECT* b) {
  SetRect(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
          std::min(a->bottom, b->bottom));
  if (IsRectEmpty()) {
    SetRectEmpty();
    return FALSE;
  }
  return TRUE;
}

// An empty operand is left out of the union. Otherwise an empty {0,0,0,0} joined with {5,5,20,20}
// would stretch the result to {0,0,20,20}. Two empty operands give FALSE.
BOOL CRect::UnionRect(const RECT* a, const RECT* b) {
  CRect ra(a), rb(b);
  if (ra.IsRectEmpty()) *this = rb;
  else if (rb.IsRectEmpty()) *this = ra;
  else SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom));
  return !IsRectEmpty();
}

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr, nullptr};
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
BOOL CObject::IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }

// Classes are compared by the address of their CRuntimeClass object, not by name. A class counts
// as derived from itself, and a null base gives FALSE because the walk ends before it compares a
// null.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

namespace velmar {
// The table is built on first use, so code running during static initialisation can already fill
// it. A hook may be unset, so its users test it before the call.
FrameworkHooks& Hooks() {
  static FrameworkHooks h;
  return h;
}
CDC* DcObject(HDC dc) { return Hooks().dcFromHandle ? Hooks().dcFromHandle(dc) : nullptr; }
}  // namespace velmar

// ---------------------------------------------------------------------------
// Message maps

namespace {

// Many controls share these message numbers, so FindEntry also compares the notification code and
// the ID for them. For other messages the number alone decides.
bool Routed(UINT m) {
  return m == WM_COMMAND || m == WM_NOTIFY || m == WM_REFLECT_BASE + WM_COMMAND || m == WM_REFLECT_BASE + WM_NOTIFY;
}

// The messages being handled on this thread, innermost last, for Default().
// Plain storage: it is still there while the thread's windows go away at its end.
constexpr int kMaxNesting = 256;
thread_local MSG t_current[kMaxNesting];
thread_local int t_depth = 0;

// Guards the map of temporary objects; the window table has its own lock, S().m. FromHandle looks
// windows up while holding this one, so do not take it with S().m held.
std::mutex g_tempLock;
std::map<uint32_t, std::unique_ptr<CWnd>>& Temporaries() {
  static auto* m = new std::map<uint32_t, std::unique_ptr<CWnd>>();
  return *m;
}

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // A null pfn ends a list of entries and a null pfnGetBaseMap ends the chain of maps. This map
  // has both, so a search that reaches it finds nothing.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// The object's own map is searched before its base maps, so a derived entry hides a base entry for
// the same message. The first match wins: when its handler returns FALSE, the callers do not go on
// to a base class handler.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT nMessage, UINT nCode, UINT nID) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e) {
      // A registered message gets its number at run time, so its entry holds a marker and a
      // pointer to the number, which is read at each lookup.
      bool same = e->nMessage == nMessage ||
                  (e->nMessage == WM_VELMAR_REGISTERED && e->pRegistered && *e->pRegistered == nMessage);
      if (!same) continue;
      // The ID range includes both ends: an entry for 100 to 105 takes 105 and refuses 106. After
      // a refusal the search goes on with later entries and base maps.
      if (Routed(nMessage) && (e->nCode != nCode || nID < e->nID || nID > e->nLastID)) continue;
      return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, AFX_CMDHANDLERINFO*) {
  const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
  LRESULT r = 0;
  return (e && e->pfn(this, nID, 0, 0, &r)) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// CWnd

IMPLEMENT_DYNCREATE(CWnd, CObject)

const CWnd CWnd::wndTop(HWND_TOP);
// These objects only carry a marker handle for the `after` argument of SetWindowPos. They are not
// attached to a window, so their destructor destroys none.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// Cuts the object loose without touching the window table or calling PostNcDestroy. With m_hWnd
// null, the destructor later skips its cleanup. The cast relies on the pointer having been stored
// as a CWnd pointer, as Attach does.
void velmar_OrphanWnd(void* object) {
  auto* w = static_cast<CWnd*>(object);
  w->m_hWnd = nullptr;
  w->m_pfnSuper = nullptr;
}

namespace {
struct InstallOrphanHook {
  InstallOrphanHook() { velmar::wm::g_objectOrphaned = &velmar_OrphanWnd; }
} g_installOrphanHook;
}  // namespace

CWnd::CWnd() = default;
CWnd::CWnd(HWND marker) : m_hWnd(marker) {}

CWnd::~CWnd() {
  // Only the object registered for the window may destroy it; temporary objects hold a handle too
  // but fail this test. The derived parts are already gone here, so messages sent during the
  // destruction reach CWnd's own handlers. A class that needs its overrides then must destroy the
  // window earlier.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // The object goes first: its window cannot outlive it.
    if (GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId()) ::DestroyWindow(m_hWnd);
    // The handle is still set when the window belongs to another thread. The link must then be
    // cut, or the window would point at a dead object.
    if (m_hWnd) Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> g(S().m);
  return static_cast<CWnd*>(w->cwnd);
}

// Gives the attached object or else a temporary one that the map owns, which the caller must
// neither delete nor keep. Do not call it with S().m held: FromHandlePermanent locks that mutex,
// which is not recursive.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* p = FromHandlePermanent(hwnd)) return p;
  std::lock_guard<std::mutex> g(g_tempLock);
  auto& temps = Temporaries();
  // The 257th object is still added without a sweep. Erasing runs ~CWnd, which leaves the window
  // alone because a temporary is not its registered object. The handle being asked for is spared.
  if (temps.size() > 256) {
    // Temporary objects are valid while a handler runs; drop those whose
    // windows are gone.
    for (auto it = temps.begin(); it != temps.end();) {
      if (!Find(velmar::HwndFromValue(it->first)) && it->first != velmar::HwndValue(hwnd)) it = temps.erase(it);
      else ++it;
    }
  }
  auto& slot = temps[velmar::HwndValue(hwnd)];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
  }
  return slot.get();
}

BOOL CWnd::Attach(HWND hwnd) {
  if (!hwnd || m_hWnd) return FALSE;
  auto w = Find(hwnd);
  if (!w) return FALSE;
  {
    std::lock_guard<std::mutex> g(S().m);
    // The test and the assignment share one lock, so two threads cannot both attach an object to
    // the same window.
    if (w->cwnd && w->cwnd != this) return FALSE;
    w->cwnd = this;
  }
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (auto w = Find(h)) {
    std::lock_guard<std::mutex> g(S().m);
    // A temporary object may hold the handle of a window attached to another object, so the record
    // is cleared only when it names this one.
    if (w->cwnd == this) w->cwnd = nullptr;
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  // Attach has to come first: until the window has an object, AfxWndProc would send its messages
  // straight to DefWindowProcW.
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
  // If the window already ran AfxWndProc, m_pfnSuper stays as it is. Storing AfxWndProc there
  // would make DefWindowProc call it again, and the two would call each other without end.
  if (old != &CWnd::AfxWndProc) m_pfnSuper = old;
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  return pParent ? SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID))) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // The old procedure goes back before Detach clears m_hWnd, which this call still needs.
  if (m_pfnSuper) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// CreateEx does not store the new handle itself; this hook does, while CreateWindowExW runs, and
// it installs AfxWndProc at the same time. The hook captures this, so the object must live until
// CreateEx removes the hook. Unlike SubclassWindow, it does not call PreSubclassWindow.
void CWnd::HookNextCreate() {
  velmar::wm::SetCreateHook([this](HWND h) {
    Attach(h);
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
    if (old != &CWnd::AfxWndProc) m_pfnSuper = old;
  });
}

// CreateEx reads its arguments back from cs after this call, so an override can change the class,
// styles or position, or return FALSE to stop before a window exists.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = u"VelmarWnd";
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs{lpParam, nullptr, nIDorHMenu, hWndParent, nHeight, nWidth, y, x, static_cast<LONG>(dwStyle),
                  lpszWindowName, lpszClassName, dwExStyle};
  if (!PreCreateWindow(cs)) return FALSE;
  HookNextCreate();
  HWND h = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                             cs.cy, cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
  // A creation that failed early may not have used the hook. Left in place, it could attach this
  // object to an unrelated window.
  velmar::wm::SetCreateHook(nullptr);
  return h ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Edges become a position and a size: {10,20,110,70} gives x 10, y 20, width 100, height 50. The
  // ID travels in the menu argument, which holds a child window's ID.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext*) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  // This is asked before the window goes, because its link to the object is cut on the way. A
  // registered object is cleared by FinishNcDestroy, where PostNcDestroy may also delete it, so
  // after the call only a temporary object's members may be touched.
  bool permanent = FromHandlePermanent(h) == this;
  BOOL ok = ::DestroyWindow(h);
  if (!permanent) m_hWnd = nullptr;
  return ok;
}

LRESULT CWnd::AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* w = FromHandlePermanent(hwnd);
  if (!w) {
    // A window whose object went away keeps its original procedure's behaviour.
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // Past 256 nested messages nothing is stored, but the depth still counts, so every decrement
  // matches its increment. Default returns 0 at such a depth.
  if (t_depth < kMaxNesting) t_current[t_depth] = MSG{hwnd, msg, wParam, lParam, 0, {}};
  ++t_depth;
  LRESULT r = w->WindowProc(msg, wParam, lParam);
  --t_depth;
  return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  // What the message map leaves unhandled goes to the replaced or default procedure. The cleanup
  // for WM_NCDESTROY must come last: it drops the handle that DefWindowProc needs and may delete
  // the object, so only the local r is used afterwards.
  if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY) FinishNcDestroy();
  return r;
}

void CWnd::FinishNcDestroy() {
  if (CWinApp* app = AfxGetApp(); app && AfxGetMainWnd() == this) {
    // The application ends with its main window.
    PostQuitMessage(0);
    app->m_pMainWnd = nullptr;
  }
  Detach();
  m_pfnSuper = nullptr;
  // This is the last step because an override may delete the object; nothing may touch a member
  // after it.
  PostNcDestroy();
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_pfnSuper ? ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam)
                    : ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  // Default repeats the innermost message of this thread with the parameters it arrived with, even
  // if a handler changed its own copies. Outside a message there is nothing to repeat.
  if (t_depth <= 0 || t_depth > kMaxNesting) return 0;
  const MSG& m = t_current[t_depth - 1];
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT r = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    if (!lParam || !OnNotify(wParam, lParam, &r)) return FALSE;
    *pResult = r;
    return TRUE;
  }
  // A control answers for itself first (owner-drawn and coloured controls).
  HWND child = nullptr;
  // For colour and scroll messages lParam is the control's handle, and it is null for the window's
  // own scroll bars, which go on to the map below. WM_DRAWITEM carries a control ID instead, where
  // 0 stands for a menu.
  if ((message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_HSCROLL || message == WM_VSCROLL)
    child = reinterpret_cast<HWND>(lParam);
  else if (message == WM_DRAWITEM && wParam)
    child = ::GetDlgItem(m_hWnd, static_cast<int>(wParam));
  if (child) {
    CWnd* c = FromHandlePermanent(child);
    if (c && c != this && c->OnChildNotify(message, wParam, lParam, &r)) {
      *pResult = r;
      return TRUE;
    }
  }
  const AFX_MSGMAP_ENTRY* e = FindEntry(message, 0, 0);
  // A handler that returns FALSE counts as not having handled the message; its result is dropped
  // and WindowProc goes on to the default processing.
  if (!e || !e->pfn(this, 0, wParam, lParam, &r)) return FALSE;
  *pResult = r;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  int code = HIWORD(wParam);
  auto ctl = reinterpret_cast<HWND>(lParam);
  if (ctl) {
    CWnd* c = FromHandlePermanent(ctl);
    if (c && c != this && c->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
  } else {
    // An accelerator arrives with 1 in the high word and a menu item with 0: 0x00010065 is ID 101
    // from an accelerator. Clearing the code lets one map entry serve both.
    code = 0;  // menu and accelerator commands
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* n = reinterpret_cast<NMHDR*>(lParam);
  CWnd* c = FromHandlePermanent(n->hwndFrom);
  if (c && c != this && c->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
  const AFX_MSGMAP_ENTRY* e = FindEntry(WM_NOTIFY, n->code, static_cast<UINT>(n->idFrom));
  return (e && e->pfn(this, static_cast<UINT>(n->idFrom), wParam, lParam, pResult)) ? TRUE : FALSE;
}

// Runs on the control's object with a message its parent received. Adding WM_REFLECT_BASE keeps it
// apart from the same message coming from the control's own children. The ID passed is 0, so the
// range of a reflected command or notify entry must include 0.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  UINT code = 0;
  if (message == WM_COMMAND) code = HIWORD(wParam);
  else if (message == WM_NOTIFY) code = reinterpret_cast<NMHDR*>(lParam)->code;
  const AFX_MSGMAP_ENTRY* e = FindEntry(WM_REFLECT_BASE + message, code, 0);
  LRESULT r = 0;
  return (e && e->pfn(this, 0, wParam, lParam, pResult ? pResult : &r)) ? TRUE : FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* pMsg) {
  // The message is offered to its target and then to each parent, up to and including stop; a null
  // stop lets the walk run to the top. A message without a window gives FALSE at once.
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    CWnd* w = FromHandlePermanent(h);
    if (w && w->PreTranslateMessage(pMsg)) return TRUE;
    if (h == stop) break;
  }
  return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const { return ::SendMessageW(m_hWnd, message, wParam, lParam); }
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const { return ::PostMessageW(m_hWnd, message, wParam, lParam); }
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
}
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) { return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer); }
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPTSTR buf, int n) const { return ::GetWindowTextW(m_hWnd, buf, n); }

void CWnd::GetWindowText(CString& rString) const {
  int n = ::GetWindowTextLengthW(m_hWnd);
  // The extra unit holds the terminating zero. The string is later cut to the count really copied,
  // which can differ from the length asked for first.
  std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
  int got = ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
  buf.resize(static_cast<size_t>(got < 0 ? 0 : got));
  rString = CString(buf);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL bRepaint) { ::MoveWindow(m_hWnd, x, y, w, h, bRepaint); }
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  if (r) ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
void CWnd::GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
void CWnd::GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
// A RECT is laid out as two POINTs, left/top and right/bottom, so a count of 2 converts both
// corners.
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(r), 2); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(r), 2); }

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  CRect mine;
  GetWindowRect(&mine);
  CRect area;
  HWND over = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
  bool child = (GetStyle() & WS_CHILD) != 0;
  if (!over) over = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
  // A top-level window is not centred over a hidden owner; it falls back to the desktop.
  if (over && (child || ::IsWindowVisible(over))) ::GetWindowRect(over, &area);
  else ::GetWindowRect(::GetDesktopWindow(), &area);
  // An area 800 wide starting at 100 and a window 300 wide give x = 100 + 250 = 350. A window
  // larger than the area gets a negative offset and hangs over both sides.
  int x = area.left + (area.Width() - mine.Width()) / 2;
  int y = area.top + (area.Height() - mine.Height()) / 2;
  // The sums are in screen coordinates, but a child is positioned in its parent's client
  // coordinates.
  if (child) {
    POINT p{x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    x = p.x;
    y = p.y;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  // Bits are removed before others are added, so a bit named in both masks ends up set.
  DWORD old = GetStyle(), now = (old & ~dwRemove) | dwAdd;
  if (old == now) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(now));
  if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD old = GetExStyle(), now = (old & ~dwRemove) | dwAdd;
  if (old == now) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(now));
  if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}
HICON CWnd::GetIcon(BOOL bBigIcon) const { return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, nID)); }
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, bRedraw, 0); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT r, BOOL bErase) { ::InvalidateRect(m_hWnd, r, bErase); }
void CWnd::ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT r, HRGN rgn, UINT flags) { return ::RedrawWindow(m_hWnd, r, rgn, flags); }

CDC* CWnd::GetDC() {
  HDC dc = ::GetDC(m_hWnd);
  return dc ? velmar::DcObject(dc) : nullptr;
}

int CWnd::ReleaseDC(CDC* pDC) {
  auto& h = velmar::Hooks();
  return (pDC && h.handleOfDc) ? ::ReleaseDC(m_hWnd, h.handleOfDc(pDC)) : 0;
}

// This and the other lookups below go through FromHandle, so the pointer may be a temporary: use
// it at once and do not store it. A null handle gives a null pointer.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* p) { return FromHandle(::SetParent(m_hWnd, p ? p->m_hWnd : nullptr)); }
CWnd* CWnd::GetOwner() const {
  return FromHandle((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
}
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const {
  if (phWnd) *phWnd = ::GetDlgItem(m_hWnd, nID);
}
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return pWnd ? ::IsChild(m_hWnd, pWnd->m_hWnd) : FALSE; }
CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}
void CWnd::SetDlgItemText(int nID, LPCTSTR s) { ::SetDlgItemTextW(m_hWnd, nID, s); }
int CWnd::GetDlgItemText(int nID, LPTSTR s, int n) const { return static_cast<int>(::GetDlgItemTextW(m_hWnd, nID, s, n)); }

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  // Emptied first, so a missing control leaves an empty string and not the caller's old text.
  rString.Empty();
  HWND h = ::GetDlgItem(m_hWnd, nID);
  if (!h) return 0;
  FromHandle(h)->GetWindowText(rString);
  return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const { return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned); }
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
void CWnd::CheckRadioButton(int a, int b, int c) { ::CheckRadioButton(m_hWnd, a, b, c); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
  auto& h = velmar::Hooks();
  if (!h.systemMenu || !h.menuFromHandle) return nullptr;
  HMENU m = h.systemMenu(m_hWnd, bRevert);
  return m ? h.menuFromHandle(m) : nullptr;
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::FindWindow(LPCTSTR cls, LPCTSTR name) { return FromHandle(::FindWindowW(cls, name)); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  return ::MessageBoxW(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return dx.m_bFailed ? FALSE : TRUE;
}

int CWnd::RunModalLoop(DWORD) {
  m_nFlags |= WF_CONTINUEMODAL | WF_MODALLOOP;
  while (ContinueModal()) {
    MSG m;
    // Zero means that WM_QUIT was taken from the queue. It is posted again with the same exit code
    // so that the outer message loop ends too.
    if (!::GetMessageW(&m, nullptr, 0, 0)) {
      ::PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (WalkPreTranslateTree(nullptr, &m)) continue;
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  m_nFlags &= ~static_cast<UINT>(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) ? TRUE : FALSE; }

void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  // The loop may be blocked in GetMessageW, so after the flag is cleared an empty message is
  // posted to make it return and test the flag. A second call only replaces the result.
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~static_cast<UINT>(WF_CONTINUEMODAL);
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
  }
}
