#pragma once
// The suite's notification sounds (resources/Sound): short tones written as
// 8-bit mono WAV files, which "GeneralCfg.xml" names for a phone connected,
// a phone disconnected and a new message.
#include <cstdint>
#include <string>
#include <vector>

namespace skingen {

struct Sound {
  std::string file;  // under the sound folder
  // Notes one after another: frequency in Hz (0: a pause) and length in ms.
  std::vector<std::pair<int, int>> notes;
};

std::vector<Sound> Sounds();
// The whole WAV file of a sound.
std::vector<uint8_t> RenderWav(const Sound& sound);
// The samples of a WAV file as this program writes it; empty when `bytes`
// is not one.
std::vector<uint8_t> WavSamples(const std::vector<uint8_t>& bytes);

}  // namespace skingen
