// Encoding and decoding a 300 KB message of 10 slides, beside a plain copy of
// the same bytes in the same run. Goal: each within 20x of the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>

#include "mms/codec/MmsCodec.h"

namespace {

// Ten slides of 27 KB image and 3 KB audio make 10 * 30 * 1024 = 307,200 media bytes; the slide
// texts come on top.
constexpr int kSlides = 10;
constexpr size_t kImageBytes = 27 * 1024;
constexpr size_t kAudioBytes = 3 * 1024;

// The bytes depend only on n and the seed, so each run works on the same message. The product
// alone would repeat every 256 bytes; the shifted index changes the pattern every 128. With seed
// 1, byte 0 is 17, byte 1 is 148 and byte 128 is 145 ^ 1 = 144.
std::vector<BYTE> Filler(size_t n, unsigned seed) {
  std::vector<BYTE> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>((i * 131 + seed * 17) ^ (i >> 7));
  return v;
}

// One codec with the message's pages filled in.
void FillMessage(MmsCodec& codec) {
  codec.ResetPageModel();
  for (int i = 0; i < kSlides; ++i) {
    // Page 0 has to exist after the reset, so a page is inserted only from the second slide on,
    // before pages[i] is indexed.
    if (i) codec.InsertPage();
    codec.PageModel().pages[i].duration = 4000;
    MmsMediaItem img{Filler(kImageBytes, static_cast<unsigned>(i)), "image/jpeg", 0, 4000,
                     static_cast<int>(kImageBytes), {0, 0, 160, 170}};
    // Seeds 99 to 108 keep the audio bytes apart from the images, which use 0 to 9.
    MmsMediaItem au{Filler(kAudioBytes, 99u + static_cast<unsigned>(i)), "audio/amr", 0, 4000,
                    static_cast<int>(kAudioBytes), {}};
    // The number is a single character, which is a digit only while kSlides is at most 10.
    std::u16string text = u"Slide text with a few words on it, number " + std::u16string(1, u'0' + static_cast<char16_t>(i));
    MmsTextItem t{text, 0, 4000, static_cast<int>(text.size()), {0, 170, 160, 30}};
    codec.AddPageImage(&img);
    codec.AddPageAudio(&au);
    codec.AddPageText(&t);
  }
}

std::vector<BYTE> EncodedMessage() {
  MmsCodec codec;
  FillMessage(codec);
  MmsPartListPtr list = codec.BuildPartList();
  return EncodeMultipartBody(list.get());
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<BYTE> src = EncodedMessage();
  std::vector<BYTE> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    // Nothing reads the copy, so these two calls keep the compiler from dropping it.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_Memcpy);

void BM_EncodeMessage(benchmark::State& state) {
  MmsCodec codec;
  // Filled once before the loop, so building the pages stays out of the measured time.
  FillMessage(codec);
  size_t size = 0;
  for (auto _ : state) {
    MmsPartListPtr list = codec.BuildPartList();
    std::vector<BYTE> body = EncodeMultipartBody(list.get());
    size = body.size();
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["message_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeMessage);

void BM_DecodeMessage(benchmark::State& state) {
  const std::vector<BYTE> file = EncodedMessage();
  MmsCodec codec;
  size_t slides = 0;
  for (auto _ : state) {
    MmsPduRecordPtr rec = DecodeMmsPdu(static_cast<int>(file.size()), file.data());
    codec.fnPAR_ParseMmsContent(rec->body.data(), rec->bodyLength);
    // Read-only use: this version's in-out DoNotOptimize miscompiles with gcc.
    slides = codec.View().slides.size();
    benchmark::DoNotOptimize(std::as_const(slides));
  }
  // One codec parses in every pass, so slides left over from an earlier pass would raise the count
  // above 10 and show here.
  if (slides != kSlides) state.SkipWithError("the message did not decode into its slides");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_DecodeMessage);

}  // namespace

BENCHMARK_MAIN();
