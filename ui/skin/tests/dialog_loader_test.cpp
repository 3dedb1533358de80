// "CDialog": a dialog sized, centred and shaped by its skin picture, or
// placed by its rectangle keys without one; and a whole skinned dialog
// rendered as the user sees it.
#include <gtest/gtest.h>

#include "platform/controls/paint.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/surface.h"
#include "ui/skin/tests/skin_fixture.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

using skintest::CSkinnedDlg;
using skintest::PlaceOf;
using skintest::SkinTest;

namespace {

const COLORREF kMagenta = RGB(255, 0, 255);

// Returns the window region as rectangles, in window coordinates. An empty vector means the window
// has no region and is plainly rectangular, which differs from a region that covers the whole
// window.
std::vector<CRect> ShapeOf(CWnd& window) {
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. The
  // copy belongs to this function, which deletes it on both paths.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  std::vector<CRect> rects;
  if (GetWindowRgn(window.GetSafeHwnd(), shape) != ERROR)
    for (const RECT& r : velmar::gdi::RegionRects(shape)) rects.emplace_back(r);
  DeleteObject(shape);
  return rects;
}

RECT WorkArea() {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The halved difference is truncated: width 101 in a work area 1920 wide starts 909 pixels from
// its left edge. A size larger than the work area gives a start outside it.
CRect Centred(int width, int height) {
  RECT work = WorkArea();
  int x = work.left + (work.right - work.left - width) / 2, y = work.top + (work.bottom - work.top - height) / 2;
  return CRect(x, y, x + width, y + height);
}

class DialogLoaderTest : public SkinTest {};

}  // namespace

TEST_F(DialogLoaderTest, APictureGivesTheDialogItsSizePlaceAndShape) {
  // 6 x 3: magenta left out; the first column of the last row is opaque.
  const char* rows[] = {"M..M..", "......", ".MM.MM"};
  skintest::WritePicture(Path("SKIN/TEST/shape.png"), 6, 3,
                         [&](int x, int y) { return rows[y][x] == 'M' ? kMagenta : RGB(40, 80, 120); });
  WriteSkin("[S]\nDLG.IMAGE=shape.png\n[Flat]\nFROM_MAX=1\nDLG.IMAGE=shape.png\n");
  CSkinnedDlg* dialog = MakeDialog({10, 10, 100, 100});
  ASSERT_NE(dialog, nullptr);
  dialog->LoadCtrlProperty(dialog, u"CDialog", u"S", u"DLG");
  CRect place;
  dialog->GetWindowRect(&place);
  EXPECT_EQ(place, Centred(6, 3));
  // Right and bottom edges are exclusive. Row 0, "M..M..", leaves columns 1-2 and 4-5; row 1 is
  // whole; row 2, ".MM.MM", leaves columns 0 and 3. The vectors are compared in order, rows from
  // the top and spans from the left.
  std::vector<CRect> expected = {{1, 0, 3, 1}, {4, 0, 6, 1}, {0, 1, 6, 2}, {0, 2, 1, 3}, {3, 2, 4, 3}};
  EXPECT_EQ(ShapeOf(*dialog), expected);
  EXPECT_TRUE(dialog->IsWindowVisible());

  // "FROM_MAX" in the section: sized and centred, but rectangular.
  CSkinnedDlg* flat = MakeDialog({10, 10, 100, 100});
  ASSERT_NE(flat, nullptr);
  flat->LoadCtrlProperty(flat, u"CDialog", u"Flat", u"DLG");
  flat->GetWindowRect(&place);
  EXPECT_EQ(place.Size(), CSize(6, 3));
  EXPECT_TRUE(ShapeOf(*flat).empty());
}

TEST_F(DialogLoaderTest, TheShapeOfAPictureWithAlphaLeavesOutWhatIsClear) {
  skintest::WritePicture(
      Path("SKIN/TEST/round.png"), 4, 2, [](int x, int) { return x == 3 ? kMagenta : RGB(0, 0, 255); },
      [](int x, int) { return x == 0 ? 0 : x == 1 ? 128 : 255; });
  WriteSkin("[S]\nDLG.IMAGE=round.png\n");
  CSkinnedDlg* dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->LoadCtrlProperty(dialog, u"CDialog", u"S", u"DLG");
  // Column 0 is dropped for its zero alpha and column 3 for being magenta though opaque. Column 1
  // stays at alpha 128, so partly clear pixels belong to the shape. Both rows are alike and merge
  // into one rectangle.
  std::vector<CRect> expected = {{1, 0, 3, 2}};
  EXPECT_EQ(ShapeOf(*dialog), expected);
}

TEST_F(DialogLoaderTest, TheMaximisedVariantTakesTheMaximisedSize) {
  skintest::WriteFlat(Path("SKIN/TEST/back.png"), 20, 10, RGB(10, 20, 30));
  WriteSkin("[S]\nDLG.IMAGE=back.png\nDLG.MAX=1\n");
  CSkinnedDlg* dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->LoadCtrlProperty(dialog, u"CDialog", u"S", u"DLG");
  const int w = GetSystemMetrics(SM_CXMAXIMIZED), h = GetSystemMetrics(SM_CYMAXIMIZED);
  CRect place;
  dialog->GetWindowRect(&place);
  EXPECT_EQ(place, Centred(w, h));
  // The region exists here and spans the maximised size, not the picture's 20 x 10. An empty
  // vector would mean that no region was set.
  std::vector<CRect> whole = {{0, 0, w, h}};
  EXPECT_EQ(ShapeOf(*dialog), whole);
}

TEST_F(DialogLoaderTest, WithoutAPictureTheRectangleKeysPlaceTheDialog) {
  struct Case {
    const char* keys;
    CRect before, after;
  } cases[] = {
      {"DLG.X=30\nDLG.Y=40\nDLG.W=200\nDLG.H=100\n", {0, 0, 50, 50}, {30, 40, 230, 140}},
      // -1, -1 (and no position): the size alone.
      {"DLG.W=200\nDLG.H=100\n", {15, 25, 65, 75}, {15, 25, 215, 125}},
      // No size: nothing at all.
      {"DLG.X=30\nDLG.Y=40\nDLG.W=0\nDLG.H=100\n", {15, 25, 65, 75}, {15, 25, 65, 75}},
      {"DLG.IMAGE=missing.png\nDLG.X=1\nDLG.Y=2\n", {15, 25, 65, 75}, {15, 25, 65, 75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteSkin(std::string("[S]\n") + c.keys);
    for (bool visible : {true, false}) {
      // A fresh dialog for each pass, so that neither the place nor the visibility left by the
      // previous load can satisfy the checks.
      CSkinnedDlg* dialog = MakeDialog(c.before, {}, WS_POPUP | (visible ? WS_VISIBLE : 0));
      ASSERT_NE(dialog, nullptr);
      dialog->LoadCtrlProperty(dialog, u"CDialog", u"S", u"DLG");
      CRect place;
      dialog->GetWindowRect(&place);
      EXPECT_EQ(place, c.after);
      // Placing never changes whether it shows.
      EXPECT_EQ(dialog->IsWindowVisible() != FALSE, visible);
      EXPECT_TRUE(ShapeOf(*dialog).empty());
    }
  }
}

// The same keys are loaded into a child and into a dialog without a parent, since the window
// decides what it is centred on. Odd sizes make the rounding visible.
TEST_F(DialogLoaderTest, CentringTakesTheParentsClientAreaOrTheWorkArea) {
  WriteSkin("[S]\nDLG.W=101\nDLG.H=51\nDLG.CENTER=1\n");
  CSkinnedDlg* owner = MakeDialog({100, 100, 500, 400});
  ASSERT_NE(owner, nullptr);
  CSkinnedDlg child;
  velmar::DialogTemplate t;
  t.id = 38690;
  t.rect = {0, 0, 10, 10};
  t.style = WS_CHILD | WS_VISIBLE;
  // Create looks the template up by its id, so it has to be registered first.
  velmar::RegisterDialogTemplate(t);
  ASSERT_TRUE(child.Create(t.id, owner));
  child.LoadCtrlProperty(&child, u"CDialog", u"S", u"DLG");
  // Relative to the owner's 400 x 300 client area. Half the size is taken from half the area: 200
  // - 50 = 150, where halving the difference, (400 - 101) / 2, would give 149. The work area case
  // below does halve the difference, through Centred.
  EXPECT_EQ(PlaceOf(child), CRect(200 - 50, 150 - 25, 200 - 50 + 101, 150 - 25 + 51));
  // The child is a local object, so its window is destroyed while both it and the owner still
  // exist.
  child.DestroyWindow();

  CSkinnedDlg* alone = MakeDialog({0, 0, 10, 10});
  ASSERT_NE(alone, nullptr);
  alone->LoadCtrlProperty(alone, u"CDialog", u"S", u"DLG");
  CRect place;
  alone->GetWindowRect(&place);
  EXPECT_EQ(place, Centred(101, 51));
}

TEST_F(DialogLoaderTest, ASkinnedDialogLooksAsItsSkinSays) {
  // A rounded panel with a title label, a picture button, a transparent
  // picture and a list of icons: rendered and kept as a PNG.
  const COLORREF panel = RGB(236, 240, 245), band = RGB(52, 101, 164);
  skintest::WritePicture(Path("SKIN/TEST/panel.png"), 240, 120, [&](int x, int y) {
    // The corners are 3 x 3 squares: columns 0-2 and 237-239 in rows 0-2 and 117-119. Magenta
    // keeps them out of the dialog's shape.
    bool corner = (x < 3 || x > 236) && (y < 3 || y > 116);
    return corner ? kMagenta : y < 24 ? band : panel;
  });
  // Four frames of 64 x 24 stacked downwards; y / 24 picks the frame, so rows 0-23 are the normal
  // one.
  skintest::WritePicture(Path("SKIN/TEST/ok.png"), 64, 96, [](int, int y) {
    const COLORREF frames[] = {RGB(78, 154, 6), RGB(160, 160, 160), RGB(115, 210, 22), RGB(52, 101, 0)};
    return frames[y / 24];
  });
  // Diagonal magenta lines: (0, 0) is left out and (2, 0) is red, the two pixels probed at the
  // end.
  skintest::WritePicture(Path("SKIN/TEST/mark.png"), 16, 16,
                         [](int x, int y) { return (x + y) % 4 == 0 ? kMagenta : RGB(204, 0, 0); });
  WriteSkin(
      "[S]\nDLG.IMAGE=panel.png\nDLG.MAX=0\n"
      "TITLE.X=8\nTITLE.Y=4\nTITLE.W=200\nTITLE.H=16\nTITLE.FONT.HEIGHT=-13\nTITLE.FONT.WEIGHT=700\n"
      "TITLE.FONT.COLOR=16777215\nTITLE.FONT.ALIGN=Left\n"
      "OK.X=160\nOK.Y=84\nOK.IMAGE=ok.png\nOK.FONT.COLOR=255,255,255,255\n"
      "MARK.X=16\nMARK.Y=40\nMARK.W=32\nMARK.H=32\nMARK.IMAGE=mark.png\n");
  CSkinnedDlg* dialog = MakeDialog({0, 0, 300, 200});
  ASSERT_NE(dialog, nullptr);
  CColorStatic title;
  CButtonST ok;
  CTransparentImage mark;
  // The controls start as 1 x 1 without text; their places come from the skin keys when
  // LoadCtrlProperty runs, so they must have windows before that.
  ASSERT_TRUE(title.Create(u"", WS_CHILD | WS_VISIBLE, {0, 0, 1, 1}, dialog, 1));
  ASSERT_TRUE(ok.Create(u"", WS_CHILD | WS_VISIBLE, {0, 0, 1, 1}, dialog, 2));
  ASSERT_TRUE(mark.Create(u"", WS_CHILD | WS_VISIBLE, {0, 0, 1, 1}, dialog, 3));
  // The shape from the picture, then the picture as the background.
  dialog->LoadCtrlProperty(dialog, u"CDialog", u"S", u"DLG");
  dialog->LoadDialogImage(dialog, u"S", u"DLG");
  dialog->LoadCtrlProperty(&title, u"CColorStatic", u"S", u"TITLE");
  dialog->LoadCtrlProperty(&ok, u"CButtonST", u"S", u"OK");
  dialog->LoadCtrlProperty(&mark, u"CTransparentImage", u"S", u"MARK");
  title.SetText(u"Skinned dialog");
  ok.SetWindowText(u"OK");
  dialog->Invalidate(TRUE);

  const std::string png = (velmar::test::TempRoot() / "skinned-dialog.png").string();
  ASSERT_TRUE(velmar::RenderWindowToPng(dialog->GetSafeHwnd(), png));
  CImage shot;
  // The checks read the saved file back, so they cover what was written as well as what was drawn.
  ASSERT_TRUE(SUCCEEDED(shot.Load(velmar::Utf8ToUtf16(png).c_str())));
  EXPECT_EQ(shot.GetWidth(), 240);
  EXPECT_EQ(shot.GetHeight(), 120);
  EXPECT_EQ(velmar::gdi::BitmapAlpha(shot, 0, 0), 0);  // the rounded corner is outside the shape
  EXPECT_EQ(shot.GetPixel(120, 60), panel);
  // Row 2 is within the corner rows, but column 230 lies left of the corner square that starts at
  // 237, so the band shows.
  EXPECT_EQ(shot.GetPixel(230, 2), band);
  EXPECT_EQ(shot.GetPixel(161, 85), RGB(78, 154, 6));  // the button's normal frame
  EXPECT_EQ(shot.GetPixel(16 + 2, 40 + 0), RGB(204, 0, 0));
  EXPECT_EQ(shot.GetPixel(16, 40), panel);  // the mark's magenta is left out
  int white = 0;  // the title's letters
  // The scan stays inside the title's rectangle, over the band, whose colour is not white.
  // Smoothed letter edges are not pure white and don't count, so the test asks for a low minimum
  // instead of an exact number.
  for (int y = 4; y < 20; ++y)
    for (int x = 8; x < 120; ++x) white += shot.GetPixel(x, y) == RGB(255, 255, 255);
  EXPECT_GT(white, 20);
}
