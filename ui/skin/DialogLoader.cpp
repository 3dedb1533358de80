// "CDialog": a dialog's size, place and window shape from its skin picture,
// and LoadDialogImage, the dialog's background.
#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/image.h"
#include "platform/window/mfc.h"
#include "ui/skin/ControlLoaders.h"

namespace skin {

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// The window shape of a picture: every pixel but those of the transparent
// colour, row by row, each run of other pixels one rectangle. In a picture
// with alpha a fully transparent pixel is outside as well (its colour is not
// kept), and colours are compared as the file gave them, not premultiplied.
HRGN ShapeOf(CImage& picture, COLORREF transparent) {
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  const int width = picture.GetWidth(), height = picture.GetHeight(), pitch = picture.GetPitch();
  const bool alpha = picture.GetBPP() == 32;
  const auto* bits = static_cast<const BYTE*>(const_cast<const CImage&>(picture).GetBits());
  if (!bits) return shape;
  auto outside = [&](const BYTE* p) {
    int b = p[0], g = p[1], r = p[2], a = alpha ? p[3] : 255;
    if (a == 0) return true;
    if (a != 255) {
      b = (b * 255 + a / 2) / a;
      g = (g * 255 + a / 2) / a;
      r = (r * 255 + a / 2) / a;
    }
    return RGB(r, g, b) == transparent;
  };
  for (int y = 0; y < height; ++y) {
    const BYTE* row = bits + static_cast<ptrdiff_t>(y) * pitch;
    int x = 0;
    while (x < width) {
      while (x < width && outside(row + x * 4)) ++x;
      if (x >= width) break;
      int x0 = x;
      while (x < width && !outside(row + x * 4)) ++x;
      HRGN run = CreateRectRgn(x0, y, x, y + 1);
      CombineRgn(shape, shape, run, RGN_OR);
      DeleteObject(run);
    }
  }
  return shape;
}

// A copy of the picture stretched to the given size, with its colour depth.
bool Stretched(const CImage& picture, int width, int height, CImage& out) {
  DWORD flags = picture.GetBPP() == 32 ? CImage::createAlphaChannel : 0;
  if (!out.Create(width, height, picture.GetBPP(), flags)) return false;
  picture.StretchBlt(out.GetDC(), 0, 0, width, height, SRCCOPY);
  out.ReleaseDC();
  return true;
}

// Without a picture: the rectangle keys, centred on the parent with
// ".CENTER" (on the work area for a dialog without parent).
void PlaceWithoutPicture(CWnd* dialog, const SkinReader& skin) {
  int x = skin.Int(u".X", -1), y = skin.Int(u".Y", -1);
  const int w = skin.Int(u".W", 0), h = skin.Int(u".H", 0);
  if (w < 1 || h < 1) return;
  if (skin.Int(u".CENTER", 0) != 0) {
    CWnd* parent = dialog->GetParent();
    if (parent) {
      CRect area;
      parent->GetClientRect(&area);
      // A child dialog is placed in its parent's client area, a popup on the screen.
      if (!(dialog->GetStyle() & WS_CHILD)) parent->ClientToScreen(&area);
      x = (area.left + area.right) / 2 - w / 2;
      y = (area.top + area.bottom) / 2 - h / 2;
    } else {
      POINT at = CentreOnWorkArea(w, h);
      x = at.x;
      y = at.y;
    }
  }
  UINT flags = x == -1 && y == -1 ? SWP_NOMOVE : 0;
  dialog->SetWindowPos(&CWnd::wndTop, x, y, w, h, flags);
}

}  // namespace

void LoadDialog(CWnd* dialog, const SkinReader& skin) {
  CString file = skin.Text(u".IMAGE");
  const COLORREF transparent = static_cast<COLORREF>(skin.Int(u".TRANS_COLOR", static_cast<int>(kMagenta)));
  const int max = skin.Int(u".MAX", 0);
  CImage picture;
  if (FAILED(picture.Load(velmar::Utf8ToUtf16(skin.ImagePath(file)).c_str()))) {
    PlaceWithoutPicture(dialog, skin);
    return;
  }
  CImage maximised;
  CImage* working = &picture;
  if (max == 1 && Stretched(picture, GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED), maximised))
    working = &maximised;
  if (skin.SectionInt(u"FROM_MAX", 0) == 0) {
    SetWindowRgn(dialog->GetSafeHwnd(), ShapeOf(*working, transparent), TRUE);
    dialog->SetForegroundWindow();
  }
  const int w = working->GetWidth(), h = working->GetHeight();
  POINT at = CentreOnWorkArea(w, h);
  dialog->MoveWindow(at.x, at.y, w, h, TRUE);
}

void LoadDialogBackground(CWnd* window, LPCWSTR section, LPCWSTR key, CImage* out) {
  if (!window || !window->GetSafeHwnd()) return;
  LoadDialog(window, SkinReader(section, key));
}

}  // namespace skin
