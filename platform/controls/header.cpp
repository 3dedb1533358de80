// The header control: the column titles above a report list view (or on its
// own), with sizing by the divider, clicks and images.
#include <algorithm>

#include "platform/controls/listview.h"
#include "platform/gdi/imagelist.h"

namespace velmar::ctl {

namespace {

// Keeps a row of column titles for a window and turns messages into changes to that row, repaints
// and notifications. The message procedure edits the item vector in the window's state; painting
// and hit testing both take their rectangles from the same helper, so what is drawn and what is
// clicked agree. A left press starts either a divider drag or a button press, moves resize the
// dragged column, and the release ends whichever was started and sends its notification.
struct HdItem {
  std::u16string text;
  int width = 100;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  int image = -1;
};

struct HeaderState {
  std::vector<HdItem> items;
  HIMAGELIST images = nullptr;
  // Index of the item drawn pushed in, or -1. It is set only under HDS_BUTTONS, so without that
  // style a release sends no click.
  int pressed = -1;
  // Index of the column whose divider is being dragged, or -1 when there is no drag.
  int tracking = -1;
  // Pointer x at the start of the drag. With trackWidth it lets each move work out the width
  // afresh, so clamping at zero loses none of the pointer's offset.
  int trackFrom = 0;
  int trackWidth = 0;
};

// Left edge is the sum of the widths before the item: widths 100, 50 and 80 put item 2 at 150 to
// 230. The index must be valid, as it is not checked here.
RECT HeaderItemRect(const HeaderState& s, int i, int height) {
  int x = 0;
  for (int k = 0; k < i; ++k) x += s.items[static_cast<size_t>(k)].width;
  return RECT{x, 0, x + s.items[static_cast<size_t>(i)].width, height};
}

// Passes the address of the embedded hdr, the first member of NMHEADERW, so the receiver can cast
// it back to reach the item index and data. pitem is null for notifications that carry no item
// data.
LRESULT HeaderNotify(HWND hwnd, UINT code, int item, HDITEMW* info = nullptr) {
  NMHEADERW nm{};
  nm.iItem = item;
  nm.pitem = info;
  return SendNotify(hwnd, code, &nm.hdr);
}

int HeaderHit(HWND hwnd, const HeaderState& s, POINT p, UINT* flags) {
  RECT c = ClientRect(hwnd);
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    RECT r = HeaderItemRect(s, i, c.bottom);
    // The divider is tested before the body and reaches 3 pixels to both sides of the right edge.
    // With two columns of 100, x = 102 lies inside item 1 but yields item 0 with HHT_ONDIVIDER.
    if (p.x >= r.right - 3 && p.x <= r.right + 3 && p.y >= 0 && p.y < c.bottom) {
      if (flags) *flags = HHT_ONDIVIDER;
      return i;
    }
    if (PtInRect(&r, p)) {
      if (flags) *flags = HHT_ONHEADER;
      return i;
    }
  }
  if (flags) *flags = HHT_NOWHERE;
  return -1;
}

void PaintHeader(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<HeaderState>(hwnd);
  RECT c = ClientRect(hwnd);
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int right = 0;
  for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
    const HdItem& it = s->items[static_cast<size_t>(i)];
    RECT r = HeaderItemRect(*s, i, c.bottom);
    right = r.right;
    // An owner-drawn item is left wholly to the parent, which gets the item's lParam as its data;
    // without a parent only the background fill shows.
    if (it.fmt & HDF_OWNERDRAW) {
      DRAWITEMSTRUCT d{ODT_HEADER, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                       s->pressed == i ? static_cast<UINT>(ODS_SELECTED) : 0u, hwnd, dc, r, static_cast<ULONG_PTR>(it.lParam)};
      if (HWND parent = GetParent(hwnd))
        SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(d.CtlID), reinterpret_cast<LPARAM>(&d));
      continue;
    }
    RECT face = r;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (s->pressed == i ? DFCS_PUSHED : 0u));
    RECT t{r.left + 6, r.top, r.right - 6, r.bottom};
    if (it.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
      RECT arrow{t.right - 10, r.top, t.right, r.bottom};
      DrawArrow(dc, arrow, (it.fmt & HDF_SORTDOWN) != 0, GetSysColor(COLOR_BTNSHADOW));
      // Takes the arrow's 10 pixels and a gap of 2 from the text: for an item from 0 to 100 the
      // arrow spans 84 to 94 and the text ends at 82.
      t.right -= 12;
    }
    if ((it.fmt & HDF_IMAGE) && s->images && it.image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->images, &cx, &cy);
      ImageList_Draw(s->images, it.image, dc, t.left, r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
      t.left += cx + 2;
    }
    UINT f = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    // Justification is a value within the mask, not separate bits, so it is masked out and
    // compared whole.
    int just = it.fmt & HDF_JUSTIFYMASK;
    f |= just == HDF_RIGHT ? DT_RIGHT : just == HDF_CENTER ? DT_CENTER : DT_LEFT;
    PaintText(dc, it.text, t, f);
  }
  // Covers the space after the last column with a blank button face.
  if (right < c.right) {
    RECT rest{right, 0, c.right, c.bottom};
    DrawFrameControl(dc, &rest, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

}  // namespace

LRESULT HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<HeaderState>(hwnd);
  int count = static_cast<int>(s->items.size());
  switch (msg) {
    case WM_PAINT: PaintHeader(hwnd); return 0;
    // PaintHeader fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case HDM_GETITEMCOUNT: return count;
    case HDM_INSERTITEMW: {
      auto* in = reinterpret_cast<HDITEMW*>(lParam);
      if (!in) return -1;
      // An index past the end appends: with 3 items, 10 becomes 3, and that real position is
      // returned.
      int at = std::clamp(static_cast<int>(wParam), 0, count);
      HdItem it;
      // LPSTR_TEXTCALLBACKW is a marker, not a readable pointer, so it must be ruled out before a
      // string is built from it.
      if (in->mask & HDI_TEXT) it.text = in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? std::u16string(in->pszText) : u"";
      if (in->mask & HDI_WIDTH) it.width = std::max(0, in->cxy);
      if (in->mask & HDI_FORMAT) it.fmt = in->fmt;
      if (in->mask & HDI_LPARAM) it.lParam = in->lParam;
      if (in->mask & HDI_IMAGE) it.image = in->iImage;
      s->items.insert(s->items.begin() + at, it);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case HDM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return FALSE;
      s->items.erase(s->items.begin() + i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMW: {
      int i = static_cast<int>(wParam);
      auto* out = reinterpret_cast<HDITEMW*>(lParam);
      if (!out || i < 0 || i >= count) return FALSE;
      const HdItem& it = s->items[static_cast<size_t>(i)];
      if (out->mask & HDI_TEXT) CopyOut(it.text, out->pszText, out->cchTextMax);
      if (out->mask & HDI_WIDTH) out->cxy = it.width;
      if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
      if (out->mask & HDI_LPARAM) out->lParam = it.lParam;
      if (out->mask & HDI_IMAGE) out->iImage = it.image;
      // Items have no separate display order, so the order is the index.
      if (out->mask & HDI_ORDER) out->iOrder = i;
      return TRUE;
    }
    case HDM_SETITEMW: {
      int i = static_cast<int>(wParam);
      auto* in = reinterpret_cast<HDITEMW*>(lParam);
      if (!in || i < 0 || i >= count) return FALSE;
      HdItem& it = s->items[static_cast<size_t>(i)];
      if (in->mask & HDI_TEXT) it.text = in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? std::u16string(in->pszText) : u"";
      if (in->mask & HDI_WIDTH) it.width = std::max(0, in->cxy);
      if (in->mask & HDI_FORMAT) it.fmt = in->fmt;
      if (in->mask & HDI_LPARAM) it.lParam = in->lParam;
      if (in->mask & HDI_IMAGE) it.image = in->iImage;
      HDITEMW copy = *in;
      // Sent after the item is updated, so an owner that reads it back sees the new values. The
      // handler may insert or delete items, so the reference into the vector must not be used
      // after this call.
      HeaderNotify(hwnd, HDN_ITEMCHANGEDW, i, &copy);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      int i = static_cast<int>(wParam);
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || i < 0 || i >= count) return FALSE;
      *out = HeaderItemRect(*s, i, ClientRect(hwnd).bottom);
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (!info) return -1;
      info->iItem = HeaderHit(hwnd, *s, info->pt, &info->flags);
      return info->iItem;
    }
    case HDM_SETIMAGELIST: {
      // The previous list is handed back to the caller; nothing here destroys either list.
      HIMAGELIST old = s->images;
      s->images = reinterpret_cast<HIMAGELIST>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case WM_LBUTTONDOWN: {
      POINT p = velmar::PointFromLParam(lParam);
      UINT flags = 0;
      int i = HeaderHit(hwnd, *s, p, &flags);
      if (i < 0) return 0;
      if (flags == HHT_ONDIVIDER) {
        s->tracking = i;
        s->trackFrom = p.x;
        s->trackWidth = s->items[static_cast<size_t>(i)].width;
        HeaderNotify(hwnd, HDN_BEGINTRACKW, i);
      } else if (StyleOf(hwnd) & HDS_BUTTONS) {
        s->pressed = i;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      // Capture keeps moves and the release coming here when the pointer leaves the window.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking >= 0 && s->tracking < count) {
        int x = GET_X_LPARAM(lParam);
        // A column 100 wide grabbed at x = 98 becomes 132 at x = 130, and 0 at x = -50.
        s->items[static_cast<size_t>(s->tracking)].width = std::max(0, s->trackWidth + x - s->trackFrom);
        InvalidateRect(hwnd, nullptr, TRUE);
        if (HWND parent = GetParent(hwnd)) InvalidateRect(parent, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP: {
      ReleaseCapture();
      POINT p = velmar::PointFromLParam(lParam);
      if (s->tracking >= 0) {
        int i = s->tracking;
        // Cleared before the notifications, so a handler that pumps messages does not find a drag
        // still running.
        s->tracking = -1;
        // Items may have been deleted during the drag, so the index is checked again.
        if (i < count) {
          HDITEMW info{};
          info.mask = HDI_WIDTH;
          info.cxy = s->items[static_cast<size_t>(i)].width;
          HeaderNotify(hwnd, HDN_ENDTRACKW, i, &info);
          HeaderNotify(hwnd, HDN_ITEMCHANGEDW, i, &info);
        }
        return 0;
      }
      int pressed = s->pressed;
      s->pressed = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      UINT flags = 0;
      // A click counts only if the button is released over the item it was pressed on.
      if (pressed >= 0 && HeaderHit(hwnd, *s, p, &flags) == pressed) HeaderNotify(hwnd, HDN_ITEMCLICKW, pressed);
      return 0;
    }
    case WM_RBUTTONUP: {
      // The list (the header's parent) gets the menu with the header as its window.
      POINT screen = velmar::PointFromLParam(lParam);
      ClientToScreen(hwnd, &screen);
      // There is no case for WM_CONTEXTMENU here, so it falls to DefWindowProcW, which passes it
      // on to the parent.
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      POINT p = velmar::PointFromLParam(lParam);
      UINT flags = 0;
      int i = HeaderHit(hwnd, *s, p, &flags);
      if (i >= 0 && flags == HHT_ONDIVIDER) HeaderNotify(hwnd, HDN_DIVIDERDBLCLICKW, i);
      else if (i >= 0) HeaderNotify(hwnd, HDN_ITEMDBLCLICKW, i);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace velmar::ctl
