// The tab control: items with texts and images, the current tab, the
// TCN_SELCHANGING/TCN_SELCHANGE notices of the user's choice, and NM_CLICK
// and NM_RCLICK when a button is released over the strip.
#include <algorithm>

#include "platform/controls/controls_internal.h"
#include "platform/gdi/imagelist.h"

namespace velmar::ctl {

namespace {

// An image of -1 means the tab has none: measuring and painting both leave out the picture for a
// negative index.
struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// The index current points into items, with -1 for no tab; inserting and deleting shift it so that
// it stays on the same item. The image list is only borrowed: nothing here destroys it.
struct TabState {
  std::vector<TabItem> items;
  int current = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;
};

// The strip's height is one line of the control's font plus 8 pixels. Painting, hit testing and
// TCM_ADJUSTRECT all take it from here, so they agree on where the page begins.
int TabHeight(HWND hwnd) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  SelectObject(dc, f ? f : GetStockObject(DEFAULT_GUI_FONT));
  int h = LineHeight(dc) + 8;
  DeleteDC(dc);
  return h;
}

// No positions are stored: the walk starts at x = 2 and adds up the widths of the tabs before i.
// With text widths of 30 and 40 and no images, the first tab spans 2 to 44 and the second 44 to
// 96. A negative index or an empty list gives an empty rectangle.
RECT TabRect(HWND hwnd, const TabState& s, int i) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  SelectObject(dc, f ? f : GetStockObject(DEFAULT_GUI_FONT));
  int x = 2;
  RECT r{};
  int h = TabHeight(hwnd);
  for (int k = 0; k <= i && k < static_cast<int>(s.items.size()); ++k) {
    SIZE size{};
    const std::u16string& t = s.items[static_cast<size_t>(k)].text;
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
    int w = size.cx + 12;
    int cx = 0, cy = 0;
    // The extra width must match what PaintTab uses up for the image and its gap, or the text
    // would lose room.
    if (s.images && s.items[static_cast<size_t>(k)].image >= 0 && ImageList_GetIconSize(s.images, &cx, &cy)) w += cx + 4;
    r = RECT{x, 0, x + w, h};
    x += w;
  }
  DeleteDC(dc);
  return r;
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two tabs belongs to
// the right-hand one. A point on no tab gives -1.
int TabHit(HWND hwnd, const TabState& s, POINT p) {
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    RECT r = TabRect(hwnd, s, i);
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
  // The page frame starts one pixel inside the strip and is drawn first, so the tabs painted
  // afterwards cover its top row and appear joined to it.
  RECT body{r.left, h - 1, r.right, r.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
    RECT t = TabRect(hwnd, *s, i);
    // The other tabs start 2 pixels lower, which makes the current one stand out.
    if (i != s->current) t.top += 2;
    FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    RECT text{t.left + 6, t.top, t.right - 6, t.bottom};
    if (s->images && s->items[static_cast<size_t>(i)].image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->images, &cx, &cy);
      // The image is centred in the height left: on the current tab, 24 high, a 16-pixel image
      // starts 4 pixels down.
      ImageList_Draw(s->images, s->items[static_cast<size_t>(i)].image, dc, text.left, t.top + (t.bottom - t.top - cy) / 2, ILD_TRANSPARENT);
      text.left += cx + 4;
    }
    PaintText(dc, s->items[static_cast<size_t>(i)].text, text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

// Only the fields named in the mask are taken, so an insert keeps the defaults of the rest and
// TCM_SETITEMW keeps their old values. A null text with TCIF_TEXT empties the text.
void FillTabItem(TabItem& it, const TCITEMW& in) {
  if (in.mask & TCIF_TEXT) it.text = in.pszText ? std::u16string(in.pszText) : std::u16string();
  if (in.mask & TCIF_IMAGE) it.image = in.iImage;
  if (in.mask & TCIF_PARAM) it.param = in.lParam;
  // Bits outside dwStateMask survive: state 1 with mask 2 and new bits 3 becomes 3, the 1 kept and
  // only the 2 taken from the caller.
  if (in.mask & TCIF_STATE) it.state = (it.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<TabState>(hwnd);
  // Taken before the message is handled, so it is out of date once a case has inserted or erased
  // an item.
  int count = static_cast<int>(s->items.size());
  switch (msg) {
    case WM_PAINT: PaintTab(hwnd); return 0;
    // PaintTab fills the whole client area itself; erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    // Without this a dialog would use the arrow keys to move the focus, and WM_KEYDOWN below would
    // not see them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      auto* in = reinterpret_cast<TCITEMW*>(lParam);
      if (!in) return -1;
      // An index past the end appends: 9 with three tabs becomes 3.
      int at = std::clamp(static_cast<int>(wParam), 0, count);
      TabItem it;
      FillTabItem(it, *in);
      s->items.insert(s->items.begin() + at, it);
      // A tab put at or before the current one pushes it right, so the same item stays current. If
      // there was none, the next line makes the first tab current, without a notice.
      if (s->current >= at) ++s->current;
      if (s->current < 0) s->current = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return FALSE;
      s->items.erase(s->items.begin() + i);
      // Deleting the current tab leaves none chosen; deleting one before it moves the index down,
      // from 2 to 1 for instance.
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
        // One unit is kept for the terminator: "General" into a buffer of 4 gives "Gen".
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
      // An index out of range, -1 included, leaves the current tab as it was. A valid one is set
      // without any notice to the owner.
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
      // A nonzero wParam turns a page area into the window around it, and zero does the reverse by
      // the same amounts. With a strip of 24, a window of 0, 0, 300, 200 leaves a page of 2, 25,
      // 298, 198.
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
      HIMAGELIST old = s->images;
      s->images = reinterpret_cast<HIMAGELIST>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case WM_LBUTTONDOWN: {
      POINT p = velmar::PointFromLParam(lParam);
      int i = TabHit(hwnd, *s, p);
      if (i < 0 || i == s->current) return 0;
      // The owner is asked while the old tab is still current, and a nonzero answer keeps it.
      // TCN_SELCHANGE goes out only after the index has changed, so the owner then reads the new
      // one.
      if (SendNotify(hwnd, TCN_SELCHANGING, nullptr)) return 0;
      s->current = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      SendNotify(hwnd, TCN_SELCHANGE, nullptr);
      return 0;
    }
    // After the choice: the owner reads the new current tab.
    case WM_LBUTTONUP: SendNotify(hwnd, NM_CLICK, nullptr); return 0;
    case WM_RBUTTONUP: SendNotify(hwnd, NM_RCLICK, nullptr); return 0;
    case WM_KEYDOWN: {
      if (count == 0) return 0;
      // With no current tab this is -1, and either arrow then chooses the first tab.
      int i = s->current;
      if (wParam == VK_RIGHT) i = std::min(count - 1, i + 1);
      else if (wParam == VK_LEFT) i = std::max(0, i - 1);
      else return 0;
      // At either end the index does not move, and the test order makes sure the owner is not
      // asked about a change that will not happen.
      if (i == s->current || SendNotify(hwnd, TCN_SELCHANGING, nullptr)) return 0;
      s->current = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      SendNotify(hwnd, TCN_SELCHANGE, nullptr);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterTabControl() { RegisterControlClass(WC_TABCONTROLW, &TabProc); }

}  // namespace velmar::ctl
