// Blits between bitmaps: pixel by pixel on tiny pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gdi/surface.h"
#include "platform/gdi/tests/gdi_fixtures.h"

using gdi_test::Canvas;

namespace {

::testing::AssertionResult Near(COLORREF got, COLORREF want, int tolerance = 1) {
  // GetRValue and its siblings yield BYTEs that promote to int, so a difference can go below zero
  // before std::abs takes it; unsigned arithmetic would wrap instead.
  auto d = [](int a, int b) { return std::abs(a - b); };
  if (d(GetRValue(got), GetRValue(want)) <= tolerance && d(GetGValue(got), GetGValue(want)) <= tolerance &&
      d(GetBValue(got), GetBValue(want)) <= tolerance)
    return ::testing::AssertionSuccess();
  // The int casts matter: a BYTE streams as a character, not as a number.
  return ::testing::AssertionFailure() << "got RGB(" << int(GetRValue(got)) << "," << int(GetGValue(got)) << ","
                                       << int(GetBValue(got)) << ") want RGB(" << int(GetRValue(want)) << ","
                                       << int(GetGValue(want)) << "," << int(GetBValue(want)) << ")";
}

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255),
               kBlack = RGB(0, 0, 0), kMagenta = RGB(255, 0, 255);

}  // namespace

TEST(GdiAlphaBlend, ConstantAlphaMixesSourceAndTarget) {
  Canvas dst(4, 4, 24, kBlack), src(4, 4, 24, kWhite);
  // White at constant alpha 128 over black gives 255 * 128 / 255 = 128 in each channel; Near
  // allows one step for rounding.
  ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 4, 4, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
  EXPECT_TRUE(Near(dst.At(0, 0), RGB(128, 128, 128)));
  EXPECT_TRUE(Near(dst.At(3, 3), RGB(128, 128, 128)));
}

TEST(GdiAlphaBlend, PerPixelAlphaOfPremultipliedSource) {
  Canvas src(3, 1, 32, kBlack);
  src.Put(0, 0, kRed, 255);            // opaque
  src.Put(1, 0, RGB(0, 0, 0), 0);      // fully transparent
  src.Put(2, 0, RGB(128, 0, 0), 128);  // half-transparent red, premultiplied
  // The constant scales the premultiplied colour and its alpha alike, then the target shows
  // through by what is left. For the third pixel at 255: red stays 128, blue keeps 255 - 128 =
  // 127. At 128: red and alpha both fall to 128 * 128 / 255, about 64, so blue keeps 255 - 64 =
  // 191.
  struct Case {
    BYTE constant;
    COLORREF px0, px1, px2;
  } cases[] = {
      {255, kRed, kBlue, RGB(128, 0, 127)},
      {128, RGB(128, 0, 127), kBlue, RGB(64, 0, 191)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.constant));
    // A blend reads its target, so each case starts from an untouched blue canvas.
    Canvas dst(3, 1, 24, kBlue);
    ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 3, 1, src.dc(), 0, 0, 3, 1, BLENDFUNCTION{AC_SRC_OVER, 0, c.constant, AC_SRC_ALPHA}));
    EXPECT_TRUE(Near(dst.At(0, 0), c.px0));
    EXPECT_TRUE(Near(dst.At(1, 0), c.px1));
    // Two scalings, by the pixel's alpha and by the constant, can each round, hence the wider
    // tolerance.
    EXPECT_TRUE(Near(dst.At(2, 0), c.px2, 2));
  }
}

TEST(GdiAlphaBlend, WithoutSourceAlphaFlagTheAlphaByteIsIgnored) {
  Canvas src(1, 1, 32, kBlack), dst(1, 1, 24, kBlue);
  // Alpha 0 under a full green: if the alpha byte were honoured, the blue target would stay and
  // add up to cyan, so an exact green shows that it was not read.
  src.Put(0, 0, kGreen, 0);
  ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
  EXPECT_EQ(dst.At(0, 0), kGreen);
}

TEST(GdiAlphaBlend, StretchesAndRefusesBadRectangles) {
  Canvas src(1, 1, 24, kRed), dst(4, 4, 24, kWhite);
  // One source pixel fills the target columns and rows 1 and 2; (0, 0) and (3, 3) lie just outside
  // the rectangle on either side.
  ASSERT_TRUE(AlphaBlend(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
  EXPECT_EQ(dst.At(1, 1), kRed);
  EXPECT_EQ(dst.At(2, 2), kRed);
  EXPECT_EQ(dst.At(3, 3), kWhite);
  EXPECT_EQ(dst.At(0, 0), kWhite);

  Canvas fresh(4, 4, 24, kWhite);
  // Source rectangle beyond the source, negative sizes: refused, nothing drawn.
  EXPECT_FALSE(AlphaBlend(fresh.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
  // Unlike StretchBlt, which mirrors on a negative width, AlphaBlend has to refuse it.
  EXPECT_FALSE(AlphaBlend(fresh.dc(), 0, 0, -1, 1, src.dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
  EXPECT_FALSE(AlphaBlend(fresh.dc(), 0, 0, 1, 1, nullptr, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
  // The refused calls share one canvas, so a single count over all 16 pixels covers them together.
  EXPECT_EQ(fresh.CountNot(RECT{0, 0, 4, 4}, kWhite), 0);
}

TEST(GdiTransparentBlt, KeyColourLeavesTargetAlone) {
  Canvas src(3, 1, 24, kMagenta), dst(6, 2, 24, kWhite);
  src.Put(1, 0, kRed);
  // 3x1 -> 6x2: each source pixel covers 2x2.
  ASSERT_TRUE(TransparentBlt(dst.dc(), 0, 0, 6, 2, src.dc(), 0, 0, 3, 1, kMagenta));
  // Target column x takes source column x / 2: columns 0 and 1 fall on the key and stay white, 2
  // and 3 on red, 4 and 5 on the key again.
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(dst.At(0, y), kWhite);
    EXPECT_EQ(dst.At(1, y), kWhite);
    EXPECT_EQ(dst.At(2, y), kRed);
    EXPECT_EQ(dst.At(3, y), kRed);
    EXPECT_EQ(dst.At(4, y), kWhite);
    EXPECT_EQ(dst.At(5, y), kWhite);
  }
  // The key matches exactly: a colour one step away is copied.
  Canvas near(1, 1, 24, RGB(254, 0, 255)), dst2(1, 1, 24, kWhite);
  ASSERT_TRUE(TransparentBlt(dst2.dc(), 0, 0, 1, 1, near.dc(), 0, 0, 1, 1, kMagenta));
  EXPECT_EQ(dst2.At(0, 0), RGB(254, 0, 255));
  // The source rectangle is two pixels wide on a bitmap of one, which must fail just as it does
  // for AlphaBlend.
  EXPECT_FALSE(TransparentBlt(dst2.dc(), 0, 0, 1, 1, near.dc(), 0, 0, 2, 1, kMagenta));
}

TEST(GdiStretchBlt, ScalesByNearestPixelAndMirrors) {
  Canvas src(2, 2, 24);
  src.Put(0, 0, kRed);
  src.Put(1, 0, kGreen);
  src.Put(0, 1, kBlue);
  src.Put(1, 1, kBlack);
  Canvas big(4, 4, 24, kWhite);
  // At twice the size, pixel (x, y) comes from source (x / 2, y / 2): (3, 1) reads (1, 0), green,
  // and (0, 3) reads (0, 1), blue.
  ASSERT_TRUE(StretchBlt(big.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(big.At(0, 0), kRed);
  EXPECT_EQ(big.At(1, 1), kRed);
  EXPECT_EQ(big.At(2, 0), kGreen);
  EXPECT_EQ(big.At(3, 1), kGreen);
  EXPECT_EQ(big.At(0, 3), kBlue);
  EXPECT_EQ(big.At(3, 3), kBlack);

  Canvas small(1, 1, 24, kWhite);
  ASSERT_TRUE(StretchBlt(small.dc(), 0, 0, 1, 1, big.dc(), 0, 0, 4, 4, SRCCOPY));
  // Which source pixel survives the shrink is left open; it must be one of the four colours, since
  // an averaging filter would produce a mixture.
  COLORREF one = small.At(0, 0);
  EXPECT_TRUE(one == kRed || one == kGreen || one == kBlue || one == kBlack);

  // A negative width mirrors left and right.
  Canvas mirror(2, 2, 24, kWhite);
  // Starting at column 1 with width -2, the picture runs leftwards: source column 0 lands in
  // column 1 and source column 1 in column 0. Rows keep their order.
  ASSERT_TRUE(StretchBlt(mirror.dc(), 1, 0, -2, 2, src.dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(mirror.At(0, 0), kGreen);
  EXPECT_EQ(mirror.At(1, 0), kRed);
  EXPECT_EQ(mirror.At(0, 1), kBlack);
}

TEST(GdiStretchBlt, ALargeStretchShowsNothingBeyondTheSourceRectangle) {
  // Three bands of three columns: red, green, blue; the green band stretched
  // over 1913 pixels.
  Canvas src(9, 1, 24);
  for (int x = 0; x < 9; ++x) src.Put(x, 0, x < 3 ? kRed : x < 6 ? kGreen : kBlue);
  Canvas wide(1913, 1, 24, kWhite);
  ASSERT_TRUE(StretchBlt(wide.dc(), 0, 0, 1913, 1, src.dc(), 3, 0, 3, 1, SRCCOPY));
  // Each source column covers about 638 target pixels. The outermost ones are where a rounding
  // slip or a smoothing filter would pull in the red of column 2 or the blue of column 6, so both
  // ends are probed besides the middle.
  for (int x : {0, 1, 956, 1911, 1912}) EXPECT_EQ(wide.At(x, 0), kGreen) << x;
}

TEST(GdiBitBlt, OverlappingCopyInsideOneBitmap) {
  Canvas c(5, 1, 24);
  const COLORREF row[5] = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0), RGB(5, 0, 0)};
  for (int x = 0; x < 5; ++x) c.Put(x, 0, row[x]);
  // Source and target share columns 1 to 3. A plain left-to-right copy would read pixels it had
  // just overwritten and smear the first value along the row, giving 1 1 1 1 1 instead of 1 1 2 3
  // 4.
  ASSERT_TRUE(BitBlt(c.dc(), 1, 0, 4, 1, c.dc(), 0, 0, SRCCOPY));
  const COLORREF want[5] = {RGB(1, 0, 0), RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(c.At(x, 0), want[x]) << x;
}

TEST(GdiBitBlt, RasterOperations) {
  struct Case {
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {SRCCOPY, RGB(0xF0, 0x0F, 0xAA)},    {SRCAND, RGB(0x30, 0x0C, 0x00)},   {SRCPAINT, RGB(0xFC, 0x3F, 0xFF)},
      {SRCINVERT, RGB(0xCC, 0x33, 0xFF)},  {NOTSRCCOPY, RGB(0x0F, 0xF0, 0x55)}, {BLACKNESS, kBlack},
      {WHITENESS, kWhite},                 {DSTINVERT, RGB(0xC3, 0xC3, 0xAA)},
  };
  // The expected values are bitwise per channel. With source F0 and target 3C in red, SRCAND gives
  // 30, SRCPAINT FC and SRCINVERT CC; DSTINVERT ignores the source and turns 3C into C3. The
  // target is an operand, so it is made anew for each case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    Canvas src(1, 1, 24, RGB(0xF0, 0x0F, 0xAA)), dst(1, 1, 24, RGB(0x3C, 0x3C, 0x55));
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, c.rop));
    EXPECT_EQ(dst.At(0, 0), c.want);
  }
}

TEST(GdiClip, RegionsLimitEveryDrawing) {
  Canvas c(10, 10, 24, kWhite);
  // CombineRgn writes into an existing region, so the result handle is created first, empty.
  HRGN a = CreateRectRgn(0, 0, 3, 3), b = CreateRectRgn(6, 6, 9, 9), both = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(both, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(SelectClipRgn(c.dc(), both), COMPLEXREGION);
  // The DC keeps its own copy: changing the region afterwards changes nothing.
  SetRectRgn(both, 0, 0, 10, 10);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 10, 10};
  FillRect(c.dc(), &all, red);
  EXPECT_EQ(c.At(1, 1), kRed);
  EXPECT_EQ(c.At(7, 7), kRed);
  EXPECT_EQ(c.At(4, 4), kWhite);
  // Two squares of 3 x 3 make 18 pixels, because right and bottom edges are exclusive.
  EXPECT_EQ(c.CountNot(all, kWhite), 18);
  // GetPixel goes through the DC and answers CLR_INVALID outside the clip region, while Canvas::At
  // reads the same pixel from the bitmap and finds it white.
  EXPECT_EQ(GetPixel(c.dc(), 4, 4), CLR_INVALID);

  // Save, narrow, restore.
  int saved = SaveDC(c.dc());
  // Excluding the whole canvas leaves an empty clip, which makes it plain afterwards that
  // RestoreDC brought the two squares back.
  ExcludeClipRect(c.dc(), 0, 0, 10, 10);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc(), &box), NULLREGION);
  ASSERT_TRUE(RestoreDC(c.dc(), saved));
  EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
  // The clip box is the bounds of both squares together, from (0, 0) to (9, 9).
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.bottom, 9);

  // Clip rectangles are logical: the viewport origin moves them.
  SelectClipRgn(c.dc(), nullptr);
  // With the origin at x = 5, the logical clip pixel (0, 0) is device pixel (5, 0). The logical
  // fill from -5 to 5 spans the whole canvas, so only the clip confines it.
  SetViewportOrgEx(c.dc(), 5, 0, nullptr);
  IntersectClipRect(c.dc(), 0, 0, 1, 1);
  HBRUSH blue = CreateSolidBrush(kBlue);
  RECT logical{-5, 0, 5, 10};
  FillRect(c.dc(), &logical, blue);
  EXPECT_EQ(c.At(5, 0), kBlue);
  EXPECT_EQ(c.At(4, 4), kWhite);
  // The 18 red pixels from the first fill are still there; the clipped blue fill adds exactly one.
  EXPECT_EQ(c.CountNot(all, kWhite) - 18, 1);
  DeleteObject(red);
  DeleteObject(blue);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(both);
}

TEST(GdiSurfaceDc, DrawsAtItsOriginInsideItsRectangleOnly) {
  HBITMAP surface = velmar::gdi::CreateSurfaceBitmap(30, 30);
  RECT visible{10, 10, 20, 20};
  // Logical (0, 0) is surface pixel (10, 10), and the visible rectangle is given in surface
  // coordinates. So surface pixels 10 to 19 can be drawn on, and logical (10, 10), which is
  // surface (20, 20), is already outside.
  HDC dc = velmar::gdi::CreateSurfaceDC(surface, POINT{10, 10}, &visible);
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT big{-100, -100, 100, 100};
  FillRect(dc, &big, red);
  EXPECT_EQ(velmar::gdi::BitmapPixel(surface, 10, 10), kRed);
  EXPECT_EQ(velmar::gdi::BitmapPixel(surface, 19, 19), kRed);
  EXPECT_EQ(velmar::gdi::BitmapPixel(surface, 9, 9), kBlack);
  EXPECT_EQ(velmar::gdi::BitmapPixel(surface, 20, 20), kBlack);
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dc, 10, 10), CLR_INVALID);
  // A window's surface stays selected.
  HBITMAP other = CreateBitmap(2, 2, 1, 24, nullptr);
  // A null return means the selection was refused, so the DC still draws on its surface.
  EXPECT_EQ(SelectObject(dc, other), nullptr);
  DeleteObject(surface);  // the DC keeps the pixels alive
  // Drawing after the surface handle is deleted exercises the pixels the DC still holds; the DC
  // must therefore be deleted after this call.
  FillRect(dc, &big, red);
  DeleteDC(dc);
  DeleteObject(other);
  DeleteObject(red);
}
