/*
 * Groups and sorts the rows of a list by the texts of one column, and offers commands on whole
 * groups from menus on the header and the list. GroupByColumn builds the groups from the row
 * texts; SortColumn sorts plain rows, or regroups and then orders the groups when the group view
 * is on. The mouse and menu handlers turn a point into a column or a group id and pass it to these
 * methods. Group ids and group positions are different things once the groups have been sorted.
 */
#include "ui/toolkit/CategoryGroupsList.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls/menu.h"
#include "platform/controls/paint.h"

namespace {

// The wait cursor while a grouping or a sort runs.
class WaitCursor {
 public:
  // SetCursor returns the cursor it replaces. Keeping it lets the destructor put it back on every
  // way out of the scope, early returns included.
  WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }

 private:
  HCURSOR previous_;
};

// The longest caption and cell text read.
constexpr int kTextMax = 512;

// A command's text and what it applies to, one space between: the language
// files keep no trailing space.
CString Labelled(const CString& command, const CString& subject) {
  // "Group by" and "Name" give "Group by Name"; when either part is empty the other stands alone,
  // with no stray space.
  if (command.IsEmpty() || subject.IsEmpty()) return command + subject;
  return command + u" " + subject;
}

}  // namespace

BEGIN_MESSAGE_MAP(CListCtrl_Category_Groups, CListCtrl)
ON_WM_CONTEXTMENU()
ON_WM_LBUTTONDBLCLK()
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &CListCtrl_Category_Groups::OnColumnClick)
END_MESSAGE_MAP()

void CListCtrl_Category_Groups::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  // Added to the styles already set. CheckEntireGroup does nothing when the checkbox style is
  // absent.
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES |
                   LVS_EX_CHECKBOXES);
}

LRESULT CListCtrl_Category_Groups::InsertGroupHeader(int index, int groupId, const CString& header, DWORD state,
                                                      DWORD align) {
  // LVGROUP wants a writable pointer, so the header is copied into a string that lives until
  // InsertGroup has returned.
  std::u16string text(header.GetString(), static_cast<size_t>(header.GetLength()));
  LVGROUP group{};
  group.cbSize = sizeof group;
  group.mask = LVGF_HEADER | LVGF_GROUPID | LVGF_STATE | LVGF_ALIGN;
  group.pszHeader = text.data();
  group.iGroupId = groupId;
  group.stateMask = state;
  group.state = state;
  group.uAlign = align;
  return InsertGroup(index, &group);
}

BOOL CListCtrl_Category_Groups::SetItemGroup(int item, int groupId) {
  LVITEMW it{};
  it.mask = LVIF_GROUPID;
  it.iItem = item;
  it.iGroupId = groupId;
  return SetItem(&it);
}

// Returns -1 when the row cannot be read. GroupByColumn numbers its groups from 0, so -1 cannot be
// mistaken for one of them.
int CListCtrl_Category_Groups::GetItemGroup(int item) const {
  LVITEMW it{};
  it.mask = LVIF_GROUPID;
  it.iItem = item;
  it.iGroupId = -1;
  if (!GetItem(&it)) return -1;
  return it.iGroupId;
}

CString CListCtrl_Category_Groups::GetGroupHeader(int groupId) const {
  char16_t buffer[kTextMax] = {};
  LVGROUP group{};
  group.cbSize = sizeof group;
  group.mask = LVGF_HEADER;
  group.pszHeader = buffer;
  // The size counts the terminator, so at most 511 characters of the header come back.
  group.cchHeader = kTextMax;
  if (GetGroupInfo(groupId, &group) == -1) return CString();
  return CString(buffer);
}

BOOL CListCtrl_Category_Groups::HasGroupState(int groupId, DWORD state) const {
  LVGROUP group{};
  group.cbSize = sizeof group;
  group.mask = LVGF_STATE;
  // The mask limits the answer to the bits asked for, so the comparison below holds only when each
  // of them is set.
  group.stateMask = state;
  if (GetGroupInfo(groupId, &group) == -1) return FALSE;
  return group.state == state;
}

BOOL CListCtrl_Category_Groups::SetGroupState(int groupId, DWORD state) {
  if (!IsGroupStateEnabled()) return FALSE;
  LVGROUP group{};
  group.cbSize = sizeof group;
  group.mask = LVGF_STATE;
  // Only the collapsed bit is written, so a group keeps its collapsible bit. LVGS_NORMAL is 0 and
  // therefore expands the group.
  group.stateMask = LVGS_COLLAPSED;
  group.state = state & LVGS_COLLAPSED;
  return SetGroupInfo(groupId, &group) != -1;
}

int CListCtrl_Category_Groups::GroupHitTest(const CPoint& point) const {
  if (!IsGroupViewEnabled()) return -1;
  // A point on a row is not a hit on a group, even though the row belongs to one.
  if (HitTest(point) != -1) return -1;
  LVHITTESTINFO hit{};
  hit.pt = point;
  // A wParam of -1 asks the control to fill in the group fields of the hit as well.
  SendMessage(LVM_HITTEST, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&hit));
  if (!(hit.flags & LVHT_EX_GROUP) || hit.iGroup < 0) return -1;
  LVGROUP group{};
  group.cbSize = sizeof group;
  group.mask = LVGF_GROUPID;
  // The hit names the group's position. After SortGroups that differs from its id, which is what
  // the callers need.
  if (!GetGroupInfoByIndex(hit.iGroup, &group)) return -1;
  return group.iGroupId;
}

// Returns the number of rows in the group, whether or not their check marks changed.
int CListCtrl_Category_Groups::CheckEntireGroup(int groupId, bool check) {
  if (!(GetExtendedStyle() & LVS_EX_CHECKBOXES)) return 0;
  int count = 0;
  for (int i = 0, n = GetItemCount(); i < n; ++i) {
    if (GetItemGroup(i) != groupId) continue;
    SetCheck(i, check);
    ++count;
  }
  return count;
}

void CListCtrl_Category_Groups::DeleteEntireGroup(int groupId) {
  SetRedraw(FALSE);
  // From the last row, so the rows still to look at keep their places.
  for (int i = GetItemCount() - 1; i >= 0; --i)
    if (GetItemGroup(i) == groupId) DeleteItem(i);
  // Removing a group does not delete its rows, so they are deleted first.
  RemoveGroup(groupId);
  SetRedraw(TRUE);
  Invalidate();
}

// Old groups go first, and any collapsed state with them. The rows are then read in one pass and
// the groups made from the result: texts A, B, A give the headers A, B and the row groups 0, 1, 0.
// Returns FALSE for an empty list, with the group view left off.
BOOL CListCtrl_Category_Groups::GroupByColumn(int column) {
  WaitCursor wait;
  // Grouping does not sort, so a mark left from an earlier sort would mislead.
  SetSortArrow(-1, false);
  SetRedraw(FALSE);
  RemoveAllGroups();
  EnableGroupView(GetItemCount() > 0);
  if (!IsGroupViewEnabled()) {
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
    return FALSE;
  }
  // One walk: each text's group in the order the texts first appear.
  std::unordered_map<std::u16string, int> groupOf;
  std::vector<CString> headers;
  std::vector<int> itemGroup(static_cast<size_t>(GetItemCount()));
  for (int i = 0, n = GetItemCount(); i < n; ++i) {
    const CString text = GetItemText(i, column);
    // headers.size() is the next free id. A text met before leaves the map as it is and yields its
    // first id. Texts must match exactly, case included.
    auto [at, added] = groupOf.try_emplace(std::u16string(text.GetString(), static_cast<size_t>(text.GetLength())),
                                           static_cast<int>(headers.size()));
    if (added) headers.push_back(text);
    itemGroup[static_cast<size_t>(i)] = at->second;
  }
  for (size_t g = 0; g < headers.size(); ++g) {
    const int id = static_cast<int>(g);
    InsertGroupHeader(id, id, headers[g], IsGroupStateEnabled() ? LVGS_COLLAPSIBLE : LVGS_NORMAL, LVGA_HEADER_LEFT);
  }
  // Runs after the loop above, so each group is in place before a row is assigned to it.
  for (size_t i = 0; i < itemGroup.size(); ++i) SetItemGroup(static_cast<int>(i), itemGroup[i]);
  SetRedraw(TRUE);
  Invalidate();
  UpdateWindow();
  return TRUE;
}

void CListCtrl_Category_Groups::CollapseAllGroups() { FoldAllGroups(true); }

void CListCtrl_Category_Groups::ExpandAllGroups() { FoldAllGroups(false); }

void CListCtrl_Category_Groups::FoldAllGroups(bool fold) {
  if (!IsGroupStateEnabled()) return;
  for (int k = 0, n = GetGroupCount(); k < n; ++k) {
    LVGROUP group{};
    group.cbSize = sizeof group;
    group.mask = LVGF_GROUPID;
    // Groups are walked by position but changed by id, and one already folded as asked is left
    // alone.
    if (GetGroupInfoByIndex(k, &group) && (HasGroupState(group.iGroupId, LVGS_COLLAPSED) != FALSE) != fold)
      SetGroupState(group.iGroupId, fold ? LVGS_COLLAPSED : LVGS_NORMAL);
  }
}

void CListCtrl_Category_Groups::DisableGrouping() {
  RemoveAllGroups();
  EnableGroupView(FALSE);
}

// Compares UTF-16 code units, not words of a language or numbers: "Z" comes before "a", and "10"
// before "9". The result is reduced to -1, 0 or 1.
int CListCtrl_Category_Groups::CompareTexts(const CString& a, const CString& b) {
  const std::u16string_view x(a.GetString(), static_cast<size_t>(a.GetLength()));
  const std::u16string_view y(b.GetString(), static_cast<size_t>(b.GetLength()));
  const int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// SortItemsEx passes row indexes here, not item data. Descending order swaps the two texts instead
// of negating the result, so equal texts still give 0.
int CListCtrl_Category_Groups::CompareItems(LPARAM a, LPARAM b, LPARAM context) {
  auto* sort = reinterpret_cast<SortContext*>(context);
  const CString x = sort->list->GetItemText(static_cast<int>(a), sort->column);
  const CString y = sort->list->GetItemText(static_cast<int>(b), sort->column);
  return sort->ascending ? CompareTexts(x, y) : CompareTexts(y, x);
}

// Receives group ids. An id without a stored header counts as an empty text and so comes first in
// ascending order.
int CListCtrl_Category_Groups::CompareGroups(int a, int b, void* context) {
  auto* sort = static_cast<SortContext*>(context);
  auto header = [&](int id) {
    auto it = sort->headers.find(id);
    return it == sort->headers.end() ? CString() : it->second;
  };
  return sort->ascending ? CompareTexts(header(a), header(b)) : CompareTexts(header(b), header(a));
}

// In group view only the groups are ordered: after regrouping, the rows of one group share the
// same text in this column. `sort` may live on the stack because both sort calls finish before
// this method returns.
BOOL CListCtrl_Category_Groups::SortColumn(int column, bool ascending) {
  WaitCursor wait;
  SortContext sort{this, column, ascending, {}};
  if (IsGroupViewEnabled()) {
    SetRedraw(FALSE);
    GroupByColumn(column);
    for (int i = 0, n = GetItemCount(); i < n; ++i) {
      const int id = GetItemGroup(i);
      // Headers are read once per group here, so that CompareGroups need not ask the control at
      // each comparison.
      if (id != -1 && !sort.headers.count(id)) sort.headers.emplace(id, GetGroupHeader(id));
    }
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
    return SortGroups(&CompareGroups, &sort);
  }
  // By index: the comparison reads the rows' texts itself.
  SortItemsEx(&CompareItems, reinterpret_cast<DWORD_PTR>(&sort));
  return TRUE;
}

// Visits each column, so the old mark goes when the new one is set. A column of -1 matches none
// and just clears the marks.
void CListCtrl_Category_Groups::SetSortArrow(int column, bool ascending) {
  CHeaderCtrl* header = GetHeaderCtrl();
  if (!header) return;
  for (int i = 0, n = header->GetItemCount(); i < n; ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    // The format is read first so that alignment and other bits survive the change.
    header->GetItem(i, &item);
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    // The mark points down while the column reads from small to large.
    if (i == column) item.fmt |= ascending ? HDF_SORTDOWN : HDF_SORTUP;
    header->SetItem(i, &item);
  }
}

void CListCtrl_Category_Groups::OnColumnClick(NMHDR* notify, LRESULT* result) {
  auto* list = reinterpret_cast<NMLISTVIEW*>(notify);
  const int column = list->iSubItem;
  // A second click on the same column turns the order round; a click on another column starts
  // ascending. Coming from a different column, clicks on 2, 2, 1 sort ascending, descending,
  // ascending.
  if (column == m_nSortCol) {
    m_bAscending = !m_bAscending;
  } else {
    m_nSortCol = column;
    m_bAscending = true;
  }
  SortColumn(m_nSortCol, m_bAscending);
  // Has to follow SortColumn, which in group view calls GroupByColumn and so clears the marks.
  SetSortArrow(m_nSortCol, m_bAscending);
  *result = 0;
}

void CListCtrl_Category_Groups::OnLButtonDblClk(UINT flags, CPoint point) {
  Default();
  (void)flags;
  if (!IsGroupStateEnabled()) return;
  const int group = GroupHitTest(point);
  // A double-click on a row or on empty space folds nothing.
  if (group < 0) return;
  SetGroupState(group, HasGroupState(group, LVGS_COLLAPSED) ? LVGS_NORMAL : LVGS_COLLAPSED);
}

// TPM_RETURNCMD hands back the chosen id instead of sending a command message. An empty menu and a
// dismissed one both give 0, which the callers match to no command.
UINT CListCtrl_Category_Groups::TrackMenu(HMENU menu, CPoint screenPoint) {
  if (GetMenuItemCount(menu) <= 0) return 0;
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screenPoint.x,
                                          screenPoint.y, 0, m_hWnd, nullptr));
}

void CListCtrl_Category_Groups::OnContextMenu(CWnd* window, CPoint screenPoint) {
  CHeaderCtrl* header = GetHeaderCtrl();
  // The header is a child of the list, and its unhandled context menu message arrives here too;
  // `window` tells which of the two was clicked.
  if (window && header && window->GetSafeHwnd() == header->GetSafeHwnd()) {
    OnHeaderMenu(screenPoint);
    return;
  }
  if (window && window->GetSafeHwnd() == m_hWnd) {
    OnListMenu(screenPoint);
    return;
  }
  Default();
}

void CListCtrl_Category_Groups::OnHeaderMenu(CPoint screenPoint) {
  CHeaderCtrl* header = GetHeaderCtrl();
  // The header scrolls with the columns, so its own coordinates name the column.
  HDHITTESTINFO hit{};
  hit.pt = screenPoint;
  ::ScreenToClient(header->GetSafeHwnd(), &hit.pt);
  const int column = header->HitTest(&hit);
  if (column < 0) return;
  char16_t caption[kTextMax] = {};
  LVCOLUMNW info{};
  info.mask = LVCF_TEXT;
  info.pszText = caption;
  info.cchTextMax = kTextMax;
  GetColumn(column, &info);

  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kGroupBy, Labelled(GetString(u"SMS_GROUP_LIST_GORUP_BY"), CString(caption)));
  if (IsGroupViewEnabled()) AppendMenuW(menu, MF_STRING, kDisableFromHeader, GetString(u"SMS_GROUP_LIST_DISABLE_GORUP"));
  const UINT command = TrackMenu(menu, screenPoint);
  DestroyMenu(menu);
  // The text was only needed for the menu; the grouping itself goes by the column index.
  if (command == kGroupBy) GroupByColumn(column);
  else if (command == kDisableFromHeader) DisableGrouping();
}

void CListCtrl_Category_Groups::OnListMenu(CPoint screenPoint) {
  // A keyboard menu names no point, so no group.
  if (!IsGroupViewEnabled() || (screenPoint.x == -1 && screenPoint.y == -1)) return;
  CPoint client = screenPoint;
  ScreenToClient(&client);
  const int group = GroupHitTest(client);
  HMENU menu = CreatePopupMenu();
  // What is under the point decides the menu: a group header gets both parts, empty space only the
  // second, and a row neither, so that TrackMenu shows nothing.
  if (group >= 0) {
    const CString header = GetGroupHeader(group);
    AppendMenuW(menu, MF_STRING, kCheckGroup, Labelled(GetString(u"SMS_GROUP_LIST_CHECK_GORUP"), header));
    AppendMenuW(menu, MF_STRING, kUncheckGroup, Labelled(GetString(u"SMS_GROUP_LIST_UNCHECK_GORUP"), header));
    AppendMenuW(menu, MF_STRING, kDeleteGroup, Labelled(GetString(u"SMS_GROUP_LIST_DELETE_GORUP"), header));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  if (HitTest(client) == -1) {
    if (IsGroupStateEnabled()) {
      AppendMenuW(menu, MF_STRING, kExpandAll, u"Expand all groups");
      AppendMenuW(menu, MF_STRING, kCollapseAll, u"Collapse all groups");
    }
    AppendMenuW(menu, MF_STRING, kDisable, GetString(u"SMS_GROUP_LIST_DISABLE_GORUP"));
  }
  const UINT command = TrackMenu(menu, screenPoint);
  DestroyMenu(menu);
  // The three group commands were added only for a group of 0 or above, so `group` is a real id
  // when one of them comes back.
  switch (command) {
    case kCheckGroup: CheckEntireGroup(group, true); break;
    case kUncheckGroup: CheckEntireGroup(group, false); break;
    case kDeleteGroup: DeleteEntireGroup(group); break;
    case kExpandAll: ExpandAllGroups(); break;
    case kCollapseAll: CollapseAllGroups(); break;
    case kDisable: DisableGrouping(); break;
    default: break;
  }
}
