#pragma once
// An animated GIF from frames of flat colours: one palette for all frames
// (at most 256 colours, in the order they first occur), every frame whole,
// each shown for `delayCs` hundredths of a second, looping without end.
#include <string>
#include <vector>

class CImage;

namespace skingen {

// False when the frames differ in size or hold more than 256 colours.
bool EncodeGif(const std::vector<const CImage*>& frames, int delayCs, std::string& out);

}  // namespace skingen
