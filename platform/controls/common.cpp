// Helpers shared by the control models, and the registration of every
// window class of the library when it loads.
#include <algorithm>
#include <mutex>

#include "platform/controls/controls_internal.h"

namespace velmar::ctl {

namespace {

// Keeps one state object per window in a map under a single mutex, and gives the controls shared
// steps for drawing, text and notifications. A control's first request for its state fills the
// entry, and an observer removes it when the window is destroyed. Background painting asks the
// parent for a brush first and turns to a system colour only when no usable one comes back. A
// global object made at load adds the observer and then registers the window classes; the mutex
// and map are function-local statics, so they are ready however early they are needed.
std::mutex& StateMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<DWORD, std::shared_ptr<void>>& States() {
  // Allocated once and never deleted, so the map outlasts the destruction of other statics at
  // exit.
  static auto* m = new std::unordered_map<DWORD, std::shared_ptr<void>>();
  return *m;
}

class StateDropper : public WindowObserver {
 public:
  void OnDestroyed(HWND hwnd) override {
    // Declared before the lock, so it is destroyed after the mutex is released. The state's
    // destructor may then call FindState itself; under this non-recursive mutex that would
    // deadlock.
    std::shared_ptr<void> doomed;
    std::lock_guard<std::mutex> g(StateMutex());
    auto it = States().find(HwndValue(hwnd));
    if (it == States().end()) return;
    doomed = std::move(it->second);
    States().erase(it);
  }
};

}  // namespace

// The pointer leads to a boxed shared_ptr<T>, not to a T. State<T> casts it back unchecked, so a
// window must be asked for the same T every time.
void* FindState(HWND hwnd) {
  std::lock_guard<std::mutex> g(StateMutex());
  auto it = States().find(HwndValue(hwnd));
  return it == States().end() ? nullptr : it->second.get();
}

void PutState(HWND hwnd, std::shared_ptr<void> state) {
  std::lock_guard<std::mutex> g(StateMutex());
  States()[HwndValue(hwnd)] = std::move(state);
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }

RECT ClientRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

std::u16string TextOf(HWND hwnd) { return WindowTextOf(hwnd); }

void NotifyCommand(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

HBRUSH AskColours(HWND control, HDC dc, UINT message) {
  HWND parent = GetParent(control);
  if (!parent) return nullptr;
  return reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
}

bool IsHollow(HBRUSH brush) {
  // Values 1 to 31 are not handles but a system colour index plus one (COLOR_WINDOW, 5, arrives as
  // 6), so they must not reach GetObjectW.
  if (!brush || reinterpret_cast<uintptr_t>(brush) <= 31) return false;
  LOGBRUSH lb{};
  return GetObjectW(brush, sizeof lb, &lb) && lb.lbStyle == BS_NULL;
}

void FillBackground(HWND control, HDC dc, const RECT& r, UINT message, int fallback) {
  HBRUSH b = AskColours(control, dc, message);
  if (IsHollow(b)) return;
  // Small values go straight to FillRect, which accepts them as colours. A larger value must be a
  // real brush, or the fallback replaces it.
  if (!b || (reinterpret_cast<uintptr_t>(b) > 31 && GetObjectType(b) != OBJ_BRUSH)) {
    b = GetSysColorBrush(fallback);
    // Keeps the background behind opaque text the same colour as the fill.
    SetBkColor(dc, GetSysColor(fallback));
  }
  FillRect(dc, &r, b);
}

int LineHeight(HDC dc) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

WNDPROC TakeOverClass(const char16_t* name, WNDPROC proc) {
  WNDCLASSW old{};
  WNDPROC previous = GetClassInfoW(nullptr, name, &old) ? old.lpfnWndProc : nullptr;
  // Starting from the old class keeps its style, cursor and extra bytes. If there was none, `old`
  // is all zeros and only the name and procedure are set.
  WNDCLASSW wc = old;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassW(&wc);
  // Never null, so the new procedure can forward messages without a check.
  return previous ? previous : &DefWindowProcW;
}

void RegisterControlClass(const char16_t* name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

void DrawExpandBox(HDC dc, int cx, int cy, bool expanded) {
  // Right and bottom are exclusive, so the box is 9 by 9 pixels with (cx, cy) in the middle.
  // LineTo also leaves out its end point: cx - 2 to cx + 3 draws 5 pixels.
  RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
  FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, cx - 2, cy, nullptr);
  LineTo(dc, cx + 3, cy);
  if (!expanded) {
    MoveToEx(dc, cx, cy - 2, nullptr);
    LineTo(dc, cx, cy + 3);
  }
  // The pen must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

namespace {

// Four lines narrowing to a point in the middle of `r`: an arrow along the
// vertical or the horizontal, pointing forward (down, right) or back.
void DrawArrowLines(HDC dc, const RECT& r, bool vertical, bool forward, COLORREF color) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < 4; ++i) {
    // Forward runs -2, -1, 0, 1 and back runs 1, 0, -1, -2, so the widest line comes first and the
    // tip last in both directions.
    int along = forward ? -2 + i : 1 - i;
    if (vertical) {
      // The lines are 7, 5, 3 and 1 pixels long for i = 0 to 3.
      MoveToEx(dc, cx - 3 + i, cy + along, nullptr);
      LineTo(dc, cx + 4 - i, cy + along);
    } else {
      MoveToEx(dc, cx + along, cy - 3 + i, nullptr);
      LineTo(dc, cx + along, cy + 4 - i);
    }
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

void DrawArrow(HDC dc, const RECT& r, bool down, COLORREF color) { DrawArrowLines(dc, r, true, down, color); }

void DrawSideArrow(HDC dc, const RECT& r, bool right, COLORREF color) { DrawArrowLines(dc, r, false, right, color); }

RECT PaintEditFrame(HWND hwnd, HDC dc) {
  RECT r = ClientRect(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  FillBackground(hwnd, dc, r, WM_CTLCOLOREDIT, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  // BF_ADJUST shrinks `r` to the inside of the edge, which is what the caller gets back.
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  SetBkMode(dc, TRANSPARENT);
  // Comes after FillBackground because the parent may set a text colour while answering there;
  // grey has to win on a disabled control.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  return r;
}

void CopyOut(const std::u16string& text, LPWSTR out, int size) {
  if (!out || size <= 0) return;
  // One place is kept for the terminator: "abcdefg" into a size of 5 copies "abcd" and puts the
  // zero at out[4].
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), n, out);
  out[n] = 0;
}

// `r` is a copy, so a format that makes DrawTextW change the rectangle does not reach the caller.
int PaintText(HDC dc, const std::u16string& text, RECT r, UINT format) {
  return DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

}  // namespace velmar::ctl

LRESULT velmar::SendNotify(HWND control, UINT code, NMHDR* hdr) {
  NMHDR local{};
  // A local header is enough because SendMessageW returns only after the parent has handled it. A
  // caller's header may be the first member of a larger structure, which the parent then reaches
  // through the same pointer.
  if (!hdr) hdr = &local;
  hdr->hwndFrom = control;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  hdr->code = code;
  HWND parent = GetParent(control);
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

namespace {
// Every class of the library is there before the first window is made.
struct Registration {
  Registration() {
    // Static because the observer list is given its address, which must stay valid after this
    // constructor ends.
    static velmar::ctl::StateDropper dropper;
    velmar::AddWindowObserver(&dropper);
    velmar::ctl::RegisterButtonClasses();
    velmar::ctl::RegisterListView();
    velmar::ctl::RegisterTreeView();
    velmar::ctl::RegisterComboBox();
    velmar::ctl::RegisterIpAddressControl();
    velmar::ctl::RegisterProgressBar();
    velmar::ctl::RegisterSlider();
    velmar::ctl::RegisterTabControl();
    velmar::ctl::RegisterDateTimePicker();
    velmar::ctl::RegisterAnimateControl();
    velmar::ctl::RegisterToolTip();
  }
} g_registration;
}  // namespace
