// The owner-drawn controls on a dialog with a plain dark background: picture
// buttons and their frames per state, the drop-down button, the coloured
// label, the transparent picture and the painted check boxes and radio
// buttons. Pixels are read from the rendered dialog or from its surface as
// the window's own painting left it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/image.h"
#include "platform/window/mfc.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/SortListCtrl.h"
#include "ui/toolkit/TransparentButtons.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

namespace {

constexpr UINT kHostDialog = 38300;
constexpr UINT kButton = 1101, kMenuButton = 1102, kLabel = 1103, kImage = 1104, kCheck = 1105;
constexpr UINT kRadio = 1106, kBand = 1107, kNoR = 1108, kList = 1109, kCommand = 4242;
const COLORREF kBackground = RGB(20, 30, 40);
const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0);

// A dialog whose background is one dark colour, which records the clicks
// and commands its controls send.
class CHostDlg : public CDialog {
 public:
  std::vector<UINT> clicked;
  std::vector<UINT> commands;

 protected:
  BOOL OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(client, kBackground);
    return TRUE;
  }
  void OnClicked(UINT id) { clicked.push_back(id); }
  void OnMenuCommand(UINT id) { commands.push_back(id); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostDlg, CDialog)
ON_WM_ERASEBKGND()
ON_CONTROL_RANGE(BN_CLICKED, kButton, kList, &CHostDlg::OnClicked)
ON_COMMAND_RANGE(kCommand, kCommand + 1, &CHostDlg::OnMenuCommand)
END_MESSAGE_MAP()

std::unique_ptr<CHostDlg> MakeHost() {
  return MakeDialog<CHostDlg>(kHostDialog, u"Skinned controls", {0, 0, 560, 300}, WS_POPUP | WS_VISIBLE);
}

// A picture of four equal bands in red, green, blue and yellow, stacked
// (top to bottom) or side by side (left to right).
std::u16string Strip(const velmar::test::TempDir& dir, const char* name, int width, int height, bool stacked) {
  CImage picture;
  picture.Create(width, height, 24);
  const COLORREF bands[] = {kRed, kGreen, kBlue, kYellow};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.SetPixel(x, y, bands[stacked ? y * 4 / height : x * 4 / width]);
  std::u16string path = velmar::Utf8ToUtf16(dir.File(name));
  picture.Save(path.c_str());
  return path;
}

// The rectangle of a control in its dialog's client coordinates.
CRect PlaceOf(CWnd& control) {
  CRect place;
  control.GetWindowRect(&place);
  control.GetParent()->ScreenToClient(&place);
  return place;
}

COLORREF Rendered(CWnd& dlg, POINT at) {
  CImage picture;
  picture.Attach(velmar::RenderWindow(dlg.m_hWnd));
  return picture.GetPixel(at.x, at.y);
}

// What the window's own painting left on its surface.
COLORREF OnSurface(CWnd& dlg, POINT at) {
  COLORREF c = CLR_INVALID;
  velmar::WithWindowSurface(dlg.m_hWnd, [&](HBITMAP surface) {
    CImage picture;
    picture.Attach(surface);
    c = picture.GetPixel(at.x, at.y);
    picture.Detach();
  });
  return c;
}

// Pixels inside a rectangle of a picture that pass `test`.
int CountWhere(const CImage& picture, const RECT& r, const std::function<bool(COLORREF)>& test) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += test(picture.GetPixel(x, y));
  return n;
}
int Count(const CImage& picture, const RECT& r, COLORREF color) {
  return CountWhere(picture, r, [color](COLORREF c) { return c == color; });
}

// Pixels of a colour inside a rectangle of the rendered dialog.
int Count(CWnd& dlg, const RECT& r, COLORREF color) {
  CImage picture;
  picture.Attach(velmar::RenderWindow(dlg.m_hWnd));
  return Count(picture, r, color);
}

class SkinControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = MakeHost();
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    velmar::testing::ClearAnswers();
    if (host_) host_->DestroyWindow();
  }
  template <class Button>
  void MakeButton(Button& button, UINT id, const RECT& r, const char16_t* text = u"") {
    ASSERT_TRUE(button.Create(text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, r, host_.get(), id));
  }
  velmar::test::TempDir dir_;
  std::unique_ptr<CHostDlg> host_;
};

}  // namespace

TEST_F(SkinControlsTest, AButtonWithoutPictureDrawsNothing) {
  CPngButton button;
  MakeButton(button, kButton, {10, 10, 90, 40}, u"OK");
  button.SetOwnerDrawStyle();
  EXPECT_EQ(button.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
  EXPECT_EQ(Count(*host_, PlaceOf(button), kBackground), 80 * 30);
}

TEST_F(SkinControlsTest, AStackedStripGivesFourFramesOneForEachState) {
  CPngButton button;
  MakeButton(button, kButton, {30, 40, 200, 100});
  ASSERT_TRUE(button.SetImage(Strip(dir_, "stacked.png", 80, 96, true).c_str(), 0));
  CRect place = PlaceOf(button);
  EXPECT_EQ(place, CRect(30, 40, 110, 64));  // one 80 x 24 frame, the corner kept
  CPoint inside = place.CenterPoint();

  EXPECT_EQ(Rendered(*host_, inside), kRed);  // normal: the first frame
  button.EnableWindow(FALSE);
  EXPECT_EQ(Rendered(*host_, inside), kGreen);  // disabled: the second
  button.EnableWindow(TRUE);
  button.SendMessage(WM_MOUSEHOVER);
  EXPECT_EQ(OnSurface(*host_, inside), kBlue);  // under the pointer: the third, drawn at once
  EXPECT_EQ(Rendered(*host_, inside), kBlue);
  button.SetState(TRUE);
  EXPECT_EQ(Rendered(*host_, inside), kYellow);  // pressed: the fourth
  button.SetState(FALSE);
  velmar::testing::PumpFor(10);
  button.SendMessage(WM_MOUSELEAVE);
  EXPECT_EQ(OnSurface(*host_, inside), kRed);
}

TEST_F(SkinControlsTest, ThePointerBringsTheHoverFrame) {
  CPngButton button;
  MakeButton(button, kButton, {30, 40, 200, 100});
  ASSERT_TRUE(button.SetImage(Strip(dir_, "stacked.png", 80, 96, true).c_str(), 0));
  CPoint inside = PlaceOf(button).CenterPoint();
  velmar::testing::PumpFor(20);

  CPoint screen = inside;
  host_->ClientToScreen(&screen);
  velmar::MovePointer(screen);
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return OnSurface(*host_, inside) == kBlue; }));
  CPoint away(5, 5);
  host_->ClientToScreen(&away);
  velmar::MovePointer(away);
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return OnSurface(*host_, inside) == kRed; }));
}

// The frames of a toolbar button: transparent around a red middle, the
// hover and pressed frames with a blue border.
std::u16string FramedStrip(const velmar::test::TempDir& dir, int width, int frame) {
  CImage picture;
  picture.Create(width, frame * 4, 32, CImage::createAlphaChannel);
  for (int y = 0; y < frame * 4; ++y)
    for (int x = 0; x < width; ++x) {
      const int state = y / frame, fy = y % frame;
      const bool middle = x >= 8 && x < width - 8 && fy >= 8 && fy < frame - 8;
      const bool border = state >= 2 && (x < 2 || x >= width - 2 || fy < 2 || fy >= frame - 2);
      auto* px = static_cast<BYTE*>(picture.GetBits()) + y * picture.GetPitch() + x * 4;
      const COLORREF c = middle ? kRed : border ? kBlue : RGB(0, 0, 0);
      const BYTE alpha = middle || border ? 255 : 0;
      px[0] = GetBValue(c), px[1] = GetGValue(c), px[2] = GetRValue(c), px[3] = alpha;
    }
  std::u16string path = velmar::Utf8ToUtf16(dir.File("framed.png"));
  picture.Save(path.c_str());
  return path;
}

TEST_F(SkinControlsTest, AClickedButtonsHoverFrameGoesWhenThePointerLeaves) {
  CPngButton button;
  MakeButton(button, kButton, {30, 40, 200, 100});
  ASSERT_TRUE(button.SetImage(FramedStrip(dir_, 40, 40).c_str(), 0));
  const CRect place = PlaceOf(button);
  const CPoint border(place.left + 1, place.top + 20);
  velmar::testing::PumpFor(20);
  ASSERT_EQ(Rendered(*host_, border), kBackground);
  button.SendMessage(WM_MOUSEHOVER);
  ASSERT_EQ(OnSurface(*host_, border), kBlue);
  // A click while the frame shows: pressed, released, drawn again.
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  velmar::testing::PumpFor(10);
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  velmar::testing::PumpFor(10);
  button.SendMessage(WM_MOUSELEAVE);
  velmar::testing::PumpFor(10);
  EXPECT_EQ(OnSurface(*host_, border), kBackground);
  EXPECT_EQ(OnSurface(*host_, CPoint(place.left + 20, place.top + 20)), kRed);
  // Disabled under the pointer, it keeps no frame either.
  button.SendMessage(WM_MOUSEHOVER);
  ASSERT_EQ(OnSurface(*host_, border), kBlue);
  button.EnableWindow(FALSE);
  velmar::testing::PumpFor(10);
  button.SendMessage(WM_MOUSELEAVE);
  velmar::testing::PumpFor(10);
  EXPECT_EQ(OnSurface(*host_, border), kBackground);
}

TEST_F(SkinControlsTest, LayoutsCutTheStripSideBySideOrTakeItWhole) {
  CPngButton wide;
  MakeButton(wide, kButton, {10, 10, 50, 50});
  ASSERT_TRUE(wide.SetImage(Strip(dir_, "wide.png", 400, 30, false).c_str(), 1));
  EXPECT_EQ(wide.GetFrameWidth(), 100);
  EXPECT_EQ(wide.GetFrameHeight(), 30);
  EXPECT_EQ(PlaceOf(wide), CRect(10, 10, 110, 40));
  EXPECT_EQ(Rendered(*host_, {60, 25}), kRed);
  wide.EnableWindow(FALSE);
  EXPECT_EQ(Rendered(*host_, {60, 25}), kGreen);

  CPngButton whole;
  MakeButton(whole, kButton + 10, {10, 100, 50, 140});
  ASSERT_TRUE(whole.SetImage(Strip(dir_, "whole.png", 40, 40, true).c_str(), 2));
  EXPECT_EQ(PlaceOf(whole), CRect(10, 100, 50, 140));
  whole.EnableWindow(FALSE);
  EXPECT_EQ(Rendered(*host_, {30, 105}), kRed);  // the same whole picture in every state
  EXPECT_EQ(Rendered(*host_, {30, 135}), kYellow);

  // A file that cannot be read shrinks the button to nothing; a null path is refused.
  EXPECT_TRUE(whole.SetImage(u"/no/such/picture.png", 0));
  EXPECT_EQ(PlaceOf(whole), CRect(10, 100, 10, 100));
  EXPECT_FALSE(whole.SetImage(nullptr, 0));
}

TEST(PngButtonSetters, RefuseValuesOutOfRange) {
  CPngButton button;
  EXPECT_FALSE(button.SetFontSize(0));
  EXPECT_FALSE(button.SetFontSize(-3));
  EXPECT_TRUE(button.SetFontSize(12));
  for (auto rgba : {std::array{256, 0, 0, 255}, std::array{0, -1, 0, 255}, std::array{0, 0, 0, 300}})
    EXPECT_FALSE(button.SetTextColor(rgba[0], rgba[1], rgba[2], rgba[3]));
  EXPECT_TRUE(button.SetTextColor(255, 0, 0, 255));
  EXPECT_FALSE(button.SetFontName(nullptr));
  EXPECT_TRUE(button.SetFontName(std::u16string(400, u'x').c_str()));
}

TEST_F(SkinControlsTest, TheCaptionIsDrawnInItsColourOverTheFrame) {
  CPngButton button;
  MakeButton(button, kButton, {10, 10, 50, 50}, u"WWW");
  ASSERT_TRUE(button.SetImage(Strip(dir_, "stacked.png", 80, 96, true).c_str(), 0));
  button.SetFontSize(14);
  ASSERT_TRUE(button.SetTextColor(0, 0, 255, 255));
  EXPECT_GT(Count(*host_, PlaceOf(button), kBlue), 20);
  ASSERT_FALSE(button.SetTextColor(0, 0, 256, 255));  // refused: still blue
  EXPECT_GT(Count(*host_, PlaceOf(button), kBlue), 20);
}

TEST_F(SkinControlsTest, ADropDownButtonShowsItsMenuAndKeepsTheClick) {
  velmar::RegisterMenuTemplate(38301, {{u"Tools", 0, MF_POPUP, {{u"Export", kCommand}, {u"Import", kCommand + 1}}}});
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(38301));
  CButtonST plain, dropDown;
  MakeButton(plain, kButton, {10, 10, 90, 40}, u"Plain");
  MakeButton(dropDown, kMenuButton, {100, 10, 180, 40}, u"Tools");
  plain.SetImage(Strip(dir_, "stacked.png", 80, 96, true).c_str(), 0);
  dropDown.SetImage(Strip(dir_, "stacked.png", 80, 96, true).c_str(), 0);
  EXPECT_EQ(dropDown.SetDropDownMenu(menu.GetSafeHmenu(), host_.get()), 0);

  ASSERT_TRUE(velmar::testing::ClickButton(plain.m_hWnd));
  EXPECT_EQ(host_->clicked, std::vector<UINT>{kButton});

  velmar::testing::AnswerNext({velmar::testing::ModalKind::Menu, 0, u"Export", static_cast<int>(kCommand)});
  ASSERT_TRUE(velmar::testing::ClickButton(dropDown.m_hWnd));
  velmar::testing::PumpFor(20);
  EXPECT_EQ(host_->clicked, std::vector<UINT>{kButton});  // no click for the parent
  EXPECT_EQ(host_->commands, std::vector<UINT>{kCommand});
  EXPECT_TRUE(IsMenu(menu.GetSafeHmenu()));  // still the caller's

  // Without its menu the button clicks as any other.
  dropDown.SetDropDownMenu(nullptr, nullptr);
  ASSERT_TRUE(velmar::testing::ClickButton(dropDown.m_hWnd));
  EXPECT_EQ(host_->clicked, (std::vector<UINT>{kButton, kMenuButton}));
}

TEST_F(SkinControlsTest, ALabelRepaintsTheBackgroundUnderItsText) {
  CColorStatic label;
  ASSERT_TRUE(label.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 400, 40), host_.get(), kLabel));
  label.m_nFormat = DT_LEFT;
  label.SetTextColor(RGB(255, 255, 255));
  CRect place = PlaceOf(label);
  auto white = [&] {
    int n = 0;
    for (int y = place.top; y < place.bottom; ++y)
      for (int x = place.left + 200; x < place.right; ++x) n += OnSurface(*host_, {x, y}) == RGB(255, 255, 255);
    return n;
  };

  label.SetText(u"A long text that reaches far to the right of the label");
  velmar::testing::PumpFor(30);
  EXPECT_GT(white(), 0);
  label.SetText(u"Short");
  velmar::testing::PumpFor(30);
  EXPECT_EQ(white(), 0);  // nothing of the longer text remains

  label.m_bGray = TRUE;
  EXPECT_GT(Count(*host_, place, RGB(201, 201, 201)), 0);
  EXPECT_EQ(Count(*host_, place, RGB(255, 255, 255)), 0);
}

TEST_F(SkinControlsTest, ATransparentImageLeavesItsColourOut) {
  // Magenta left half, blue right half, stretched over 40 x 20.
  CImage picture;
  picture.Create(20, 10, 24);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) picture.SetPixel(x, y, x < 10 ? RGB(255, 0, 255) : kBlue);
  std::u16string path = velmar::Utf8ToUtf16(dir_.File("logo.bmp"));
  ASSERT_EQ(picture.Save(path.c_str()), S_OK);

  CTransparentImage logo;
  ASSERT_TRUE(logo.Create(u"", WS_CHILD | WS_VISIBLE, CRect(100, 100, 140, 120), host_.get(), kImage));
  EXPECT_EQ(Rendered(*host_, {110, 110}), kBackground);  // nothing loaded
  logo.LoadImage(path.c_str(), RGB(255, 0, 255));
  EXPECT_EQ(Rendered(*host_, {110, 110}), kBackground);
  EXPECT_EQ(Rendered(*host_, {130, 110}), kBlue);
  logo.LoadImage(u"/no/such/logo.bmp", RGB(255, 0, 255));
  EXPECT_TRUE(logo.m_image.IsNull());
  EXPECT_EQ(Rendered(*host_, {130, 110}), kBackground);
}

// A tree's pictures keep their places: one the skin lacks is a blank of
// the left-out colour, and a name is found whatever its case on disk.
TEST_F(SkinControlsTest, ASkinPictureThatCannotBeReadLeavesABlankInItsPlace) {
  CImage picture;
  picture.Create(16, 16, 24);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) picture.SetPixel(x, y, kBlue);
  ASSERT_EQ(picture.Save(velmar::Utf8ToUtf16(dir_.File("Node.bmp")).c_str()), S_OK);

  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1));
  const COLORREF mask = RGB(255, 0, 255);
  EXPECT_EQ(toolkit::AddSkinPicture(list, CString(velmar::Utf8ToUtf16(dir_.File("missing.bmp")).c_str()), mask), 0);
  EXPECT_EQ(toolkit::AddSkinPicture(list, CString(velmar::Utf8ToUtf16(dir_.File("NODE.BMP")).c_str()), mask), 1);
  ASSERT_EQ(list.GetImageCount(), 2);

  // Drawn over white: the blank leaves it, the picture covers it.
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap surface;
  ASSERT_TRUE(surface.CreateBitmap(32, 16, 1, 24, nullptr));
  CBitmap* old = dc.SelectObject(&surface);
  dc.FillSolidRect(0, 0, 32, 16, RGB(255, 255, 255));
  list.Draw(&dc, 0, CPoint(0, 0), ILD_NORMAL);
  list.Draw(&dc, 1, CPoint(16, 0), ILD_NORMAL);
  EXPECT_EQ(dc.GetPixel(8, 8), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(24, 8), kBlue);
  dc.SelectObject(old);
}

TEST_F(SkinControlsTest, GreyTextFollowsTheFlag) {
  CTransparentBT radio;
  ASSERT_TRUE(radio.Create(u"WWWW", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(10, 10, 200, 30), host_.get(), kRadio));
  EXPECT_FALSE(radio.IsGrayText());
  EXPECT_TRUE(radio.SetGrayText(TRUE));
  EXPECT_TRUE(radio.IsGrayText());
  EXPECT_GT(Count(*host_, PlaceOf(radio), RGB(101, 101, 101)), 0);
  // The same value again clears the flag.
  EXPECT_FALSE(radio.SetGrayText(TRUE));
  EXPECT_FALSE(radio.IsGrayText());
  EXPECT_EQ(Count(*host_, PlaceOf(radio), RGB(101, 101, 101)), 0);

  // Disabling: the flag is cleared first, then the caption greys.
  radio.SetGrayText(TRUE);
  radio.EnableButton(FALSE);
  EXPECT_FALSE(radio.IsWindowEnabled());
  EXPECT_TRUE(radio.IsGrayText());
  radio.EnableButton(TRUE);
  EXPECT_TRUE(radio.IsWindowEnabled());
  EXPECT_FALSE(radio.IsGrayText());
}

TEST_F(SkinControlsTest, APaintedButtonRepaintedAloneShowsTheParentBehindIt) {
  CTransparentBT radio;
  ASSERT_TRUE(radio.Create(u"WWWWWWWWWW", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(10, 10, 300, 40),
                           host_.get(), kRadio));
  velmar::testing::PumpFor(30);
  auto dark = [&] {  // caption pixels right of where the short caption ends
    int n = 0;
    for (int y = 12; y < 38; ++y)
      for (int x = 80; x < 300; ++x) n += OnSurface(*host_, {x, y}) != kBackground;
    return n;
  };
  EXPECT_GT(dark(), 0);
  radio.SetWindowText(u"W");  // repaints the button only
  velmar::testing::PumpFor(30);
  EXPECT_EQ(dark(), 0);
}

TEST_F(SkinControlsTest, PaintedChecksShowTheirSchemes) {
  CTransparentBT check;
  CTransparentBTE band, greyBand;
  CTransparentBTENoR plain, highlighted;
  const DWORD checkStyle = WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX;
  ASSERT_TRUE(check.Create(u"Check", checkStyle, CRect(10, 10, 200, 30), host_.get(), kCheck));
  ASSERT_TRUE(band.Create(u"Band", checkStyle, CRect(10, 40, 200, 60), host_.get(), kBand));
  ASSERT_TRUE(greyBand.Create(u"Grey", checkStyle, CRect(10, 70, 200, 90), host_.get(), kBand + 10));
  ASSERT_TRUE(plain.Create(u"Plain", checkStyle, CRect(10, 100, 200, 120), host_.get(), kNoR));
  ASSERT_TRUE(highlighted.Create(u"Lit", checkStyle, CRect(10, 130, 200, 150), host_.get(), kNoR + 10));
  greyBand.SetColorStyle(1);
  highlighted.SetColorStyle(1);

  // Only the glyph and the caption: the parent's colour around them.
  EXPECT_EQ(Rendered(*host_, {190, 12}), kBackground);
  // The band runs from top + 1 to bottom - 1, in the scheme's colour.
  EXPECT_EQ(Rendered(*host_, {190, 50}), RGB(164, 192, 167));
  EXPECT_EQ(Rendered(*host_, {190, 80}), RGB(122, 122, 122));
  // No glyph and no fill without the highlighted scheme.
  EXPECT_EQ(Rendered(*host_, {190, 110}), kBackground);
  EXPECT_EQ(Rendered(*host_, {190, 140}), RGB(187, 207, 231));

  plain.SetCheck(BST_CHECKED);
  Rendered(*host_, {0, 0});
  EXPECT_EQ(plain.m_crText, RGB(255, 255, 255));
  EXPECT_EQ(plain.m_crBk, RGB(164, 192, 167));
  EXPECT_EQ(highlighted.m_crBk, RGB(187, 207, 231));
}

TEST_F(SkinControlsTest, ADialogWithEveryKindRendersToAPicture) {
  CButtonST ok;
  MakeButton(ok, kButton, {20, 20, 100, 44}, u"OK");
  ok.SetImage(Strip(dir_, "stacked.png", 80, 96, true).c_str(), 0);
  ok.SetTextColor(255, 255, 255, 255);
  CColorStatic title;
  title.Create(u"", WS_CHILD | WS_VISIBLE, CRect(120, 20, 400, 44), host_.get(), kLabel);
  title.SetTextColor(RGB(255, 220, 120));
  title.SetText(u"A coloured label over the background");
  CTransparentBT radio;
  radio.Create(u"USB", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(20, 60, 200, 80), host_.get(), kRadio);
  radio.SetCheck(BST_CHECKED);
  CTransparentBTE band;
  band.Create(u"Remember my choice", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(20, 90, 200, 110), host_.get(), kBand);
  band.SetCheck(BST_CHECKED);
  CTransparentBTENoR lit;
  lit.Create(u"Highlighted", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(20, 120, 200, 140), host_.get(), kNoR);
  lit.SetColorStyle(1);
  CSortListCtrl list;
  list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(220, 60, 540, 280), host_.get(), kList);
  list.SetHeadings(u"Name,140;Number,120");
  list.AddItem(u"Carol", u"+44 20 7946 0000");
  list.AddItem(u"alice", u"+49 30 1234567");
  list.m_clrText = RGB(200, 0, 0);
  list.AddItem(u"Bob", u"+1 555 0100");
  list.Sort(0, TRUE);

  // In the process's temporary folder, which VELMAR_KEEP_TEST_DIRS=1 keeps
  // for a look; read back, the file shows every control.
  std::string png = (velmar::test::TempRoot() / "skin-controls.png").string();
  ASSERT_TRUE(velmar::RenderWindowToPng(host_->m_hWnd, png));
  CImage picture;
  ASSERT_EQ(picture.Load(velmar::Utf8ToUtf16(png).c_str()), S_OK);
  ASSERT_EQ(picture.GetWidth(), 560);
  const COLORREF white = RGB(255, 255, 255);
  EXPECT_EQ(picture.GetPixel(22, 22), kRed);  // the button's first frame
  // Its caption, drawn white and smoothed into the red.
  EXPECT_GT(CountWhere(picture, PlaceOf(ok), [](COLORREF c) { return GetGValue(c) > 150 && GetBValue(c) > 150; }), 20);
  EXPECT_GT(Count(picture, PlaceOf(title), RGB(255, 220, 120)), 20);
  EXPECT_GT(Count(picture, CRect(20, 60, 40, 80), white), 10);  // the radio button's glyph
  EXPECT_EQ(picture.GetPixel(190, 100), RGB(164, 192, 167));  // the band of the check box
  EXPECT_EQ(picture.GetPixel(190, 130), RGB(187, 207, 231));  // the highlighted scheme
  // The list, sorted, with only Bob's row in its own colour.
  const CRect listPlace = PlaceOf(list);
  EXPECT_EQ(picture.GetPixel(listPlace.right - 10, listPlace.bottom - 10), white);
  for (int row = 0; row < 3; ++row) {
    CRect r;
    ASSERT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
    r.OffsetRect(listPlace.TopLeft());
    int red = CountWhere(picture, r, [](COLORREF c) { return GetRValue(c) > 120 && GetGValue(c) < 80 && GetBValue(c) < 80; });
    EXPECT_EQ(red > 20, row == 1) << row << ": " << red;
  }
  list.DestroyWindow();
}
