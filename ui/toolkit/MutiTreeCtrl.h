#pragma once
// CMutiTreeCtrl: the suite's check-box tree. Each item's check box is its
// state image (bits 12 to 15 of the item state): 0 no box, 1 unchecked,
// 2 partly checked, 3 checked. Setting a check state through the class also
// gives it to the item's descendants when asked, and settles its ancestors:
// a parent is checked when all of its children with a box are, unchecked
// when none is, and partly checked otherwise. The owner attaches the state
// images (TVSIL_STATE) and changes check states, normally on NM_CLICK on an
// item's state icon; the control adds no mouse or keyboard behaviour.
#include "platform/controls/afxctl.h"
#include "platform/controls/commctrl.h"

// The four check-box pictures of a check-box tree's state images, 13 x 13
// each: none, unchecked, partly checked, checked, white left out.
void DrawCheckBoxImages(CImageList& list);

class CMutiTreeCtrl : public CTreeCtrl {
 public:
  static int CheckOf(UINT state) { return static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12); }
  int GetCheck(HTREEITEM item) const { return CheckOf(CTreeCtrl::GetItemState(item, TVIS_STATEIMAGEMASK)); }

  // The plain state change, then, when the state carries a check state
  // other than 0, that state to the descendants (`withChildren`) and the
  // ancestors settled.
  BOOL SetItemState(HTREEITEM item, UINT state, UINT stateMask, BOOL withChildren) {
    const BOOL result = CTreeCtrl::SetItemState(item, state, stateMask);
    const int n = CheckOf(state & stateMask);
    if (n == 0) return result;
    if (withChildren) PropagateToChildren(item, n);
    PropagateToParents(item, n);
    return result;
  }

  // Every descendant takes `n`; a descendant without a box keeps none,
  // except the first child of each item, which takes it whatever it had.
  void PropagateToChildren(HTREEITEM item, int n) {
    HTREEITEM child = GetChildItem(item);
    if (!child) return;
    SetCheck(child, n);
    PropagateToChildren(child, n);
    for (HTREEITEM sibling = GetNextSiblingItem(child); sibling; sibling = GetNextSiblingItem(sibling)) {
      if (GetCheck(sibling) != 0) SetCheck(sibling, n);
      PropagateToChildren(sibling, n);
    }
  }

  // The parent takes `n` when every sibling with a box has `n` too (siblings
  // without a box are left out on both sides of the item), and the walk goes
  // on upward; otherwise the parent and every ancestor with a box become
  // partly checked.
  void PropagateToParents(HTREEITEM item, int n) {
    HTREEITEM parent = GetParentItem(item);
    if (!parent) return;
    bool same = true;
    for (HTREEITEM s = GetChildItem(parent); s && same; s = GetNextSiblingItem(s)) {
      if (s == item) continue;
      const int state = GetCheck(s);
      if (state != 0 && state != n) same = false;
    }
    if (same) {
      if (GetCheck(parent) != 0) SetCheck(parent, n);
      PropagateToParents(parent, n);
      return;
    }
    for (HTREEITEM up = parent; up; up = GetParentItem(up)) {
      if (GetCheck(up) != 0) SetCheck(up, 2);
    }
  }

 private:
  void SetCheck(HTREEITEM item, int n) {
    CTreeCtrl::SetItemState(item, static_cast<UINT>(n) << 12, TVIS_STATEIMAGEMASK);
  }
};
