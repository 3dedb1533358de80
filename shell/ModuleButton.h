#pragma once
// CMouseMoveButtonST: a module button of the basic view. Over it, the main
// window is told which module the pointer is on (WM_MODULE_INFO), found from
// the module rectangles of the skin rather than from the button itself; on
// leaving it, that no module is.
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"

class CMouseMoveButtonST : public CButtonST, public CCommonManager {
 public:
  // The module under a screen point, by the skin's rectangles relative to
  // `view` (later keys win); -1 for none.
  static int ModuleAt(CWnd* view, POINT screen);

 protected:
  void OnMouseMove(UINT flags, CPoint point);
  void OnMouseLeave();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  void PostToMainWindow(int module);
};
