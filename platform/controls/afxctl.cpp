// The framework's control classes.
#include <cstring>

#include "platform/controls/afxctl.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/controls/paint.h"
#include "platform/core/utf.h"

namespace {

// Turns the rectangle into a position and a size, which CreateEx takes: {10, 20, 110, 50} becomes
// 100 by 30 at 10, 20. For a child window the menu argument carries the control's id, hence the
// cast.
BOOL CreateControl(CWnd& w, LPCTSTR cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   DWORD exStyle = 0) {
  return w.CreateEx(exStyle, cls, text, style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    parent ? parent->GetSafeHwnd() : nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

// The owner-draw record of a reflected WM_DRAWITEM.
bool ReflectDraw(UINT message, LPARAM lParam, LRESULT* pResult, const std::function<void(LPDRAWITEMSTRUCT)>& draw) {
  if (message != WM_DRAWITEM) return false;
  // Only a draw request gets this far; it is answered TRUE, so the caller stops there. A false
  // result tells the caller to hand the message to its base class.
  draw(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult) *pResult = TRUE;
  return true;
}

CString Text(const std::u16string& s) { return CString(s); }

}  // namespace

// ---------------------------------------------------------------- CButton and CStatic

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, u"Button", caption, style, rect, parent, id);
}

void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
// The message answers with the image that was set before, so the caller gets the old handle back.
// SetIcon does the same with the other image type.
HBITMAP CButton::SetBitmap(HBITMAP b) { return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b))); }
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
HICON CButton::SetIcon(HICON i) { return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(i))); }
HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON)); }

// Draw requests that the parent hands back to the button end in its DrawItem; other messages go on
// to CWnd. The static, header and list classes below follow the same pattern.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (ReflectDraw(message, lParam, pResult, [this](LPDRAWITEMSTRUCT d) { DrawItem(d); })) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, u"Static", text, style, rect, parent, id);
}

HBITMAP CStatic::SetBitmap(HBITMAP b) { return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b))); }
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
// The icon messages carry the handle in wParam, unlike STM_SETIMAGE, which has the image type
// there and the handle in lParam.
HICON CStatic::SetIcon(HICON i) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(i))); }
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (ReflectDraw(message, lParam, pResult, [this](LPDRAWITEMSTRUCT d) { DrawItem(d); })) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---------------------------------------------------------------- CEdit and CComboBox

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, u"Edit", u"", style, rect, parent, id);
}

// 0 and -1 select the whole text; a start of -1 removes the selection.
void CEdit::SetSel(int start, int end, BOOL) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }

// Asks for the positions through the two pointers, because the message's own result packs both
// into 16 bits each and cannot hold a position above 65,535.
void CEdit::GetSel(int& start, int& end) const {
  DWORD a = 0, b = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  start = static_cast<int>(a);
  end = static_cast<int>(b);
}

// A null text is sent as an empty one, which deletes the selection.
void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo) {
  SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text ? text : u""));
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, u"ComboBox", u"", style, rect, parent, id);
}

// Asks for the length first and makes room for the closing zero, which is cut off again before the
// text is handed over. A negative length means that there is no such entry, and `out` is then
// emptied, so no old text stays in it.
void CComboBox::GetLBText(int index, CString& out) const {
  int n = GetLBTextLen(index);
  if (n < 0) {
    out.Empty();
    return;
  }
  std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
  GetLBText(index, buf.data());
  buf.resize(static_cast<size_t>(n));
  out = Text(buf);
}

// ---------------------------------------------------------------- CHeaderCtrl

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, WC_HEADERW, u"", style, rect, parent, id);
}

// A null list sends a null handle, which takes the images away. The result stands for the list
// that was set before, not the new one.
CImageList* CHeaderCtrl::SetImageList(CImageList* list) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

CImageList* CHeaderCtrl::GetImageList() const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST)));
}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (ReflectDraw(message, lParam, pResult, [this](LPDRAWITEMSTRUCT d) { DrawItem(d); })) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---------------------------------------------------------------- CListCtrl

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, WC_LISTVIEWW, u"", style, rect, parent, id);
}

BOOL CListCtrl::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, WC_LISTVIEWW, u"", style, rect, parent, id, exStyle);
}

// The picture is named by its URL, and x and y are offsets in percent, not pixels. The record is
// then sent by the overload that takes a pointer.
BOOL CListCtrl::SetBkImage(LPTSTR url, BOOL tile, int x, int y) {
  LVBKIMAGEW image{};
  image.ulFlags = LVBKIF_SOURCE_URL | (tile ? LVBKIF_STYLE_TILE : LVBKIF_STYLE_NORMAL);
  image.pszImage = url;
  image.xOffsetPercent = x;
  image.yOffsetPercent = y;
  return SetBkImage(&image);
}

CImageList* CListCtrl::GetImageList(int which) const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(which))));
}

// `which` picks one of the list's image lists, for example the large or the small icons.
CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(
      LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

// Fills in every field it was given, but the control takes only those named in `mask`; callers may
// pass zero for the rest.
BOOL CListCtrl::SetItem(int item, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM lParam) {
  LVITEMW it{};
  it.mask = mask;
  it.iItem = item;
  it.iSubItem = subItem;
  it.pszText = const_cast<LPWSTR>(text);
  it.iImage = image;
  it.state = state;
  it.stateMask = stateMask;
  it.lParam = lParam;
  return SetItem(&it);
}

// The shorter forms name only the fields they have in the mask, so the zeros passed for the others
// are not taken as values.
int CListCtrl::InsertItem(int item, LPCTSTR text) { return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int item, LPCTSTR text, int image) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}

// The subitem stays 0, because a row is inserted by its first column; the other columns are filled
// afterwards with SetItemText. Use the index returned: a sorted list may place the row elsewhere
// than asked.
int CListCtrl::InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM lParam) {
  LVITEMW it{};
  it.mask = mask;
  it.iItem = item;
  it.pszText = const_cast<LPWSTR>(text);
  it.state = state;
  it.stateMask = stateMask;
  it.iImage = image;
  it.lParam = lParam;
  return InsertItem(&it);
}

// The message does not say when it has cut a text, so a result that fills the buffer is taken as
// possibly cut and asked for again with twice the room. With 256 units a text of 254 is accepted,
// while one of 255 goes round again with 512.
CString CListCtrl::GetItemText(int item, int subItem) const {
  std::u16string buf(256, u'\0');
  while (true) {
    LVITEMW it{};
    it.iSubItem = subItem;
    it.pszText = buf.data();
    it.cchTextMax = static_cast<int>(buf.size());
    int n = static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
    if (n < static_cast<int>(buf.size()) - 1) {
      buf.resize(static_cast<size_t>(n));
      return Text(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

// Makes a single try with the caller's buffer: a longer text is cut to size - 1 units and a
// closing zero.
int CListCtrl::GetItemText(int item, int subItem, LPTSTR out, int size) const {
  LVITEMW it{};
  it.iSubItem = subItem;
  it.pszText = out;
  it.cchTextMax = size;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

// No mask is needed, since this message sets the text and nothing else.
BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
  LVITEMW it{};
  it.iSubItem = subItem;
  it.pszText = const_cast<LPWSTR>(text);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  // Starts zeroed, so if GetItem fills in nothing the answer is 0, the same as for an item whose
  // data is 0.
  LVITEMW it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  GetItem(&it);
  return static_cast<DWORD_PTR>(it.lParam);
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEMW it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  it.lParam = static_cast<LPARAM>(data);
  return SetItem(&it);
}

// Only the bits in `mask` change; other states of the item stay as they are.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMW it{};
  it.state = state;
  it.stateMask = mask;
  return SetItemState(item, &it);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // The position is the item index plus one, so that none is null.
  int first = GetNextItem(-1, LVNI_SELECTED);
  // With nothing selected GetNextItem gives -1 and the position is null; item 0 gives 1.
  return reinterpret_cast<POSITION>(static_cast<intptr_t>(first + 1));
}

// Takes the one off again to get the item, and looks up the following one before it returns. With
// items 2 and 5 selected, position 3 returns 2 and leaves 6, which returns 5 and leaves null.
// Positions are plain indexes, so adding or deleting rows during the walk shifts the ones still to
// come. Do not pass null: that returns -1 and starts over.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int item = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
  int next = GetNextItem(item, LVNI_SELECTED);
  pos = reinterpret_cast<POSITION>(static_cast<intptr_t>(next + 1));
  return item;
}

// The check box is a state image whose number is kept from bit 12 up: 1 is unchecked and 2 is
// checked. 0x2000 gives 2 - 1 = 1, which is TRUE; a row without a box gives 0 and counts as
// unchecked.
BOOL CListCtrl::GetCheck(int item) const { return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }

// Sets image 2 or 1, and the mask keeps the selection and the focus out of it.
BOOL CListCtrl::SetCheck(int item, BOOL check) {
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2u : 1u), LVIS_STATEIMAGEMASK);
}

int CListCtrl::InsertColumn(int col, LPCTSTR heading, int format, int width, int subItem) {
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.fmt = format;
  c.pszText = const_cast<LPWSTR>(heading);
  // -1 means not given, here and for the subitem: the bit stays out of the mask, so the control
  // does not take the -1 as a value.
  if (width != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = width;
  }
  if (subItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = subItem;
  }
  return InsertColumn(col, &c);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND h = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (!h) return nullptr;
  // The object that subclassed the header, when there is one.
  if (CWnd* w = CWnd::FromHandlePermanent(h)) {
    if (auto* header = dynamic_cast<CHeaderCtrl*>(w)) return header;
  }
  // Without such an object a plain wrapper is kept for each header window, so repeated calls give
  // the same pointer. The list keeps ownership: the wrappers are not deleted here, and a caller
  // must not delete them either. The lock guards the table when several threads ask.
  static std::mutex m;
  static auto* table = new std::map<HWND, CHeaderCtrl*>();
  std::lock_guard<std::mutex> g(m);
  CHeaderCtrl*& w = (*table)[h];
  if (!w) w = new CHeaderCtrl();
  w->m_hWnd = h;
  return w;
}

int CListCtrl::HitTest(POINT p, UINT* flags) const {
  LVHITTESTINFO info{};
  info.pt = p;
  int i = HitTest(&info);
  // The flags say which part of the row was hit; a caller that does not need them passes null.
  if (flags) *flags = info.flags;
  return i;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // The message reads from `left` which part of the row is wanted, and then overwrites the whole
  // rectangle with the answer.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int area, RECT& rect) const {
  // Two inputs travel in the rectangle here, the column in `top` and the wanted area in `left`;
  // both are replaced by the result, so whatever the caller had in it is lost.
  rect.top = subItem;
  rect.left = area;
  return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect)));
}

// Gives a new image list holding one picture of the row, which the caller has to delete, or null
// when the item has no rectangle. `upperLeft` receives the row's corner in the list's own
// coordinates.
CImageList* CListCtrl::CreateDragImage(int item, LPPOINT upperLeft) {
  RECT r{};
  if (!GetItemRect(item, &r, LVIR_BOUNDS)) return nullptr;
  // At least one pixel each way, since an empty row would give no usable bitmap.
  int w = std::max<LONG>(1, r.right - r.left), h = std::max<LONG>(1, r.bottom - r.top);
  // A picture of the row's label, as the row shows it.
  HBITMAP full = velmar::RenderWindow(m_hWnd);
  RECT wr{};
  ::GetWindowRect(m_hWnd, &wr);
  RECT tr{};
  ::GetWindowRect(::GetAncestor(m_hWnd, GA_ROOT), &tr);
  HBITMAP row = CreateBitmap(w, h, 1, 32, nullptr);
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  HGDIOBJ os = full ? SelectObject(src, full) : nullptr, od = SelectObject(dst, row);
  // The picture is addressed from the corner of the top-level window, so the list's offset in it
  // is added to the row's. With the window at 100, 100, the list at 110, 150 and the row at 0, 20,
  // the copy starts at 10, 70.
  if (full) BitBlt(dst, 0, 0, w, h, src, wr.left - tr.left + r.left, wr.top - tr.top + r.top, SRCCOPY);
  // Both bitmaps have to leave their device contexts before they are deleted or added to the list,
  // because a selected bitmap can be neither.
  if (full) SelectObject(src, os);
  SelectObject(dst, od);
  DeleteDC(src);
  DeleteDC(dst);
  if (full) DeleteObject(full);
  auto* list = new CImageList();
  list->Create(w, h, ILC_COLOR32, 1, 1);
  ImageList_Add(list->GetSafeHandle(), row, nullptr);
  // The image list has made its own copy of the picture, so the bitmap can go.
  DeleteObject(row);
  if (upperLeft) *upperLeft = POINT{r.left, r.top};
  return list;
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (ReflectDraw(message, lParam, pResult, [this](LPDRAWITEMSTRUCT d) { DrawItem(d); })) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// The header is a child of the list, so its draw requests arrive here. They go to the header's
// object when there is one; otherwise the message takes the usual way through CWnd.
BOOL CListCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM && lParam) {
    auto* d = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    // The header has no control id of its own: its object is found by its window.
    if (d->CtlType == ODT_HEADER) {
      if (auto* h = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent(d->hwndItem))) {
        h->DrawItem(d);
        if (pResult) *pResult = TRUE;
        return TRUE;
      }
    }
  }
  return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

// ---------------------------------------------------------------- CTreeCtrl

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, WC_TREEVIEWW, u"", style, rect, parent, id);
}

CImageList* CTreeCtrl::GetImageList(int which) const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(which))));
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(
      TVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

// TVIF_HANDLE is added for the caller, as it marks hItem as filled in. The setters below pass
// zeros or null for the fields their mask leaves out.
BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                        LPARAM lParam) {
  TVITEMW it{};
  it.hItem = item;
  it.mask = mask | TVIF_HANDLE;
  it.pszText = const_cast<LPWSTR>(text);
  it.iImage = image;
  it.iSelectedImage = selectedImage;
  it.state = state;
  it.stateMask = stateMask;
  it.lParam = lParam;
  return SetItem(&it);
}

// Makes one try with 1024 units, so a longer text comes back cut at 1023. The result is read from
// it.pszText and not from the buffer, because the control may point that field at text of its own.
CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  std::u16string buf(1024, u'\0');
  TVITEMW it{};
  it.hItem = item;
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.pszText = buf.data();
  it.cchTextMax = static_cast<int>(buf.size());
  if (!GetItem(&it)) return CString();
  return CString(it.pszText);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text) { return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0); }

// Both outputs are written only on success, so a caller's values survive a failed call.
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMW it{};
  it.hItem = item;
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  if (!GetItem(&it)) return FALSE;
  image = it.iImage;
  selectedImage = it.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) { return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0); }

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  // Zeroed for the same reason as in the list: nothing read means 0.
  TVITEMW it{};
  it.hItem = item;
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  GetItem(&it);
  return static_cast<DWORD_PTR>(it.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data));
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEMW it{};
  it.hItem = item;
  it.mask = TVIF_CHILDREN | TVIF_HANDLE;
  // The second test runs only if the item could be read, so an unknown item counts as having no
  // children.
  return GetItem(&it) && it.cChildren != 0;
}

// State image 2 is the checked box, as in the list; the number is compared directly here.
BOOL CTreeCtrl::GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2; }

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2u : 1u), TVIS_STATEIMAGEMASK);
}

// A rectangle has 16 bytes, enough to carry the handle of 4 or 8. It is copied in and not stored
// through a cast, since a RECT is aligned only for its LONG fields.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  if (!rect) return FALSE;
  std::memcpy(rect, &item, sizeof item);  // the item goes in, the rectangle comes out
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), reinterpret_cast<LPARAM>(rect)));
}

// `after` may be a sibling or one of the special values such as TVI_LAST or TVI_SORT. No handle
// goes into the item, because the tree makes it and returns it.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM lParam, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = mask;
  ins.item.pszText = const_cast<LPWSTR>(text);
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  ins.item.state = state;
  ins.item.stateMask = stateMask;
  ins.item.lParam = lParam;
  return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::HitTest(POINT p, UINT* flags) const {
  TVHITTESTINFO info{};
  info.pt = p;
  HTREEITEM h = HitTest(&info);
  if (flags) *flags = info.flags;
  return h;
}

// Unlike the list's version this draws the label itself and copies nothing from the window, so
// highlight and icon are not in the picture. The caller has to delete the list that is returned;
// an item without a rectangle gives null.
CImageList* CTreeCtrl::CreateDragImage(HTREEITEM item) {
  RECT r{};
  if (!GetItemRect(item, &r, TRUE)) return nullptr;
  int w = std::max<LONG>(1, r.right - r.left), h = std::max<LONG>(1, r.bottom - r.top);
  auto* list = new CImageList();
  list->Create(w, h, ILC_COLOR32, 1, 1);
  HBITMAP pic = CreateBitmap(w, h, 1, 24, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pic);
  RECT all{0, 0, w, h};
  // A new bitmap has no defined contents, so the background is painted before the text.
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  CString text = GetItemText(item);
  // The tree's own font, so that the text fits the rectangle measured for it; a tree with no font
  // set answers null and gets the default one.
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)) ? reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))
                                                                     : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  DrawTextW(dc, text.GetString(), text.GetLength(), &all, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // Releases the bitmap from the device context, so that it can be added to the list and deleted
  // below.
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageList_Add(list->GetSafeHandle(), pic, nullptr);
  DeleteObject(pic);
  return list;
}

// ---------------------------------------------------------------- the small controls

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, PROGRESS_CLASSW, u"", style, rect, parent, id);
}

// The message's result gives only one of the limits; the record receives both.
void CProgressCtrl::GetRange(int& low, int& high) const {
  PBRANGE r{};
  SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
  low = r.iLow;
  high = r.iHigh;
}

// The parent only owns the window: a tooltip is a popup, so it may reach outside the parent. Its
// size is zero here because it sizes itself when shown.
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  HWND owner = parent ? parent->GetSafeHwnd() : nullptr;
  return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, u"", WS_POPUP | style, 0, 0, 0, 0, owner,
                  nullptr);
}

// Makes the key by which the control knows a tool. Without a rectangle and with id 0 the whole
// window is the tool, named by its own handle and listed under its parent. Otherwise the tool is
// an area of the window, named by `id`. The calls that delete, change or read a tool pass no
// rectangle, so an area needs an id other than 0 to be found again.
TOOLINFOW CToolTipCtrl::Info(CWnd* window, LPCRECT rect, UINT_PTR id) const {
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  HWND w = window ? window->GetSafeHwnd() : nullptr;
  if (!rect && id == 0) {
    info.uFlags = TTF_IDISHWND;
    info.hwnd = ::GetParent(w);
    info.uId = reinterpret_cast<UINT_PTR>(w);
  } else {
    info.hwnd = w;
    info.uId = id;
    if (rect) info.rect = *rect;
  }
  return info;
}

BOOL CToolTipCtrl::AddTool(CWnd* window, LPCTSTR text, LPCRECT rect, UINT_PTR id) {
  TOOLINFOW info = Info(window, rect, id);
  // The record wants a writable pointer, so the text is copied. The copy needs to last only until
  // SendMessage returns, as the control keeps its own; null becomes an empty text.
  std::u16string copy = text ? text : u"";
  info.lpszText = copy.data();
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* window, UINT_PTR id) {
  TOOLINFOW info = Info(window, nullptr, id);
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR id) {
  TOOLINFOW info = Info(window, nullptr, id);
  std::u16string copy = text ? text : u"";
  info.lpszText = copy.data();
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::GetText(CString& text, CWnd* window, UINT_PTR id) const {
  TOOLINFOW info = Info(window, nullptr, id);
  // Zeroed, so a tool that is not found gives an empty text. The 1024 sent along is the buffer's
  // size, which limits what the control writes.
  WCHAR buffer[1024] = {};
  info.lpszText = buffer;
  SendMessage(TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
  text = buffer;
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, TRACKBAR_CLASSW, u"", style, rect, parent, id);
}

void CSliderCtrl::GetRange(int& low, int& high) const {
  low = GetRangeMin();
  high = GetRangeMax();
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, WC_TABCONTROLW, u"", style, rect, parent, id);
}

// Returns the new tab's index, or -1 if it could not be added.
LONG CTabCtrl::InsertItem(int index, LPCTSTR text) {
  TCITEMW it{};
  it.mask = TCIF_TEXT;
  it.pszText = const_cast<LPWSTR>(text);
  return InsertItem(index, &it);
}

LONG CTabCtrl::InsertItem(int index, LPCTSTR text, int image) {
  TCITEMW it{};
  it.mask = TCIF_TEXT | TCIF_IMAGE;
  it.pszText = const_cast<LPWSTR>(text);
  it.iImage = image;
  return InsertItem(index, &it);
}

CImageList* CTabCtrl::SetImageList(CImageList* list) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

CImageList* CTabCtrl::GetImageList() const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)));
}

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, DATETIMEPICK_CLASSW, u"", style, rect, parent, id);
}

// A null time sends GDT_NONE, which clears the date; the control accepts this only with the style
// that allows having none.
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
  return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time)));
}

// A limit that is null leaves its flag out, so the zeroed entry in the array is not taken for a
// date.
BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* min, const SYSTEMTIME* max) {
  SYSTEMTIME range[2] = {};
  if (min) range[0] = *min;
  if (max) range[1] = *max;
  return static_cast<BOOL>(SendMessage(DTM_SETRANGE, (min ? GDTR_MIN : 0) | (max ? GDTR_MAX : 0), reinterpret_cast<LPARAM>(range)));
}

// The result's flags GDTR_MIN and GDTR_MAX say which limits are set; check them before using the
// times, as a limit that is not set has no meaningful value.
DWORD CDateTimeCtrl::GetRange(SYSTEMTIME* min, SYSTEMTIME* max) const {
  SYSTEMTIME range[2] = {};
  DWORD r = static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
  if (min) *min = range[0];
  if (max) *max = range[1];
  return r;
}

BOOL CAnimateCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, ANIMATE_CLASSW, u"", style, rect, parent, id);
}

BOOL CIPAddressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(*this, WC_IPADDRESSW, u"", style, rect, parent, id);
}

// The address is one 32-bit number with the first field in the highest byte: 0x01020304 gives 1,
// 2, 3 and 4. The return value is the number of fields that are filled in, which tells a blank
// field from one that holds 0.
int CIPAddressCtrl::GetAddress(BYTE& b0, BYTE& b1, BYTE& b2, BYTE& b3) const {
  DWORD a = 0;
  int n = GetAddress(a);
  b0 = static_cast<BYTE>(FIRST_IPADDRESS(a));
  b1 = static_cast<BYTE>(SECOND_IPADDRESS(a));
  b2 = static_cast<BYTE>(THIRD_IPADDRESS(a));
  b3 = static_cast<BYTE>(FOURTH_IPADDRESS(a));
  return n;
}
