// The shared picture area's copy at the size shown and the loader that reads
// pictures off the window's thread: the pixels a paint gives are the
// drawing layer's shrink of the picture, a file is read once, and only the
// newest file asked for is handed over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mms/pictureview/PictureLoader.h"
#include "platform/core/utf.h"
#include "platform/gdi/animation.h"
#include "platform/gdi/gdi.h"
#include "platform/window/testing.h"
#include "tools/testsupport/CraftedPictures.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using pictureview::PictureLoader;
using pictureview::ShownPicture;
namespace vt = velmar::testing;

// A 24-bit BMP whose pixels change along both sides.
std::string WriteBmp(const std::string& path, int width, int height, int seed) {
  const int row = (width * 3 + 3) / 4 * 4;
  std::string bytes = "BM";
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(54 + row * height), 4), put(0, 4), put(54, 4), put(40, 4);
  put(static_cast<uint32_t>(width), 4), put(static_cast<uint32_t>(height), 4), put(1, 2), put(24, 2);
  put(0, 4), put(static_cast<uint32_t>(row * height), 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bytes.push_back(static_cast<char>((x * 7 + seed) & 0xFF));
      bytes.push_back(static_cast<char>((y * 5 + seed * 3) & 0xFF));
      bytes.push_back(static_cast<char>((x * y + seed) & 0xFF));
    }
    bytes.append(static_cast<size_t>(row - width * 3), '\0');
  }
  velmar::test::WriteFile(path, bytes);
  return path;
}

// The pixels of `draw` into a fresh grey bitmap of width x height.
std::vector<COLORREF> Pixels(int width, int height, const std::function<void(HDC)>& draw) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(width, height, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  HBRUSH grey = CreateSolidBrush(RGB(90, 90, 90));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  draw(dc);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

TEST(ShownPictureTest, APaintFromTheCopyGivesThePixelsOfTheDrawingLayersShrink) {
  velmar::test::TempDir dir("shown");
  const struct {
    const char* name;
    int width, height;  // the picture
    int areaWidth, areaHeight;
  } cases[] = {
      {"shrunk, wider than high", 120, 40, 33, 29},
      {"shrunk, higher than wide", 30, 90, 40, 31},
      {"smaller than the area: centred, never enlarged", 12, 9, 40, 30},
  };
  for (const auto& c : cases) {
    CImageFiltersP picture;
    picture.OpenImageFromFile(WriteBmp(dir.File(std::string(c.name).substr(0, 6) + ".bmp"), c.width, c.height, 3).c_str());
    ASSERT_TRUE(picture.IsEmptyOrNot()) << c.name;
    const auto shown = ShownPicture::Draw(picture, c.areaWidth, c.areaHeight);
    ASSERT_NE(shown, nullptr) << c.name;
    const auto painted = Pixels(c.areaWidth, c.areaHeight, [&](HDC dc) { shown->Paint(dc); });
    const auto direct =
        Pixels(c.areaWidth, c.areaHeight, [&](HDC dc) { picture.ShowImage(dc, CRect(0, 0, c.areaWidth, c.areaHeight)); });
    EXPECT_EQ(painted, direct) << c.name;
    // Only the picture's rectangle is painted: the background stays around it.
    if (c.width < c.areaWidth) EXPECT_EQ(painted.front(), RGB(90, 90, 90)) << c.name;
  }
  CImageFiltersP empty;
  EXPECT_EQ(ShownPicture::Draw(empty, 40, 30), nullptr);
}

// A GIF of a 4 x 2 screen: a red left half, then the whole screen red
// (the right half of its first frame is transparent).
std::string TwoFrameGif() {
  std::vector<velmar::test::CraftedGifFrame> frames(2);
  frames[0] = {2, 2, 0, 0, 30};
  frames[1] = {2, 2, 2, 0, 50};
  return velmar::test::CraftedGif(4, 2, frames);
}

// The frames of an animation, each shrunk into the area once, transparent
// where the frame is; a GIF larger than the area lies within it.
TEST(ShownPictureTest, AnAnimationsFramesAreDrawnAtTheAreasSizeWithTheirTimes) {
  velmar::test::TempDir dir("frames");
  dir.Write("two.gif", TwoFrameGif());
  velmar::gdi::PictureFrames frames;
  ASSERT_TRUE(frames.Load(dir.File("two.gif")));
  const auto shown = ShownPicture::Draw(frames, 12, 10);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->FrameCount(), 2);
  EXPECT_EQ(shown->DelayMs(0), 300);
  EXPECT_EQ(shown->DelayMs(1), 500);
  EXPECT_EQ(shown->Fit(), CRect(4, 4, 8, 6)) << "its own size, centred";
  const auto first = Pixels(12, 10, [&](HDC dc) { shown->Paint(dc, 0); });
  const auto second = Pixels(12, 10, [&](HDC dc) { shown->Paint(dc, 1); });
  EXPECT_EQ(first[4 * 12 + 4], RGB(255, 0, 0));
  EXPECT_EQ(first[4 * 12 + 7], RGB(90, 90, 90)) << "transparent: the background shows";
  EXPECT_EQ(second[4 * 12 + 7], RGB(255, 0, 0));
  EXPECT_EQ(first[0], RGB(90, 90, 90)) << "nothing outside the picture";

  dir.Write("large.gif", velmar::test::CraftedGif(600, 400, {{600, 400}}));
  ASSERT_TRUE(frames.Load(dir.File("large.gif")));
  const auto large = ShownPicture::Draw(frames, 40, 30);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->FrameCount(), 1);
  EXPECT_EQ(large->Fit(), CRect(0, 2, 40, 28)) << "shrunk within the area";
  const auto painted = Pixels(40, 30, [&](HDC dc) { large->Paint(dc); });
  EXPECT_EQ(painted[15 * 40 + 20], RGB(255, 0, 0));
  EXPECT_EQ(painted[0], RGB(90, 90, 90));
  EXPECT_EQ(ShownPicture::Draw(velmar::gdi::PictureFrames(), 40, 30), nullptr);
}

// The area plays an animation on a timer of its own, on the window's
// thread: each frame for its time, from the first again after the last;
// a still picture, or none, stops it.
TEST(PictureAreaTest, AnAnimationPlaysOnTheAreasOwnTimer) {
  velmar::test::TempDir dir("play");
  dir.Write("two.gif", TwoFrameGif());
  velmar::gdi::PictureFrames frames;
  ASSERT_TRUE(frames.Load(dir.File("two.gif")));
  CWnd parent;
  parent.CreateEx(0, nullptr, u"Area", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
  pictureview::CPictureArea area;
  ASSERT_TRUE(area.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 12, 10), &parent, 7));
  area.Show(ShownPicture::Draw(frames, 12, 10));
  EXPECT_EQ(area.Frame(), 0);
  EXPECT_EQ(vt::TimerPeriod(area.m_hWnd, pictureview::CPictureArea::kFrameTimer), 300u);
  SendMessageW(area.m_hWnd, WM_TIMER, pictureview::CPictureArea::kFrameTimer, 0);
  EXPECT_EQ(area.Frame(), 1);
  EXPECT_EQ(vt::TimerPeriod(area.m_hWnd, pictureview::CPictureArea::kFrameTimer), 500u);
  SendMessageW(area.m_hWnd, WM_TIMER, pictureview::CPictureArea::kFrameTimer, 0);
  EXPECT_EQ(area.Frame(), 0);
  area.Show(nullptr);
  EXPECT_EQ(vt::TimerPeriod(area.m_hWnd, pictureview::CPictureArea::kFrameTimer), 0u);
  area.DestroyWindow();
  parent.DestroyWindow();
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loader_.SetSizes({{40, 30}, {20, 10}});
    loader_.OnReady([this](const std::u16string& path, const PictureLoader::Shown& shown) {
      ready_.push_back({path, shown});
    });
  }
  std::u16string File(const std::string& name, int seed) {
    return velmar::Utf8ToUtf16(WriteBmp(dir_.File(name), 64, 48, seed));
  }
  bool WaitReady(size_t count) {
    return vt::WaitUntil([&] { return ready_.size() >= count && !loader_.Pending(); });
  }
  struct Ready {
    std::u16string path;
    PictureLoader::Shown shown;
  };
  velmar::test::TempDir dir_{"loader"};
  PictureLoader loader_;
  std::vector<Ready> ready_;
};

TEST_F(LoaderTest, AFileIsReadOnTheJobOnceAndKeptForEverySize) {
  const std::u16string a = File("a.bmp", 1);
  loader_.Load(a);
  EXPECT_TRUE(ready_.empty()) << "read off this thread";
  ASSERT_TRUE(WaitReady(1));
  ASSERT_EQ(ready_[0].path, a);
  ASSERT_EQ(ready_[0].shown.size(), 2u);
  ASSERT_NE(ready_[0].shown[0], nullptr);
  EXPECT_EQ(ready_[0].shown[0]->Width(), 40);
  EXPECT_EQ(ready_[0].shown[1]->Height(), 10);
  // Again: the same copies, at once.
  loader_.Load(a);
  ASSERT_EQ(ready_.size(), 2u);
  EXPECT_EQ(ready_[1].shown[0], ready_[0].shown[0]);
  // The file changed since: read again.
  File("a.bmp", 2);
  std::filesystem::last_write_time(velmar::Utf16ToUtf8(a),
                                   std::filesystem::last_write_time(velmar::Utf16ToUtf8(a)) + std::chrono::seconds(2));
  loader_.Load(a);
  EXPECT_EQ(ready_.size(), 2u);
  ASSERT_TRUE(WaitReady(3));
  EXPECT_NE(ready_[2].shown[0], ready_[0].shown[0]);
  // No picture in the file: handed over empty, so the area shows none.
  dir_.Write("not.bmp", "not a picture");
  loader_.Load(velmar::Utf8ToUtf16(dir_.File("not.bmp")));
  ASSERT_TRUE(WaitReady(4));
  EXPECT_EQ(ready_[3].shown[0], nullptr);
}

// A file written anew under its name while it was read (the preview's part
// files of the next message carry the names of the last one's) is read
// again: what comes is the file as it is, never the one before.
TEST_F(LoaderTest, AFileWrittenAnewWhileItIsReadIsReadAgain) {
  const std::string path = dir_.File("tmpimg0.bmp");
  WriteBmp(path, 64, 48, 1);
  loader_.Load(velmar::Utf8ToUtf16(path));
  // Read on the job; its end waits for this thread.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  WriteBmp(path, 32, 96, 2);
  ASSERT_TRUE(WaitReady(1));
  vt::PumpFor(50);
  ASSERT_EQ(ready_.size(), 1u);
  ASSERT_NE(ready_[0].shown[0], nullptr);
  EXPECT_EQ(ready_[0].shown[0]->Fit().Height(), 30) << "the higher picture";
  EXPECT_EQ(ready_[0].shown[0]->Fit().Width(), 10);
}

TEST_F(LoaderTest, OnlyTheNewestFileAskedForIsHandedOver) {
  const std::u16string a = File("a.bmp", 1), b = File("b.bmp", 2), c = File("c.bmp", 3);
  loader_.Load(a);
  loader_.Load(b);
  loader_.Load(c);
  ASSERT_TRUE(WaitReady(1));
  vt::PumpFor(50);
  ASSERT_EQ(ready_.size(), 1u);
  EXPECT_EQ(ready_[0].path, c);
  // An empty path drops what was asked.
  const std::u16string d = File("d.bmp", 4);
  loader_.Load(d);
  loader_.Load(u"");
  EXPECT_TRUE(vt::WaitUntil([&] { return !loader_.Pending(); }));
  vt::PumpFor(200);
  EXPECT_EQ(ready_.size(), 1u);
}

// A GIF, told by its bytes whatever its name, comes as its frames, each
// drawn for every size; one refused by the picture bounds comes empty.
TEST_F(LoaderTest, AGifComesAsItsFramesForEverySize) {
  dir_.Write("two.jpg", TwoFrameGif());
  const std::u16string gif = velmar::Utf8ToUtf16(dir_.File("two.jpg"));
  loader_.Load(gif);
  ASSERT_TRUE(WaitReady(1));
  ASSERT_EQ(ready_[0].shown.size(), 2u);
  for (const auto& shown : ready_[0].shown) {
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->FrameCount(), 2);
  }
  EXPECT_EQ(ready_[0].shown[1]->Fit().Height(), 2);
  dir_.Write("huge.gif", velmar::test::CraftedGif(16, 16, {{20000, 20000}}));
  loader_.Load(velmar::Utf8ToUtf16(dir_.File("huge.gif")));
  ASSERT_TRUE(WaitReady(2));
  EXPECT_EQ(ready_[1].shown[0], nullptr);
}

// What is kept is held within its memory: past it the oldest copies go,
// the newest stays whatever it takes.
TEST_F(LoaderTest, TheCopiesKeptStayWithinTheirMemory) {
  PictureLoader small(24, 1);
  small.SetSizes({{40, 30}});
  int handed = 0;
  small.OnReady([&](const std::u16string&, const PictureLoader::Shown&) { ++handed; });
  const std::u16string a = File("a.bmp", 1), b = File("b.bmp", 2);
  small.Load(a);
  ASSERT_TRUE(vt::WaitUntil([&] { return handed == 1 && !small.Pending(); }));
  small.Load(b);
  ASSERT_TRUE(vt::WaitUntil([&] { return handed == 2 && !small.Pending(); }));
  small.Load(b);
  EXPECT_EQ(handed, 3) << "the newest, kept";
  small.Load(a);
  EXPECT_EQ(handed, 3) << "read again";
  EXPECT_TRUE(vt::WaitUntil([&] { return handed == 4 && !small.Pending(); }));
}

}  // namespace

// A window that closes never waits for its picture's decode: Stop, and the
// loader's end, let it go (the picture editor's close waited 48-81 s for
// the decode of such GIFs before); a file asked for instead of it is read
// without waiting for it either.
TEST_F(LoaderTest, StopAndAnotherFileNeverWaitForADecodeUnderWay) {
  using velmar::test::SecondsOf;
  std::vector<velmar::test::NamedGif> cases = velmar::test::ChainedGifs();
  cases.insert(cases.begin(), {"a camera-sized GIF of noise", velmar::test::NoiseGif(6000, 4000)});
  for (const auto& c : cases) {
    dir_.Write("decoded.gif", c.bytes);
    auto loader = std::make_unique<PictureLoader>();
    loader->SetSizes({{40, 30}});
    int handed = 0;
    loader->OnReady([&](const std::u16string&, const PictureLoader::Shown&) { ++handed; });
    loader->Load(velmar::Utf8ToUtf16(dir_.File("decoded.gif")));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_LT(SecondsOf([&] { loader->Stop(); }), 0.15) << c.name;
    EXPECT_LT(SecondsOf([&] { loader.reset(); }), 0.15) << c.name;
    vt::PumpFor(20);
    EXPECT_EQ(handed, 0) << c.name;
  }

  // The noise asked for, then a small picture: the picture comes while the
  // noise would still be decoding, and the noise never.
  const std::u16string noise = velmar::Utf8ToUtf16(dir_.File("noise.gif"));
  dir_.Write("noise.gif", cases[0].bytes);
  const double whole = SecondsOf([&] { PictureLoader::Decode(noise, {{40, 30}}); });
  const std::u16string small = File("small.bmp", 5);
  loader_.Load(noise);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto asked = std::chrono::steady_clock::now();
  loader_.Load(small);
  ASSERT_TRUE(WaitReady(1));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_LT(waited, whole / 2) << "the whole decode takes " << whole << " s";
  EXPECT_EQ(ready_[0].path, small);
  vt::PumpFor(50);
  EXPECT_EQ(ready_.size(), 1u);
}

namespace {

// The threads of this process.
int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Made before a static loader, so gone after it at the process's end: the
// process ends with 1 when a thread is left that was not there when it was
// made.
struct NoThreadLeftAtTheEnd {
  const int before = ThreadCount();
  ~NoThreadLeftAtTheEnd() {
    if (ThreadCount() > before) std::_Exit(1);
  }
};

// As the preview's dialog holds its loader: a static that goes at the
// process's end, after the thread's own objects, while it reads `file`.
[[noreturn]] void EndWhileAStaticLoaderReads(const std::u16string& file) {
  // What the window layer and the picture libraries start once for good
  // (the window layer's messages thread) is there before the count.
  {
    PictureLoader first;
    first.SetSizes({{40, 30}});
    bool read = false;
    first.OnReady([&](const std::u16string&, const PictureLoader::Shown&) { read = true; });
    first.Load(file);
    if (!vt::WaitUntil([&] { return read; }, 120000)) std::_Exit(2);
  }
  static NoThreadLeftAtTheEnd check;
  static PictureLoader loader;
  loader.SetSizes({{40, 30}});
  loader.Load(file);
  std::exit(0);
}

}  // namespace

// A loader that goes with the process's statics while its decode is under
// way ends that decode's thread before the process is over: a GIF's decode
// ends at once, any other runs to its end. Before, its job was parked in
// its thread's list of jobs let go, which was gone already, and the thread
// was never joined.
TEST(LoaderAtExitTest, AStaticLoaderLeavesNoThreadOfADecodeUnderWay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  velmar::test::TempDir dir("exit");
  dir.Write("long.gif", velmar::test::LongestReadGif());
  dir.Write("progressive.jpg", velmar::test::CraftedProgressiveJpeg(4000, 3000, 100));
  for (const char* name : {"long.gif", "progressive.jpg"})
    EXPECT_EXIT(EndWhileAStaticLoaderReads(velmar::Utf8ToUtf16(dir.File(name))), testing::ExitedWithCode(0), "")
        << name;
}
