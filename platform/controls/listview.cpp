// The list view (report view with its header, groups, check boxes, images,
// custom draw and owner draw) and the header control.
#include <algorithm>
#include <numeric>

#include "platform/controls/controls_internal.h"
#include "platform/core/utf.h"
#include "platform/gdi/imagelist.h"

namespace velmar::ctl {

namespace {

// ---------------------------------------------------------------- header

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
  int pressed = -1;
  int tracking = -1;
  int trackFrom = 0;
  int trackWidth = 0;
};

RECT HeaderItemRect(const HeaderState& s, int i, int height) {
  int x = 0;
  for (int k = 0; k < i; ++k) x += s.items[static_cast<size_t>(k)].width;
  return RECT{x, 0, x + s.items[static_cast<size_t>(i)].width, height};
}

void CopyOut(const std::u16string& text, LPWSTR out, int size) {
  if (!out || size <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), n, out);
  out[n] = 0;
}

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
      t.right -= 12;
    }
    if ((it.fmt & HDF_IMAGE) && s->images && it.image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->images, &cx, &cy);
      ImageList_Draw(s->images, it.image, dc, t.left, r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
      t.left += cx + 2;
    }
    UINT f = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    int just = it.fmt & HDF_JUSTIFYMASK;
    f |= just == HDF_RIGHT ? DT_RIGHT : just == HDF_CENTER ? DT_CENTER : DT_LEFT;
    PaintText(dc, it.text, t, f);
  }
  if (right < c.right) {
    RECT rest{right, 0, c.right, c.bottom};
    DrawFrameControl(dc, &rest, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

LRESULT HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<HeaderState>(hwnd);
  int count = static_cast<int>(s->items.size());
  switch (msg) {
    case WM_PAINT: PaintHeader(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case HDM_GETITEMCOUNT: return count;
    case HDM_INSERTITEMW: {
      auto* in = reinterpret_cast<HDITEMW*>(lParam);
      if (!in) return -1;
      int at = std::clamp(static_cast<int>(wParam), 0, count);
      HdItem it;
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
      HIMAGELIST old = s->images;
      s->images = reinterpret_cast<HIMAGELIST>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case WM_LBUTTONDOWN: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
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
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking >= 0 && s->tracking < count) {
        int x = static_cast<SHORT>(LOWORD(lParam));
        s->items[static_cast<size_t>(s->tracking)].width = std::max(0, s->trackWidth + x - s->trackFrom);
        InvalidateRect(hwnd, nullptr, TRUE);
        if (HWND parent = GetParent(hwnd)) InvalidateRect(parent, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP: {
      ReleaseCapture();
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (s->tracking >= 0) {
        int i = s->tracking;
        s->tracking = -1;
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
      if (pressed >= 0 && HeaderHit(hwnd, *s, p, &flags) == pressed) HeaderNotify(hwnd, HDN_ITEMCLICKW, pressed);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      UINT flags = 0;
      int i = HeaderHit(hwnd, *s, p, &flags);
      if (i >= 0 && flags == HHT_ONDIVIDER) HeaderNotify(hwnd, HDN_DIVIDERDBLCLICKW, i);
      else if (i >= 0) HeaderNotify(hwnd, HDN_ITEMDBLCLICKW, i);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- list view

struct LvItem {
  std::vector<std::u16string> text;  // by sub-item
  bool textCallback = false;
  int image = 0;
  LPARAM param = 0;
  UINT state = 0;
  int indent = 0;
  int group = -1;
};

struct LvGroup {
  int id = 0;
  std::u16string header;
  UINT state = LVGS_NORMAL;
  UINT align = LVGA_HEADER_LEFT;
};

struct LvRow {
  bool group = false;
  int index = 0;  // item index, or group position
  int y = 0;      // content coordinates, before scrolling
  int h = 0;
};

struct ListState {
  HWND header = nullptr;
  std::vector<LvItem> items;
  DWORD exStyle = 0;
  HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
  COLORREF bk = GetSysColor(COLOR_WINDOW);
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF textBk = GetSysColor(COLOR_WINDOW);
  HBITMAP bkImage = nullptr;
  bool bkTile = false;
  int scroll = 0;  // pixels of content scrolled off the top
  int selectionMark = -1;
  int hot = -1;
  bool groupView = false;
  std::vector<LvGroup> groups;
  bool lDown = false;
  POINT downAt{0, 0};
  int downItem = -1;
  bool dragSent = false;
  bool rDown = false;

  ~ListState() {
    if (bkImage) DeleteObject(bkImage);
  }
};

HFONT FontOf(HWND hwnd) {
  auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int FontHeight(HWND hwnd) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, FontOf(hwnd));
  int h = LineHeight(dc);
  DeleteDC(dc);
  return h;
}

int HeaderHeight(HWND hwnd) { return FontHeight(hwnd) + 8; }

bool IsReport(HWND hwnd) { return (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_REPORT; }

int HeaderShown(HWND hwnd) {
  return IsReport(hwnd) && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? HeaderHeight(hwnd) : 0;
}

int RowHeight(HWND hwnd, const ListState& s) {
  int h = FontHeight(hwnd) + 4;
  int cx = 0, cy = 0;
  if (s.small && ImageList_GetIconSize(s.small, &cx, &cy)) h = std::max(h, cy + 1);
  if (s.exStyle & LVS_EX_CHECKBOXES) h = std::max(h, 16);
  return h;
}

int Columns(const ListState& s) { return s.header ? static_cast<int>(SendMessageW(s.header, HDM_GETITEMCOUNT, 0, 0)) : 0; }

HDITEMW ColumnInfo(const ListState& s, int col, UINT mask, char16_t* buf = nullptr, int size = 0) {
  HDITEMW h{};
  h.mask = mask;
  h.pszText = buf;
  h.cchTextMax = size;
  SendMessageW(s.header, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&h));
  return h;
}

// Left and right of a column in client coordinates.
std::pair<int, int> ColumnSpan(const ListState& s, int col) {
  int x = 0;
  for (int c = 0; c < col; ++c) x += ColumnInfo(s, c, HDI_WIDTH).cxy;
  int w = col < Columns(s) ? ColumnInfo(s, col, HDI_WIDTH).cxy : 0;
  return {x, x + w};
}

int TotalWidth(const ListState& s) {
  int x = 0;
  for (int c = 0, n = Columns(s); c < n; ++c) x += ColumnInfo(s, c, HDI_WIDTH).cxy;
  return x;
}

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
      if (members.empty()) continue;
      rows.push_back(LvRow{true, static_cast<int>(g), y, h + 6});
      y += h + 6;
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

int ContentTop(HWND hwnd, const ListState& s) { return HeaderShown(hwnd) - s.scroll; }

// The whole row of an item in client coordinates; false when it is not laid out.
bool ItemBounds(HWND hwnd, const ListState& s, int item, RECT& out) {
  for (const LvRow& r : Layout(hwnd, s)) {
    if (r.group || r.index != item) continue;
    int top = ContentTop(hwnd, s) + r.y;
    out = RECT{0, top, std::max<LONG>(TotalWidth(s), IsReport(hwnd) ? 0 : ClientRect(hwnd).right), top + r.h};
    return true;
  }
  return false;
}

int StateImageWidth(const ListState& s) {
  if (s.exStyle & LVS_EX_CHECKBOXES) return 16;
  int cx = 0, cy = 0;
  if (s.stateImages && ImageList_GetIconSize(s.stateImages, &cx, &cy)) return cx;
  return 0;
}

int SmallImageWidth(const ListState& s) {
  int cx = 0, cy = 0;
  if (s.small && ImageList_GetIconSize(s.small, &cx, &cy)) return cx + 2;
  return 0;
}

std::u16string ItemText(HWND hwnd, ListState& s, int item, int sub) {
  LvItem& it = s.items[static_cast<size_t>(item)];
  if (it.textCallback && sub == 0) {
    char16_t buf[512] = {0};
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = item;
    info.item.iSubItem = sub;
    info.item.pszText = buf;
    info.item.cchTextMax = 512;
    info.item.lParam = it.param;
    SendNotify(hwnd, LVN_GETDISPINFOW, &info.hdr);
    return std::u16string(info.item.pszText ? info.item.pszText : u"");
  }
  return static_cast<size_t>(sub) < it.text.size() ? it.text[static_cast<size_t>(sub)] : std::u16string();
}

int HitTest(HWND hwnd, ListState& s, POINT p, UINT* flags, int* subItem) {
  if (flags) *flags = LVHT_NOWHERE;
  if (subItem) *subItem = -1;
  RECT c = ClientRect(hwnd);
  if (p.y < HeaderShown(hwnd)) {
    if (flags) *flags = LVHT_ABOVE;
    return -1;
  }
  if (p.y >= c.bottom) {
    if (flags) *flags = LVHT_BELOW;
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
      if (col > 0 && !fullRow) return -1;
      UINT f = LVHT_ONITEMLABEL;
      if (col == 0) {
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

// Changes an item's state with the notifications; false when the parent refused.
bool SetState(HWND hwnd, ListState& s, int item, UINT state, UINT mask) {
  if (item < 0 || item >= static_cast<int>(s.items.size())) return false;
  UINT old = s.items[static_cast<size_t>(item)].state;
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = s.items[static_cast<size_t>(item)].param;
  if (SendNotify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
  if (item >= static_cast<int>(s.items.size())) return false;
  s.items[static_cast<size_t>(item)].state = now;
  nm = NMLISTVIEW{};
  nm.iItem = item;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = s.items[static_cast<size_t>(item)].param;
  SendNotify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// State changes that keep the list's rules: one selection in single-selection
// lists, one focused item.
void ApplyState(HWND hwnd, ListState& s, int item, UINT state, UINT mask) {
  if (item < 0) {
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) SetState(hwnd, s, i, state, mask & ~LVIS_FOCUSED);
    return;
  }
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL)) {
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
      if (i != item) SetState(hwnd, s, i, 0, LVIS_SELECTED);
  }
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
      if (i != item) SetState(hwnd, s, i, 0, LVIS_FOCUSED);
  }
  SetState(hwnd, s, item, state, mask);
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED)) s.selectionMark = item;
}

void SelectOnly(HWND hwnd, ListState& s, int item) {
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
    if (i != item) SetState(hwnd, s, i, 0, LVIS_SELECTED);
  if (item >= 0) ApplyState(hwnd, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void EnsureVisible(HWND hwnd, ListState& s, int item) {
  RECT r{};
  if (!ItemBounds(hwnd, s, item, r)) return;
  RECT c = ClientRect(hwnd);
  int top = HeaderShown(hwnd);
  if (r.top < top) s.scroll -= top - r.top;
  else if (r.bottom > c.bottom) s.scroll += r.bottom - c.bottom;
  s.scroll = std::max(0, s.scroll);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void PositionHeader(HWND hwnd, ListState& s) {
  if (!s.header) return;
  RECT c = ClientRect(hwnd);
  bool show = HeaderShown(hwnd) > 0;
  MoveWindow(s.header, 0, 0, std::max<LONG>(c.right, TotalWidth(s)), HeaderHeight(hwnd), TRUE);
  ShowWindow(s.header, show ? SW_SHOWNA : SW_HIDE);
}

LRESULT CustomDraw(HWND hwnd, DWORD stage, HDC dc, const RECT& r, int item, int sub, UINT itemState, LPARAM param,
                   COLORREF& text, COLORREF& textBk) {
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = r;
  cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
  cd.nmcd.uItemState = itemState;
  cd.nmcd.lItemlParam = param;
  cd.clrText = text;
  cd.clrTextBk = textBk;
  cd.iSubItem = sub;
  LRESULT res = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
  text = cd.clrText;
  textBk = cd.clrTextBk;
  return res;
}

void PaintBackground(HWND hwnd, ListState& s, HDC dc, const RECT& c) {
  if (s.bkImage) {
    HBRUSH pattern = CreatePatternBrush(s.bkImage);
    if (s.bkTile) {
      FillRect(dc, &c, pattern);
    } else {
      if (s.bk != CLR_NONE) {
        HBRUSH b = CreateSolidBrush(s.bk);
        FillRect(dc, &c, b);
        DeleteObject(b);
      }
      BITMAP bm{};
      GetObjectW(s.bkImage, sizeof bm, &bm);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, s.bkImage);
      BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    DeleteObject(pattern);
  } else if (s.bk != CLR_NONE) {
    HBRUSH b = CreateSolidBrush(s.bk);
    FillRect(dc, &c, b);
    DeleteObject(b);
  }
  (void)hwnd;
}

void PaintItem(HWND hwnd, ListState& s, HDC dc, const LvRow& row, int top, LRESULT listResult) {
  int i = row.index;
  LvItem& it = s.items[static_cast<size_t>(i)];
  RECT c = ClientRect(hwnd);
  RECT bounds{0, top, std::max<LONG>(TotalWidth(s), IsReport(hwnd) ? 0 : c.right), top + row.h};
  bool selected = it.state & LVIS_SELECTED;
  UINT cdState = (selected ? CDIS_SELECTED : 0u) | ((it.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0u);
  if ((StyleOf(hwnd) & LVS_OWNERDRAWFIXED) && IsReport(hwnd)) {
    DRAWITEMSTRUCT d{ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                     (selected ? static_cast<UINT>(ODS_SELECTED) : 0u) | ((it.state & LVIS_FOCUSED) ? static_cast<UINT>(ODS_FOCUS) : 0u),
                     hwnd, dc, bounds, static_cast<ULONG_PTR>(it.param)};
    if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(d.CtlID), reinterpret_cast<LPARAM>(&d));
    return;
  }
  COLORREF itemText = s.text, itemBk = s.textBk;
  LRESULT itemResult = CDRF_DODEFAULT;
  if (listResult & CDRF_NOTIFYITEMDRAW) {
    itemResult = CustomDraw(hwnd, CDDS_ITEMPREPAINT, dc, bounds, i, 0, cdState, it.param, itemText, itemBk);
    if (itemResult & CDRF_SKIPDEFAULT) return;
  }
  bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) || !IsReport(hwnd);
  int n = IsReport(hwnd) ? std::max(1, Columns(s)) : 1;
  for (int col = 0; col < n; ++col) {
    auto [l, r] = ColumnSpan(s, col);
    if (!IsReport(hwnd)) r = c.right;
    RECT cell{l, top, r, top + row.h};
    COLORREF txt = itemText, bk = itemBk;
    if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
      LRESULT sub = CustomDraw(hwnd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, cell, i, col, cdState, it.param, txt, bk);
      if (sub & CDRF_SKIPDEFAULT) continue;
    }
    bool highlight = selected && (fullRow || col == 0);
    RECT textRect{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
    int x = cell.left + (col == 0 ? it.indent * 16 : 0);
    int sw = col == 0 ? StateImageWidth(s) : 0, iw = col == 0 ? SmallImageWidth(s) : 0;
    if (col == 0) textRect.left = x + sw + iw + 2;
    // Background first, then the check box and the picture, then the text.
    RECT fill = highlight && !fullRow ? textRect : cell;
    if (highlight) {
      FillRect(dc, &fill, GetSysColorBrush(COLOR_HIGHLIGHT));
      txt = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (bk != CLR_NONE && bk != CLR_DEFAULT) {
      HBRUSH b = CreateSolidBrush(bk);
      FillRect(dc, &cell, b);
      DeleteObject(b);
    }
    if (sw) {
      UINT index = (it.state & LVIS_STATEIMAGEMASK) >> 12;
      if (s.exStyle & LVS_EX_CHECKBOXES) {
        RECT box{x + 1, top + (row.h - 13) / 2, x + 14, top + (row.h - 13) / 2 + 13};
        if (index) DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (index >= 2 ? DFCS_CHECKED : 0u));
      } else if (s.stateImages && index > 0) {
        ImageList_Draw(s.stateImages, static_cast<int>(index) - 1, dc, x, top, ILD_TRANSPARENT);
      }
    }
    if (iw && it.image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s.small, &cx, &cy);
      ImageList_Draw(s.small, it.image, dc, x + sw, top + (row.h - cy) / 2, selected ? ILD_SELECTED : ILD_TRANSPARENT);
    }
    SetTextColor(dc, txt == CLR_DEFAULT ? s.text : txt);
    UINT f = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (IsReport(hwnd)) {
      int just = ColumnInfo(s, col, HDI_FORMAT).fmt & HDF_JUSTIFYMASK;
      if (col > 0) f |= just == HDF_RIGHT ? DT_RIGHT : just == HDF_CENTER ? DT_CENTER : DT_LEFT;
    }
    PaintText(dc, ItemText(hwnd, s, i, col), textRect, f);
  }
  if (itemResult & CDRF_NOTIFYPOSTPAINT)
    CustomDraw(hwnd, CDDS_ITEMPOSTPAINT, dc, bounds, i, 0, cdState, it.param, itemText, itemBk);
}

void PaintList(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<ListState>(hwnd);
  RECT c = ClientRect(hwnd);
  SelectObject(dc, FontOf(hwnd));
  PaintBackground(hwnd, *s, dc, c);
  SetBkMode(dc, TRANSPARENT);
  COLORREF t = s->text, b = s->textBk;
  LRESULT listResult = CustomDraw(hwnd, CDDS_PREPAINT, dc, c, 0, 0, 0, 0, t, b);
  if (!(listResult & CDRF_SKIPDEFAULT)) {
    int base = ContentTop(hwnd, *s);
    int headerBottom = HeaderShown(hwnd);
    SaveDC(dc);
    IntersectClipRect(dc, 0, headerBottom, c.right, c.bottom);
    for (const LvRow& row : Layout(hwnd, *s)) {
      int top = base + row.y;
      if (top + row.h <= headerBottom || top >= c.bottom) continue;
      if (row.group) {
        const LvGroup& g = s->groups[static_cast<size_t>(row.index)];
        RECT r{4, top, c.right - 4, top + row.h - 2};
        SetTextColor(dc, GetSysColor(COLOR_HOTLIGHT));
        RECT size = r;
        PaintText(dc, g.header, size, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        PaintText(dc, g.header, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_HOTLIGHT));
        HGDIOBJ old = SelectObject(dc, pen);
        int y = (r.top + r.bottom) / 2;
        MoveToEx(dc, std::min<LONG>(size.right + 8, r.right), y, nullptr);
        LineTo(dc, r.right, y);
        SelectObject(dc, old);
        DeleteObject(pen);
        continue;
      }
      PaintItem(hwnd, *s, dc, row, top, listResult);
      if ((s->exStyle & LVS_EX_GRIDLINES) && IsReport(hwnd)) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DLIGHT));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 0, top + row.h - 1, nullptr);
        LineTo(dc, TotalWidth(*s), top + row.h - 1);
        for (int col = 0, n = Columns(*s); col < n; ++col) {
          int x = ColumnSpan(*s, col).second - 1;
          MoveToEx(dc, x, top, nullptr);
          LineTo(dc, x, top + row.h);
        }
        SelectObject(dc, old);
        DeleteObject(pen);
      }
    }
    RestoreDC(dc, -1);
    if (listResult & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, CDDS_POSTPAINT, dc, c, 0, 0, 0, 0, t, b);
  }
}

void FillItem(HWND hwnd, ListState& s, int index, const LVITEMW& in) {
  LvItem& it = s.items[static_cast<size_t>(index)];
  int sub = in.iSubItem;
  if (in.mask & LVIF_TEXT) {
    if (static_cast<size_t>(sub) >= it.text.size()) it.text.resize(static_cast<size_t>(sub) + 1);
    if (in.pszText == LPSTR_TEXTCALLBACKW) {
      if (sub == 0) it.textCallback = true;
      it.text[static_cast<size_t>(sub)].clear();
    } else {
      if (sub == 0) it.textCallback = false;
      it.text[static_cast<size_t>(sub)] = in.pszText ? std::u16string(in.pszText) : std::u16string();
    }
  }
  if (sub != 0) return;
  if (in.mask & LVIF_IMAGE) it.image = in.iImage;
  if (in.mask & LVIF_PARAM) it.param = in.lParam;
  if (in.mask & LVIF_INDENT) it.indent = in.iIndent;
  if (in.mask & LVIF_GROUPID) it.group = in.iGroupId;
  (void)hwnd;
}

int SortedPosition(const ListState& s, const std::u16string& text, bool descending) {
  for (size_t i = 0; i < s.items.size(); ++i) {
    const std::u16string& other = s.items[i].text.empty() ? std::u16string() : s.items[i].text[0];
    int cmp = WCompareNoCase(text, other);
    if (descending ? cmp > 0 : cmp < 0) return static_cast<int>(i);
  }
  return static_cast<int>(s.items.size());
}

void DeleteItemAt(HWND hwnd, ListState& s, int index, bool notify) {
  if (notify) {
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = s.items[static_cast<size_t>(index)].param;
    SendNotify(hwnd, LVN_DELETEITEM, &nm.hdr);
  }
  if (index >= static_cast<int>(s.items.size())) return;
  s.items.erase(s.items.begin() + index);
  if (s.selectionMark == index) s.selectionMark = -1;
  else if (s.selectionMark > index) --s.selectionMark;
}

void DeleteAll(HWND hwnd, ListState& s) {
  if (s.items.empty()) return;
  NMLISTVIEW nm{};
  nm.iItem = -1;
  bool each = !SendNotify(hwnd, LVN_DELETEALLITEMS, &nm.hdr);
  if (each) {
    // Each item is reported before it goes; a handler may look at the others meanwhile.
    while (!s.items.empty()) DeleteItemAt(hwnd, s, 0, true);
  }
  s.items.clear();
  s.selectionMark = -1;
  s.scroll = 0;
}

void ActivateNotify(HWND hwnd, UINT code, int item, int sub, POINT at, UINT keys) {
  NMITEMACTIVATE nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = at;
  nm.uKeyFlags = ((keys & MK_CONTROL) ? LVKF_CONTROL : 0u) | ((keys & MK_SHIFT) ? LVKF_SHIFT : 0u);
  SendNotify(hwnd, code, &nm.hdr);
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<ListState>(hwnd);
  int count = static_cast<int>(s->items.size());
  switch (msg) {
    case WM_CREATE: {
      s->header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, 0, hwnd, nullptr,
                                  nullptr, nullptr);
      PositionHeader(hwnd, *s);
      return 0;
    }
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      PositionHeader(hwnd, *s);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFONT: {
      DefWindowProcW(hwnd, msg, wParam, lParam);
      if (s->header) SendMessageW(s->header, WM_SETFONT, wParam, lParam);
      PositionHeader(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_PAINT: PaintList(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_DESTROY:
      if (IsWindow(GetParent(hwnd))) DeleteAll(hwnd, *s);
      return 0;

    // --- items
    case LVM_GETITEMCOUNT: return count;
    case LVM_SETITEMCOUNT: s->items.reserve(static_cast<size_t>(wParam)); return TRUE;
    case LVM_INSERTITEMW: {
      auto* in = reinterpret_cast<LVITEMW*>(lParam);
      if (!in || in->iSubItem != 0) return -1;
      int at = std::clamp(in->iItem, 0, count);
      DWORD style = StyleOf(hwnd);
      if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && (in->mask & LVIF_TEXT) && in->pszText &&
          in->pszText != LPSTR_TEXTCALLBACKW)
        at = SortedPosition(*s, in->pszText, (style & LVS_SORTDESCENDING) != 0);
      s->items.insert(s->items.begin() + at, LvItem{});
      if (s->selectionMark >= at) ++s->selectionMark;
      LVITEMW copy = *in;
      copy.iSubItem = 0;
      FillItem(hwnd, *s, at, copy);
      if (in->mask & LVIF_STATE) s->items[static_cast<size_t>(at)].state = in->state & in->stateMask;
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(s->items[static_cast<size_t>(at)].state & LVIS_STATEIMAGEMASK))
        s->items[static_cast<size_t>(at)].state |= INDEXTOSTATEIMAGEMASK(1);
      NMLISTVIEW nm{};
      nm.iItem = at;
      nm.lParam = s->items[static_cast<size_t>(at)].param;
      SendNotify(hwnd, LVN_INSERTITEM, &nm.hdr);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_SETITEMW: {
      auto* in = reinterpret_cast<LVITEMW*>(lParam);
      if (!in || in->iItem < 0 || in->iItem >= count || in->iSubItem < 0) return FALSE;
      FillItem(hwnd, *s, in->iItem, *in);
      if ((in->mask & LVIF_STATE) && in->iSubItem == 0) ApplyState(hwnd, *s, in->iItem, in->state, in->stateMask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* in = reinterpret_cast<LVITEMW*>(lParam);
      int i = static_cast<int>(wParam);
      if (!in || i < 0 || i >= count || in->iSubItem < 0) return FALSE;
      LVITEMW copy = *in;
      copy.mask = LVIF_TEXT;
      FillItem(hwnd, *s, i, copy);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* out = reinterpret_cast<LVITEMW*>(lParam);
      if (!out || out->iItem < 0 || out->iItem >= count || out->iSubItem < 0) return FALSE;
      const LvItem& it = s->items[static_cast<size_t>(out->iItem)];
      if (out->mask & LVIF_TEXT) CopyOut(ItemText(hwnd, *s, out->iItem, out->iSubItem), out->pszText, out->cchTextMax);
      if (out->mask & LVIF_IMAGE) out->iImage = it.image;
      if (out->mask & LVIF_PARAM) out->lParam = it.param;
      if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
      if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
      if (out->mask & LVIF_GROUPID) out->iGroupId = it.group;
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* out = reinterpret_cast<LVITEMW*>(lParam);
      int i = static_cast<int>(wParam);
      if (!out || i < 0 || i >= count) return 0;
      std::u16string t = ItemText(hwnd, *s, i, out->iSubItem);
      CopyOut(t, out->pszText, out->cchTextMax);
      return out->cchTextMax > 0 ? static_cast<LRESULT>(std::min<size_t>(t.size(), static_cast<size_t>(out->cchTextMax - 1))) : 0;
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<LVITEMW*>(lParam);
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (!in || i >= count) return FALSE;
      ApplyState(hwnd, *s, i, in->state, in->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return 0;
      return s->items[static_cast<size_t>(i)].state & static_cast<UINT>(lParam);
    }
    case LVM_GETNEXTITEM: {
      int start = static_cast<int>(static_cast<INT_PTR>(wParam));
      UINT flags = LOWORD(lParam);
      UINT need = flags & (LVNI_SELECTED | LVNI_FOCUSED);
      auto matches = [&](int i) { return (s->items[static_cast<size_t>(i)].state & need) == need; };
      if (flags & LVNI_ABOVE) {
        for (int i = (start < 0 ? count : start) - 1; i >= 0; --i)
          if (matches(i)) return i;
        return -1;
      }
      for (int i = start + 1; i < count; ++i)
        if (matches(i)) return i;
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->items.begin(), s->items.end(), [](const LvItem& it) { return (it.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK: return s->selectionMark;
    case LVM_SETSELECTIONMARK: {
      int old = s->selectionMark;
      s->selectionMark = static_cast<int>(lParam);
      return old;
    }
    case LVM_SETHOTITEM: {
      int old = s->hot;
      s->hot = static_cast<int>(wParam);
      return old;
    }
    case LVM_GETHOTITEM: return s->hot;
    case LVM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return FALSE;
      DeleteItemAt(hwnd, *s, i, true);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      DeleteAll(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX: {
      auto fn = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!fn) return FALSE;
      std::vector<int> order(s->items.size());
      std::iota(order.begin(), order.end(), 0);
      std::vector<LvItem> before = s->items;
      LPARAM sortParam = static_cast<LPARAM>(wParam);
      bool byIndex = msg == LVM_SORTITEMSEX;
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        LPARAM x = byIndex ? a : before[static_cast<size_t>(a)].param;
        LPARAM y = byIndex ? b : before[static_cast<size_t>(b)].param;
        return fn(x, y, sortParam) < 0;
      });
      std::vector<LvItem> sorted;
      sorted.reserve(before.size());
      for (int k : order) sorted.push_back(before[static_cast<size_t>(k)]);
      s->items = std::move(sorted);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_FINDITEMW: {
      auto* info = reinterpret_cast<LVFINDINFOW*>(lParam);
      if (!info || count == 0) return -1;
      int start = static_cast<int>(static_cast<INT_PTR>(wParam));
      for (int k = 0; k < count; ++k) {
        int i = start + 1 + k;
        if (i >= count) {
          if (!(info->flags & LVFI_WRAP) && start >= 0) break;
          i -= count;
        }
        const LvItem& it = s->items[static_cast<size_t>(i)];
        if (info->flags & LVFI_PARAM) {
          if (it.param == info->lParam) return i;
          continue;
        }
        if (info->psz) {
          std::u16string want(info->psz), have = it.text.empty() ? std::u16string() : it.text[0];
          if (info->flags & LVFI_PARTIAL) have = have.substr(0, want.size());
          if (WCompareNoCase(want, have) == 0) return i;
        }
      }
      return -1;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s->exStyle;
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      s->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (auto& it : s->items)
          if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->exStyle;
    case LVM_SETIMAGELIST: {
      HIMAGELIST* slot = wParam == LVSIL_SMALL ? &s->small : wParam == LVSIL_STATE ? &s->stateImages : &s->normal;
      HIMAGELIST old = *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? s->small : wParam == LVSIL_STATE ? s->stateImages : s->normal);

    // --- columns
    case LVM_INSERTCOLUMNW: {
      auto* in = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!in || !s->header) return -1;
      HDITEMW h{};
      h.mask = HDI_FORMAT | HDI_WIDTH | HDI_TEXT;
      int fmt = (in->mask & LVCF_FMT) ? in->fmt : LVCFMT_LEFT;
      h.fmt = HDF_STRING | (fmt & LVCFMT_JUSTIFYMASK);
      h.cxy = (in->mask & LVCF_WIDTH) ? in->cx : 100;
      h.pszText = (in->mask & LVCF_TEXT) ? in->pszText : const_cast<char16_t*>(u"");
      if (in->mask & LVCF_IMAGE) {
        h.mask |= HDI_IMAGE;
        h.iImage = in->iImage;
      }
      int at = static_cast<int>(SendMessageW(s->header, HDM_INSERTITEMW, wParam, reinterpret_cast<LPARAM>(&h)));
      if (at >= 0) {
        // Sub-item texts follow their columns.
        for (auto& it : s->items)
          if (at > 0 && static_cast<size_t>(at) <= it.text.size()) it.text.insert(it.text.begin() + at, std::u16string());
        PositionHeader(hwnd, *s);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return at;
    }
    case LVM_DELETECOLUMN: {
      int col = static_cast<int>(wParam);
      if (!s->header || !SendMessageW(s->header, HDM_DELETEITEM, wParam, 0)) return FALSE;
      for (auto& it : s->items)
        if (col > 0 && static_cast<size_t>(col) < it.text.size()) it.text.erase(it.text.begin() + col);
      PositionHeader(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
      auto* c = reinterpret_cast<LVCOLUMNW*>(lParam);
      int col = static_cast<int>(wParam);
      if (!c || !s->header || col < 0 || col >= Columns(*s)) return FALSE;
      HDITEMW h{};
      if (msg == LVM_GETCOLUMNW) {
        h.mask = HDI_FORMAT | HDI_WIDTH | HDI_IMAGE | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0u);
        h.pszText = c->pszText;
        h.cchTextMax = c->cchTextMax;
        SendMessageW(s->header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
        if (c->mask & LVCF_FMT) c->fmt = h.fmt & HDF_JUSTIFYMASK;
        if (c->mask & LVCF_WIDTH) c->cx = h.cxy;
        if (c->mask & LVCF_SUBITEM) c->iSubItem = col;
        if (c->mask & LVCF_IMAGE) c->iImage = h.iImage;
        if (c->mask & LVCF_ORDER) c->iOrder = col;
        return TRUE;
      }
      if (c->mask & LVCF_FMT) {
        h.mask |= HDI_FORMAT;
        h.fmt = HDF_STRING | (ColumnInfo(*s, col, HDI_FORMAT).fmt & ~HDF_JUSTIFYMASK & ~HDF_STRING) | (c->fmt & LVCFMT_JUSTIFYMASK);
      }
      if (c->mask & LVCF_WIDTH) {
        h.mask |= HDI_WIDTH;
        h.cxy = c->cx;
      }
      if (c->mask & LVCF_TEXT) {
        h.mask |= HDI_TEXT;
        h.pszText = c->pszText;
      }
      if (c->mask & LVCF_IMAGE) {
        h.mask |= HDI_IMAGE;
        h.iImage = c->iImage;
      }
      SendMessageW(s->header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
      PositionHeader(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      int col = static_cast<int>(wParam);
      if (col < 0 || col >= Columns(*s)) return 0;
      return ColumnInfo(*s, col, HDI_WIDTH).cxy;
    }
    case LVM_SETCOLUMNWIDTH: {
      int col = static_cast<int>(wParam);
      if (col < 0 || col >= Columns(*s)) return FALSE;
      int cx = static_cast<SHORT>(LOWORD(lParam));
      if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, FontOf(hwnd));
        int widest = 0;
        auto measure = [&](const std::u16string& t) {
          SIZE sz{};
          GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &sz);
          widest = std::max<int>(widest, sz.cx);
        };
        for (int i = 0; i < count; ++i) measure(ItemText(hwnd, *s, i, col));
        if (cx == LVSCW_AUTOSIZE_USEHEADER) {
          char16_t buf[260] = {0};
          ColumnInfo(*s, col, HDI_TEXT, buf, 260);
          measure(buf);
        }
        DeleteDC(dc);
        cx = widest + 12 + (col == 0 ? StateImageWidth(*s) + SmallImageWidth(*s) : 0);
        if (cx == 12 && LOWORD(lParam) == static_cast<WORD>(LVSCW_AUTOSIZE_USEHEADER) && col == Columns(*s) - 1)
          cx = std::max<int>(cx, ClientRect(hwnd).right - ColumnSpan(*s, col).first);
      }
      HDITEMW h{};
      h.mask = HDI_WIDTH;
      h.cxy = std::max(0, cx);
      SendMessageW(s->header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
      PositionHeader(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(s->header);

    // --- geometry
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!r || i < 0 || i >= count) return FALSE;
      UINT code = static_cast<UINT>(r->left);
      RECT b{};
      if (!ItemBounds(hwnd, *s, i, b)) return FALSE;
      if (code == LVIR_BOUNDS) {
        *r = b;
        return TRUE;
      }
      auto [l, rr] = ColumnSpan(*s, 0);
      if (!IsReport(hwnd)) rr = b.right;
      int x = l + s->items[static_cast<size_t>(i)].indent * 16 + StateImageWidth(*s);
      RECT icon{x, b.top, x + SmallImageWidth(*s), b.bottom};
      RECT label{icon.right, b.top, rr, b.bottom};
      if (code == LVIR_ICON) *r = icon;
      else if (code == LVIR_LABEL) *r = label;
      else *r = (s->exStyle & LVS_EX_FULLROWSELECT) ? b : RECT{icon.left, b.top, label.right, b.bottom};
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!r || i < 0 || i >= count) return FALSE;
      int col = r->top;
      RECT b{};
      if (!ItemBounds(hwnd, *s, i, b)) return FALSE;
      if (col == 0) {
        *r = b;
        return TRUE;
      }
      if (col < 0 || col >= Columns(*s)) return FALSE;
      auto [l, rr] = ColumnSpan(*s, col);
      *r = RECT{l, b.top, rr, b.bottom};
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      int sub = -1;
      info->iItem = HitTest(hwnd, *s, info->pt, &info->flags, &sub);
      info->iSubItem = info->iItem >= 0 ? std::max(0, sub) : (msg == LVM_SUBITEMHITTEST ? sub : 0);
      if (msg == LVM_SUBITEMHITTEST && info->iItem < 0 && sub >= 0) {
        // The sub-item test finds cells of rows that a plain test would not select.
        for (const LvRow& r : Layout(hwnd, *s)) {
          int top = ContentTop(hwnd, *s) + r.y;
          if (!r.group && info->pt.y >= top && info->pt.y < top + r.h) {
            info->iItem = r.index;
            info->flags = LVHT_ONITEMLABEL;
          }
        }
      }
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE: EnsureVisible(hwnd, *s, static_cast<int>(wParam)); return TRUE;
    case LVM_GETTOPINDEX: {
      for (const LvRow& r : Layout(hwnd, *s))
        if (!r.group && r.y + r.h > s->scroll) return r.index;
      return 0;
    }
    case LVM_GETCOUNTPERPAGE: {
      RECT c = ClientRect(hwnd);
      return std::max<LONG>(0, (c.bottom - HeaderShown(hwnd)) / RowHeight(hwnd, *s));
    }
    case LVM_REDRAWITEMS: InvalidateRect(hwnd, nullptr, TRUE); return TRUE;

    // --- colours and background
    case LVM_SETBKCOLOR: s->bk = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETBKCOLOR: return s->bk;
    case LVM_SETTEXTCOLOR: s->text = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return s->text;
    case LVM_SETTEXTBKCOLOR: s->textBk = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return s->textBk;
    case LVM_SETBKIMAGEW: {
      auto* in = reinterpret_cast<LVBKIMAGEW*>(lParam);
      if (!in) return FALSE;
      if (s->bkImage) DeleteObject(s->bkImage);
      s->bkImage = nullptr;
      if ((in->ulFlags & 0x3) == LVBKIF_SOURCE_URL && in->pszImage) {
        s->bkImage = static_cast<HBITMAP>(LoadImageW(nullptr, in->pszImage, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
      } else if ((in->ulFlags & 0x3) == LVBKIF_SOURCE_HBITMAP && in->hbm) {
        BITMAP bm{};
        if (GetObjectW(in->hbm, sizeof bm, &bm)) {
          // The list keeps a copy; the caller's bitmap stays the caller's.
          HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
          s->bkImage = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 24, nullptr);
          HGDIOBJ oa = SelectObject(a, in->hbm), ob = SelectObject(b, s->bkImage);
          BitBlt(b, 0, 0, bm.bmWidth, bm.bmHeight, a, 0, 0, SRCCOPY);
          SelectObject(a, oa);
          SelectObject(b, ob);
          DeleteDC(a);
          DeleteDC(b);
        }
      }
      s->bkTile = (in->ulFlags & LVBKIF_STYLE_TILE) != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return s->bkImage != nullptr || (in->ulFlags & 0x3) == LVBKIF_SOURCE_NONE;
    }

    // --- groups
    case LVM_ENABLEGROUPVIEW: {
      bool on = wParam != 0;
      if (on == s->groupView) return 0;
      s->groupView = on;
      s->scroll = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
    case LVM_ISGROUPVIEWENABLED: return s->groupView;
    case LVM_INSERTGROUP: {
      auto* g = reinterpret_cast<LVGROUP*>(lParam);
      if (!g || !(g->mask & LVGF_GROUPID)) return -1;
      for (const auto& existing : s->groups)
        if (existing.id == g->iGroupId) return -1;
      LvGroup grp;
      grp.id = g->iGroupId;
      if ((g->mask & LVGF_HEADER) && g->pszHeader) grp.header = g->pszHeader;
      if (g->mask & LVGF_STATE) grp.state = g->state & g->stateMask;
      if (g->mask & LVGF_ALIGN) grp.align = g->uAlign;
      int at = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (at < 0 || at > static_cast<int>(s->groups.size())) at = static_cast<int>(s->groups.size());
      s->groups.insert(s->groups.begin() + at, grp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_SETGROUPINFO:
    case LVM_GETGROUPINFO: {
      auto* g = reinterpret_cast<LVGROUP*>(lParam);
      int id = static_cast<int>(wParam);
      auto it = std::find_if(s->groups.begin(), s->groups.end(), [id](const LvGroup& x) { return x.id == id; });
      if (!g || it == s->groups.end()) return -1;
      if (msg == LVM_GETGROUPINFO) {
        if (g->mask & LVGF_HEADER) CopyOut(it->header, g->pszHeader, g->cchHeader);
        if (g->mask & LVGF_STATE) g->state = it->state & g->stateMask;
        if (g->mask & LVGF_ALIGN) g->uAlign = it->align;
        if (g->mask & LVGF_GROUPID) g->iGroupId = it->id;
        return id;
      }
      if ((g->mask & LVGF_HEADER) && g->pszHeader) it->header = g->pszHeader;
      if (g->mask & LVGF_STATE) it->state = (it->state & ~g->stateMask) | (g->state & g->stateMask);
      if (g->mask & LVGF_ALIGN) it->align = g->uAlign;
      InvalidateRect(hwnd, nullptr, TRUE);
      return id;
    }
    case LVM_REMOVEGROUP: {
      int id = static_cast<int>(wParam);
      auto it = std::find_if(s->groups.begin(), s->groups.end(), [id](const LvGroup& x) { return x.id == id; });
      if (it == s->groups.end()) return -1;
      int at = static_cast<int>(it - s->groups.begin());
      s->groups.erase(it);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_REMOVEALLGROUPS: s->groups.clear(); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case LVM_HASGROUP: {
      int id = static_cast<int>(wParam);
      return std::any_of(s->groups.begin(), s->groups.end(), [id](const LvGroup& x) { return x.id == id; });
    }

    // --- the user
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<NMHDR*>(lParam);
      if (!n || n->hwndFrom != s->header) return 0;
      auto* h = reinterpret_cast<NMHEADERW*>(lParam);
      if (n->code == HDN_ITEMCLICKW && !(StyleOf(hwnd) & LVS_NOSORTHEADER)) {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        nm.iSubItem = h->iItem;
        SendNotify(hwnd, LVN_COLUMNCLICK, &nm.hdr);
      } else if (n->code == HDN_DIVIDERDBLCLICKW) {
        ListProc(hwnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(h->iItem), MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
      } else if (n->code == HDN_ITEMCHANGEDW || n->code == HDN_ENDTRACKW) {
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      SetFocus(hwnd);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      UINT flags = 0;
      int sub = -1;
      int i = HitTest(hwnd, *s, p, &flags, &sub);
      bool multi = !(StyleOf(hwnd) & LVS_SINGLESEL);
      if (msg == WM_RBUTTONDOWN) {
        s->rDown = true;
        if (i >= 0 && !(s->items[static_cast<size_t>(i)].state & LVIS_SELECTED)) SelectOnly(hwnd, *s, i);
        return 0;
      }
      s->lDown = true;
      s->downAt = p;
      s->downItem = i;
      s->dragSent = false;
      if (i >= 0 && flags == LVHT_ONITEMSTATEICON && (s->exStyle & LVS_EX_CHECKBOXES)) {
        UINT index = (s->items[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) >> 12;
        SetState(hwnd, *s, i, INDEXTOSTATEIMAGEMASK(index >= 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
        return 0;
      }
      if (i < 0) {
        if (!(wParam & MK_CONTROL)) SelectOnly(hwnd, *s, -1);
        return 0;
      }
      if (multi && (wParam & MK_CONTROL)) {
        bool on = s->items[static_cast<size_t>(i)].state & LVIS_SELECTED;
        ApplyState(hwnd, *s, i, (on ? 0u : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      } else if (multi && (wParam & MK_SHIFT) && s->selectionMark >= 0) {
        int a = std::min(s->selectionMark, i), b = std::max(s->selectionMark, i), mark = s->selectionMark;
        for (int k = 0; k < count; ++k) SetState(hwnd, *s, k, (k >= a && k <= b) ? LVIS_SELECTED : 0u, LVIS_SELECTED);
        ApplyState(hwnd, *s, i, LVIS_FOCUSED, LVIS_FOCUSED);
        s->selectionMark = mark;
      } else {
        SelectOnly(hwnd, *s, i);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (s->lDown && (wParam & MK_LBUTTON) && s->downItem >= 0 && !s->dragSent &&
          (std::abs(p.x - s->downAt.x) > 4 || std::abs(p.y - s->downAt.y) > 4)) {
        s->dragSent = true;
        NMLISTVIEW nm{};
        nm.iItem = s->downItem;
        nm.ptAction = s->downAt;
        nm.lParam = s->downItem < count ? s->items[static_cast<size_t>(s->downItem)].param : 0;
        SendNotify(hwnd, LVN_BEGINDRAG, &nm.hdr);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      bool left = msg == WM_LBUTTONUP;
      if (left ? !s->lDown : !s->rDown) return 0;
      (left ? s->lDown : s->rDown) = false;
      if (left && s->dragSent) return 0;
      UINT flags = 0;
      int sub = -1;
      int i = HitTest(hwnd, *s, p, &flags, &sub);
      ActivateNotify(hwnd, left ? NM_CLICK : NM_RCLICK, i, std::max(0, sub), p, static_cast<UINT>(wParam));
      if (!left) {
        POINT screen = p;
        ClientToScreen(hwnd, &screen);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      UINT flags = 0;
      int sub = -1;
      int i = HitTest(hwnd, *s, p, &flags, &sub);
      ActivateNotify(hwnd, NM_DBLCLK, i, std::max(0, sub), p, static_cast<UINT>(wParam));
      if (i >= 0) ActivateNotify(hwnd, LVN_ITEMACTIVATE, i, std::max(0, sub), p, static_cast<UINT>(wParam));
      return 0;
    }
    case WM_CONTEXTMENU:
      // A child passes an unhandled context menu to its parent.
      if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_KEYDOWN: {
      NMLVKEYDOWN kd{};
      kd.wVKey = static_cast<WORD>(wParam);
      SendNotify(hwnd, LVN_KEYDOWN, &kd.hdr);
      if (count == 0) return 0;
      int focus = static_cast<int>(ListProc(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
      int target = -1;
      switch (wParam) {
        case VK_DOWN: target = std::min(count - 1, focus + 1); break;
        case VK_UP: target = std::max(0, focus < 0 ? 0 : focus - 1); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_SPACE:
          if ((s->exStyle & LVS_EX_CHECKBOXES) && focus >= 0) {
            UINT index = (s->items[static_cast<size_t>(focus)].state & LVIS_STATEIMAGEMASK) >> 12;
            SetState(hwnd, *s, focus, INDEXTOSTATEIMAGEMASK(index >= 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
          }
          return 0;
        case VK_RETURN: SendNotify(hwnd, NM_RETURN, nullptr); return 0;
        default: return 0;
      }
      SelectOnly(hwnd, *s, target);
      EnsureVisible(hwnd, *s, target);
      return 0;
    }
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
      int h = RowHeight(hwnd, *s);
      int delta = 0;
      if (msg == WM_MOUSEWHEEL) delta = -static_cast<SHORT>(HIWORD(wParam)) / 120 * 3 * h;
      else if (LOWORD(wParam) == SB_LINEDOWN) delta = h;
      else if (LOWORD(wParam) == SB_LINEUP) delta = -h;
      else if (LOWORD(wParam) == SB_PAGEDOWN) delta = ClientRect(hwnd).bottom - HeaderShown(hwnd);
      else if (LOWORD(wParam) == SB_PAGEUP) delta = -(ClientRect(hwnd).bottom - HeaderShown(hwnd));
      else if (LOWORD(wParam) == SB_TOP) delta = -s->scroll;
      auto rows = Layout(hwnd, *s);
      int content = rows.empty() ? 0 : rows.back().y + rows.back().h;
      int room = std::max(0, content - (static_cast<int>(ClientRect(hwnd).bottom) - HeaderShown(hwnd)));
      s->scroll = std::clamp(s->scroll + delta, 0, room);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS: SendNotify(hwnd, NM_SETFOCUS, nullptr); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_KILLFOCUS: SendNotify(hwnd, NM_KILLFOCUS, nullptr); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterListView() {
  RegisterControlClass(WC_HEADERW, &HeaderProc);
  RegisterControlClass(WC_LISTVIEWW, &ListProc);
}

}  // namespace velmar::ctl
