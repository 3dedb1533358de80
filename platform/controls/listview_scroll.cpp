// The list view's scroll bars: a vertical one when the rows are taller than
// the list, a horizontal one when the columns are wider, each with its two
// arrows, its track and a thumb sized to the part shown. They lie inside
// the list's client area (the window layer draws no frames); the rows keep
// to the rest of it.
#include <algorithm>

#include "platform/controls/listview.h"

namespace velmar::ctl::lv {

namespace {

// Works out the bars' rectangles anew from the client size, the content size and the two offsets
// whenever they are needed, so no layout is kept that could go stale. A press finds its part,
// takes one step and starts a timer; drags move a held thumb, timer ticks repeat the step, and the
// release ends the hold. Between these calls the state carries the held part, the last pointer
// position and the grip on the thumb. The offsets are changed here through ScrollTo, which clamps
// them, so callers may pass targets outside the range.
constexpr int kBar = 16;        // the bars' width
constexpr int kMinThumb = 10;   // the smallest thumb
constexpr int kLineStep = 16;   // pixels per horizontal arrow step
constexpr UINT kFirstRepeatMs = 300, kRepeatMs = 50;

enum Part { kNone, kUp, kDown, kPageUp, kPageDown, kVThumb, kLeft, kRight, kPageLeft, kPageRight, kHThumb, kCorner };

// The thumb of a bar along [from, to) for `shown` of `content` pixels,
// scrolled by `offset`: its start and length.
std::pair<int, int> Thumb(int from, int to, int shown, int content, int offset) {
  // With a track of 100, 50 pixels shown of 200 and an offset of 75, the length is 25, the room
  // 150 and the start lies 75 * 75 / 150 = 37 pixels into the track.
  int track = std::max(0, to - from);
  int length = content > 0 ? static_cast<int>(static_cast<long long>(track) * shown / content) : track;
  // The lower bound shrinks with the track: on a track of 6 both bounds are 6, while a plain
  // minimum of 10 would hand std::clamp a low bound above the high one.
  length = std::clamp(length, std::min(kMinThumb, track), track);
  // At least 1, because the next line divides by it even when all the content fits.
  int room = std::max(1, content - shown);
  int start = from + static_cast<int>(static_cast<long long>(track - length) * std::clamp(offset, 0, room) / room);
  return {start, length};
}

// An absent bar has an all-zero rectangle, which contains no point. The arrows are tested before
// the thumb, so whatever lies before or after the thumb is track.
int PartAt(const ScrollParts& p, POINT at) {
  if (PtInRect(&p.corner, at)) return kCorner;
  if (PtInRect(&p.vbar, at)) {
    if (PtInRect(&p.up, at)) return kUp;
    if (PtInRect(&p.down, at)) return kDown;
    if (at.y < p.vthumb.top) return kPageUp;
    if (at.y >= p.vthumb.bottom) return kPageDown;
    return kVThumb;
  }
  if (PtInRect(&p.hbar, at)) {
    if (PtInRect(&p.left, at)) return kLeft;
    if (PtInRect(&p.right, at)) return kRight;
    if (at.x < p.hthumb.left) return kPageLeft;
    if (at.x >= p.hthumb.right) return kPageRight;
    return kHThumb;
  }
  return kNone;
}

// One bar: its track, the two arrow boxes and the thumb.
void PaintBar(HDC dc, const RECT& bar, const RECT& back, const RECT& forward, const RECT& thumb, bool vertical,
              COLORREF arrows) {
  FillRect(dc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
  // The second box is the forward one, and that comparison tells the arrow drawing which way to
  // point.
  for (const RECT* box : {&back, &forward}) {
    RECT b = *box;
    DrawFrameControl(dc, &b, DFC_BUTTON, DFCS_BUTTONPUSH);
    if (vertical) DrawArrow(dc, b, box == &forward, arrows);
    else DrawSideArrow(dc, b, box == &forward, arrows);
  }
  RECT t = thumb;
  DrawFrameControl(dc, &t, DFC_BUTTON, DFCS_BUTTONPUSH);
}

// One step of a part held down; false when the part does not repeat.
bool Step(HWND hwnd, ListState& s, int part) {
  // Taken fresh for each step, since the step before may have moved the thumb that the page cases
  // compare with the pointer.
  ScrollParts p = PartsOf(hwnd, s);
  int row = RowHeight(hwnd, s);
  // A page is at least one row, so paging still moves when the view is shorter than a row.
  int pageH = std::max(row, static_cast<int>(p.view.bottom - p.view.top));
  int pageW = std::max(kLineStep, static_cast<int>(p.view.right - p.view.left));
  // A page step stops once the thumb has come to the pointer.
  POINT at = s.barAt;
  switch (part) {
    case kUp: ScrollTo(hwnd, s, s.hscroll, s.scroll - row); return true;
    case kDown: ScrollTo(hwnd, s, s.hscroll, s.scroll + row); return true;
    case kPageUp:
      if (at.y < p.vthumb.top) ScrollTo(hwnd, s, s.hscroll, s.scroll - pageH);
      // Still true when the thumb has reached the pointer: the timer goes on, and paging resumes
      // if the pointer is dragged farther along the track.
      return true;
    case kPageDown:
      if (at.y >= p.vthumb.bottom) ScrollTo(hwnd, s, s.hscroll, s.scroll + pageH);
      return true;
    case kLeft: ScrollTo(hwnd, s, s.hscroll - kLineStep, s.scroll); return true;
    case kRight: ScrollTo(hwnd, s, s.hscroll + kLineStep, s.scroll); return true;
    case kPageLeft:
      if (at.x < p.hthumb.left) ScrollTo(hwnd, s, s.hscroll - pageW, s.scroll);
      return true;
    case kPageRight:
      if (at.x >= p.hthumb.right) ScrollTo(hwnd, s, s.hscroll + pageW, s.scroll);
      return true;
    // The thumbs end here. They follow DragScrollBar, so a press on one starts no timer.
    default: return false;
  }
}

}  // namespace

// Without groups, 150 items of 18 pixels give 2700. With groups it is the bottom edge of the last
// row from Layout, which must therefore be the lowest one.
int ContentHeight(HWND hwnd, const ListState& s) {
  if (!s.groupView) return static_cast<int>(s.items.size()) * RowHeight(hwnd, s);
  auto rows = Layout(hwnd, s);
  return rows.empty() ? 0 : rows.back().y + rows.back().h;
}

ScrollParts PartsOf(HWND hwnd, const ListState& s) {
  ScrollParts p{};
  RECT c = ClientRect(hwnd);
  int top = HeaderShown(hwnd);
  p.contentH = ContentHeight(hwnd, s);
  // Outside report mode the width is 0, which leaves ScrollTo no sideways room and brings hscroll
  // back to 0.
  p.contentW = IsReport(hwnd) ? TotalWidth(s) : 0;
  bool v = false, h = false;
  // With LVS_NOSCROLL the bars stay empty, but the content is still measured, so ScrollTo can
  // still move the rows.
  if (!(StyleOf(hwnd) & LVS_NOSCROLL)) {
    // Each bar takes room from the other direction: settle both (a bar,
    // once needed, stays needed).
    for (int pass = 0; pass < 3; ++pass) {
      // In a 200 by 100 client without a header, content 210 wide and 95 high needs only the
      // horizontal bar at first. That bar leaves 84 pixels of height, so the second pass adds the
      // vertical one too.
      v = p.contentH > c.bottom - top - (h ? kBar : 0);
      h = p.contentW > c.right - (v ? kBar : 0);
    }
  }
  // The maxima keep the view from turning inside out when the window is smaller than its header or
  // bars.
  p.view = RECT{0, top, std::max<LONG>(0, c.right - (v ? kBar : 0)), std::max<LONG>(top, c.bottom - (h ? kBar : 0))};
  if (v) {
    p.vbar = RECT{p.view.right, top, c.right, p.view.bottom};
    // On a short bar the arrows share the length: 20 pixels give two boxes of 10 and a track of 0.
    int arrow = std::min<int>(kBar, (p.vbar.bottom - p.vbar.top) / 2);
    p.up = RECT{p.vbar.left, p.vbar.top, p.vbar.right, p.vbar.top + arrow};
    p.down = RECT{p.vbar.left, p.vbar.bottom - arrow, p.vbar.right, p.vbar.bottom};
    auto [at, length] = Thumb(p.up.bottom, p.down.top, p.view.bottom - p.view.top, p.contentH, s.scroll);
    p.vthumb = RECT{p.vbar.left, at, p.vbar.right, at + length};
  }
  if (h) {
    p.hbar = RECT{0, p.view.bottom, p.view.right, c.bottom};
    int arrow = std::min<int>(kBar, (p.hbar.right - p.hbar.left) / 2);
    p.left = RECT{p.hbar.left, p.hbar.top, p.hbar.left + arrow, p.hbar.bottom};
    p.right = RECT{p.hbar.right - arrow, p.hbar.top, p.hbar.right, p.hbar.bottom};
    auto [at, length] = Thumb(p.left.right, p.right.left, p.view.right - p.view.left, p.contentW, s.hscroll);
    p.hthumb = RECT{at, p.hbar.top, at + length, p.hbar.bottom};
  }
  if (v && h) p.corner = RECT{p.view.right, p.view.bottom, c.right, c.bottom};
  return p;
}

// Clamps both targets to the room left over and returns true only if an offset changed, so a step
// at the end of the range repaints nothing.
bool ScrollTo(HWND hwnd, ListState& s, int x, int y) {
  ScrollParts p = PartsOf(hwnd, s);
  int roomY = std::max(0, p.contentH - static_cast<int>(p.view.bottom - p.view.top));
  int roomX = std::max(0, p.contentW - static_cast<int>(p.view.right - p.view.left));
  x = std::clamp(x, 0, roomX);
  y = std::clamp(y, 0, roomY);
  if (x == s.hscroll && y == s.scroll) return false;
  bool sideways = x != s.hscroll;
  s.hscroll = x;
  s.scroll = y;
  // Runs after hscroll is stored, because the header is placed from the state passed to it.
  if (sideways) PositionHeader(hwnd, s);
  // The whole client area is repainted, as the thumbs lie in it and move with the rows.
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

void PaintScrollBars(HWND hwnd, const ListState& s, HDC dc) {
  ScrollParts p = PartsOf(hwnd, s);
  COLORREF arrows = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  if (!IsRectEmpty(&p.vbar)) PaintBar(dc, p.vbar, p.up, p.down, p.vthumb, true, arrows);
  if (!IsRectEmpty(&p.hbar)) PaintBar(dc, p.hbar, p.left, p.right, p.hthumb, false, arrows);
  if (!IsRectEmpty(&p.corner)) FillRect(dc, &p.corner, GetSysColorBrush(COLOR_BTNFACE));
}

bool PressScrollBar(HWND hwnd, ListState& s, POINT at) {
  ScrollParts p = PartsOf(hwnd, s);
  int part = PartAt(p, at);
  if (part == kNone) return false;
  // The corner takes the press but holds nothing, so no drag or repeat follows.
  if (part == kCorner) return true;
  s.barPart = part;
  s.barAt = at;
  // The pointer's distance into the thumb: pressed at 47 with the thumb's top at 40, the grip is
  // 7, and DragScrollBar keeps that distance.
  if (part == kVThumb) s.barGrip = at.y - p.vthumb.top;
  if (part == kHThumb) s.barGrip = at.x - p.hthumb.left;
  // The first step is taken at once; the longer first delay keeps a short click from repeating.
  if (Step(hwnd, s, part)) SetTimer(hwnd, kScrollRepeatTimer, kFirstRepeatMs, nullptr);
  // With the capture, moves and the release still arrive when the pointer leaves the list.
  SetCapture(hwnd);
  return true;
}

bool DragScrollBar(HWND hwnd, ListState& s, POINT at) {
  if (!s.barPart) return false;
  // Stored for every held part, since Step reads it to decide whether a page step is still due.
  s.barAt = at;
  ScrollParts p = PartsOf(hwnd, s);
  if (s.barPart == kVThumb) {
    // The thumb's free run, the reverse of Thumb: with a run of 75 and a room of 150, a thumb
    // start 30 pixels into the track gives the offset 60.
    int track = p.down.top - p.up.bottom - (p.vthumb.bottom - p.vthumb.top);
    int room = std::max(0, p.contentH - static_cast<int>(p.view.bottom - p.view.top));
    int start = at.y - s.barGrip - p.up.bottom;
    // A start before or past the track is left to ScrollTo's clamp. A thumb that fills its track
    // has no run to divide by.
    if (track > 0) ScrollTo(hwnd, s, s.hscroll, static_cast<int>(static_cast<long long>(start) * room / track));
  } else if (s.barPart == kHThumb) {
    int track = p.right.left - p.left.right - (p.hthumb.right - p.hthumb.left);
    int room = std::max(0, p.contentW - static_cast<int>(p.view.right - p.view.left));
    int start = at.x - s.barGrip - p.left.right;
    if (track > 0) ScrollTo(hwnd, s, static_cast<int>(static_cast<long long>(start) * room / track), s.scroll);
  }
  return true;
}

void RepeatScrollBar(HWND hwnd, ListState& s) {
  if (!s.barPart || !Step(hwnd, s, s.barPart)) {
    KillTimer(hwnd, kScrollRepeatTimer);
    return;
  }
  // Setting the same timer again replaces the longer first delay with the short repeat interval.
  SetTimer(hwnd, kScrollRepeatTimer, kRepeatMs, nullptr);
}

bool ReleaseScrollBar(HWND hwnd, ListState& s) {
  if (!s.barPart) return false;
  // Cleared before the capture goes, so a call coming back in through the capture change finds
  // nothing held.
  s.barPart = 0;
  KillTimer(hwnd, kScrollRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  return true;
}

std::optional<LRESULT> ScrollMessage(HWND hwnd, ListState& s, UINT msg, WPARAM wParam) {
  ScrollParts p = PartsOf(hwnd, s);
  const bool vertical = msg == WM_VSCROLL || msg == WM_MOUSEWHEEL;
  const int line = vertical ? RowHeight(hwnd, s) : kLineStep;
  const int page = vertical ? static_cast<int>(p.view.bottom - p.view.top) : static_cast<int>(p.view.right - p.view.left);
  const int now = vertical ? s.scroll : s.hscroll;
  int to = now;
  if (msg == WM_MOUSEWHEEL) {
    // The high word is signed, and turning the wheel away from the user is positive: 120 with
    // 18-pixel rows moves 54 pixels up.
    to = now - static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA * 3 * line;
  } else {
    switch (LOWORD(wParam)) {
      case SB_LINEUP: to = now - line; break;
      case SB_LINEDOWN: to = now + line; break;
      case SB_PAGEUP: to = now - page; break;
      case SB_PAGEDOWN: to = now + page; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: to = static_cast<SHORT>(HIWORD(wParam)); break;
      case SB_TOP: to = 0; break;
      // The full content size lies past the last offset; ScrollTo brings it back to the end.
      case SB_BOTTOM: to = vertical ? p.contentH : p.contentW; break;
      default: return 0;
    }
  }
  if (vertical) ScrollTo(hwnd, s, s.hscroll, to);
  else ScrollTo(hwnd, s, to, s.scroll);
  return 0;
}

}  // namespace velmar::ctl::lv
