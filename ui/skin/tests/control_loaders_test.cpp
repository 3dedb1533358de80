// What each class name applies to a control: the common placement, the
// picture button, the transparent picture, the image list, the coloured
// label, the sortable list, the link label and the fonts the loader makes.
#include <gtest/gtest.h>

#include <string>

#include "platform/controls/afxctl.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/imagelist.h"
#include "platform/gdi/surface.h"
#include "ui/skin/LinkStatic.h"
#include "ui/skin/tests/skin_fixture.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/SortListCtrl.h"

using skintest::CSkinnedDlg;
using skintest::PlaceOf;
using skintest::SkinTest;

namespace {

// Shared by the controls of all tests; the loader is handed the control object itself, not its id.
constexpr UINT kControl = 1001;

// A picture button whose settings the test can read.
class CProbeButton : public CButtonST {
 public:
  Gdiplus::Color Color() const { return m_crText; }
  std::u16string Face() const { return m_szFontName; }
  int Size() const { return m_nFontSize; }
};

// Records what the loader passes for the three states, in the order normal, hover, click, and does
// not call the base, so nothing is applied to the link. The colours start at 1 so that a 0 passed
// by the loader can be told from a call that never came.
class CProbeLink : public CLinkStatic {
 public:
  void SetStateStyles(COLORREF normal, const LOGFONTW& normalFont, COLORREF hover, const LOGFONTW& hoverFont,
                      COLORREF click, const LOGFONTW& clickFont) override {
    colors[0] = normal;
    colors[1] = hover;
    colors[2] = click;
    fonts[0] = normalFont;
    fonts[1] = hoverFont;
    fonts[2] = clickFont;
  }
  COLORREF colors[3] = {1, 1, 1};
  LOGFONTW fonts[3] = {};
};

HFONT FontOf(CWnd& window) { return reinterpret_cast<HFONT>(window.SendMessage(WM_GETFONT)); }

// The record is zeroed first, so a handle that cannot be described gives zero fields instead of
// leftover stack contents.
LOGFONTW Describe(HFONT font) {
  LOGFONTW lf{};
  GetObjectW(font, sizeof lf, &lf);
  return lf;
}

// Gives each test a fresh dialog and helpers to put controls on it. Controls made by Plain stay in
// owned_ until the fixture goes, so a test may destroy their windows early and still use the
// objects.
class ControlLoaderTest : public SkinTest {
 protected:
  void SetUp() override {
    dialog_ = MakeDialog();
    // A fatal failure here keeps the test body from running, so the tests use dialog_ without
    // checking it.
    ASSERT_NE(dialog_, nullptr);
  }
  // The default rectangle is 50 wide and 20 high at (10, 20); expected places in the tests count
  // on these numbers for what the skin leaves out.
  CWnd* Plain(DWORD style = WS_CHILD | WS_VISIBLE, RECT rect = {10, 20, 60, 40}) {
    auto* control = new CWnd;
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(control->Create(u"Static", u"text", style, rect, dialog_, kControl));
    owned_.emplace_back(control);
    return control;
  }
  void Load(CWnd* control, const char16_t* className, const char16_t* key = u"K") {
    dialog_->LoadCtrlProperty(control, className, u"S", key);
  }
  CSkinnedDlg* dialog_ = nullptr;
  std::vector<std::unique_ptr<CWnd>> owned_;
};

}  // namespace

// ---------------------------------------------------------------- placement

TEST_F(ControlLoaderTest, CommonPlacementTakesTheKeysThatArePresent) {
  // The skin gives a corner and a size, the expected place gives edges: X=5 with W=70 ends at 75,
  // Y=6 with H=25 at 31. VISIABLE shows at 1, hides at 0 and changes nothing at 2, which is why 2
  // is tried on both a hidden and a visible control. ENABLE=0 disables, but ENABLE=1 leaves a
  // disabled control disabled.
  struct Case {
    const char* keys;
    const char16_t* className;
    DWORD style;  // WS_VISIBLE and WS_DISABLED before
    CRect place;
    bool visible, enabled;
  } cases[] = {
      {"K.X=5\nK.Y=6\nK.W=70\nK.H=25\n", u"CStatic", WS_VISIBLE, {5, 6, 75, 31}, true, true},
      // No entry at all: the control stays as the template made it.
      {"", u"CStatic", WS_VISIBLE, {10, 20, 60, 40}, true, true},
      {"", u"CEdit", 0, {10, 20, 60, 40}, false, true},
      {"", u"CSliderCtrlST", WS_DISABLED | WS_VISIBLE, {10, 20, 60, 40}, true, false},
      // Some keys: the missing ones keep the control's own values.
      {"K.X=0\nK.W=100\n", u"CStatic", WS_VISIBLE, {0, 20, 100, 40}, true, true},
      {"K.H=5\n", u"CAnimateCtrl", WS_VISIBLE, {10, 20, 60, 25}, true, true},
      {"K.VISIABLE=0\n", u"CStatic", WS_VISIBLE, {10, 20, 60, 40}, false, true},
      {"K.VISIABLE=1\n", u"CStatic", 0, {10, 20, 60, 40}, true, true},
      {"K.VISIABLE=2\n", u"CStatic", 0, {10, 20, 60, 40}, false, true},
      {"K.VISIABLE=2\n", u"CStatic", WS_VISIBLE, {10, 20, 60, 40}, true, true},
      {"K.ENABLE=0\n", u"CStatic", WS_VISIBLE, {10, 20, 60, 40}, true, false},
      {"K.ENABLE=1\n", u"CStatic", WS_DISABLED | WS_VISIBLE, {10, 20, 60, 40}, true, false},
      // Class names compare exactly: "cdialog" is a control like any other.
      {"K.X=1\nK.Y=2\nK.W=3\nK.H=4\nK.VISIABLE=0\n", u"cdialog", WS_VISIBLE, {1, 2, 4, 6}, false, true},
      {"K.X=1\nK.Y=2\nK.W=3\nK.H=4\n", u"SomethingElse", WS_VISIBLE, {1, 2, 4, 6}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " / " + velmar::Utf16ToUtf8(c.className));
    // The second section holds the same key with another value: a control that lands at 99 was
    // read from the wrong section. Writing the file anew for each case works because the loader
    // reads it again at every call.
    WriteSkin(std::string("[S]\n") + c.keys + "[Other]\nK.X=99\n");
    CWnd* control = Plain(WS_CHILD | c.style);
    Load(control, c.className);
    EXPECT_EQ(PlaceOf(*control), c.place);
    EXPECT_EQ(control->IsWindowVisible() != FALSE, c.visible);
    EXPECT_EQ(control->IsWindowEnabled() != FALSE, c.enabled);
    // Only the window goes here, so the next case starts without an older control under the same
    // id; the object stays in owned_.
    control->DestroyWindow();
  }
}

TEST_F(ControlLoaderTest, NullArgumentsReadNothing) {
  WriteSkin("[S]\nK.X=5\nK.Y=6\nK.W=70\nK.H=25\n");
  CWnd* control = Plain();
  // A null control, section or key has to be survived; the last call of the four is the one that
  // places the control, at 5 + 70 = 75 and 6 + 25 = 31.
  Load(nullptr, u"CStatic");
  dialog_->LoadCtrlProperty(control, u"CStatic", nullptr, u"K");
  dialog_->LoadCtrlProperty(control, u"CStatic", u"S", nullptr);
  dialog_->LoadCtrlProperty(control, nullptr, u"S", u"K");  // no class name: the common placement
  EXPECT_EQ(PlaceOf(*control), CRect(5, 6, 75, 31));
}

// ----------------------------------------------------------- picture button

TEST_F(ControlLoaderTest, APictureButtonTakesItsStripFontAndColour) {
  // Four stacked frames of 80 x 24.
  skintest::WritePicture(Path("SKIN/TEST/buttons/ok.png"), 80, 96,
                         [](int, int y) { return y < 24 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  // W and H are set to 200 x 100 so that they differ from the picture. The strip is 96 high with
  // four frames, so the button must become 80 x 24, ending at 30 + 80 = 110 and 40 + 24 = 64.
  WriteSkin("[S]\nK.X=30\nK.Y=40\nK.W=200\nK.H=100\nK.IMAGE=buttons\\ok.png\nK.FONT.NAME=DejaVu Serif\n"
            "K.FONT.SIZE=12\nK.FONT.COLOR=255,0,0\n");
  CProbeButton button;
  // Starts as a plain push button with a caption, so the checks below show that the loader itself
  // made it owner-drawn and removed the text.
  ASSERT_TRUE(button.Create(u"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, {1, 1, 20, 20}, dialog_, kControl));
  Load(&button, u"CButtonST");
  EXPECT_EQ(PlaceOf(button), CRect(30, 40, 110, 64));  // one frame, the corner from the skin
  EXPECT_EQ(button.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
  EXPECT_EQ(button.GetWindowTextLength(), 0);
  EXPECT_EQ(button.Face(), u"DejaVu Serif");
  EXPECT_EQ(button.Size(), 12);
  EXPECT_EQ(button.Color().GetValue(), Gdiplus::Color(255, 255, 0, 0).GetValue());  // opaque red
}

// The entry lists red, green, blue, alpha, while Gdiplus::Color takes alpha first: "1, 2, 3, 128"
// is expected as {128, 1, 2, 3}. One number out of range rejects the whole entry, but an entry
// that merely stops early is filled up from the defaults.
TEST_F(ControlLoaderTest, AButtonColourIsScannedAsFourNumbers) {
  const Gdiplus::Color before(10, 20, 30, 40);
  struct Case {
    const char* entry;
    Gdiplus::Color expected;
  } cases[] = {
      {"K.FONT.COLOR=255,0,0\n", {255, 255, 0, 0}},
      {"K.FONT.COLOR= 1, 2, 3, 128\n", {128, 1, 2, 3}},
      {"K.FONT.COLOR=0,255\n", {255, 0, 255, 0}},  // what is not given starts at 0, 0, 0, 255
      {"K.FONT.COLOR=9 ,8,7\n", {255, 9, 0, 0}},   // the scan stops at the blank before the comma
      {"K.FONT.COLOR=300,0,0,255\n", before},      // out of range: unchanged
      {"K.FONT.COLOR=0,0,0,-1\n", before},
      {"K.FONT.COLOR=\n", before},  // empty: unchanged
      {"", before},                 // no key: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    WriteSkin(std::string("[S]\nK.X=0\nK.Y=0\nK.W=10\nK.H=10\n") + c.entry);
    CProbeButton button;
    ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE, {1, 1, 20, 20}, dialog_, kControl));
    // The same colour as `before`, with alpha given last here. It is none of the scanned results,
    // so an unchanged colour can be recognised.
    button.SetTextColor(20, 30, 40, 10);
    button.SetFontName(u"Kept");
    Load(&button, u"CButtonST");
    EXPECT_EQ(button.Color().GetValue(), c.expected.GetValue());
    EXPECT_EQ(button.Face(), u"Kept");  // no face name in the skin
    button.DestroyWindow();
  }
}

// Without a frame to measure, the size comes from the skin after all: 30 + 90 = 120 and 40 + 25 =
// 65.
TEST_F(ControlLoaderTest, AButtonWhosePictureIsMissingKeepsItsPlace) {
  WriteSkin("[S]\nK.X=30\nK.Y=40\nK.W=90\nK.H=25\nK.IMAGE=buttons\\gone.png\n");
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"OK", WS_CHILD | WS_VISIBLE, {1, 1, 20, 20}, dialog_, kControl));
  Load(&button, u"CButtonST");
  EXPECT_EQ(PlaceOf(button), CRect(30, 40, 120, 65));
}

// ------------------------------------------------- picture and image list

TEST_F(ControlLoaderTest, ATransparentPictureTakesItsColourAndVisibility) {
  skintest::WriteFlat(Path("SKIN/TEST/logo.png"), 6, 4, RGB(0, 255, 0));
  // 65280 is 0x00FF00; a COLORREF keeps red in its lowest byte, so this is full green, the colour
  // of the picture.
  WriteSkin("[S]\nK.X=2\nK.Y=3\nK.W=12\nK.H=8\nK.IMAGE=logo.png\nK.TRANS_COLOR=65280\nK.VISIABLE=0\n"
            "D.IMAGE=logo.png\n");
  CTransparentImage picture;
  ASSERT_TRUE(picture.Create(u"", WS_CHILD | WS_VISIBLE, {0, 0, 1, 1}, dialog_, kControl));
  Load(&picture, u"CTransparentImage");
  // The size is the skin's 12 x 8 and not the picture's 6 x 4; a picture button would have
  // followed its picture.
  EXPECT_EQ(PlaceOf(picture), CRect(2, 3, 14, 11));
  EXPECT_FALSE(picture.IsWindowVisible());
  ASSERT_FALSE(picture.m_image.IsNull());
  EXPECT_EQ(picture.m_image.GetWidth(), 6);
  EXPECT_EQ(picture.m_crTransparent, RGB(0, 255, 0));

  // This key has neither a place nor a visibility, so the control must stay hidden from the load
  // before, while the colour does not stay but falls back to its default.
  Load(&picture, u"CTransparentImage", u"D");  // no colour: magenta
  EXPECT_EQ(picture.m_crTransparent, RGB(255, 0, 255));
  EXPECT_FALSE(picture.IsWindowVisible());
}

TEST_F(ControlLoaderTest, AnImageListIsCutFromAStackedStrip) {
  const COLORREF bands[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
  // Row y belongs to band y / 16, so rows 0 to 15 are red and rows 48 to 63 yellow.
  skintest::WritePicture(Path("SKIN/TEST/icons.png"), 16, 64, [&](int, int y) { return bands[y / 16]; });
  WriteSkin("[S]\nK.IMAGE=icons.png\nK.W=16\nK.H=16\nFLAT.IMAGE=icons.png\nFLAT.W=16\nFLAT.H=0\n"
            "GONE.IMAGE=none.png\nGONE.W=16\nGONE.H=16\n");
  CImageList list;
  // The loader's parameter is a CWnd pointer, so the list goes in by a cast. The class name tells
  // the loader what the pointer really is, so the two must always be changed together.
  Load(reinterpret_cast<CWnd*>(&list), u"CImageList");
  ASSERT_EQ(list.GetImageCount(), 4);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  for (int i = 0; i < 4; ++i) {  // top to bottom
    HBITMAP frame = ImageList_CopyImage(list, i);
    // The middle of the 16 x 16 frame, well away from the neighbouring bands, so a frame cut at
    // the wrong height shows another colour.
    EXPECT_EQ(velmar::gdi::BitmapPixel(frame, 8, 8), bands[i]) << i;
    DeleteObject(frame);
  }
  // A frame height that is not above 0, or a picture that does not load,
  // leaves the list as it was.
  Load(reinterpret_cast<CWnd*>(&list), u"CImageList", u"FLAT");
  // Still the four frames of the first load: a list emptied before the new entry was checked would
  // show 0 here.
  EXPECT_EQ(list.GetImageCount(), 4);
  Load(reinterpret_cast<CWnd*>(&list), u"CImageList", u"GONE");
  EXPECT_EQ(list.GetImageCount(), 4);
  // Loading again replaces the frames.
  Load(reinterpret_cast<CWnd*>(&list), u"CImageList");
  // Frames that were added to the old ones would make 8.
  EXPECT_EQ(list.GetImageCount(), 4);
}

// The skin names no mask colour, so magenta is the mask by default. Columns 0 and 1 of the picture
// are magenta, columns 2 and 3 blue.
TEST_F(ControlLoaderTest, ImageListMaskColourLeavesPixelsOut) {
  skintest::WritePicture(Path("SKIN/TEST/masked.png"), 4, 4,
                         [](int x, int) { return x < 2 ? RGB(255, 0, 255) : RGB(0, 0, 200); });
  WriteSkin("[S]\nK.IMAGE=masked.png\nK.W=4\nK.H=4\nK.BPP=24\n");
  CImageList list;
  Load(reinterpret_cast<CWnd*>(&list), u"CImageList");
  ASSERT_EQ(list.GetImageCount(), 1);
  CImage target;
  target.Create(4, 4, 24);
  CDC* dc = CDC::FromHandle(target.GetDC());
  // A backdrop that is neither of the picture's colours, so a pixel left out can be told from a
  // pixel drawn.
  dc->FillSolidRect(0, 0, 4, 4, RGB(9, 9, 9));
  ImageList_Draw(list, 0, target.GetDC(), 0, 0, ILD_TRANSPARENT);
  // GetDC was called twice above, once for the fill and once for the drawing, and each call needs
  // its own release.
  target.ReleaseDC();
  target.ReleaseDC();
  EXPECT_EQ(target.GetPixel(0, 1), RGB(9, 9, 9));  // magenta: left out
  EXPECT_EQ(target.GetPixel(3, 1), RGB(0, 0, 200));
}

// ------------------------------------------------------- labels and fonts

TEST_F(ControlLoaderTest, AColouredLabelTakesItsAlignmentByWordOrStyle) {
  // The formats 0, 1 and 2 are DT_LEFT, DT_CENTER and DT_RIGHT. A known word wins over the style,
  // as "Left" on a centred label gives 0. An unknown word does not fall back to the style:
  // "center" on a right-aligned label leaves the format alone, and only a missing entry consults
  // the style.
  struct Case {
    const char* entry;
    DWORD style;
    UINT format;
  } cases[] = {
      {"K.FONT.ALIGN=Left\n", SS_CENTER, 0},
      {"K.FONT.ALIGN=Center\n", 0, 1},
      {"K.FONT.ALIGN=Right\n", 0, 2},
      {"K.FONT.ALIGN=center\n", SS_RIGHT, 7},  // not a word it knows: unchanged
      {"", SS_CENTER, 1},                      // none: the label's own style
      {"", SS_RIGHT, 2},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + std::to_string(c.style));
    WriteSkin(std::string("[S]\nK.FONT.COLOR=255\n") + c.entry);
    CColorStatic label;
    ASSERT_TRUE(label.Create(u"", WS_CHILD | WS_VISIBLE | c.style, {0, 0, 50, 20}, dialog_, kControl));
    // None of the three alignments, so a format the loader did not touch stays visible as 7.
    label.m_nFormat = 7;
    Load(&label, u"CColorStatic");
    EXPECT_EQ(label.m_nFormat, c.format);
    EXPECT_EQ(label.m_crText, RGB(255, 0, 0));
    label.DestroyWindow();
  }
}

TEST_F(ControlLoaderTest, ALabelWithoutColourTurnsBlack) {
  WriteSkin("[S]\nK.X=1\n");
  CColorStatic label;
  ASSERT_TRUE(label.Create(u"", WS_CHILD | WS_VISIBLE, {0, 0, 50, 20}, dialog_, kControl));
  // Any colour but black, so the check proves that the loader wrote black and did not just find it
  // there.
  label.SetTextColor(RGB(200, 0, 0));
  Load(&label, u"CColorStatic");
  EXPECT_EQ(label.m_crText, RGB(0, 0, 0));
}

TEST_F(ControlLoaderTest, TheFontStepChangesWhatTheSkinGivesAndKeepsTheRest) {
  WriteSkin("[S]\nK.FONT.HEIGHT=-20\nK.FONT.WEIGHT=700\nK.FONT.ITALIC=1\nK.FONT.UNDERLINE=2\n"
            "K.FONT.NAME=DejaVu Serif\nN.FONT.STRIKEOUT=1\nN.FONT.ITALIC=0\n");
  CWnd* control = Plain();
  // Zeroed, so character set and pitch start at 0 and the values found after the load must come
  // from the loader. It also ends the face name, which is copied below without its terminator.
  LOGFONTW start{};
  start.lfHeight = -11;
  start.lfWidth = 3;
  start.lfUnderline = 1;
  std::u16string sans = u"DejaVu Sans";
  std::copy(sans.begin(), sans.end(), start.lfFaceName);
  HFONT own = CreateFontIndirectW(&start);
  control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(own));

  Load(control, u"CStaticFT");
  LOGFONTW made = Describe(FontOf(*control));
  EXPECT_EQ(made.lfHeight, -20);
  EXPECT_EQ(made.lfWidth, 3);  // kept
  EXPECT_EQ(made.lfWeight, 700);
  EXPECT_EQ(made.lfItalic, 1);
  EXPECT_EQ(made.lfUnderline, 1);  // 2: kept
  EXPECT_EQ(made.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(made.lfPitchAndFamily, 0x20);
  EXPECT_EQ(std::u16string(made.lfFaceName), u"DejaVu Serif");
  // GetObjectType gives 0 for a deleted handle, so OBJ_FONT means that the replaced font is still
  // alive.
  EXPECT_EQ(GetObjectType(own), static_cast<DWORD>(OBJ_FONT));  // not the loader's: never deleted

  // The second step starts from the font the first one made: height -20 comes from there, as this
  // key gives none. ITALIC=0 clears the flag, unlike the 2 of UNDERLINE above, which kept it.
  Load(control, u"CTransparentBT", u"N");
  made = Describe(FontOf(*control));
  EXPECT_EQ(made.lfHeight, -20);
  EXPECT_EQ(made.lfItalic, 0);
  EXPECT_EQ(made.lfStrikeOut, 1);
  DeleteObject(own);
}

TEST_F(ControlLoaderTest, AFontTheLoaderMadeGoesWhenNoWindowHoldsItAnyMore) {
  WriteSkin("[S]\nK.FONT.HEIGHT=-14\n");
  CWnd* first = Plain();
  Load(first, u"CButtonFT");
  HFONT once = FontOf(*first);
  ASSERT_NE(once, nullptr);
  Load(first, u"CButtonFT");  // again: the first font is released
  HFONT twice = FontOf(*first);
  // The handles must differ because the old font is deleted only after the control has received
  // the new one.
  EXPECT_NE(twice, once);
  EXPECT_EQ(GetObjectType(once), 0u);

  // The program hands the font on to another control: it stays while that
  // control holds it, and goes with the next font step after that control.
  CWnd* second = Plain();
  // Set by message and not through GiveFont, so the loader has no record of this holder. It finds
  // it by searching the windows of the dialog before it deletes the font.
  second->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(twice));
  Load(first, u"CButtonFT");
  EXPECT_EQ(GetObjectType(twice), static_cast<DWORD>(OBJ_FONT));
  EXPECT_EQ(FontOf(*second), twice);
  second->DestroyWindow();
  // By now the only recorded holder of the font is a destroyed window, so this step, though it
  // replaces another font, deletes it too.
  Load(first, u"CtrlFont");
  EXPECT_EQ(GetObjectType(twice), 0u);

  // The dialog's own font is the caller's, whatever the loader did before.
  CWnd* third = Plain();
  HFONT dialogFont = CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, u"DejaVu Sans");
  dialog_->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont));
  third->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont));
  // The font replaced here is not in the loader's records, so it must survive even though the
  // loader has just taken it off the control.
  Load(third, u"CtrlFont");
  EXPECT_EQ(GetObjectType(dialogFont), static_cast<DWORD>(OBJ_FONT));
  EXPECT_EQ(Describe(FontOf(*third)).lfHeight, -14);
}

TEST_F(ControlLoaderTest, ASortableListTakesItsFontOnListAndHeaderAndItsTextColour) {
  // 32768 is 0x008000, which puts 128 in the green byte.
  WriteSkin("[S]\nK.X=5\nK.Y=5\nK.W=300\nK.H=150\nK.FONT.HEIGHT=-15\nK.FONT.COLOR=32768\nN.X=5\n");
  CSortListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, {0, 0, 100, 100}, dialog_, kControl));
  ASSERT_TRUE(list.SetHeadings(u"Name,120;Number,90"));
  Load(&list, u"CSortListCtrl");
  EXPECT_EQ(PlaceOf(list), CRect(5, 5, 305, 155));
  HFONT font = FontOf(list);
  EXPECT_EQ(Describe(font).lfHeight, -15);
  EXPECT_EQ(FontOf(*list.GetHeaderCtrl()), font);
  EXPECT_EQ(list.m_clrText, RGB(0, 128, 0));
  // Adding a row must not put the text colour back to a default.
  list.AddItem(u"Ann", u"123");
  EXPECT_EQ(list.m_clrText, RGB(0, 128, 0));

  // A key without font entries still produces a new font. Both windows have given up the old one
  // by the time its holders are checked, so the last line expects it to be deleted; a header left
  // behind would keep it alive.
  Load(&list, u"CSortListCtrl", u"N");  // no colour: black; the list and header share the new font
  EXPECT_EQ(list.m_clrText, RGB(0, 0, 0));
  EXPECT_EQ(FontOf(*list.GetHeaderCtrl()), FontOf(list));
  EXPECT_EQ(GetObjectType(font), 0u);
}

TEST_F(ControlLoaderTest, ALinkLabelGetsThreeFontsFromItsParentsAndThreeColours) {
  // FONT0, FONT1 and FONT2 serve normal, hover and click. 255 is red and 16711680, or 0xFF0000, is
  // blue; the hover colour is left out on purpose.
  WriteSkin("[S]\nK.X=1\nK.Y=1\nK.W=80\nK.H=16\nK.FONT0.UNDERLINE=0\nK.FONT1.UNDERLINE=1\nK.FONT1.WEIGHT=700\n"
            "K.FONT2.NAME=DejaVu Serif\nK.NORMALCOLOR=255\nK.CLICKCOLOR=16711680\n");
  HFONT dialogFont = CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, u"DejaVu Sans");
  // Only the dialog gets this font and the link gets none, so the height of -12 and the face
  // "DejaVu Sans" found below can only come from the parent.
  dialog_->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont));
  CProbeLink link;
  ASSERT_TRUE(link.Create(u"www", WS_CHILD | WS_VISIBLE, {0, 0, 5, 5}, dialog_, kControl));
  Load(&link, u"CLinkStatic");
  EXPECT_EQ(PlaceOf(link), CRect(1, 1, 81, 17));
  EXPECT_EQ(link.colors[0], RGB(255, 0, 0));
  EXPECT_EQ(link.colors[1], 0u);  // not given
  EXPECT_EQ(link.colors[2], RGB(0, 0, 255));
  EXPECT_EQ(link.fonts[0].lfHeight, -12);
  EXPECT_EQ(link.fonts[0].lfUnderline, 0);
  EXPECT_EQ(link.fonts[1].lfUnderline, 1);
  EXPECT_EQ(link.fonts[1].lfWeight, 700);
  EXPECT_EQ(std::u16string(link.fonts[1].lfFaceName), u"DejaVu Sans");
  EXPECT_EQ(std::u16string(link.fonts[2].lfFaceName), u"DejaVu Serif");
  link.DestroyWindow();
  DeleteObject(dialogFont);
}
