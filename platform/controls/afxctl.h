/*
 * Wraps the common Windows controls in classes whose inline methods come down to a control
 * message: arguments are packed into WPARAM and LPARAM, sent, and the LRESULT is cast back to the
 * caller's type. None of the classes declares a data member, so text, items, selection and ranges
 * live in the control, which has to exist before the other methods have anything to ask. Painting
 * travels the other way: a draw request sent to the parent is offered to OnChildNotify in the
 * button, static, header and list classes, whose DrawItem can be overridden. Strings and
 * structures go by address and must stay valid while the synchronous call runs.
 */
#pragma once
// The framework's control classes: thin window objects that talk to the
// control models by messages, as the framework does, so a control made from
// a dialog template and one made with Create behave the same. Each class's
// own Create comes beside CWnd's general ones (`using CWnd::Create`), which
// stay callable rather than hidden.
#include "platform/controls/commctrl.h"
#include "platform/gdi/imagelist.h"
#include "platform/window/mfc.h"

#ifndef VELMAR_POSITION_DEFINED
#define VELMAR_POSITION_DEFINED
// Has no members because it serves as a pointer target: POSITION is a distinct pointer type that
// callers compare with null and hand back, never dereference. The macro guard lets another header
// with the same guard define it without a redefinition error.
struct __POSITION {};
using POSITION = __POSITION*;
#endif

class CButton : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The result has three values, BST_UNCHECKED (0), BST_CHECKED (1) and BST_INDETERMINATE (2), so
  // code serving a three-state box must compare rather than test for nonzero.
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  // This is a set of bits, not one value: the check state sits in the low two bits, with the
  // pushed and focus flags above it. A checked button with the focus gives 1 | 8 = 9, so mask
  // before comparing.
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  // Changes the pressed look alone; the check mark is separate and goes through SetCheck.
  void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
  // The low word of a window style belongs to the control class and the high word to the WS_ bits.
  // A visible child auto check box has style 0x50000003, and the mask leaves 3, BS_AUTOCHECKBOX.
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  // Owner-drawn buttons draw themselves here (the parent's WM_DRAWITEM comes back to them).
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}

 protected:
  // Gives the button first refusal of messages its parent received on its behalf. By the
  // framework's convention TRUE means the message was dealt with here and any reply is in
  // *pResult; FALSE lets the parent carry on.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CStatic : public CWnd {
 public:
  using CWnd::Create;
  // The default id is the 16-bit form of -1, the usual id for statics that nobody looks up. Pass a
  // distinct id when the parent must find this one or tell its notifications apart.
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Limits what the user can type or paste, in characters. Zero does not forbid input: it asks for
  // the control's largest limit, which is also what LimitText() sends by default.
  void SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
  void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  // Positions count characters, with `end` just past the last one selected. By the EM_SETSEL
  // convention 0 and -1 select everything, and a start of -1 drops the selection.
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  // Unpacks the form that the DWORD GetSel returns, start in the low word and end in the high
  // word: 0x00050002 becomes SetSel(2, 5). Each half has 16 bits, so larger positions need the
  // overload with two ints.
  void SetSel(DWORD selection, BOOL noScroll = FALSE) { SetSel(LOWORD(selection), HIWORD(selection), noScroll); }
  void GetSel(int& start, int& end) const;
  // Packs both ends into one value, so a caret with nothing selected at position 3 reads
  // 0x00030003, not zero. Compare the two words to learn whether there is a selection.
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
  // Zero removes the mask character and shows the text as typed.
  void SetPasswordChar(TCHAR c) { SendMessage(EM_SETPASSWORDCHAR, c); }
  TCHAR GetPasswordChar() const { return static_cast<TCHAR>(SendMessage(EM_GETPASSWORDCHAR)); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly))); }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  // The message takes the horizontal amount in WPARAM and the vertical one in LPARAM, the reverse
  // of this method's parameters. Both are relative, and negative values scroll back.
  void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }
  // Both flags are sent, so neither margin can be left as it was; pass the current value for the
  // side that should not change. Left travels in the low word and right in the high word.
  void SetMargins(UINT left, UINT right) { SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(left, right)); }
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  // The control raises this flag as the user edits. Clear it with FALSE after loading or saving so
  // that GetModify reports later edits.
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified)); }
  void Cut() { SendMessage(WM_CUT); }
  void Copy() { SendMessage(WM_COPY); }
  void Paste() { SendMessage(WM_PASTE); }
  void Clear() { SendMessage(WM_CLEAR); }
};

class CComboBox : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Returns the index the string landed on, or a negative error code. In a sorted box that need
  // not be the end, so use the returned index, not GetCount() - 1, when attaching item data.
  int AddString(LPCTSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  // Index -1 appends. Unlike AddString, this puts the string where it is told even in a box with
  // the sort style.
  int InsertString(int index, LPCTSTR text) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  // Returns how many strings remain, or CB_ERR for a bad index. Later items move down by one, so a
  // loop that deletes several should run from the highest index to the lowest.
  int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  // CB_ERR (-1) means nothing is selected, so check before using the result as an index.
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  // Index -1 clears the selection and also returns CB_ERR, so that result is no failure in this
  // one case. The parent gets no CBN_SELCHANGE for a change made by message; callers that rely on
  // their handler must run it themselves.
  int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  // No buffer size is sent, so `out` must already have room for GetLBTextLen(index) + 1
  // characters, the extra one being the terminating null.
  int GetLBText(int index, LPTSTR out) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(out)));
  }
  void GetLBText(int index, CString& out) const;
  int GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index))); }
  // Matches by prefix, ignoring case. The search begins after `start`, wraps to the top and ends
  // with `start` itself; -1 searches from the first item. With start 2 in a list of five, the
  // order is 3, 4, 0, 1, 2.
  int FindString(int start, LPCTSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  // Searches in the same order as FindString, but the whole string has to match, so "Arial" does
  // not stop at "Arial Black".
  int FindStringExact(int start, LPCTSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  // Finds by prefix as FindString does and selects the match. When nothing matches it returns
  // CB_ERR and the selection stays as it was.
  int SelectString(int start, LPCTSTR text) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  // Cast to DWORD_PTR, not int, because the value may be a pointer and GetItemDataPtr relies on
  // its full width. An error arrives as CB_ERR, which looks the same as a stored value of -1.
  DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
  int SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
  }
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  // Stores the bare pointer in the item's data slot, the same slot SetItemData uses, so an item
  // can hold one or the other. The pointed-to object must outlive its use through the item.
  int SetItemDataPtr(int index, void* p) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(p)); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  BOOL LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
  // Sets the least width of the dropped list, which is not made narrower than the box itself. The
  // returned width can therefore be larger than the one asked for.
  int SetDroppedWidth(UINT width) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width)); }
  int GetDroppedWidth() const { return static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH)); }
  // Index -1 means the selection field instead of a list item. In a box whose items share one
  // height, index 0 sets that height for the whole list.
  int SetItemHeight(int index, UINT height) {
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
  }
};

class CHeaderCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
  // The caller fills `item->mask` first, since it names the fields to be read. For text it must
  // also supply a buffer in pszText and its size in cchTextMax.
  BOOL GetItem(int index, HDITEM* item) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, HDITEM* item) {
    return static_cast<BOOL>(SendMessage(HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  // Returns the index given to the new item, or -1 on failure. An index at or past the end
  // appends.
  int InsertItem(int index, HDITEM* item) {
    return static_cast<int>(SendMessage(HDM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  }
  // The caller sets `info->pt` in the header's client coordinates; the control fills in the flags
  // and item. The result is the item index, or -1 when the point is on none.
  int HitTest(HDHITTESTINFO* info) { return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CListCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::CreateEx;
  // `exStyle` takes WS_EX_ window styles. The list's own LVS_EX_ styles share some bit values with
  // them and must go through SetExtendedStyle instead.
  BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
  BOOL SetTextColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
  // CLR_NONE leaves the text background unpainted, so the list's background colour or picture
  // shows behind the labels.
  BOOL SetTextBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c))); }
  BOOL SetBkImage(LVBKIMAGE* image) { return static_cast<BOOL>(SendMessage(LVM_SETBKIMAGEW, 0, reinterpret_cast<LPARAM>(image))); }
  BOOL SetBkImage(LPTSTR url, BOOL tile = TRUE, int xOffsetPercent = 0, int yOffsetPercent = 0);
  CImageList* GetImageList(int which) const;
  CImageList* SetImageList(CImageList* list, int which);
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  // The zero in WPARAM is the mask, and a zero mask replaces the entire set of extended styles. To
  // add one, pass GetExtendedStyle() | style, or those already on are lost. The previous set is
  // returned.
  DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style))); }

  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  // For a list with the owner-data style this sets how many rows it claims to have; for an
  // ordinary list it reserves room and adds no rows.
  BOOL SetItemCount(int count) { return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count))); }
  // `iItem` and `iSubItem` select the cell and `mask` the fields to read. State needs `stateMask`
  // as well, and text needs a buffer with its size.
  BOOL GetItem(LVITEM* item) const { return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(const LVITEM* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(int item, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM lParam);
  // Creates a row, so `iSubItem` must be 0; other columns are filled afterwards with SetItem or
  // SetItemText. Use the returned index for that, because a sorted list may place the row
  // elsewhere than asked. It is -1 on failure.
  int InsertItem(const LVITEM* item) { return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item))); }
  int InsertItem(int item, LPCTSTR text);
  int InsertItem(int item, LPCTSTR text, int image);
  int InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM lParam);
  BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  CString GetItemText(int item, int subItem) const;
  int GetItemText(int item, int subItem, LPTSTR out, int size) const;
  BOOL SetItemText(int item, int subItem, LPCTSTR text);
  DWORD_PTR GetItemData(int item) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  // Reports just the bits named in `mask`, so a test for one bit can check for nonzero, while
  // several bits need a comparison with the mask.
  UINT GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
  }
  BOOL SetItemState(int item, UINT state, UINT mask);
  // The message reads `state` and `stateMask` from the structure: bits in stateMask take their
  // value from state and the rest stay. State 0 with stateMask LVIS_SELECTED deselects, and item
  // -1 applies this to the whole list.
  BOOL SetItemState(int item, LVITEM* item_) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(item_)));
  }
  // The search starts after `item` and leaves it out; -1 starts at the first row. To walk the
  // selection, begin with -1 and LVNI_SELECTED, feed each result back in, and stop at -1.
  int GetNextItem(int item, int flags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), MAKELPARAM(flags, 0)));
  }
  // Starts a walk over the selected rows and gives null when there are none. Pass the position to
  // GetNextSelectedItem until it turns null.
  POSITION GetFirstSelectedItemPosition() const;
  // Returns the row at `pos` and moves `pos` on to the next selected row, or to null after the
  // last. Call it with a non-null position; changing the selection or deleting rows during the
  // walk disturbs it, so gather the indices first.
  int GetNextSelectedItem(POSITION& pos) const;
  UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
  // The mark is the row a Shift selection extends from. Moving it does not select anything; the
  // old mark is returned, or -1 if there was none.
  int SetSelectionMark(int item) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, item)); }
  BOOL GetCheck(int item) const;
  BOOL SetCheck(int item, BOOL check = TRUE);
  int GetHotItem() const { return static_cast<int>(SendMessage(LVM_GETHOTITEM)); }
  int SetHotItem(int item) { return static_cast<int>(SendMessage(LVM_SETHOTITEM, static_cast<WPARAM>(item))); }

  int InsertColumn(int col, const LVCOLUMN* column) {
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  int InsertColumn(int col, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int col) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(col))); }
  BOOL GetColumn(int col, LVCOLUMN* column) const {
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  BOOL SetColumn(int col, const LVCOLUMN* column) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  int GetColumnWidth(int col) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col))); }
  // The width travels in the low word, so the special value -1 (LVSCW_AUTOSIZE) arrives as 0xFFFF
  // and the control has to read that word as signed.
  BOOL SetColumnWidth(int col, int cx) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), MAKELPARAM(cx, 0)));
  }
  CHeaderCtrl* GetHeaderCtrl() const;

  // The message wants the data in WPARAM and the function in LPARAM, the reverse of these
  // parameters. `compare` receives the lParam values of two rows, then `data`, so rows need item
  // data that can be compared.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
  }
  // Differs from SortItems in what `compare` gets: the current indices of two rows instead of
  // their lParam values. That suits sorting by displayed text, as the callback can read the cells.
  BOOL SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data) {
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMSEX, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
  }
  // The search begins after `start`, and the default -1 takes in the first row. `info->flags`
  // decides whether text, part of the text or lParam is matched; -1 comes back if nothing is
  // found.
  int FindItem(LVFINDINFO* info, int start = -1) const {
    return static_cast<int>(SendMessage(LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(info)));
  }
  int HitTest(LVHITTESTINFO* info) const { return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  int HitTest(POINT p, UINT* flags = nullptr) const;
  // Unlike HitTest, this also reports the column, in `iSubItem`. Set `pt` in client coordinates
  // first; a result of -1 means no row is under it.
  int SubItemHitTest(LVHITTESTINFO* info) {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
  BOOL GetSubItemRect(int item, int subItem, int area, RECT& rect) const;
  // With `partialOK` true, a row that already shows in part counts as visible and nothing scrolls.
  // Pass FALSE to bring the whole row into view.
  BOOL EnsureVisible(int item, BOOL partialOK) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOK));
  }
  int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
  int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
  // Both ends are included, so redrawing one row means passing the same index twice, as Update
  // does.
  BOOL RedrawItems(int first, int last) { return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last)); }
  BOOL Update(int item) { return RedrawItems(item, item); }

  LRESULT EnableGroupView(BOOL enable) { return SendMessage(LVM_ENABLEGROUPVIEW, static_cast<WPARAM>(enable)); }
  BOOL IsGroupViewEnabled() const { return static_cast<BOOL>(SendMessage(LVM_ISGROUPVIEWENABLED)); }
  // The index is a place in the group order, with -1 for the end; the id that the other calls look
  // for is in the structure. `cbSize` must be filled in, as the control uses it to recognise the
  // structure.
  LRESULT InsertGroup(int index, PLVGROUP group) {
    return SendMessage(LVM_INSERTGROUP, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(group));
  }
  int SetGroupInfo(int id, PLVGROUP group) {
    return static_cast<int>(SendMessage(LVM_SETGROUPINFO, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(group)));
  }
  // Looks up by group id, which stays with the group when the order changes; GetGroupInfoByIndex
  // looks up by place. The caller sets `cbSize` and `mask` before the call. The result is the id,
  // or -1 if there is no such group.
  int GetGroupInfo(int id, PLVGROUP group) const {
    return static_cast<int>(SendMessage(LVM_GETGROUPINFO, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(group)));
  }
  LRESULT RemoveGroup(int id) { return SendMessage(LVM_REMOVEGROUP, static_cast<WPARAM>(id)); }
  void RemoveAllGroups() { SendMessage(LVM_REMOVEALLGROUPS); }
  BOOL HasGroup(int id) const { return static_cast<BOOL>(SendMessage(LVM_HASGROUP, static_cast<WPARAM>(id))); }
  int GetGroupCount() const { return static_cast<int>(SendMessage(LVM_GETGROUPCOUNT)); }
  // The group at a position of the list's group order.
  BOOL GetGroupInfoByIndex(int index, PLVGROUP group) const {
    return static_cast<BOOL>(SendMessage(LVM_GETGROUPINFOBYINDEX, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(group)));
  }
  // Orders the groups by `compare` of their ids; equal groups keep their order.
  BOOL SortGroups(PFNLVGROUPCOMPARE compare, LPVOID context) {
    // Here the function goes in WPARAM and the context in LPARAM, the opposite of the row sorts
    // above, so the two patterns cannot be copied from one another.
    return static_cast<BOOL>(SendMessage(LVM_SORTGROUPS, reinterpret_cast<WPARAM>(compare), reinterpret_cast<LPARAM>(context)));
  }

  // A new image list with a picture of the row (the caller deletes it).
  CImageList* CreateDragImage(int item, LPPOINT upperLeft);
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // The header's owner-drawn items come to their header object.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CTreeCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
  UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
  void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
  CImageList* GetImageList(int which) const;
  CImageList* SetImageList(CImageList* list, int which);
  // Carries all the tree navigation below: `code` names the relation and `item` the starting
  // point. Null comes back when there is no such item, which ends a loop over siblings or parents.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  // The item is null because this asks about the tree as a whole, not a relation to some item; the
  // caret, drop highlight and root queries do the same.
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  // `item->hItem` chooses the item and `mask` the fields to fetch. Text needs a caller's buffer
  // and its size.
  BOOL GetItem(TVITEM* item) const { return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(TVITEM* item) { return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM lParam);
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCTSTR text);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
  }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL ItemHasChildren(HTREEITEM item) const;
  BOOL GetCheck(HTREEITEM item) const;
  BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
  // The structure names the parent and the sibling to insert after, with TVI_FIRST, TVI_LAST and
  // TVI_SORT as special places. Keep the returned handle, as items are addressed by handle and not
  // by index; null means failure.
  HTREEITEM InsertItem(LPTVINSERTSTRUCT insert) {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
  }
  HTREEITEM InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM lParam,
                       HTREEITEM parent, HTREEITEM after);
  HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  // Children go with the item, so handles kept for anything below it become invalid too.
  BOOL DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
  // Deleting TVI_ROOT, which stands above the top-level items, empties the tree in one message.
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  BOOL Expand(HTREEITEM item, UINT code) {
    return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
  }
  // One message does three jobs by `code`: TVGN_CARET selects, TVGN_DROPHILITE marks a drop target
  // and TVGN_FIRSTVISIBLE scrolls. A null item clears the selection or the drop mark.
  BOOL Select(HTREEITEM item, UINT code) {
    return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  // The highlight is separate from the selection and stays until changed, so call this with null
  // when a drag ends.
  BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
  HTREEITEM HitTest(POINT p, UINT* flags = nullptr) const;
  // The caller sets `info->pt` in client coordinates. Check the returned flags as well as the
  // handle: a point on the button or indent can yield the item though it is off its label.
  HTREEITEM HitTest(TVHITTESTINFO* info) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  BOOL SortChildren(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(item))); }
  // The structure carries the parent, the callback and its data. The callback compares the lParam
  // values of two children, and just that parent's direct children are reordered.
  BOOL SortChildrenCB(LPTVSORTCB sort) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort))); }
  BOOL EnsureVisible(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))); }
  COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR)); }
  COLORREF SetTextColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETTEXTCOLOR)); }
  // A height of -1 asks for the default; the signed SHORT widens to WPARAM with its sign kept. The
  // previous height is returned.
  SHORT SetItemHeight(SHORT height) { return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height))); }
  SHORT GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
  CImageList* CreateDragImage(HTREEITEM item);
};

class CProgressCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Both ends share one LPARAM, 16 bits each, hence the short parameters; SetRange32 gives each
  // end its own parameter for wider ranges.
  void SetRange(short low, short high) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(low, high)); }
  void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
  void GetRange(int& low, int& high) const;
  // Returns the position before the change, as OffsetPos and StepIt do; call GetPos for the new
  // one.
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  // Moves on by the SetStep amount. Stepping past the top of the range starts again from the
  // bottom instead of stopping there.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
  COLORREF SetBarColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
};

class CSliderCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Low and high are packed into 16 bits each. Ranges beyond that go through SetRangeMin and
  // SetRangeMax, which send one full value apiece.
  void SetRange(int low, int high, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGE, static_cast<WPARAM>(redraw), MAKELPARAM(low, high)); }
  void GetRange(int& low, int& high) const;
  void SetRangeMin(int low, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), low); }
  void SetRangeMax(int high, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), high); }
  int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
  int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
  // WPARAM TRUE makes the thumb redraw at its new place at once. The parent is not notified of a
  // move made this way.
  void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
  int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
  void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(freq)); }
  BOOL SetTic(int pos) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, pos)); }
  void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, static_cast<WPARAM>(redraw)); }
  int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
  int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
  int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
  int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
  void GetChannelRect(LPRECT rect) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect)); }
  void GetThumbRect(LPRECT rect) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect)); }
};

// The tooltip control: a top-level window owned by `parent`'s window. Tools
// are windows (by handle) or rectangles of `parent`; the owner relays its
// mouse messages with RelayEvent (from PreTranslateMessage).
class CToolTipCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(CWnd* parent, DWORD style = 0);
  // A window tool (`rect` null and `id` 0: `window` itself) or a rectangle of `window`.
  BOOL AddTool(CWnd* window, LPCTSTR text, LPCRECT rect = nullptr, UINT_PTR id = 0);
  // A tool is known by its window and id together, so DelTool, UpdateTipText and GetText need the
  // pair that AddTool was given.
  void DelTool(CWnd* window, UINT_PTR id = 0);
  void UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR id = 0);
  void GetText(CString& text, CWnd* window, UINT_PTR id = 0) const;
  int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
  void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(activate)); }
  // The tip sees the mouse over its tools through these relayed messages. `msg` is passed by
  // address and is meant to be the message as it came from the queue, before dispatch.
  void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  // TTDT_AUTOMATIC derives the first, repeat and display delays from this one value in
  // milliseconds, replacing any set separately.
  void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(delay)); }
  void Popup() { SendMessage(TTM_POPUP); }
  void Pop() { SendMessage(TTM_POP); }

 private:
  // Puts window, rectangle and id into the structure the tool messages take, so one place decides
  // how a tool is identified.
  TOOLINFOW Info(CWnd* window, LPCRECT rect, UINT_PTR id) const;
};

class CTabCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Returns the new tab's index, or -1 on failure. `item->mask` must name the fields that are
  // filled in.
  LONG InsertItem(int index, TCITEM* item) {
    return static_cast<LONG>(SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  LONG InsertItem(int index, LPCTSTR text);
  LONG InsertItem(int index, LPCTSTR text, int image);
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  BOOL GetItem(int index, TCITEM* item) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, TCITEM* item) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Returns the previously selected index, or -1. The parent gets no selection-change notice for a
  // change made by message, so the caller has to switch the page itself.
  int SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
  int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
  void SetCurFocus(int index) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(index)); }
  BOOL GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  }
  // Converts in place between the tab window's rectangle and the page area inside it. FALSE
  // shrinks a window rectangle to the page area; TRUE grows a page area to the window needed
  // around it.
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect)); }
  int HitTest(TCHITTESTINFO* info) const { return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const;
};

class CDateTimeCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The result is a code, not a success flag: GDT_VALID is 0 and means `out` was filled, while
  // GDT_NONE (1) means the check box is off. Testing for nonzero reads it backwards.
  DWORD GetTime(SYSTEMTIME* out) const {
    return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(out)));
  }
  // Null sets "no date" (for pickers with a check box).
  BOOL SetTime(const SYSTEMTIME* time);
  // A null format returns the picker to the default format of its style.
  BOOL SetFormat(LPCTSTR format) { return static_cast<BOOL>(SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format))); }
  BOOL SetRange(const SYSTEMTIME* min, const SYSTEMTIME* max);
  // The result is a set of flags, GDTR_MIN and GDTR_MAX, telling which limits exist. Read `min` or
  // `max` only if its flag is set.
  DWORD GetRange(SYSTEMTIME* min, SYSTEMTIME* max) const;
};

class CAnimateCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // False when the clip file is not there.
  BOOL Open(LPCTSTR file) { return static_cast<BOOL>(SendMessage(ACM_OPENW, 0, reinterpret_cast<LPARAM>(file))); }
  // MAKEINTRESOURCEW puts the id in a pointer-sized value, so the one message accepts a name or an
  // id and the control tells them apart by magnitude.
  BOOL Open(UINT resource) { return static_cast<BOOL>(SendMessage(ACM_OPENW, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(resource)))); }
  BOOL Play(UINT from, UINT to, UINT rep) {
    // The cast through int keeps "repeat forever" intact: (UINT)-1 becomes -1 and then widens to a
    // WPARAM of all ones. Widened straight from UINT on a 64-bit build it would be
    // 0x00000000FFFFFFFF. Frames share an LPARAM, 16 bits each, and a `to` of -1 means the last
    // frame.
    return static_cast<BOOL>(SendMessage(ACM_PLAY, static_cast<WPARAM>(static_cast<int>(rep)), MAKELPARAM(from, to)));
  }
  BOOL Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }
  // Opening a null name is how the control is told to drop its clip. The cast states which Open
  // overload is meant.
  BOOL Close() { return Open(static_cast<LPCTSTR>(nullptr)); }
  // Plays a range of a single frame once, which leaves that frame on show.
  BOOL Seek(UINT to) { return Play(to, to, 1); }
  BOOL IsPlaying() const { return static_cast<BOOL>(SendMessage(ACM_ISPLAYING)); }
};

class CIPAddressCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL IsBlank() const { return static_cast<BOOL>(SendMessage(IPM_ISBLANK)); }
  void ClearAddress() { SendMessage(IPM_CLEARADDRESS); }
  // The number of fields that are not blank.
  int GetAddress(BYTE& b0, BYTE& b1, BYTE& b2, BYTE& b3) const;
  // Returns how many of the four fields are filled, so anything below 4 is an incomplete address.
  // A blank field reads as 0 in `address`, and the count is what tells it from a typed 0.
  int GetAddress(DWORD& address) const {
    return static_cast<int>(SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)));
  }
  void SetAddress(DWORD address) { SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(address)); }
  // The first byte goes in the highest position: 192, 168, 0, 1 becomes 0xC0A80001.
  void SetAddress(BYTE b0, BYTE b1, BYTE b2, BYTE b3) { SetAddress(MAKEIPADDRESS(b0, b1, b2, b3)); }
  // Fields count from 0 on the left to 3. A larger number moves the focus to the first blank
  // field, or to the first field if none is blank.
  void SetFieldFocus(WORD field) { SendMessage(IPM_SETFOCUS, field); }
  // The limits are packed with low in the low byte and high above it, so 10 to 20 becomes 0x140A.
  // The range applies to one field, numbered from 0.
  void SetFieldRange(int field, BYTE low, BYTE high) { SendMessage(IPM_SETRANGE, static_cast<WPARAM>(field), MAKEIPRANGE(low, high)); }
};
