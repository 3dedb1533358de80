#include "platform/gdi/pictureheader.h"

#include <algorithm>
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

// The coefficients a decoder keeps for a whole picture of these sides and
// components (their sampling factors from the frame header), padded as it
// pads them: whole blocks of 64 two-byte values, whole units of each
// component's sampling.
int64_t CoefficientBytes(const Bytes& b, size_t frame, int64_t width, int64_t height) {
  if (!b.Has(frame + 9, 1)) return 0;
  const size_t components = b.data[frame + 9];
  if (!b.Has(frame + 10, 3 * components)) return 0;
  int64_t hMax = 1, vMax = 1;
  for (size_t i = 0; i < components; ++i) {
    hMax = std::max<int64_t>(hMax, b.data[frame + 11 + 3 * i] >> 4);
    vMax = std::max<int64_t>(vMax, b.data[frame + 11 + 3 * i] & 15);
  }
  auto blocks = [](int64_t side, int64_t factor, int64_t most) {
    const int64_t n = (side * factor + most * 8 - 1) / (most * 8);
    return factor > 0 ? (n + factor - 1) / factor * factor : 0;
  };
  int64_t bytes = 0;
  for (size_t i = 0; i < components; ++i) {
    const int64_t h = b.data[frame + 11 + 3 * i] >> 4, v = b.data[frame + 11 + 3 * i] & 15;
    bytes += blocks(width, h, hMax) * blocks(height, v, vMax) * 128;
  }
  return bytes;
}

// The scans from `pos` to the end of the picture, found as a decoder finds
// its markers: whatever is not a marker (a scan's data with its stuffed and
// restart bytes, or anything else) is passed over byte by byte, and every
// segment is skipped by its length. False when a length is below 2, which
// counts not even itself: a decoder reads on from just past it, and four
// bytes there (a comment or APPn segment of length 0 or 1 after the first
// scan) would hide every scan that follows from the count.
bool CountScans(const Bytes& b, size_t pos, int64_t& scans) {
  scans = 0;
  while (true) {
    while (b.Has(pos, 1) && b.data[pos] != 0xFF) ++pos;
    while (b.Has(pos, 1) && b.data[pos] == 0xFF) ++pos;
    if (!b.Has(pos, 1)) return true;
    const unsigned char marker = b.data[pos++];
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9) return true;
    if (marker == 0xDA) ++scans;
    if (!b.Has(pos, 2)) return true;  // the picture ends here for a decoder too
    if (b.Be16(pos) < 2) return false;
    pos += b.Be16(pos);
  }
}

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
      PictureHeader header = Sides(b.Be16(pos + 7), b.Be16(pos + 5));
      header.followed = CountScans(b, pos + 2 + length, header.scans);
      // Progressive frames (C2, C6, CA, CE), and sequential ones coded in
      // more than one scan, are decoded from the whole picture's coefficients.
      if ((marker & 3) == 2 || header.scans > 1)
        header.coefficientBytes = CoefficientBytes(b, pos, header.width, header.height);
      return header;
    }
    if (marker == 0xD9 || marker == 0xDA) return {};  // no frame before the data
    pos += 2 + length;
  }
  return {};
}

PictureHeader Gif(const Bytes& b) {
  if (!b.Has(6, 4)) return {};
  PictureHeader header = Sides(b.Le16(6), b.Le16(8));
  std::vector<GifFrameBlock> frames;
  ReadGifFrames(b.data, b.size, frames);
  header.frames = static_cast<int64_t>(frames.size());
  for (const GifFrameBlock& f : frames) {
    if (f.complete) ++header.wholeFrames;
    header.frameSide = std::max({header.frameSide, f.width, f.height});
    header.framePixels = std::max(header.framePixels, f.width * f.height);
    header.allFramePixels += f.width * f.height;
  }
  return header;
}

PictureHeader ReadKnownHeader(const unsigned char* data, size_t size) {
  const Bytes b{data, data ? size : 0};
  if (b.Starts("\x89PNG\r\n\x1A\n", 8)) {
    if (!b.Has(12, 12) || std::memcmp(b.data + 12, "IHDR", 4) != 0) return {};
    return Sides(b.Be32(16), b.Be32(20));
  }
  if (b.Starts("\xFF\xD8\xFF", 3)) return Jpeg(b);
  if (b.Starts("GIF87a", 6) || b.Starts("GIF89a", 6)) return Gif(b);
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

}  // namespace

PictureHeader ReadPictureHeader(const unsigned char* data, size_t size) {
  PictureHeader header = ReadKnownHeader(data, size);
  const Bytes b{data, data ? size : 0};
  header.recognised = b.Starts("\x89PNG\r\n\x1A\n", 8) || b.Starts("\xFF\xD8", 2) || b.Starts("GIF8", 4) ||
                      b.Starts("BM", 2);
  return header;
}

int64_t JpegScanLimit(int64_t pixels) {
  return pixels <= 0 ? kMaxJpegScans : std::min(kMaxJpegScans, kMaxJpegScanPixels / pixels);
}

bool WithinPictureBounds(const PictureHeader& header) {
  return header.known && header.followed && header.width >= 1 && header.height >= 1 && header.width <= kMaxPictureSide &&
         header.height <= kMaxPictureSide && header.width * header.height <= kMaxPicturePixels &&
         header.frameSide <= kMaxPictureSide && header.framePixels <= kMaxPicturePixels &&
         header.scans <= JpegScanLimit(header.width * header.height) &&
         header.coefficientBytes <= kMaxJpegCoefficientBytes;
}

bool ReadGifFrames(const unsigned char* data, size_t size, std::vector<GifFrameBlock>& frames) {
  frames.clear();
  const Bytes b{data, data ? size : 0};
  if (!b.Has(0, 13) || (!b.Starts("GIF87a", 6) && !b.Starts("GIF89a", 6))) return false;
  auto at = [&](size_t i) -> int { return i < b.size ? b.data[i] : -1; };
  size_t pos = 13;
  if (b.data[10] & 0x80) pos += 3u * (1u << ((b.data[10] & 7) + 1));
  // Skips data sub-blocks; false when the data ends first.
  auto skipBlocks = [&]() {
    while (true) {
      const int n = at(pos);
      if (n < 0) return false;
      pos += 1 + static_cast<size_t>(n);
      if (n == 0) return pos <= b.size;
    }
  };
  int pendingDelay = 0, pendingDisposal = 0;
  while (pos < b.size) {
    const int kind = at(pos++);
    if (kind == 0x3B) break;
    if (kind == 0x21) {
      const int label = at(pos++);
      if (label == 0xF9 && at(pos) >= 4) {
        const int packed = at(pos + 1), lo = at(pos + 2), hi = at(pos + 3);
        if (packed < 0 || lo < 0 || hi < 0) break;
        pendingDelay = lo | hi << 8;
        pendingDisposal = (packed >> 2) & 7;
      }
      if (label < 0 || !skipBlocks()) break;
      continue;
    }
    if (kind != 0x2C || !b.Has(pos, 9)) break;  // not a block of a GIF: what came before stands
    GifFrameBlock frame;
    frame.delayCs = pendingDelay;
    frame.disposal = pendingDisposal;
    frame.left = b.Le16(pos);
    frame.top = b.Le16(pos + 2);
    frame.width = b.Le16(pos + 4);
    frame.height = b.Le16(pos + 6);
    // A frame of no pixels shows nothing and ends what is shown: a decoder
    // handed one refuses the whole picture, the good frames before it too.
    if (frame.width == 0 || frame.height == 0) break;
    const int imagePacked = b.data[pos + 8];
    frame.colours = (imagePacked & 0x80) != 0 || (b.data[10] & 0x80) != 0;
    pos += 9;
    if (imagePacked & 0x80) pos += 3u * (1u << ((imagePacked & 7) + 1));
    frames.push_back(frame);
    if (at(pos) < 0) break;
    pos += 1;  // LZW minimum code size
    if (!skipBlocks()) break;
    frames.back().end = pos;
    frames.back().complete = true;
    pendingDelay = pendingDisposal = 0;
  }
  return true;
}

}  // namespace velmar::gdi
