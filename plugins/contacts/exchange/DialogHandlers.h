#pragma once
// The handler the contacts plug-in's captionless dialogs share: the skin's
// picture is the background (WM_ERASEBKGND). The body drags the window
// through toolkit::CaptionHitTest.
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"

namespace contacts {

// The skin's background when there is one, else the framework's erase.
template <class Fallback>
BOOL EraseWithSkin(CCommonManager& skin, CWnd* window, CDC* dc, Fallback fallback) {
  if (BOOL drawn = skin.DrawBackground(window, dc)) return drawn;
  return fallback();
}

}  // namespace contacts
