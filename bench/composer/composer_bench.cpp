// The composer's totals after a change: a message of 20 slides, each with
// a picture of about 14 KB and a text, just under 300 KB once encoded. The
// composer measures the message by encoding it whole, on its window's
// thread, after every change, so the goal is at most 50 ms.
//
//   size_KB   the size the window shows (the message stays under the limit)
//
// A slide switch with a camera's picture: ten slides of 4000 x 3000 PNG
// pictures (flat colours, as a message of 173 KB carries them), each a tab
// of the window's strip, each a picture of its own, each switched to once
// from the one before (nothing kept from before: the first slide, shown
// when the window opens, has none). Per switch:
//
//   window_ms   CPU of the window's thread from the tab's click until the
//               slide's own picture is drawn on the window and its page
//   shown_ms    the time until then (the iteration's time)
//   convert_ms  ImageMagick's convert reading the same file and shrinking
//               it to the window's picture area, in the same run
//   switches    the switches made, each checked: its tab selected, its
//               own picture on the page
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "mms/composer/ComposerIds.h"
#include "mms/composer/MMSDlg.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/ComposerLink.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSlides = 20;
constexpr size_t kPictureBytes = 14200;

// A program folder of its own with the build's skin and texts.
void ReadyFolder(const velmar::test::ProgramFolder& folder) {
  const fs::path bin = velmar::test::BuildBinDir();
  for (const char* name : {"SKIN", "Resource", "ThemeLoader.so", "NoticeBoxes.so"})
    fs::create_symlink(bin / name, folder.path() / name);
  fs::copy_file(bin / "App.Config.ini", folder.path() / "App.Config.ini");
}

void RefreshTotalsOfTwentySlides(benchmark::State& state) {
  velmar::test::ProgramFolder folder;
  ReadyFolder(folder);

  CMMSDlg dlg({"Con"});
  if (!dlg.Create(composer::kTemplateMain)) {
    state.SkipWithError("the composer window cannot be made");
    return;
  }
  const fs::path work = folder.path() / mmslink::kComposerWorkFolder;
  std::mt19937 random(7);
  for (int i = 0; i < kSlides; ++i) {
    if (i > 0) {
      dlg.Model().Slides().Append();
    }
    // Picture bytes that do not compress behind a BMP's mark: the composer
    // tells the kind by the first bytes and never decodes them to measure.
    std::string picture(kPictureBytes, '\0');
    for (char& c : picture) c = static_cast<char>(random());
    picture[0] = 'B', picture[1] = 'M';
    const fs::path image = work / mmslink::kImageFolder / ("img_" + std::to_string(i) + ".BMP");
    velmar::test::WriteFile(image, picture);
    const std::u16string text = u"Slide " + velmar::Utf8ToUtf16(std::to_string(i + 1));
    const fs::path textFile = work / mmslink::kTextFolder / ("txt_" + std::to_string(i) + ".txt");
    velmar::test::WriteFile(textFile, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    dlg.Model().Slides().SetMedia(i, MEDIA_IMAGE, velmar::Utf8ToUtf16(image.string()));
    dlg.Model().Slides().SetMedia(i, MEDIA_TEXT, velmar::Utf8ToUtf16(textFile.string()));
  }
  for (auto _ : state) dlg.RefreshTotals();
  state.counters["size_KB"] = dlg.Model().SizeKB();
  if (dlg.Model().SizeKB() > 300 || dlg.Model().SizeKB() < 250) state.SkipWithError("the message is not near 300 KB");
  dlg.DestroyWindow();
}
BENCHMARK(RefreshTotalsOfTwentySlides)->Unit(benchmark::kMillisecond);

constexpr int kCameraSlides = 10;

// A 4000 x 3000 picture of flat colours (a palette's few), as PNG.
std::string CameraPng(const fs::path& path, int seed) {
  cv::Mat m(3000, 4000, CV_8UC3, cv::Scalar(230, 230 - seed * 9, 200));
  std::mt19937 random(static_cast<unsigned>(seed));
  for (int i = 0; i < 40; ++i) {
    const cv::Scalar colour(random() % 256, random() % 256, random() % 256);
    cv::rectangle(m, cv::Rect(static_cast<int>(random() % 3600), static_cast<int>(random() % 2600), 400, 400), colour,
                  cv::FILLED);
    cv::circle(m, cv::Point(static_cast<int>(random() % 4000), static_cast<int>(random() % 3000)), 300, colour,
               cv::FILLED);
  }
  CImageFiltersP picture;
  picture.CopyImageData(&m);
  picture.SaveImagetoFile(path.string().c_str());
  return path.string();
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_SlideSwitch12MP(benchmark::State& state) {
  velmar::test::ProgramFolder folder;
  ReadyFolder(folder);
  CMMSDlg dlg({"Con"});
  if (!dlg.Create(composer::kTemplateMain)) return state.SkipWithError("the composer window cannot be made");
  const fs::path work = folder.path() / mmslink::kComposerWorkFolder / mmslink::kImageFolder;
  // The window opens with its first slide, without a picture; a tab and a
  // picture of its own for each of the slides after it.
  std::vector<std::string> files(1);
  for (int i = 1; i <= kCameraSlides; ++i) {
    if (dlg.AddSlide() != 0) return state.SkipWithError("a slide cannot be added");
    files.push_back(CameraPng(work / ("camera_" + std::to_string(i) + ".png"), i));
    dlg.Model().Slides().SetMedia(i, MEDIA_IMAGE, velmar::Utf8ToUtf16(files.back()));
  }
  if (dlg.Tabs().GetItemCount() != kCameraSlides + 1) return state.SkipWithError("the strip lacks a slide's tab");
  dlg.Tabs().SetCurSel(0);
  LRESULT result = 0;
  dlg.OnSelectSlide(nullptr, &result);
  CRect area;
  ::GetClientRect(::GetDlgItem(dlg.m_hWnd, composer::kIdPicture), &area);
  double windowMs = 0, convertMs = 0;
  int tab = 0, switches = 0;
  for (auto _ : state) {
    ++tab;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuMs();
    dlg.Tabs().SetCurSel(tab);
    dlg.OnSelectSlide(nullptr, &result);
    if (dlg.Tabs().GetCurSel() != tab || dlg.Current() != tab) return state.SkipWithError("the tab was not selected");
    const std::u16string own = velmar::Utf8ToUtf16(files[static_cast<size_t>(tab)]);
    if (dlg.Preview()->PicturePath() != own) return state.SkipWithError("the page waits for another picture");
    if (!velmar::testing::WaitUntil([&] { return dlg.PictureShown() && dlg.Preview()->PictureShown(); }, 60000))
      return state.SkipWithError("the picture was not shown");
    windowMs += ThreadCpuMs() - cpu;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ++switches;
    // The outside decoder on the same file, to the same size, beside it.
    const auto before = std::chrono::steady_clock::now();
    const std::string command = "convert " + files[static_cast<size_t>(tab)] + " -resize " +
                                std::to_string(area.Width()) + "x" + std::to_string(area.Height()) + " " +
                                (folder.path() / "convert.bmp").string();
    if (std::system(command.c_str()) != 0) return state.SkipWithError("convert failed");
    convertMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
  }
  state.counters["window_ms"] = windowMs / static_cast<double>(state.iterations());
  state.counters["convert_ms"] = convertMs / static_cast<double>(state.iterations());
  state.counters["file_KB"] = static_cast<double>(fs::file_size(files[1])) / 1024;
  state.counters["switches"] = switches;
  dlg.DestroyWindow();
}
BENCHMARK(BM_SlideSwitch12MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kCameraSlides);

// What a switch held the window's thread with before: the picture read
// twice there (the window's area and the page's, the page's copied once
// more), each paint then shrinking the whole picture.
void BM_SlideSwitchOnTheWindowThread12MP(benchmark::State& state) {
  velmar::test::TempDir dir("switch");
  const std::string file = CameraPng(dir.path() / "camera.png", 3);
  for (auto _ : state) {
    CImageFiltersP window, read, page;
    window.OpenImageFromFile(file.c_str());
    read.OpenImageFromFile(file.c_str());
    read.CopyImage(&page);
    benchmark::DoNotOptimize(page.GetWidth());
  }
}
BENCHMARK(BM_SlideSwitchOnTheWindowThread12MP)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
