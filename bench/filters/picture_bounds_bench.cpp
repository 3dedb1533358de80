// Crafted pictures that fit a message (or a little more) and cost a reader
// time and memory: GIFs of frames far larger than their screen or of many
// large or tiny frames, progressive JPEGs of thousands of empty scans (some
// hidden behind a segment of length 0 or 1), and the largest of each kind
// the bounds still let through. Each is opened as the composer, its
// picture editor and the preview open it, the road chosen by the file's
// content whatever its name: a GIF through `PictureFrames::Load` (the
// animated-picture control), anything else through
// `CImageFiltersP::OpenImageFromFile`. Besides the time, `peak_MB` is the
// largest resident size of a child process that opens the file once, and
// `base_MB` that of one that opens nothing; `frames` the frames shown.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "mms/filters/ImageFilters.h"
#include "mms/slides/PictureKind.h"
#include "platform/gdi/animation.h"
#include "tools/testsupport/CraftedPictures.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using velmar::test::CraftedGif;
using velmar::test::CraftedGifFrame;
using velmar::test::CraftedProgressiveJpeg;

const velmar::test::TempDir& Folder() {
  static const velmar::test::TempDir dir("bounds");
  return dir;
}

// The file, written once.
std::string Crafted(const std::string& name, const std::function<std::string()>& make) {
  if (!Folder().Exists(name)) Folder().Write(name, make());
  return Folder().File(name);
}

// The most resident memory of a child that runs `open` once, in MB.
double PeakMegabytes(const std::function<void()>& open) {
  const pid_t child = fork();
  if (child == 0) {
    if (open) open();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What an open showed: 0 frames when it was refused.
using Open = std::function<int(const std::string&)>;

void Measure(benchmark::State& state, const std::string& path, const Open& open) {
  int frames = 0;
  for (auto _ : state) frames = open(path);
  state.counters["opened"] = frames > 0 ? 1 : 0;
  state.counters["frames"] = frames;
  state.counters["file_KB"] = static_cast<double>(velmar::test::ReadFile(path).size()) / 1024.0;
  state.counters["base_MB"] = PeakMegabytes(nullptr);
  state.counters["peak_MB"] = PeakMegabytes([&] { open(path); });
}

// The composer's and the preview's road: by the file's content, as the
// slide and the part file choose it.
int OpenPicture(const std::string& path) {
  if (mmsslides::DetectPictureFile(path) == mmsslides::PictureKind::kGif) {
    velmar::gdi::PictureFrames frames;
    return frames.Load(path) ? frames.FrameCount() : 0;
  }
  CImageFiltersP picture;
  picture.OpenImageFromFile(path.c_str());
  return picture.IsEmptyOrNot() != 0 ? 1 : 0;
}

void BM_Gif(benchmark::State& state, const char* name, int screen, std::vector<CraftedGifFrame> frames) {
  Measure(state, Crafted(std::string(name) + ".gif", [&] { return CraftedGif(screen, screen, frames); }), OpenPicture);
}

// `file`: the name it is opened under (a JPEG named ".gif" too).
void BM_Jpeg(benchmark::State& state, const char* file, int width, int height, int emptyScans,
             const std::string& afterFirstScan = {}) {
  // The codec library loads at the first picture opened in a process: not
  // part of any case.
  static const int loaded = OpenPicture(Crafted("first.jpg", [] { return CraftedProgressiveJpeg(8, 8, 0); }));
  benchmark::DoNotOptimize(loaded);
  Measure(state, Crafted(file, [&] { return CraftedProgressiveJpeg(width, height, emptyScans, true, false, afterFirstScan); }),
          OpenPicture);
}

std::vector<CraftedGifFrame> Frames(int count, int side) { return std::vector<CraftedGifFrame>(count, {side, side}); }

// Refused: a frame past the bounds on a 16 x 16 screen.
BENCHMARK_CAPTURE(BM_Gif, screen16_frame16000, "screen16_frame16000", 16, Frames(1, 16000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen16_frame20000, "screen16_frame20000", 16, Frames(1, 20000))->Unit(benchmark::kMillisecond);
// Their first frame only: 1,400 frames of 2000 x 2000, on a small screen
// (decoding past the bound) and on a screen of their size (composing past
// it); 32 frames of 1000 x 1000 on a screen of their size.
BENCHMARK_CAPTURE(BM_Gif, screen16_1400x2000, "screen16_1400x2000", 16, Frames(1400, 2000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen2000_1400x2000, "screen2000_1400x2000", 2000, Frames(1400, 2000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen1000_32x1000, "screen1000_32x1000", 1000, Frames(32, 1000))->Unit(benchmark::kMillisecond);
// The most let through whole: one frame of 24 megapixels past a small
// screen; 23 frames of 2000 x 2000 on a small screen (92 megapixels
// decoded); 19 frames of 1000 x 1000 on a screen of their size; 23 frames
// of one pixel composed to 1000 x 1000.
BENCHMARK_CAPTURE(BM_Gif, screen16_frame6000x4000, "screen16_frame6000x4000", 16, std::vector<CraftedGifFrame>{{6000, 4000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen16_23x2000, "screen16_23x2000", 16, Frames(23, 2000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen1000_19x1000, "screen1000_19x1000", 1000, Frames(19, 1000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen1000_23x1, "screen1000_23x1", 1000, Frames(23, 1))->Unit(benchmark::kMillisecond);
// Frames of one pixel on a screen of one: the most played (2,000), and
// their first only from 10,000 (150 KB) to 500,000 (7.5 MB, about the
// most a message the preview reads can carry).
BENCHMARK_CAPTURE(BM_Gif, screen1_2000x1, "screen1_2000x1", 1, Frames(2000, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen1_10000x1, "screen1_10000x1", 1, Frames(10000, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen1_20000x1, "screen1_20000x1", 1, Frames(20000, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen1_40000x1, "screen1_40000x1", 1, Frames(40000, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen1_80000x1, "screen1_80000x1", 1, Frames(80000, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gif, screen1_500000x1, "screen1_500000x1", 1, Frames(500000, 1))->Unit(benchmark::kMillisecond);

// Refused: 6000 x 4000 with 20,000 and 2,000 empty scans.
BENCHMARK_CAPTURE(BM_Jpeg, p6000x4000_20000scans, "p6000x4000_20000.jpg", 6000, 4000, 20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jpeg, p6000x4000_2000scans, "p6000x4000_2000.jpg", 6000, 4000, 2000)->Unit(benchmark::kMillisecond);
// Refused: 20,000 empty scans behind four bytes after the first: a comment
// of length 0 or 1, an APP5 segment of length 0.
BENCHMARK_CAPTURE(BM_Jpeg, p6000x4000_20000scans_comment0, "p6000x4000_20000_comment0.jpg", 6000, 4000, 19999,
                  velmar::test::kJpegEmptyComment)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jpeg, p6000x4000_20000scans_comment1, "p6000x4000_20000_comment1.jpg", 6000, 4000, 19999,
                  velmar::test::kJpegShortComment)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jpeg, p6000x4000_20000scans_app5, "p6000x4000_20000_app5.jpg", 6000, 4000, 19999,
                  velmar::test::kJpegEmptyApp5)
    ->Unit(benchmark::kMillisecond);
// The most let through: 100 scans at 24 megapixels, 500 at 640 x 480; and
// the same 24 megapixels with its one needed scan.
BENCHMARK_CAPTURE(BM_Jpeg, p6000x4000_100scans, "p6000x4000_100.jpg", 6000, 4000, 99)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jpeg, p6000x4000_1scan, "p6000x4000_1.jpg", 6000, 4000, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jpeg, p640x480_500scans, "p640x480_500.jpg", 640, 480, 499)->Unit(benchmark::kMillisecond);
// The most let through, named ".gif": the road by its content is the JPEG's.
BENCHMARK_CAPTURE(BM_Jpeg, p6000x4000_100scans_named_gif, "p6000x4000_100_named.gif", 6000, 4000, 99)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
