#pragma once
// The palette and the solid shapes every picture and clip of the default
// skin is drawn with: flat colours, no antialiasing.
#include <vector>

#include "platform/gdi/gdi.h"

namespace skingen {

inline constexpr COLORREF kPanel = RGB(244, 246, 249);
inline constexpr COLORREF kLine = RGB(197, 207, 218);
inline constexpr COLORREF kBlue = RGB(47, 111, 176);
inline constexpr COLORREF kBlueHover = RGB(61, 134, 207);
inline constexpr COLORREF kBluePressed = RGB(36, 88, 144);
inline constexpr COLORREF kBlueEdge = RGB(31, 78, 128);
inline constexpr COLORREF kGrey = RGB(174, 185, 198);
inline constexpr COLORREF kGreyEdge = RGB(150, 160, 172);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kInk = RGB(31, 45, 61);
inline constexpr COLORREF kMagenta = RGB(255, 0, 255);
inline constexpr COLORREF kGreen = RGB(78, 154, 6);
inline constexpr COLORREF kOrange = RGB(230, 126, 34);
inline constexpr COLORREF kOrangeEdge = RGB(186, 94, 18);
inline constexpr COLORREF kGold = RGB(241, 196, 15);

// A rectangle in one colour.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF c);
// A rounded rectangle with a one-pixel edge.
void Rounded(HDC dc, int l, int t, int r, int b, int radius, COLORREF edge, COLORREF fill);
// A polygon in one colour.
void Shape(HDC dc, const std::vector<POINT>& points, COLORREF c);
// An ellipse in one colour.
void Disc(HDC dc, int l, int t, int r, int b, COLORREF c);

}  // namespace skingen
