// LoadDialogImage: the dialog's background copied or stretched by nine
// pieces into the caller's image, logos blended onto the maximised variant,
// and the dialog sized to it and centred on the work area.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/surface.h"
#include "ui/skin/tests/skin_fixture.h"
#include "ui/toolkit/SkinLibraries.h"

using skintest::CSkinnedDlg;
using skintest::SkinTest;

namespace {

const COLORREF kPiece[9] = {RGB(200, 0, 0),   RGB(0, 200, 0),   RGB(0, 0, 200),   RGB(200, 200, 0), RGB(0, 200, 200),
                            RGB(200, 0, 200), RGB(90, 90, 90),  RGB(250, 150, 50), RGB(50, 150, 250)};

RECT WorkArea() {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

class DialogImageTest : public SkinTest {
 protected:
  void SetUp() override {
    HMODULE library = LoadLibraryW(toolkit::kThemeLoaderFile);
    ASSERT_NE(library, nullptr) << LastLoadError();
    load_ = reinterpret_cast<PFN_LoadDialogImage>(GetProcAddress(library, toolkit::kLoadDialogImage));
    ASSERT_NE(load_, nullptr);
    dialog_ = MakeDialog({0, 0, 50, 40});
    ASSERT_NE(dialog_, nullptr);
  }
  // The background into a fresh image, as the toolkit asks for it.
  void Load(CImage& out, const char16_t* section = u"S") { load_(dialog_, section, u"BG", &out); }
  CRect Place() {
    CRect place;
    dialog_->GetWindowRect(&place);
    return place;
  }
  // A 9 x 9 picture of nine 3 x 3 pieces, each one colour.
  void WritePieces(const std::string& name) {
    skintest::WritePicture(Path("SKIN/TEST/" + name), 9, 9, [](int x, int y) { return kPiece[(y / 3) * 3 + x / 3]; });
  }
  PFN_LoadDialogImage load_ = nullptr;
  CSkinnedDlg* dialog_ = nullptr;
};

int MaxWidth() { return GetSystemMetrics(SM_CXMAXIMIZED) - 9; }
int MaxHeight() { return GetSystemMetrics(SM_CYMAXIMIZED) - 9; }

}  // namespace

TEST_F(DialogImageTest, WithoutMaxTheBackgroundIsAnExactCopyAndTheDialogIsCentred) {
  WritePieces("pieces.png");
  WriteSkin("[S]\nBG.IMAGE=pieces.png\nBG.FRAME_LEFT=3\n");
  CImage out;
  Load(out);
  ASSERT_FALSE(out.IsNull());
  ASSERT_EQ(out.GetWidth(), 9);
  ASSERT_EQ(out.GetHeight(), 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(out.GetPixel(x, y), kPiece[(y / 3) * 3 + x / 3]) << x << "," << y;
  RECT work = WorkArea();
  const int x = work.left + (work.right - work.left - 9) / 2, y = work.top + (work.bottom - work.top - 9) / 2;
  EXPECT_EQ(Place(), CRect(x, y, x + 9, y + 9));
  // The shape is not this call's business.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(dialog_->GetSafeHwnd(), shape), ERROR);
  DeleteObject(shape);
}

TEST_F(DialogImageTest, MaxWithoutMarginsStretchesTheWholePicture) {
  WritePieces("pieces.png");
  WriteSkin("[S]\nBG.IMAGE=pieces.png\nBG.MAX=1\n");
  CImage out;
  Load(out);
  ASSERT_FALSE(out.IsNull());
  const int W = MaxWidth(), H = MaxHeight();
  ASSERT_EQ(out.GetWidth(), W);
  ASSERT_EQ(out.GetHeight(), H);
  EXPECT_EQ(out.GetPixel(0, 0), kPiece[0]);
  EXPECT_EQ(out.GetPixel(W / 2, H / 2), kPiece[4]);
  EXPECT_EQ(out.GetPixel(W - 1, H - 1), kPiece[8]);
  EXPECT_EQ(out.GetPixel(W / 3 - 2, 0), kPiece[0]);  // the first third is the first piece, stretched
  EXPECT_EQ(out.GetPixel(W - W / 3 + 2, H / 2), kPiece[5]);
  EXPECT_EQ(Place().Size(), CSize(W, H));
}

TEST_F(DialogImageTest, NinePiecesKeepTheCornersAndStretchTheRest) {
  WritePieces("pieces.png");
  WriteSkin("[S]\nBG.IMAGE=pieces.png\nBG.MAX=1\nBG.FRAME_LEFT=3\nBG.FRAME_TOP=3\nBG.FRAME_RIGHT=3\n"
            "BG.FRAME_BOTTOM=3\n[Wide]\nBG.IMAGE=pieces.png\nBG.MAX=1\nBG.FRAME_LEFT=8\nBG.FRAME_RIGHT=8\n");
  CImage out;
  Load(out);
  ASSERT_FALSE(out.IsNull());
  const int W = out.GetWidth(), H = out.GetHeight();
  struct Probe {
    int x, y, piece;
  } probes[] = {
      {0, 0, 0},         {2, 2, 0},         {3, 3, 4},        {W / 2, 1, 1},         {W - 3, 0, 2}, {W - 4, 0, 1},
      {W - 1, 2, 2},     {0, H / 2, 3},     {W / 2, H / 2, 4}, {W - 1, H / 2, 5},   {0, H - 3, 6}, {2, H - 1, 6},
      {W / 2, H - 1, 7}, {W - 3, H - 3, 8}, {W - 1, H - 1, 8}, {W - 4, H - 4, 4},
  };
  for (const Probe& p : probes) EXPECT_EQ(out.GetPixel(p.x, p.y), kPiece[p.piece]) << p.x << "," << p.y;

  // Margins wider than the picture are cut to it instead of mirroring the centre.
  CImage wide;
  Load(wide, u"Wide");
  ASSERT_FALSE(wide.IsNull());
  // Left 8 of 9 columns as they are, the last column stretched over the right 8.
  EXPECT_EQ(wide.GetPixel(0, 0), kPiece[0]);
  EXPECT_EQ(wide.GetPixel(5, 0), kPiece[1]);
  EXPECT_EQ(wide.GetPixel(7, H - 1), kPiece[8]);
  for (int x = W - 8; x < W; ++x) EXPECT_EQ(wide.GetPixel(x, 0), kPiece[2]) << x;
}

TEST_F(DialogImageTest, LogosAreBlendedWhereTheyAreAlignedAndAlignmentCarriesOver) {
  skintest::WriteFlat(Path("SKIN/TEST/back.png"), 4, 4, RGB(255, 255, 255));
  // The folder, the file and the pictures are named in other cases than the skin names them.
  skintest::WriteFlat(Path("SKIN/TEST/Logo/One.png"), 10, 6, RGB(255, 0, 0));
  skintest::WriteFlat(Path("SKIN/TEST/Logo/two.png"), 8, 4, RGB(0, 0, 255));
  WriteSkin("[S]\nBG.IMAGE=back.png\nBG.MAX=1\n");
  // The first logo says Right and Bottom; the second says nothing of its
  // own and is aligned the same, 20 pixels higher; a third is missing.
  WriteSkin("[S]\nLOGO_TOTAL=3\nUI_LOGO_1.IMAGE=one.png\nUI_LOGO_1.X.Align=Right\nUI_LOGO_1.Y.Align=Bottom\n"
            "UI_LOGO_1.X.Offset=-5\nUI_LOGO_2.IMAGE=two.png\nUI_LOGO_2.Y.Offset=-20\nUI_LOGO_3.IMAGE=gone.png\n"
            "[Centre]\nLOGO_TOTAL=1\nUI_LOGO_1.IMAGE=one.png\nUI_LOGO_1.X.Offset=3\n",
            "SKIN/TEST/Logo/config.ini");
  CImage out;
  Load(out);
  ASSERT_FALSE(out.IsNull());
  const int W = out.GetWidth(), H = out.GetHeight();
  EXPECT_EQ(out.GetPixel(W - 5 - 10, H - 6), RGB(255, 0, 0));  // first: right, bottom, 5 left
  EXPECT_EQ(out.GetPixel(W - 5 - 1, H - 1), RGB(255, 0, 0));
  EXPECT_EQ(out.GetPixel(W - 5, H - 1), RGB(255, 255, 255));
  EXPECT_EQ(out.GetPixel(W - 8, H - 20 - 4), RGB(0, 0, 255));  // second: right and bottom too
  EXPECT_EQ(out.GetPixel(W - 1, H - 20 - 1), RGB(0, 0, 255));
  EXPECT_EQ(out.GetPixel(W - 9, H - 20 - 1), RGB(255, 255, 255));

  // Without alignment: centred, offsets added.
  WriteSkin("[Centre]\nBG.IMAGE=back.png\nBG.MAX=1\n");
  CImage centred;
  Load(centred, u"Centre");
  const int x = (W - 10) / 2 + 3, y = (H - 6) / 2;
  EXPECT_EQ(centred.GetPixel(x, y), RGB(255, 0, 0));
  EXPECT_EQ(centred.GetPixel(x + 9, y + 5), RGB(255, 0, 0));
  EXPECT_EQ(centred.GetPixel(x - 1, y), RGB(255, 255, 255));
  EXPECT_EQ(centred.GetPixel(x + 10, y), RGB(255, 255, 255));
}

TEST_F(DialogImageTest, AHalfClearLogoPixelBlendsByTheFormula) {
  const COLORREF back = RGB(100, 150, 200), ink = RGB(255, 40, 0);
  skintest::WriteFlat(Path("SKIN/TEST/back.png"), 4, 4, back);
  skintest::WritePicture(Path("SKIN/TEST/logo/half.png"), 2, 1, [&](int, int) { return ink; },
                         [](int x, int) { return x == 0 ? 128 : 255; });
  WriteSkin("[S]\nBG.IMAGE=back.png\nBG.MAX=1\n[Faint]\nBG.IMAGE=back.png\nBG.MAX=1\n");
  WriteSkin("[S]\nLOGO_TOTAL=1\nUI_LOGO_1.IMAGE=half.png\nUI_LOGO_1.X.Align=Left\nUI_LOGO_1.Y.Align=Top\n"
            "[Faint]\nLOGO_TOTAL=1\nUI_LOGO_1.IMAGE=half.png\nUI_LOGO_1.X.Align=Left\nUI_LOGO_1.Y.Align=Top\n"
            "UI_LOGO_1.ALPHA=128\n",
            "SKIN/TEST/logo/Config.ini");
  // Source over with premultiplied colour: out = src * a + dst * (1 - alpha * a),
  // a the logo's constant opacity.
  auto expected = [](int src, int alpha, int dst, int opacity) {
    double a = opacity / 255.0;
    double premultiplied = std::floor(src * alpha / 255.0 + 0.5);
    return premultiplied * a + dst * (1 - alpha / 255.0 * a);
  };
  for (const char16_t* section : {u"S", u"Faint"}) {
    SCOPED_TRACE(velmar::Utf16ToUtf8(section));
    const int opacity = std::u16string(section) == u"S" ? 255 : 128;
    CImage out;
    Load(out, section);
    ASSERT_FALSE(out.IsNull());
    for (int x : {0, 1}) {
      const int alpha = x == 0 ? 128 : 255;
      COLORREF got = out.GetPixel(x, 0);
      EXPECT_NEAR(GetRValue(got), expected(GetRValue(ink), alpha, GetRValue(back), opacity), 1.0) << x;
      EXPECT_NEAR(GetGValue(got), expected(GetGValue(ink), alpha, GetGValue(back), opacity), 1.0) << x;
      EXPECT_NEAR(GetBValue(got), expected(GetBValue(ink), alpha, GetBValue(back), opacity), 1.0) << x;
    }
  }
}

TEST_F(DialogImageTest, NoLogoIsReadWithoutATotalAndAHugeTotalEndsAtTheEntries) {
  skintest::WriteFlat(Path("SKIN/TEST/back.png"), 4, 4, RGB(255, 255, 255));
  skintest::WriteFlat(Path("SKIN/TEST/logo/one.png"), 10, 6, RGB(255, 0, 0));
  WriteSkin("[S]\nBG.IMAGE=back.png\nBG.MAX=1\n[Huge]\nBG.IMAGE=back.png\nBG.MAX=1\n");
  WriteSkin("[S]\nUI_LOGO_1.IMAGE=one.png\n[Huge]\nLOGO_TOTAL=2147483647\nUI_LOGO_2.IMAGE=one.png\n",
            "SKIN/TEST/logo/Config.ini");
  CImage out;
  Load(out);
  ASSERT_FALSE(out.IsNull());
  const int W = out.GetWidth(), H = out.GetHeight();
  EXPECT_EQ(out.GetPixel(W / 2, H / 2), RGB(255, 255, 255));

  CImage huge;
  Load(huge, u"Huge");
  ASSERT_FALSE(huge.IsNull());
  EXPECT_EQ(huge.GetPixel(W / 2, H / 2), RGB(255, 0, 0));
}

TEST_F(DialogImageTest, WithoutAPictureOrAnImageItIsTheDialogLoader) {
  skintest::WritePicture(Path("SKIN/TEST/shape.png"), 4, 2,
                         [](int x, int) { return x == 0 ? RGB(255, 0, 255) : RGB(10, 10, 10); });
  WriteSkin("[S]\nBG.IMAGE=shape.png\n[None]\nBG.IMAGE=gone.png\nBG.X=10\nBG.Y=20\nBG.W=30\nBG.H=40\n");
  // A null image: the dialog loader, which shapes the dialog.
  load_(dialog_, u"S", u"BG", nullptr);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(dialog_->GetSafeHwnd(), shape), ERROR);
  std::vector<RECT> rects = velmar::gdi::RegionRects(shape);
  DeleteObject(shape);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(CRect(rects[0]), CRect(1, 0, 4, 2));

  // No picture: placed by the rectangle keys, the image stays empty.
  CImage out;
  Load(out, u"None");
  EXPECT_TRUE(out.IsNull());
  EXPECT_EQ(Place(), CRect(10, 20, 40, 60));

  // A null window does nothing.
  load_(nullptr, u"S", u"BG", &out);
  EXPECT_TRUE(out.IsNull());
}
