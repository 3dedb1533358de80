/*
 * Keeps several rows of a report list together as one entry, opens and closes those groups, and
 * paints every cell itself. InsertItem and SetItemText store a text's line count as the row's item
 * data; ExpandRow turns that count into continuation rows with negative distances, or removes them
 * again. While ExpandRow runs, m_bExpanding stops the two setters from writing counts over those
 * distances. Painting works from the item data, the cell texts and the selection: DrawCell asks
 * LookOfRow for highlight, band and separator, and TextDrop for the vertical shift.
 */
#include "plugins/conversations/MultiLineListCtrl.h"

#include <algorithm>

#include "platform/controls/commctrl.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/conversations/ConversationsIds.h"
#include "ui/toolkit/ResManager.h"

namespace conversations {

namespace {

constexpr int kHeadDrop = 18;
constexpr int kContinuationDrop = 12;

}  // namespace

int LineCount(const CString& text) {
  int lines = 1;
  for (int i = 0; i < text.GetLength(); ++i) lines += text[i] == u'\n';
  return lines;
}

// Suppose a head at row 4 holds 3 and rows 5 and 6 hold -1 and -2. With row 5 selected, row 4 is
// highlighted because 5 lies between 4 and 7, and row 6 because it finds its head at 6 - 2 = 4 and
// 5 lies within that head's three rows.
RowLook LookOfRow(int i, int rowCount, int selection, const std::function<long(int)>& data, bool banding) {
  RowLook look;
  const long t = data(i);
  const bool last = i + 1 >= rowCount;
  if (i == selection) {
    look.highlighted = true;
  } else if (t > 1 && !last && data(i + 1) < 1) {
    look.highlighted = selection > i && selection < i + t;
  } else if (t < 1) {
    const int head = i + static_cast<int>(t);
    if (head >= 0 && head < rowCount) look.highlighted = selection >= head && selection < head + data(head);
  }
  // Rows 0 and 1 are banded, 2 and 3 plain, 4 and 5 banded again, which marks every other entry
  // when each entry takes two rows.
  look.banded = !look.highlighted && banding && (i % 4 == 0 || i % 4 == 1);
  // `last` is tested before data(i + 1), so the row past the end is not asked for.
  look.separator = t == 1 || last || data(i + 1) >= 1;
  return look;
}

int TextDrop(long data, bool textHasBreak, bool headTextHasBreak) {
  if (data > 1 && textHasBreak) return kHeadDrop;
  if (data < 1 && headTextHasBreak) return kContinuationDrop;
  return 0;
}

BEGIN_MESSAGE_MAP(CMultiLineListCtrl, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CMultiLineListCtrl::OnCustomDraw)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CMultiLineListCtrl::OnDoubleClick)
ON_NOTIFY_REFLECT(LVN_ITEMACTIVATE, &CMultiLineListCtrl::OnItemActivate)
END_MESSAGE_MAP()

int CMultiLineListCtrl::InsertItem(int index, LPCTSTR text) {
  const int row = CListCtrl::InsertItem(index, text);
  if (row >= 0 && !m_bExpanding) CListCtrl::SetItemData(row, static_cast<DWORD_PTR>(LineCount(CString(text))));
  return row;
}

BOOL CMultiLineListCtrl::SetItemText(int row, int column, LPCTSTR text) {
  if (!m_bExpanding) {
    const int lines = LineCount(CString(text));
    // The count only rises, so the cell with the most lines decides: after a three-line cell, a
    // two-line one in another column leaves the 3 in place.
    if (DataOf(row) < lines) CListCtrl::SetItemData(row, static_cast<DWORD_PTR>(lines));
  }
  return CListCtrl::SetItemText(row, column, text);
}

void CMultiLineListCtrl::SetRowHeight(int pixels) {
  // An image list of pictures one pixel wide sets the height; no row shows one.
  m_rowHeight.DeleteImageList();
  // The image list is a member because the control goes on using it after this call.
  if (!m_rowHeight.Create(1, pixels - 1, ILC_COLOR32, 0, 1)) return;
  SetImageList(&m_rowHeight, LVSIL_SMALL);
}

int CMultiLineListCtrl::ColumnCount() const {
  // Columns are probed from 0 until GetColumn fails; asking for the width alone needs no text
  // buffer.
  LVCOLUMN column{};
  column.mask = LVCF_WIDTH;
  int n = 0;
  while (GetColumn(n, &column)) ++n;
  return n;
}

void CMultiLineListCtrl::ExpandRow(int a) {
  m_bExpanding = true;
  const int rows = GetItemCount();
  const long n = a >= 0 && a < rows ? DataOf(a) : 0;
  // A head counts as collapsed when the row below is missing or is itself a head. For "A\nB\nC" at
  // row 4, n is 3: the first call adds rows 5 and 6 with -1 and -2, the next call removes them.
  if (n >= 1 && (a + 1 >= rows || DataOf(a + 1) >= 1)) {
    int inserted = 0;
    for (int c = 0, columns = ColumnCount(); c < columns; ++c) {
      if (n <= 1) break;
      CString text = GetItemText(a, c);
      // j is the distance below the head and d is always -j, the item data that leads the new row
      // back to its head.
      int j = 1;
      long d = -1;
      while (!text.IsEmpty() && text.Find(u'\n') >= 0) {
        text = text.Mid(text.Find(u'\n') + 1);
        CString line = text;
        if (int feed = line.Find(u'\n'); feed >= 0) line = line.Left(feed);
        if (int cr = line.Find(u'\r'); cr >= 0) line = line.Left(cr);
        // `inserted` counts across all columns, so a row is added once and shared. If column 0 has
        // two lines and column 1 three, column 0 adds row a + 1, and column 1 fills that row and
        // adds a + 2.
        if (inserted < j) {
          InsertItem(a + j, u"");
          ++inserted;
        }
        CListCtrl::SetItemText(a + j, c, line);
        CListCtrl::SetItemData(a + j, static_cast<DWORD_PTR>(static_cast<LONG_PTR>(d)));
        ++j;
        --d;
        if (j >= n) break;
      }
    }
  } else if (n > 1) {
    // Each deletion moves the next row up to a + 1, so the same index is removed n - 1 times.
    for (long k = 1; k < n && a + 1 < GetItemCount(); ++k) DeleteItem(a + 1);
  }
  m_bExpanding = false;
  Invalidate(TRUE);
}

void CMultiLineListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      *result = CDRF_NOTIFYITEMDRAW;
      return;
    case CDDS_ITEMPREPAINT:
      *result = CDRF_NOTIFYSUBITEMDRAW;
      return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      DrawCell(draw);
      *result = CDRF_SKIPDEFAULT;
      return;
    default:
      *result = CDRF_DODEFAULT;
  }
}

void CMultiLineListCtrl::DrawCell(NMLVCUSTOMDRAW* draw) {
  const int i = static_cast<int>(draw->nmcd.dwItemSpec);
  const int c = draw->iSubItem;
  const int rows = GetItemCount();
  if (i < 0 || i >= rows) return;
  const long t = DataOf(i);
  HDC dc = draw->nmcd.hdc;

  RECT cell = draw->nmcd.rc;
  RECT bounds{};
  // The notification gives the cell's left and right edges; its top and bottom come from the whole
  // row where available.
  if (GetItemRect(i, &bounds, LVIR_BOUNDS)) {
    cell.top = bounds.top;
    cell.bottom = bounds.bottom;
  }

  // Selection changes are noticed here, while painting; the old value is kept so that the group it
  // left can be repainted below.
  const int selected = GetNextItem(-1, LVNI_SELECTED);
  bool changed = false;
  if (selected != m_nCurSel) {
    m_nPrevSel = m_nCurSel;
    m_nCurSel = selected;
    changed = true;
  }

  const RowLook look = LookOfRow(i, rows, m_nCurSel, [this](int row) { return DataOf(row); }, m_bBanding);
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  if (look.highlighted) {
    ::FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (look.banded) {
    ::FillRect(dc, &cell, GetSysColorBrush(COLOR_INACTIVECAPTIONTEXT));
  }

  CString label = GetItemText(i, c);
  RECT area = cell;
  area.left += TextIndent(c);
  bool headBreak = false;
  // Each column is judged by its own head cell, so a one-line column beside a wrapped one is not
  // shifted.
  if (t < 1 && i + t >= 0) headBreak = GetItemText(i + static_cast<int>(t), c).Find(u'\n') >= 0;
  const bool textBreak = label.Find(u'\n') >= 0;
  area.top += TextDrop(t, textBreak, headBreak);
  // The head's cell still holds all lines; only the first is drawn, without its carriage return.
  if (t > 1 && textBreak) {
    label = label.Left(label.Find(u'\n'));
    if (int cr = label.Find(u'\r'); cr >= 0) label = label.Left(cr);
  }
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, text);
  // The text is clipped to its rectangle: a drop that leaves less than a
  // line of room would cut off the top of the letters (the dots of an "Ä"),
  // so the line rises until it fits in the row.
  RECT line{};
  ::DrawTextW(dc, u"Ag", 2, &line, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  const int lineHeight = line.bottom - line.top;
  // With a 20 pixel row, a drop of 18 and a 16 pixel line, only 2 pixels remain, so the text
  // starts 4 below the top instead. The maximum keeps it from rising above the cell.
  if (area.bottom - area.top < lineHeight) area.top = std::max(cell.top, area.bottom - lineHeight);
  ::DrawTextW(dc, label.GetString(), label.GetLength(), &area, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);

  if (look.separator) {
    HPEN pen = CreatePen(PS_SOLID, 1, m_clrSeparator);
    HGDIOBJ old = SelectObject(dc, pen);
    ::MoveToEx(dc, cell.left - 2, cell.bottom - 1, nullptr);
    ::LineTo(dc, cell.right, cell.bottom - 1);
    // The old pen goes back first, since a pen still selected into a device context must not be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
  }

  if (rows > 0) {
    m_nCurSel = std::min(m_nCurSel, rows - 1);
    m_nPrevSel = std::min(m_nPrevSel, rows - 1);
  }
  if (!changed) return;
  // The group the selection left and the one it entered repaint whole.
  auto headOf = [&](int row) { return row >= 0 && row < rows && DataOf(row) < 1 ? row + static_cast<int>(DataOf(row)) : row; };
  const int now = headOf(m_nCurSel), before = headOf(m_nPrevSel);
  // A move inside one group leaves all its rows highlighted, so nothing more needs painting.
  if (now == before) return;
  for (int head : {now, before}) {
    // Only an expanded head has further rows to refresh; -1, one-line entries and collapsed heads
    // are passed over.
    if (head < 0 || head + 1 >= rows || DataOf(head) <= 1 || DataOf(head + 1) >= 1) continue;
    RECT top{}, bottom{};
    const int lastRow = std::min(rows - 1, head + static_cast<int>(DataOf(head)) - 1);
    if (!GetItemRect(head, &top, LVIR_BOUNDS) || !GetItemRect(lastRow, &bottom, LVIR_BOUNDS)) continue;
    RECT group{top.left, top.top, top.right, bottom.bottom};
    InvalidateRect(&group, FALSE);
  }
}

void CMultiLineListCtrl::OnDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  const CString title = CResManager().GetString(u"SMS_CHAT_TITLE_STR");
  if (HWND list = FindOwnWindow(title)) ::SendMessageW(list, kMsgOpenConversation, 0, 0);
}

void CMultiLineListCtrl::OnItemActivate(NMHDR*, LRESULT* result) { *result = 0; }

void SetListPicture(CListCtrl& list, const CString& skinFolder) {
  const std::string picture =
      velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((skinFolder + u"listBg.png").GetString())));
  CString path(velmar::Utf8ToUtf16(picture).c_str());
  list.SetBkImage(const_cast<LPTSTR>(path.GetString()), TRUE, 0, 0);
}

}  // namespace conversations
