// GIFs that held the decoder before time growing with the square of their
// file, each through the platform's GIF reading and beside giflib's own
// read of the same bytes, the floor of any reading built on it:
//
// BM_Decode/comment_1MB      a 1 x 1 GIF behind a comment of one-byte blocks
// BM_Decode/comment_2MB      the same, 2 MB
// BM_Decode/empty_comments   200,000 empty comments (600 KB)
// BM_Decode/image_data_1MB   one pixel whose image data runs on in one-byte blocks
// BM_Decode/noise_2000x2000  a converter's 256 colours of noise, 4 megapixels
// BM_Decode/noise_6000x4000  the same at a camera's 24 megapixels (33 MB)
//
// The time of each iteration: `PictureFrames::Load` (platform/gdi), the
// frames composed. Counters:
//   shown_ms   the picture as a window waits for it: `PictureLoader::Decode`
//              for an area of 440 x 330 (the frames shrunk to it)
//   floor_ms   giflib alone over the bytes in memory: every record read
//              and every frame's rows decoded, nothing composed (the part
//              of the load no reading through giflib can save)
//   slurp_ms   giflib's DGifSlurp of the same (it keeps every block; -1
//              where it refuses the file: it reads a comment of no bytes
//              on past its end)
//   file_KB, frames
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mms/pictureview/PictureLoader.h"
#include "platform/core/utf.h"
#include "platform/gdi/animation.h"
#include "tools/testsupport/CraftedPictures.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using velmar::test::ChainedGif;
using velmar::test::GifChain;

const velmar::test::TempDir& Folder() {
  static const velmar::test::TempDir dir("gifs");
  return dir;
}

double Ms(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Memory {
  const std::string* bytes;
  size_t pos = 0;
};

int ReadMemory(GifFileType* gif, GifByteType* out, int wanted) {
  auto* m = static_cast<Memory*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(wanted), m->bytes->size() - m->pos);
  std::memcpy(out, m->bytes->data() + m->pos, n);
  m->pos += n;
  return static_cast<int>(n);
}

// giflib alone: each record in turn, each frame's rows decoded into one
// line; the frames read.
int ReadRows(const std::string& bytes) {
  Memory memory{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&memory, ReadMemory, &error);
  if (!gif) return 0;
  int frames = 0;
  std::vector<GifPixelType> line;
  GifRecordType record;
  while (DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
      while (block && DGifGetExtensionNext(gif, &block) == GIF_OK) {
      }
      if (block) break;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR) break;
    line.resize(static_cast<size_t>(gif->Image.Width));
    bool whole = true;
    for (int y = 0; y < gif->Image.Height && whole; ++y) whole = DGifGetLine(gif, line.data(), gif->Image.Width) == GIF_OK;
    if (!whole) break;
    ++frames;
  }
  DGifCloseFile(gif, &error);
  return frames;
}

// DGifSlurp: every frame's indexes and every block kept; -1 when it fails.
int Slurp(const std::string& bytes) {
  Memory memory{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&memory, ReadMemory, &error);
  if (!gif) return -1;
  const int frames = DGifSlurp(gif) == GIF_OK ? gif->ImageCount : -1;
  DGifCloseFile(gif, &error);
  return frames;
}

void BM_Decode(benchmark::State& state, const char* name, const std::function<std::string()>& make) {
  const std::string file = std::string(name) + ".gif";
  if (!Folder().Exists(file)) Folder().Write(file, make());
  const std::string path = Folder().File(file);
  const std::string bytes = velmar::test::ReadFile(path);
  int frames = 0;
  for (auto _ : state) {
    velmar::gdi::PictureFrames picture;
    frames = picture.Load(path) ? picture.FrameCount() : 0;
  }
  state.counters["frames"] = frames;
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024.0;
  state.counters["shown_ms"] = Ms([&] {
    const auto shown = pictureview::PictureLoader::Decode(velmar::Utf8ToUtf16(path), {{440, 330}});
    benchmark::DoNotOptimize(shown);
  });
  int read = 0;
  state.counters["floor_ms"] = Ms([&] { read = ReadRows(bytes); });
  if (read != frames) state.SkipWithError("giflib read another number of frames");
  int slurped = 0;
  const double slurp = Ms([&] { slurped = Slurp(bytes); });
  state.counters["slurp_ms"] = slurped < 0 ? -1 : slurp;
}

BENCHMARK_CAPTURE(BM_Decode, comment_1MB, "comment_1MB", [] { return ChainedGif(GifChain::kComment, 1 << 20); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, comment_2MB, "comment_2MB", [] { return ChainedGif(GifChain::kComment, 2 << 20); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, empty_comments, "empty_comments",
                  [] { return ChainedGif(GifChain::kEmptyComments, 600'000); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, image_data_1MB, "image_data_1MB", [] { return ChainedGif(GifChain::kImageData, 1 << 20); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, noise_2000x2000, "noise_2000x2000", [] { return velmar::test::NoiseGif(2000, 2000); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, noise_6000x4000, "noise_6000x4000", [] { return velmar::test::NoiseGif(6000, 4000); })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
