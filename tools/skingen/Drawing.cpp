/*
 * Paints flat shapes with GDI, creating the pen and brush for each call and deleting them before
 * it returns, so callers own nothing.
 */
#include "tools/skingen/Drawing.h"

#include <vector>

namespace skingen {

namespace {

template <class Draw>
void WithPenAndBrush(HDC dc, COLORREF pen, COLORREF brush, Draw draw) {
  HPEN p = CreatePen(PS_SOLID, 1, pen);
  HBRUSH b = CreateSolidBrush(brush);
  HGDIOBJ oldPen = SelectObject(dc, p), oldBrush = SelectObject(dc, b);
  draw();
  // The old objects go back first, since a pen or brush must not be deleted while it is selected
  // into a device context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(p);
  DeleteObject(b);
}

}  // namespace

void Fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  RECT rect{l, t, r, b};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Rounded(HDC dc, int l, int t, int r, int b, int radius, COLORREF edge, COLORREF fill) {
  // RoundRect takes the corner ellipse's width and height, so 6 gives corners of 3 pixels.
  WithPenAndBrush(dc, edge, fill, [&] { RoundRect(dc, l, t, r, b, radius, radius); });
}

void Shape(HDC dc, const std::vector<POINT>& points, COLORREF c) {
  WithPenAndBrush(dc, c, c, [&] { Polygon(dc, points.data(), static_cast<int>(points.size())); });
}

void Disc(HDC dc, int l, int t, int r, int b, COLORREF c) {
  WithPenAndBrush(dc, c, c, [&] { Ellipse(dc, l, t, r, b); });
}

}  // namespace skingen
