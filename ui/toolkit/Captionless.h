#pragma once
// The two handlers every window without a title bar shares: its body moves
// it (the hit test answers HTCAPTION over the client area), and its own
// minimise button asks for the system command a title bar would send, which
// the window's OnSysCommand forwards to the host like any title-bar command.
#include "platform/window/mfc.h"

namespace toolkit {

// Whether a point in screen co-ordinates lies in the window's client area.
bool InClientArea(CWnd& window, CPoint screenPoint);
// WM_NCHITTEST: HTCAPTION over the client area, else `outside` (the
// framework's own answer).
LRESULT CaptionHitTest(CWnd& window, CPoint screenPoint, LRESULT outside);
// The minimise button: posts SC_MINIMIZE to the window itself.
void PostMinimise(CWnd& window);

}  // namespace toolkit
