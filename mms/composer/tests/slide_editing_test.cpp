// Editing a slide: the text page (its three encodings, the size limit, what
// Save writes), the music page (choosing, copying, the player's calls), and
// the composer window opening them from a slide, removing what they added,
// and its reaction when an edit takes the message over 300 KB.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "mms/codec/MmsCodec.h"
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/MediaFiles.h"
#include "mms/composer/ImageEditIds.h"
#include "mms/composer/ImageFiltersEditMain.h"
#include "mms/composer/MusicPage.h"
#include "mms/composer/PictureEdit.h"
#include "mms/composer/TextPage.h"
#include "mms/composer/tests/ComposerFixture.h"
#include "mms/pictureview/PictureLoader.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"
#include "tools/testsupport/CraftedPictures.h"

namespace {

using namespace composer;
using namespace composer::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

std::u16string U(const std::string& utf8) { return velmar::Utf8ToUtf16(utf8); }

// A WAV of `bytes` bytes: its header and silence.
std::string Wav(size_t bytes) {
  std::string wav = "RIFF....WAVEfmt ";
  wav.resize(std::max<size_t>(bytes, 44), '\0');
  return wav;
}

class EditingTest : public ComposerWindowTest {
 protected:
  // The next modal dialog of this thread is driven by `steps` once it is up.
  static void Drive(std::function<void(HWND)> steps) {
    vt::Answer a;
    a.threadId = GetCurrentThreadId();
    a.drive = std::move(steps);
    vt::AnswerNext(a);
  }
  static void Pick(const std::string& path, int result = IDOK) {
    vt::AnswerNext({vt::ModalKind::FilePicker, GetCurrentThreadId(), u"", result, U(path), {}});
  }
  // Answers the next suite box or hint box with `button` after noting its texts.
  void Answer(int button) {
    Drive([this, button](HWND b) {
      std::string all;
      for (const auto& c : vt::ReadControls(b)) all += velmar::Utf16ToUtf8(c.text) + "|";
      boxes_.push_back(all);
      if (button) PostMessageW(b, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      else PostMessageW(b, WM_CLOSE, 0, 0);
    });
  }
  static void Click(HWND page, int id) { ASSERT_TRUE(vt::ClickButton(page, id)); }
  static std::string Bytes(const std::u16string& path) { return ReadFileBytes(path).value_or("<none>"); }
  // The editor of the next EditPicture ends without a Save.
  static void CancelEditor() {
    Drive([](HWND e) { PostMessageW(e, WM_CLOSE, 0, 0); });
  }
  // Puts a copy of `file` on the current slide as its picture.
  std::u16string PlacePicture(const std::string& file) {
    std::u16string copy;
    EXPECT_EQ(dlg_->SetSlidePicture(U(file), &copy), 0);
    return copy;
  }
  std::u16string SlideItem(int slide, int type) const {
    return GetMediaName(dlg_->Model().Slides().Slide(slide), type);
  }
};

// ------------------------------------------------------------ text page

TEST_F(EditingTest, TheTextPageReadsThreeEncodingsAndStopsAtThreeHundredThousandBytes) {
  std::u16string long16(5000, u'x');
  long16[4999] = u'y';
  std::string file16 = "\xFF\xFE";
  for (char16_t c : long16) file16 += std::string{static_cast<char>(c), '\0'};
  const struct {
    const char* name;
    std::string bytes;
    std::u16string text;
    bool box;
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBFhi", u"hi", false},
      {"8-bit without a mark", "hi", u"hi", false},
      {"UTF-16 with its mark", std::string("\xFF\xFEh\0i\0", 6), u"hi", false},
      {"FF without FE", "\xFF\x41", u"\uFFFD" u"A", false},
      // Read again from the start, the broken mark included.
      {"EF BB without BF", "\xEF\xBBx", U("\xEF\xBBx"), false},
      {"5000 UTF-16 characters", file16, long16, false},
      {"exactly 300000 bytes", std::string(300000, 'a'), std::u16string(300000, u'a'), false},
      {"300001 bytes", std::string(300001, 'a'), u"", true},
      {"300001 bytes of UTF-16", "\xFF\xFE" + std::string(299999, 'a'), u"", true},
  };
  for (const auto& c : cases) {
    dir_.Write("t.txt", c.bytes);
    boxes_.clear();
    if (c.box) Answer(kIdBoxOk1013);
    EXPECT_EQ(CMMSWORDDlg::LoadTextFile(U(dir_.File("t.txt")), nullptr), c.text) << c.name;
    ASSERT_EQ(boxes_.size(), c.box ? 1u : 0u) << c.name;
    if (c.box) EXPECT_NE(boxes_[0].find(Utf8(Text(u"UI_TEXT_VOLUME_REACH_MAX"))), std::string::npos) << c.name;
  }
  EXPECT_EQ(CMMSWORDDlg::LoadTextFile(U(dir_.File("missing.txt")), nullptr), u"");
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

// Files chosen by the user or named by a stored message are outside input:
// a FIFO holds nothing up, and a huge file is refused by its size, unread
// (a sparse file of 2 GB would take that much memory and minutes to read).
TEST_F(EditingTest, AFifoOrAHugeFileNeverHoldsTheComposerAndIsNeverReadWhole) {
  CMMSDlg& dlg = Make({"Con"});
  const std::string fifo = dir_.File("pipe.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir_.File("huge.txt");
  velmar::test::WriteFile(huge, "");
  fs::resize_file(huge, 2ull << 30);
  EXPECT_EQ(CMMSWORDDlg::LoadTextFile(U(fifo), nullptr), u"");
  boxes_.clear();
  Answer(kIdBoxOk1013);
  EXPECT_EQ(CMMSWORDDlg::LoadTextFile(U(huge), nullptr), u"");
  ASSERT_EQ(boxes_.size(), 1u) << "the text page's limit box";
  for (const std::string& file : {fifo, huge}) {
    EXPECT_EQ(ReadFileBytes(U(file)), std::nullopt) << file;
    EXPECT_EQ(CopyIntoFolder(U(file), (Work() / "Audio").string()), u"") << file;
    EXPECT_EQ(ReadUnicodeTextFile(U(file)), std::nullopt) << file;
  }
  EXPECT_EQ(dlg.SetSlidePicture(U(fifo)), -25);
  EXPECT_EQ(SlideItem(0, MEDIA_IMAGE), u"");
  // Nor is a FIFO attached: it is named and left out.
  boxes_.clear();
  Pick(fifo);
  Answer(0);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdAddAttachment));
  EXPECT_TRUE(dlg.Model().Attachments().empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("pipe.txt"), std::string::npos) << boxes_[0];
  EXPECT_EQ(TextOf(kIdSize), u"1");
}

TEST_F(EditingTest, TheTextPageSavesUtf16WithItsMarkUnderTheNextNumber) {
  // The caller's number, carried from page to page.
  const int first = 7;
  int number = first;
  const fs::path textFolder = folder_->path() / "Text";
  auto saved = [&](int n) { return (textFolder / ("result" + std::to_string(n) + ".txt")).string(); };
  {
    // Empty, saved at once: the mark alone.
    CMMSWORDDlg page;
    page.SetSaveNumber(number);
    Drive([](HWND p) { Click(p, kIdTextSave); });
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_EQ(page.Saved(), true);
    EXPECT_EQ(Bytes(U(saved(first))), "\xFF\xFE");
    number = page.NextSaveNumber();
  }
  {
    // Typed, then loaded from a file: the page saves what it shows.
    dir_.Write("in.txt", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9");
    CMMSWORDDlg page;
    page.SetInitialText(u"old");
    page.SetSaveNumber(number);
    Drive([&](HWND p) {
      ASSERT_TRUE(vt::TypeText(vt::FindControl(p, kIdTextContent), u"typed"));
      Pick(dir_.File("in.txt"));
      Click(p, kIdTextOpen);
      Click(p, kIdTextSave);
    });
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_EQ(page.GetText(), CString(u"\u00e9t\u00e9"));
    EXPECT_EQ(Bytes(U(saved(first + 1))), std::string("\xFF\xFE\xE9\0t\0\xE9\0", 8));
    EXPECT_EQ(page.SavedFile(), W(saved(first + 1)));
    number = page.NextSaveNumber();
  }
  EXPECT_EQ(number, first + 2);
}

TEST_F(EditingTest, ClosingTheTextPageSavesNothingAndAFolderThatCannotBeWrittenIsSaid) {
  const int number = 3;
  {
    CMMSWORDDlg page;
    page.SetInitialText(u"before");
    page.SetSaveNumber(number);
    Drive([](HWND p) {
      ASSERT_TRUE(vt::TypeText(vt::FindControl(p, kIdTextContent), u"after"));
      Click(p, kIdTextClose);
    });
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_EQ(page.Saved(), false);
    EXPECT_EQ(page.GetText(), CString(u"before"));
    EXPECT_EQ(page.NextSaveNumber(), number);
    EXPECT_FALSE(fs::exists(folder_->path() / "Text" / "result3.txt"));
  }
  {
    // "Text" is a file here, so the folder cannot be made.
    dir_.Write("Text", "not a folder");
    CMMSWORDDlg page;
    page.SetProgramFolder(dir_.path().string());
    page.SetSaveNumber(number);
    Drive([this](HWND p) {
      ASSERT_TRUE(vt::TypeText(vt::FindControl(p, kIdTextContent), u"words"));
      Answer(0);
      Click(p, kIdTextSave);
      // Still open with the text: the user may close it or try again.
      EXPECT_TRUE(IsWindowVisible(p));
      PostMessageW(p, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_EQ(page.Saved(), false);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(dir_.File("Text")), std::string::npos) << boxes_[0];
    EXPECT_EQ(page.NextSaveNumber(), number);
  }
}

// ------------------------------------------------------------ music page

class MusicPageTest : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    fs::create_directories(dir_.path() / "Audio");
  }
  CString Folder() const { return W((dir_.path() / "Audio").string()); }
  // Names under the tree's root.
  static std::vector<std::u16string> Tracks(const CMediaPlayerDlg& page) {
    std::vector<std::u16string> names;
    HTREEITEM root = page.m_tree.GetRootItem();
    for (HTREEITEM i = page.m_tree.GetChildItem(root); i; i = page.m_tree.GetNextSiblingItem(i))
      names.push_back(page.m_tree.GetItemText(i).GetString());
    return names;
  }
  static std::vector<std::pair<std::u16string, DISPID>> Calls(const CMediaPlayerDlg& page) {
    std::vector<std::pair<std::u16string, DISPID>> calls;
    for (const auto& c : page.m_player.Calls()) calls.emplace_back(c.object, c.id);
    return calls;
  }
};

TEST_F(MusicPageTest, SaveGivesTheInitialPathAndAnEmptyPathClearsTheSavedFlag) {
  {
    CMediaPlayerDlg page;
    page.SetSoundFolder(Folder());
    Drive([](HWND p) { Click(p, kIdMusicSave); });
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_EQ(page.Saved(), true);
    EXPECT_EQ(page.GetMusicPath(), CString());
    EXPECT_EQ(page.Saved(), false);
  }
  dir_.Write("slide.wav", Wav(100));
  CMediaPlayerDlg page;
  page.SetMusicPath(W(dir_.File("slide.wav")));
  page.SetSoundFolder(Folder());
  Drive([&](HWND p) {
    EXPECT_EQ(Tracks(page), (std::vector<std::u16string>{u"slide.wav"}));
    EXPECT_FALSE(IsWindowVisible(vt::FindControl(p, kIdMusicPause)));
    EXPECT_FALSE(IsWindowEnabled(vt::FindControl(p, kIdMusicStop)));
    Click(p, kIdMusicSave);
  });
  EXPECT_EQ(page.DoModal(), IDOK);
  EXPECT_EQ(page.GetMusicPath(), W(dir_.File("slide.wav"))) << "the slide's own file, not a copy";
  EXPECT_FALSE(fs::exists(dir_.path() / "Audio" / "slide.wav"));
}

TEST_F(MusicPageTest, AChosenSoundIsCopiedListedAndPlayedWhateverTheCaseOfItsExtension) {
  dir_.Write("TUNE.MP3", Wav(200));
  CMediaPlayerDlg page;
  page.SetSoundFolder(Folder());
  const std::string copy = (dir_.path() / "Audio" / "TUNE.MP3").string();
  Drive([&](HWND p) {
    Pick(dir_.File("TUNE.MP3"));
    Click(p, kIdMusicAdd);
    EXPECT_EQ(Bytes(U(copy)), Wav(200));
    EXPECT_EQ(Tracks(page), (std::vector<std::u16string>{u"TUNE.MP3"}));
    EXPECT_EQ(page.m_stStatus.m_strText, Text(u"UI_MMS_MUSIC_ADD_MUSIC") + u"TUNE.MP3");
    page.m_player.ClearCalls();
    Click(p, kIdMusicPlay);
    using Call = std::pair<std::u16string, DISPID>;
    EXPECT_EQ(Calls(page), (std::vector<Call>{{u"player", 13}, {u"controls", 51}}));
    EXPECT_TRUE(IsWindowEnabled(vt::FindControl(p, kIdMusicStop)));
    Click(p, kIdMusicSave);
  });
  EXPECT_EQ(page.DoModal(), IDOK);
  EXPECT_EQ(page.GetMusicPath(), W(copy));
}

TEST_F(MusicPageTest, CloseDropsTheChoiceAndAnUnknownKindIsCopiedButNeverPlayed) {
  dir_.Write("tune.wav", Wav(100));
  dir_.Write("song.ogg", "OggS");
  {
    CMediaPlayerDlg page;
    page.SetSoundFolder(Folder());
    Drive([&](HWND p) {
      Pick(dir_.File("tune.wav"));
      Click(p, kIdMusicAdd);
      Click(p, kIdMusicClose);
    });
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_EQ(page.GetMusicPath(), CString());
    EXPECT_TRUE(fs::exists(dir_.path() / "Audio" / "tune.wav")) << "the copy stays";
  }
  CMediaPlayerDlg page;
  page.SetSoundFolder(Folder());
  Drive([&](HWND p) {
    Pick(dir_.File("song.ogg"));
    Click(p, kIdMusicAdd);
    EXPECT_TRUE(Tracks(page).empty());
    page.m_player.ClearCalls();
    Click(p, kIdMusicPlay);
    EXPECT_TRUE(Calls(page).empty());
    Click(p, kIdMusicSave);
  });
  EXPECT_EQ(page.DoModal(), IDOK);
  EXPECT_EQ(page.GetMusicPath(), W((dir_.path() / "Audio" / "song.ogg").string()));
}

TEST_F(MusicPageTest, ACopyThatFailsIsSaidAndThePreviousSoundStays) {
  dir_.Write("slide.wav", Wav(100));
  dir_.Write("tune.wav", Wav(120));
  dir_.Write("NotAFolder", "x");
  CMediaPlayerDlg page;
  page.SetMusicPath(W(dir_.File("slide.wav")));
  page.SetSoundFolder(W(dir_.File("NotAFolder")));
  Drive([&](HWND p) {
    Pick(dir_.File("tune.wav"));
    Answer(0);
    Click(p, kIdMusicAdd);
    EXPECT_EQ(Tracks(page), (std::vector<std::u16string>{u"slide.wav"}));
    Click(p, kIdMusicSave);
  });
  EXPECT_EQ(page.DoModal(), IDOK);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("tune.wav"), std::string::npos) << boxes_[0];
  EXPECT_EQ(page.GetMusicPath(), W(dir_.File("slide.wav")));
}

TEST(MediaFilesTest, AChosenFileKeepsItsNameUnlessADifferentFileHasIt) {
  velmar::test::TempDir dir("copies");
  dir.Write("a/x.jpg", "first");
  dir.Write("b/x.jpg", "second");
  dir.Write("c/x.jpg", "first");
  fs::create_directories(dir.path() / "Image");
  const std::string image = (dir.path() / "Image").string();
  const std::u16string one = CopyIntoFolder(U(dir.File("a/x.jpg")), image);
  const std::u16string two = CopyIntoFolder(U(dir.File("b/x.jpg")), image);
  EXPECT_EQ(one, U(image + "/x.jpg"));
  EXPECT_EQ(two, U(image + "/x_1.jpg"));
  EXPECT_EQ(CopyIntoFolder(U(dir.File("c/x.jpg")), image), one) << "the same bytes share the copy";
  EXPECT_EQ(CopyIntoFolder(two, image), two) << "a file of the folder is its own copy";
  EXPECT_EQ(ReadFileBytes(one), "first");
  EXPECT_EQ(ReadFileBytes(two), "second");
  EXPECT_EQ(CopyIntoFolder(U(dir.File("none.jpg")), image), u"");
}

// ------------------------------------------------------------ the window

TEST_F(EditingTest, ATextTypedOnASlideBecomesItsTextFileAndAnEmptyOneTakesItOut) {
  CMMSDlg& dlg = Make({"Con"});
  Drive([](HWND p) {
    ASSERT_TRUE(vt::TypeText(vt::FindControl(p, kIdTextContent), u"Hello there"));
    Click(p, kIdTextSave);
  });
  SendMessageW(dlg.m_hWnd, WM_SLIDE_EDIT_TEXT, 0, 0);
  const std::u16string item = SlideItem(0, MEDIA_TEXT);
  EXPECT_EQ(fs::path(item).parent_path(), Work() / "TXT");
  EXPECT_EQ(ReadUnicodeTextFile(item), u"Hello there");
  EXPECT_EQ(dlg.Model().Slides().Record(0)->text, u"Hello there");
  EXPECT_EQ(TextOf(kIdTextLabel), u"Hello th...");
  EXPECT_EQ(dlg.Preview()->m_strText, CString(u"Hello there"));
  EXPECT_EQ(dlg.LastEditor(), 1);

  // Closed: nothing changes. Saved empty: the item goes, the label empties.
  Drive([](HWND p) { Click(p, kIdTextClose); });
  ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdEditText));
  EXPECT_EQ(SlideItem(0, MEDIA_TEXT), item);
  Drive([](HWND p) {
    ASSERT_TRUE(vt::TypeText(vt::FindControl(p, kIdTextContent), u""));
    Click(p, kIdTextSave);
  });
  ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdEditText));
  EXPECT_EQ(SlideItem(0, MEDIA_TEXT), u"");
  EXPECT_EQ(dlg.Model().Slides().Record(0)->text, u"");
  EXPECT_EQ(TextOf(kIdTextLabel), u"");
  // The window carries the page's number: the two saves are two files, the
  // closed page between them wrote none.
  EXPECT_EQ(ReadUnicodeTextFile(U((Work() / "Text" / "result0.txt").string())), u"Hello there");
  EXPECT_EQ(Bytes(U((Work() / "Text" / "result1.txt").string())), "\xFF\xFE");
}

TEST_F(EditingTest, TwoSoundsOfOneNameOnTwoSlidesStayTwoFilesAndTheMusicSignShows) {
  CMMSDlg& dlg = Make({"Con"});
  dir_.Write("a/a.wav", Wav(300));
  dir_.Write("b/a.wav", Wav(400));
  auto choose = [&](const char* file) {
    Drive([this, file](HWND p) {
      Pick(dir_.File(file));
      Click(p, kIdMusicAdd);
      Click(p, kIdMusicSave);
    });
    SendMessageW(dlg.m_hWnd, WM_SLIDE_EDIT_MUSIC, 0, 0);
  };
  choose("a/a.wav");
  EXPECT_TRUE(dlg.MusicIcon().IsEmptyOrNot());
  EXPECT_EQ(dlg.LastEditor(), 2);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdInsertSlide));
  choose("b/a.wav");
  const std::u16string first = SlideItem(0, MEDIA_AUDIO), second = SlideItem(1, MEDIA_AUDIO);
  EXPECT_EQ(first, U((Work() / "Audio" / "a.wav").string()));
  EXPECT_EQ(second, U((Work() / "Audio" / "a_1.wav").string()));
  EXPECT_EQ(Bytes(first), Wav(300));
  EXPECT_EQ(Bytes(second), Wav(400));
  EXPECT_EQ(dlg.Model().Slides().Record(1)->music, second);

  // Removed from the menu: the sign goes, the file stays.
  ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdRemoveMusic));
  EXPECT_EQ(SlideItem(1, MEDIA_AUDIO), u"");
  EXPECT_FALSE(dlg.MusicIcon().IsEmptyOrNot());
  EXPECT_TRUE(fs::exists(velmar::Utf16ToUtf8(second)));
}

TEST_F(EditingTest, OverTheLimitTheSecondButtonTakesOutTheSoundAndTheFirstReopensItsPageInALoop) {
  CMMSDlg& dlg = Make({"Con"});
  dir_.Write("note.wav", Wav(1000));
  dir_.Write("big.wav", Wav(301 * 1024));
  auto choose = [&](const char* file) {
    Drive([this, file](HWND p) {
      Pick(dir_.File(file));
      Click(p, kIdMusicAdd);
      Click(p, kIdMusicSave);
    });
  };
  Drive([](HWND p) {
    ASSERT_TRUE(vt::TypeText(vt::FindControl(p, kIdTextContent), u"kept"));
    Click(p, kIdTextSave);
  });
  SendMessageW(dlg.m_hWnd, WM_SLIDE_EDIT_TEXT, 0, 0);
  choose("note.wav");
  SendMessageW(dlg.m_hWnd, WM_SLIDE_EDIT_MUSIC, 0, 0);
  ASSERT_EQ(SlideItem(0, MEDIA_AUDIO), U((Work() / "Audio" / "note.wav").string()));

  // Five times the first button: the music page again each time (closed, so
  // the big sound stays), every box at the same depth of the stack.
  choose("big.wav");
  std::vector<const void*> depths;
  for (int i = 0; i < 5; ++i) {
    Drive([&](HWND b) {
      depths.push_back(__builtin_frame_address(0));
      PostMessageW(b, WM_COMMAND, MAKEWPARAM(kIdMsgBoxYes, BN_CLICKED), 0);
    });
    Drive([](HWND p) { PostMessageW(p, WM_CLOSE, 0, 0); });
  }
  Drive([&](HWND b) { PostMessageW(b, WM_COMMAND, MAKEWPARAM(kIdMsgBoxNo, BN_CLICKED), 0); });
  SendMessageW(dlg.m_hWnd, WM_SLIDE_EDIT_MUSIC, 0, 0);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  ASSERT_EQ(depths.size(), 5u);
  for (const void* d : depths) EXPECT_EQ(d, depths[0]) << "the reaction is a loop";
  EXPECT_EQ(SlideItem(0, MEDIA_AUDIO), u"") << "exactly the sound is out";
  EXPECT_EQ(dlg.Model().Slides().Record(0)->music, u"");
  EXPECT_EQ(SlideItem(0, MEDIA_TEXT).empty(), false) << "the text stays";
  EXPECT_EQ(dlg.Model().Slides().Record(0)->text, u"kept");
  EXPECT_LE(dlg.Model().SizeKB(), kMaxSizeKB);
  EXPECT_FALSE(dlg.InSizeReaction());
}

// A picture takes the road of its content, whatever its name, and every
// picture is read off the window's thread: a JPEG named ".gif" as every
// JPEG is (through the animation's decoder it held the window for
// seconds), a GIF named ".jpg" as its frames, which play in the picture
// area (through the animated-picture control, a GIF of a camera's size
// held the window for seconds and painted over the receivers, Save and
// Send); the main window and the slide page alike.
TEST_F(EditingTest, APicturesRoadIsItsContentNotItsName) {
  CMMSDlg& dlg = Make({"Con"});
  const std::string jpeg = dir_.File("photo.jpg");
  {
    CImageFiltersP picture;
    picture.OpenImageFromFile(WriteBmp(dir_.File("photo.bmp"), 40, 30, RGB(30, 120, 200)).c_str());
    picture.SaveImagetoFile(jpeg.c_str());
  }
  const std::string jpegNamedGif = dir_.File("photo.gif");
  fs::copy_file(jpeg, jpegNamedGif);
  const std::u16string still = PlacePicture(jpegNamedGif);
  ASSERT_FALSE(still.empty());
  dlg.ShowSlidePicture(still);
  dlg.Preview()->SetPicture(CString(still.c_str()));
  EXPECT_TRUE(vt::WaitUntil([&] { return dlg.PictureShown() && dlg.Preview()->PictureShown(); }));
  EXPECT_EQ(vt::TimerPeriod(dlg.PictureArea().m_hWnd, CPictureArea::kFrameTimer), 0u);

  const std::string gifNamedJpeg = dir_.File("anim.jpg");
  fs::copy_file(velmar::test::BuildBinDir() / "SKIN" / "DEFAULT" / "Loading.gif", gifNamedJpeg);
  const std::u16string moving = PlacePicture(gifNamedJpeg);
  dlg.ShowSlidePicture(moving);
  dlg.Preview()->SetPicture(CString(moving.c_str()));
  EXPECT_FALSE(dlg.PictureShown()) << "read off the window's thread";
  ASSERT_TRUE(vt::WaitUntil([&] { return dlg.PictureShown() && dlg.Preview()->PictureShown(); }));
  for (const CPictureArea* area : {&dlg.PictureArea(), static_cast<const CPictureArea*>(&dlg.Preview()->m_stPicture)})
    EXPECT_GT(vt::TimerPeriod(area->m_hWnd, CPictureArea::kFrameTimer), 0u) << "its frames play";
}

// The GIFs a byte that starts no block once made deadly: 3,298 frames of
// the longest time behind it ended the composer, 80,000 tiny ones held it
// for half a minute. Each now shows the frames before the byte, read off
// the window's thread, and the composer lives on.
TEST_F(EditingTest, AGifWhoseFramesAByteHidesShowsWhatComesBeforeIt) {
  CMMSDlg& dlg = Make({"Con"});
  using velmar::test::CraftedGifFrame;
  std::vector<CraftedGifFrame> longest(3300, CraftedGifFrame{1, 1, 0, 0, 65535});
  longest[2].before = std::string(1, '\0');
  std::vector<CraftedGifFrame> tiny(80001);
  tiny[1].before = std::string(1, '\0');
  const struct {
    const char* name;
    std::vector<CraftedGifFrame> frames;
  } cases[] = {{"longest.gif", longest}, {"tiny.gif", tiny}};
  for (const auto& c : cases) {
    velmar::test::WriteFile(dir_.File(c.name), velmar::test::CraftedGif(1, 1, c.frames));
    const std::u16string placed = PlacePicture(dir_.File(c.name));
    ASSERT_FALSE(placed.empty()) << c.name;
    dlg.ShowSlidePicture(placed);
    dlg.Preview()->SetPicture(CString(placed.c_str()));
    ASSERT_TRUE(vt::WaitUntil([&] { return dlg.PictureShown() && dlg.Preview()->PictureShown(); })) << c.name;
  }
  EXPECT_TRUE(dlg.IsWindowVisible());
}

// The composer closes, and goes, at once while its slide's GIF is still
// being read by the window and its slide page: the reads are let go.
// Before, its close waited for them (a GIF of a camera's size 80 s).
TEST_F(EditingTest, ItsCloseNeverWaitsForAPictureBeingRead) {
  NoticeReceiver receiver;
  CMMSDlg& dlg = Make({"Con"});
  velmar::test::WriteFile(dir_.File("long.gif"), velmar::test::LongestReadGif());
  // A close that waited would take about what the read takes on this
  // machine, as busy as it is now; one that lets it go, a small part of it.
  const double read = velmar::test::SecondsOf(
      [&] { pictureview::PictureLoader::Decode(U(dir_.File("long.gif")), {{320, 240}}); });
  const std::u16string placed = PlacePicture(dir_.File("long.gif"));
  dlg.ShowSlidePicture(placed);
  dlg.Preview()->SetPicture(CString(placed.c_str()));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(dlg.PictureShown()) << "still being read";
  bool clicked = false;
  EXPECT_LT(velmar::test::SecondsOf([&] {
              clicked = vt::ClickButton(dlg.m_hWnd, kIdClose);
              dlg.DestroyWindow();
              dlg_.reset();
            }),
            read / 2)
      << "the read takes " << read << " s";
  ASSERT_TRUE(clicked);
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorClosing}));
}

TEST_F(EditingTest, AnEditedPictureIsKeptUnderANewNameEachTimeInItsOwnFormat) {
  CMMSDlg& dlg = Make({"Con"});
  const std::string jpeg = dir_.File("photo.jpg");
  {
    CImageFiltersP picture;
    picture.OpenImageFromFile(WriteBmp(dir_.File("photo.bmp"), 40, 30, RGB(30, 120, 200)).c_str());
    picture.SaveImagetoFile(jpeg.c_str());
  }
  const std::u16string placed = PlacePicture(jpeg);
  EXPECT_EQ(placed, U((Work() / "Image" / "photo.jpg").string()));
  const fs::path image = Work() / "Image";
  for (int n : {1, 2}) {
    CancelEditor();
    ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdEditPicture));
    const std::u16string kept = U((image / ("temp" + std::to_string(n) + ".jpg")).string());
    EXPECT_EQ(SlideItem(0, MEDIA_IMAGE), kept) << n;
    EXPECT_EQ(dlg.Model().Slides().Record(0)->picture, kept) << n;
    EXPECT_EQ(Bytes(kept), Bytes(placed)) << "kept as it was, never encoded again";
    EXPECT_TRUE(vt::WaitUntil([&] { return dlg.Preview()->PictureShown() && dlg.PictureShown(); })) << n;
  }
  // Saved in the editor without an edit: still the bytes it had (encoded
  // again, a camera's JPEG grew three times and lost its Exif).
  Drive([](HWND e) { ASSERT_TRUE(vt::ClickButton(e, kIdEditSave)); });
  ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdEditPicture));
  EXPECT_EQ(SlideItem(0, MEDIA_IMAGE), U((image / "temp3.jpg").string()));
  EXPECT_EQ(Bytes(SlideItem(0, MEDIA_IMAGE)), Bytes(placed)) << "an unchanged picture keeps its bytes";
  EXPECT_TRUE(fs::exists(image / "temp1.jpg"));
  EXPECT_TRUE(fs::exists(image / "photo.jpg"));
  EXPECT_EQ(dlg.LastEditor(), 0);

  // A PNG (and any kind the window does not write itself) keeps its bytes.
  const std::string png = (Work() / "source.png").string();
  {
    CImageFiltersP picture;
    picture.OpenImageFromFile(jpeg.c_str());
    picture.SaveImagetoFile(png.c_str());
  }
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdInsertSlide));
  PlacePicture(png);
  CancelEditor();
  SendMessageW(dlg.m_hWnd, WM_SLIDE_EDIT_PICTURE, 0, 0);
  const std::u16string kept = SlideItem(1, MEDIA_IMAGE);
  EXPECT_EQ(kept, U((image / "temp4.png").string()));
  EXPECT_EQ(Bytes(kept), Bytes(U(png)));
  EXPECT_EQ(dlg.Model().Slides().Record(1)->picture, kept);

  // Removed: the item and the record go, the file stays, the menu greys it.
  ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdRemovePicture));
  EXPECT_EQ(SlideItem(1, MEDIA_IMAGE), u"");
  EXPECT_EQ(dlg.Model().Slides().Record(1)->picture, u"");
  EXPECT_TRUE(fs::exists(velmar::Utf16ToUtf8(kept)));
  dlg.UpdateContextMenu();
  CMenu* pictureMenu = dlg.ContextMenu().GetSubMenu(0)->GetSubMenu(2);
  EXPECT_TRUE(pictureMenu->GetMenuState(kCmdRemovePicture, MF_BYCOMMAND) & MF_GRAYED);
  // Editing a slide without a picture and cancelling leaves it without one.
  CancelEditor();
  SendMessageW(dlg.m_hWnd, WM_SLIDE_EDIT_PICTURE, 0, 0);
  EXPECT_EQ(SlideItem(1, MEDIA_IMAGE), u"");
}

// A slide's picture is read on a job, once for the window and its page: the
// switch returns before it is read, the slide shows it when it is there,
// and a slide seen before shows its picture at once.
TEST_F(EditingTest, ASlidesPictureIsReadOffTheWindowsThreadOnceAndShownWhenReady) {
  CMMSDlg& dlg = Make({"Con"});
  PlacePicture(WriteBmp(dir_.File("first.bmp"), 160, 120, RGB(200, 20, 20)));
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdInsertSlide));
  PlacePicture(WriteBmp(dir_.File("second.bmp"), 120, 160, RGB(20, 20, 200)));
  auto select = [&](int tab) {
    dlg.Tabs().SetCurSel(tab);
    LRESULT result = 0;
    dlg.OnSelectSlide(nullptr, &result);
  };
  auto both = [&] { return dlg.PictureShown() && dlg.Preview()->PictureShown(); };
  select(0);
  EXPECT_FALSE(dlg.PictureShown()) << "not read on the window's thread";
  EXPECT_EQ(dlg.Preview()->PicturePath(), SlideItem(0, MEDIA_IMAGE));
  ASSERT_TRUE(vt::WaitUntil(both));
  select(1);
  ASSERT_TRUE(vt::WaitUntil(both));
  select(0);
  EXPECT_TRUE(both()) << "kept from before: shown at once";
  // A slide without a picture shows none, and a late read does not draw
  // over it.
  ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdRemovePicture));
  vt::PumpFor(100);
  EXPECT_FALSE(dlg.PictureShown());
  EXPECT_FALSE(dlg.Preview()->PictureShown());
}

TEST_F(EditingTest, APictureThatIsMissingOrEmptyIsRefusedAndTheSlideKeepsNone) {
  CMMSDlg& dlg = Make({"Con"});
  dir_.Write("empty.jpg", "");
  const struct {
    const char* name;
    std::string path;
    int result;
  } cases[] = {{"missing", dir_.File("none.jpg"), -25}, {"empty", dir_.File("empty.jpg"), -1}, {"no path", "", -25}};
  for (const auto& c : cases) {
    EXPECT_EQ(dlg.SetSlidePicture(U(c.path)), c.result) << c.name;
    EXPECT_EQ(SlideItem(0, MEDIA_IMAGE), u"") << c.name;
  }
  const std::u16string placed = PlacePicture(WriteBmp(dir_.File("a.bmp"), 4, 4, RGB(1, 2, 3)));
  EXPECT_EQ(dlg.IsMediaUsed(placed), 1);
  EXPECT_EQ(dlg.RemoveSlidePicture(5), -4);
  EXPECT_EQ(dlg.RemoveSlidePicture(0), 1);
  EXPECT_EQ(dlg.IsMediaUsed(placed), 0);
}

TEST_F(EditingTest, APictureEditThatTakesTheMessageOverTheLimitCanBeTakenOutAgain) {
  CMMSDlg& dlg = Make({"Con"});
  dir_.Write("tune.wav", Wav(1000));
  Drive([this](HWND p) {
    Pick(dir_.File("tune.wav"));
    Click(p, kIdMusicAdd);
    Click(p, kIdMusicSave);
  });
  SendMessageW(dlg.m_hWnd, WM_SLIDE_EDIT_MUSIC, 0, 0);
  // 360 KB of picture: over the limit once the edit keeps it.
  PlacePicture(WriteBmp(dir_.File("wide.bmp"), 400, 300, RGB(9, 9, 9)));
  CancelEditor();
  int boxes = 0;
  Drive([&](HWND b) {
    ++boxes;
    PostMessageW(b, WM_COMMAND, MAKEWPARAM(kIdMsgBoxNo, BN_CLICKED), 0);
  });
  ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdEditPicture));
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(SlideItem(0, MEDIA_IMAGE), u"");
  EXPECT_EQ(dlg.Model().Slides().Record(0)->picture, u"");
  EXPECT_NE(SlideItem(0, MEDIA_AUDIO), u"") << "the sound was not the edit's";
  EXPECT_LE(dlg.Model().SizeKB(), kMaxSizeKB);
}

TEST_F(EditingTest, TwoPicturesOfOneNameOnTwoSlidesAreSentEachWithItsOwnSlide) {
  CMMSDlg& dlg = Make({"Con"});
  const std::string red = WriteBmp(dir_.File("a/a.bmp"), 8, 8, RGB(200, 0, 0));
  const std::string blue = WriteBmp(dir_.File("b/a.bmp"), 8, 8, RGB(0, 0, 200));
  PlacePicture(red);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdInsertSlide));
  PlacePicture(blue);
  EXPECT_NE(SlideItem(0, MEDIA_IMAGE), SlideItem(1, MEDIA_IMAGE));

  const std::u16string file = U((Work() / "Send" / "TempMMS.mms").string());
  ASSERT_TRUE(dlg.Model().WriteMmsFile(file).ok);
  const std::vector<uint8_t> body = velmar::test::ReadBytes(velmar::Utf16ToUtf8(file));
  MmsPartListPtr parts = DecodeMultipartBody(body.data(), static_cast<int>(body.size()));
  ASSERT_NE(parts, nullptr);
  std::vector<std::string> pictures;
  for (const MmsPart& part : parts->parts)
    if (part.contentType == "image/bmp")
      pictures.emplace_back(reinterpret_cast<const char*>(part.data), static_cast<size_t>(part.dataLength));
  EXPECT_EQ(pictures, (std::vector<std::string>{Bytes(U(red)), Bytes(U(blue))}));
}

// The first pixel of a 24-bit BMP: blue, green, red.
std::vector<int> FirstPixel(const std::string& bmp) {
  if (bmp.size() < 58 || bmp.compare(0, 2, "BM") != 0) return {};
  const auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(bmp[i])); };
  const size_t bits = static_cast<size_t>(byte(10) | byte(11) << 8 | byte(12) << 16);
  return {byte(bits), byte(bits + 1), byte(bits + 2)};
}

TEST_F(EditingTest, ASlideMadeOnThePageFromAnEditedPictureATextAndASoundIsSentAsMade) {
  NoticeReceiver receiver;
  CMMSDlg& dlg = Make({"Con"});
  const std::string photo = WriteBmp(dir_.File("grey.bmp"), 16, 16, RGB(100, 100, 100));
  dir_.Write("tune.wav", Wav(2000));
  auto doubleClick = [&](int area) {
    HWND control = vt::FindControl(dlg.Preview()->m_hWnd, area);
    ASSERT_NE(control, nullptr);
    SendMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  };
  // The editor: the photo opened, brighter, saved.
  Drive([&](HWND e) {
    Pick(photo);
    Click(e, kIdEditOpen);
    _PICEDIT_VALUES light{40, 100, 0};
    EXPECT_EQ(SendMessageW(e, WM_PICEDIT_LIGHT_APPLY, reinterpret_cast<WPARAM>(&light), 0), 1);
    Click(e, kIdEditSave);
  });
  doubleClick(kIdPagePicture);
  Drive([](HWND p) {
    ASSERT_TRUE(vt::TypeText(vt::FindControl(p, kIdTextContent), u"Hi"));
    Click(p, kIdTextSave);
  });
  doubleClick(kIdPageText);
  Drive([&](HWND p) {
    Pick(dir_.File("tune.wav"));
    Click(p, kIdMusicAdd);
    Click(p, kIdMusicPlay);
    Click(p, kIdMusicSave);
  });
  doubleClick(kIdPageMusic);
  EXPECT_EQ(vt::PendingAnswers(), 0u);

  const std::u16string picture = SlideItem(0, MEDIA_IMAGE);
  ASSERT_EQ(fs::path(picture).parent_path(), Work() / "Image");
  // Opened as the editor's working file 0, saved as 1.
  const fs::path saved = Work() / mmslink::kPictureEditorFolder / ("img1" + fs::path(picture).extension().string());
  EXPECT_EQ(Bytes(picture), Bytes(saved.u16string())) << "the editor's working file";
  const std::vector<int> before = FirstPixel(Bytes(U(photo))), after = FirstPixel(Bytes(picture));
  ASSERT_EQ(after.size(), 3u);
  for (int c = 0; c < 3; ++c) EXPECT_GT(after[static_cast<size_t>(c)], before[static_cast<size_t>(c)]) << "brighter";
  EXPECT_GT(dlg.Model().SizeKB(), 0);

  ASSERT_TRUE(vt::TypeText(Control(kIdReceivers), u"5550001"));
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); }));
  ASSERT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorSend}));
  const std::vector<uint8_t> body = velmar::test::ReadBytes((Work() / "Send" / mmslink::kHandOffFile).string());
  MmsPartListPtr parts = DecodeMultipartBody(body.data(), static_cast<int>(body.size()));
  ASSERT_NE(parts, nullptr);
  std::map<std::string, std::string> byType;
  for (const MmsPart& part : parts->parts)
    byType[part.contentType] = std::string(reinterpret_cast<const char*>(part.data), static_cast<size_t>(part.dataLength));
  EXPECT_EQ(byType["image/bmp"], Bytes(picture));
  EXPECT_EQ(byType["audio/wav"], Wav(2000));
  const std::string text = byType["text/plain"];
  EXPECT_TRUE(text.find("Hi") != std::string::npos || text.find(std::string("H\0i\0", 4)) != std::string::npos) << text;
}

// A picture of `width` x `height` pixels that no encoder shrinks much, in
// the format of `path`'s extension, written by the picture library.
std::string NoisyPicture(const std::string& path, int width, int height) {
  const std::string bmp = path + ".bmp";
  std::string bytes = "BM";
  const int row = (width * 3 + 3) / 4 * 4;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(54 + row * height), 4), put(0, 4), put(54, 4), put(40, 4);
  put(static_cast<uint32_t>(width), 4), put(static_cast<uint32_t>(height), 4), put(1, 2), put(24, 2);
  put(0, 4), put(static_cast<uint32_t>(row * height), 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  uint32_t seed = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x) {
      seed = seed * 1103515245u + 12345u;
      bytes.push_back(static_cast<char>(seed >> 24));
    }
    bytes.append(static_cast<size_t>(row - width * 3), '\0');
  }
  velmar::test::WriteFile(bmp, bytes);
  CImageFiltersP picture;
  picture.OpenImageFromFile(bmp.c_str());
  EXPECT_EQ(picture.SaveImagetoFile(path.c_str()), 1) << path;
  return path;
}

TEST_F(EditingTest, APngAndAJpegPictureGoThroughTheEditorAndAreSentMeasuredWithTheirTypes) {
  NoticeReceiver receiver;
  CMMSDlg& dlg = Make({"Con"});
  const std::string png = NoisyPicture(dir_.File("shot.png"), 60, 60);
  const std::string jpeg = NoisyPicture(dir_.File("photo.jpeg"), 60, 60);
  // Each chosen in the editor, made brighter and saved onto its own slide.
  auto edit = [&](const std::string& file) {
    Drive([&, file](HWND e) {
      Pick(file);
      Click(e, kIdEditOpen);
      _PICEDIT_VALUES light{10, 100, 0};
      SendMessageW(e, WM_PICEDIT_LIGHT_APPLY, reinterpret_cast<WPARAM>(&light), 0);
      Click(e, kIdEditSave);
    });
    ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdEditPicture));
  };
  edit(png);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdInsertSlide));
  edit(jpeg);
  EXPECT_EQ(fs::path(SlideItem(0, MEDIA_IMAGE)).extension(), ".png");
  EXPECT_EQ(fs::path(SlideItem(1, MEDIA_IMAGE)).extension(), ".jpeg");
  EXPECT_TRUE(boxes_.empty());

  ASSERT_TRUE(vt::TypeText(Control(kIdReceivers), u"5550001"));
  const std::u16string shownSize = TextOf(kIdSize);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); }));
  ASSERT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorSend}));
  const std::vector<uint8_t> body = velmar::test::ReadBytes((Work() / "Send" / mmslink::kHandOffFile).string());
  // The size shown is the message's, not the "1 KB" of a message that could not be encoded.
  EXPECT_EQ(shownSize, U(std::to_string(SizeKB(body.size()))));
  EXPECT_GT(body.size(), 10000u);
  MmsPartListPtr parts = DecodeMultipartBody(body.data(), static_cast<int>(body.size()));
  ASSERT_NE(parts, nullptr);
  std::map<std::string, std::string> byType;
  for (const MmsPart& part : parts->parts)
    byType[part.contentType] = std::string(reinterpret_cast<const char*>(part.data), static_cast<size_t>(part.dataLength));
  EXPECT_EQ(byType["image/png"], Bytes(SlideItem(0, MEDIA_IMAGE)));
  EXPECT_EQ(byType["image/jpeg"], Bytes(SlideItem(1, MEDIA_IMAGE)));
}

TEST_F(EditingTest, WhatNoMessageCarriesIsRefusedAtInsertAndAFileGoneLaterIsNamedWithAnUnknownSize) {
  CMMSDlg& dlg = Make({"Con"});
  // A picture file of a kind no message carries, whatever its name.
  const std::string tiff = NoisyPicture(dir_.File("scan.tiff"), 8, 8);
  velmar::test::WriteFile(dir_.File("fake.jpg"), velmar::test::ReadFile(tiff));
  for (const std::string& file : {tiff, dir_.File("fake.jpg")}) {
    EXPECT_EQ(dlg.SetSlidePicture(U(file)), CMMSDlg::kNotAPicture) << file;
    EXPECT_EQ(SlideItem(0, MEDIA_IMAGE), u"") << file;
  }
  // A PNG whose header declares 16,000 x 16,000 pixels.
  std::string huge = velmar::test::ReadFile(NoisyPicture(dir_.File("small.png"), 2, 2));
  huge.replace(16, 8, std::string("\0\0\x3E\x80\0\0\x3E\x80", 8));
  velmar::test::WriteFile(dir_.File("huge.png"), huge);
  EXPECT_EQ(dlg.SetSlidePicture(U(dir_.File("huge.png"))), CMMSDlg::kPictureTooLarge);
  EXPECT_EQ(SlideItem(0, MEDIA_IMAGE), u"");

  // Picked in the editor: a refusal names the file the user picked, never
  // the editor's or the slide's work copy; an odd name is placed or named.
  ASSERT_EQ(mkfifo(dir_.File("pipe.jpg").c_str(), 0600), 0);
  const std::string broken = NoisyPicture(dir_.File("line\nbreak.png"), 8, 8);
  const std::string notUtf8 = dir_.File("\xFF\xFE.png");
  velmar::test::WriteFile(notUtf8, velmar::test::ReadFile(broken));
  const struct {
    std::string picked;
    const char16_t* key;  // the box, or none when the picture is placed
    std::string named;
  } picks[] = {
      {tiff, u"UI_MMS_PICTURE_NOT_SENDABLE", "scan.tiff"},
      {dir_.File("huge.png"), u"UI_MMS_PICTURE_TOO_LARGE", "huge.png"},
      {dir_.File("pipe.jpg"), u"UI_MMS_PIC_EDIT_READ_FAILED", "pipe.jpg"},
      {notUtf8, u"UI_MMS_PIC_EDIT_READ_FAILED", velmar::Utf16ToUtf8(U(notUtf8))},
      {broken, nullptr, ""},
  };
  for (const auto& c : picks) {
    boxes_.clear();
    Drive([&](HWND e) {
      Pick(c.picked);
      // A box where none belongs is answered too, so that it shows as a fault.
      if (!c.key || std::u16string(c.key) == u"UI_MMS_PIC_EDIT_READ_FAILED") Answer(0);
      Click(e, kIdEditOpen);
      Click(e, kIdEditSave);
    });
    if (c.key && std::u16string(c.key) != u"UI_MMS_PIC_EDIT_READ_FAILED") Answer(0);
    ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdEditPicture)) << c.picked;
    if (!c.key) {
      vt::ClearAnswers();
      EXPECT_TRUE(boxes_.empty()) << c.picked << ": " << (boxes_.empty() ? "" : boxes_[0]);
      EXPECT_NE(SlideItem(0, MEDIA_IMAGE), u"") << "placed";
      continue;
    }
    ASSERT_EQ(boxes_.size(), 1u) << c.picked;
    std::string said = Utf8(Text(c.key));
    said = said.substr(0, said.find("%s")) + c.named;
    EXPECT_NE(boxes_[0].find(said), std::string::npos) << boxes_[0];
    EXPECT_EQ(boxes_[0].find("temp"), std::string::npos) << boxes_[0];
    EXPECT_EQ(boxes_[0].find("/img"), std::string::npos) << boxes_[0];
    EXPECT_EQ(SlideItem(0, MEDIA_IMAGE), u"") << c.picked;
    EXPECT_EQ(TextOf(kIdSize), u"1");
  }
  boxes_.clear();
  ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdRemovePicture));

  // A picture whose file goes after it was placed: the size is unknown, not
  // the "1 KB" of a message that cannot be encoded (Send names the file).
  const std::u16string placed = PlacePicture(NoisyPicture(dir_.File("gone.png"), 8, 8));
  fs::remove(velmar::Utf16ToUtf8(placed));
  dlg.RefreshTotals();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(TextOf(kIdSize), u"?");
  EXPECT_EQ(dlg.Model().SizeKB(), CMMSDlg::kSizeUnknown);
  EXPECT_FALSE(dlg.InSizeReaction());
}

}  // namespace
