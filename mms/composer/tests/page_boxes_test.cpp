// The slide page under its tab strip, and the hint boxes, with the build's
// skin and language files: hints, pictures (read off the window's thread,
// animated GIFs played in the picture area, none ever written), the requests a double click sends
// to the page's own window, and the boxes' answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "mms/composer/ComposerIds.h"
#include "mms/composer/FramePage.h"
#include "mms/composer/HintBoxes.h"
#include "mms/composer/tests/ComposerFixture.h"
#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "platform/gdi/image.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"

namespace {

using namespace composer;
using namespace composer::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

// A top-level window holding a tab strip with the page, as the main window
// does; it keeps the slide requests it gets.
class PageHost : public CWnd {
 public:
  PageHost() {
    CreateEx(0, nullptr, u"Page host", WS_POPUP, 0, 0, 400, 240, nullptr, nullptr);
    m_tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 352, 205), this, kIdTabs);
    m_tabs.m_rcTab = CRect(0, 0, 352, 205);
    m_page.CreatePage(&m_tabs);
  }
  ~PageHost() override {
    m_page.DestroyWindow();
    DestroyWindow();
  }
  std::vector<UINT> requests;
  CMyTab m_tabs;
  CFramePageDlg m_page;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_SLIDE_EDIT_PICTURE && message <= WM_SLIDE_EDIT_MUSIC) requests.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class SlidePageTest : public ComposerTest {
 protected:
  // Shown itself (the host is never shown, so no control is on the screen).
  static bool Shown(HWND w) { return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Visible(int id) { return Shown(vt::FindControl(host_.m_page.m_hWnd, id)); }
  PageHost host_;
};

TEST_F(SlidePageTest, HintsShowForEmptyPartsAndTheFirstPageOnly) {
  host_.m_tabs.AddPage(u"1", &host_.m_page);
  EXPECT_TRUE(Shown(host_.m_page.m_hWnd));
  CRect place;
  host_.m_page.GetWindowRect(&place);
  host_.m_tabs.ScreenToClient(&place);
  EXPECT_EQ(place.TopLeft(), CPoint(2, 23));
  CFramePageDlg second;
  ASSERT_TRUE(second.CreatePage(&host_.m_tabs));
  host_.m_tabs.AddPage(u"2", &second);
  EXPECT_FALSE(Shown(second.m_hWnd));
  EXPECT_EQ(host_.m_tabs.GetItemCount(), 2);
  EXPECT_EQ(host_.m_tabs.m_nPageCount, 2);

  host_.m_page.SetPicture(u"");
  host_.m_page.SetText(u"");
  host_.m_page.SetMusic(u"", Skin());
  EXPECT_TRUE(Visible(kIdPagePictureHint) && Visible(kIdPageTextHint) && Visible(kIdPageMusicHint));
  EXPECT_EQ(vt::FindControl(host_.m_page.m_hWnd, kIdPagePictureHint) != nullptr, true);
  EXPECT_EQ(host_.m_page.m_stPictureHint.m_strText, Text(u"UI_CLICK_TO_INSERT_PIC"));
  EXPECT_EQ(host_.m_page.m_stPictureHint.m_crText, 8026746u);
  EXPECT_FALSE(host_.m_page.PictureShown());

  host_.m_page.SetText(u"Hello");
  host_.m_page.SetMusic(Wav(), Skin());
  EXPECT_FALSE(Visible(kIdPageTextHint));
  EXPECT_FALSE(Visible(kIdPageMusicHint));
  EXPECT_EQ(host_.m_page.m_stText.m_strText, CString(u"Hello"));
  EXPECT_EQ(host_.m_page.m_musicIcon.IsEmptyOrNot(), 1) << "music.png of the skin folder";
  host_.m_page.SetMusic(u"", Skin());
  EXPECT_EQ(host_.m_page.m_musicIcon.IsEmptyOrNot(), 0);
  EXPECT_EQ(velmar::Utf16ToUtf8(CString(u"x").GetString()), "x");
  second.DestroyWindow();
}

// Without a window of the composer to read them, the page reads its
// pictures on a loader of its own, off the window's thread: a GIF plays in
// its picture area, a JPEG is only read, never written.
TEST_F(SlidePageTest, AnAnimatedGifPlaysInThePictureAreaAndAJpegIsNeverWritten) {
  const std::string gif = dir_.File("anim.GIF");
  fs::copy_file(velmar::test::BuildBinDir() / "SKIN" / "DEFAULT" / "Loading.gif", gif);
  host_.m_page.SetPicture(W(gif));
  EXPECT_FALSE(Visible(kIdPagePictureHint));
  ASSERT_TRUE(vt::WaitUntil([&] { return host_.m_page.PictureShown(); }));
  HWND area = host_.m_page.m_stPicture.m_hWnd;
  EXPECT_GT(vt::TimerPeriod(area, CPictureArea::kFrameTimer), 0u);
  const int first = host_.m_page.m_stPicture.Frame();
  EXPECT_TRUE(vt::WaitUntil([&] { return host_.m_page.m_stPicture.Frame() != first; }, 10000)) << "it plays";

  const std::string jpeg = Jpeg("photo.JPG", 40, 30);
  const std::string before = velmar::test::ReadFile(jpeg);
  const auto written = fs::last_write_time(jpeg);
  for (int i = 0; i < 10; ++i) host_.m_page.SetPicture(W(jpeg));
  ASSERT_TRUE(vt::WaitUntil([&] { return host_.m_page.PictureShown(); }));
  EXPECT_EQ(velmar::test::ReadFile(jpeg), before);
  EXPECT_EQ(fs::last_write_time(jpeg), written);
  EXPECT_EQ(vt::TimerPeriod(area, CPictureArea::kFrameTimer), 0u) << "a still picture: nothing plays";
  // A picture that cannot be read leaves the area blank, its hint hidden.
  host_.m_page.SetPicture(W(dir_.File("gone.bmp")));
  vt::PumpFor(200);
  EXPECT_FALSE(host_.m_page.PictureShown());
  EXPECT_FALSE(Visible(kIdPagePictureHint));
}

TEST_F(SlidePageTest, ADoubleClickAsksThePagesOwnWindowOnly) {
  // A window of the composer's title elsewhere hears nothing.
  struct Decoy : CWnd {
    std::vector<UINT> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message >= WM_SLIDE_EDIT_PICTURE && message <= WM_SLIDE_EDIT_MUSIC) got.push_back(message);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } decoy;
  decoy.CreateEx(0, nullptr, Text(u"UI_MMS_WND_TITLE"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  ASSERT_EQ(FindWindowW(nullptr, Text(u"UI_MMS_WND_TITLE")), decoy.m_hWnd);
  const struct {
    int area, hint;
    UINT request;
  } areas[] = {{kIdPagePicture, kIdPagePictureHint, WM_SLIDE_EDIT_PICTURE},
               {kIdPageText, kIdPageTextHint, WM_SLIDE_EDIT_TEXT},
               {kIdPageMusic, kIdPageMusicHint, WM_SLIDE_EDIT_MUSIC}};
  for (const auto& a : areas) {
    HWND area = vt::FindControl(host_.m_page.m_hWnd, a.area);
    ASSERT_TRUE(Visible(a.hint));
    SendMessageW(area, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(Visible(a.hint)) << a.area;
  }
  EXPECT_EQ(host_.requests,
            (std::vector<UINT>{WM_SLIDE_EDIT_PICTURE, WM_SLIDE_EDIT_TEXT, WM_SLIDE_EDIT_MUSIC}));
  decoy.DestroyWindow();

  // A hint answers over its whole width: the pointer stops at it (no
  // click falls through to the bare page) right of the music area too.
  host_.requests.clear();
  for (const auto& a : areas) {
    HWND hint = vt::FindControl(host_.m_page.m_hWnd, a.hint);
    ShowWindow(hint, SW_SHOW);
    RECT r{};
    GetWindowRect(hint, &r);
    EXPECT_NE(SendMessageW(hint, WM_NCHITTEST, 0, MAKELPARAM(r.right - 3, r.top + 3)), HTTRANSPARENT) << a.hint;
    SendMessageW(hint, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.right - r.left - 3, 3));
  }
  EXPECT_EQ(host_.requests,
            (std::vector<UINT>{WM_SLIDE_EDIT_PICTURE, WM_SLIDE_EDIT_TEXT, WM_SLIDE_EDIT_MUSIC}));
  HWND music = vt::FindControl(host_.m_page.m_hWnd, kIdPageMusic);
  RECT hintRect{}, musicRect{};
  GetWindowRect(vt::FindControl(host_.m_page.m_hWnd, kIdPageMusicHint), &hintRect);
  GetWindowRect(music, &musicRect);
  EXPECT_GT(hintRect.right, musicRect.right) << "the fixture: the hint reaches past the music area";

  EXPECT_TRUE(decoy.got.empty());
}

TEST_F(SlidePageTest, ARenderShowsThePictureTheMusicSymbolAndTheText) {
  host_.m_tabs.AddPage(u"1", &host_.m_page);
  host_.ShowWindow(SW_SHOW);
  host_.m_page.SetPicture(W(Bmp("red.bmp", 40, 30, RGB(220, 20, 20))));
  host_.m_page.SetText(u"A slide's text");
  host_.m_page.SetMusic(Wav(), Skin());
  // The picture is read off the window's thread.
  ASSERT_TRUE(vt::WaitUntil([&] { return host_.m_page.PictureShown(); }));
  const std::string png = dir_.File("page.png");
  ASSERT_TRUE(velmar::RenderWindowToPng(host_.m_hWnd, png));
  CImage shot;
  ASSERT_TRUE(SUCCEEDED(shot.Load(W(png))));
  // The page lies at (2, 23) in the strip; the picture is centred in its area.
  auto at = [&](int x, int y) { return shot.GetPixel(2 + x, 23 + y); };
  EXPECT_EQ(at(10 + 80, 7 + 80), RGB(220, 20, 20));
  EXPECT_EQ(at(12, 9), RGB(255, 255, 255)) << "the area's card around the small picture";
  bool symbol = false, ink = false;
  for (int y = 11; y < 75; ++y)
    for (int x = 178; x < 242; ++x) symbol = symbol || at(x, y) != RGB(255, 255, 255);
  for (int y = 86; y < 110; ++y)
    for (int x = 178; x < 330; ++x) ink = ink || GetRValue(at(x, y)) < 90;
  EXPECT_TRUE(symbol);
  EXPECT_TRUE(ink);
}

// ------------------------------------------------------------------ boxes

// Runs `box` modally; `drive` acts in it once it is up.
template <class Box>
INT_PTR RunBox(Box& box, std::function<void(HWND)> drive) {
  vt::Answer answer;
  answer.threadId = GetCurrentThreadId();
  answer.drive = std::move(drive);
  vt::AnswerNext(answer);
  return box.DoModal();
}

void Press(HWND box, int id) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

using HintBoxTest = ComposerTest;

TEST_F(HintBoxTest, TheDeleteQuestionConfirmsOnlyByItsFirstButton) {
  const struct {
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR result;
    int confirmed, cancelled;
  } cases[] = {
      {"yes", [](HWND b) { Press(b, kIdBoxYes); }, IDOK, 1, 0},
      {"no", [](HWND b) { Press(b, kIdBoxNo); }, IDCANCEL, 0, 1},
      {"escape", [](HWND b) { vt::PressKey(b, VK_ESCAPE, vt::Wait::No); }, IDCANCEL, 0, 1},
  };
  for (const auto& c : cases) {
    CDelMsgBox box;
    std::u16string text;
    EXPECT_EQ(RunBox(box, [&](HWND b) {
                for (const vt::ControlInfo& i : vt::ReadControls(b))
                  if (i.id == kIdDelMsgText) text = i.text;
                c.act(b);
              }),
              c.result)
        << c.name;
    EXPECT_EQ(box.Confirmed(), c.confirmed == 1) << c.name;
    EXPECT_EQ(box.Cancelled(), c.cancelled == 1) << c.name;
    EXPECT_EQ(CString(text.c_str()), Text(u"UI_DELETE_FRAME_HINT")) << c.name;
  }
}

TEST_F(HintBoxTest, TheLimitBoxEndsWithOkAndItsChoiceAndSwallowsSystemCommands) {
  for (int button : {kIdMsgBoxYes, kIdMsgBoxNo}) {
    CMMSMsgBox box;
    bool stillUp = false;
    EXPECT_EQ(RunBox(box, [&](HWND b) {
                // Neither close nor move nor minimise reaches the box.
                for (UINT command : {SC_CLOSE, SC_MOVE, SC_MINIMIZE}) SendMessageW(b, WM_SYSCOMMAND, command, 0);
                stillUp = ::IsWindowVisible(b) != FALSE;
                Press(b, button);
              }),
              IDOK);
    EXPECT_TRUE(stillUp);
    EXPECT_EQ(box.ChoseAgain(), button == kIdMsgBoxYes);
  }
  // The boxes of one button end with OK by it, with their texts.
  const struct {
    std::function<INT_PTR(std::function<void(HWND)>)> run;
    int button, text;
    const char16_t* key;
  } ones[] = {
      {[](auto d) { CMaxFrameBox b; return RunBox(b, d); }, kIdBoxYes, kIdMaxFrameText, u"UI_FRAME_NUM_REACH_MAX"},
      {[](auto d) { CFrameMinHint b; return RunBox(b, d); }, kIdBoxYes, kIdFrameMinHintText, u"UI_FRAME_DELETE_MIN_FRAME_HINT"},
      {[](auto d) { CDelMinNum b; return RunBox(b, d); }, kIdBoxYes, kIdDelMinNumText, u"UI_FRAME_DELETE_MIN_FRAME_HINT"},
      {[](auto d) { CMaxVolumeHintDlg b; return RunBox(b, d); }, kIdBoxOk1013, kIdMaxVolumeText, u"UI_MAX_VOLUME_HINT"},
      {[](auto d) { CMMSMaxTextBox b; return RunBox(b, d); }, kIdBoxOk1013, kIdTextMaxText, u"UI_TEXT_VOLUME_REACH_MAX"},
  };
  for (const auto& o : ones) {
    std::u16string buttonText, label;
    EXPECT_EQ(o.run([&](HWND b) {
                for (const vt::ControlInfo& c : vt::ReadControls(b)) {
                  if (c.id == o.button) buttonText = c.text;
                  if (c.id == o.text) label = c.text;
                }
                Press(b, o.button);
              }),
              IDOK)
        << velmar::Utf16ToUtf8(o.key);
    EXPECT_EQ(CString(buttonText.c_str()), Text(u"UI_PUBLIC_OK"));
    EXPECT_EQ(CString(label.c_str()), Text(o.key));
  }
  EXPECT_STREQ(CMaxVolumeHintDlg().GetRuntimeClass()->m_lpszClassName, "CMaxVolumeHintDlg");
}

// The boxes on the skin's banded background carry the composer's name in
// the band, in white, which stayed an empty blue strip.
TEST_F(HintBoxTest, TheBandedBoxesShowTheComposersNameInTheirBand) {
  const struct {
    const char* name;
    std::function<INT_PTR(std::function<void(HWND)>)> run;
    int button;
  } boxes[] = {
      {"delete", [](auto d) { CDelMsgBox b; return RunBox(b, d); }, kIdBoxNo},
      {"size limit", [](auto d) { CMMSMsgBox b; return RunBox(b, d); }, kIdMsgBoxNo},
      {"attachment limit", [](auto d) { CMaxVolumeHintDlg b; return RunBox(b, d); }, kIdBoxOk1013},
      {"text limit", [](auto d) { CMMSMaxTextBox b; return RunBox(b, d); }, kIdBoxOk1013},
      {"slides", [](auto d) { CMaxFrameBox b; return RunBox(b, d); }, kIdBoxYes},
  };
  for (const auto& b : boxes) {
    std::u16string title;
    int white = 0;
    b.run([&](HWND box) {
      for (const vt::ControlInfo& c : vt::ReadControls(box))
        if (c.id == kIdBoxTitle && c.visible) title = c.text;
      CImage shot;
      shot.Attach(velmar::RenderWindow(box));
      for (int y = 6; y < 24; ++y)
        for (int x = 12; x < 200; ++x) white += shot.GetPixel(x, y) == RGB(255, 255, 255);
      Press(box, b.button);
    });
    EXPECT_EQ(CString(title.c_str()), Text(u"UI_MMS_WND_TITLE")) << b.name;
    EXPECT_GT(white, 20) << b.name << ": the title's white text in the band";
  }
}

TEST(HintBoxLanguage, AMissingTextKeyLeavesItsControlEmpty) {
  velmar::test::ProgramFolder folder;
  folder.Write("App.Config.ini", "[APP_SECTION]\nAPP_STRING_FILE=\\Lang.ini\n");
  folder.Write("Lang.ini", "[StringTable]\nUI_PUBLIC_OK=Fine\n");
  CFrameMinHint box;
  std::u16string label = u"unset", button;
  RunBox(box, [&](HWND b) {
    for (const vt::ControlInfo& c : vt::ReadControls(b)) {
      if (c.id == kIdFrameMinHintText) label = c.text;
      if (c.id == kIdBoxYes) button = c.text;
    }
    Press(b, kIdBoxYes);
  });
  EXPECT_EQ(label, u"");
  EXPECT_EQ(button, u"Fine");
}

}  // namespace
