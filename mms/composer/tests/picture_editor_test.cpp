// The picture editor: its pictures and working files (read back by Pillow,
// ImageMagick's identify and cmp), the editor run modally on the test's
// thread with the build's skin and texts, the rotate and resize dialogs,
// and the panels with a window of the test as their editor.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "mms/composer/ImageEditIds.h"
#include "mms/composer/ImageFiltersEditMain.h"
#include "mms/composer/PictureDialogs.h"
#include "mms/composer/PictureEdit.h"
#include "mms/composer/PicturePanels.h"
#include "mms/composer/tests/ComposerFixture.h"
#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "platform/gdi/image.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"
#include "tools/testsupport/CraftedPictures.h"
#include "ui/toolkit/ResManager.h"

namespace {

using namespace composer;
using namespace composer::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- fixtures

using Rgb = std::array<int, 3>;

// A 24-bit BMP whose pixel (x, y) (y from the top) is `colour(x, y)`.
std::string WritePixels(const std::string& path, int width, int height,
                        const std::function<COLORREF(int, int)>& colour) {
  const int row = (width * 3 + 3) / 4 * 4;
  std::string bmp = "BM";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(54 + row * height), 4), put(0, 4), put(54, 4);
  put(40, 4), put(static_cast<uint32_t>(width), 4), put(static_cast<uint32_t>(height), 4), put(1, 2), put(24, 2);
  put(0, 4), put(static_cast<uint32_t>(row * height), 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      bmp += {static_cast<char>(GetBValue(c)), static_cast<char>(GetGValue(c)), static_cast<char>(GetRValue(c))};
    }
    bmp.append(static_cast<size_t>(row - width * 3), '\0');
  }
  velmar::test::WriteFile(path, bmp);
  return path;
}

// Pillow's reading of a file: format, mode, size and every pixel.
struct Reading {
  std::string format, mode;
  int width = 0, height = 0;
  std::vector<std::vector<Rgb>> rows;
  Rgb At(int x, int y) const { return rows.at(static_cast<size_t>(y)).at(static_cast<size_t>(x)); }
};

Reading Pillow(const std::string& file) {
  std::string out;
  const int rc = velmar::test::RunProgram(
      {"/usr/bin/python3", (velmar::test::SourceDir() / "mms/composer/tests/picture_outside.py").string(), file}, out);
  EXPECT_EQ(rc, 0) << out;
  Reading r;
  std::istringstream in(out);
  in >> r.format >> r.mode >> r.width >> r.height;
  for (int y = 0; y < r.height; ++y) {
    std::vector<Rgb> row;
    for (int x = 0; x < r.width; ++x) {
      std::string px;
      in >> px;
      Rgb c{};
      std::sscanf(px.c_str(), "%d,%d,%d", &c[0], &c[1], &c[2]);
      row.push_back(c);
    }
    r.rows.push_back(row);
  }
  return r;
}

// ImageMagick's "FORMAT WIDTH HEIGHT" of a file.
std::string Identify(const std::string& file) {
  std::string out;
  velmar::test::RunProgram({"identify", "-format", "%m %w %h", file + "[0]"}, out);
  return out;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::string out;
  return velmar::test::RunProgram({"cmp", a, b}, out) == 0;
}

std::string Utf8Of(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

// FNV-1a of a file's bytes.
uint64_t Fingerprint(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  uint64_t h = 1469598103934665603ull;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    h ^= static_cast<unsigned char>(*it);
    h *= 1099511628211ull;
  }
  return h;
}

// The BMP files each effect gave of VariedPicture before the editor's
// pictures shared their pixels and the effects stopped copying theirs
// (fingerprints of the files, written as the editor writes a working file):
// the picture the user sees and saves is the same, byte for byte.
struct EffectOutput {
  int effect;
  uint64_t fingerprint;
};
constexpr EffectOutput kEffectOutputs[] = {
    {kEffectFog, 0x726e6197089bcba6ull},      {kEffectSoften, 0x5aa7c869fc16d1caull},
    {kEffectNegative, 0x2eb705fe95c74faeull}, {kEffectSharpen, 0x174d4b9d47808a66ull},
    {kEffectSketch, 0x1e65dee91b3206c5ull},   {kEffectBlackWhite, 0x8ad065fd253be145ull},
};
// Sketch, negative, fog, soften, sharpen, black and white one after the other.
constexpr uint64_t kEffectChainOutput = 0x01b05af78e19fb65ull;

// The program folder of the editor's working files, with the build's skin,
// texts and libraries.
class PictureEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<velmar::test::ProgramFolder>();
    ReadyProgramFolder(folder_->path());
  }
  static void TearDownTestSuite() { folder_.reset(); }
  void SetUp() override {
    std::error_code ec;
    fs::remove_all(ImgFolder(), ec);
    vt::ClearAnswers();
  }
  void TearDown() override { vt::ClearAnswers(); }

  static CString Text(const char16_t* key) { return CResManager().GetString(key); }
  static fs::path ImgFolder() { return folder_->path() / "MMSCompose" / "img"; }
  std::string Working(int n, const char* ext) const { return (ImgFolder() / ("img" + std::to_string(n) + ext)).string(); }
  // A picture of one colour.
  std::string Plain(const char* name, int w, int h, COLORREF c) {
    return WritePixels(dir_.File(name), w, h, [c](int, int) { return c; });
  }
  // 24 x 18 pixels of colours that change in every direction, with edges.
  std::string VariedPicture(const char* name) {
    return WritePixels(dir_.File(name), 24, 18, [](int x, int y) {
      return RGB((x * 37 + y * 11) % 256, (x * x + 3 * y * y + 7) % 256, (x * y * 13 + 91) % 256);
    });
  }
  // The fingerprint of what `picture` holds, written as a working file is.
  uint64_t Written(CImageFiltersP& picture) {
    const std::string path = dir_.File("written-" + std::to_string(++held_) + ".bmp");
    EXPECT_TRUE(WritePictureFile(picture, W(path)));
    return Fingerprint(path);
  }
  std::string Jpeg(const char* name, int w, int h) {
    CImageFiltersP picture;
    picture.OpenImageFromFile(Plain("jpeg-source.bmp", w, h, RGB(30, 120, 200)).c_str());
    const std::string path = dir_.File(name);
    picture.SaveImagetoFile(path.c_str());
    return path;
  }
  // A camera's JPEG as the editor meets it: its Exif segment after the
  // start, pixels that change everywhere, encoded at another quality than
  // the editor's; encoded again it would not be the same file.
  std::string CameraJpeg(const char* name) {
    CImageFiltersP picture;
    picture.OpenImageFromFile(VariedPicture("camera-source.bmp").c_str());
    const std::string plain = dir_.File("camera-plain.jpg");
    EXPECT_EQ(picture.SaveImagetoFile(plain.c_str()), 1);
    std::string bytes = velmar::test::ReadFile(plain);
    bytes.insert(2, std::string("\xFF\xE1\x00\x10" "Exif\0\0" "II*\0\x08\0\0\0", 18));
    const std::string path = dir_.File(name);
    velmar::test::WriteFile(path, bytes);
    return path;
  }
  std::string Gif() {
    const std::string path = dir_.File("anim.gif");
    fs::copy_file(velmar::test::BuildBinDir() / "SKIN" / "DEFAULT" / "Loading.gif", path);
    return path;
  }
  // Pillow's reading of what a holder holds.
  Reading Held(CImageFiltersP& picture) {
    const std::string path = dir_.File("held-" + std::to_string(++held_) + ".png");
    EXPECT_EQ(picture.SaveImagetoFile(path.c_str()), 1);
    return Pillow(path);
  }

  // Runs the editor modally on this thread; `drive` acts inside its loop
  // and the editor is closed after it unless it ended.
  void RunEditor(CImageFiltersEditMain& editor, const std::function<void(CImageFiltersEditMain&)>& drive) {
    vt::Answer answer;
    answer.threadId = GetCurrentThreadId();
    answer.drive = [&](HWND) {
      drive(editor);
      if (editor.m_hWnd) editor.EndDialog(IDCANCEL);
    };
    vt::AnswerNext(answer);
    editor.DoModal();
  }
  // Open in the editor, the picker answered with `path`.
  static void OpenChosen(CImageFiltersEditMain& editor, const std::string& path) {
    vt::Answer pick;
    pick.kind = vt::ModalKind::FilePicker;
    pick.text = velmar::Utf8ToUtf16(path);
    vt::AnswerNext(pick);
    editor.OnOpen();
  }
  // The next modal dialog of this thread is driven by `drive`.
  static void DriveNextDialog(std::function<void(HWND)> drive) {
    vt::Answer answer;
    answer.threadId = GetCurrentThreadId();
    answer.drive = std::move(drive);
    vt::AnswerNext(answer);
  }
  // The next suite box of this thread is answered, its text kept.
  void CollectBox() {
    DriveNextDialog([this](HWND box) {
      std::string all;
      for (const auto& c : vt::ReadControls(box)) all += Utf8(CString(c.text.c_str())) + "|";
      boxes_.push_back(all);
      PostMessageW(box, WM_CLOSE, 0, 0);
    });
  }

  static std::unique_ptr<velmar::test::ProgramFolder> folder_;
  velmar::test::TempDir dir_{"pictures"};
  std::vector<std::string> boxes_;
  int held_ = 0;
};

std::unique_ptr<velmar::test::ProgramFolder> PictureEditorTest::folder_;

// ------------------------------------------------------ pictures and files

class PictureStateTest : public PictureEditorTest {
 protected:
  void SetUp() override {
    PictureEditorTest::SetUp();
    state_.LoadPicture(W(Plain("start.bmp", 4, 2, RGB(200, 100, 60))));
  }
  Rgb Shown() { return Held(state_.m_shownPicture).At(0, 0); }
  PictureEditState state_{ImgFolder().string()};
};

TEST_F(PictureStateTest, ColourAppliesOnTheCurrentPictureAndResetsToItsSnapshot) {
  const _PICEDIT_VALUES half{50, 100, 100};
  state_.ApplyColor(half);
  state_.ApplyColor(half);
  EXPECT_EQ(Shown(), (Rgb{50, 100, 60}));  // each pass halves red
  state_.ResetColor();
  EXPECT_EQ(Shown(), (Rgb{100, 100, 60}));  // the snapshot of the last Apply
  // Undo and Redo are one swap: twice returns.
  state_.Undo();
  EXPECT_EQ(Shown(), (Rgb{50, 100, 60}));
  state_.Undo();
  EXPECT_EQ(Shown(), (Rgb{100, 100, 60}));

  // Colour, an effect, colour Reset: back before the colour step, the effect gone.
  PictureEditState fresh(ImgFolder().string());
  fresh.LoadPicture(W(Plain("again.bmp", 4, 2, RGB(200, 100, 60))));
  fresh.ApplyColor(half);
  fresh.ApplyEffect(kEffectNegative);
  EXPECT_EQ(Held(fresh.m_shownPicture).At(0, 0), (Rgb{155, 155, 195}));
  fresh.ResetColor();
  EXPECT_EQ(Held(fresh.m_shownPicture).At(0, 0), (Rgb{200, 100, 60}));
  EXPECT_EQ(Held(fresh.m_basePicture).At(0, 0), (Rgb{200, 100, 60}));
}

TEST_F(PictureStateTest, LightResetWithoutApplyAndTheNeutralLightChangeNothing) {
  state_.ResetLight();
  EXPECT_EQ(Shown(), (Rgb{200, 100, 60}));
  state_.Undo();
  EXPECT_EQ(Shown(), (Rgb{200, 100, 60}));

  state_.ApplyLight({0, 100, 0});
  EXPECT_EQ(Shown(), (Rgb{200, 100, 60}));
  EXPECT_EQ(state_.m_beforeLight.IsEmptyOrNot(), 1);
  EXPECT_EQ(state_.m_previousPicture.IsEmptyOrNot(), 1);

  state_.ApplyLight({20, 100, 55});
  EXPECT_EQ(Shown(), (Rgb{220, 120, 80}));
  EXPECT_EQ(state_.m_transparency, 55);  // kept, not applied
  state_.ResetLight();
  EXPECT_EQ(Shown(), (Rgb{200, 100, 60}));
}

TEST_F(PictureStateTest, SketchIsOneChannelAndTheNextEffectWorksOnThree) {
  state_.ApplyEffect(kEffectSketch);
  EXPECT_EQ(state_.m_currentPicture.GetChannels(), 1);
  EXPECT_EQ(Held(state_.m_shownPicture).mode, "L");
  state_.ApplyEffect(kEffectNegative);
  EXPECT_EQ(state_.m_currentPicture.GetChannels(), 3);
  EXPECT_EQ(Shown(), (Rgb{255, 255, 255}));  // a plain picture has no edges

  PictureEditState plain(ImgFolder().string());
  plain.LoadPicture(W(Plain("plain.bmp", 4, 2, RGB(200, 100, 60))));
  plain.ApplyEffect(kEffectNone);
  EXPECT_EQ(Held(plain.m_shownPicture).At(0, 0), (Rgb{200, 100, 60}));
  EXPECT_EQ(plain.m_beforeEffect.IsEmptyOrNot(), 1);
}

TEST_F(PictureStateTest, EachEffectGivesThePictureItGaveBefore) {
  const std::string varied = VariedPicture("varied.bmp");
  CImageFiltersP loaded;
  loaded.OpenImageFromFile(varied.c_str());
  for (const EffectOutput& row : kEffectOutputs) {
    PictureEditState editor(ImgFolder().string());
    editor.LoadPicture(W(varied));
    editor.ApplyEffect(row.effect);
    EXPECT_EQ(Written(editor.m_shownPicture), row.fingerprint) << "effect " << row.effect;
    // Undo goes back to the picture as loaded.
    editor.Undo();
    EXPECT_EQ(Written(editor.m_shownPicture), Written(loaded)) << "effect " << row.effect;
  }
  PictureEditState editor(ImgFolder().string());
  editor.LoadPicture(W(varied));
  for (int effect : {kEffectSketch, kEffectNegative, kEffectFog, kEffectSoften, kEffectSharpen, kEffectBlackWhite})
    editor.ApplyEffect(effect);
  EXPECT_EQ(Written(editor.m_shownPicture), kEffectChainOutput);
  // Reset returns to the picture before the last effect, which the pictures
  // kept for it still hold unchanged.
  editor.ResetEffect();
  editor.ApplyEffect(kEffectBlackWhite);
  EXPECT_EQ(Written(editor.m_shownPicture), kEffectChainOutput);
}

TEST_F(PictureStateTest, WorkingFilesAreNumberedCopiesAndAFailedWriteStaysOut) {
  state_.SetWorkingFile(W(Plain("slide.bmp", 4, 2, RGB(200, 100, 60))));
  state_.ApplyColor({0, 100, 100});
  ASSERT_TRUE(state_.WriteWorkingFile());
  EXPECT_EQ(Utf8Of(state_.WorkingFile()), Working(0, ".bmp"));
  EXPECT_EQ(state_.Counter(), 1);
  EXPECT_EQ(Pillow(Working(0, ".bmp")).At(3, 1), (Rgb{0, 100, 60}));

  // A GIF is copied byte for byte, never encoded.
  const std::string gif = Gif();
  ASSERT_EQ(state_.OpenFile(W(gif)), PictureEditState::Opened::kDone);
  EXPECT_EQ(Utf8Of(state_.WorkingFile()), Working(1, ".gif"));
  ASSERT_TRUE(state_.WriteWorkingFile());
  EXPECT_TRUE(SameBytes(gif, Working(2, ".gif")));
  EXPECT_EQ(state_.Counter(), 3);

  // A picture under a name of no picture kind, or of another kind, is
  // written as the kind its bytes hold: the picture library writes the
  // kind a name says.
  state_.SetWorkingFile(W(Plain("odd.xyz", 4, 2, RGB(1, 2, 3))));
  state_.ApplyColor({50, 100, 100});
  ASSERT_TRUE(state_.WriteWorkingFile());
  EXPECT_EQ(Utf8Of(state_.WorkingFile()), Working(3, ".bmp"));
  EXPECT_EQ(Identify(Working(3, ".bmp")), "BMP3 4 2");
  EXPECT_EQ(state_.Counter(), 4);
  EXPECT_FALSE(fs::exists(Working(3, ".xyz")));
  // Nor when the folder cannot be made.
  PictureEditState blocked(dir_.File("a-file/img"));
  dir_.Write("a-file", "x");
  blocked.SetWorkingFile(W(dir_.File("slide.bmp")));
  blocked.LoadPicture(blocked.WorkingFile());
  EXPECT_FALSE(blocked.WriteWorkingFile());
  EXPECT_EQ(blocked.OpenFile(W(gif)), PictureEditState::Opened::kUnwritable);
  EXPECT_EQ(Utf8Of(blocked.WorkingFile()), dir_.File("slide.bmp"));
}

// A picture no edit changed keeps its exact bytes (a camera's JPEG its size
// and Exif): an edit undone and a resize to its own size change nothing;
// only an edit is encoded anew, and once written it is what the file holds.
TEST_F(PictureStateTest, AnUnchangedPictureKeepsItsBytesAndOnlyAnEditIsEncoded) {
  const std::string camera = CameraJpeg("camera.jpg");
  state_.SetWorkingFile(W(camera));
  state_.LoadPicture(W(camera));
  ASSERT_EQ(state_.m_shownPicture.GetWidth(), 24);
  ASSERT_TRUE(state_.WriteWorkingFile());
  EXPECT_TRUE(SameBytes(camera, Working(0, ".jpg")));
  state_.ApplyColor({50, 100, 100});
  state_.Undo();
  ASSERT_TRUE(state_.WriteWorkingFile());
  EXPECT_TRUE(SameBytes(camera, Working(1, ".jpg")));
  state_.BeforeResize();
  state_.Resize(state_.m_currentPicture.GetWidth(), state_.m_currentPicture.GetHeight());
  EXPECT_FALSE(state_.Edited());
  ASSERT_TRUE(state_.WriteWorkingFile());
  EXPECT_TRUE(SameBytes(camera, Working(2, ".jpg")));

  state_.ApplyColor({0, 100, 100});
  EXPECT_TRUE(state_.Edited());
  ASSERT_TRUE(state_.WriteWorkingFile());
  EXPECT_FALSE(SameBytes(camera, Working(3, ".jpg")));
  EXPECT_LE(Pillow(Working(3, ".jpg")).At(5, 5)[0], 8) << "the edit is in the file";
  EXPECT_FALSE(state_.Edited());
  ASSERT_TRUE(state_.WriteWorkingFile());
  EXPECT_TRUE(SameBytes(Working(3, ".jpg"), Working(4, ".jpg")));
}

TEST(PictureRules, GifTestExtensionAndMeasure) {
  const struct {
    const char16_t* path;
    const char16_t* extension;
  } cases[] = {{u"/a/b.gif", u"gif"}, {u"/a/b.GiF", u"GiF"}, {u"/a/b.jpg", u"jpg"}, {u"GIF", u"GIF"}, {u"/a.gif/b", u"gif/b"}};
  for (const auto& c : cases) EXPECT_EQ(ExtensionOf(c.path), CString(c.extension));
  // A GIF by its bytes, whatever its name.
  velmar::test::TempDir dir;
  dir.Write("still.gif", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
  dir.Write("moving.jpg", "GIF89a\x01\0\x01\0\0\0\0;");
  EXPECT_FALSE(IsGifFile(CString(velmar::Utf8ToUtf16(dir.File("still.gif")).c_str())));
  EXPECT_TRUE(IsGifFile(CString(velmar::Utf8ToUtf16(dir.File("moving.jpg")).c_str())));
  EXPECT_FALSE(IsGifFile(CString(velmar::Utf8ToUtf16(dir.File("gone.gif")).c_str())));
  EXPECT_FALSE(IsGifFile(CString()));
  EXPECT_EQ(PictureKilobytes(640, 480), 900);
  EXPECT_EQ(PictureKilobytes(400, 240), 281);
  EXPECT_EQ(PictureKilobytes(320, 240), 225);
  EXPECT_EQ(PictureKilobytes(9999, 9999), 292910);
}

// Moves a slider as a drag does: its position, then the scroll notice.
void Drag(CSliderCtrlST& slider, int pos) {
  slider.SetPos(pos);
  ::SendMessageW(::GetParent(slider.m_hWnd), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, slider.GetPos()),
                 reinterpret_cast<LPARAM>(slider.m_hWnd));
}

// ------------------------------------------------------------ the editor

TEST_F(PictureEditorTest, SaveAtOnceWritesImgZeroAndCountsTwice) {
  const std::string jpeg = Jpeg("slide.jpg", 8, 6);
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(jpeg));
  bool laidOut = false;
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    CString title;
    e.GetWindowText(title);
    EXPECT_EQ(title, CString(u"ImageFiltersEdit"));
    // It opens with the light panel below its button and the compare view shown.
    CRect light, colour, panel;
    e.m_btLight.GetWindowRect(&light), e.ScreenToClient(&light);
    e.m_btColor.GetWindowRect(&colour), e.ScreenToClient(&colour);
    e.m_light.GetWindowRect(&panel), e.ScreenToClient(&panel);
    laidOut = light.top == 100 && colour.top == 317 && EqualRect(&panel, CRect(490, 124, 712, 317)) &&
              e.m_original.IsWindowVisible() && e.m_btUndo.IsWindowEnabled();
    CString undo;
    e.m_btUndo.GetWindowText(undo);
    EXPECT_EQ(undo, Text(u"UI_MMS_PIC_EDIT_UNDO_IMAGE"));
    e.OnSave();
  });
  EXPECT_TRUE(laidOut);
  EXPECT_EQ(editor.GetResult().saved, true);
  EXPECT_EQ(Utf8Of(editor.GetResult().file), Working(0, ".jpg"));
  EXPECT_EQ(editor.GetResult().nextNumber, 2);
  EXPECT_EQ(Identify(Working(0, ".jpg")), "JPEG 8 6");
  EXPECT_EQ(Pillow(jpeg).rows.size(), 6u);  // the caller's file is untouched
}

TEST_F(PictureEditorTest, AGifAnimatesWithEditingOffAndSavesItsOwnBytes) {
  const std::string jpeg = Jpeg("slide.jpg", 8, 6);
  const std::string gif = Gif();
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(jpeg));
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    // The colour panel is open when the GIF comes: it closes too.
    e.TogglePanel(CImageFiltersEditMain::kColor);
    ASSERT_TRUE(e.PanelShown(CImageFiltersEditMain::kColor));
    OpenChosen(e, gif);
    EXPECT_TRUE(e.m_gifMode);
    // Its frames are read off the window's thread, the area saying so
    // meanwhile, then play in the picture area.
    EXPECT_TRUE(e.GifWaited());
    EXPECT_EQ(e.m_stPicture.Loading(), Text(u"UI_MMS_PIC_EDIT_LOADING"));
    ASSERT_TRUE(vt::WaitUntil([&] { return !e.GifWaited() && e.m_stPicture.Showing(); }));
    EXPECT_TRUE(e.m_stPicture.Loading().IsEmpty());
    EXPECT_GT(vt::TimerPeriod(e.m_stPicture.m_hWnd, CPictureArea::kFrameTimer), 0u);
    for (CWnd* w : std::initializer_list<CWnd*>{&e.m_btUndo, &e.m_btRedo, &e.m_btCompare, &e.m_btResize,
                                               &e.m_btRotate, &e.m_btLight, &e.m_btColor, &e.m_btEffects})
      EXPECT_FALSE(w->IsWindowEnabled());
    EXPECT_TRUE(e.m_btSave.IsWindowEnabled() && e.m_btOpen.IsWindowEnabled());
    for (auto p : {CImageFiltersEditMain::kLight, CImageFiltersEditMain::kColor, CImageFiltersEditMain::kEffects})
      EXPECT_FALSE(e.PanelShown(p));
    EXPECT_EQ(e.m_state.m_shownPicture.IsEmptyOrNot(), 0);
    // A panel message that still came changes nothing.
    ::SendMessageW(e.m_hWnd, WM_PICEDIT_EFFECT_APPLY, kEffectNegative, 0);
    EXPECT_EQ(e.m_state.m_shownPicture.IsEmptyOrNot(), 0);
    e.OnSave();
  });
  EXPECT_EQ(editor.GetResult().saved, true);
  EXPECT_EQ(Utf8Of(editor.GetResult().file), Working(1, ".gif"));
  EXPECT_TRUE(SameBytes(gif, Working(0, ".gif")));
  EXPECT_TRUE(SameBytes(gif, Working(1, ".gif")));
  EXPECT_EQ(editor.GetResult().nextNumber, 3);
}

// A GIF that shows nothing is refused at Open as a picture that cannot be
// read once its decoder, off the window's thread, finds nothing to show,
// and what the editor showed before comes back: a picture to edit, or a
// GIF that plays. Before, only a GIF whose blocks held no whole frame was
// refused (its blocks walked again on the window's thread); one without
// colours, or with codes the decoder refuses, opened as an empty area
// without a word, and its Save put it on the slide.
TEST_F(PictureEditorTest, AGifThatShowsNothingIsRefusedAtOpen) {
  const std::string jpeg = Jpeg("slide.jpg", 8, 6);
  const std::string good = Gif();
  for (const auto& c : velmar::test::GifsThatShowNothing()) {
    const std::string blank = dir_.File("blank.gif");
    velmar::test::WriteFile(blank, c.bytes);
    for (const std::string& start : {jpeg, good}) {
      boxes_.clear();
      CImageFiltersEditMain editor;
      editor.SetImagePath(W(start));
      RunEditor(editor, [&](CImageFiltersEditMain& e) {
        ASSERT_TRUE(vt::WaitUntil([&] { return !e.GifWaited(); }));
        const CString before = e.m_state.WorkingFile();
        CollectBox();
        OpenChosen(e, blank);
        EXPECT_FALSE(e.m_btSave.IsWindowEnabled()) << c.name << ": saved before it is read";
        ASSERT_TRUE(vt::WaitUntil([&] { return !boxes_.empty(); })) << c.name;
        CString said = Text(u"UI_MMS_PIC_EDIT_READ_FAILED");
        said.Replace(u"%s", W(blank));
        EXPECT_NE(boxes_[0].find(Utf8(said)), std::string::npos) << c.name << ": " << boxes_[0];
        EXPECT_EQ(e.m_state.WorkingFile(), before) << c.name;
        EXPECT_EQ(e.m_state.Counter(), 0) << c.name;
        EXPECT_FALSE(fs::exists(Working(0, ".gif"))) << c.name << ": its copy is gone";
        EXPECT_TRUE(e.m_btSave.IsWindowEnabled()) << c.name;
        if (start == jpeg) {
          EXPECT_FALSE(e.m_gifMode) << c.name;
          EXPECT_EQ(e.m_state.m_shownPicture.IsEmptyOrNot(), 1) << c.name;
          EXPECT_TRUE(e.m_btUndo.IsWindowEnabled()) << c.name;
        } else {
          EXPECT_TRUE(e.m_gifMode) << c.name;
          EXPECT_TRUE(e.m_stPicture.Showing()) << c.name << ": the GIF before plays again";
        }
        e.OnSave();
      });
      EXPECT_EQ(boxes_.size(), 1u) << c.name;
      ASSERT_TRUE(editor.GetResult().saved) << c.name;
      EXPECT_FALSE(editor.GetResult().showsNothing) << c.name;
      EXPECT_TRUE(SameBytes(start, Utf8Of(editor.GetResult().file))) << c.name << ": the picture before is saved";
      fs::remove_all(ImgFolder());
    }
  }
}

// The editor opened on a GIF that shows nothing (a slide's, from a stored
// message) says so to its caller, saved or closed.
TEST_F(PictureEditorTest, AGifGivenThatShowsNothingIsToldToTheCaller) {
  const std::string blank = dir_.File("blank.gif");
  velmar::test::WriteFile(blank, velmar::test::GifsThatShowNothing()[1].bytes);
  for (const bool save : {true, false}) {
    CImageFiltersEditMain editor;
    editor.SetImagePath(W(blank));
    RunEditor(editor, [&](CImageFiltersEditMain& e) {
      ASSERT_TRUE(vt::WaitUntil([&] { return !e.GifWaited(); }));
      EXPECT_FALSE(e.m_stPicture.Showing());
      if (save) e.OnSave();
    });
    EXPECT_EQ(editor.GetResult().saved, save);
    EXPECT_TRUE(editor.GetResult().showsNothing) << save;
  }
}

// The editor closes at once while a GIF is still being read, and goes at
// once: the read is let go. Before, its close waited for the read (a GIF
// of a camera's size 48-81 s).
TEST_F(PictureEditorTest, ItsCloseNeverWaitsForAGifBeingRead) {
  const std::string gif = dir_.File("long.gif");
  velmar::test::WriteFile(gif, velmar::test::LongestReadGif());
  auto editor = std::make_unique<CImageFiltersEditMain>();
  editor->SetImagePath(W(gif));
  std::chrono::steady_clock::time_point closed;
  bool waited = false;
  DriveNextDialog([&](HWND e) {
    waited = editor->GifWaited();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(vt::ClickButton(e, kIdEditClose));
  });
  editor->DoModal();
  const auto seconds = [](std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  };
  EXPECT_LT(seconds(closed), 0.15);
  EXPECT_TRUE(waited) << "closed while the GIF was read";
  const auto gone = std::chrono::steady_clock::now();
  editor.reset();
  EXPECT_LT(seconds(gone), 0.15);
}

// The editor tells a GIF by its bytes: a JPEG named ".gif" is edited as a
// picture, a GIF named ".jpg" plays.
TEST_F(PictureEditorTest, AJpegNamedGifIsEditedAndAGifNamedJpegPlays) {
  const std::string jpeg = dir_.File("photo.gif");
  fs::copy_file(Jpeg("slide.jpg", 8, 6), jpeg);
  const std::string gif = dir_.File("anim.jpg");
  fs::copy_file(Gif(), gif);
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(jpeg));
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    EXPECT_FALSE(e.m_gifMode);
    EXPECT_EQ(e.m_state.m_currentPicture.GetWidth(), 8);
    EXPECT_TRUE(e.m_btResize.IsWindowEnabled());
    OpenChosen(e, gif);
    EXPECT_TRUE(e.m_gifMode);
    ASSERT_TRUE(vt::WaitUntil([&] { return !e.GifWaited() && e.m_stPicture.Showing(); }));
    EXPECT_GT(vt::TimerPeriod(e.m_stPicture.m_hWnd, CPictureArea::kFrameTimer), 0u);
  });
}

// A JPEG named ".gif", edited, is saved as the JPEG it is: its working file
// was named ".gif", which the picture library does not write, and the Save
// failed naming only that working file. A save that fails all the same
// names the user's picture and the folder that refused it.
TEST_F(PictureEditorTest, AnEditedJpegNamedGifSavesAsAJpeg) {
  const std::string named = dir_.File("photo.gif");
  fs::copy_file(Jpeg("slide.jpg", 8, 6), named);
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(named));
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    CollectBox();
    const _PICEDIT_VALUES half{50, 100, 100};
    ::SendMessageW(e.m_hWnd, WM_PICEDIT_COLOR_APPLY, reinterpret_cast<WPARAM>(&half), 0);
    e.OnSave();
  });
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  ASSERT_TRUE(editor.GetResult().saved);
  EXPECT_EQ(Utf8Of(editor.GetResult().file), Working(0, ".jpg"));
  EXPECT_EQ(Identify(Working(0, ".jpg")), "JPEG 8 6");
  vt::ClearAnswers();

  // Nothing can be written in the editor's folder.
  fs::create_directories(ImgFolder().parent_path());
  fs::remove_all(ImgFolder());
  velmar::test::WriteFile(ImgFolder(), "not a folder");
  CImageFiltersEditMain blocked;
  blocked.SetImagePath(W(named));
  RunEditor(blocked, [&](CImageFiltersEditMain& e) {
    CollectBox();
    e.OnSave();
  });
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("photo.gif"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find(ImgFolder().string()), std::string::npos) << boxes_[0];
  EXPECT_EQ(boxes_[0].find("img0"), std::string::npos) << boxes_[0];
  fs::remove(ImgFolder());
}

TEST_F(PictureEditorTest, CompareShowsTheStartPictureAfterOpen) {
  const std::string start = Jpeg("slide.jpg", 8, 6);
  const std::string other = Plain("other.bmp", 20, 10, RGB(0, 0, 255));
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(start));
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    OpenChosen(e, other);
    EXPECT_FALSE(e.m_gifMode);
    EXPECT_EQ(e.m_state.m_shownPicture.GetWidth(), 20);
    EXPECT_FALSE(e.m_original.IsWindowVisible());
    e.OnCompare();
    EXPECT_TRUE(e.m_original.IsWindowVisible());
    EXPECT_EQ(e.m_original.m_shownPicture.GetWidth(), 8);
    e.OnClose();
  });
  EXPECT_EQ(editor.GetResult().saved, false);
  EXPECT_TRUE(SameBytes(other, Working(0, ".bmp")));
}

TEST_F(PictureEditorTest, ResizeCancelWritesTheSamePictureAndRotateTurnsThePictureAsShown) {
  const std::string start = WritePixels(dir_.File("slide.bmp"), 6, 4,
                                        [](int x, int) { return x == 0 ? RGB(255, 0, 0) : RGB(100, 100, 100); });
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(start));
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    DriveNextDialog([](HWND resize) {
      EXPECT_EQ(vt::ReadControls(resize).size() > 5, true);
      vt::ClickButton(resize, kIdResizeCancel);
    });
    e.OnResize();
    EXPECT_EQ(e.m_newWidth, 6);
    EXPECT_EQ(e.m_newHeight, 4);
    EXPECT_EQ(Utf8Of(e.m_state.WorkingFile()), Working(0, ".bmp"));

    _PICEDIT_VALUES brighter{40, 100, 0};
    ::SendMessageW(e.m_hWnd, WM_PICEDIT_LIGHT_APPLY, reinterpret_cast<WPARAM>(&brighter), 0);
    EXPECT_EQ(Held(e.m_state.m_shownPicture).At(5, 0), (Rgb{140, 140, 140}));
    DriveNextDialog([](HWND rotate) {
      vt::ClickButton(rotate, kIdRotateClockwise);
      vt::ClickButton(rotate, IDCANCEL);
    });
    e.OnRotate();
    const Reading turned = Held(e.m_state.m_shownPicture);
    EXPECT_EQ(turned.width, 4);
    EXPECT_EQ(turned.At(0, 0), (Rgb{255, 40, 40}));  // the red left column is on top
    EXPECT_EQ(turned.At(0, 5), (Rgb{140, 140, 140}));  // and the brightness is kept
    // Undo goes back to the picture before the turn, brightness and all.
    e.OnUndo();
    EXPECT_EQ(Held(e.m_state.m_shownPicture).width, 6);
    EXPECT_EQ(Held(e.m_state.m_shownPicture).At(5, 0), (Rgb{140, 140, 140}));
    e.OnUndo();
    // A rotate dialog closed without a turn changes nothing.
    _PICEDIT_VALUES darker{-40, 100, 0};
    ::SendMessageW(e.m_hWnd, WM_PICEDIT_LIGHT_APPLY, reinterpret_cast<WPARAM>(&darker), 0);
    DriveNextDialog([](HWND rotate) { vt::ClickButton(rotate, IDCANCEL); });
    e.OnRotate();
    EXPECT_EQ(Held(e.m_state.m_shownPicture).At(0, 5), (Rgb{100, 100, 100}));
    e.OnSave();
  });
  EXPECT_EQ(Pillow(Working(0, ".bmp")).At(0, 3), (Rgb{255, 0, 0}));
  EXPECT_EQ(Pillow(Working(1, ".bmp")).At(0, 5), (Rgb{140, 140, 140})) << "the turn's file";
  EXPECT_EQ(Identify(Working(0, ".bmp")), "BMP3 6 4");
  EXPECT_EQ(Identify(Working(1, ".bmp")), "BMP3 4 6");
  EXPECT_EQ(Utf8Of(editor.GetResult().file), Working(2, ".bmp"));
}

// The editor and its two dialogs name themselves in their background's
// blue band; the panel buttons' radio marks say which panel is open.
TEST_F(PictureEditorTest, TitlesInTheBandsAndThePanelButtonsMarkTheOpenPanel) {
  auto titleOf = [](HWND dialog) {
    std::u16string title;
    for (const vt::ControlInfo& c : vt::ReadControls(dialog))
      if (c.id == kIdPicEditTitle && c.visible) title = c.text;
    CImage shot;
    shot.Attach(velmar::RenderWindow(dialog));
    int white = 0;
    for (int y = 6; y < 24; ++y)
      for (int x = 12; x < 120; ++x) white += shot.GetPixel(x, y) == RGB(255, 255, 255);
    return std::make_pair(title, white);
  };
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(Plain("slide.bmp", 6, 4, RGB(200, 100, 60))));
  std::vector<std::pair<std::u16string, int>> titles;
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    titles.push_back(titleOf(e.m_hWnd));
    auto marks = [&] {
      return std::vector<int>{e.m_btLight.GetCheck(), e.m_btColor.GetCheck(), e.m_btEffects.GetCheck()};
    };
    EXPECT_EQ(marks(), (std::vector<int>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED})) << "the light panel opens first";
    e.TogglePanel(CImageFiltersEditMain::kColor);
    EXPECT_EQ(marks(), (std::vector<int>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}));
    e.TogglePanel(CImageFiltersEditMain::kEffects);
    EXPECT_EQ(marks(), (std::vector<int>{BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED}));
    e.TogglePanel(CImageFiltersEditMain::kEffects);
    EXPECT_EQ(marks(), (std::vector<int>{BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED})) << "none open";
    DriveNextDialog([&](HWND rotate) {
      titles.push_back(titleOf(rotate));
      vt::ClickButton(rotate, kIdRotateClose);
    });
    e.OnRotate();
    DriveNextDialog([&](HWND resize) {
      titles.push_back(titleOf(resize));
      vt::ClickButton(resize, kIdResizeCancel);
    });
    e.OnResize();
    e.OnClose();
  });
  const CString expected[] = {Text(u"UI_MMS_PIC_EDIT_TITLE"), Text(u"UI_MMS_PIC_EDIT_ROTATE_IMAGE"),
                              Text(u"UI_MMS_PIC_EDIT_RESIZE_IMAGE")};
  ASSERT_EQ(titles.size(), 3u);
  for (size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(CString(titles[i].first.c_str()), expected[i]) << i;
    EXPECT_GT(titles[i].second, 20) << i << ": the title's white text in the band";
  }
}

TEST_F(PictureEditorTest, ItsPanelsChangeThePictureAndUndoTakesItBack) {
  const std::string start = Plain("slide.bmp", 6, 4, RGB(200, 100, 60));
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(start));
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    e.TogglePanel(CImageFiltersEditMain::kColor);
    Drag(e.m_color.m_sliders[0], 50);
    ASSERT_TRUE(vt::ClickButton(e.m_color.m_hWnd, kIdColorApply));
    EXPECT_EQ(Held(e.m_state.m_shownPicture).At(0, 0), (Rgb{100, 100, 60}));
    e.TogglePanel(CImageFiltersEditMain::kLight);
    EXPECT_FALSE(e.PanelShown(CImageFiltersEditMain::kColor));
    Drag(e.m_light.m_sliders[0], 30);
    ASSERT_TRUE(vt::ClickButton(e.m_light.m_hWnd, kIdLightApply));
    EXPECT_EQ(Held(e.m_state.m_shownPicture).At(0, 0), (Rgb{130, 130, 90}));
    ASSERT_TRUE(vt::ClickButton(e.m_hWnd, kIdEditUndo));
    EXPECT_EQ(Held(e.m_state.m_shownPicture).At(0, 0), (Rgb{100, 100, 60}));
    ASSERT_TRUE(vt::ClickButton(e.m_hWnd, kIdEditRedo));
    EXPECT_EQ(Held(e.m_state.m_shownPicture).At(0, 0), (Rgb{130, 130, 90}));
    ASSERT_TRUE(vt::ClickButton(e.m_hWnd, kIdEditSave));
  });
  EXPECT_EQ(editor.GetResult().saved, true);
  EXPECT_EQ(Pillow(Working(0, ".bmp")).At(5, 3), (Rgb{130, 130, 90}));
}

// The effects panel's Apply runs the effect as a job: on a large picture
// under the busy box, on a small one without it; either way the picture
// shown and saved is the one the effect gave before.
TEST_F(PictureEditorTest, AnEffectRunsAsAJobUnderTheBusyBoxAndSavesThePictureItGaveBefore) {
  const std::string varied = VariedPicture("varied.bmp");
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(varied));
  std::vector<std::string> boxes;
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    EXPECT_EQ(e.m_busyFromPixels, CImageFiltersEditMain::kBusyBoxPixels);
    // Below the size of the box: no box, the effect done all the same.
    DriveNextDialog([&](HWND) { boxes.push_back("unexpected"); });
    ::SendMessageW(e.m_hWnd, WM_PICEDIT_EFFECT_APPLY, kEffectNegative, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Written(e.m_state.m_shownPicture), kEffectOutputs[2].fingerprint);
    vt::ClearAnswers();
    ASSERT_TRUE(vt::ClickButton(e.m_hWnd, kIdEditUndo));
    // As if the picture were large: the box shows while the job runs and
    // closes at its end.
    e.m_busyFromPixels = 1;
    DriveNextDialog([&](HWND box) {
      WCHAR title[128] = {};
      ::GetWindowTextW(box, title, 128);
      const bool ours = vt::FindControl(box, kIdEffectBusyStatus) && vt::FindControl(box, kIdEffectBusyPicture);
      WCHAR band[128] = {};
      ::GetWindowTextW(::GetDlgItem(box, kIdEffectBusyTitle), band, 128);
      boxes.push_back(Utf8(CString(title)) + (ours ? "|the effect's box|" : "|another box|") + Utf8(CString(band)));
    });
    ::SendMessageW(e.m_hWnd, WM_PICEDIT_EFFECT_APPLY, kEffectSharpen, 0);
    ASSERT_TRUE(vt::ClickButton(e.m_hWnd, kIdEditSave));
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Utf8(Text(u"START_LOGO_WIN_STR")) + "|the effect's box|" + Utf8(Text(u"UI_MMS_PIC_EDIT_TITLE")));
  EXPECT_EQ(editor.GetResult().saved, true);
  EXPECT_EQ(Fingerprint(Working(0, ".bmp")), kEffectOutputs[3].fingerprint);
}

TEST_F(PictureEditorTest, ASaveThatCannotBeWrittenIsSaidAndTheEditorStays) {
  const std::string jpeg = Jpeg("slide.jpg", 8, 6);
  // A file where the "img" folder belongs: no working file can be made.
  fs::create_directories(ImgFolder().parent_path());
  velmar::test::WriteFile(ImgFolder(), "not a folder");
  CImageFiltersEditMain editor;
  editor.SetImagePath(W(jpeg));
  bool stayed = false;
  RunEditor(editor, [&](CImageFiltersEditMain& e) {
    CollectBox();
    e.OnSave();
    stayed = e.m_hWnd && e.IsWindowVisible();
    EXPECT_EQ(e.GetResult().saved, false);
  });
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("slide.jpg"), std::string::npos) << boxes_[0];
  EXPECT_EQ(editor.GetResult().saved, false);
  EXPECT_EQ(Utf8Of(editor.GetResult().file), jpeg);
  EXPECT_EQ(editor.GetResult().nextNumber, 0);
  fs::remove(ImgFolder());
}

// ------------------------------------------------------ the rotate dialog

TEST_F(PictureEditorTest, RotateWritesAFilePerTurnAndMirrors) {
  const std::string start = WritePixels(dir_.File("top.bmp"), 5, 3,
                                        [](int, int y) { return y == 0 ? RGB(255, 0, 0) : RGB(0, 0, 200); });
  CMMSRotateNew rotate;
  rotate.SetImagePath(W(start));
  std::vector<std::u16string> tips;
  DriveNextDialog([&](HWND dialog) {
    for (int i = 0; i < 4; ++i) {
      CString text;
      rotate.m_tips[i].GetText(text, i == 0 ? static_cast<CWnd*>(&rotate.m_btHorizontal)
                                     : i == 1 ? static_cast<CWnd*>(&rotate.m_btVertical)
                                     : i == 2 ? static_cast<CWnd*>(&rotate.m_btClockwise)
                                              : static_cast<CWnd*>(&rotate.m_btCounter));
      tips.push_back(text.GetString());
    }
    vt::ClickButton(dialog, kIdRotateClockwise);
    vt::ClickButton(dialog, kIdRotateCounter);
    vt::ClickButton(dialog, kIdRotateHorizontal);
    vt::ClickButton(dialog, kIdRotateVertical);
    vt::ClickButton(dialog, kIdRotateClose);
  });
  EXPECT_EQ(rotate.DoModal(), IDCANCEL);
  EXPECT_EQ(tips, (std::vector<std::u16string>{Text(u"UI_ROTATE_PIC_SHUIPING").GetString(),
                                                Text(u"UI_ROTATE_PIC_CHUIZHI").GetString(),
                                                Text(u"UI_ROTATE_PIC_SHUN90").GetString(),
                                                Text(u"UI_ROTATE_PIC_NI90").GetString()}));
  // A turn and its counter-turn: the start again, in two files in a row.
  const Reading back = Pillow(Working(1, ".bmp"));
  EXPECT_EQ(Identify(Working(0, ".bmp")), "BMP3 3 5");
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.At(4, 0), (Rgb{255, 0, 0}));
  // Upside down: the red top row at the bottom.
  const Reading flipped = Pillow(Working(2, ".bmp"));
  EXPECT_EQ(flipped.At(0, 2), (Rgb{255, 0, 0}));
  EXPECT_EQ(flipped.At(0, 0), (Rgb{0, 0, 200}));
  EXPECT_EQ(Utf8Of(rotate.WorkingFile()), Working(3, ".bmp"));
  EXPECT_EQ(rotate.Counter(), 4);

  // Left to right: a red left column goes right.
  const std::string left = WritePixels(dir_.File("left.bmp"), 4, 2,
                                       [](int x, int) { return x == 0 ? RGB(255, 0, 0) : RGB(0, 0, 200); });
  CMMSRotateNew mirror;
  mirror.SetImagePath(W(left));
  mirror.SetCounter(rotate.Counter());
  mirror.m_sourcePicture.OpenImageFromFile(left.c_str());
  mirror.Turn(CMMSRotateNew::kVertical);
  EXPECT_EQ(Pillow(Working(4, ".bmp")).At(3, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(mirror.m_lastAction, CMMSRotateNew::kVertical);
}

// A turn that cannot be written is said and leaves the picture as the
// dialog showed it: before, the dialog went on showing the turned picture
// that no working file held.
TEST_F(PictureEditorTest, ATurnThatCannotBeWrittenLeavesThePictureAsItWas) {
  const std::string wide = Plain("wide.bmp", 6, 4, RGB(0, 0, 255));
  fs::create_directories(ImgFolder().parent_path());
  velmar::test::WriteFile(ImgFolder(), "not a folder");
  CMMSRotateNew rotate;
  rotate.SetImagePath(W(wide));
  rotate.SetPictureName(u"/home/ann/holiday.bmp");
  DriveNextDialog([&](HWND dialog) {
    CollectBox();
    vt::ClickButton(dialog, kIdRotateClockwise);
    vt::ClickButton(dialog, IDOK);
  });
  EXPECT_EQ(rotate.DoModal(), IDOK);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("holiday.bmp"), std::string::npos) << boxes_[0];
  EXPECT_EQ(rotate.m_shownPicture.GetWidth(), 6) << "not turned";
  EXPECT_EQ(rotate.m_sourcePicture.GetWidth(), 6);
  EXPECT_EQ(rotate.m_lastAction, CMMSRotateNew::kNone);
  EXPECT_EQ(Utf8Of(rotate.WorkingFile()), wide);
  EXPECT_EQ(rotate.Counter(), 0);
  fs::remove(ImgFolder());
}

TEST_F(PictureEditorTest, RotateWithoutAPictureWritesNothing) {
  CMMSRotateNew rotate;
  rotate.SetImagePath(W(dir_.File("missing.jpg")));
  DriveNextDialog([](HWND dialog) {
    vt::ClickButton(dialog, kIdRotateClockwise);
    vt::ClickButton(dialog, IDOK);
  });
  EXPECT_EQ(rotate.DoModal(), IDOK);
  EXPECT_EQ(Utf8Of(rotate.WorkingFile()), dir_.File("missing.jpg"));
  EXPECT_EQ(rotate.Counter(), 0);
  EXPECT_FALSE(fs::exists(ImgFolder() / "img0.jpg"));
}

// ------------------------------------------------------ the resize dialog

struct ResizeView {
  HWND dialog;
  std::u16string Box(int id) const {
    WCHAR text[32] = {};
    ::GetWindowTextW(vt::FindControl(dialog, id), text, 32);
    return text;
  }
  bool OkEnabled() const { return IsWindowEnabled(vt::FindControl(dialog, kIdResizeOk)) != FALSE; }
  bool Warned() const { return IsWindowVisible(vt::FindControl(dialog, kIdResizeWarning)) != FALSE; }
  void Type(int id, const std::u16string& text) const { vt::TypeText(vt::FindControl(dialog, id), text); }
};

TEST_F(PictureEditorTest, ResizeKeepsToItsLimitsRatioAndDigits) {
  CMMSZoomNew resize;
  resize.m_origWidth = resize.m_width = 640;
  resize.m_origHeight = resize.m_height = 480;
  DriveNextDialog([](HWND dialog) {
    const ResizeView v{dialog};
    EXPECT_EQ(v.Box(kIdResizeWidth), u"640");
    EXPECT_TRUE(v.Warned());
    EXPECT_FALSE(v.OkEnabled());
    vt::ClickButton(dialog, kIdResizeKeepRatio);
    v.Type(kIdResizeWidth, u"320");
    EXPECT_EQ(v.Box(kIdResizeHeight), u"240");
    EXPECT_FALSE(v.Warned());
    EXPECT_TRUE(v.OkEnabled());
    vt::ClickButton(dialog, kIdResizeKeepRatio);
    // 400 x 240 is 281 KB: within 300 after a width, over 270 after a height.
    v.Type(kIdResizeWidth, u"400");
    EXPECT_TRUE(v.OkEnabled());
    v.Type(kIdResizeHeight, u"240");
    EXPECT_FALSE(v.OkEnabled());
    EXPECT_TRUE(v.Warned());
    v.Type(kIdResizeWidth, u"12a");
    EXPECT_EQ(v.Box(kIdResizeWidth), u"12");
    v.Type(kIdResizeWidth, u"12345");
    EXPECT_EQ(v.Box(kIdResizeWidth), u"1234");
    v.Type(kIdResizeHeight, u"0");
    EXPECT_FALSE(v.OkEnabled());  // no picture of no pixels
    v.Type(kIdResizeHeight, u"");
    EXPECT_FALSE(v.OkEnabled());
    v.Type(kIdResizeHeight, u"30");
    EXPECT_TRUE(v.OkEnabled());
    vt::ClickButton(dialog, kIdResizeOk);
  });
  EXPECT_EQ(resize.DoModal(), IDOK);
  EXPECT_EQ(resize.m_resultWidth, 1234);
  EXPECT_EQ(resize.m_resultHeight, 30);

  // Cancel hands back the starting size; a picture of no size keeps no ratio.
  CMMSZoomNew empty;
  DriveNextDialog([](HWND dialog) {
    const ResizeView v{dialog};
    EXPECT_FALSE(v.OkEnabled());
    vt::ClickButton(dialog, kIdResizeKeepRatio);
    v.Type(kIdResizeWidth, u"10");
    EXPECT_EQ(v.Box(kIdResizeHeight), u"0");
    v.Type(kIdResizeHeight, u"5");
    EXPECT_EQ(v.Box(kIdResizeWidth), u"10");
    vt::ClickButton(dialog, kIdResizeCancel);
  });
  EXPECT_EQ(empty.DoModal(), IDCANCEL);
  EXPECT_EQ(empty.m_resultWidth, 0);
  EXPECT_EQ(empty.m_width, 0);
}

// ------------------------------------------------------------- the panels

// The panels' editor: a window of the test that keeps each message with
// the values it carried while it was handled.
class PanelHost : public CWnd {
 public:
  PanelHost() { CreateEx(0, nullptr, u"Panel host", WS_POPUP, 0, 0, 240, 220, nullptr, nullptr); }
  ~PanelHost() override { DestroyWindow(); }
  struct Heard {
    UINT message;
    WPARAM wParam;
    std::array<int, 3> values{};
  };
  std::vector<Heard> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_PICEDIT_COLOR_APPLY && message <= WM_PICEDIT_EFFECT_RESET) {
      Heard h{message, wParam};
      if ((message == WM_PICEDIT_COLOR_APPLY || message == WM_PICEDIT_LIGHT_APPLY) && wParam) {
        const auto* v = reinterpret_cast<const _PICEDIT_VALUES*>(wParam);
        h.values = {v->value1, v->value2, v->value3};
      }
      heard.push_back(h);
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class PanelTest : public PictureEditorTest {
 protected:
  PanelHost host_;
};

TEST_F(PanelTest, ColourApplySendsOnceAfterAMoveToItsOwnEditor) {
  // Another window with the editor's title hears nothing.
  PanelHost decoy;
  decoy.SetWindowText(u"ImageFiltersEdit");
  CMMSColorNew colour(&host_);
  ASSERT_TRUE(colour.CreatePanel());
  EXPECT_EQ(colour.m_labels[0].m_strText, Text(u"UI_PIC_EDIT_RGB_RED"));
  colour.OnApply();
  EXPECT_TRUE(host_.heard.empty());  // nothing moved yet
  Drag(colour.m_sliders[0], 50);
  colour.OnApply();
  colour.OnApply();
  ASSERT_EQ(host_.heard.size(), 1u);
  EXPECT_EQ(host_.heard[0].message, WM_PICEDIT_COLOR_APPLY);
  EXPECT_EQ(host_.heard[0].wParam, reinterpret_cast<WPARAM>(&colour.m_record));
  EXPECT_EQ(host_.heard[0].values, (std::array<int, 3>{50, 100, 100}));
  colour.OnReset();
  EXPECT_EQ(colour.m_sliders[0].GetPos(), 100);
  EXPECT_EQ(host_.heard.back().message, WM_PICEDIT_COLOR_RESET);
  EXPECT_TRUE(decoy.heard.empty());
  colour.DestroyWindow();
}

TEST_F(PanelTest, LightSlidersStopAtTheirRangesAndResetAlwaysSends) {
  CHSVColorNew light(&host_);
  ASSERT_TRUE(light.CreatePanel());
  const struct {
    int low, high, start;
  } ranges[] = {{-60, 60, 0}, {0, 200, 100}, {-100, 100, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(light.m_sliders[i].GetPos(), ranges[i].start);
    Drag(light.m_sliders[i], -500);
    EXPECT_EQ(light.m_value[i], ranges[i].low);
    Drag(light.m_sliders[i], 500);
    EXPECT_EQ(light.m_value[i], ranges[i].high);
  }
  light.OnReset();
  ASSERT_EQ(host_.heard.size(), 1u);
  EXPECT_EQ(host_.heard[0].message, WM_PICEDIT_LIGHT_RESET);
  EXPECT_EQ(light.m_sliders[1].GetPos(), 100);
  light.OnApply();  // Reset cleared the change
  EXPECT_EQ(host_.heard.size(), 1u);
  light.DestroyWindow();
}

TEST_F(PanelTest, EffectsSendTheFirstCheckedOrTheLastNumber) {
  CSpecialEditNew effects(&host_);
  ASSERT_TRUE(effects.CreatePanel());
  effects.OnApply();
  effects.m_radios[4].SetCheck(BST_CHECKED);
  effects.OnApply();
  effects.m_radios[4].SetCheck(BST_UNCHECKED);
  effects.m_radios[5].SetCheck(BST_CHECKED);
  effects.OnApply();
  effects.m_radios[5].SetCheck(BST_UNCHECKED);
  effects.OnApply();
  effects.OnReset();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const auto& h : host_.heard) got.emplace_back(h.message, h.wParam);
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_PICEDIT_EFFECT_APPLY, 0},
                                                         {WM_PICEDIT_EFFECT_APPLY, 5},
                                                         {WM_PICEDIT_EFFECT_APPLY, 6},
                                                         {WM_PICEDIT_EFFECT_APPLY, 6},
                                                         {WM_PICEDIT_EFFECT_RESET, 0}}));
  effects.DestroyWindow();
}

TEST_F(PanelTest, TheSliderDrawsChannelAndThumbInItsColourOverThePanel) {
  CMMSColorNew colour(&host_);
  ASSERT_TRUE(colour.CreatePanel());
  colour.SetWindowPos(nullptr, 0, 0, 222, 193, SWP_NOZORDER);
  Drag(colour.m_sliders[0], 50);
  host_.ShowWindow(SW_SHOWNA);
  colour.ShowWindow(SW_SHOW);
  const std::string png = dir_.File("panel.png");
  ASSERT_TRUE(velmar::RenderWindowToPng(host_.m_hWnd, png));
  CImage picture;
  ASSERT_EQ(picture.Load(velmar::Utf8ToUtf16(png).c_str()), S_OK);
  CRect slider, channel, thumb;
  colour.m_sliders[0].GetWindowRect(&slider);
  host_.ScreenToClient(&slider);
  colour.m_sliders[0].GetChannelRect(&channel);
  colour.m_sliders[0].GetThumbRect(&thumb);
  channel.OffsetRect(slider.TopLeft());
  thumb.OffsetRect(slider.TopLeft());
  const COLORREF blue = RGB(187, 207, 231);
  EXPECT_EQ(picture.GetPixel(thumb.CenterPoint().x, thumb.CenterPoint().y), blue);
  EXPECT_EQ(picture.GetPixel(channel.left + 3, channel.top + 1), blue);
  EXPECT_EQ(picture.GetPixel(thumb.left, thumb.CenterPoint().y), RGB(0, 0, 0));  // the outline
  // Around them the panel's own background, never the trackbar's face.
  EXPECT_NE(picture.GetPixel(slider.left + 1, slider.top + 1), GetSysColor(COLOR_BTNFACE));
  colour.DestroyWindow();
}

}  // namespace
