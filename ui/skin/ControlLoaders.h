#pragma once
// What LoadCtrlProperty and LoadDialogImage apply, by the control's class
// name: the common placement of every window control, the picture button,
// transparent picture, image list, coloured label, link label and sortable
// list, the font of the font family, and the dialog's size, place and shape.
#include "platform/core/types.h"
#include "ui/skin/SkinFile.h"

class CWnd;
class CImage;

namespace skin {

// "CImageList" takes a CImageList* in place of the window; "CDialog" places
// and shapes a dialog; every other class name gets the common placement and
// what its class adds. A null control does nothing.
void LoadControl(CWnd* control, LPCWSTR className, LPCWSTR section, LPCWSTR key);

// Position and size from ".X", ".Y", ".W", ".H" (keys that are missing keep
// the control's own values; none of them leaves it where it is), then
// ".VISIABLE" (1 show, 0 hide) and ".ENABLE" (0 disables).
void PlaceControl(CWnd* control, const SkinReader& skin);

// "CDialog": with a picture, the dialog takes the picture's size (or the
// maximised size with ".MAX" 1), centred on the work area, and the picture's
// shape unless the section's "FROM_MAX" is set; without one, the rectangle
// keys place it. Its visibility is never changed.
void LoadDialog(CWnd* dialog, const SkinReader& skin);

// LoadDialogImage: the dialog's background composed into `out`, and the
// dialog placed to it; a null `out` or no picture is the "CDialog" loader.
void LoadDialogBackground(CWnd* window, LPCWSTR section, LPCWSTR key, CImage* out);

// The window's rectangle in its parent's client coordinates (screen
// coordinates for a window without parent).
RECT PlaceInParent(CWnd* window);
// Where a window of this size is centred on the work area.
POINT CentreOnWorkArea(int width, int height);

}  // namespace skin
