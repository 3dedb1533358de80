// "CDialog": a dialog's size, place and window shape from its skin picture,
// and LoadDialogImage, the dialog's background.
#include <algorithm>
#include <string>

#include "platform/controls/paint.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/image.h"
#include "platform/window/mfc.h"
#include "ui/skin/ControlLoaders.h"
#include "ui/toolkit/CommonConfig.h"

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

// The frame margins of a background: left, top, right, bottom.
struct Margins {
  int left, top, right, bottom;
};

// Margins that fit a picture of the given size: none below 0, and the two of
// one direction never more than the whole (the centre piece would mirror).
Margins Fitted(Margins m, int width, int height) {
  auto fit = [](int& a, int& b, int whole) {
    a = std::clamp(a, 0, whole);
    b = std::clamp(b, 0, whole - a);
  };
  fit(m.left, m.right, width);
  fit(m.top, m.bottom, height);
  return m;
}

// The picture stretched over `out` by nine pieces: the corners keep their
// size, the edges stretch along their side and the centre both ways.
void DrawNinePieces(const CImage& picture, Margins margins, CImage& out) {
  const int w = picture.GetWidth(), h = picture.GetHeight(), W = out.GetWidth(), H = out.GetHeight();
  const Margins s = Fitted(margins, w, h), d = Fitted(margins, W, H);
  // Columns and rows of the source and the destination: 0, left, inner right, right.
  const int sx[] = {0, s.left, w - s.right, w}, sy[] = {0, s.top, h - s.bottom, h};
  const int dx[] = {0, d.left, W - d.right, W}, dy[] = {0, d.top, H - d.bottom, H};
  HDC dc = out.GetDC();
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const int dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
      const int sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
      if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) continue;
      picture.StretchBlt(dc, dx[col], dy[row], dw, dh, sx[col], sy[row], sw, sh, SRCCOPY);
    }
  out.ReleaseDC();
}

// The logos the skin's "logo\Config.ini" lists for the dialog's section,
// blended onto its background. Alignment and opacity carry over from one
// logo to the next.
void BlendLogos(const std::string& folder, LPCWSTR section, CImage& out) {
  const std::string logoFolder = SkinPath(folder, u"logo");
  const CString file(velmar::Utf8ToUtf16(SkinPath(logoFolder, u"Config.ini")));
  CCommonConfig logos(file);
  int total = logos.ReadInteger(section, u"LOGO_TOTAL", 0);
  // Every logo needs an entry of its own, so the section's entries bound the count.
  total = std::min<int>(total, static_cast<int>(velmar::ini::SectionEntries(file.str(), section).size()));
  CString xAlign = u"Center", yAlign = u"Center";
  int opacity = 255;
  const int W = out.GetWidth(), H = out.GetHeight();
  for (int i = 1; i <= total; ++i) {
    const CString prefix = CString(u"UI_LOGO_") + CString(velmar::Utf8ToUtf16(std::to_string(i)));
    CString name = logos.ReadString(section, prefix + u".IMAGE", u"");
    if (name.IsEmpty()) continue;
    CImage logo;
    if (FAILED(logo.Load(velmar::Utf8ToUtf16(SkinPath(logoFolder, name)).c_str()))) continue;
    const int xOffset = logos.ReadInteger(section, prefix + u".X.Offset", 0);
    const int yOffset = logos.ReadInteger(section, prefix + u".Y.Offset", 0);
    xAlign = logos.ReadString(section, prefix + u".X.Align", xAlign);
    yAlign = logos.ReadString(section, prefix + u".Y.Align", yAlign);
    opacity = std::clamp(logos.ReadInteger(section, prefix + u".ALPHA", opacity), 0, 255);
    const int w = logo.GetWidth(), h = logo.GetHeight();
    const int x = xAlign == u"Center" ? (W - w) / 2 + xOffset : xAlign == u"Right" ? W + xOffset - w : xOffset;
    const int y = yAlign == u"Center" ? (H - h) / 2 + yOffset : yAlign == u"Bottom" ? H + yOffset - h : yOffset;
    // Pictures with alpha are kept premultiplied, as the blend wants them.
    logo.AlphaBlend(out.GetDC(), x, y, static_cast<BYTE>(opacity), AC_SRC_OVER);
    out.ReleaseDC();
  }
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
  SkinReader skin(section, key);
  CImage picture;
  if (!out || FAILED(picture.Load(velmar::Utf8ToUtf16(skin.ImagePath(skin.Text(u".IMAGE"))).c_str()))) {
    LoadDialog(window, skin);
    return;
  }
  const Margins margins{skin.Int(u".FRAME_LEFT", 0), skin.Int(u".FRAME_TOP", 0), skin.Int(u".FRAME_RIGHT", 0),
                        skin.Int(u".FRAME_BOTTOM", 0)};
  const DWORD flags = picture.GetBPP() == 32 ? CImage::createAlphaChannel : 0;
  if (skin.Int(u".MAX", 0) == 1) {
    const int w = GetSystemMetrics(SM_CXMAXIMIZED) - 9, h = GetSystemMetrics(SM_CYMAXIMIZED) - 9;
    if (!out->Create(w, h, picture.GetBPP(), flags)) return;
    DrawNinePieces(picture, margins, *out);
    if (section) BlendLogos(skin.Folder(), section, *out);
  } else {
    // The picture as it is: handed over, not copied.
    out->Attach(picture.Detach());
  }
  POINT at = CentreOnWorkArea(out->GetWidth(), out->GetHeight());
  window->MoveWindow(at.x, at.y, out->GetWidth(), out->GetHeight(), TRUE);
}

}  // namespace skin
