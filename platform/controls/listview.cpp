// The list view (report view with its header, groups, check boxes, images,
// custom draw and owner draw): its layout and geometry, and the window
// procedure, which hands the item messages, the painting and the user's input
// to the files beside it.
#include <algorithm>
#include <numeric>

#include "platform/controls/listview.h"
#include "platform/core/utf.h"
#include "platform/gdi/imagelist.h"

namespace velmar::ctl::lv {

// Falls back to a stock font when no font has been set, so callers get a handle they can select at
// once. Callers here only select the handle and don't delete it.
HFONT FontOf(HWND hwnd) {
  auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Measures on a temporary memory DC, so it works outside painting too. The result isn't cached:
// RowHeight and HeaderHeight measure again on each call and so follow a font change at once.
int FontHeight(HWND hwnd) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, FontOf(hwnd));
  int h = LineHeight(dc);
  DeleteDC(dc);
  return h;
}

// Zero outside report view or with LVS_NOCOLUMNHEADER, which lets ContentTop and HitTest use the
// value without asking about the view themselves.
int HeaderShown(HWND hwnd) {
  return IsReport(hwnd) && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? HeaderHeight(hwnd) : 0;
}

// The tallest of the font, the small image and the check box decides. A font height of 16 gives
// 20; a small image 32 high raises that to 33.
int RowHeight(HWND hwnd, const ListState& s) {
  int h = FontHeight(hwnd) + 4;
  int cx = 0, cy = 0;
  if (s.small && ImageList_GetIconSize(s.small, &cx, &cy)) h = std::max(h, cy + 1);
  if (s.exStyle & LVS_EX_CHECKBOXES) h = std::max(h, 16);
  return h;
}

// The returned pszText points into the caller's buf unless the header changes it, so buf must
// outlive the result. The structure starts zeroed, so a width the header doesn't fill in reads as
// 0.
HDITEMW ColumnInfo(const ListState& s, int col, UINT mask, char16_t* buf, int size) {
  HDITEMW h{};
  h.mask = mask;
  h.pszText = buf;
  h.cchTextMax = size;
  SendMessageW(s.header, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&h));
  return h;
}

// Left and right of a column in client coordinates.
std::pair<int, int> ColumnSpan(const ListState& s, int col) {
  // With hscroll 30 and widths 100 and 80, column 1 spans -30 + 100 = 70 to 150.
  int x = -s.hscroll;
  for (int c = 0; c < col; ++c) x += ColumnInfo(s, c, HDI_WIDTH).cxy;
  // A column past the last has no width: its left and right are equal.
  int w = col < Columns(s) ? ColumnInfo(s, col, HDI_WIDTH).cxy : 0;
  return {x, x + w};
}

int TotalWidth(const ListState& s) {
  int x = 0;
  for (int c = 0, n = Columns(s); c < n; ++c) x += ColumnInfo(s, c, HDI_WIDTH).cxy;
  return x;
}

// Rows come in display order, with y counted from 0 before scrolling; callers add ContentTop to
// get client coordinates. In group view an item whose group id matches no group gets no row at
// all.
std::vector<LvRow> Layout(HWND hwnd, const ListState& s) {
  std::vector<LvRow> rows;
  int h = RowHeight(hwnd, s);
  int y = 0;
  if (s.groupView) {
    for (size_t g = 0; g < s.groups.size(); ++g) {
      const LvGroup& grp = s.groups[g];
      if (grp.state & LVGS_HIDDEN) continue;
      std::vector<int> members;
      for (size_t i = 0; i < s.items.size(); ++i)
        if (s.items[i].group == grp.id) members.push_back(static_cast<int>(i));
      // A group without items takes no space, not even for its heading.
      if (members.empty()) continue;
      // The index here is the group's position in s.groups, not its id. A heading is 6 pixels
      // taller than an item row.
      rows.push_back(LvRow{true, static_cast<int>(g), y, h + 6});
      y += h + 6;
      // A collapsed group keeps its heading, but its items get no rows, so ItemBounds returns
      // false for them.
      if (grp.state & LVGS_COLLAPSED) continue;
      for (int i : members) {
        rows.push_back(LvRow{false, i, y, h});
        y += h;
      }
    }
    return rows;
  }
  for (size_t i = 0; i < s.items.size(); ++i) {
    rows.push_back(LvRow{false, static_cast<int>(i), y, h});
    y += h;
  }
  return rows;
}

// The whole row of an item in client coordinates; false when it is not laid out.
bool ItemBounds(HWND hwnd, const ListState& s, int item, RECT& out) {
  for (const LvRow& r : Layout(hwnd, s)) {
    if (r.group || r.index != item) continue;
    int top = ContentTop(hwnd, s) + r.y;
    // In report view the row ends with the last column; in the other views it reaches at least the
    // client's right edge.
    out = RECT{-s.hscroll, top, std::max<LONG>(TotalWidth(s) - s.hscroll, IsReport(hwnd) ? 0 : ClientRect(hwnd).right),
               top + r.h};
    return true;
  }
  return false;
}

// Check boxes take precedence over a state image list: with the style set the width is 16 whatever
// the list holds.
int StateImageWidth(const ListState& s) {
  if (s.exStyle & LVS_EX_CHECKBOXES) return 16;
  int cx = 0, cy = 0;
  if (s.stateImages && ImageList_GetIconSize(s.stateImages, &cx, &cy)) return cx;
  return 0;
}

int SmallImageWidth(const ListState& s) {
  int cx = 0, cy = 0;
  // The 2 extra pixels are a gap between the image and the label.
  if (s.small && ImageList_GetIconSize(s.small, &cx, &cy)) return cx + 2;
  return 0;
}


// Returns the item, or -1. Both out pointers may be null. subItem can be set even when -1 is
// returned, and LVM_SUBITEMHITTEST relies on that.
int HitTest(HWND hwnd, ListState& s, POINT p, UINT* flags, int* subItem) {
  if (flags) *flags = LVHT_NOWHERE;
  if (subItem) *subItem = -1;
  RECT c = PartsOf(hwnd, s).view;
  if (p.y < HeaderShown(hwnd)) {
    if (flags) *flags = LVHT_ABOVE;
    return -1;
  }
  if (p.y >= c.bottom) {
    if (flags) *flags = LVHT_BELOW;
    return -1;
  }
  if (p.x >= c.right) {
    if (flags) *flags = LVHT_TORIGHT;
    return -1;
  }
  bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) || !IsReport(hwnd);
  for (const LvRow& r : Layout(hwnd, s)) {
    int top = ContentTop(hwnd, s) + r.y;
    if (p.y < top || p.y >= top + r.h || r.group) continue;
    int n = std::max(1, Columns(s));
    for (int col = 0; col < n; ++col) {
      auto [l, rr] = ColumnSpan(s, col);
      if (!IsReport(hwnd)) rr = c.right;
      if (p.x < l || p.x >= rr) continue;
      if (subItem) *subItem = col;
      // Without full-row select only the first column hits the item, but the column found has
      // already been stored.
      if (col > 0 && !fullRow) return -1;
      UINT f = LVHT_ONITEMLABEL;
      if (col == 0) {
        // With l = 0, indent 1, check boxes and images 16 wide, x is 16: the check box ends at 32,
        // the image part at 50, and the label follows.
        int x = l + s.items[static_cast<size_t>(r.index)].indent * 16;
        int sw = StateImageWidth(s), iw = SmallImageWidth(s);
        if (sw && p.x < x + sw) f = LVHT_ONITEMSTATEICON;
        else if (iw && p.x < x + sw + iw) f = LVHT_ONITEMICON;
      }
      if (flags) *flags = f;
      return r.index;
    }
    if (flags) *flags = LVHT_TORIGHT;
    return -1;
  }
  return -1;
}


void EnsureVisible(HWND hwnd, ListState& s, int item) {
  RECT r{};
  // An item without a row, such as one in a collapsed group, leaves the scroll position alone.
  if (!ItemBounds(hwnd, s, item, r)) return;
  RECT view = PartsOf(hwnd, s).view;
  int scroll = s.scroll;
  // The bounds already include the current scroll, so the overshoot is the correction: a row top
  // at 4 under a view top of 24 scrolls back by 20.
  if (r.top < view.top) scroll -= view.top - r.top;
  else if (r.bottom > view.bottom) scroll += r.bottom - view.bottom;
  ScrollTo(hwnd, s, s.hscroll, scroll);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void PositionHeader(HWND hwnd, ListState& s) {
  if (!s.header) return;
  RECT c = ClientRect(hwnd);
  bool show = HeaderShown(hwnd) > 0;
  // The header moves with the columns when they are scrolled sideways.
  MoveWindow(s.header, -s.hscroll, 0, std::max<LONG>(c.right + s.hscroll, TotalWidth(s)), HeaderHeight(hwnd), TRUE);
  ShowWindow(s.header, show ? SW_SHOWNA : SW_HIDE);
}

namespace {

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // This local pointer keeps the state alive until the call returns, even if a notification
  // handler destroys the window meanwhile.
  auto s = State<ListState>(hwnd);
  // An empty optional means the message wasn't taken, and the next handler gets its turn.
  if (auto r = ItemMessage(hwnd, s, msg, wParam, lParam)) return *r;
  if (auto r = InputMessage(hwnd, s, msg, wParam, lParam)) return *r;
  switch (msg) {
    case WM_CREATE: {
      s->header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, 0, hwnd, nullptr,
                                  nullptr, nullptr);
      PositionHeader(hwnd, *s);
      return 0;
    }
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      // A larger list may show all there is: the offsets come back in range.
      if (!ScrollTo(hwnd, *s, s->hscroll, s->scroll)) PositionHeader(hwnd, *s);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFONT: {
      // The font is handed on first because PositionHeader gets the header's height through
      // WM_GETFONT.
      DefWindowProcW(hwnd, msg, wParam, lParam);
      if (s->header) SendMessageW(s->header, WM_SETFONT, wParam, lParam);
      PositionHeader(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_PAINT: PaintList(hwnd); return 0;
    // A nonzero answer tells the system that nothing is left to erase, so the background is left
    // to PaintList.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_DESTROY:
      // The deletion notices go to the parent, so they are sent only while it still exists.
      if (IsWindow(GetParent(hwnd))) DeleteAll(hwnd, *s);
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

}  // namespace velmar::ctl::lv

namespace velmar::ctl {

void RegisterListView() {
  RegisterControlClass(WC_HEADERW, &HeaderProc);
  RegisterControlClass(WC_LISTVIEWW, &lv::ListProc);
}

}  // namespace velmar::ctl
