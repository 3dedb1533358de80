// The combo box: a list of texts with item data and a current selection;
// drop-down combo boxes also keep an edited text. Dropped, the items show in
// a list of their own ("ComboLBox"), a top-level window under the combo, so
// the dialog does not clip it; it holds the mouse until it closes.
#include <algorithm>
#include <utility>

#include "platform/controls/controls_internal.h"
#include "platform/core/utf.h"

namespace velmar::ctl {

namespace {

// Keeps a combo's items and selection in one ComboState, which ComboProc and the popup's ListProc
// both work on; the popup itself stores just the handle of its combo. Opening runs through
// SetDropped, OpenList and ListPlace, which must fix the row count before anything scrolls or
// paints. Closing by the user runs through CloseUp, SetDropped and CloseList. Choices made by the
// user go through Choose, which notifies the parent, while messages from the program set the
// selection and call ShowCurrent without a notification.
struct ComboItem {
  std::u16string text;
  DWORD_PTR data = 0;
};

struct ComboState {
  std::vector<ComboItem> items;
  // CB_ERR is -1, so with no selection a search starting after it begins at item 0.
  int current = CB_ERR;
  // Set before the list window is made and cleared before it is destroyed, so it can differ from
  // whether list is set.
  bool dropped = false;
  int limit = 0;  // 0: no limit
  // 0 means as wide as the combo; a smaller width than the combo's has no effect on the list.
  int droppedWidth = 0;
  int itemHeight = 0;
  // Used as the upper limit of rows when the list is placed.
  int minVisible = 30;
  HWND list = nullptr;  // the dropped list
  int rows = 0;         // rows the list shows at once
  int top = 0;          // first row shown
  int hot = -1;         // row under the pointer or reached by the keys
};

struct ListState {
  HWND combo = nullptr;
};

constexpr const char16_t* kListClass = u"ComboLBox";
constexpr int kScrollWidth = 16;
constexpr int kWheelRows = 3;

// Private: a choice made as the user makes it (velmar::testing::ChooseComboItem).
constexpr UINT kUserChoice = 0x01F0;

// The low two style bits hold the kind: simple, drop-down or drop-down list.
DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & 0x3; }
bool HasEdit(HWND hwnd) { return Kind(hwnd) == CBS_DROPDOWN || Kind(hwnd) == CBS_SIMPLE; }

int ItemHeight(const ComboState& s) { return s.itemHeight > 0 ? s.itemHeight : 16; }
int Count(const ComboState& s) { return static_cast<int>(s.items.size()); }
// Meaningful once ListPlace has set rows.
bool Scrolls(const ComboState& s) { return Count(s) > s.rows; }

// Callers may ask for a row out of range: with 40 items and 10 rows, top is held between 0 and 30,
// and with fewer items than rows it is 0.
void ScrollTo(ComboState& s, int top) {
  int newTop = std::clamp(top, 0, std::max(0, Count(s) - s.rows));
  if (newTop == s.top) return;
  s.top = newTop;
  if (s.list) InvalidateRect(s.list, nullptr, TRUE);
}

// The keys move the list's highlight with the selection, scrolled into view.
void FollowCurrent(ComboState& s) {
  if (!s.list) return;
  s.hot = s.current;
  // Scrolls just far enough: with 10 rows from top 0, item 12 moves top to 3, so it becomes the
  // last row shown.
  if (s.current >= 0 && s.current < s.top) ScrollTo(s, s.current);
  else if (s.current >= s.top + s.rows) ScrollTo(s, s.current - s.rows + 1);
  InvalidateRect(s.list, nullptr, TRUE);
}

void ShowCurrent(HWND hwnd, ComboState& s) {
  std::u16string t = s.current >= 0 && s.current < static_cast<int>(s.items.size()) ? s.items[static_cast<size_t>(s.current)].text : u"";
  // Goes straight to DefWindowProcW. Sent as a message, WM_SETTEXT would come back to ComboProc,
  // which for a drop-down list searches the text and calls this method again without end.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  InvalidateRect(hwnd, nullptr, TRUE);
  FollowCurrent(s);
}

// Compares without regard to case, either whole texts or just the beginning of each item. With an
// empty list the loop does not run, so the remainder by n is not reached.
int Find(const ComboState& s, int start, const char16_t* text, bool exact) {
  if (!text) return CB_ERR;
  int n = static_cast<int>(s.items.size());
  std::u16string want(text);
  for (int k = 0; k < n; ++k) {
    // Starts after start and wraps around, trying start itself last: with 5 items and start 2 the
    // order is 3, 4, 0, 1, 2.
    int i = (start + 1 + k) % n;
    if (start < -1) i = k;
    const std::u16string& have = s.items[static_cast<size_t>(i)].text;
    // Cut to the length of the wanted text, so an empty one matches the first item tried.
    std::u16string part = exact ? have : have.substr(0, want.size());
    if (WCompareNoCase(part, want) == 0) return i;
  }
  return CB_ERR;
}

void Choose(HWND hwnd, ComboState& s, int index) {
  // Choosing the current item again sends no CBN_SELCHANGE.
  if (index < 0 || index >= static_cast<int>(s.items.size()) || index == s.current) return;
  s.current = index;
  // Before the notification, so the parent's handler already finds the new text and selection.
  ShowCurrent(hwnd, s);
  NotifyCommand(hwnd, CBN_SELCHANGE);
}

void Paint(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<ComboState>(hwnd);
  RECT r = ClientRect(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  FillBackground(hwnd, dc, r, HasEdit(hwnd) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  // BF_ADJUST shrinks r to the inside of the edge, and the button and text are laid out in what
  // remains.
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  int bw = std::min<int>(17, r.right - r.left);
  RECT button{r.right - bw, r.top, r.right, r.bottom};
  DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH | (s->dropped ? DFCS_PUSHED : 0u));
  DrawArrow(dc, button, true, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT t{r.left + 2, r.top, button.left - 1, r.bottom};
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  PaintText(dc, TextOf(hwnd), t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Where the list goes: under the combo, as wide as the dropped width, or
// above it when the room below is short; sets how many rows it shows.
RECT ListPlace(HWND hwnd, ComboState& s) {
  RECT c{}, work{};
  GetWindowRect(hwnd, &c);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int h = ItemHeight(s);
  // At least 1, so an empty list still opens with one blank row.
  int want = std::clamp(Count(s), 1, std::max(1, s.minVisible));
  int below = work.bottom - c.bottom, above = c.top - work.top;
  // Goes down if the wanted rows fit there, or if there is no more room above. With 30 rows of 16
  // pixels it needs 482: given 300 below and 500 above, it opens upwards.
  bool down = want * h + 2 <= below || below >= above;
  // The 2 pixels are the one-pixel inset PartsOf takes on each side. With 300 pixels to use, (300
  // - 2) / 16 gives 18 rows; one row is kept even when there is no room.
  s.rows = std::min(want, std::max(1, ((down ? below : above) - 2) / h));
  int width = std::max<int>(c.right - c.left, s.droppedWidth);
  int height = s.rows * h + 2;
  // Shifted left to stay on screen: with a work area 1000 wide, a 200-wide list of a combo at 900
  // starts at 800. If the list is wider than the work area, the left edge wins.
  int x = std::max<int>(work.left, std::min<int>(c.left, work.right - width));
  int y = down ? c.bottom : c.top - height;
  return RECT{x, y, x + width, y + height};
}

void OpenList(HWND hwnd, ComboState& s) {
  RECT r = ListPlace(hwnd, s);
  s.top = 0;
  s.hot = -1;
  s.list = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kListClass, u"", WS_POPUP | WS_BORDER, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, nullptr);
  if (!s.list) return;
  // Until this is set, ListProc hands messages to DefWindowProcW, which covers those sent during
  // creation.
  State<ListState>(s.list)->combo = hwnd;
  FollowCurrent(s);
  // Reached with no highlight, so an existing selection takes precedence over the typed text.
  if (HasEdit(hwnd) && s.hot < 0) {
    // A typed (or program-set) text that names an item shows that item.
    int typed = Find(s, -1, TextOf(hwnd).c_str(), true);
    if (typed != CB_ERR) {
      s.hot = typed;
      // Puts the item in the last row; for an early item the value is negative and ScrollTo makes
      // it 0.
      ScrollTo(s, typed - s.rows + 1);
    }
  }
  // Shown without activation, so the dialog stays the active window.
  ShowWindow(s.list, SW_SHOWNA);
  // A click anywhere else closes it.
  SetCapture(s.list);
}

void CloseList(ComboState& s) {
  // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED to the list, and ListProc would
  // otherwise take it for a click elsewhere and close the list a second time.
  HWND list = std::exchange(s.list, nullptr);
  if (!list) return;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
}

void SetDropped(HWND hwnd, ComboState& s, bool on) {
  // Makes repeated requests harmless: no second list and no second notification.
  if (on == s.dropped) return;
  // The parent may fill the list as it drops.
  if (on) NotifyCommand(hwnd, CBN_DROPDOWN);
  // Set after CBN_DROPDOWN has returned, so items added by the parent count when the list is
  // measured. When closing, it is cleared before the window goes, so a nested CloseUp returns at
  // once.
  s.dropped = on;
  if (on) OpenList(hwnd, s);
  else CloseList(s);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Sent last, when the list window is already gone.
  if (!on) NotifyCommand(hwnd, CBN_CLOSEUP);
}

// Closes the list, keeping the choice (Enter, a click on an item) or not
// (Escape, a click elsewhere).
void CloseUp(HWND hwnd, ComboState& s, bool keep) {
  // Enter and Escape come here with the list closed too, and must not notify then.
  if (!s.dropped) return;
  NotifyCommand(hwnd, keep ? CBN_SELENDOK : CBN_SELENDCANCEL);
  SetDropped(hwnd, s, false);
}

// ---------------------------------------------------------------- the dropped list

struct ListParts {
  RECT rows;  // where the items are
  RECT bar, up, down, thumb;  // the scroll bar, empty when all rows fit
};

ListParts PartsOf(HWND list, const ComboState& s) {
  RECT c = ClientRect(list);
  InflateRect(&c, -1, -1);
  ListParts p{c, {}, {}, {}, {}};
  // With everything fitting, the scroll bar rectangles stay empty and the rows keep the full
  // width.
  if (!Scrolls(s)) return p;
  p.rows.right = std::max(c.left, c.right - kScrollWidth);
  p.bar = RECT{p.rows.right, c.top, c.right, c.bottom};
  // At most half the height, so the two arrow buttons do not overlap in a very low list.
  int arrow = std::min<int>(kScrollWidth, (c.bottom - c.top) / 2);
  p.up = RECT{p.bar.left, c.top, c.right, c.top + arrow};
  p.down = RECT{p.bar.left, c.bottom - arrow, c.right, c.bottom};
  int track = p.down.top - p.up.bottom;
  // Its share of the track is the share of items shown, but at least 8 pixels so it stays visible:
  // with 40 items, 10 rows and a track of 128 it is 32.
  int thumb = std::min(track, std::max(8, track * s.rows / std::max(1, Count(s))));
  int room = std::max(1, Count(s) - s.rows);
  // Maps top from 0 to room onto the free part of the track: with 96 pixels free and room 30, top
  // 15 gives 48 and top 30 gives 96, where the thumb touches the lower arrow.
  int at = p.up.bottom + (track - thumb) * s.top / room;
  p.thumb = RECT{p.bar.left, at, c.right, at + thumb};
  return p;
}

// The item at a point of the list, or -1.
int ItemAt(HWND list, const ComboState& s, POINT p) {
  ListParts parts = PartsOf(list, s);
  if (!PtInRect(&parts.rows, p)) return -1;
  // With rows starting at y 1, 16 pixels high and top 3, a point at y 40 is in row 2, which is
  // item 5.
  int i = s.top + (p.y - parts.rows.top) / ItemHeight(s);
  return i < Count(s) ? i : -1;
}

void PaintList(HWND list, const ComboState& s) {
  PaintScope paint(list);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT all = ClientRect(list);
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  ListParts p = PartsOf(list, s);
  int h = ItemHeight(s);
  SetBkMode(dc, TRANSPARENT);
  // Bounded by the item count as well, since items may be deleted while the list is open.
  for (int k = 0; k < s.rows && s.top + k < Count(s); ++k) {
    int i = s.top + k;
    RECT r{p.rows.left, p.rows.top + k * h, p.rows.right, p.rows.top + (k + 1) * h};
    if (i == s.hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(i == s.hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    r.left += 2;
    PaintText(dc, s.items[static_cast<size_t>(i)].text, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (!Scrolls(s)) return;
  FillRect(dc, &p.bar, GetSysColorBrush(COLOR_SCROLLBAR));
  for (RECT* b : {&p.up, &p.down}) {
    DrawFrameControl(dc, b, DFC_BUTTON, DFCS_BUTTONPUSH);
    DrawArrow(dc, *b, b == &p.down, GetSysColor(COLOR_BTNTEXT));
  }
  DrawFrameControl(dc, &p.thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
}

LRESULT ListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = State<ListState>(list)->combo;
  // Covers the time before OpenList links the two windows, and a combo that no longer exists.
  if (!combo || !IsWindow(combo)) return DefWindowProcW(list, msg, wParam, lParam);
  auto s = State<ComboState>(combo);
  POINT p = PointFromLParam(lParam);
  switch (msg) {
    case WM_PAINT: PaintList(list, *s); return 0;
    // Says the background is done; PaintList fills the whole client area itself, which avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETFONT: return SendMessageW(combo, WM_GETFONT, 0, 0);
    case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE: the dialog keeps the keys
    case WM_MOUSEMOVE: {
      int i = ItemAt(list, *s, p);
      // Leaving the rows keeps the last highlight, and moving within one row does not repaint.
      if (i >= 0 && i != s->hot) {
        s->hot = i;
        InvalidateRect(list, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      RECT c = ClientRect(list);
      // The list holds the mouse capture, so presses outside it arrive here too, with coordinates
      // beyond its client area.
      if (!PtInRect(&c, p)) {
        CloseUp(combo, *s, false);
        return 0;
      }
      ListParts parts = PartsOf(list, *s);
      // A press on an item does nothing yet; the choice is made on the release.
      if (msg != WM_LBUTTONDOWN || !PtInRect(&parts.bar, p)) return 0;
      if (PtInRect(&parts.up, p)) ScrollTo(*s, s->top - 1);
      else if (PtInRect(&parts.down, p)) ScrollTo(*s, s->top + 1);
      else if (p.y < parts.thumb.top) ScrollTo(*s, s->top - s->rows);
      else if (p.y >= parts.thumb.bottom) ScrollTo(*s, s->top + s->rows);
      return 0;
    }
    case WM_LBUTTONUP: {
      // On the release, so a press on the combo dragged onto an item picks it too.
      int i = ItemAt(list, *s, p);
      // The release of the click that opened the list also lands here, outside the rows, and must
      // leave it open.
      if (i < 0) return 0;
      // Before closing, so the parent gets CBN_SELCHANGE ahead of CBN_SELENDOK and CBN_CLOSEUP.
      // Picking the current item changes nothing but still closes the list.
      Choose(combo, *s, i);
      CloseUp(combo, *s, true);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The cast to SHORT keeps the sign. A delta of 240 is 2 notches, so top 9 becomes 3;
      // negative deltas scroll down.
      int notches = static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA;
      ScrollTo(*s, s->top - notches * kWheelRows);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the list goes as after a click elsewhere.
      if (s->list == list && GetCapture() != list) CloseUp(combo, *s, false);
      return 0;
    default: return DefWindowProcW(list, msg, wParam, lParam);
  }
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<ComboState>(hwnd);
  // Taken on entry; cases that change the items go on using the old count.
  int count = static_cast<int>(s->items.size());
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: {
      // Dropped, Enter and Escape close the list, not the dialog.
      auto* m = reinterpret_cast<const MSG*>(lParam);
      bool closing = s->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (closing ? DLGC_WANTALLKEYS : 0);
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      ComboItem it{text ? std::u16string(text) : std::u16string(), 0};
      int at = count;
      if (msg == CB_INSERTSTRING) {
        // Cast through a signed type so that -1 stays negative; a negative index appends.
        int want = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (want > count) return CB_ERR;
        if (want >= 0) at = want;
      } else if (StyleOf(hwnd) & CBS_SORT) {
        // Finds the first item that sorts after the new text, so equal texts keep the order in
        // which they were added. It relies on the items being in order already.
        at = static_cast<int>(std::find_if(s->items.begin(), s->items.end(),
                                           [&](const ComboItem& o) { return WCompareNoCase(it.text, o.text) < 0; }) -
                              s->items.begin());
      }
      s->items.insert(s->items.begin() + at, it);
      // Keeps the same item selected: with current 2, an insertion at 1 makes it 3. No selection,
      // -1, is below any position and stays.
      if (s->current >= at) ++s->current;
      if (s->list) InvalidateRect(s->list, nullptr, TRUE);
      return at;
    }
    case CB_DELETESTRING: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return CB_ERR;
      s->items.erase(s->items.begin() + i);
      if (s->current == i) {
        s->current = CB_ERR;
        // The deleted item was the selection, so its text is cleared too, without notifying the
        // parent.
        ShowCurrent(hwnd, *s);
      } else if (s->current > i) {
        --s->current;
      }
      if (s->list) {
        s->hot = s->current;
        // Asks for the same top to have it clamped again: at top 30 with 10 rows, going from 40 to
        // 39 items moves it to 29.
        ScrollTo(*s, s->top);
        InvalidateRect(s->list, nullptr, TRUE);
      }
      return count - 1;
    }
    case CB_RESETCONTENT:
      s->items.clear();
      s->current = CB_ERR;
      s->hot = -1;
      s->top = 0;
      if (s->list) InvalidateRect(s->list, nullptr, TRUE);
      // A combo with an edit field keeps its text, which need not belong to an item.
      if (!HasEdit(hwnd)) ShowCurrent(hwnd, *s);
      return 0;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return s->current;
    case CB_SETCURSEL: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      // No notification: the program chose it.
      if (i < 0 || i >= count) {
        s->current = CB_ERR;
        ShowCurrent(hwnd, *s);
        return CB_ERR;
      }
      s->current = i;
      ShowCurrent(hwnd, *s);
      return i;
    }
    case CB_GETLBTEXT: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return CB_ERR;
      const std::u16string& t = s->items[static_cast<size_t>(i)].text;
      // No buffer size comes with the message: the caller must provide the length from
      // CB_GETLBTEXTLEN plus one for the terminator. A null buffer gets just the length.
      if (auto* out = reinterpret_cast<LPWSTR>(lParam)) {
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = 0;
      }
      return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN: {
      int i = static_cast<int>(wParam);
      return (i < 0 || i >= count) ? CB_ERR : static_cast<LRESULT>(s->items[static_cast<size_t>(i)].text.size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return Find(*s, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<LPCWSTR>(lParam), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      // Matches the beginning of an item, and on failure leaves the selection as it was.
      int i = Find(*s, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<LPCWSTR>(lParam), false);
      if (i == CB_ERR) return CB_ERR;
      s->current = i;
      ShowCurrent(hwnd, *s);
      return i;
    }
    case CB_GETITEMDATA: {
      int i = static_cast<int>(wParam);
      return (i < 0 || i >= count) ? CB_ERR : static_cast<LRESULT>(s->items[static_cast<size_t>(i)].data);
    }
    case CB_SETITEMDATA: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      // An index of -1 gives the same data to the whole list.
      if (i == -1) {
        for (auto& it : s->items) it.data = static_cast<DWORD_PTR>(lParam);
        return TRUE;
      }
      if (i < 0 || i >= count) return CB_ERR;
      s->items[static_cast<size_t>(i)].data = static_cast<DWORD_PTR>(lParam);
      return TRUE;
    }
    case CB_SHOWDROPDOWN: SetDropped(hwnd, *s, wParam != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_LIMITTEXT: s->limit = static_cast<int>(wParam); return TRUE;
    case CB_SETDROPPEDWIDTH: s->droppedWidth = static_cast<int>(wParam); return s->droppedWidth;
    case CB_GETDROPPEDWIDTH: return s->droppedWidth > 0 ? s->droppedWidth : ClientRect(hwnd).right;
    case CB_SETITEMHEIGHT: s->itemHeight = static_cast<int>(lParam); return 0;
    case CB_GETITEMHEIGHT: return ItemHeight(*s);
    case CB_SETMINVISIBLE:
      if (static_cast<int>(wParam) < 1) return FALSE;
      s->minVisible = static_cast<int>(wParam);
      return TRUE;
    case CB_GETMINVISIBLE: return s->minVisible;
    case CB_GETEDITSEL: {
      // Typing and Backspace work at the end of the text, so the selection is reported as empty
      // and placed there.
      DWORD len = static_cast<DWORD>(TextOf(hwnd).size());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = len;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = len;
      return MAKELONG(len, len);
    }
    case CB_SETEDITSEL: return HasEdit(hwnd) ? TRUE : CB_ERR;
    case WM_SETTEXT: {
      if (!HasEdit(hwnd)) {
        // A drop-down list shows only its items: the text selects the matching one.
        int i = Find(*s, -1, reinterpret_cast<LPCWSTR>(lParam), true);
        if (i == CB_ERR) return CB_ERR;
        // The shown text becomes the item's own spelling, since the match ignores case.
        s->current = i;
        ShowCurrent(hwnd, *s);
        return TRUE;
      }
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_CHAR: {
      if (!HasEdit(hwnd)) {
        // Typing in a drop-down list jumps to the item that starts with the letter.
        char16_t c[2] = {static_cast<char16_t>(wParam), 0};
        // Starts after the current item, so repeating a letter steps through its matches: with
        // Apple, Avocado and Banana at Apple, "a" goes to Avocado, and "a" again wraps to Apple.
        int i = Find(*s, s->current, c, false);
        if (i != CB_ERR) Choose(hwnd, *s, i);
        return 0;
      }
      std::u16string t = TextOf(hwnd);
      char16_t c = static_cast<char16_t>(wParam);
      if (c == VK_BACK) {
        if (!t.empty()) t.pop_back();
      } else if (c >= 0x20) {
        // Checked for added characters only, so Backspace still works at the limit.
        if (s->limit > 0 && static_cast<int>(t.size()) >= s->limit) return 0;
        t.push_back(c);
      } else {
        return 0;
      }
      DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
      InvalidateRect(hwnd, nullptr, TRUE);
      // Both are sent after the text is stored, so a handler of either reads the new text.
      NotifyCommand(hwnd, CBN_EDITUPDATE);
      NotifyCommand(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case WM_KEYDOWN: {
      int target = s->current;
      switch (wParam) {
        // With no selection this gives 0; with no items it gives -1, which the check below
        // ignores.
        case VK_DOWN: target = std::min(count - 1, s->current + 1); break;
        // Stays on the first item, and selects it when nothing was selected.
        case VK_UP: target = s->current <= 0 ? (count > 0 ? 0 : CB_ERR) : s->current - 1; break;
        case VK_HOME: target = count > 0 ? 0 : CB_ERR; break;
        case VK_END: target = count - 1; break;
        case VK_RETURN: CloseUp(hwnd, *s, true); return 0;
        case VK_ESCAPE: CloseUp(hwnd, *s, false); return 0;
        case VK_F4:
          if (s->dropped) CloseUp(hwnd, *s, true);
          else SetDropped(hwnd, *s, true);
          return 0;
        default: return 0;
      }
      if (target >= 0) Choose(hwnd, *s, target);
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Alt+Down or Alt+Up opens or closes the list.
      if (wParam != VK_DOWN && wParam != VK_UP) return DefWindowProcW(hwnd, msg, wParam, lParam);
      if (s->dropped) CloseUp(hwnd, *s, true);
      else SetDropped(hwnd, *s, true);
      return 0;
    case WM_MOUSEWHEEL:
      // The focus stays on the combo while the list is open, so the wheel is passed on; with the
      // list closed it does not change the selection.
      if (s->list) return SendMessageW(s->list, msg, wParam, lParam);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      SetDropped(hwnd, *s, !s->dropped);
      return 0;
    case WM_DESTROY:
      // The list was created under the root window, not the combo, so it would not go with it.
      // CloseList is called directly to send the parent no notifications during destruction.
      CloseList(*s);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS: NotifyCommand(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Closed first, so CBN_CLOSEUP reaches the parent before CBN_KILLFOCUS.
      SetDropped(hwnd, *s, false);
      NotifyCommand(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case kUserChoice: {
      // As the user does it: open the list, pick an item, close it.
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count || !IsWindowEnabled(hwnd)) return CB_ERR;
      SetDropped(hwnd, *s, true);
      // Choose checks the index again, which matters because the parent may have changed the items
      // on CBN_DROPDOWN.
      Choose(hwnd, *s, i);
      NotifyCommand(hwnd, CBN_SELENDOK);
      SetDropped(hwnd, *s, false);
      return i;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterComboBox() {
  RegisterControlClass(WC_COMBOBOXW, &ComboProc);
  // Needed before a combo can drop, as OpenList creates its window from this class.
  RegisterControlClass(kListClass, &ListProc);
}

}  // namespace velmar::ctl

