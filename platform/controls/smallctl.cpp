// Progress bar, slider, tab control, date and time picker and animation control.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/controls/controls_internal.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/gdi/imagelist.h"

namespace velmar::ctl {

namespace {

// Implements six small common controls: progress bar, slider, tab control, date picker, animation
// and IP address field. Each has a state struct kept per window and a window procedure that reads
// it with State, changes it, and calls InvalidateRect so that the next WM_PAINT draws the result.
// The procedures answer WM_ERASEBKGND with 1 and leave the background to painting. Changes made by
// the user are reported to the parent, by scroll messages, notifications or commands, while most
// setter messages change the state silently. RegisterSmallControls at the end ties each procedure
// to its class name.
int LOBYTE_(LPARAM v) { return static_cast<int>(v & 0xff); }
// Together with LOBYTE_ this unpacks the pair of limits in IPM_SETRANGE: 0xFF0A gives a low limit
// of 10 and a high limit of 255.
int HIBYTE_(LPARAM v) { return static_cast<int>((v >> 8) & 0xff); }

// ---------------------------------------------------------------- progress bar

struct ProgressState {
  int low = 0, high = 100, pos = 0, step = 10;
  // CLR_DEFAULT means no colour was set; the system colour is then looked up at each paint, so a
  // changed colour scheme shows without a new message.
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
  // BF_ADJUST shrinks r to the inside of the edge, so the fill below is measured against the inner
  // area and a full bar does not cover its border.
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  int span = std::max(1, s->high - s->low);
  bool vertical = StyleOf(hwnd) & PBS_VERTICAL;
  RECT fill = r;
  // A vertical bar grows from the bottom, so its top edge moves up. With an inner height of 80,
  // range 0..100 and pos 25, the fill takes 80 * 25 / 100 = 20 pixels.
  if (vertical) fill.top = r.bottom - static_cast<LONG>((static_cast<long long>(r.bottom - r.top) * (s->pos - s->low)) / span);
  else fill.right = r.left + static_cast<LONG>((static_cast<long long>(r.right - r.left) * (s->pos - s->low)) / span);
  HBRUSH bar = CreateSolidBrush(s->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s->bar);
  FillRect(dc, &fill, bar);
  DeleteObject(bar);
}

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<ProgressState>(hwnd);
  // The bounds are sorted first, since a caller may set low above high and std::clamp requires
  // them in order.
  auto clamp = [&](int v) { return std::clamp(v, std::min(s->low, s->high), std::max(s->low, s->high)); };
  // Ends each position message: it repaints only on a real change and hands back the previous
  // position, which is the message's result.
  auto moved = [&](int old) {
    if (old != s->pos) InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  };
  switch (msg) {
    case WM_PAINT: PaintProgress(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // Captured before the ends are overwritten. The result has 16 bits for each end, so wider
      // limits are cut; PBM_GETRANGE with a PBRANGE returns them whole.
      LRESULT old = MAKELONG(s->low, s->high);
      if (msg == PBM_SETRANGE) {
        s->low = LOWORD(lParam);
        s->high = HIWORD(lParam);
      } else {
        s->low = static_cast<int>(wParam);
        s->high = static_cast<int>(lParam);
      }
      s->pos = clamp(s->pos);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_GETRANGE: {
      if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) *r = PBRANGE{s->low, s->high};
      // A nonzero wParam asks for the low end and zero for the high one, whether or not a record
      // was filled in.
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

// ---------------------------------------------------------------- slider

struct SliderState {
  // pos is changed through setPos in SliderProc. line and page are the distances for arrow keys
  // and for page keys or clicks beside the thumb; ticFreq 0 turns the automatic tics off.
  int low = 0, high = 100, pos = 0, line = 1, page = 20, ticFreq = 1;
  std::vector<int> tics;
  bool dragging = false;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// The channel the thumb runs in, and the thumb at a position.
RECT Channel(HWND hwnd) {
  // The channel is 4 pixels thick, centred across the control, and ends 8 pixels short of it at
  // both ends, which leaves room for the 5 pixels the thumb extends past its position.
  RECT r = ClientRect(hwnd);
  if (Vertical(hwnd)) return RECT{r.right / 2 - 2, r.top + 8, r.right / 2 + 2, r.bottom - 8};
  return RECT{r.left + 8, r.bottom / 2 - 2, r.right - 8, r.bottom / 2 + 2};
}

RECT Thumb(HWND hwnd, const SliderState& s) {
  RECT c = Channel(hwnd), r = ClientRect(hwnd);
  // An empty range counts as one unit, which avoids a division by zero and leaves the thumb at the
  // start of the channel.
  int span = std::max(1, s.high - s.low);
  if (Vertical(hwnd)) {
    int y = c.top + static_cast<int>((static_cast<long long>(c.bottom - c.top) * (s.pos - s.low)) / span);
    return RECT{r.left + 2, y - 5, r.right - 2, y + 5};
  }
  int x = c.left + static_cast<int>((static_cast<long long>(c.right - c.left) * (s.pos - s.low)) / span);
  return RECT{x - 5, r.top + 2, x + 5, r.bottom - 2};
}

int PositionAt(HWND hwnd, const SliderState& s, POINT p) {
  RECT c = Channel(hwnd);
  int len = Vertical(hwnd) ? c.bottom - c.top : c.right - c.left;
  int at = Vertical(hwnd) ? p.y - c.top : p.x - c.left;
  if (len <= 0) return s.low;
  // The division is done in floating point and rounded, so the thumb jumps to the nearest position
  // rather than the one before it: 26 pixels into a 100-pixel channel with range 0..10 gives 2.6
  // and so 3.
  return std::clamp(s.low + static_cast<int>(std::lround(double(at) * (s.high - s.low) / len)), s.low, s.high);
}

void Scrolled(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  // Like a scroll bar, the slider reports with its own handle in lParam, which lets a parent tell
  // several sliders apart.
  SendMessageW(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(hwnd));
}

void PaintSlider(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<SliderState>(hwnd);
  RECT r = ClientRect(hwnd);
  FillBackground(hwnd, dc, r, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  RECT c = Channel(hwnd);
  DrawEdge(dc, &c, EDGE_SUNKEN, BF_RECT);
  if ((StyleOf(hwnd) & TBS_AUTOTICKS) && !(StyleOf(hwnd) & TBS_NOTICKS) && s->ticFreq > 0) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    int span = std::max(1, s->high - s->low);
    // Tics use the same mapping as the thumb, so the thumb's centre meets the tic of its value.
    // With range 0..10 and frequency 4 they fall at 0, 4 and 8; the end gets one only when the
    // frequency lands on it.
    for (int v = s->low; v <= s->high; v += s->ticFreq) {
      if (Vertical(hwnd)) {
        int y = c.top + static_cast<int>((static_cast<long long>(c.bottom - c.top) * (v - s->low)) / span);
        MoveToEx(dc, r.right - 4, y, nullptr);
        LineTo(dc, r.right - 1, y);
      } else {
        int x = c.left + static_cast<int>((static_cast<long long>(c.right - c.left) * (v - s->low)) / span);
        MoveToEx(dc, x, r.bottom - 4, nullptr);
        LineTo(dc, x, r.bottom - 1);
      }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  RECT t = Thumb(hwnd, *s);
  DrawFrameControl(dc, &t, DFC_BUTTON, DFCS_BUTTONPUSH | (s->dragging ? DFCS_PUSHED : 0u));
}

LRESULT SliderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<SliderState>(hwnd);
  auto setPos = [&](int v) {
    int old = s->pos;
    // Taking the larger of low and high as the upper bound keeps the bounds valid between two
    // messages that move the ends one at a time.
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
      // Here the words are read as signed, so this form covers -32768 to 32767; wider ranges are
      // set with TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      s->low = static_cast<SHORT>(LOWORD(lParam));
      s->high = static_cast<SHORT>(HIWORD(lParam));
      setPos(s->pos);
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
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      // The words are signed because a captured mouse can be left of or above the window; read as
      // unsigned, -1 would become 65535 and throw the thumb to the far end.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      RECT t = Thumb(hwnd, *s);
      if (PtInRect(&t, p)) {
        s->dragging = true;
        // Capture keeps the moves and the button release coming here when the pointer leaves the
        // window; otherwise the drag would not end on a release outside it.
        SetCapture(hwnd);
        return 0;
      }
      // A click beside the thumb moves it one page towards the click.
      int target = PositionAt(hwnd, *s, p);
      bool up = target < s->pos;
      setPos(up ? std::max(target, s->pos - s->page) : std::min(target, s->pos + s->page));
      Scrolled(hwnd, up ? TB_PAGEUP : TB_PAGEDOWN, s->pos);
      Scrolled(hwnd, TB_ENDTRACK, s->pos);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        setPos(PositionAt(hwnd, *s, p));
        Scrolled(hwnd, TB_THUMBTRACK, s->pos);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        // The final position is reported first and the end of tracking last, so a parent that
        // waits for TB_ENDTRACK already has the value.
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
      Scrolled(hwnd, code, s->pos);
      Scrolled(hwnd, TB_ENDTRACK, s->pos);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- tab control

struct TabItem {
  std::u16string text;
  // -1 means no image; painting and measuring both test for it.
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

struct TabState {
  std::vector<TabItem> items;
  // Index of the selected tab, -1 for none. Inserting and deleting tabs must shift it so that it
  // keeps naming the same tab.
  int current = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;
};

int TabHeight(HWND hwnd) {
  // A memory DC is used because the height is also needed outside painting, for hit tests and
  // TCM_ADJUSTRECT. The height is one line of the control's font, or of the default GUI font if
  // none was set, plus 8 pixels.
  HDC dc = CreateCompatibleDC(nullptr);
  auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  SelectObject(dc, f ? f : GetStockObject(DEFAULT_GUI_FONT));
  int h = LineHeight(dc) + 8;
  DeleteDC(dc);
  return h;
}

RECT TabRect(HWND hwnd, const TabState& s, int i) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  SelectObject(dc, f ? f : GetStockObject(DEFAULT_GUI_FONT));
  // Tabs are laid side by side from x = 2, so finding one means measuring all those before it. A
  // label 30 pixels wide with a 16-pixel icon takes 30 + 12 + 16 + 4 = 62 pixels: as the first tab
  // it covers 2 to 64 and the next starts at 64. A negative index gives an empty rectangle, so
  // callers check the index first.
  int x = 2;
  RECT r{};
  int h = TabHeight(hwnd);
  for (int k = 0; k <= i && k < static_cast<int>(s.items.size()); ++k) {
    SIZE size{};
    const std::u16string& t = s.items[static_cast<size_t>(k)].text;
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
    int w = size.cx + 12;
    int cx = 0, cy = 0;
    if (s.images && s.items[static_cast<size_t>(k)].image >= 0 && ImageList_GetIconSize(s.images, &cx, &cy)) w += cx + 4;
    r = RECT{x, 0, x + w, h};
    x += w;
  }
  DeleteDC(dc);
  return r;
}

int TabHit(HWND hwnd, const TabState& s, POINT p) {
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    RECT r = TabRect(hwnd, s, i);
    // PtInRect leaves out the right and bottom edges, so the shared border of two neighbours
    // belongs to the right-hand tab alone.
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

void PaintTab(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<TabState>(hwnd);
  RECT r = ClientRect(hwnd);
  FillBackground(hwnd, dc, r, WM_CTLCOLORDLG, COLOR_BTNFACE);
  int h = TabHeight(hwnd);
  // The page's frame starts one pixel above the bottom of the tabs and is drawn first. Each tab
  // then covers that row with its face and has no bottom edge, which joins it to the page.
  RECT body{r.left, h - 1, r.right, r.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
    RECT t = TabRect(hwnd, *s, i);
    // Tabs that are not selected start 2 pixels lower, so the current one stands out. Only the
    // drawing shifts; TabHit still uses the full rectangle.
    if (i != s->current) t.top += 2;
    FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    RECT text{t.left + 6, t.top, t.right - 6, t.bottom};
    if (s->images && s->items[static_cast<size_t>(i)].image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->images, &cx, &cy);
      ImageList_Draw(s->images, s->items[static_cast<size_t>(i)].image, dc, text.left, t.top + (t.bottom - t.top - cy) / 2, ILD_TRANSPARENT);
      // Matches the icon width plus 4 that TabRect added, so the label keeps the room measured for
      // it. Change the two together.
      text.left += cx + 4;
    }
    PaintText(dc, s->items[static_cast<size_t>(i)].text, text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

void FillTabItem(TabItem& it, const TCITEMW& in) {
  // Fields outside the mask keep their values, so the same helper serves a new item, where the
  // defaults remain, and a partial update. A null text with TCIF_TEXT set empties the label.
  if (in.mask & TCIF_TEXT) it.text = in.pszText ? std::u16string(in.pszText) : std::u16string();
  if (in.mask & TCIF_IMAGE) it.image = in.iImage;
  if (in.mask & TCIF_PARAM) it.param = in.lParam;
  // Only bits in the state mask change: state 0101 with mask 0011 and new bits 0010 becomes 0110.
  if (in.mask & TCIF_STATE) it.state = (it.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<TabState>(hwnd);
  int count = static_cast<int>(s->items.size());
  switch (msg) {
    case WM_PAINT: PaintTab(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      auto* in = reinterpret_cast<TCITEMW*>(lParam);
      if (!in) return -1;
      // An index past the end appends, and a negative one inserts at the front.
      int at = std::clamp(static_cast<int>(wParam), 0, count);
      TabItem it;
      FillTabItem(it, *in);
      s->items.insert(s->items.begin() + at, it);
      // A tab inserted at or before the selected one pushes it right: with tab 2 selected,
      // inserting at 1 makes it 3. If nothing was selected, tab 0 becomes the selection, without a
      // notification.
      if (s->current >= at) ++s->current;
      if (s->current < 0) s->current = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return FALSE;
      s->items.erase(s->items.begin() + i);
      // Deleting the selected tab leaves no selection rather than choosing a neighbour; the parent
      // has to pick one. A tab removed before the selection moves its index down by one.
      if (s->current == i) s->current = -1;
      else if (s->current > i) --s->current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS: s->items.clear(); s->current = -1; InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
      auto* it = reinterpret_cast<TCITEMW*>(lParam);
      int i = static_cast<int>(wParam);
      if (!it || i < 0 || i >= count) return FALSE;
      TabItem& t = s->items[static_cast<size_t>(i)];
      if (msg == TCM_SETITEMW) {
        FillTabItem(t, *it);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0) {
        // cchTextMax counts the terminator, so one place is held back for it: a label of 10
        // characters read into a buffer of 8 gives 7 characters and a zero.
        size_t n = std::min(t.text.size(), static_cast<size_t>(it->cchTextMax - 1));
        std::copy_n(t.text.data(), n, it->pszText);
        it->pszText[n] = 0;
      }
      if (it->mask & TCIF_IMAGE) it->iImage = t.image;
      if (it->mask & TCIF_PARAM) it->lParam = t.param;
      if (it->mask & TCIF_STATE) it->dwState = t.state & it->dwStateMask;
      return TRUE;
    }
    case TCM_GETCURSEL: return s->current;
    case TCM_SETCURSEL: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      // A bad index leaves the selection alone. -1 is also the answer when the call succeeds but
      // nothing was selected before. Unlike a click, this path sends neither TCN_SELCHANGING nor
      // TCN_SELCHANGE.
      if (i < 0 || i >= count) return -1;
      int old = s->current;
      s->current = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS: return s->focus >= 0 ? s->focus : s->current;
    case TCM_SETCURFOCUS: s->focus = static_cast<int>(wParam); return 0;
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!r || i < 0 || i >= count) return FALSE;
      *r = TabRect(hwnd, *s, i);
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      int i = TabHit(hwnd, *s, info->pt);
      info->flags = i >= 0 ? TCHT_ONITEMLABEL : TCHT_NOWHERE;
      return i;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      int h = TabHeight(hwnd);
      // Nonzero wParam grows a page area into the control's rectangle, and zero shrinks the
      // control to its page area; the two undo each other. With a tab height of 21, {0, 0, 200,
      // 100} shrinks to {2, 22, 198, 98}.
      if (wParam) {
        r->left -= 2;
        r->right += 2;
        r->bottom += 2;
        r->top -= h + 1;
      } else {
        r->left += 2;
        r->right -= 2;
        r->bottom -= 2;
        r->top += h + 1;
      }
      return 0;
    }
    case TCM_SETIMAGELIST: {
      // The list is only referenced: the control does not destroy it, and the caller gets the
      // previous handle back to dispose of or reuse.
      HIMAGELIST old = s->images;
      s->images = reinterpret_cast<HIMAGELIST>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case WM_LBUTTONDOWN: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int i = TabHit(hwnd, *s, p);
      if (i < 0 || i == s->current) return 0;
      // The parent is asked while the old tab is still selected, and a nonzero answer refuses the
      // change. TCN_SELCHANGE follows only after current is updated, so a handler that reads
      // TCM_GETCURSEL sees the new tab.
      if (SendNotify(hwnd, TCN_SELCHANGING, nullptr)) return 0;
      s->current = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      SendNotify(hwnd, TCN_SELCHANGE, nullptr);
      return 0;
    }
    case WM_KEYDOWN: {
      if (count == 0) return 0;
      int i = s->current;
      // The arrows stop at the first and last tab instead of wrapping. With nothing selected (-1),
      // either arrow selects tab 0. The same question and report as for a click follow.
      if (wParam == VK_RIGHT) i = std::min(count - 1, i + 1);
      else if (wParam == VK_LEFT) i = std::max(0, i - 1);
      else return 0;
      if (i == s->current || SendNotify(hwnd, TCN_SELCHANGING, nullptr)) return 0;
      s->current = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      SendNotify(hwnd, TCN_SELCHANGE, nullptr);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- date and time picker

struct DateState {
  SYSTEMTIME value{};
  // When set, the picker shows no date, but value keeps the last one. min and max count only while
  // their flags are set.
  bool none = false;
  bool hasMin = false, hasMax = false;
  SYSTEMTIME min{}, max{};
  std::u16string format;
};

int64_t Key(const SYSTEMTIME& t) {
  // Packs the date into one number that sorts in time order, for comparing with the limits. It is
  // not a count of seconds: months take 13 slots and days 32, so gaps occur, but 31 January still
  // comes before 1 February (for 2024 the day parts are 842047 and 842049). Milliseconds and the
  // weekday are ignored.
  return ((((int64_t(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
}

bool ValidDate(const SYSTEMTIME& t) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes days below. The years are the limits SYSTEMTIME
  // allows.
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) return false;
  // Century years are leap years only when divisible by 400: 2000 has a 29 February, 2100 does
  // not.
  bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
  int dim = days[t.wMonth - 1] + (t.wMonth == 2 && leap ? 1 : 0);
  return t.wDay <= dim && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
}

int DayOfWeek(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, which puts the leap day at the end of the
  // counted year. The result is 0 for Sunday: for 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2
  // + 1 = 2518, and 2518 % 7 = 5, Friday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

std::u16string FormatDate(const SYSTEMTIME& t, std::u16string format) {
  static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July",
                                       "August", "September", "October", "November", "December"};
  static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  std::string out;
  // Working in UTF-8 is sound here because the pattern letters are ASCII and never occur inside a
  // multi-byte character; other bytes are copied through unchanged by the default case.
  std::string f = Utf16ToUtf8(format);
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c == '\'') {
      // Quoted text is copied without its quotes and not read as pattern letters. A quote that is
      // never closed takes the rest of the format.
      size_t end = f.find('\'', i + 1);
      out += f.substr(i + 1, (end == std::string::npos ? f.size() : end) - i - 1);
      i = end == std::string::npos ? f.size() : end + 1;
      continue;
    }
    // The length of a run of the same letter selects the form: for 5 March, M gives 3, MM gives
    // 03, MMM gives Mar and MMMM gives March.
    size_t n = 1;
    while (i + n < f.size() && f[i + n] == c) ++n;
    char buf[32] = {0};
    int dow = DayOfWeek(t.wYear, t.wMonth, t.wDay);
    switch (c) {
      case 'y':
        if (n <= 2) std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wYear % 100);
        else std::snprintf(buf, sizeof buf, "%04d", t.wYear);
        out += buf;
        break;
      case 'M':
        if (n <= 2) {
          std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wMonth);
          out += buf;
        } else {
          // Adding 11 modulo 12 turns months 1..12 into indexes 0..11 and also keeps a month of 0
          // inside the table.
          std::string m = months[(t.wMonth + 11) % 12];
          out += n == 3 ? m.substr(0, 3) : m;
        }
        break;
      case 'd':
        if (n <= 2) {
          std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wDay);
          out += buf;
        } else {
          std::string d = days[dow];
          out += n == 3 ? d.substr(0, 3) : d;
        }
        break;
      case 'H': std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wHour); out += buf; break;
      // On the 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
      case 'h': std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wHour % 12 == 0 ? 12 : t.wHour % 12); out += buf; break;
      case 'm': std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wMinute); out += buf; break;
      case 's': std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wSecond); out += buf; break;
      case 't': out += t.wHour < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM"); break;
      default: out.append(n, c); break;
    }
    i += n;
  }
  return Utf8ToUtf16(out);
}

std::u16string DefaultFormat(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  // DTS_TIMEFORMAT has more than one bit and shares one with DTS_UPDOWN, so the whole value is
  // compared; a plain nonzero test would show an up-down date picker as a time.
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return u"HH:mm:ss";
  if (style & DTS_LONGDATEFORMAT) return u"dddd, MMMM dd, yyyy";
  return u"yyyy-MM-dd";
}

void PaintDate(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<DateState>(hwnd);
  RECT r = ClientRect(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  FillBackground(hwnd, dc, r, WM_CTLCOLOREDIT, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // The right-hand 18 pixels are kept for the drop-down button, and the text stays clear of them
  // even with DTS_UPDOWN, where no button is drawn.
  RECT t{r.left + 3, r.top, r.right - 18, r.bottom};
  if (!(StyleOf(hwnd) & DTS_UPDOWN)) {
    RECT button{r.right - 17, r.top, r.right, r.bottom};
    DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH);
    DrawArrow(dc, button, true, GetSysColor(COLOR_BTNTEXT));
  }
  if (!s->none) PaintText(dc, FormatDate(s->value, s->format.empty() ? DefaultFormat(hwnd) : s->format), t,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void DateChanged(HWND hwnd, const DateState& s) {
  NMDATETIMECHANGE nm{};
  // The date is filled in either way; the flag tells the parent whether it counts.
  nm.dwFlags = s.none ? GDT_NONE : GDT_VALID;
  nm.st = s.value;
  SendNotify(hwnd, DTN_DATETIMECHANGE, &nm.nmhdr);
}

// Private: a date set as the user sets it (velmar::testing::SetDateAsUser).
constexpr UINT kUserDate = DTM_FIRST + 0x7E;

LRESULT DateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<DateState>(hwnd);
  switch (msg) {
    case WM_CREATE: {
      GetLocalTime(&s->value);
      s->value.wMilliseconds = 0;
      return 0;
    }
    case WM_PAINT: PaintDate(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      if (s->none) return GDT_NONE;
      *out = s->value;
      // Worked out on reading, since stepping with the keys changes the day without updating the
      // stored weekday. With no date chosen, the caller's record is left untouched.
      out->wDayOfWeek = static_cast<WORD>(DayOfWeek(s->value.wYear, s->value.wMonth, s->value.wDay));
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME:
    case kUserDate: {
      auto* in = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (wParam == GDT_NONE) {
        // Clearing the date is allowed only for a picker created with DTS_SHOWNONE; otherwise the
        // message fails and nothing changes.
        if (!(StyleOf(hwnd) & DTS_SHOWNONE)) return FALSE;
        s->none = true;
      } else {
        if (!in || !ValidDate(*in)) return FALSE;
        SYSTEMTIME v = *in;
        // A valid date outside the limits is moved to the nearer limit rather than refused, while
        // an invalid one has already failed above with the state unchanged.
        if (s->hasMin && Key(v) < Key(s->min)) v = s->min;
        if (s->hasMax && Key(v) > Key(s->max)) v = s->max;
        s->value = v;
        s->none = false;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      // Only the private message reports the change; a program that sets the date with
      // DTM_SETSYSTEMTIME gets no notification back.
      if (msg == kUserDate) DateChanged(hwnd, *s);
      return TRUE;
    }
    case DTM_SETRANGE: {
      auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      // Each call replaces both limits: one whose flag is missing or whose date is invalid is
      // dropped. The null test comes before the array is read. Entry 0 is the minimum and entry 1
      // the maximum.
      s->hasMin = (wParam & GDTR_MIN) && range && ValidDate(range[0]);
      s->hasMax = (wParam & GDTR_MAX) && range && ValidDate(range[1]);
      if (s->hasMin) s->min = range[0];
      if (s->hasMax) s->max = range[1];
      return TRUE;
    }
    case DTM_GETRANGE: {
      auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!range) return 0;
      // Only limits that are set are written, so the caller must check the returned flags before
      // using an entry.
      if (s->hasMin) range[0] = s->min;
      if (s->hasMax) range[1] = s->max;
      return (s->hasMin ? GDTR_MIN : 0) | (s->hasMax ? GDTR_MAX : 0);
    }
    case DTM_SETFORMATW: {
      auto* f = reinterpret_cast<LPCWSTR>(lParam);
      // The string is copied, so the caller's buffer may go away. Null or an empty string brings
      // back the format chosen by the window style.
      s->format = f ? std::u16string(f) : std::u16string();
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case WM_KEYDOWN: {
      // Up and down move the date a day, as the day field of the picker does.
      if (s->none || (wParam != VK_UP && wParam != VK_DOWN)) return 0;
      SYSTEMTIME v = s->value;
      int delta = wParam == VK_UP ? 1 : -1;
      v.wDay = static_cast<WORD>(v.wDay + delta);
      // Stepping past either end of a month makes the day invalid, which is the sign to carry. Up
      // from 31 December 2024 gives day 32, then day 1 of month 13, then 1 January 2025.
      if (!ValidDate(v)) {
        if (delta > 0) {
          v.wDay = 1;
          if (++v.wMonth > 12) {
            v.wMonth = 1;
            ++v.wYear;
          }
        } else {
          if (--v.wMonth < 1) {
            v.wMonth = 12;
            --v.wYear;
          }
          // Going back, the search starts at 31 and stops at the month's last day: down from 1
          // March 2024 tries 31 and 30 and settles on 29 February. The floor of 28, a day every
          // month has, guarantees that it ends.
          v.wDay = 31;
          while (!ValidDate(v) && v.wDay > 28) --v.wDay;
        }
      }
      // A key step beyond a limit is refused outright, with no move to the limit and no
      // notification.
      if ((s->hasMin && Key(v) < Key(s->min)) || (s->hasMax && Key(v) > Key(s->max))) return 0;
      s->value = v;
      InvalidateRect(hwnd, nullptr, TRUE);
      DateChanged(hwnd, *s);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- animation

struct AnimateState {
  std::u16string file;
  bool open = false;
  // A flag only, as no frames are advanced: a running clip counts as playing until ACM_STOP,
  // another ACM_OPENW or an ACM_PLAY with a repeat count of 0.
  bool playing = false;
  int repeat = 0;
  int from = 0, to = -1;
};

LRESULT AnimateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<AnimateState>(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PaintScope paint(hwnd);
      // The clips are not decoded here: the control shows its background.
      if (paint.dc() && !(StyleOf(hwnd) & ACS_TRANSPARENT)) {
        RECT r = ClientRect(hwnd);
        FillBackground(hwnd, paint.dc(), r, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case ACM_OPENW: {
      auto* name = reinterpret_cast<LPCWSTR>(lParam);
      // The old clip is closed before the new name is looked at, so a failed open leaves the
      // control with no clip. Its stop is reported only if it was playing.
      bool wasPlaying = s->playing;
      s->playing = false;
      s->open = false;
      s->file.clear();
      if (wasPlaying) NotifyCommand(hwnd, ACN_STOP);
      if (!name) return TRUE;  // closes the clip
      // Must come before the conversion below: a resource number is passed in place of a pointer
      // and cannot be read as a string.
      if (IS_INTRESOURCE(name)) return FALSE;
      // Only this copy has its backslashes turned round for the file system; the state keeps the
      // name as the caller gave it. Directories and missing files are refused.
      std::string path = Utf16ToUtf8(name);
      for (char& c : path)
        if (c == '\\') c = '/';
      struct stat st {};
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FALSE;
      s->file = name;
      s->open = true;
      if (StyleOf(hwnd) & ACS_AUTOPLAY) {
        s->playing = true;
        // -1 stands for repeating without end.
        s->repeat = -1;
        NotifyCommand(hwnd, ACN_START);
      }
      return TRUE;
    }
    case ACM_PLAY:
      if (!s->open) return FALSE;
      s->repeat = static_cast<int>(static_cast<INT_PTR>(wParam));
      s->from = static_cast<SHORT>(LOWORD(lParam));
      s->to = static_cast<SHORT>(HIWORD(lParam));
      // Playing again while a clip runs changes the repeat count and frame range without a second
      // ACN_START.
      if (!s->playing) NotifyCommand(hwnd, ACN_START);
      s->playing = s->repeat != 0;
      return TRUE;
    case ACM_STOP:
      if (s->playing) {
        s->playing = false;
        NotifyCommand(hwnd, ACN_STOP);
      }
      return TRUE;
    case ACM_ISPLAYING: return s->playing;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- IP address control

struct IpState {
  int field[4] = {-1, -1, -1, -1};  // -1: blank
  // Limits for each field separately. Setting them does not touch values already entered; they
  // apply to later input.
  int low[4] = {0, 0, 0, 0};
  int high[4] = {255, 255, 255, 255};
  // The field that typed characters go to. It must stay within 0..3, because WM_CHAR indexes with
  // it unchecked.
  int current = 0;
};

std::u16string IpText(const IpState& s) {
  std::string t;
  for (int i = 0; i < 4; ++i) {
    if (i) t += '.';
    // A blank field leaves nothing between its dots, so fields 1, blank, blank, 4 read "1...4",
    // and an empty control reads "...".
    if (s.field[i] >= 0) t += std::to_string(s.field[i]);
  }
  return Utf8ToUtf16(t);
}

void ShowIp(HWND hwnd, const IpState& s) {
  std::u16string t = IpText(s);
  // Goes straight to the default procedure to store the window text. Sent as a normal WM_SETTEXT
  // it would reach IpProc, which parses it and calls ShowIp again without end.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  InvalidateRect(hwnd, nullptr, TRUE);
}

void FieldChanged(HWND hwnd, IpState& s, int i) {
  // The order matters: the parent hears of the new value first and may replace it in the record,
  // then the text is stored, and EN_CHANGE comes last, when reading the window text gives the
  // final value. A replacement of -1 blanks the field; values outside -1..255 are ignored.
  NMIPADDRESS nm{};
  nm.iField = i;
  nm.iValue = s.field[i];
  SendNotify(hwnd, IPN_FIELDCHANGED, &nm.hdr);
  // The owner may have changed the value it was told.
  if (nm.iValue != s.field[i] && nm.iValue >= -1 && nm.iValue <= 255) s.field[i] = nm.iValue;
  ShowIp(hwnd, s);
  NotifyCommand(hwnd, EN_CHANGE);
}

LRESULT IpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<IpState>(hwnd);
  switch (msg) {
    case WM_CREATE: ShowIp(hwnd, *s); return 0;
    case WM_PAINT: {
      PaintScope paint(hwnd);
      if (HDC dc = paint.dc()) {
        RECT r = ClientRect(hwnd);
        bool enabled = IsWindowEnabled(hwnd);
        FillBackground(hwnd, dc, r, WM_CTLCOLOREDIT, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        SetBkMode(dc, TRANSPARENT);
        if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        // Four equal columns; a remainder stays unused at the right. An inner width of 203 gives
        // columns of 50 and 3 spare pixels.
        int w = (r.right - r.left) / 4;
        for (int i = 0; i < 4; ++i) {
          RECT f{r.left + i * w, r.top, r.left + (i + 1) * w, r.bottom};
          std::u16string t = s->field[i] >= 0 ? Utf8ToUtf16(std::to_string(s->field[i])) : u"";
          PaintText(dc, t, f, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
          if (i < 3) {
            // Each dot is centred on the border between two columns, reaching 3 pixels into both.
            RECT dot{f.right - 3, r.top, f.right + 3, r.bottom};
            PaintText(dc, u".", dot, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOCLIP);
          }
        }
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case IPM_CLEARADDRESS:
      for (int& f : s->field) f = -1;
      ShowIp(hwnd, *s);
      return 0;
    case IPM_SETADDRESS: {
      DWORD a = static_cast<DWORD>(lParam);
      int v[4] = {static_cast<int>(FIRST_IPADDRESS(a)), static_cast<int>(SECOND_IPADDRESS(a)),
                  static_cast<int>(THIRD_IPADDRESS(a)), static_cast<int>(FOURTH_IPADDRESS(a))};
      // The first field comes from the highest byte: 0x01020304 fills 1, 2, 3, 4. Each is held to
      // its own limits, and the parent is not notified.
      for (int i = 0; i < 4; ++i) s->field[i] = std::clamp(v[i], s->low[i], s->high[i]);
      ShowIp(hwnd, *s);
      return TRUE;
    }
    case IPM_GETADDRESS: {
      DWORD a = 0;
      int filled = 0;
      for (int i = 0; i < 4; ++i) {
        // Blank fields count as 0 in the address, so the returned number of filled fields is the
        // only way to tell a blank from a typed 0.
        a = (a << 8) | static_cast<DWORD>(std::max(0, s->field[i]));
        if (s->field[i] >= 0) ++filled;
      }
      if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = a;
      return filled;
    }
    case IPM_SETRANGE: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i > 3) return FALSE;
      s->low[i] = LOBYTE_(lParam);
      s->high[i] = HIBYTE_(lParam);
      return TRUE;
    }
    case IPM_SETFOCUS: s->current = std::clamp(static_cast<int>(wParam), 0, 3); SetFocus(hwnd); return 0;
    case IPM_ISBLANK: return std::all_of(std::begin(s->field), std::end(s->field), [](int f) { return f < 0; });
    case WM_SETTEXT: {
      // "a.b.c.d"; fields that are missing or not numbers are blank.
      std::string t = Utf16ToUtf8(reinterpret_cast<LPCWSTR>(lParam) ? reinterpret_cast<LPCWSTR>(lParam) : u"");
      int i = 0;
      size_t pos = 0;
      for (int& f : s->field) f = -1;
      // The test allows pos to equal the length, so a trailing dot yields one more, empty part:
      // "1.2.3." leaves the fourth field blank. Parts after the fourth are ignored.
      while (i < 4 && pos <= t.size()) {
        size_t dot = t.find('.', pos);
        std::string part = t.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        // At most three digits and nothing else, so std::stoi can neither throw nor overflow; 999
        // is then cut to the field's upper limit.
        if (!part.empty() && part.size() <= 3 && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
          s->field[i] = std::clamp(std::stoi(part), s->low[i], s->high[i]);
        ++i;
        if (dot == std::string::npos) break;
        pos = dot + 1;
      }
      ShowIp(hwnd, *s);
      return TRUE;
    }
    case WM_CHAR: {
      char16_t c = static_cast<char16_t>(wParam);
      int& f = s->field[s->current];
      if (c >= u'0' && c <= u'9') {
        // Digits are appended on the right: 2 followed by 5 gives 25, and a blank field starts
        // from 0. With the default limit, 25 followed by 9 makes 259 and is held to 255. Only the
        // upper limit applies while typing, since with a minimum of 10 the first digit of 12 would
        // otherwise be replaced at once.
        int v = (f < 0 ? 0 : f) * 10 + (c - u'0');
        if (f >= 0 && f * 10 > 255) return 0;  // a full field takes no more digits
        f = std::min(v, s->high[s->current]);
        FieldChanged(hwnd, *s, s->current);
        // f refers to the stored field, so this test sees any value the parent put there during
        // FieldChanged.
        if (f >= 26 && s->current < 3) ++s->current;  // a third digit would pass 255
      } else if (c == u'.' || c == u' ') {
        // A separator moves on only from a filled field, so a second dot does not skip one.
        if (s->current < 3 && f >= 0) ++s->current;
      } else if (c == VK_BACK) {
        if (f >= 0) {
          // Removes the last digit: 25 becomes 2, and 2 becomes blank rather than 0. In a field
          // that is already blank, backspace only steps back to the previous one and deletes
          // nothing there.
          f = f >= 10 ? f / 10 : -1;
          FieldChanged(hwnd, *s, s->current);
        } else if (s->current > 0) {
          --s->current;
        }
      }
      return 0;
    }
    case WM_KILLFOCUS:
      // Values below a field's range are raised to it when the user leaves.
      for (int i = 0; i < 4; ++i)
        if (s->field[i] >= 0 && s->field[i] < s->low[i]) {
          // Goes through FieldChanged so the parent learns of the correction. Blank fields stay
          // blank.
          s->field[i] = s->low[i];
          FieldChanged(hwnd, *s, i);
        }
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// Has to run before any window of these classes is created, as a window can be created only from a
// registered class.
void RegisterSmallControls() {
  RegisterControlClass(WC_IPADDRESSW, &IpProc);
  RegisterControlClass(PROGRESS_CLASSW, &ProgressProc);
  RegisterControlClass(TRACKBAR_CLASSW, &SliderProc);
  RegisterControlClass(WC_TABCONTROLW, &TabProc);
  RegisterControlClass(DATETIMEPICK_CLASSW, &DateProc);
  RegisterControlClass(ANIMATE_CLASSW, &AnimateProc);
}

}  // namespace velmar::ctl
