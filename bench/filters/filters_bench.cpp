// The picture editor's six effects and a quarter turn on a 640 x 480 colour
// picture, each the editor's one call with its result stored in a holder.
// Goal: at most 30 ms each (below 2 megapixels the composer's window thread
// waits for the effect's job).
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "mms/filters/ImageFilters.h"

namespace {

// A photograph-like picture: smooth gradients with edges and some noise.
const CImageFiltersP& Photo() {
  static const CImageFiltersP photo = [] {
    cv::Mat m(480, 640, CV_8UC3);
    cv::RNG rng(7);
    for (int r = 0; r < m.rows; ++r) {
      for (int c = 0; c < m.cols; ++c) {
        const int noise = rng.uniform(-12, 13);
        const bool inside = (r - 240) * (r - 240) + (c - 320) * (c - 320) < 150 * 150;
        m.at<cv::Vec3b>(r, c) = cv::Vec3b(cv::saturate_cast<uchar>(c * 255 / 640 + noise),
                                          cv::saturate_cast<uchar>(r * 255 / 480 + noise),
                                          cv::saturate_cast<uchar>((inside ? 220 : 40) + noise));
      }
    }
    CImageFiltersP p;
    p.CopyImageData(&m);
    return p;
  }();
  return photo;
}

template <class Effect>
void Run(benchmark::State& state, Effect effect) {
  CImageFiltersP picture = Photo();
  CImageFiltersP result;
  for (auto _ : state) {
    effect(picture, &result);
    benchmark::DoNotOptimize(result.GetWidth());
  }
}

void BM_Sketch(benchmark::State& s) {
  Run(s, [](CImageFiltersP& p, CImageFiltersP* r) { p.EnhanceImage(IMAGE_ENHANCE_LAPLACE, r); });
}
void BM_Negative(benchmark::State& s) {
  Run(s, [](CImageFiltersP& p, CImageFiltersP* r) { p.OpposeImage(r); });
}
void BM_Fog(benchmark::State& s) {
  Run(s, [](CImageFiltersP& p, CImageFiltersP* r) { p.DiffuseImage(r); });
}
void BM_Soften(benchmark::State& s) {
  Run(s, [](CImageFiltersP& p, CImageFiltersP* r) { p.SoftImage(r); });
}
void BM_Sharpen(benchmark::State& s) {
  Run(s, [](CImageFiltersP& p, CImageFiltersP* r) { p.SharpImage(r); });
}
void BM_BlackAndWhite(benchmark::State& s) {
  Run(s, [](CImageFiltersP& p, CImageFiltersP* r) { p.BWImage(r); });
}
void BM_QuarterTurn(benchmark::State& s) {
  Run(s, [](CImageFiltersP& p, CImageFiltersP* r) { p.RotateImage(90, r); });
}

BENCHMARK(BM_Sketch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Negative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soften)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sharpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackAndWhite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
