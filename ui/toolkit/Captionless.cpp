/*
 * Tests screen points against a window's client rectangle to make its body draggable, and posts
 * the minimise command.
 */
#include "ui/toolkit/Captionless.h"

namespace toolkit {

bool InClientArea(CWnd& window, CPoint screenPoint) {
  window.ScreenToClient(&screenPoint);
  CRect area;
  window.GetClientRect(&area);
  return area.PtInRect(screenPoint) != FALSE;
}

LRESULT CaptionHitTest(CWnd& window, CPoint screenPoint, LRESULT outside) {
  return InClientArea(window, screenPoint) ? HTCAPTION : outside;
}

// Posted rather than sent, so the caller's handler returns before the command is handled.
void PostMinimise(CWnd& window) { window.PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); }

}  // namespace toolkit
