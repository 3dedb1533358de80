#pragma once
// CMultiLineListCtrl and CMultiLineSingleSessionListCtrl: report lists that
// show an entry of several lines as a group of rows, a head row and its
// continuation rows, drawn and highlighted as one unit with one separator
// line under the group. A row's item data says which it is: a head holds the
// entry's line count N >= 1, its N - 1 continuation rows right after it hold
// -1, -2, ... (the distance back to the head). A head keeps all lines of the
// entry in its cells; ExpandRow puts one line per column into each
// continuation row, or takes them away again. The conversation list bands
// every other entry; the message list of one conversation does not.
#include <functional>

#include "platform/controls/afxctl.h"
#include "platform/gdi/imagelist.h"
#include "platform/window/mfc.h"

namespace conversations {

// What drawing decides for one row, as a function of the rows' item data
// (`data(row)`), the row count, the current selection (-1 for none) and
// whether the list bands its entries.
struct RowLook {
  bool highlighted = false;
  bool banded = false;
  bool separator = false;  // a line under the row: it ends its group
};
RowLook LookOfRow(int row, int rowCount, int selection, const std::function<long(int)>& data, bool banding);
// How far down a cell's text moves: a head whose text has several lines
// shows its first line 18 pixels lower, a continuation row of a head whose
// text (in the same column) has several lines 12 pixels lower.
int TextDrop(long data, bool textHasBreak, bool headTextHasBreak);
// How far right a cell's text starts: 2 pixels in column 0, 6 in the others.
inline int TextIndent(int column) { return column == 0 ? 2 : 6; }
// The number of lines of a text: 1 + its line feeds.
int LineCount(const CString& text);

class CMultiLineListCtrl : public CListCtrl {
 public:
  CMultiLineListCtrl() = default;

  // A row with `text` in column 0 at `index`; its item data becomes the
  // text's line count (not while ExpandRow runs). The new row, or -1.
  int InsertItem(int index, LPCTSTR text);
  // Sets a cell; the row's item data is raised to the text's line count
  // when smaller (not while ExpandRow runs).
  BOOL SetItemText(int row, int column, LPCTSTR text);
  // Expands a collapsed head (or a one-line entry: nothing to add), or
  // collapses an expanded one; a continuation row only repaints.
  void ExpandRow(int row);

  // Rows of `pixels` height (a list's rows otherwise follow its font): the
  // owner gives the offsets of the drawing room this way.
  void SetRowHeight(int pixels);

  // The line under each group; the owner may change it at any time.
  COLORREF m_clrSeparator = RGB(236, 233, 216);

  // The selections the drawing remembers (row indexes, -1 for none).
  int PreviousSelection() const { return m_nPrevSel; }
  int CurrentSelection() const { return m_nCurSel; }

 protected:
  explicit CMultiLineListCtrl(bool banding) : m_bBanding(banding) {}
  void OnCustomDraw(NMHDR* header, LRESULT* result);
  void OnDoubleClick(NMHDR* header, LRESULT* result);
  void OnItemActivate(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void DrawCell(NMLVCUSTOMDRAW* draw);
  int ColumnCount() const;
  long DataOf(int row) const { return static_cast<long>(static_cast<LONG_PTR>(GetItemData(row))); }

  bool m_bBanding = true;
  CImageList m_rowHeight;
  bool m_bExpanding = false;
  int m_nPrevSel = -1;
  int m_nCurSel = -1;
};

// Tiles "listBg.png" of `skinFolder` behind `list`; without the picture the
// list keeps its colour.
void SetListPicture(CListCtrl& list, const CString& skinFolder);

class CMultiLineSingleSessionListCtrl : public CMultiLineListCtrl {
 public:
  CMultiLineSingleSessionListCtrl() : CMultiLineListCtrl(false) {}
};

}  // namespace conversations
