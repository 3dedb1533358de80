// The picture editor's six effects on a camera's 12-megapixel picture
// (4000 x 3000), as the editor applies them (PictureEditState, with the
// pictures it keeps for Undo and Reset), one effect per run on the picture
// as loaded.
//
//   BM_Effect12MP/<n>         the whole change: what the editor's window
//                             waited for while the effect ran on its thread
//   BM_EffectWindowPart12MP/<n>
//                             what is left on the window's thread now that
//                             the effect itself runs as a job: the
//                             snapshots before it and showing its result
//   BM_ShowPicture12MP        one paint of the picture in the editor's
//                             picture area, from its copy at the size shown
//   BM_ShowPictureCopy12MP    that copy, made once per picture and size
//
// n is the effects panel's number: 1 fog, 2 soften, 3 negative, 4 sharpen,
// 5 sketch, 6 black and white.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <filesystem>
#include <string>

#include "mms/composer/PictureEdit.h"
#include "mms/pictureview/PictureArea.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A photograph-like picture written once as a BMP (read without loss):
// gradients, a disc and some noise.
const std::string& CameraPicture() {
  static velmar::test::TempDir dir("effects12mp");
  static const std::string path = [] {
    cv::Mat m(3000, 4000, CV_8UC3);
    cv::RNG rng(7);
    for (int r = 0; r < m.rows; ++r) {
      cv::Vec3b* row = m.ptr<cv::Vec3b>(r);
      for (int c = 0; c < m.cols; ++c) {
        const int noise = rng.uniform(-12, 13);
        const bool inside = (r - 1500) * (r - 1500) + (c - 2000) * (c - 2000) < 900 * 900;
        row[c] = cv::Vec3b(cv::saturate_cast<uchar>(c * 255 / 4000 + noise),
                           cv::saturate_cast<uchar>(r * 255 / 3000 + noise),
                           cv::saturate_cast<uchar>((inside ? 220 : 40) + noise));
      }
    }
    CImageFiltersP picture;
    picture.CopyImageData(&m);
    const std::string file = (dir.path() / "camera.bmp").string();
    picture.SaveImagetoFile(file.c_str());
    return file;
  }();
  return path;
}

CString W(const std::string& s) { return CString(velmar::Utf8ToUtf16(s).c_str()); }

void BM_Effect12MP(benchmark::State& state) {
  velmar::test::TempDir work("effects12mp-work");
  composer::PictureEditState editor(work.path().string());
  editor.LoadPicture(W(CameraPicture()));
  if (editor.m_shownPicture.GetWidth() != 4000) return state.SkipWithError("the picture was not read");
  const int effect = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    editor.LoadPicture(W(CameraPicture()));
    state.ResumeTiming();
    editor.ApplyEffect(effect);
    benchmark::DoNotOptimize(editor.m_shownPicture.GetWidth());
  }
}
BENCHMARK(BM_Effect12MP)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_EffectWindowPart12MP(benchmark::State& state) {
  velmar::test::TempDir work("effects12mp-work");
  composer::PictureEditState editor(work.path().string());
  const int effect = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    editor.LoadPicture(W(CameraPicture()));
    state.ResumeTiming();
    auto run = editor.BeginEffect(effect);
    state.PauseTiming();
    composer::PictureEditState::MakeEffect(run);
    state.ResumeTiming();
    editor.EndEffect(run);
    benchmark::DoNotOptimize(editor.m_shownPicture.GetWidth());
  }
}
BENCHMARK(BM_EffectWindowPart12MP)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->Iterations(8);

// One paint of the picture in the editor's picture area (about 440 x 380),
// as the area paints: from its copy at the size shown, made once.
void BM_ShowPicture12MP(benchmark::State& state) {
  CImageFiltersP picture;
  picture.OpenImageFromFile(CameraPicture().c_str());
  if (picture.GetWidth() != 4000) return state.SkipWithError("the picture was not read");
  const auto shown = pictureview::ShownPicture::Draw(picture, 440, 380);
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP surface = CreateCompatibleBitmap(screen, 440, 380);
  HGDIOBJ old = SelectObject(screen, surface);
  for (auto _ : state) shown->Paint(screen);
  SelectObject(screen, old);
  DeleteObject(surface);
  DeleteDC(screen);
}
BENCHMARK(BM_ShowPicture12MP)->Unit(benchmark::kMillisecond)->Iterations(8);

// The copy itself, once per picture and size: what every paint cost before.
void BM_ShowPictureCopy12MP(benchmark::State& state) {
  CImageFiltersP picture;
  picture.OpenImageFromFile(CameraPicture().c_str());
  if (picture.GetWidth() != 4000) return state.SkipWithError("the picture was not read");
  for (auto _ : state) benchmark::DoNotOptimize(pictureview::ShownPicture::Draw(picture, 440, 380));
}
BENCHMARK(BM_ShowPictureCopy12MP)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
