/*
 * Runs a report list that sorts by a clicked column and colours its cells one by one. Its rows
 * come in two kinds: those of AddItemTexts each own a Row, whose pointer is the item's data in the
 * base list, while those of a row source have only an entry in m_order, which maps list positions
 * to source rows. A click goes through OnColumnClick to Sort, which sets the header arrows and
 * then sorts the items through CompareRows or rearranges m_order. Insert the columns before adding
 * rows, since a Row is sized by the column count of that moment.
 */
#include "ui/toolkit/SortListCtrl.h"

#include <algorithm>

#include "platform/controls/paint.h"
#include "platform/core/archive.h"
#include "platform/core/collate.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/imagelist.h"

// ---------------------------------------------------------------- header

namespace {

// Reads and writes one flag set of a header item's format.
void ChangeFormat(CHeaderCtrl& header, int column, int add, int remove) {
  HDITEM item{};
  item.mask = HDI_FORMAT;
  // The present format is read first because SetItem replaces the whole value, and the column's
  // alignment bits would otherwise be lost.
  if (!header.GetItem(column, &item)) return;
  item.fmt = (item.fmt | add) & ~remove;
  header.SetItem(column, &item);
}

// One 32-bit integer of an archive; false at its end.
bool ReadInt(CArchive& ar, int& value) {
  unsigned char raw[4];
  if (ar.Read(raw, 4) != 4) return false;
  // The low byte comes first: 2C 01 00 00 reads as 44 + 256 = 300. The top byte is shifted as
  // unsigned because a value of 128 or more would not fit a signed int.
  value = static_cast<int>(raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<unsigned>(raw[3]) << 24);
  return true;
}

}  // namespace

// The column and direction are kept in members besides the format bits, because DrawItem takes the
// arrow it paints from the members.
void CSortHeaderCtrl::SetSortArrow(int column, BOOL ascending) {
  m_iSortColumn = column;
  m_bSortAscending = ascending;
  if (ascending == TRUE) ChangeFormat(*this, column, HDF_SORTUP, HDF_SORTDOWN);
  else ChangeFormat(*this, column, HDF_SORTDOWN, HDF_SORTUP);
  Invalidate();
}

// Clears only the format bits; m_iSortColumn stays, so DrawItem goes on painting the arrow if this
// is the sorted column.
void CSortHeaderCtrl::RemoveSortArrow(int column) {
  ChangeFormat(*this, column, 0, HDF_SORTUP | HDF_SORTDOWN);
  Invalidate();
}

// The stored form is the column count followed by one width per column. Loading applies the widths
// only when the count equals that of the present header, so a state saved with other columns is
// not spread over the wrong ones.
void CSortHeaderCtrl::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    int count = GetItemCount();
    if (count < 0) return;
    ar << count;
    for (int i = 0; i < count; ++i) {
      HDITEM item{};
      item.mask = HDI_WIDTH;
      GetItem(i, &item);
      ar << item.cxy;
    }
    return;
  }
  int count = 0;
  if (!ReadInt(ar, count) || count != GetItemCount()) return;
  // Every width first: a state cut short changes nothing.
  std::vector<int> widths(static_cast<size_t>(count));
  for (int& width : widths)
    if (!ReadInt(ar, width)) return;
  for (int i = 0; i < count; ++i) {
    HDITEM item{};
    item.mask = HDI_WIDTH;
    item.cxy = widths[static_cast<size_t>(i)];
    SetItem(i, &item);
  }
}

void CSortHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT d) {
  CDC* dc = CDC::FromHandle(d->hDC);
  if (!dc) return;
  int saved = dc->SaveDC();
  CRect rect(d->rcItem);
  dc->FillSolidRect(rect, GetSysColor(COLOR_BTNFACE));
  if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) dc->SelectObject(font);
  // Two blanks' width is the unit of the whole layout. With a blank 4 pixels wide m is 8: the text
  // starts 8 pixels in and ends 8 before the right edge, or 32 before it in the sorted column, to
  // keep clear of the arrow.
  const int m = 2 * dc->GetTextExtent(u" ", 1).cx;

  char16_t text[256] = {};
  HDITEM item{};
  item.mask = HDI_TEXT | HDI_FORMAT;
  item.pszText = text;
  item.cchTextMax = 255;
  GetItem(static_cast<int>(d->itemID), &item);
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  int justify = item.fmt & HDF_JUSTIFYMASK;
  format |= justify == HDF_CENTER ? DT_CENTER : justify == HDF_RIGHT ? DT_RIGHT : DT_LEFT;

  bool sorted = static_cast<int>(d->itemID) == m_iSortColumn;
  CRect label(rect.left + m, rect.top, rect.right - m - (sorted ? 3 * m : 0), rect.bottom);
  if (d->itemState & ODS_SELECTED) label.OffsetRect(1, 2);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
  dc->DrawText(text, -1, label, format);

  if (sorted) {
    // Three lines near the right edge: light on the right, shadow on the left.
    CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)), shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    // With m = 8 and a right edge at 100, the apex is at 84 and the base runs from 80 to 88, while
    // the label already ended at 68.
    const int apexX = rect.right - 2 * m, rightX = rect.right - 3 * m / 2, leftX = rect.right - 5 * m / 2;
    const int top = rect.top + m, bottom = rect.bottom - m;
    if (m_bSortAscending == TRUE) {
      dc->SelectObject(&light);
      dc->MoveTo(apexX, top);
      dc->LineTo(rightX, bottom);
      dc->LineTo(leftX, bottom);
      // Changing the pen keeps the current position, so this last side starts where the base ended
      // and closes the triangle.
      dc->SelectObject(&shadow);
      dc->LineTo(apexX, top);
    } else {
      dc->SelectObject(&shadow);
      dc->MoveTo(rightX, top);
      dc->LineTo(leftX, top);
      dc->LineTo(apexX, bottom);
      dc->SelectObject(&light);
      dc->LineTo(rightX, top);
    }
  }
  dc->RestoreDC(saved);
}

// ---------------------------------------------------------------- list

BEGIN_MESSAGE_MAP(CSortListCtrl, CListCtrl)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CSortListCtrl::OnCustomDraw)
ON_NOTIFY_REFLECT(LVN_GETDISPINFOW, &CSortListCtrl::OnGetDispInfo)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &CSortListCtrl::OnColumnClick)
VELMAR_WM_ENTRY(WM_VSCROLL, self->OnVScroll())
VELMAR_WM_ENTRY(WM_SYSCOLORCHANGE, self->OnSysColorChange())
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSortListCtrl::CSortListCtrl()
    : m_clrText(GetSysColor(COLOR_WINDOWFRAME)),
      m_clrBkgnd(GetSysColor(COLOR_WINDOW)),
      m_hArrowCursor(LoadCursorW(nullptr, IDC_ARROW)),
      m_hNoCursor(LoadCursorW(nullptr, IDC_NO)) {}

CSortListCtrl::~CSortListCtrl() {
  // Records of a window that outlived its object are not reachable any more.
  for (const Row* row : m_rows) delete row;
}

// Runs from both PreSubclassWindow and OnCreate, because the header may not exist yet at the first
// call. Once the header is attached, a further call returns at the first test.
void CSortListCtrl::AttachHeader() {
  if (m_ctlHeader.GetSafeHwnd() || !GetSafeHwnd()) return;
  if (HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER))) m_ctlHeader.SubclassWindow(header);
}

void CSortListCtrl::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  AttachHeader();
}

int CSortListCtrl::OnCreate(LPCREATESTRUCT cs) {
  int result = CListCtrl::OnCreate(cs);
  AttachHeader();
  return result;
}

namespace {

// The leading digits of a text as a number (blanks and a sign before them
// allowed); 0 without.
int LeadingInt(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const bool negative = i < text.size() && text[i] == u'-';
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  long value = 0;
  // Digits stop being taken once the value reaches 100000, so "1234567" gives 123456 and the
  // result cannot overflow.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000; ++i) value = value * 10 + (text[i] - u'0');
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

// Reads two parallel comma lists. Titles "A,B,C" with widths "120,80,60" pair up one to one. The
// last title takes whatever follows the last width comma used, so with "120,80" the widths become
// 120, 120 and 80: B finds no further comma and repeats 120, and C gets the remaining 80.
BOOL CSortListCtrl::SetHeadingsEx(const CString& titles, const CString& widths) {
  std::u16string_view t(titles.GetString(), static_cast<size_t>(titles.GetLength()));
  std::u16string_view w(widths.GetString(), static_cast<size_t>(widths.GetLength()));
  size_t titlePos = 0, widthPos = 0;
  int width = 0;
  auto insert = [&](std::u16string_view title) {
    const int inserted = InsertColumn(m_iNumColumns, CString(std::u16string(title)), LVCFMT_LEFT, width);
    ++m_iNumColumns;
    return inserted >= 0;
  };
  for (size_t comma; (comma = t.find(u',', titlePos)) != std::u16string_view::npos;) {
    const std::u16string_view title = t.substr(titlePos, comma - titlePos);
    titlePos = comma + 1;
    // A title without a width of its own takes the one before it.
    if (const size_t widthComma = w.find(u',', widthPos); widthComma != std::u16string_view::npos) {
      width = LeadingInt(w.substr(widthPos, widthComma - widthPos));
      widthPos = widthComma + 1;
    }
    if (!insert(title)) return FALSE;
  }
  width = LeadingInt(w.substr(std::min(widthPos, w.size())));
  return insert(t.substr(titlePos)) ? TRUE : FALSE;
}

// Reads pairs of title and width, a comma inside each pair and a semicolon between them:
// "Name,120;Size,80" makes two columns. The loop ends with TRUE when no comma is left, so an empty
// text adds nothing and still succeeds.
BOOL CSortListCtrl::SetHeadings(const CString& headings) {
  std::u16string_view text(headings.GetString(), static_cast<size_t>(headings.GetLength()));
  size_t pos = 0;
  for (;;) {
    size_t comma = text.find(u',', pos);
    if (comma == std::u16string_view::npos) return TRUE;
    CString title(std::u16string(text.substr(pos, comma - pos)));
    pos = comma + 1;
    size_t semicolon = text.find(u';', pos);
    std::u16string_view widthText = text.substr(pos, semicolon == std::u16string_view::npos ? text.npos : semicolon - pos);
    pos = semicolon == std::u16string_view::npos ? text.size() : semicolon + 1;
    int inserted = InsertColumn(m_iNumColumns, title, LVCFMT_LEFT, LeadingInt(widthText));
    ++m_iNumColumns;
    if (inserted < 0) return FALSE;
  }
}

// Changes the titles only and leaves widths and alignment as they are. Surplus titles are ignored,
// and columns past the last title keep theirs; an empty title between two commas blanks its
// column.
void CSortListCtrl::SetHeadingTexts(const CString& titles) {
  std::u16string_view text(titles.GetString(), static_cast<size_t>(titles.GetLength()));
  size_t pos = 0;
  for (int column = 0; column < GetColumnCount() && pos <= text.size(); ++column) {
    size_t comma = text.find(u',', pos);
    size_t end = comma == std::u16string_view::npos ? text.size() : comma;
    std::u16string title(text.substr(pos, std::min<size_t>(end - pos, 255)));
    LVCOLUMN info{};
    info.mask = LVCF_TEXT;
    info.pszText = title.data();
    SetColumn(column, &info);
    if (comma == std::u16string_view::npos) break;
    pos = comma + 1;
  }
}

int CSortListCtrl::AddItemTexts(const LPCTSTR* texts, int count) {
  if (m_iNumColumns <= 0 || !texts || count <= 0) return -1;
  int item = InsertItem(GetItemCount(), texts[0] ? texts[0] : u"");
  if (item < 0) return -1;
  auto* row = new Row;
  row->texts.resize(static_cast<size_t>(m_iNumColumns));
  // Each cell takes a copy of the list's colours, so a later change of m_clrText or m_clrBkgnd
  // does not reach rows already added.
  row->textColors.assign(static_cast<size_t>(m_iNumColumns), m_clrText);
  row->bkColors.assign(static_cast<size_t>(m_iNumColumns), m_clrBkgnd);
  // The first null ends the texts even before `count` is reached; the cells after it stay empty
  // but still have their colours.
  for (int column = 0; column < m_iNumColumns && column < count && texts[column]; ++column) {
    row->texts[static_cast<size_t>(column)] = texts[column];
    if (column > 0) SetItemText(item, column, texts[column]);
  }
  m_rows.insert(row);
  // The base class is named because this class's own SetItemData writes into an attached Row, and
  // this is the step that attaches it.
  CListCtrl::SetItemData(item, reinterpret_cast<DWORD_PTR>(row));
  return item;
}

// The value is looked up among the live rows before it is used as a pointer, so 0 or the address
// of a deleted row gives null and is not followed.
CSortListCtrl::Row* CSortListCtrl::RowOf(LPARAM param) const {
  auto* row = reinterpret_cast<const Row*>(param);
  return row && m_rows.count(row) ? const_cast<Row*>(row) : nullptr;
}

void CSortListCtrl::FreeRow(int item) {
  Row* row = RowAt(item);
  if (!row) return;
  m_rows.erase(row);
  delete row;
  // Clears the item's data so that the list does not keep the address of the deleted Row.
  CListCtrl::SetItemData(item, 0);
}

BOOL CSortListCtrl::DeleteItem(int item) {
  if (item < 0 || item >= GetItemCount()) return FALSE;
  FreeRow(item);
  // Keeps m_order in step with the list positions. With m_order {2, 0, 1}, deleting item 1 leaves
  // {2, 1}, and list item 1 then shows source row 1. For rows of the list's own m_order is empty.
  if (static_cast<size_t>(item) < m_order.size()) m_order.erase(m_order.begin() + item);
  return CListCtrl::DeleteItem(item);
}

BOOL CSortListCtrl::DeleteAllItems() {
  // Rows are freed while their items still exist to lead to them. A list fed by a source has no
  // Row, so the walk over its items is spared.
  if (!m_rows.empty())
    for (int item = GetItemCount() - 1; item >= 0; --item) FreeRow(item);
  m_order.clear();
  return CListCtrl::DeleteAllItems();
}

// The old rows go first, which also empties m_order. Only the pointer is kept and it is asked
// again for display and sorting, so the source must live until another one, or null, replaces it.
// A null source or a count of 0 leaves the list empty.
void CSortListCtrl::SetRowSource(IListRowSource* source, int count) {
  DeleteAllItems();
  m_pRowSource = source;
  if (!source || count <= 0) return;
  m_order.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) m_order[static_cast<size_t>(i)] = i;
  SetItemCount(count);
}

// After a sort that left m_order as {2, 0, 1}, list item 0 stands for source row 2. The answer is
// -1 without a source or outside the list, and callers test for it.
int CSortListCtrl::SourceRow(int item) const {
  if (!m_pRowSource || item < 0 || static_cast<size_t>(item) >= m_order.size()) return -1;
  return m_order[static_cast<size_t>(item)];
}

void CSortListCtrl::OnGetDispInfo(NMHDR* notify, LRESULT* result) {
  *result = 0;
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(notify)->item;
  const int row = SourceRow(item.iItem);
  if (row < 0) return;
  if (item.mask & LVIF_IMAGE) item.iImage = m_pRowSource->GetRowImage(row);
  if (item.mask & LVIF_TEXT) {
    // The list copies the text before it asks again.
    m_strDispText = m_pRowSource->GetRowText(row, item.iSubItem);
    // The text is held in a member because the list reads the pointer after this handler has
    // returned, when a local string would be gone.
    item.pszText = const_cast<LPWSTR>(m_strDispText.GetString());
  }
}

// The rows are freed before the base class handles the message, while the items can still be asked
// for them.
void CSortListCtrl::OnDestroy() {
  if (!m_rows.empty())
    for (int item = GetItemCount() - 1; item >= 0; --item) FreeRow(item);
  CListCtrl::OnDestroy();
}

// The caller's value lives inside the Row, since the item's own data holds the Row pointer. An
// item of a row source has no Row, so the call returns FALSE for it.
BOOL CSortListCtrl::SetItemData(int item, DWORD_PTR data) {
  if (item < 0 || item >= GetItemCount()) return FALSE;
  Row* row = RowAt(item);
  if (!row) return FALSE;
  row->data = data;
  return TRUE;
}

// A result of 0 can mean a stored 0, a bad index or an item without a Row.
DWORD_PTR CSortListCtrl::GetItemData(int item) const {
  Row* row = item >= 0 && item < GetItemCount() ? RowAt(item) : nullptr;
  return row ? row->data : 0;
}

int CSortListCtrl::GetColumnCount() const {
  CHeaderCtrl* header = GetHeaderCtrl();
  return header ? header->GetItemCount() : 0;
}

// Compares as text, so "10" comes before "9" in ascending order; a numeric order needs an override
// or a compare callback. Descending swaps the two texts, so equal ones still give 0.
int CSortListCtrl::CompareItems(const CString& text1, const CString& text2, int, bool ascending) {
  return ascending ? lstrcmpW(text1, text2) : lstrcmpW(text2, text1);
}

// The list calls this with the item data of two items, which are Row pointers, and with the list
// object as the third value. A missing Row or a column outside it counts as an empty text.
int CSortListCtrl::CompareRows(LPARAM a, LPARAM b, LPARAM list) {
  auto* self = reinterpret_cast<CSortListCtrl*>(list);
  // Static because textOf returns a reference, which must stay valid after the lambda ends.
  static const CString empty;
  auto textOf = [&](LPARAM param) -> const CString& {
    Row* row = self->RowOf(param);
    int column = self->m_iSortColumn;
    if (!row || column < 0 || column >= static_cast<int>(row->texts.size())) return empty;
    return row->texts[static_cast<size_t>(column)];
  };
  const CString &text1 = textOf(a), &text2 = textOf(b);
  bool ascending = self->m_bSortAscending != FALSE;
  if (self->m_pCompareCallBack) return self->m_pCompareCallBack->CompareItems(text1, text2, self->m_iSortColumn, ascending);
  return self->CompareItems(text1, text2, self->m_iSortColumn, ascending);
}

void CSortListCtrl::Sort(int column, BOOL ascending) {
  // Column and direction are set before any sorting because CompareRows and SortSourceRows read
  // them from the members.
  m_iSortColumn = column;
  m_bSortAscending = ascending;
  m_ctlHeader.SetSortArrow(column, ascending);
  for (int other = 0; other < m_iNumColumns; ++other)
    if (other != column) m_ctlHeader.RemoveSortArrow(other);
  if (m_pRowSource) SortSourceRows();
  else SortItems(&CSortListCtrl::CompareRows, reinterpret_cast<DWORD_PTR>(this));
}

void CSortListCtrl::SortSourceRows() {
  const size_t count = m_order.size();
  // Each row's text of the sort column once, then a stable sort of the
  // positions, as the list sorts rows of its own.
  std::vector<CString> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = m_pRowSource->GetRowText(m_order[i], m_iSortColumn);
  std::vector<int> from(count);
  for (size_t i = 0; i < count; ++i) from[i] = static_cast<int>(i);
  const bool ascending = m_bSortAscending != FALSE;
  ICustomizedCompareFuncationCallBack* compare = m_pCompareCallBack ? m_pCompareCallBack : this;
  // Equal keys keep their present order, so sorting by name and then by type leaves the names in
  // order within each type. The comparison must be consistent and must not give a negative value
  // for equal texts, as std::stable_sort requires.
  std::stable_sort(from.begin(), from.end(), [&](int a, int b) {
    return compare->CompareItems(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)], m_iSortColumn, ascending) < 0;
  });
  // The selected and the focused rows go where their rows go.
  std::vector<std::pair<int, UINT>> marked;
  for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item, LVNI_SELECTED))
    marked.emplace_back(item, LVIS_SELECTED);
  if (int focused = GetNextItem(-1, LVNI_FOCUSED); focused >= 0) marked.emplace_back(focused, LVIS_FOCUSED);
  std::vector<int> order(count);
  // from[new] is the old position. Keys "b", "c", "a" in ascending order give from = {2, 0, 1}, so
  // the third row comes first.
  for (size_t i = 0; i < count; ++i) order[i] = m_order[static_cast<size_t>(from[i])];
  m_order = std::move(order);
  if (!marked.empty()) {
    std::vector<int> to(count);
    // The inverse map, from old position to new: with from = {2, 0, 1}, to is {1, 2, 0}, and a
    // selection on item 0 moves to item 1.
    for (size_t i = 0; i < count; ++i) to[static_cast<size_t>(from[i])] = static_cast<int>(i);
    // All old marks are cleared before the first new one is set. In a single pass, two selected
    // rows that change places would lose one mark, as clearing the second would wipe the one just
    // moved there.
    for (const auto& [item, state] : marked) SetItemState(item, 0, state);
    for (const auto& [item, state] : marked) SetItemState(to[static_cast<size_t>(item)], state, state);
  }
  Invalidate();
}

// Records and shows a sort order without moving a row, for a list that is already in that order. A
// later click on the same column then reverses it.
void CSortListCtrl::SetSortColumn(int column, BOOL ascending) {
  m_ctlHeader.SetSortArrow(column, ascending);
  m_iSortColumn = column;
  m_bSortAscending = ascending;
}

void CSortListCtrl::OnColumnClick(NMHDR* notify, LRESULT* result) {
  int column = reinterpret_cast<NMLISTVIEW*>(notify)->iSubItem;
  // A newly clicked column starts ascending and the current one flips: with column 2 ascending, a
  // click on 2 makes it descending, and a click on 0 then sorts 0 ascending.
  Sort(column, column != m_iSortColumn || !m_bSortAscending);
  *result = 0;
}

// The list asks in stages, and each answer requests the next finer one; without the first two
// answers the cell stage that sets the colours would not come.
void CSortListCtrl::OnCustomDraw(NMHDR* notify, LRESULT* result) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(notify);
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      *result = CDRF_NOTIFYITEMDRAW;
      return;
    case CDDS_ITEMPREPAINT:
      *result = CDRF_NOTIFYSUBITEMDRAW;
      return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      Row* row = RowOf(draw->nmcd.lItemlParam);
      size_t column = static_cast<size_t>(draw->iSubItem);
      // An item without a Row, or a column added after its Row was made, falls back to the list's
      // own colours.
      bool own = row && draw->iSubItem >= 0 && column < row->texts.size();
      draw->clrText = own ? row->textColors[column] : m_clrText;
      draw->clrTextBk = own ? row->bkColors[column] : m_clrBkgnd;
      *result = CDRF_DODEFAULT;
      return;
    }
    default:
      *result = CDRF_DODEFAULT;
  }
}

void CSortListCtrl::OnVScroll() {
  // The list must scroll first, so that the full repaint after it shows the new position.
  Default();
  Invalidate();
  UpdateWindow();
}

void CSortListCtrl::OnSysColorChange() {
  Default();
  m_clrText = GetSysColor(COLOR_WINDOWTEXT);
  m_clrBkgnd = GetSysColor(COLOR_WINDOW);
}

// The flag belongs to the caller and is read on mouse moves and cleared on button release, so it
// must outlive its use here. A null pointer turns the drag handling off.
void CSortListCtrl::SetDragSource(BOOL* dragging, UINT dropTargetId) {
  m_pDragging = dragging;
  m_nDropTargetId = dropTargetId;
}

void CSortListCtrl::OnMouseMove(UINT flags, CPoint point) {
  if (m_pDragging && *m_pDragging) {
    CPoint screen = point;
    // The target's window rectangle is in screen coordinates, so the point is converted before the
    // test.
    ClientToScreen(&screen);
    CImageList::DragMove(screen);
    CWnd* parent = GetParent();
    CWnd* target = parent ? parent->GetDlgItem(static_cast<int>(m_nDropTargetId)) : nullptr;
    CRect area;
    if (target) target->GetWindowRect(&area);
    if (target && area.PtInRect(screen)) {
      // Over the drop target the capture is given up, so that further mouse messages go to the
      // window under the cursor. The early return also skips the list's own handling of this move.
      ReleaseCapture();
      return;
    }
    if (GetCursor() != m_hNoCursor) SetCursor(m_hNoCursor);
  }
  Default();
}

// A button released here ends the drag: the caller's flag is cleared, the arrow comes back and the
// drag image is hidden. The list then handles the message as usual, whether or not a drag was on.
void CSortListCtrl::OnLButtonUp(UINT flags, CPoint point) {
  if (m_pDragging && *m_pDragging) {
    *m_pDragging = FALSE;
    SetCursor(m_hArrowCursor);
    CImageList::DragShowNolock(FALSE);
  }
  Default();
}
