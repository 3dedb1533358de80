#include "platform/gdi/pictureheader.h"

#include <cstring>

namespace velmar::gdi {

namespace {

struct Bytes {
  const unsigned char* data;
  size_t size;
  bool Has(size_t at, size_t n) const { return data && at <= size && n <= size - at; }
  uint32_t Be16(size_t at) const { return static_cast<uint32_t>(data[at] << 8 | data[at + 1]); }
  uint32_t Le16(size_t at) const { return static_cast<uint32_t>(data[at] | data[at + 1] << 8); }
  uint32_t Be32(size_t at) const { return Be16(at) << 16 | Be16(at + 2); }
  uint32_t Le32(size_t at) const { return Le16(at) | Le16(at + 2) << 16; }
  bool Starts(const char* magic, size_t n) const { return Has(0, n) && std::memcmp(data, magic, n) == 0; }
};

PictureHeader Sides(int64_t width, int64_t height) { return {true, width, height}; }

PictureHeader Jpeg(const Bytes& b) {
  size_t pos = 2;
  while (b.Has(pos, 2)) {
    if (b.data[pos] != 0xFF) return {};
    const unsigned char marker = b.data[pos + 1];
    // Fill bytes, and the markers that stand alone.
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      pos += 2;
      continue;
    }
    if (!b.Has(pos + 2, 2)) return {};
    const size_t length = b.Be16(pos + 2);
    if (length < 2) return {};
    // A start of frame (C0 to CF but for DHT C4, JPG C8 and DAC CC) holds the sides.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (!b.Has(pos + 5, 4)) return {};
      return Sides(b.Be16(pos + 7), b.Be16(pos + 5));
    }
    if (marker == 0xD9 || marker == 0xDA) return {};  // no frame before the data
    pos += 2 + length;
  }
  return {};
}

}  // namespace

PictureHeader ReadPictureHeader(const unsigned char* data, size_t size) {
  const Bytes b{data, data ? size : 0};
  if (b.Starts("\x89PNG\r\n\x1A\n", 8)) {
    if (!b.Has(12, 12) || std::memcmp(b.data + 12, "IHDR", 4) != 0) return {};
    return Sides(b.Be32(16), b.Be32(20));
  }
  if (b.Starts("\xFF\xD8\xFF", 3)) return Jpeg(b);
  if (b.Starts("GIF87a", 6) || b.Starts("GIF89a", 6)) {
    if (!b.Has(6, 4)) return {};
    return Sides(b.Le16(6), b.Le16(8));
  }
  if (b.Starts("BM", 2)) {
    if (!b.Has(14, 4)) return {};
    const uint32_t infoSize = b.Le32(14);
    // The old core header keeps 16-bit sides; every later one 32-bit,
    // the height negative for rows stored top down.
    if (infoSize == 12) return b.Has(18, 4) ? Sides(b.Le16(18), b.Le16(20)) : PictureHeader{};
    if (!b.Has(18, 8)) return {};
    const int64_t height = static_cast<int32_t>(b.Le32(22));
    return Sides(static_cast<int32_t>(b.Le32(18)), height < 0 ? -height : height);
  }
  return {};
}

bool WithinPictureBounds(const PictureHeader& header) {
  return header.known && header.width >= 1 && header.height >= 1 && header.width <= kMaxPictureSide &&
         header.height <= kMaxPictureSide && header.width * header.height <= kMaxPicturePixels;
}

}  // namespace velmar::gdi
