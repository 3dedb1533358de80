// The preview dialog on the test's thread: what opens, the slide show on a
// driven timer 1, stepping, the player's calls, the areas' places, saving
// the attachments through the folder browser, the library's export loaded
// by name, and every message of the outside corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "mms/preview/PreviewIds.h"
#include "mms/preview/tests/PreviewFixture.h"
#include "platform/controls/ctl_testing.h"
#include "platform/core/module.h"
#include "platform/core/sync.h"
#include "platform/gdi/animation.h"
#include "platform/window/testing.h"
#include "tools/testsupport/Corpus.h"
#include "tools/testsupport/CraftedPictures.h"
#include "ui/toolkit/ComposerLink.h"

namespace {

using namespace preview;
using namespace preview::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;
using velmar::media::DispatchValue;

TestPage Slide(int ms, std::vector<TestPart> images, std::vector<TestPart> texts = {},
               std::vector<TestPart> audios = {}) {
  return TestPage{ms, std::move(images), std::move(texts), std::move(audios)};
}

std::vector<TestPage> TextSlides(int count, int ms) {
  std::vector<TestPage> pages;
  for (int i = 0; i < count; ++i) pages.push_back(Slide(ms, {}, {TextPart("t" + std::to_string(i) + ".txt", u"slide")}));
  return pages;
}

using OpenTest = PreviewTest;

TEST_F(OpenTest, TheFirstSlideShowsAtOnceWithItsPictureTextAndSound) {
  ASSERT_EQ(Load(EncodeMessage({Slide(2000, {{"a.jpg", "image/jpeg", ExifJpegBytes(40, 30, RGB(200, 0, 0))}},
                                      {TextPart("a.txt", u"Hello")}, {{"X.MP3", "audio/mpeg", "ID3"}}),
                                Slide(2000, {{"b.jpg", "image/jpeg", JpegBytes(40, 30, RGB(0, 0, 200))}})}),
                 u"Holiday"),
            1);
  CUIPreviewDlg& dlg = Open();
  EXPECT_EQ(Indicator(), u"1/2");
  EXPECT_EQ(Label(kIdSubject), u"Holiday");
  EXPECT_EQ(Label(kIdSubjectCaption), Text(u"UI_MMS_SUBJECT_HINT").GetString());
  // The camera's JPEG is read off the window's thread; the slide's time
  // starts once it shows.
  EXPECT_TRUE(dlg.PictureWaited());
  EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 0u);
  ASSERT_TRUE(vt::WaitUntil([&] { return dlg.PictureShown(); }));
  EXPECT_FALSE(dlg.PictureWaited());
  EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 2000u);
  EXPECT_EQ(dlg.MusicIcon().IsEmptyOrNot(), 1);
  WCHAR text[64] = {};
  GetWindowTextW(Control(kIdText), text, 64);
  EXPECT_EQ(std::u16string(text), u"Hello");
  for (int id : {kIdPicture, kIdText, kIdMusicIcon}) EXPECT_TRUE(Shown(id)) << id;
  EXPECT_FALSE(Shown(kIdSaveAttachments)) << "no attachments";

  // The upper-case sound plays: opened, named, started.
  const std::u16string sound = velmar::Utf8ToUtf16((Work() / "Audio" / "tmpAudio0.mp3").string());
  const auto calls = dlg.Player().Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].id, 1017);
  EXPECT_TRUE(calls[0].argument == DispatchValue(false));
  EXPECT_EQ(calls[1].id, 2010);
  EXPECT_TRUE(calls[1].argument == DispatchValue(sound));
  EXPECT_EQ(calls[2].id, 1026);
  EXPECT_TRUE(calls[2].argument == DispatchValue(sound));
  EXPECT_EQ(calls[3].id, 1017);
  EXPECT_TRUE(calls[3].argument == DispatchValue(true));

  // A slide without sound after one with sound: no file, no music icon.
  dlg.Player().ClearCalls();
  SendMessageW(dlg.m_hWnd, WM_TIMER, kTimerSlideShow, 0);
  EXPECT_EQ(Indicator(), u"2/2");
  const auto later = dlg.Player().Calls();
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[0].id, 1026);
  EXPECT_TRUE(later[0].argument == DispatchValue(std::u16string()));
  EXPECT_FALSE(Shown(kIdMusicIcon));
  EXPECT_FALSE(Shown(kIdText));
  EXPECT_EQ(Place(kIdPicture).top, 75);
}

TEST_F(OpenTest, NoPagesShowNothingAndTheButtonsDoNothing) {
  ASSERT_EQ(Load(EncodeMessage({})), 1);
  CUIPreviewDlg& dlg = Open();
  EXPECT_EQ(Indicator(), u"0/0");
  for (int id : {kIdPicture, kIdText, kIdMusicIcon}) EXPECT_FALSE(Shown(id)) << id;
  for (int id : {kIdPrevious, kIdNext}) {
    ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, id));
    EXPECT_EQ(Indicator(), u"0/0");
    EXPECT_EQ(dlg.Model().Current(), 0);
  }
  EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 0u);
}

TEST_F(OpenTest, TheTitleShowsFifteenCharactersWhole) {
  const struct {
    std::u16string title, shown;
  } cases[] = {{u"123456789012345", u"123456789012345"}, {u"1234567890123456", u"123456789012345..."}, {u"", u""}};
  for (const auto& c : cases) {
    Load(EncodeMessage(TextSlides(1, 1000)), CString(c.title.c_str()));
    CUIPreviewDlg& dlg = Open();
    EXPECT_EQ(std::u16string(Label(kIdSubject)), c.shown);
    dlg.DestroyWindow();
  }
}

TEST_F(OpenTest, AFileThatDoesNotOpenKeepsTheTitleAndAFileThatDoesNotDecodeShowsNoSlides) {
  Load(EncodeMessage(TextSlides(2, 1000), {{"a.txt", "text/plain", "x"}}), u"First");
  EXPECT_EQ(dlg_->LoadPreviewFile(u"Second", W(dir_.File("missing.mms"))), 1);
  EXPECT_EQ(dlg_->Model().Title(), u"First");
  EXPECT_EQ(dlg_->Model().AttachmentCount(), 0);
  EXPECT_EQ(Load("junk", u"Third"), 0);
  Open();
  EXPECT_EQ(Label(kIdSubject), u"Third");
  EXPECT_EQ(Indicator(), u"0/0");
}

TEST_F(OpenTest, APlayerThatCannotBeMadeIsSaidAndTheSlidesStillShow) {
  CMediaPlayerCtrl::RefuseCreation(true);
  std::u16string said;
  vt::Answer box;
  box.kind = vt::ModalKind::MessageBox;
  box.threadId = GetCurrentThreadId();
  box.drive = [&](HWND b) {
    for (const auto& c : vt::ReadControls(b)) said += c.text;
    PostMessageW(b, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  vt::AnswerNext(box);
  Load(EncodeMessage({Slide(1000, {{"a.bmp", "image/bmp", BmpBytes(8, 8, RGB(0, 200, 0))}}, {},
                            {{"a.wav", "audio/wav", "RIFF"}})}));
  CUIPreviewDlg& dlg = Open();
  EXPECT_FALSE(dlg.PlayerReady());
  EXPECT_NE(said.find(u"Failed to create Mediaplayer"), std::u16string::npos) << velmar::Utf16ToUtf8(said);
  EXPECT_EQ(Indicator(), u"1/1");
  EXPECT_TRUE(vt::WaitUntil([&] { return dlg.PictureShown(); }));
  EXPECT_TRUE(dlg.Player().Calls().empty());
}

// ---------------------------------------------------------- the slide show

using SlideShowTest = PreviewTest;

TEST_F(SlideShowTest, PlaysThroughOnceAndAStepStopsIt) {
  Load(EncodeMessage(TextSlides(5, 2000)));
  CUIPreviewDlg& dlg = Open();
  auto tick = [&] { SendMessageW(dlg.m_hWnd, WM_TIMER, kTimerSlideShow, 0); };
  EXPECT_EQ(Indicator(), u"1/5");
  EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 2000u);
  tick();
  EXPECT_EQ(Indicator(), u"2/5");
  tick();
  EXPECT_EQ(Indicator(), u"3/5");
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdNext));
  EXPECT_EQ(Indicator(), u"4/5");
  EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 0u) << "nothing advances after a step";
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdNext));
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdNext));
  EXPECT_EQ(Indicator(), u"5/5") << "next on the last stays";
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPrevious));
  EXPECT_EQ(Indicator(), u"1/5") << "previous on the first stays";
}

TEST_F(SlideShowTest, UntouchedItEndsAfterTheLastSlide) {
  Load(EncodeMessage(TextSlides(2, 1000)));
  CUIPreviewDlg& dlg = Open();
  for (int i = 0; i < 4; ++i) SendMessageW(dlg.m_hWnd, WM_TIMER, kTimerSlideShow, 0);
  EXPECT_EQ(Indicator(), u"2/2");
  EXPECT_FALSE(dlg.Model().PlayingThrough());
}

// A GIF is read off the window's thread as a still picture is, and plays in
// the picture area of its row, shrunk to fit: one of a camera's size held
// the window for seconds and covered the whole dialog. Its slide's time
// starts once it shows.
TEST_F(SlideShowTest, AGifPlaysWithinThePictureAreaOfItsRow) {
  const std::string large = velmar::test::CraftedGif(600, 900, {{600, 900}});
  Load(EncodeMessage({Slide(1000, {{"ring.gif", "image/gif", GifBytes()}}, {TextPart("t.txt", u"Ring")},
                            {{"a.mid", "audio/mid", "MThd"}}),
                      Slide(1000, {{"large.gif", "image/gif", large}})}));
  CUIPreviewDlg& dlg = Open();
  EXPECT_TRUE(dlg.PictureWaited());
  EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 0u);
  ASSERT_TRUE(vt::WaitUntil([&] { return dlg.PictureShown(); }));
  EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 1000u);
  EXPECT_TRUE(Shown(kIdPicture));
  EXPECT_EQ(Place(kIdPicture).left, 38);
  EXPECT_EQ(Place(kIdPicture).top, 45);
  EXPECT_EQ(Place(kIdText).top, 215);
  EXPECT_EQ(Place(kIdMusicIcon).top, 45);
  // The skin's animation plays on the area's own timer.
  HWND area = Control(kIdPicture);
  ASSERT_GT(vt::TimerPeriod(area, CPictureArea::kFrameTimer), 0u);
  const int first = dlg.PictureArea().Frame();
  SendMessageW(area, WM_TIMER, CPictureArea::kFrameTimer, 0);
  EXPECT_NE(dlg.PictureArea().Frame(), first);

  // The larger GIF: within the same area, which keeps its size.
  const RECT before = Place(kIdPicture);
  SendMessageW(dlg.m_hWnd, WM_TIMER, kTimerSlideShow, 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return dlg.PictureShown(); }));
  EXPECT_TRUE(Shown(kIdPicture));
  const RECT after = Place(kIdPicture);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_EQ(vt::TimerPeriod(area, CPictureArea::kFrameTimer), 0u) << "one frame: nothing plays";
}

// A picture the bounds refuse (a GIF frame far past its screen, a JPEG of
// too many scans, or of scans hidden behind a segment of length 0 or 1)
// shows nothing, and its slide is laid out as one without a picture: no
// empty area where it would be. Each slide's time starts all the same.
TEST_F(SlideShowTest, ARefusedPictureLeavesNoGapOfItsShape) {
  using velmar::test::CraftedProgressiveJpeg;
  // Long pages: only the test moves the show on.
  std::vector<TestPage> pages = {
      Slide(30000, {{"frame.gif", "image/gif", velmar::test::CraftedGif(16, 16, {{5000, 5000}})}},
            {TextPart("a.txt", u"Frame")}),
      Slide(30000, {{"scans.jpg", "image/jpeg", CraftedProgressiveJpeg(2000, 2000, 1000)}}, {TextPart("b.txt", u"Scans")})};
  for (const std::string& segment : {velmar::test::kJpegEmptyComment, velmar::test::kJpegShortComment,
                                     velmar::test::kJpegEmptyApp5}) {
    const std::string name = "hidden" + std::to_string(pages.size());
    pages.push_back(Slide(30000, {{name + ".jpg", "image/jpeg", CraftedProgressiveJpeg(640, 480, 20, false, false, segment)}},
                          {TextPart(name + ".txt", u"Hidden")}));
  }
  Load(EncodeMessage(pages));
  CUIPreviewDlg& dlg = Open();
  for (int slide = 0; slide < static_cast<int>(pages.size()); ++slide) {
    if (slide > 0) SendMessageW(dlg.m_hWnd, WM_TIMER, kTimerSlideShow, 0);
    ASSERT_EQ(Indicator(), velmar::Utf8ToUtf16(std::to_string(slide + 1) + "/5"));
    ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.PictureWaited(); })) << slide;
    EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 30000u) << slide;
    EXPECT_FALSE(dlg.PictureShown()) << slide;
    EXPECT_FALSE(Shown(kIdPicture)) << slide;
    ASSERT_TRUE(Shown(kIdText)) << slide;
    EXPECT_EQ(Place(kIdText).top, 60) << slide;
    EXPECT_EQ(Place(kIdText).bottom - Place(kIdText).top, 180) << slide;
  }
}

// A GIF of more frames than an animation may have, however small, shows
// its first (stepping through 80,000 of them held the window for two
// minutes); so does one whose frames a byte that starts no block hides
// from the count, whatever comes after it (3,298 frames of the longest
// time ended the program that showed it, 80,000 tiny ones held it). Each
// is read off the window's thread.
TEST_F(SlideShowTest, AGifOfTooManyFramesShowsItsFirst) {
  using velmar::test::CraftedGifFrame;
  const std::vector<CraftedGifFrame> many(velmar::gdi::PictureFrames::kMaxFrames + 1);
  std::vector<CraftedGifFrame> longest(3300, CraftedGifFrame{1, 1, 0, 0, 65535});
  longest[2].before = std::string(1, '\0');
  std::vector<CraftedGifFrame> tiny(80001);
  tiny[1].before = "\xFF";
  Load(EncodeMessage({Slide(30000, {{"many.gif", "image/gif", velmar::test::CraftedGif(1, 1, many)}}),
                      Slide(30000, {{"longest.gif", "image/gif", velmar::test::CraftedGif(1, 1, longest)}}),
                      Slide(30000, {{"tiny.gif", "image/gif", velmar::test::CraftedGif(1, 1, tiny)}})}));
  CUIPreviewDlg& dlg = Open();
  const int frames[] = {1, 2, 1};
  for (int slide = 0; slide < 3; ++slide) {
    if (slide > 0) SendMessageW(dlg.m_hWnd, WM_TIMER, kTimerSlideShow, 0);
    ASSERT_TRUE(vt::WaitUntil([&] { return dlg.PictureShown(); })) << slide;
    EXPECT_TRUE(Shown(kIdPicture)) << slide;
    EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 30000u) << slide;
    EXPECT_EQ(vt::TimerPeriod(Control(kIdPicture), CPictureArea::kFrameTimer) > 0, frames[slide] > 1) << slide;
  }
}

// The preview closes, and goes, at once while its slide's GIF is still
// being read: the read is let go. Before, the preview's end waited for the
// read (a message of up to 8 MB holds a GIF that read for seconds).
TEST_F(SlideShowTest, ItsCloseNeverWaitsForAPictureBeingRead) {
  const std::string gif = velmar::test::LongestReadGif();
  // A close that waited would take about what the read takes on this
  // machine, as busy as it is now; one that lets it go, a small part of it.
  dir_.Write("long.gif", gif);
  const double read = velmar::test::SecondsOf(
      [&] { pictureview::PictureLoader::Decode(velmar::Utf8ToUtf16(dir_.File("long.gif")), {{320, 240}}); });
  Load(EncodeMessage({Slide(30000, {{"long.gif", "image/gif", gif}})}));
  CUIPreviewDlg& dlg = Open();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(dlg.PictureWaited());
  const auto since = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  };
  auto closed = std::chrono::steady_clock::now();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdClose));
  if (dlg.m_hWnd) dlg.DestroyWindow();
  EXPECT_LT(since(closed), read / 2) << "the read takes " << read << " s";
  // Again, and the dialog goes with the read still under way.
  Load(EncodeMessage({Slide(30000, {{"long.gif", "image/gif", gif}})}));
  Open();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  closed = std::chrono::steady_clock::now();
  dlg_.reset();
  EXPECT_LT(since(closed), read / 2) << "the read takes " << read << " s";
}

// A message over the 8 MB the preview reads is said to be too large to
// show, and the empty show ends; before, it opened as "0/0" without a word.
TEST_F(SlideShowTest, AMessageTooLargeToShowIsSaid) {
  const std::string path = dir_.File("huge.mms");
  velmar::test::WriteFile(path, EncodeMessage(TextSlides(1, 1000)));
  fs::resize_file(path, DecodedMessage::kMaxMessageBytes + 1);
  EXPECT_EQ(dlg_->LoadPreviewFile(u"Huge", W(path)), 0);
  EXPECT_TRUE(dlg_->Model().TooLarge());
  std::u16string said;
  vt::Answer box;
  box.threadId = GetCurrentThreadId();
  box.drive = [&](HWND b) {
    for (const auto& c : vt::ReadControls(b)) said += c.text;
    PostMessageW(b, WM_CLOSE, 0, 0);
  };
  vt::AnswerNext(box);
  CUIPreviewDlg& dlg = Open();
  ASSERT_TRUE(vt::WaitUntil([&] { return !said.empty(); }));
  CString text = Text(u"UI_MMS_PREVIEW_TOO_LARGE");
  text.Replace(u"%s", u"8");
  EXPECT_NE(said.find(text.GetString()), std::u16string::npos) << velmar::Utf16ToUtf8(said);
  EXPECT_TRUE(vt::WaitUntil([&] { return !dlg.m_hWnd || !IsWindowVisible(dlg.m_hWnd); }));
  // A message within the bound afterwards shows as ever, nothing said.
  said.clear();
  Load(EncodeMessage(TextSlides(1, 1000)));
  EXPECT_FALSE(dlg_->Model().TooLarge());
}

// Steps while a picture is read: the window answers each at once, the
// picture of the slide stepped to last shows, and no time starts (a step
// ends the advance).
TEST_F(SlideShowTest, StepsWhileAPictureIsReadStartNoTime) {
  std::vector<TestPage> pages;
  for (int i = 0; i < 3; ++i)
    pages.push_back(Slide(30000, {{"p" + std::to_string(i) + ".jpg", "image/jpeg", JpegBytes(400, 300, RGB(60 * i, 0, 0))}}));
  Load(EncodeMessage(pages));
  CUIPreviewDlg& dlg = Open();
  EXPECT_TRUE(dlg.PictureWaited());
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdNext));
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdNext));
  EXPECT_EQ(Indicator(), u"3/3");
  ASSERT_TRUE(vt::WaitUntil([&] { return dlg.PictureShown(); }));
  EXPECT_FALSE(dlg.PictureWaited());
  EXPECT_EQ(vt::TimerPeriod(dlg.m_hWnd, kTimerSlideShow), 0u);
  EXPECT_TRUE(Shown(kIdPicture));
}

TEST_F(SlideShowTest, EveryWayOutEmptiesTheSlides) {
  const struct {
    const char* name;
    std::function<void(HWND)> end;
  } ways[] = {
      {"close button", [](HWND d) { vt::ClickButton(d, kIdClose); }},
      {"system close", [](HWND d) { SendMessageW(d, WM_CLOSE, 0, 0); }},
      {"Escape", [](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); }},
      {"Enter", [](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); }},
  };
  for (const auto& w : ways) {
    Load(EncodeMessage({Slide(1000, {{"a.jpg", "image/jpeg", JpegBytes(8, 8, 0)}})}));
    CUIPreviewDlg& dlg = Open();
    ASSERT_EQ(dlg.Model().Slides().size(), 1u) << w.name;
    w.end(dlg.m_hWnd);
    EXPECT_TRUE(dlg.Model().Slides().empty()) << w.name;
    EXPECT_FALSE(dlg.PictureShown()) << w.name;
    EXPECT_FALSE(dlg.PictureWaited()) << w.name;
    if (dlg.m_hWnd) dlg.DestroyWindow();
  }
}

// ------------------------------------------------------------- attachments

using AttachmentTest = PreviewTest;

TEST_F(AttachmentTest, SavedIntoTheChosenFolderOrNotAtAllOnCancel) {
  Load(EncodeMessage(TextSlides(1, 1000), {{"../x", "text/plain", "1"}, {"", "image/jpeg", "2"}}));
  CUIPreviewDlg& dlg = Open();
  EXPECT_TRUE(Shown(kIdSaveAttachments));
  WCHAR label[64] = {};
  GetWindowTextW(Control(kIdSaveAttachments), label, 64);
  EXPECT_EQ(CString(label), Text(u"UI_MMS_VIEW_ATTACHMENT"));
  const fs::path chosen = dir_.path() / "chosen";
  fs::create_directories(chosen);

  vt::AnswerNext(vt::Answer{vt::ModalKind::FilePicker, 0, u"", IDCANCEL, velmar::Utf8ToUtf16(chosen.string())});
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSaveAttachments));
  EXPECT_TRUE(fs::is_empty(chosen));

  std::u16string told;
  vt::Answer box;
  box.threadId = GetCurrentThreadId();
  box.drive = [&](HWND b) {
    for (const auto& c : vt::ReadControls(b)) told += c.text + u"|";
    PostMessageW(b, WM_CLOSE, 0, 0);
  };
  vt::AnswerNext(vt::Answer{vt::ModalKind::FilePicker, 0, u"", IDOK, velmar::Utf8ToUtf16(chosen.string())});
  vt::AnswerNext(box);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSaveAttachments));
  EXPECT_EQ(velmar::test::ReadFile(chosen / "x"), "1");
  EXPECT_EQ(velmar::test::ReadFile(chosen / "Attach1.jpg"), "2");
  EXPECT_FALSE(fs::exists(dir_.path() / "x"));
  EXPECT_EQ(dlg.Model().LastSave().written, 2);
  EXPECT_NE(told.find(u"2"), std::u16string::npos) << velmar::Utf16ToUtf8(told);
  EXPECT_EQ(Indicator(), u"1/1") << "the slides stay";
}

// The boxes go through the notices the window is given: the player that
// cannot be made, and what a save wrote.
TEST_F(AttachmentTest, TheBoxesGoThroughTheNoticesGiven) {
  struct Told : toolkit::Notices {
    std::vector<std::u16string> told;
    int Notice(const CString& text, const CString&, int) override {
      told.push_back(text.GetString());
      return 1;
    }
    void OpenProgress(const CString&, const CString&, int, int) override {}
    void StepProgress(int) override {}
    void CloseProgress() override {}
    bool ProgressCancelled() override { return false; }
  } notices;
  CMediaPlayerCtrl::RefuseCreation(true);
  Load(EncodeMessage(TextSlides(1, 1000), {{"a.txt", "text/plain", "1"}}));
  dlg_->SetNotices(notices);
  CUIPreviewDlg& dlg = Open();
  ASSERT_EQ(notices.told.size(), 1u);
  EXPECT_NE(notices.told[0].find(u"Failed to create Mediaplayer"), std::u16string::npos);
  const fs::path chosen = dir_.path() / "chosen";
  fs::create_directories(chosen);
  vt::AnswerNext(vt::Answer{vt::ModalKind::FilePicker, 0, u"", IDOK, velmar::Utf8ToUtf16(chosen.string())});
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSaveAttachments));
  ASSERT_EQ(notices.told.size(), 2u);
  EXPECT_NE(notices.told[1].find(velmar::Utf8ToUtf16(chosen.string())), std::u16string::npos);
  EXPECT_EQ(velmar::test::ReadFile(chosen / "a.txt"), "1");
}

// ---------------------------------------------------- the library by name

TEST_F(PreviewTest, PreviewMmsByNameShowsOnlyTheFileOfEachCall) {
  HMODULE library = LoadLibraryW(u"SlideGlass.dll");
  ASSERT_NE(library, nullptr);
  auto show = reinterpret_cast<mmslink::PFN_PreviewMms>(GetProcAddress(library, mmslink::kPreviewMmsExport));
  ASSERT_NE(show, nullptr);
  std::vector<std::u16string> seen;
  auto answer = [&] {
    vt::Answer a;
    a.threadId = GetCurrentThreadId();
    a.drive = [&](HWND d) {
      WCHAR text[32] = {};
      GetWindowTextW(GetDlgItem(d, kIdIndicator), text, 32);
      seen.push_back(text);
      PostMessageW(d, WM_COMMAND, MAKEWPARAM(kIdClose, BN_CLICKED), 0);
    };
    vt::AnswerNext(a);
  };
  dir_.Write("three.mms", EncodeMessage(TextSlides(3, 1000)));
  dir_.Write("one.mms", EncodeMessage(TextSlides(1, 1000)));
  answer();
  show(u"Three", W(dir_.File("three.mms")));
  answer();
  show(u"One", W(dir_.File("one.mms")));
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"1/3", u"1/1"}));
}

// ---------------------------------------------------------- outside files

class PreviewCorpus : public PreviewTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PreviewCorpus, PreviewsWithoutAFault) {
  if (auto why = velmar::test::CorpusMissing("mms")) GTEST_SKIP() << *why;
  vt::Answer any;
  any.threadId = GetCurrentThreadId();
  any.drive = [](HWND b) { PostMessageW(b, WM_CLOSE, 0, 0); };
  vt::AnswerNext(any);
  dlg_->LoadPreviewFile(u"Corpus", W(GetParam()));
  CUIPreviewDlg& dlg = Open();
  for (size_t i = 1; i < dlg.Model().Slides().size(); ++i) ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdNext));
  EXPECT_EQ(dlg.Model().Current(), std::max(static_cast<int>(dlg.Model().Slides().size()) - 1, 0));
  for (const auto& entry : fs::recursive_directory_iterator(Work()))
    EXPECT_TRUE(entry.path().string().rfind(Work().string(), 0) == 0) << entry.path();
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(velmar::test::CorpusDir() / "mms", ec)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (e.is_regular_file() && ext == ".mms") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) files.push_back("missing");  // shows up as a skipped test
  return files;
}

INSTANTIATE_TEST_SUITE_P(Files, PreviewCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + "_" + std::to_string(info.index);
                         });

}  // namespace
