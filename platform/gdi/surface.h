#pragma once
// For the window layer and tests: device contexts on a window's surface,
// region rectangles, and PNG output of a bitmap.
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace velmar::gdi {

// A bitmap to serve as a window surface (24 bits, opaque).
HBITMAP CreateSurfaceBitmap(int width, int height);
// A DC that draws into `surface` with its logical (0, 0) at `origin` (surface
// coordinates) and never outside `visible` (surface coordinates; null: the
// whole surface). The DC keeps the bitmap alive; DeleteDC releases it.
// Selecting another bitmap into such a DC is refused.
HDC CreateSurfaceDC(HBITMAP surface, POINT origin, const RECT* visible);
// The rectangles that make up a region, top to bottom, left to right.
std::vector<RECT> RegionRects(HRGN region);
// Writes the bitmap as PNG (32-bit bitmaps keep their alpha).
bool SaveBitmapPng(HBITMAP bitmap, const std::string& path);
// Width and height of a bitmap; {0, 0} for a bad handle.
SIZE BitmapSize(HBITMAP bitmap);
// Colour of one pixel of a bitmap, as stored (CLR_INVALID outside).
COLORREF BitmapPixel(HBITMAP bitmap, int x, int y);
// Alpha of one pixel (255 for 24-bit bitmaps; -1 outside).
int BitmapAlpha(HBITMAP bitmap, int x, int y);
// The stored pixels of a bitmap: rows top-down, 4 bytes a pixel (blue,
// green, red, then alpha when `alpha`, premultiplied), valid while the
// bitmap lives and nothing draws on it.
struct PixelView {
  const unsigned char* data;
  int width;
  int height;
  int stride;
  bool alpha;
};
bool BitmapPixels(HBITMAP bitmap, PixelView* out);

}  // namespace velmar::gdi
