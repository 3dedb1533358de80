#pragma once
// The sides a picture file declares in its header, read before anything is
// decoded: a file of a few hundred bytes can declare 32,000 x 32,000 pixels,
// which a decoder would allocate whole. Readers of outside pictures check
// these against the bounds below first.
#include <cstddef>
#include <cstdint>

namespace velmar::gdi {

struct PictureHeader {
  bool known = false;  // a BMP, GIF, JPEG or PNG header with its sides
  int64_t width = 0, height = 0;
};

// The header of a BMP, GIF (its logical screen), JPEG (its first frame) or
// PNG; `known` false for anything else or a header cut short. Nothing past
// `size` is read.
PictureHeader ReadPictureHeader(const unsigned char* data, size_t size);

// The largest picture decoded: a 24-megapixel camera's 6000 x 4000 (either
// way up) opens, and a phone's message never needs more.
inline constexpr int64_t kMaxPicturePixels = 6000LL * 4000;
inline constexpr int64_t kMaxPictureSide = 16384;

// A known header whose sides are at least 1 and within the bounds.
bool WithinPictureBounds(const PictureHeader& header);

}  // namespace velmar::gdi
