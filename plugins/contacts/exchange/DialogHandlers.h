#pragma once
// The handlers the contacts plug-in's captionless dialogs share: the body
// drags the window (WM_NCHITTEST answers HTCAPTION inside the client area)
// and the skin's picture is the background (WM_ERASEBKGND).
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"

namespace contacts {

// True when the screen point lies in the window's client area.
inline bool InBody(CWnd* window, CPoint screen) {
  CPoint client = screen;
  window->ScreenToClient(&client);
  CRect area;
  window->GetClientRect(&area);
  return area.PtInRect(client) != FALSE;
}

// HTCAPTION for the body, else what the framework answers (`fallback`).
template <class Fallback>
LRESULT HitTestBody(CWnd* window, CPoint screen, Fallback fallback) {
  return InBody(window, screen) ? HTCAPTION : fallback();
}

// The skin's background when there is one, else the framework's erase.
template <class Fallback>
BOOL EraseWithSkin(CCommonManager& skin, CWnd* window, CDC* dc, Fallback fallback) {
  if (BOOL drawn = skin.DrawBackground(window, dc)) return drawn;
  return fallback();
}

}  // namespace contacts
