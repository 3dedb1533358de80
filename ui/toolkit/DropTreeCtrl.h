#pragma once
// CDropTreeCtrl: a tree that rows dragged out of a list can be dropped on.
// While its owner says a drag runs, the pointer over a node shows whether
// the owner takes the drop there (the hand) or not (the no-entry sign); a
// button release over a node the owner accepts hands that node to the
// owner, and every release ends the owner's drag. The contacts and the
// calendar windows both use it: what a drop does is the owner's.
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"

class IDropTreeOwner {
 public:
  virtual ~IDropTreeOwner() = default;
  // Whether rows are being dragged now.
  virtual bool IsDragging() const = 0;
  // Ends the drag (on every button release over the tree).
  virtual void EndDragging() = 0;
  // Whether `node` takes the dragged rows; null (no node) never does.
  // Asked at every move during a drag and again at the drop.
  virtual bool CanDropOnNode(HTREEITEM node) = 0;
  // The rows were dropped on `node`, which CanDropOnNode accepted.
  virtual void DropOnNode(HTREEITEM node) = 0;
};

class CDropTreeCtrl : public CTreeCtrl {
 public:
  CDropTreeCtrl();
  void SetDropOwner(IDropTreeOwner* owner) { m_pOwner = owner; }
  // Where the last button press landed, in the tree's coordinates: the
  // owner's click handling hit-tests it.
  CPoint m_ptLastPress{-1, -1};
  // The cursors shown over a node that takes the drop and one that does not.
  HCURSOR DropCursor() const { return m_hDropCursor; }
  HCURSOR NoDropCursor() const { return m_hNoDropCursor; }

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  // The node under `point` when the point is on one (icon, label or state
  // icon); null otherwise.
  HTREEITEM NodeAt(CPoint point) const;
  IDropTreeOwner* m_pOwner = nullptr;
  HCURSOR m_hDropCursor = nullptr;
  HCURSOR m_hNoDropCursor = nullptr;
};
