#pragma once
// CListCtrl_Category_Groups: a report list that can show its rows in groups,
// one per distinct text of a column. The header's context menu groups by the
// column under the pointer; the list's menu checks, unchecks or deletes the
// group under the pointer, folds or unfolds every group and turns grouping
// off. A column click sorts (again: the other way); in group view it sorts
// the groups by their headers. A double click on a group's header folds or
// unfolds it.
//
// Groups are numbered 0, 1, 2 ... in the order they are made, and are
// foldable. Texts are compared by their code values, so the order is the
// same in every language and locale.
#include <map>

#include "platform/controls/afxctl.h"
#include "platform/core/cstring.h"
#include "ui/toolkit/CommonManager.h"

class CListCtrl_Category_Groups : public CListCtrl, public CCommonManager {
 public:
  // Commands of the two context menus.
  enum MenuCommand : UINT {
    kGroupBy = 1,
    kDisableFromHeader = 2,
    kCheckGroup = 3,
    kUncheckGroup = 4,
    kDeleteGroup = 5,
    kExpandAll = 7,
    kCollapseAll = 8,
    kDisable = 9,
  };

  CListCtrl_Category_Groups() = default;
  ~CListCtrl_Category_Groups() override = default;

  LRESULT InsertGroupHeader(int index, int groupId, const CString& header, DWORD state = LVGS_NORMAL,
                            DWORD align = LVGA_HEADER_LEFT);
  BOOL SetItemGroup(int item, int groupId);
  // -1 for an item in no group.
  int GetItemGroup(int item) const;
  CString GetGroupHeader(int groupId) const;
  BOOL HasGroupState(int groupId, DWORD state) const;
  // Folds (LVGS_COLLAPSED) or unfolds (0) a group; true when the list took it.
  BOOL SetGroupState(int groupId, DWORD state);
  // Whether groups can be folded: while group view is on.
  BOOL IsGroupStateEnabled() const { return IsGroupViewEnabled(); }
  // The id of the group whose header is under a client point, or -1.
  int GroupHitTest(const CPoint& point) const;
  // Sets the check box of every item of the group; how many items the group
  // has (0 for a list without check boxes).
  int CheckEntireGroup(int groupId, bool check);
  // Deletes the group's items, then the group.
  void DeleteEntireGroup(int groupId);
  // Puts every row into the group of its text of `column`, groups in the
  // order their texts first appear. FALSE (group view off) for an empty list.
  BOOL GroupByColumn(int column);
  void CollapseAllGroups();
  void ExpandAllGroups();
  // Sorts the rows by `column`, or in group view regroups by it and sorts
  // the groups by their headers. FALSE when the list refused the group sort.
  BOOL SortColumn(int column, bool ascending);
  // The sort mark of the header: `column` gets it, the others lose it; -1
  // clears every mark.
  void SetSortArrow(int column, bool ascending);
  // Both groupings off: no groups, rows as a plain list.
  void DisableGrouping();

  int GetSortColumn() const { return m_nSortCol; }
  bool IsSortAscending() const { return m_bAscending; }

  // Code-value order of two texts: -1, 0 or 1.
  static int CompareTexts(const CString& a, const CString& b);

 protected:
  void PreSubclassWindow() override;
  void OnContextMenu(CWnd* window, CPoint screenPoint);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnColumnClick(NMHDR* notify, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  struct SortContext {
    CListCtrl_Category_Groups* list;
    int column;
    bool ascending;
    std::map<int, CString> headers;
  };
  static int CompareItems(LPARAM a, LPARAM b, LPARAM context);
  static int CompareGroups(int a, int b, void* context);
  // Shows `menu` at a screen point; the command chosen, 0 for none.
  UINT TrackMenu(HMENU menu, CPoint screenPoint);
  void OnHeaderMenu(CPoint screenPoint);
  // Folds (true) or unfolds every group that is not so yet.
  void FoldAllGroups(bool fold);
  void OnListMenu(CPoint screenPoint);

  int m_nSortCol = -1;
  bool m_bAscending = false;
};
