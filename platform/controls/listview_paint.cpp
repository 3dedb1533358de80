// Painting the list view: background (colour or picture), group headers,
// items with their images, check boxes and sub-items, custom draw and owner
// draw.
#include <algorithm>
#include <numeric>

#include "platform/controls/listview.h"
#include "platform/core/utf.h"
#include "platform/gdi/imagelist.h"

namespace velmar::ctl::lv {

namespace {

// Sends one NM_CUSTOMDRAW notification for the given stage and returns the CDRF_ flags that come
// back. text and textBk work in both directions: they seed the structure, and whatever the
// receiver leaves there replaces the caller's values, even when the result is CDRF_DODEFAULT.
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

// A tiled picture covers the whole client area by itself. An untiled one is drawn once at the top
// left, so the colour has to go down first to fill the rest. With CLR_NONE no colour is painted at
// all.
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
      // The picture belongs to the list state and outlives this DC, so it is deselected before the
      // DC goes; GDI lets a bitmap be selected into only one memory DC at a time.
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

// Paints one item row. row.index must refer to s.items, so group rows are handled by PaintList and
// don't come here. listResult is the parent's answer to CDDS_PREPAINT and decides whether item
// notifications are sent.
void PaintItem(HWND hwnd, ListState& s, HDC dc, const LvRow& row, int top, LRESULT listResult) {
  int i = row.index;
  LvItem& it = s.items[static_cast<size_t>(i)];
  RECT c = ClientRect(hwnd);
  // With columns 500 wide and hscroll 120, a report row runs from -120 to 380. Other views stretch
  // it at least to the client's right edge.
  RECT bounds{-s.hscroll, top, std::max<LONG>(TotalWidth(s) - s.hscroll, IsReport(hwnd) ? 0 : c.right), top + row.h};
  bool selected = it.state & LVIS_SELECTED;
  UINT cdState = (selected ? CDIS_SELECTED : 0u) | ((it.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0u);
  // Owner draw applies in report view only and replaces everything below, including custom draw
  // and the focus outline.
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
    // Skipping here also drops the focus outline and the post-paint notification for this item.
    if (itemResult & CDRF_SKIPDEFAULT) return;
  }
  bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) || !IsReport(hwnd);
  int n = IsReport(hwnd) ? std::max(1, Columns(s)) : 1;
  const int image = SmallImageWidth(s) ? ItemImage(hwnd, s, i) : -1;
  for (int col = 0; col < n; ++col) {
    auto [l, r] = ColumnSpan(s, col);
    if (!IsReport(hwnd)) r = c.right;
    RECT cell{l, top, r, top + row.h};
    // Each cell starts again from the item's colours, so a change made for one sub-item doesn't
    // carry over to the next column.
    COLORREF txt = itemText, bk = itemBk;
    if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
      LRESULT sub = CustomDraw(hwnd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, cell, i, col, cdState, it.param, txt, bk);
      if (sub & CDRF_SKIPDEFAULT) continue;
    }
    bool highlight = selected && (fullRow || col == 0);
    RECT textRect{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
    int x = cell.left + (col == 0 ? it.indent * 16 : 0);
    int sw = col == 0 ? StateImageWidth(s) : 0, iw = col == 0 ? SmallImageWidth(s) : 0;
    // The first column's text starts after indent, state image and picture: with cell.left 0,
    // indent 1 and both images 16 wide, x is 16 and the text begins at 50.
    if (col == 0) textRect.left = x + sw + iw + 2;
    // Background first, then the check box and the picture, then the text.
    RECT fill = highlight && !fullRow ? textRect : cell;
    // Selection wins over custom colours: both the fill and the text colour are replaced by the
    // system's highlight pair.
    if (highlight) {
      FillRect(dc, &fill, GetSysColorBrush(COLOR_HIGHLIGHT));
      txt = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (bk != CLR_NONE && bk != CLR_DEFAULT) {
      HBRUSH b = CreateSolidBrush(bk);
      FillRect(dc, &cell, b);
      DeleteObject(b);
    }
    if (sw) {
      // The state image index sits in bits 12 to 15, so 0x2000 gives 2. For check boxes 0 means no
      // box, 1 unchecked and 2 or more checked.
      UINT index = (it.state & LVIS_STATEIMAGEMASK) >> 12;
      if (s.exStyle & LVS_EX_CHECKBOXES) {
        RECT box{x + 1, top + (row.h - 13) / 2, x + 14, top + (row.h - 13) / 2 + 13};
        if (index) DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (index >= 2 ? DFCS_CHECKED : 0u));
      } else if (s.stateImages && index > 0) {
        // State images count from 1 because 0 means none, while the image list counts from 0.
        ImageList_Draw(s.stateImages, static_cast<int>(index) - 1, dc, x, top, ILD_TRANSPARENT);
      }
    }
    if (iw && image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s.small, &cx, &cy);
      ImageList_Draw(s.small, image, dc, x + sw, top + (row.h - cy) / 2, selected ? ILD_SELECTED : ILD_TRANSPARENT);
    }
    SetTextColor(dc, txt == CLR_DEFAULT ? s.text : txt);
    UINT f = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (IsReport(hwnd)) {
      int just = ColumnInfo(s, col, HDI_FORMAT).fmt & HDF_JUSTIFYMASK;
      // Column 0 stays left-aligned whatever its header format says.
      if (col > 0) f |= just == HDF_RIGHT ? DT_RIGHT : just == HDF_CENTER ? DT_CENTER : DT_LEFT;
    }
    PaintText(dc, ItemText(hwnd, s, i, col), textRect, f);
  }
  // The keys' row is outlined while the list has the focus; with no such
  // row yet, the first, which the first key press selects.
  const bool keysRow = (it.state & LVIS_FOCUSED) ||
                       (i == 0 && std::none_of(s.items.begin(), s.items.end(),
                                               [](const LvItem& other) { return other.state & LVIS_FOCUSED; }));
  if (keysRow && GetFocus() == hwnd) {
    RECT outline = bounds;
    // Columns may reach past the window; the outline is cut at the client edge so that its right
    // side stays visible.
    outline.right = std::min<LONG>(outline.right, c.right);
    DrawFocusRect(dc, &outline);
  }
  if (itemResult & CDRF_NOTIFYPOSTPAINT)
    CustomDraw(hwnd, CDDS_ITEMPOSTPAINT, dc, bounds, i, 0, cdState, it.param, itemText, itemBk);
}

}  // namespace

// Paints in layers: background, then rows clipped below the header, then the parent's post-paint,
// then the scroll bars. The background is down before CDDS_PREPAINT is sent, so CDRF_SKIPDEFAULT
// suppresses the rows and the post-paint but neither the background nor the scroll bars.
void PaintList(HWND hwnd) {
  auto s = State<ListState>(hwnd);
  // Rows or a window gone since the last scroll: the offsets back in range.
  ScrollTo(hwnd, *s, s->hscroll, s->scroll);
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT c = ClientRect(hwnd);
  const RECT view = PartsOf(hwnd, *s).view;
  SelectObject(dc, FontOf(hwnd));
  PaintBackground(hwnd, *s, dc, c);
  SetBkMode(dc, TRANSPARENT);
  // Copies, so that colours changed by the parent at this stage don't overwrite the list's stored
  // ones.
  COLORREF t = s->text, b = s->textBk;
  LRESULT listResult = CustomDraw(hwnd, CDDS_PREPAINT, dc, c, 0, 0, 0, 0, t, b);
  if (!(listResult & CDRF_SKIPDEFAULT)) {
    int base = ContentTop(hwnd, *s);
    int headerBottom = HeaderShown(hwnd);
    SaveDC(dc);
    // Keeps partly scrolled rows from drawing over the header. The saved DC state is restored
    // before post-paint and the scroll bars, which must not be limited by this clip.
    IntersectClipRect(dc, view.left, headerBottom, view.right, view.bottom);
    for (const LvRow& row : Layout(hwnd, *s)) {
      int top = base + row.y;
      // Rows wholly outside are skipped and send no notifications. With headerBottom 24, a row 20
      // high at top 4 ends at 24 and is skipped; at top 5 it is painted.
      if (top + row.h <= headerBottom || top >= c.bottom) continue;
      if (row.group) {
        const LvGroup& g = s->groups[static_cast<size_t>(row.index)];
        RECT r{4, top, c.right - 4, top + row.h - 2};
        SetTextColor(dc, GetSysColor(COLOR_HOTLIGHT));
        // DT_CALCRECT only measures and rewrites its rectangle, so it gets a copy; r is still
        // needed for the real drawing.
        RECT size = r;
        PaintText(dc, g.header, size, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        PaintText(dc, g.header, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_HOTLIGHT));
        HGDIOBJ old = SelectObject(dc, pen);
        int y = (r.top + r.bottom) / 2;
        // A group the user may fold shows a chevron at its right end: down
        // while open, right while folded.
        const bool foldable = g.state & LVGS_COLLAPSIBLE;
        const LONG lineEnd = foldable ? std::max<LONG>(r.left, r.right - 16) : r.right;
        // The rule starts 8 pixels after the title. For a title too long to leave room, the start
        // is held at lineEnd, giving an empty line instead of one running backwards.
        MoveToEx(dc, std::min<LONG>(size.right + 8, lineEnd), y, nullptr);
        LineTo(dc, lineEnd, y);
        if (foldable) {
          const int x = r.right - 8;
          if (g.state & LVGS_COLLAPSED) {
            MoveToEx(dc, x - 2, y - 4, nullptr);
            LineTo(dc, x + 2, y);
            // LineTo leaves out its end point, so the target lies one pixel further: the last
            // pixel drawn is (x - 2, y + 4), mirroring the start.
            LineTo(dc, x - 3, y + 5);
          } else {
            MoveToEx(dc, x - 4, y - 2, nullptr);
            LineTo(dc, x, y + 2);
            LineTo(dc, x + 5, y - 3);
          }
        }
        // The pen must be out of the DC before it is deleted, since GDI doesn't delete a selected
        // pen.
        SelectObject(dc, old);
        DeleteObject(pen);
        continue;
      }
      PaintItem(hwnd, *s, dc, row, top, listResult);
      // Grid lines come after the item so that its fills don't cover them. They use the row's
      // bottom pixel and each column's last one: a column spanning 0 to 100 gets its line at 99.
      if ((s->exStyle & LVS_EX_GRIDLINES) && IsReport(hwnd)) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DLIGHT));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, -s->hscroll, top + row.h - 1, nullptr);
        LineTo(dc, TotalWidth(*s) - s->hscroll, top + row.h - 1);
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
  PaintScrollBars(hwnd, *s, dc);
}

}  // namespace velmar::ctl::lv
