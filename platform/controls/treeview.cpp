// The tree view: items with images, data and check boxes, the parent, child
// and sibling walk, selection, expansion, hit testing, sorting and custom draw.
#include <algorithm>
#include <map>

#include <cstring>

#include "platform/controls/controls_internal.h"
#include "platform/core/utf.h"
#include "platform/gdi/imagelist.h"

// Keeps a tree of items and turns the window's TVM_ messages, mouse and keyboard input into
// changes of that tree and notifications about them. The map in TreeState owns the items, and an
// item's address is also its HTREEITEM handle; the parent, child and root links are plain
// pointers. Handles from outside are looked up with Valid before use, and Select and Expand look
// again after asking permission, because the receiver may delete items while it answers. No layout
// is stored: rows follow from the expanded bits on each call, and painting and hit testing share
// Parts, so they agree on where things lie.
struct TREEITEM {
  TREEITEM* parent = nullptr;
  std::vector<TREEITEM*> children;
  std::u16string text;
  bool textCallback = false;
  int image = 0;
  int selectedImage = 0;
  UINT state = 0;
  LPARAM param = 0;
  int childrenFlag = 0;  // cChildren as given: 1 = has children even without any, I_CHILDRENCALLBACK -1
};

namespace velmar::ctl {

namespace {

struct TreeState {
  // Owns the items. The key is the item's own address, so a handle can be looked up without
  // reading through it.
  std::map<HTREEITEM, std::unique_ptr<TREEITEM>> nodes;
  std::vector<TREEITEM*> roots;
  // Kept in step with the TVIS_SELECTED bit of the item by Select; DeleteNode clears it when the
  // item goes.
  HTREEITEM selected = nullptr;
  HTREEITEM dropHilite = nullptr;
  // Borrowed lists: the tree draws with them and hands the old one back when it is replaced, but
  // does not destroy them.
  HIMAGELIST normal = nullptr, stateImages = nullptr;
  int indent = 19;
  int itemHeight = 0;  // 0: from the font
  // CLR_NONE stands for the system window colours, which are looked up at each paint.
  COLORREF bk = CLR_NONE, text = CLR_NONE;
  int scroll = 0;  // rows scrolled off the top
  bool lDown = false;
  POINT downAt{0, 0};
  // The item under the last left press. DeleteNode clears it, so a drag cannot start from an item
  // that is gone.
  HTREEITEM downItem = nullptr;
  // Limits a press to one TVN_BEGINDRAGW and keeps its release from counting as a click.
  bool dragSent = false;
  bool rDown = false;
};

bool Valid(const TreeState& s, HTREEITEM h) { return h && s.nodes.count(h) > 0; }

// Returns the live list that holds the item, not a copy, so DeleteNode can erase from it.
std::vector<TREEITEM*>& Siblings(TreeState& s, TREEITEM* n) { return n->parent ? n->parent->children : s.roots; }

int Level(const TREEITEM* n) {
  int l = 0;
  for (const TREEITEM* p = n->parent; p; p = p->parent) ++l;
  return l;
}

bool Expanded(const TREEITEM* n) { return (n->state & TVIS_EXPANDED) != 0; }

// Any nonzero flag counts, I_CHILDRENCALLBACK included. An item without children yet can thus show
// a button and be expanded, and its owner can add the children while it handles
// TVN_ITEMEXPANDINGW.
bool HasChildren(const TREEITEM* n) { return !n->children.empty() || n->childrenFlag != 0; }

// The items that are shown, top to bottom.
void Visible(const std::vector<TREEITEM*>& level, std::vector<TREEITEM*>& out) {
  for (TREEITEM* n : level) {
    out.push_back(n);
    // A closed item hides its whole subtree, but the items below keep their own expanded bits and
    // reappear as they were when it opens again.
    if (Expanded(n)) Visible(n->children, out);
  }
}

// The index into this list is the row number that scroll, RowOf and Parts use. The list is a
// snapshot: it is out of date once an item is added, deleted, opened or closed.
std::vector<TREEITEM*> VisibleItems(TreeState& s) {
  std::vector<TREEITEM*> out;
  Visible(s.roots, out);
  return out;
}

HFONT FontOf(HWND hwnd) {
  auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// A height set by TVM_SETITEMHEIGHT wins. Otherwise it is the largest of the text line plus 3,
// each image height plus 1, and 16: a 13-pixel line with 16-pixel icons gives max(16, 17) = 17.
// The result is above zero in both cases, and Hit and TVM_GETVISIBLECOUNT divide by it.
int RowHeight(HWND hwnd, const TreeState& s) {
  if (s.itemHeight > 0) return s.itemHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, FontOf(hwnd));
  int h = LineHeight(dc) + 3;
  DeleteDC(dc);
  int cx = 0, cy = 0;
  if (s.normal && ImageList_GetIconSize(s.normal, &cx, &cy)) h = std::max(h, cy + 1);
  if (s.stateImages && ImageList_GetIconSize(s.stateImages, &cx, &cy)) h = std::max(h, cy + 1);
  return std::max(h, 16);
}

// Client coordinates, left to right. A part the item lacks gets an empty rectangle, which PtInRect
// does not match.
struct ItemParts {
  RECT row, button, stateIcon, icon, label;
};

// Where each part of a shown item lies; the label width follows its text.
ItemParts Parts(HWND hwnd, TreeState& s, TREEITEM* n, int rowIndex) {
  ItemParts p{};
  int h = RowHeight(hwnd, s);
  RECT c = ClientRect(hwnd);
  // Rows scrolled off the top get a negative position.
  int top = (rowIndex - s.scroll) * h;
  p.row = RECT{0, top, c.right, top + h};
  DWORD style = StyleOf(hwnd);
  // With an indent of 19, a level 1 item starts at 19 and its button spans 0 to 19.
  // TVS_LINESATROOT moves both right by 19. Without that style a root's button spans -19 to 0,
  // outside the client area.
  int x = Level(n) * s.indent;
  if (style & TVS_LINESATROOT) x += s.indent;
  p.button = RECT{x - s.indent, top, x, top + h};
  int cx = 0, cy = 0;
  bool checks = (style & TVS_CHECKBOXES) != 0;
  if (checks || (s.stateImages && ImageList_GetIconSize(s.stateImages, &cx, &cy))) {
    int w = checks && !s.stateImages ? 16 : cx;
    p.stateIcon = RECT{x, top, x + w, top + h};
    x += w;
  } else {
    p.stateIcon = RECT{x, top, x, top + h};
  }
  if (s.normal && ImageList_GetIconSize(s.normal, &cx, &cy)) {
    p.icon = RECT{x, top, x + cx + 2, top + h};
    x += cx + 2;
  } else {
    p.icon = RECT{x, top, x, top + h};
  }
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, FontOf(hwnd));
  SIZE size{};
  // Measured in the normal font. The 6 pixels added to the width below leave 3 on each side of the
  // text; Paint makes its own allowance for bold.
  GetTextExtentPoint32W(dc, n->text.c_str(), static_cast<int>(n->text.size()), &size);
  DeleteDC(dc);
  p.label = RECT{x, top, x + size.cx + 6, top + h};
  return p;
}

// Gives -1 for an item that lies under a closed parent.
int RowOf(TreeState& s, TREEITEM* n) {
  auto rows = VisibleItems(s);
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Leaves the text out, both in the pointer and in the mask, so a receiver that wants it has to ask
// with TVM_GETITEMW. The children flag is reduced to 0 or 1.
void FillTvItem(const TREEITEM* n, TVITEMW& out) {
  out.hItem = const_cast<TREEITEM*>(n);
  out.state = n->state;
  out.iImage = n->image;
  out.iSelectedImage = n->selectedImage;
  out.lParam = n->param;
  out.cChildren = HasChildren(n) ? 1 : 0;
  out.pszText = nullptr;
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
}

// A missing old or new item leaves its half of the structure zeroed. The return value is the
// receiver's answer, which the callers for the "-ING" codes treat as a veto when it is nonzero.
LRESULT TreeNotify(HWND hwnd, UINT code, UINT action, const TREEITEM* oldItem, const TREEITEM* newItem,
                   POINT at = POINT{0, 0}) {
  NMTREEVIEWW nm{};
  nm.action = action;
  if (oldItem) FillTvItem(oldItem, nm.itemOld);
  if (newItem) FillTvItem(newItem, nm.itemNew);
  nm.ptDrag = at;
  return SendNotify(hwnd, code, &nm.hdr);
}

// A null handle clears the selection. Choosing the item already selected succeeds without any
// notification; an unknown handle or a veto fails and leaves the selection alone.
bool Select(HWND hwnd, TreeState& s, HTREEITEM h, UINT action) {
  if (h && !Valid(s, h)) return false;
  if (h == s.selected) return true;
  HTREEITEM old = s.selected;
  if (TreeNotify(hwnd, TVN_SELCHANGINGW, action, old, h)) return false;
  // The handler may have deleted the new item while it was asked.
  if (!Valid(s, h) && h) return false;
  // The old item may be gone for the same reason, so its bit is cleared only if it still exists.
  if (Valid(s, old)) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
  s.selected = h;
  if (h) {
    // The parents below are opened by setting their bits directly, so no TVN_ITEMEXPANDING is sent
    // for them and the owner cannot refuse.
    h->state |= TVIS_SELECTED;
    // A selected item is shown: its parents open.
    for (TREEITEM* p = h->parent; p; p = p->parent) p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  }
  TreeNotify(hwnd, TVN_SELCHANGEDW, action, Valid(s, old) ? old : nullptr, h);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Returns true only when the state changed. An item already in the wanted state, one with nothing
// to open, and a veto all give false.
bool Expand(HWND hwnd, TreeState& s, HTREEITEM h, UINT code) {
  if (!Valid(s, h)) return false;
  // The low two bits hold the action and the modifier flags above them are dropped: 0x8001 becomes
  // 1, which is TVE_COLLAPSE.
  code &= 0x3;
  bool open = Expanded(h);
  bool want = code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !open;
  if (want == open) return false;
  if (want && !HasChildren(h)) return false;
  // The owner may refuse here, add the children, or even delete the item, hence the second Valid
  // check.
  if (TreeNotify(hwnd, TVN_ITEMEXPANDINGW, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, h)) return false;
  if (!Valid(s, h)) return false;
  if (want) h->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else h->state &= ~static_cast<UINT>(TVIS_EXPANDED);
  TreeNotify(hwnd, TVN_ITEMEXPANDEDW, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, h);
  // Collapsing over the selection moves it to the collapsed item.
  if (!want && s.selected) {
    // Walks up from the selection to see whether it lies below the closed item. Select opens only
    // the parents of its target and not the target itself, so moving the selection to this item
    // does not open it again.
    for (TREEITEM* p = s.selected->parent; p; p = p->parent)
      if (p == h) {
        Select(hwnd, s, h, TVC_UNKNOWN);
        break;
      }
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Deletes the subtree from the leaves up, so a parent still exists while its children are
// reported. Children are taken from the back, and they never move the selection themselves. The
// item is freed here, so callers must not touch it afterwards.
void DeleteNode(HWND hwnd, TreeState& s, TREEITEM* n, bool moveSelection) {
  while (!n->children.empty()) DeleteNode(hwnd, s, n->children.back(), false);
  // Sent while the item is still linked and intact, so the owner can read its lParam and release
  // what belongs to it.
  TreeNotify(hwnd, TVN_DELETEITEMW, 0, n, nullptr);
  auto& sib = Siblings(s, n);
  auto pos = std::find(sib.begin(), sib.end(), n);
  bool wasSelected = s.selected == n;
  // The heir of the selection: the following sibling, else the one before, else the parent. It is
  // picked before the erase, which makes the position invalid.
  TREEITEM* next = nullptr;
  if (pos != sib.end()) {
    if (pos + 1 != sib.end()) next = *(pos + 1);
    else if (pos != sib.begin()) next = *(pos - 1);
    else next = n->parent;
    sib.erase(pos);
  }
  if (s.dropHilite == n) s.dropHilite = nullptr;
  if (s.downItem == n) s.downItem = nullptr;
  if (wasSelected) s.selected = nullptr;
  s.nodes.erase(n);
  // Runs last, when the item is out of the map and the selection is already null, so the change is
  // reported with no old item.
  if (wasSelected && moveSelection && next) Select(hwnd, s, next, TVC_UNKNOWN);
}

int CompareText(const TREEITEM* a, const TREEITEM* b) { return WCompareNoCase(a->text, b->text); }

// Equal items keep their order. With a callback only the two lParam values are compared, and a
// negative answer puts the first one ahead; without one the texts are compared, ignoring case. The
// callback must order the items consistently, as std::stable_sort requires.
void SortLevel(std::vector<TREEITEM*>& level, bool recurse, PFNTVCOMPARE fn, LPARAM param) {
  std::stable_sort(level.begin(), level.end(), [&](TREEITEM* a, TREEITEM* b) {
    return fn ? fn(a->param, b->param, param) < 0 : CompareText(a, b) < 0;
  });
  if (recurse)
    for (TREEITEM* n : level) SortLevel(n->children, true, fn, param);
}

HTREEITEM Hit(HWND hwnd, TreeState& s, POINT p, UINT* flags) {
  auto rows = VisibleItems(s);
  int h = RowHeight(hwnd, s);
  RECT c = ClientRect(hwnd);
  // Stays in force for a point inside the client area but below the last row.
  if (flags) *flags = TVHT_NOWHERE;
  if (p.y < 0) {
    if (flags) *flags = TVHT_ABOVE;
    return nullptr;
  }
  if (p.y >= c.bottom) {
    if (flags) *flags = TVHT_BELOW;
    return nullptr;
  }
  // With rows of 16 and 3 rows scrolled off, y = 40 gives 40 / 16 + 3 = row 5.
  int row = p.y / h + s.scroll;
  if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
  TREEITEM* n = rows[static_cast<size_t>(row)];
  ItemParts parts = Parts(hwnd, s, n, row);
  UINT f;
  // The button counts only for an item with children. For the others the same square falls through
  // to TVHT_ONITEMINDENT, so a click there does not try to expand.
  if (PtInRect(&parts.stateIcon, p)) f = TVHT_ONITEMSTATEICON;
  else if (PtInRect(&parts.icon, p)) f = TVHT_ONITEMICON;
  else if (PtInRect(&parts.label, p)) f = TVHT_ONITEMLABEL;
  else if (PtInRect(&parts.button, p) && HasChildren(n)) f = TVHT_ONITEMBUTTON;
  else if (p.x < parts.button.right) f = TVHT_ONITEMINDENT;
  else f = TVHT_ONITEMRIGHT;
  if (flags) *flags = f;
  return n;
}

void Paint(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<TreeState>(hwnd);
  RECT c = ClientRect(hwnd);
  SelectObject(dc, FontOf(hwnd));
  COLORREF bk = s->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : s->bk;
  COLORREF fg = s->text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : s->text;
  // The whole client area is filled here because WM_ERASEBKGND does nothing but claim the work is
  // done.
  HBRUSH bb = CreateSolidBrush(bk);
  FillRect(dc, &c, bb);
  DeleteObject(bb);
  SetBkMode(dc, TRANSPARENT);
  DWORD style = StyleOf(hwnd);
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = c;
  // The answer to this first stage decides whether the owner is asked again for each item below.
  LRESULT listResult = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
  auto rows = VisibleItems(*s);
  for (int r = s->scroll; r < static_cast<int>(rows.size()); ++r) {
    TREEITEM* n = rows[static_cast<size_t>(r)];
    ItemParts p = Parts(hwnd, *s, n, r);
    // Stops at the first row wholly below the window; a row cut by the bottom edge is still drawn.
    if (p.row.top >= c.bottom) break;
    // A drop target is highlighted like the selection, but further down only the real selection
    // gets the selected image.
    bool selected = n == s->selected || n == s->dropHilite;
    COLORREF text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg;
    COLORREF textBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : bk;
    if (listResult & CDRF_NOTIFYITEMDRAW) {
      NMTVCUSTOMDRAW item{};
      item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      item.nmcd.hdc = dc;
      item.nmcd.rc = p.row;
      item.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(n);
      item.nmcd.uItemState = selected ? CDIS_SELECTED : 0u;
      item.nmcd.lItemlParam = n->param;
      item.clrText = text;
      item.clrTextBk = textBk;
      item.iLevel = Level(n);
      LRESULT res = SendNotify(hwnd, NM_CUSTOMDRAW, &item.nmcd.hdr);
      // The owner has drawn the row itself. Otherwise the colours it left in the structure are
      // used for the label.
      if (res & CDRF_SKIPDEFAULT) continue;
      text = item.clrText;
      textBk = item.clrTextBk;
    }
    bool root = !n->parent;
    if ((style & TVS_HASBUTTONS) && HasChildren(n) && (!root || (style & TVS_LINESATROOT)))
      DrawExpandBox(dc, (p.button.left + p.button.right) / 2, (p.row.top + p.row.bottom) / 2, Expanded(n));
    // The state image number sits in bits 12 to 15: a state of 0x2000 gives 2. Zero means the item
    // has no state image.
    UINT stateIndex = (n->state & TVIS_STATEIMAGEMASK) >> 12;
    if (s->stateImages && stateIndex > 0) {
      ImageList_Draw(s->stateImages, static_cast<int>(stateIndex), dc, p.stateIcon.left, p.row.top, ILD_TRANSPARENT);
    } else if ((style & TVS_CHECKBOXES) && stateIndex > 0) {
      // The box is 13 pixels square and centred in the row: in a row of 20 it starts (20 - 13) / 2
      // = 3 pixels down.
      RECT box{p.stateIcon.left + 1, p.row.top + (p.row.bottom - p.row.top - 13) / 2, 0, 0};
      box.right = box.left + 13;
      box.bottom = box.top + 13;
      DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (stateIndex >= 2 ? DFCS_CHECKED : 0u));
    }
    if (s->normal) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->normal, &cx, &cy);
      int image = n == s->selected ? n->selectedImage : n->image;
      // A negative image number draws nothing, though the space for the icon stays reserved.
      if (image >= 0) ImageList_Draw(s->normal, image, dc, p.icon.left, p.row.top + (p.row.bottom - p.row.top - cy) / 2, ILD_TRANSPARENT);
    }
    // The tree background is already there, so the label is filled only for a different colour.
    // CLR_NONE and CLR_DEFAULT, which an owner may leave in the structure, mean no fill.
    if (textBk != bk && textBk != CLR_NONE && textBk != CLR_DEFAULT) {
      HBRUSH b = CreateSolidBrush(textBk);
      FillRect(dc, &p.label, b);
      DeleteObject(b);
    }
    SetTextColor(dc, text);
    HFONT bold = nullptr;
    HGDIOBJ oldFont = nullptr;
    if (n->state & TVIS_BOLD) {
      LOGFONTW lf{};
      GetObjectW(FontOf(hwnd), sizeof lf, &lf);
      lf.lfWeight = FW_BOLD;
      bold = CreateFontIndirectW(&lf);
      oldFont = SelectObject(dc, bold);
    }
    // The label was measured in the normal font, so bold text gets 8 more pixels.
    RECT t{p.label.left + 3, p.label.top, p.label.right + (bold ? 8 : 0), p.label.bottom};
    PaintText(dc, n->text, t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (bold) {
      // The old font goes back first: a font must not be deleted while it is selected, and the
      // next row needs the normal one.
      SelectObject(dc, oldFont);
      DeleteObject(bold);
    }
  }
}

// The codes of the first switch concern the whole tree and ignore the handle; the rest need a
// valid one. Null means there is no such item.
HTREEITEM NextItem(TreeState& s, HTREEITEM h, UINT code) {
  switch (code) {
    case TVGN_ROOT: return s.roots.empty() ? nullptr : s.roots.front();
    case TVGN_CARET: return s.selected;
    case TVGN_DROPHILITE: return s.dropHilite;
    case TVGN_FIRSTVISIBLE: {
      auto rows = VisibleItems(s);
      return s.scroll < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(s.scroll)] : nullptr;
    }
    // The last row of the whole opened tree, even if it is scrolled out of view. The End key
    // relies on this.
    case TVGN_LASTVISIBLE: {
      auto rows = VisibleItems(s);
      return rows.empty() ? nullptr : rows.back();
    }
    default: break;
  }
  if (!Valid(s, h)) return nullptr;
  switch (code) {
    case TVGN_PARENT: return h->parent;
    case TVGN_CHILD: return h->children.empty() ? nullptr : h->children.front();
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      auto& sib = Siblings(s, h);
      auto it = std::find(sib.begin(), sib.end(), h);
      if (code == TVGN_NEXT) return (it == sib.end() || it + 1 == sib.end()) ? nullptr : *(it + 1);
      return (it == sib.end() || it == sib.begin()) ? nullptr : *(it - 1);
    }
    // "Visible" here means not hidden by a closed parent; the row may well be off the screen. An
    // item under a closed parent has no neighbours and gives null.
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      auto rows = VisibleItems(s);
      auto it = std::find(rows.begin(), rows.end(), h);
      if (it == rows.end()) return nullptr;
      if (code == TVGN_NEXTVISIBLE) return it + 1 == rows.end() ? nullptr : *(it + 1);
      return it == rows.begin() ? nullptr : *(it - 1);
    }
    default: return nullptr;
  }
}

std::u16string NodeText(HWND hwnd, TREEITEM* n) {
  if (!n->textCallback) return n->text;
  char16_t buf[512] = {0};
  NMHDR hdr{};
  // Laid out like NMTVDISPINFOW, a header followed by the item, which is what the receiver
  // expects.
  struct {
    NMHDR hdr;
    TVITEMW item;
  } info{};
  info.item.mask = TVIF_TEXT;
  info.item.hItem = n;
  info.item.pszText = buf;
  info.item.cchTextMax = 512;
  info.item.lParam = n->param;
  (void)hdr;
  SendNotify(hwnd, TVN_GETDISPINFOW, &info.hdr);
  // The receiver may fill the buffer or point pszText at a string of its own, so the pointer is
  // read back, and the text is copied before the buffer goes out of scope.
  return std::u16string(info.item.pszText ? info.item.pszText : u"");
}

// The window procedure. It also calls itself directly for TVM_GETVISIBLECOUNT and
// TVM_ENSUREVISIBLE, so those cases must not depend on having been sent as messages.
LRESULT TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<TreeState>(hwnd);
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    // Keeps a dialog from taking the arrow keys for moving between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_DESTROY:
      // The items are deleted one by one only while there is still a parent window to hear
      // TVN_DELETEITEMW.
      if (IsWindow(GetParent(hwnd)))
        while (!s->roots.empty()) DeleteNode(hwnd, *s, s->roots.back(), false);
      return 0;
    case TVM_INSERTITEMW: {
      auto* in = reinterpret_cast<TVINSERTSTRUCTW*>(lParam);
      if (!in) return 0;
      TREEITEM* parent = (in->hParent == TVI_ROOT || !in->hParent) ? nullptr : in->hParent;
      if (parent && !Valid(*s, parent)) return 0;
      auto node = std::make_unique<TREEITEM>();
      TREEITEM* n = node.get();
      n->parent = parent;
      const TVITEMW& it = in->item;
      if (it.mask & TVIF_TEXT) {
        if (it.pszText == LPSTR_TEXTCALLBACKW) n->textCallback = true;
        else if (it.pszText) n->text = it.pszText;
      }
      if (it.mask & TVIF_IMAGE) n->image = it.iImage;
      if (it.mask & TVIF_SELECTEDIMAGE) n->selectedImage = it.iSelectedImage;
      if (it.mask & TVIF_PARAM) n->param = it.lParam;
      // Selection is left out because only Select may set that bit; otherwise two items could
      // carry it.
      if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
      if (it.mask & TVIF_CHILDREN) n->childrenFlag = it.cChildren;
      // An item given no state image starts as 1, unchecked.
      if ((StyleOf(hwnd) & TVS_CHECKBOXES) && !(n->state & TVIS_STATEIMAGEMASK)) n->state |= INDEXTOSTATEIMAGEMASK(1);
      auto& sib = parent ? parent->children : s->roots;
      HTREEITEM after = in->hInsertAfter;
      // The end of the list is the default, also used when hInsertAfter is not among the siblings.
      size_t at = sib.size();
      if (after == TVI_FIRST) {
        at = 0;
      } else if (after == TVI_SORT) {
        // Goes before the first sibling that sorts after it: "b" among "a" and "c" lands at index
        // 1, and an equal text goes behind the existing one. This keeps order only if the siblings
        // are already sorted.
        at = static_cast<size_t>(std::find_if(sib.begin(), sib.end(), [&](TREEITEM* o) { return CompareText(n, o) < 0; }) - sib.begin());
      } else if (after != TVI_LAST && after) {
        auto pos = std::find(sib.begin(), sib.end(), after);
        if (pos != sib.end()) at = static_cast<size_t>(pos - sib.begin()) + 1;
      }
      sib.insert(sib.begin() + static_cast<long>(at), n);
      // Moving the unique_ptr does not move the item, so the pointer just put among the siblings
      // stays right and can be returned as the handle.
      s->nodes[n] = std::move(node);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(n);
    }
    case TVM_DELETEITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (!h || h == TVI_ROOT) {
        // Cleared before the loop, so a TVN_DELETEITEMW handler that asks for the caret gets none.
        s->selected = nullptr;
        while (!s->roots.empty()) DeleteNode(hwnd, *s, s->roots.back(), false);
        s->scroll = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      if (!Valid(*s, h)) return FALSE;
      DeleteNode(hwnd, *s, h, true);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_EXPAND: return Expand(hwnd, *s, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam));
    case TVM_GETCOUNT: return static_cast<LRESULT>(s->nodes.size());
    case TVM_GETINDENT: return s->indent;
    case TVM_SETINDENT: s->indent = std::max(1, static_cast<int>(wParam)); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TVM_SETIMAGELIST: {
      HIMAGELIST* slot = wParam == TVSIL_STATE ? &s->stateImages : &s->normal;
      HIMAGELIST old = *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s->stateImages : s->normal);
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(NextItem(*s, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam)));
    case TVM_SELECTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (h && !Valid(*s, h)) return FALSE;
      switch (wParam) {
        case TVGN_CARET: return Select(hwnd, *s, h, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
          s->dropHilite = h;
          InvalidateRect(hwnd, nullptr, TRUE);
          return TRUE;
        case TVGN_FIRSTVISIBLE: {
          // An item under a closed parent has no row and cannot be scrolled to; nor can a null
          // handle.
          int row = RowOf(*s, h);
          if (row < 0) return FALSE;
          s->scroll = row;
          InvalidateRect(hwnd, nullptr, TRUE);
          return TRUE;
        }
        default: return FALSE;
      }
    }
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
      auto* it = reinterpret_cast<TVITEMW*>(lParam);
      if (!it || !Valid(*s, it->hItem)) return FALSE;
      TREEITEM* n = it->hItem;
      if (msg == TVM_GETITEMW) {
        if (it->mask & TVIF_TEXT) {
          std::u16string t = NodeText(hwnd, n);
          if (it->pszText && it->cchTextMax > 0) {
            // Leaves room for the terminator: with cchTextMax 5, "folder" is copied as "fold".
            size_t k = std::min(t.size(), static_cast<size_t>(it->cchTextMax - 1));
            std::copy_n(t.data(), k, it->pszText);
            it->pszText[k] = 0;
          }
        }
        if (it->mask & TVIF_IMAGE) it->iImage = n->image;
        if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selectedImage;
        if (it->mask & TVIF_PARAM) it->lParam = n->param;
        if (it->mask & TVIF_STATE) it->state = n->state & it->stateMask;
        if (it->mask & TVIF_CHILDREN) it->cChildren = HasChildren(n) ? 1 : 0;
        return TRUE;
      }
      if (it->mask & TVIF_TEXT) {
        // A callback item keeps no text of its own, so a later plain text and the callback never
        // compete.
        n->textCallback = it->pszText == LPSTR_TEXTCALLBACKW;
        n->text = (it->pszText && !n->textCallback) ? std::u16string(it->pszText) : std::u16string();
      }
      if (it->mask & TVIF_IMAGE) n->image = it->iImage;
      if (it->mask & TVIF_SELECTEDIMAGE) n->selectedImage = it->iSelectedImage;
      if (it->mask & TVIF_PARAM) n->param = it->lParam;
      if (it->mask & TVIF_CHILDREN) n->childrenFlag = it->cChildren;
      if (it->mask & TVIF_STATE) {
        // Selection and expansion go through their own paths.
        UINT mask = it->stateMask & ~static_cast<UINT>(TVIS_SELECTED | TVIS_EXPANDED);
        // Only bits named in the mask change: state 0x1000 with mask 0xF000 and new value 0x2000
        // becomes 0x2000, and the other bits stay.
        n->state = (n->state & ~mask) | (it->state & mask);
        if (it->stateMask & TVIS_EXPANDED) {
          if (it->state & TVIS_EXPANDED) n->state |= TVIS_EXPANDED;
          else n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
        }
        // The selection can only be set this way; a request to clear the bit is ignored.
        if ((it->stateMask & TVIS_SELECTED) && (it->state & TVIS_SELECTED)) Select(hwnd, *s, n, TVC_UNKNOWN);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      auto h = reinterpret_cast<HTREEITEM>(wParam);
      return Valid(*s, h) ? (h->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      HTREEITEM h = nullptr;
      // The caller passes the handle in the first bytes of the rectangle that will receive the
      // result. It is copied out before the result overwrites it, and memcpy avoids reading a RECT
      // through a pointer of another type.
      std::memcpy(&h, r, sizeof h);
      if (!Valid(*s, h)) return FALSE;
      int row = RowOf(*s, h);
      if (row < 0) return FALSE;
      ItemParts p = Parts(hwnd, *s, h, row);
      *r = wParam ? p.label : p.row;
      return TRUE;
    }
    // Counts whole rows only: 100 pixels with rows of 16 give 6.
    case TVM_GETVISIBLECOUNT: return std::max<LONG>(0, ClientRect(hwnd).bottom / RowHeight(hwnd, *s));
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      info->hItem = Hit(hwnd, *s, info->pt, &info->flags);
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      HTREEITEM parent;
      PFNTVCOMPARE fn = nullptr;
      LPARAM param = 0;
      if (msg == TVM_SORTCHILDRENCB) {
        auto* cb = reinterpret_cast<TVSORTCB*>(lParam);
        if (!cb) return FALSE;
        parent = cb->hParent;
        fn = cb->lpfnCompare;
        param = cb->lParam;
      } else {
        parent = reinterpret_cast<HTREEITEM>(lParam);
      }
      if (parent && parent != TVI_ROOT && !Valid(*s, parent)) return FALSE;
      auto& level = (!parent || parent == TVI_ROOT) ? s->roots : parent->children;
      // Only TVM_SORTCHILDREN can descend into the levels below, when wParam is nonzero; a
      // callback sort stays on one level.
      SortLevel(level, msg == TVM_SORTCHILDREN && wParam, fn, param);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (!Valid(*s, h)) return FALSE;
      // Unlike Select, this opens the parents through Expand, so the owner is notified for each
      // closed one.
      for (TREEITEM* p = h->parent; p; p = p->parent) Expand(hwnd, *s, p, TVE_EXPAND);
      int row = RowOf(*s, h);
      // At least 1, since a window lower than one row would give 0.
      int page = std::max(1, static_cast<int>(TreeProc(hwnd, TVM_GETVISIBLECOUNT, 0, 0)));
      // Scrolls no further than needed. With a page of 6 and scroll 0, row 8 gives 8 - 6 + 1 = 3,
      // so rows 3 to 8 show and the item is at the bottom.
      if (row < s->scroll) s->scroll = row;
      else if (row >= s->scroll + page) s->scroll = row - page + 1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      int old = RowHeight(hwnd, *s);
      // Only the low word counts, as a signed number; zero or less, such as -1, returns to the
      // height worked out from font and images.
      s->itemHeight = static_cast<SHORT>(wParam) > 0 ? static_cast<SHORT>(wParam) : 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TVM_GETITEMHEIGHT: return RowHeight(hwnd, *s);
    case TVM_SETBKCOLOR: {
      COLORREF old = s->bk;
      // Passing CLR_NONE, which is -1 as a colour, brings the system colour back.
      s->bk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old == CLR_NONE ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(s->bk == CLR_NONE ? static_cast<COLORREF>(-1) : s->bk);
    case TVM_SETTEXTCOLOR: {
      COLORREF old = s->text;
      s->text = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old == CLR_NONE ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(s->text == CLR_NONE ? static_cast<COLORREF>(-1) : s->text);

    // --- the user
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      POINT p = velmar::PointFromLParam(lParam);
      UINT flags = 0;
      HTREEITEM h = Hit(hwnd, *s, p, &flags);
      // The press is recorded before anything is done with it, because expanding and selecting
      // call out to the owner, who may change the tree.
      s->lDown = true;
      s->downAt = p;
      s->downItem = h;
      s->dragSent = false;
      if (!h) return 0;
      if (flags == TVHT_ONITEMBUTTON) {
        Expand(hwnd, *s, h, TVE_TOGGLE);
      } else if (flags == TVHT_ONITEMSTATEICON && (StyleOf(hwnd) & TVS_CHECKBOXES)) {
        UINT index = (h->state & TVIS_STATEIMAGEMASK) >> 12;
        // Switches between 1 and 2: no image or 1 becomes checked, 2 or above becomes unchecked.
        // The selection does not move.
        h->state = (h->state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(index >= 2 ? 1u : 2u);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (flags & (TVHT_ONITEM | ((StyleOf(hwnd) & TVS_FULLROWSELECT) ? TVHT_ONITEMRIGHT : 0u))) {
        // Reached by a click on the icon, the label or a state image that is not a check box; with
        // TVS_FULLROWSELECT the space right of the label counts too.
        Select(hwnd, *s, h, TVC_BYMOUSE);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT p = velmar::PointFromLParam(lParam);
      // A drag starts once the pointer is more than 4 pixels from the press on either axis:
      // pressed at x = 10, 14 is not enough and 15 is.
      if (s->lDown && (wParam & MK_LBUTTON) && Valid(*s, s->downItem) && !s->dragSent &&
          !(StyleOf(hwnd) & TVS_DISABLEDRAGDROP) && (std::abs(p.x - s->downAt.x) > 4 || std::abs(p.y - s->downAt.y) > 4)) {
        s->dragSent = true;
        // Reports the item and point of the press, not where the pointer is by now.
        TreeNotify(hwnd, TVN_BEGINDRAGW, TVC_BYMOUSE, nullptr, s->downItem, s->downAt);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_LBUTTONUP: {
      if (!s->lDown) return 0;
      s->lDown = false;
      if (!s->dragSent) SendNotify(hwnd, NM_CLICK, nullptr);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      POINT p = velmar::PointFromLParam(lParam);
      UINT flags = 0;
      HTREEITEM h = Hit(hwnd, *s, p, &flags);
      // A nonzero answer stops the default toggle. The item is checked again because the handler
      // may have deleted it.
      if (!SendNotify(hwnd, NM_DBLCLK, nullptr) && h && (flags & TVHT_ONITEM) && Valid(*s, h)) Expand(hwnd, *s, h, TVE_TOGGLE);
      return 0;
    }
    case WM_RBUTTONDOWN: s->rDown = true; return 0;
    case WM_RBUTTONUP: {
      if (!s->rDown) return 0;
      s->rDown = false;
      // A nonzero answer means the owner has dealt with the click; otherwise a context menu is
      // requested, with the point in screen coordinates as WM_CONTEXTMENU requires.
      if (!SendNotify(hwnd, NM_RCLICK, nullptr)) {
        POINT screen = velmar::PointFromLParam(lParam);
        ClientToScreen(hwnd, &screen);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
      }
      return 0;
    }
    case WM_CONTEXTMENU:
      if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_KEYDOWN: {
      NMTVKEYDOWN kd{};
      kd.wVKey = static_cast<WORD>(wParam);
      SendNotify(hwnd, TVN_KEYDOWN, &kd.hdr);
      // Read after TVN_KEYDOWN, so a selection changed by the handler is the one the key acts on.
      HTREEITEM cur = s->selected;
      HTREEITEM target = nullptr;
      switch (wParam) {
        case VK_DOWN: target = cur ? NextItem(*s, cur, TVGN_NEXTVISIBLE) : NextItem(*s, nullptr, TVGN_ROOT); break;
        case VK_UP: target = cur ? NextItem(*s, cur, TVGN_PREVIOUSVISIBLE) : nullptr; break;
        case VK_HOME: target = NextItem(*s, nullptr, TVGN_ROOT); break;
        case VK_END: target = NextItem(*s, nullptr, TVGN_LASTVISIBLE); break;
        case VK_LEFT:
          // The first press closes an open item, the next one goes to its parent. Right mirrors
          // this: open first, then step to the first child.
          if (cur && Expanded(cur)) Expand(hwnd, *s, cur, TVE_COLLAPSE);
          else if (cur) target = cur->parent;
          break;
        case VK_RIGHT:
          if (cur && !Expanded(cur)) Expand(hwnd, *s, cur, TVE_EXPAND);
          else if (cur && !cur->children.empty()) target = cur->children.front();
          break;
        case VK_RETURN: SendNotify(hwnd, NM_RETURN, nullptr); break;
        default: break;
      }
      if (target) {
        // The view scrolls to the target afterwards whether or not the owner allowed the
        // selection.
        Select(hwnd, *s, target, TVC_BYKEYBOARD);
        TreeProc(hwnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(target));
      }
      return 0;
    }
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
      int delta = 0;
      // A wheel notch is 120 and moves three rows: +120, away from the user, gives -3, towards the
      // top.
      if (msg == WM_MOUSEWHEEL) delta = -static_cast<SHORT>(HIWORD(wParam)) / 120 * 3;
      else if (LOWORD(wParam) == SB_LINEDOWN) delta = 1;
      else if (LOWORD(wParam) == SB_LINEUP) delta = -1;
      int rows = static_cast<int>(VisibleItems(*s).size());
      int page = static_cast<int>(TreeProc(hwnd, TVM_GETVISIBLECOUNT, 0, 0));
      // Stops where the last page is full: 20 rows with a page of 6 scroll to 14 at most, and a
      // tree that fits stays at 0.
      s->scroll = std::clamp(s->scroll + delta, 0, std::max(0, rows - page));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS: SendNotify(hwnd, NM_SETFOCUS, nullptr); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_KILLFOCUS: SendNotify(hwnd, NM_KILLFOCUS, nullptr); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterTreeView() { RegisterControlClass(WC_TREEVIEWW, &TreeProc); }

}  // namespace velmar::ctl
