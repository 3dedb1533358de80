// Lines, shapes, fills, text and the drawing objects.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gdi/afxgdi.h"
#include "platform/gdi/tests/gdi_fixtures.h"

using gdi_test::Canvas;

namespace {

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// The box around the pixels that are not white.
RECT Ink(const Canvas& c, int w, int h) {
  // The box starts inside out, so a blank canvas returns left = w and right = -1, which callers
  // detect by right not exceeding left. Edges are half-open: a single dark pixel at (3, 2) gives
  // {3, 2, 4, 3}.
  RECT r{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (c.At(x, y) != kWhite) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r;
}

// A negative height asks for the character height, a positive one for the whole cell height. The
// caller owns the returned font and must select it out of its DCs before deleting it.
HFONT Font(LONG height, LONG weight = FW_NORMAL, const char16_t* face = u"Sans") {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::u16string f(face);
  // No terminator is copied: the zeroed structure supplies it, so the face name has to be shorter
  // than lfFaceName.
  std::copy(f.begin(), f.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

}  // namespace

TEST(GdiLines, EndPointIsNotDrawn) {
  struct Case {
    POINT from, to;
    POINT drawn, notDrawn;
  } cases[] = {
      {{1, 1}, {5, 1}, {4, 1}, {5, 1}},
      {{5, 2}, {1, 2}, {2, 2}, {1, 2}},
      {{2, 0}, {2, 4}, {2, 3}, {2, 4}},
      {{0, 0}, {4, 4}, {3, 3}, {4, 4}},
  };
  for (const Case& c : cases) {
    // Packs the end point into one number for the trace: (5, 1) shows as 51.
    SCOPED_TRACE(c.to.x * 10 + c.to.y);
    Canvas cv(8, 8);
    MoveToEx(cv.dc(), c.from.x, c.from.y, nullptr);
    LineTo(cv.dc(), c.to.x, c.to.y);
    EXPECT_EQ(cv.At(c.from.x, c.from.y), kBlack);
    EXPECT_EQ(cv.At(c.drawn.x, c.drawn.y), kBlack);
    EXPECT_EQ(cv.At(c.notDrawn.x, c.notDrawn.y), kWhite);
    POINT p;
    // The current position moves to the end point although that pixel is not painted, so a
    // following LineTo would start there and paint it.
    GetCurrentPositionEx(cv.dc(), &p);
    EXPECT_EQ(p.x, c.to.x);
  }
}

TEST(GdiShapes, RectangleOutlinesWithPenAndFillsWithBrush) {
  Canvas c(10, 10);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kBlue);
  HGDIOBJ oldPen = SelectObject(c.dc(), pen);
  HGDIOBJ oldBrush = SelectObject(c.dc(), brush);
  // Right and bottom are exclusive: the outline runs along rows and columns 1 and 5, the brush
  // fills 2 to 4, and (6, 6) is untouched.
  Rectangle(c.dc(), 1, 1, 6, 6);
  EXPECT_EQ(c.At(1, 1), kRed);
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(3, 3), kBlue);
  EXPECT_EQ(c.At(6, 6), kWhite);
  EXPECT_EQ(c.At(0, 0), kWhite);
  // A null pen fills one pixel less on the right and bottom.
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  // With a pen this would cover 7 to 9; without one the fill ends at 8, leaving (9, 9) white.
  Rectangle(c.dc(), 7, 7, 10, 10);
  EXPECT_EQ(c.At(7, 7), kBlue);
  EXPECT_EQ(c.At(8, 8), kBlue);
  EXPECT_EQ(c.At(9, 9), kWhite);
  SelectObject(c.dc(), oldPen);
  // The brush is still selected here, and the canvas outlives the deletions below, so the old
  // brush goes back first.
  SelectObject(c.dc(), oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(GdiShapes, FillsFramesAndGradients) {
  Canvas c(20, 20);
  RECT r{0, 0, 4, 4};
  // FillRect accepts a system colour index plus one in place of a brush handle; the added one
  // keeps index 0 from looking like a null handle.
  FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
  EXPECT_EQ(c.At(3, 3), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(c.At(4, 4), kWhite);

  CDC* dc = CDC::FromHandle(c.dc());
  // The last two sizes are width and height, not a corner, so the frame spans 5 to 9: first colour
  // on the top and left, second on the bottom and right, nothing inside.
  dc->Draw3dRect(5, 5, 5, 5, kRed, kBlue);
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(9, 9), kBlue);
  EXPECT_EQ(c.At(7, 7), kWhite);

  // Vertex channels are 16 bits wide, so 0xff00 stands for 255. The vertical gradient covers rows
  // 10 to 19, about 25 levels per row, which is why the first and last rows are compared against
  // 230 and 30 and not against the pure colours.
  TRIVERTEX v[2] = {{0, 10, 0xff00, 0, 0, 0}, {20, 20, 0, 0, 0xff00, 0}};
  GRADIENT_RECT g{0, 1};
  ASSERT_TRUE(GradientFill(c.dc(), v, 2, &g, 1, GRADIENT_FILL_RECT_V));
  EXPECT_GT(GetRValue(c.At(0, 10)), 230);
  EXPECT_GT(GetBValue(c.At(0, 19)), 230);
  EXPECT_LT(GetRValue(c.At(0, 19)), 30);
  // The mesh now names vertex 5 of an array of two, which has to be refused rather than read.
  g.LowerRight = 5;
  EXPECT_FALSE(GradientFill(c.dc(), v, 2, &g, 1, GRADIENT_FILL_RECT_V));

  RECT box{0, 0, 13, 13};
  Canvas off(13, 13), on(13, 13);
  DrawFrameControl(off.dc(), &box, DFC_BUTTON, DFCS_BUTTONCHECK);
  DrawFrameControl(on.dc(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  // Leaves out a border of three pixels, so that the box's own frame is not counted and only the
  // check mark can make the two pictures differ.
  RECT inner{3, 3, 10, 10};
  EXPECT_EQ(off.CountNot(inner, kWhite), 0);
  EXPECT_GT(on.CountNot(inner, kWhite), 10);
}

TEST(GdiText, DrawTextPlacesInkByFormat) {
  HFONT font = Font(-14);
  struct Case {
    UINT format;
    const char* what;
  } cases[] = {{DT_SINGLELINE | DT_LEFT | DT_TOP, "left"},
               {DT_SINGLELINE | DT_CENTER | DT_VCENTER, "centre"},
               {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, "right"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas cv(200, 60);
    SelectObject(cv.dc(), font);
    RECT r{10, 10, 190, 50};
    int h = DrawTextW(cv.dc(), u"Wide text", -1, &r, c.format);
    EXPECT_GT(h, 10);
    RECT ink = Ink(cv, 200, 60);
    // Guards the comparisons below: with no ink at all, the box is inside out and its gaps would
    // mean nothing.
    ASSERT_GT(ink.right, ink.left);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 190);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 50);
    int leftGap = ink.left - 10, rightGap = 190 - ink.right, topGap = ink.top - 10, bottomGap = 50 - ink.bottom;
    // DT_LEFT and DT_TOP are zero and cannot be tested with a mask, so the left case is what
    // remains in the last branch. The vertical tolerance is looser because ink seldom sits in the
    // middle of its line: ascenders and descenders differ.
    if (c.format & DT_CENTER) {
      EXPECT_NEAR(leftGap, rightGap, 4);
      EXPECT_NEAR(topGap, bottomGap, 6);
    } else if (c.format & DT_RIGHT) {
      EXPECT_LT(rightGap, 5);
      EXPECT_LT(bottomGap, 6);
    } else {
      EXPECT_LT(leftGap, 4);
      EXPECT_LT(topGap, 8);
    }
  }
  DeleteObject(font);
}

TEST(GdiText, MeasuringFollowsFontAndText) {
  Canvas c(10, 10);
  HFONT small = Font(-12), big = Font(-24), bold = Font(-12, FW_BOLD), cell = Font(20);
  // Leaves the measured font selected in the DC, so code after a call must select its own font
  // before measuring or drawing.
  auto extent = [&](HFONT f, const char16_t* t) {
    SelectObject(c.dc(), f);
    SIZE s{};
    GetTextExtentPoint32W(c.dc(), t, static_cast<int>(std::char_traits<char16_t>::length(t)), &s);
    return s;
  };
  SIZE s1 = extent(small, u"Velmar"), s2 = extent(big, u"Velmar"), sb = extent(bold, u"Velmar");
  EXPECT_GT(s1.cx, 0);
  // Heights of 24 and 12 should measure two to one; hinting and rounding of the line height
  // account for the slack.
  EXPECT_NEAR(double(s2.cy) / s1.cy, 2.0, 0.25);
  EXPECT_GT(s2.cx, s1.cx * 3 / 2);
  EXPECT_GT(sb.cx, s1.cx);
  EXPECT_GT(extent(small, u"Velmar Velmar").cx, s1.cx);
  EXPECT_EQ(extent(small, u"").cx, 0);
  // Text outside the Latin faces still has width (a fallback face draws it).
  EXPECT_GT(extent(small, u"中文短信").cx, s1.cx / 2);
  // A positive height is the cell height.
  SelectObject(c.dc(), cell);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);

  // DT_CALCRECT: a single line grows to the text; word breaks keep the width and add lines.
  SelectObject(c.dc(), small);
  // Starts smaller than the text on purpose: DT_CALCRECT must replace right and bottom with the
  // measured size, and draws nothing.
  RECT one{0, 0, 1, 1};
  DrawTextW(c.dc(), u"Velmar", -1, &one, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(one.right, s1.cx);
  EXPECT_EQ(one.bottom, s1.cy);
  // Four spare pixels fit one word but not a second, so three words need three lines.
  RECT wrapped{0, 0, s1.cx + 4, 0};
  DrawTextW(c.dc(), u"Velmar Velmar Velmar", -1, &wrapped, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(wrapped.right, s1.cx + 4);
  EXPECT_GE(wrapped.bottom, 3 * s1.cy - 2);
  // "&&" shows one "&"; DT_NOPREFIX shows both.
  RECT p1{0, 0, 1, 1}, p2{0, 0, 1, 1};
  DrawTextW(c.dc(), u"a&&b", -1, &p1, DT_SINGLELINE | DT_CALCRECT);
  DrawTextW(c.dc(), u"a&b", -1, &p2, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  // Equal widths show that the doubled ampersand collapsed to a single one, since the second
  // string holds just one and has prefixes switched off.
  EXPECT_EQ(p1.right, p2.right);
  // One of the four fonts is still selected; a stock font takes its place before they are deleted.
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  for (HFONT f : {small, big, bold, cell}) DeleteObject(f);
}

TEST(GdiText, ClipEllipsisAndBackground) {
  HFONT font = Font(-14);
  Canvas a(200, 40), b(200, 40);
  SelectObject(a.dc(), font);
  SelectObject(b.dc(), font);
  RECT r{10, 5, 60, 35};
  const char16_t* longText = u"A rather long caption that cannot fit";
  DrawTextW(a.dc(), longText, -1, &r, DT_SINGLELINE | DT_VCENTER);
  DrawTextW(b.dc(), longText, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  RECT inkA = Ink(a, 200, 40), inkB = Ink(b, 200, 40);
  // The caption is far wider than the 50 pixel box, so both drawings have to stop at x = 60, the
  // plain one by clipping and the other by shortening the text.
  EXPECT_LE(inkA.right, 60);
  EXPECT_LE(inkB.right, 60);
  EXPECT_GT(a.CountNot(RECT{0, 0, 200, 40}, kWhite), 0);

  // Opaque background fills behind the text; transparent leaves the canvas.
  Canvas o(100, 30), t(100, 30);
  for (Canvas* c : {&o, &t}) {
    SelectObject(c->dc(), font);
    SetBkColor(c->dc(), kBlue);
    SetTextColor(c->dc(), kRed);
  }
  // Both canvases get the same colours, and a new DC starts out opaque, so this mode is the sole
  // difference between them.
  SetBkMode(t.dc(), TRANSPARENT);
  TextOutW(o.dc(), 5, 5, u"Hi", 2);
  TextOutW(t.dc(), 5, 5, u"Hi", 2);
  // (5, 6) is in the text cell's first column, where the background shows beside the glyph; (90,
  // 25) is past the end of the two letters.
  EXPECT_EQ(o.At(5, 6), kBlue);
  EXPECT_EQ(t.At(5, 6), kWhite);
  EXPECT_EQ(o.At(90, 25), kWhite);
  SelectObject(a.dc(), GetStockObject(SYSTEM_FONT));
  SelectObject(b.dc(), GetStockObject(SYSTEM_FONT));
  SelectObject(o.dc(), GetStockObject(SYSTEM_FONT));
  SelectObject(t.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(GdiObjects, LifetimesAndDescriptions) {
  Canvas c(4, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(c.dc(), pen);
  // Deleting a selected pen leaves the DC drawing with it until it is selected out.
  EXPECT_TRUE(DeleteObject(pen));
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 3, 0);
  EXPECT_EQ(c.At(1, 0), kRed);
  // The handle was given up by the first deletion, even though the DC went on drawing with the
  // pen, so a second deletion fails.
  EXPECT_FALSE(DeleteObject(pen));
  SelectObject(c.dc(), old);

  // Stock objects survive DeleteObject.
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but does nothing, so the handle still answers as a
  // brush.
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(c.dc()), static_cast<DWORD>(OBJ_MEMDC));

  CFont font;
  ASSERT_TRUE(font.CreatePointFont(90, u"Tahoma"));
  LOGFONTW lf{};
  ASSERT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof lf));
  // CreatePointFont takes tenths of a point: 90 is 9 points, and at 96 dots per inch 9 * 96 / 72 =
  // 12 pixels, negative because it is a character height.
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(c.bitmap(), sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmBitsPixel, 24);
}

TEST(GdiRegions, CombineModes) {
  struct Case {
    int mode;
    int kind;
    RECT box;
    POINT in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {6, 6}, {1, 1}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {1, 1}, {6, 6}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {1, 1}, {6, 6}},
  };
  // The squares overlap in 5 to 10. For RGN_OR, (12, 2) is inside the bounding box but in neither
  // square, which tells the true shape from its box. RGN_DIFF removes just a corner, so an L
  // remains whose box is still that of the first square.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
    RECT box;
    GetRgnBox(out, &box);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
    EXPECT_TRUE(PtInRegion(out, c.in.x, c.in.y));
    EXPECT_FALSE(PtInRegion(out, c.out.x, c.out.y));
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(out);
  }
  // Left equals right, so the region has height but no area and counts as empty.
  HRGN empty = CreateRectRgn(3, 3, 3, 9);
  RECT box;
  EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
  // RGN_AND needs two sources; a null second one is an error, not an empty result.
  EXPECT_EQ(CombineRgn(empty, empty, nullptr, RGN_AND), ERROR);
  DeleteObject(empty);
}
