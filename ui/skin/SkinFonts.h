#pragma once
// The fonts the skin loader makes. A font step gives a control a new font;
// the font it replaces is deleted only when it is one the loader made and no
// window still holds it (another control may have been given the same
// font), and fonts whose windows are all gone are deleted at the next step.
// Fonts the loader did not make are never deleted here.
#include <initializer_list>

#include "platform/gdi/gdi.h"
#include "platform/window/window.h"

namespace skin {

// Sets `font` (made by the loader) on each window, with redrawing.
void GiveFont(HFONT font, std::initializer_list<HWND> windows);
// Whether the loader still keeps `font` (for tests).
bool KeepsFont(HFONT font);

}  // namespace skin
