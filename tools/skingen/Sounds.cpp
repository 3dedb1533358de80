/*
 * Turns a built-in table of short tones into whole WAV files in memory, and takes the samples back
 * out of such files. RenderWav collects the samples of all notes first, because the header in
 * front of them needs their total. WavSamples relies on the same fixed header layout, so the two
 * must change together.
 */
#include "tools/skingen/Sounds.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace skingen {

namespace {

constexpr int kRate = 11025;
constexpr size_t kHeaderBytes = 44;
// Each note fades in and out over this many samples, so it starts and ends
// without a click.
constexpr int kFade = 110;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::vector<Sound> Sounds() {
  return {
      {"Connect.wav", {{523, 120}, {784, 160}}},
      {"Disconnect.wav", {{784, 120}, {523, 160}}},
      {"NewSms.wav", {{880, 90}, {0, 60}, {880, 90}}},
  };
}

std::vector<uint8_t> RenderWav(const Sound& sound) {
  std::vector<uint8_t> samples;
  for (const auto& [hz, ms] : sound.notes) {
    // Rounds down to whole samples: 90 ms gives 992, not 992.25.
    const int count = kRate * ms / 1000;
    for (int i = 0; i < count; ++i) {
      double level = 0;
      if (hz > 0) {
        const double fade = std::min({1.0, static_cast<double>(i) / kFade, static_cast<double>(count - 1 - i) / kFade});
        level = 0.6 * fade * std::sin(2 * M_PI * hz * i / kRate);
      }
      // Unsigned 8-bit silence is 128; a level of 0.6 swings between 52 and 204, within a byte.
      samples.push_back(static_cast<uint8_t>(std::lround(128 + 127 * level)));
    }
  }
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // RIFF counts only what follows this field: 36 more header bytes, then the samples.
  Put32(out, static_cast<uint32_t>(36 + samples.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  Put32(out, kRate);  // bytes per second
  Put16(out, 1);      // block
  Put16(out, 8);      // bits
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, static_cast<uint32_t>(samples.size()));
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

std::vector<uint8_t> WavSamples(const std::vector<uint8_t>& bytes) {
  // The length test must come first: it keeps the comparison at offset 36 inside the buffer.
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 36, "data", 4) != 0)
    return {};
  return std::vector<uint8_t>(bytes.begin() + kHeaderBytes, bytes.end());
}

}  // namespace skingen
