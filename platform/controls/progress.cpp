// The progress bar: range, position, step, colours and the marquee look.
#include <algorithm>

#include "platform/controls/controls_internal.h"

namespace velmar::ctl {

namespace {

// Runs a progress bar from one ProgressState per window. ProgressProc takes each message, changes
// the state and marks the window dirty; PaintProgress draws later from that same state, so the
// setters draw nothing themselves. Position changes pass through clamp, which keeps pos between
// the two ends whichever of them is larger, and moved asks for a repaint only when the position
// really changed.
struct ProgressState {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, bk = CLR_DEFAULT;
};

void PaintProgress(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<ProgressState>(hwnd);
  RECT r = ClientRect(hwnd);
  HBRUSH bk = CreateSolidBrush(s->bk == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s->bk);
  FillRect(dc, &r, bk);
  DeleteObject(bk);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  // At least 1, so an empty range (low equal to high) does not divide by zero. The products below
  // are widened to 64 bits before the division: a bar 200 pixels wide with range 0..50 and pos 20
  // fills 200 * 20 / 50 = 80 pixels.
  int span = std::max(1, s->high - s->low);
  bool vertical = StyleOf(hwnd) & PBS_VERTICAL;
  RECT fill = r;
  if (vertical) fill.top = r.bottom - static_cast<LONG>((static_cast<long long>(r.bottom - r.top) * (s->pos - s->low)) / span);
  else fill.right = r.left + static_cast<LONG>((static_cast<long long>(r.right - r.left) * (s->pos - s->low)) / span);
  HBRUSH bar = CreateSolidBrush(s->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s->bar);
  FillRect(dc, &fill, bar);
  DeleteObject(bar);
}

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<ProgressState>(hwnd);
  auto clamp = [&](int v) { return std::clamp(v, std::min(s->low, s->high), std::max(s->low, s->high)); };
  auto moved = [&](int old) {
    if (old != s->pos) InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  };
  switch (msg) {
    case WM_PAINT: PaintProgress(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(s->low, s->high);
      if (msg == PBM_SETRANGE) {
        // The short form carries both ends as unsigned 16-bit words, 0 to 65535; negative or
        // larger ends need PBM_SETRANGE32.
        s->low = LOWORD(lParam);
        s->high = HIWORD(lParam);
      } else {
        s->low = static_cast<int>(wParam);
        s->high = static_cast<int>(lParam);
      }
      // The old position may lie outside the new range, so it is pulled in before the next paint
      // measures it.
      s->pos = clamp(s->pos);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_GETRANGE: {
      if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) *r = PBRANGE{s->low, s->high};
      return wParam ? s->low : s->high;
    }
    case PBM_SETPOS: {
      int old = s->pos;
      s->pos = clamp(static_cast<int>(wParam));
      return moved(old);
    }
    case PBM_GETPOS: return s->pos;
    case PBM_DELTAPOS: {
      int old = s->pos;
      s->pos = clamp(s->pos + static_cast<int>(wParam));
      return moved(old);
    }
    case PBM_SETSTEP: {
      int old = s->step;
      s->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      int old = s->pos;
      // With range 0..100, step 10 and pos 95, next is 105 and wraps to 0 + 5 = 5. Landing exactly
      // on 100 does not wrap, so a full bar is shown once. The clamp then covers negative steps
      // and steps longer than the range.
      int next = s->pos + s->step;
      // Past the end the bar starts over from the beginning.
      if (next > std::max(s->low, s->high)) next = s->low + (next - std::max(s->low, s->high));
      s->pos = clamp(next);
      return moved(old);
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = s->bar;
      s->bar = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = s->bk;
      s->bk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_SETMARQUEE: return TRUE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterProgressBar() { RegisterControlClass(PROGRESS_CLASSW, &ProgressProc); }

}  // namespace velmar::ctl
