// The tooltip control: a borderless top-level window that shows a tool's
// text near the pointer. Its owner adds tools (a window by its handle, or a
// rectangle of a window) and relays its mouse messages to it
// (TTM_RELAYEVENT); the tip shows after the initial delay over a tool, goes
// after the automatic-pop delay, at a button press or when the pointer
// leaves the tool. TTM_POPUP shows it at once for the tool last under the
// pointer (the first tool when none was).
#include <algorithm>

#include "platform/controls/controls_internal.h"

namespace velmar::ctl {

namespace {

constexpr UINT_PTR kTimerShow = 1;
constexpr UINT_PTR kTimerHide = 2;

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  std::u16string text;
};

struct TipState {
  std::vector<Tool> tools;
  bool active = true;
  int hot = -1;  // the tool under the pointer
  POINT at{};    // the pointer, on the screen
  UINT initial = 500, autopop = 5000;
};

int FindTool(const TipState& s, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].hwnd == hwnd && s.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

// The tool a mouse message of `window` at its client point `p` lies over.
int ToolAt(const TipState& s, HWND window, POINT p) {
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const Tool& t = s.tools[i];
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == window) return static_cast<int>(i);
    } else if (t.hwnd == window && PtInRect(&t.rect, p)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Hide(HWND hwnd) {
  KillTimer(hwnd, kTimerShow);
  KillTimer(hwnd, kTimerHide);
  if (IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_HIDE);
}

void Show(HWND hwnd, TipState& s) {
  KillTimer(hwnd, kTimerShow);
  if (!s.active || s.hot < 0 || s.hot >= static_cast<int>(s.tools.size())) return;
  const std::u16string& text = s.tools[static_cast<size_t>(s.hot)].text;
  if (text.empty()) return;
  SetWindowTextW(hwnd, text.c_str());
  SIZE size{static_cast<LONG>(text.size()) * 7, 16};
  if (HDC dc = GetDC(hwnd)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
  }
  SetWindowPos(hwnd, HWND_TOPMOST, s.at.x, s.at.y + 20, size.cx + 8, size.cy + 6, SWP_NOACTIVATE);
  ShowWindow(hwnd, SW_SHOWNA);
  InvalidateRect(hwnd, nullptr, TRUE);
  SetTimer(hwnd, kTimerHide, s.autopop, nullptr);
}

void Relay(HWND hwnd, TipState& s, const MSG& m) {
  switch (m.message) {
    case WM_MOUSEMOVE: {
      POINT p = velmar::PointFromLParam(m.lParam);
      POINT screen = p;
      ClientToScreen(m.hwnd, &screen);
      s.at = screen;
      const int tool = ToolAt(s, m.hwnd, p);
      if (tool == s.hot) return;
      Hide(hwnd);
      s.hot = tool;
      if (tool >= 0 && s.active) SetTimer(hwnd, kTimerShow, s.initial, nullptr);
      return;
    }
    case WM_MOUSELEAVE:
      s.hot = -1;
      Hide(hwnd);
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: Hide(hwnd); return;
    default: return;
  }
}

void Paint(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT r = ClientRect(hwnd);
  HBRUSH bk = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
  FillRect(dc, &r, bk);
  DeleteObject(bk);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT text{r.left + 4, r.top + 3, r.right - 4, r.bottom - 3};
  PaintText(dc, TextOf(hwnd), text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

LRESULT TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<TipState>(hwnd);
  switch (msg) {
    case TTM_ADDTOOLW: {
      const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
      if (!info) return FALSE;
      Tool t;
      t.flags = info->uFlags;
      t.hwnd = info->hwnd;
      t.id = info->uId;
      t.rect = info->rect;
      if (info->lpszText) t.text = info->lpszText;
      const int at = FindTool(*s, t.hwnd, t.id);
      if (at >= 0) s->tools[static_cast<size_t>(at)] = std::move(t);
      else s->tools.push_back(std::move(t));
      return TRUE;
    }
    case TTM_DELTOOLW:
    case TTM_UPDATETIPTEXTW:
    case TTM_GETTEXTW: {
      auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
      if (!info) return 0;
      const int at = FindTool(*s, info->hwnd, info->uId);
      if (at < 0) return 0;
      Tool& t = s->tools[static_cast<size_t>(at)];
      if (msg == TTM_UPDATETIPTEXTW) {
        t.text = info->lpszText ? info->lpszText : u"";
      } else if (msg == TTM_GETTEXTW) {
        // wParam: the buffer's size in characters (0: the caller's buffer
        // is taken to hold 80).
        if (info->lpszText) CopyOut(t.text, info->lpszText, wParam ? static_cast<int>(wParam) : 80);
      } else {
        s->tools.erase(s->tools.begin() + at);
        if (s->hot == at) Hide(hwnd);
        s->hot = -1;
      }
      return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
    case TTM_ACTIVATE:
      s->active = wParam != 0;
      if (!s->active) Hide(hwnd);
      return 0;
    case TTM_SETDELAYTIME: {
      const int ms = static_cast<int>(lParam);
      switch (wParam) {
        case TTDT_INITIAL: s->initial = static_cast<UINT>(std::max(ms, 0)); break;
        case TTDT_AUTOPOP: s->autopop = static_cast<UINT>(std::max(ms, 0)); break;
        case TTDT_AUTOMATIC:
          s->initial = static_cast<UINT>(std::max(ms, 0));
          s->autopop = static_cast<UINT>(std::max(ms, 0)) * 10;
          break;
        default: break;
      }
      return 0;
    }
    case TTM_RELAYEVENT:
      if (lParam) Relay(hwnd, *s, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_POPUP:
      if (s->hot < 0 && !s->tools.empty()) s->hot = 0;
      Show(hwnd, *s);
      return 0;
    case TTM_POP: Hide(hwnd); return 0;
    case WM_TIMER:
      if (wParam == kTimerShow) Show(hwnd, *s);
      else if (wParam == kTimerHide) Hide(hwnd);
      return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_DESTROY:
      KillTimer(hwnd, kTimerShow);
      KillTimer(hwnd, kTimerHide);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterToolTip() { RegisterControlClass(TOOLTIPS_CLASSW, &TipProc); }

}  // namespace velmar::ctl
