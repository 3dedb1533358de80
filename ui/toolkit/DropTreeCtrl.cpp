/*
 * Turns the tree's mouse messages into questions and calls to the drop owner and keeps no drag
 * state itself; every handler ends in Default, so the tree's own handling goes on with or without
 * an owner.
 */
#include "ui/toolkit/DropTreeCtrl.h"

#include "platform/controls/commctrl.h"
#include "platform/controls/paint.h"

CDropTreeCtrl::CDropTreeCtrl() {
  // The platform's own pointing hand stands for "drop here".
  m_hDropCursor = LoadCursor(nullptr, IDC_HAND);
  m_hNoDropCursor = LoadCursor(nullptr, IDC_NO);
}

BEGIN_MESSAGE_MAP(CDropTreeCtrl, CTreeCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

HTREEITEM CDropTreeCtrl::NodeAt(CPoint point) const {
  UINT flags = 0;
  // HitTest can also name a node for a point beside it on its row, so the flags decide.
  HTREEITEM node = HitTest(point, &flags);
  return node && (flags & TVHT_ONITEM) ? node : nullptr;
}

void CDropTreeCtrl::OnLButtonDown(UINT, CPoint point) {
  m_ptLastPress = point;
  Default();
}

void CDropTreeCtrl::OnMouseMove(UINT, CPoint point) {
  if (m_pOwner && m_pOwner->IsDragging()) {
    HTREEITEM node = NodeAt(point);
    SetCursor(node && m_pOwner->CanDropOnNode(node) ? m_hDropCursor : m_hNoDropCursor);
  }
  Default();
}

void CDropTreeCtrl::OnLButtonUp(UINT, CPoint point) {
  if (m_pOwner) {
    if (m_pOwner->IsDragging()) {
      HTREEITEM node = NodeAt(point);
      if (node && m_pOwner->CanDropOnNode(node)) m_pOwner->DropOnNode(node);
    }
    // Comes after DropOnNode, so the drag has not been ended while the owner handles the drop.
    m_pOwner->EndDragging();
  }
  Default();
}
