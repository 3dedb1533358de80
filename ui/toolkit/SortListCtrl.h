#pragma once
// CSortListCtrl: the report list of the suite's windows. Its columns come from
// one text ("Name,120;Number,90"), a row is added with all its cell texts in
// one call, the list keeps its own copy of every cell with the cell's colours,
// and a click on a column header sorts by that column (again: the other way),
// with an arrow in the header (CSortHeaderCtrl) showing the direction.
//
// Each row added through AddItem owns a record kept as the list control's
// item data, so the list's own SetItemData/GetItemData keep the user's value
// beside it. Rows inserted otherwise (CListCtrl::InsertItem) have no record:
// they read 0 as their data, refuse SetItemData, sort as empty texts and draw
// in the list's colours.
//
// A list made with LVS_OWNERDATA shows rows its owner keeps instead
// (SetRowSource): it holds their order and states only and asks the owner
// for a row's texts and picture when it draws, reads or sorts the row, so a
// list of many rows costs its owner no copy of them. Such a list takes no
// AddItem and no item data; header clicks sort it the same way.
#include <unordered_set>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/core/cstring.h"

class CArchive;

// A comparer the list's user may put in place of the list's own.
class ICustomizedCompareFuncationCallBack {
 public:
  // Negative, zero or positive like a string comparison of the two cell
  // texts of `column`, already reversed when `ascending` is false.
  virtual int CompareItems(const CString& text1, const CString& text2, int column, bool ascending) = 0;
};

// The rows an owner-data list shows, by the owner's index.
class IListRowSource {
 public:
  virtual CString GetRowText(int row, int column) = 0;
  // The index of the row's picture in the list's small image list.
  virtual int GetRowImage(int row) = 0;

 protected:
  ~IListRowSource() = default;
};

class CSortHeaderCtrl : public CHeaderCtrl {
 public:
  // HDF_SORTUP when `ascending` is exactly TRUE, else HDF_SORTDOWN.
  void SetSortArrow(int column, BOOL ascending);
  void RemoveSortArrow(int column);
  // The column widths: the count, then each width, as 32-bit integers. A
  // load applies them only when the count equals this header's and every
  // width could be read.
  void Serialize(CArchive& ar) override;
  // Items with HDF_OWNERDRAW: text in the header's font and the sort arrow.
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  int m_iSortColumn = -1;
  BOOL m_bSortAscending = TRUE;
};

class CSortListCtrl : public CListCtrl, public ICustomizedCompareFuncationCallBack {
 public:
  CSortListCtrl();
  ~CSortListCtrl() override;

  // "Title,width;Title,width...": a column per title followed by a comma and
  // its width (leading digits, 0 without). Stops at a title without comma;
  // FALSE when a column could not be inserted (those before it stay).
  BOOL SetHeadings(const CString& headings);
  // New titles for the first columns, comma-separated (255 characters each).
  void SetHeadingTexts(const CString& titles);
  // Columns from two comma-separated lists, titles and widths, left-aligned
  // after the existing ones; a title past the widths before the last takes
  // the width before it, the last title the last width ("A,B,C" with
  // "100,200": 100, 100, 200). FALSE when a column could not be inserted.
  BOOL SetHeadingsEx(const CString& titles, const CString& widths);
  // A row at the end with one text per column, in column order; texts beyond
  // the columns are ignored, a null text ends them early and the rest are
  // empty. -1 on a list without columns.
  template <class... More>
  int AddItem(LPCTSTR first, More... more) {
    const LPCTSTR texts[] = {first, static_cast<LPCTSTR>(more)...};
    return AddItemTexts(texts, 1 + sizeof...(more));
  }
  int AddItemTexts(const LPCTSTR* texts, int count);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  // The user's value of a row (0 for a row without a record).
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;

  // Shows `count` rows of `source` (the owner's rows 0 to count - 1, in that
  // order, none selected) in a list made with LVS_OWNERDATA; the sort column
  // is kept, the rows are not sorted until Sort. Null: no rows.
  void SetRowSource(IListRowSource* source, int count);
  // The owner's row shown at `item`; -1 outside the rows or without a source.
  int SourceRow(int item) const;

  // Sorts by `column` and shows the arrow; the header's other arrows go.
  // Rows keep their selection and focus where they go.
  void Sort(int column, BOOL ascending);
  // Shows the arrow and keeps the column and direction without sorting.
  void SetSortColumn(int column, BOOL ascending);
  int GetSortColumn() const { return m_iSortColumn; }
  BOOL IsSortAscending() const { return m_bSortAscending; }
  // Header items.
  int GetColumnCount() const;
  // The user's locale order, case-sensitive.
  int CompareItems(const CString& text1, const CString& text2, int column, bool ascending) override;

  // Rows are dragged out of the list by its parent, which keeps `*dragging`
  // set while a drag runs; over the parent's control `dropTargetId` the list
  // lets go of the mouse, elsewhere it shows the not-allowed cursor, and the
  // button's release ends the drag (clears the flag).
  void SetDragSource(BOOL* dragging, UINT dropTargetId);

  CSortHeaderCtrl m_ctlHeader;
  // Cell colours of the rows added next.
  COLORREF m_clrText;
  COLORREF m_clrBkgnd;
  // When set, sorting asks it instead of the list's own CompareItems.
  ICustomizedCompareFuncationCallBack* m_pCompareCallBack = nullptr;

 protected:
  struct Row {
    std::vector<CString> texts;
    DWORD_PTR data = 0;
    std::vector<COLORREF> textColors, bkColors;
  };
  // The record of a row, or null (a row inserted without AddItem, or item
  // data someone else set).
  Row* RowOf(LPARAM param) const;
  Row* RowAt(int item) const { return RowOf(static_cast<LPARAM>(CListCtrl::GetItemData(item))); }
  void FreeRow(int item);
  void AttachHeader();
  static int CompareRows(LPARAM a, LPARAM b, LPARAM list);

  void PreSubclassWindow() override;
  int OnCreate(LPCREATESTRUCT cs);
  void OnDestroy();
  void OnCustomDraw(NMHDR* notify, LRESULT* result);
  void OnGetDispInfo(NMHDR* notify, LRESULT* result);
  // Sort for the rows of a source: by their texts of the sort column.
  void SortSourceRows();
  void OnColumnClick(NMHDR* notify, LRESULT* result);
  void OnVScroll();
  void OnSysColorChange();
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

  int m_iNumColumns = 0;
  int m_iSortColumn = -1;
  BOOL m_bSortAscending = TRUE;
  HCURSOR m_hArrowCursor = nullptr;
  HCURSOR m_hNoCursor = nullptr;
  BOOL* m_pDragging = nullptr;
  UINT m_nDropTargetId = 0;
  std::unordered_set<const Row*> m_rows;
  IListRowSource* m_pRowSource = nullptr;
  // The owner's row at each position, and the text last handed out.
  std::vector<int> m_order;
  CString m_strDispText;
};
