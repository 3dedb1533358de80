// The slider (track bar): range, position, ticks, and dragging, clicks and keys
// reported to the parent as WM_HSCROLL or WM_VSCROLL. Its painting goes
// through NM_CUSTOMDRAW: the owner may draw everything (CDRF_SKIPDEFAULT at
// CDDS_PREPAINT, the background included) or, asking for item stages, any
// of the tics, the channel and the thumb.
#include <algorithm>
#include <cmath>

#include "platform/controls/controls_internal.h"

namespace velmar::ctl {

namespace {

// Runs a slider whose whole state is one SliderState per window. SliderProc turns messages, mouse
// and keys into a new position through setPos, which limits it to the range and asks for a
// repaint; user actions are then reported to the parent through Scrolled, while positions set by
// TBM_ messages are not. Channel and Thumb derive the geometry from the client area on demand, and
// painting and hit testing share them, so what is drawn is also what can be grabbed. PaintSlider
// offers the owner each drawing stage through CustomDraw before it draws the default look.
struct SliderState {
  int low = 0, high = 100, pos = 0, line = 1, page = 20, ticFreq = 1;
  std::vector<int> tics;
  bool dragging = false;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// The channel the thumb runs in, and the thumb at a position.
RECT Channel(HWND hwnd) {
  RECT r = ClientRect(hwnd);
  if (Vertical(hwnd)) return RECT{r.right / 2 - 2, r.top + 8, r.right / 2 + 2, r.bottom - 8};
  return RECT{r.left + 8, r.bottom / 2 - 2, r.right - 8, r.bottom / 2 + 2};
}

RECT Thumb(HWND hwnd, const SliderState& s) {
  // The thumb is centred on its position along the channel. With a client width of 116 the channel
  // runs from 8 to 108; at pos 50 of 0..100, x is 8 + 100 * 50 / 100 = 58 and the thumb covers 53
  // to 63. The 8-pixel channel margin leaves room for half a thumb at either end.
  RECT c = Channel(hwnd), r = ClientRect(hwnd);
  int span = std::max(1, s.high - s.low);
  if (Vertical(hwnd)) {
    int y = c.top + static_cast<int>((static_cast<long long>(c.bottom - c.top) * (s.pos - s.low)) / span);
    return RECT{r.left + 2, y - 5, r.right - 2, y + 5};
  }
  int x = c.left + static_cast<int>((static_cast<long long>(c.right - c.left) * (s.pos - s.low)) / span);
  return RECT{x - 5, r.top + 2, x + 5, r.bottom - 2};
}

int PositionAt(HWND hwnd, const SliderState& s, POINT p) {
  // The reverse of Thumb: a point's distance along the channel becomes the nearest position. In a
  // channel 100 pixels long with range 0..10, a point 37 pixels in gives 3.7 and rounds to 4.
  // Points beyond the ends, usual while the mouse is captured, are held to the range, and a window
  // too small to have a channel gives low.
  RECT c = Channel(hwnd);
  int len = Vertical(hwnd) ? c.bottom - c.top : c.right - c.left;
  int at = Vertical(hwnd) ? p.y - c.top : p.x - c.left;
  if (len <= 0) return s.low;
  return std::clamp(s.low + static_cast<int>(std::lround(double(at) * (s.high - s.low) / len)), s.low, s.high);
}

void Scrolled(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  // The position travels in the high word and keeps only 16 bits: 70000 arrives as 4464. A parent
  // with a larger range has to ask with TBM_GETPOS, which works because the state is updated
  // before this call.
  SendMessageW(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT CustomDraw(HWND hwnd, DWORD stage, HDC dc, const RECT& r, DWORD_PTR part, UINT state) {
  NMCUSTOMDRAW cd{};
  cd.dwDrawStage = stage;
  cd.hdc = dc;
  cd.rc = r;
  cd.dwItemSpec = part;
  cd.uItemState = state;
  return SendNotify(hwnd, NM_CUSTOMDRAW, &cd.hdr);
}

void PaintTics(HWND hwnd, HDC dc, const SliderState& s) {
  // A frequency of zero must stop here, as the loop below would never advance with it.
  if (!(StyleOf(hwnd) & TBS_AUTOTICKS) || (StyleOf(hwnd) & TBS_NOTICKS) || s.ticFreq <= 0) return;
  RECT r = ClientRect(hwnd), c = Channel(hwnd);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  int span = std::max(1, s.high - s.low);
  for (int v = s.low; v <= s.high; v += s.ticFreq) {
    if (Vertical(hwnd)) {
      int y = c.top + static_cast<int>((static_cast<long long>(c.bottom - c.top) * (v - s.low)) / span);
      MoveToEx(dc, r.right - 4, y, nullptr);
      LineTo(dc, r.right - 1, y);
    } else {
      int x = c.left + static_cast<int>((static_cast<long long>(c.right - c.left) * (v - s.low)) / span);
      MoveToEx(dc, x, r.bottom - 4, nullptr);
      LineTo(dc, x, r.bottom - 1);
    }
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintSlider(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<SliderState>(hwnd);
  RECT r = ClientRect(hwnd);
  const UINT state = (GetFocus() == hwnd ? CDIS_FOCUS : 0u) | (IsWindowEnabled(hwnd) ? 0u : CDIS_DISABLED);
  // Asked before anything is drawn, the background included, so an owner that answers
  // CDRF_SKIPDEFAULT starts from an untouched surface and gets no further stages for this paint.
  const LRESULT pre = CustomDraw(hwnd, CDDS_PREPAINT, dc, r, 0, state);
  if (pre & CDRF_SKIPDEFAULT) return;
  const bool items = (pre & CDRF_NOTIFYITEMDRAW) != 0;
  // Each part: the owner's turn first when it asked for items.
  auto part = [&](DWORD_PTR which, const RECT& rect, auto&& draw) {
    LRESULT res = items ? CustomDraw(hwnd, CDDS_ITEMPREPAINT, dc, rect, which, state) : CDRF_DODEFAULT;
    if (!(res & CDRF_SKIPDEFAULT)) draw();
    if (res & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, CDDS_ITEMPOSTPAINT, dc, rect, which, state);
  };
  FillBackground(hwnd, dc, r, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  RECT c = Channel(hwnd);
  part(TBCD_TICS, r, [&] { PaintTics(hwnd, dc, *s); });
  part(TBCD_CHANNEL, c, [&] { DrawEdge(dc, &c, EDGE_SUNKEN, BF_RECT); });
  RECT t = Thumb(hwnd, *s);
  part(TBCD_THUMB, t, [&] { DrawFrameControl(dc, &t, DFC_BUTTON, DFCS_BUTTONPUSH | (s->dragging ? DFCS_PUSHED : 0u)); });
  if (pre & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, CDDS_POSTPAINT, dc, r, 0, state);
}

LRESULT SliderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<SliderState>(hwnd);
  auto setPos = [&](int v) {
    int old = s->pos;
    // The upper bound is never below low, because std::clamp needs ordered bounds. The range can
    // be inverted for a moment: setting the minimum to 200 while the maximum is still 100 puts pos
    // at 200.
    s->pos = std::clamp(v, s->low, std::max(s->low, s->high));
    if (old != s->pos) InvalidateRect(hwnd, nullptr, TRUE);
  };
  switch (msg) {
    case WM_PAINT: PaintSlider(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TBM_GETPOS: return s->pos;
    case TBM_SETPOS: setPos(static_cast<int>(lParam)); return 0;
    case TBM_GETRANGEMIN: return s->low;
    case TBM_GETRANGEMAX: return s->high;
    case TBM_SETRANGE:
      s->low = static_cast<SHORT>(LOWORD(lParam));
      s->high = static_cast<SHORT>(HIWORD(lParam));
      setPos(s->pos);
      // Needed even when pos stayed the same: the thumb and tics are placed relative to the range,
      // and setPos repaints only for a changed position.
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMIN: s->low = static_cast<int>(lParam); setPos(s->pos); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TBM_SETRANGEMAX: s->high = static_cast<int>(lParam); setPos(s->pos); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TBM_SETTICFREQ: s->ticFreq = std::max(0, static_cast<int>(wParam)); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TBM_SETTIC:
      if (lParam < s->low || lParam > s->high) return FALSE;
      s->tics.push_back(static_cast<int>(lParam));
      return TRUE;
    case TBM_CLEARTICS: s->tics.clear(); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // The two ends of the range count as tics although the vector does not hold them.
    case TBM_GETNUMTICS: return static_cast<LRESULT>(s->tics.size()) + 2;
    case TBM_SETPAGESIZE: {
      int old = s->page;
      s->page = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: {
      int old = s->line;
      s->line = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return s->line;
    case TBM_GETCHANNELRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Channel(hwnd);
      return 0;
    case TBM_GETTHUMBRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Thumb(hwnd, *s);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      POINT p = velmar::PointFromLParam(lParam);
      RECT t = Thumb(hwnd, *s);
      if (PtInRect(&t, p)) {
        s->dragging = true;
        SetCapture(hwnd);
        return 0;
      }
      // A click beside the thumb moves it one page towards the click.
      int target = PositionAt(hwnd, *s, p);
      bool up = target < s->pos;
      // The page step stops at the click instead of passing it. From pos 50 with page 20, a click
      // at 90 moves to 70, and one at 60 moves to 60.
      setPos(up ? std::max(target, s->pos - s->page) : std::min(target, s->pos + s->page));
      Scrolled(hwnd, up ? TB_PAGEUP : TB_PAGEDOWN, s->pos);
      Scrolled(hwnd, TB_ENDTRACK, s->pos);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        POINT p = velmar::PointFromLParam(lParam);
        setPos(PositionAt(hwnd, *s, p));
        Scrolled(hwnd, TB_THUMBTRACK, s->pos);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        // Cleared before the parent is told, so a repaint caused by its handler shows the thumb
        // released. The repaint is requested here because the pushed look changes even if the
        // position did not.
        s->dragging = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        Scrolled(hwnd, TB_THUMBPOSITION, s->pos);
        Scrolled(hwnd, TB_ENDTRACK, s->pos);
      }
      return 0;
    case WM_KEYDOWN: {
      int code;
      switch (wParam) {
        case VK_LEFT: case VK_UP: setPos(s->pos - s->line); code = TB_LINEUP; break;
        case VK_RIGHT: case VK_DOWN: setPos(s->pos + s->line); code = TB_LINEDOWN; break;
        case VK_PRIOR: setPos(s->pos - s->page); code = TB_PAGEUP; break;
        case VK_NEXT: setPos(s->pos + s->page); code = TB_PAGEDOWN; break;
        case VK_HOME: setPos(s->low); code = TB_TOP; break;
        case VK_END: setPos(s->high); code = TB_BOTTOM; break;
        default: return 0;
      }
      // Sent even when the key left the position unchanged at an end of the range; other keys have
      // returned before this and report nothing.
      Scrolled(hwnd, code, s->pos);
      Scrolled(hwnd, TB_ENDTRACK, s->pos);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterSlider() { RegisterControlClass(TRACKBAR_CLASSW, &SliderProc); }

}  // namespace velmar::ctl
