#include "tools/testsupport/CraftedPictures.h"

#include <algorithm>

namespace velmar::test {

namespace {

void Le16(std::string& s, int v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Be16(std::string& s, int v) {
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
  s.push_back(static_cast<char>(v & 0xFF));
}

// Codes of growing width packed from the low bit up, as a GIF packs them.
class CodeWriter {
 public:
  void Put(int code, int width) {
    acc_ |= static_cast<uint64_t>(code) << have_;
    have_ += width;
    while (have_ >= 8) {
      bytes_.push_back(static_cast<char>(acc_ & 0xFF));
      acc_ >>= 8;
      have_ -= 8;
    }
  }
  std::string Finish() {
    if (have_ > 0) bytes_.push_back(static_cast<char>(acc_ & 0xFF));
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
  uint64_t acc_ = 0;
  int have_ = 0;
};

// `pixels` pixels of colour index 1, LZW coded with a minimum code size of
// 2. A run of one colour needs only runs in the table: after a clear the
// coder sends runs of 1, 2, 3, ... pixels, each the entry the decoder is
// about to add (its one case of a code not yet in its table), until the
// table is full and a clear starts it again. `next` and `width` follow the
// decoder: an entry for every code but the first after a clear, one bit
// wider once the next entry would not fit.
std::string FlatLzw(int64_t pixels) {
  constexpr int kClear = 4, kEnd = 5, kFirst = 6, kTableSize = 4096;
  CodeWriter out;
  int width = 3, next = kFirst;
  int64_t length = 1;
  out.Put(kClear, width);
  while (pixels > 0) {
    if (next == kTableSize) {
      out.Put(kClear, width);
      width = 3;
      next = kFirst;
      length = 1;
    }
    const int64_t run = std::min(length, pixels);
    out.Put(run == 1 ? 1 : kFirst + static_cast<int>(run) - 2, width);
    pixels -= run;
    if (length > 1 && ++next == (1 << width) && width < 12) ++width;
    ++length;
  }
  out.Put(kEnd, width);
  const std::string codes = out.Finish();
  std::string blocks(1, '\x02');
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    blocks.push_back(static_cast<char>(n));
    blocks.append(codes, at, n);
  }
  blocks.push_back('\0');
  return blocks;
}

}  // namespace

std::string CraftedGif(int screenWidth, int screenHeight, const std::vector<CraftedGifFrame>& frames) {
  std::string gif = "GIF89a";
  Le16(gif, screenWidth);
  Le16(gif, screenHeight);
  gif += std::string("\x81\0\0", 3);                            // a palette of four colours
  gif += std::string("\0\0\0\xFF\0\0\0\0\0\0\0\0", 12);          // black, red, black, black
  gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);  // loop for ever
  for (const CraftedGifFrame& f : frames) {
    gif += f.before;
    gif += std::string("\x21\xF9\x04\x00", 4);
    Le16(gif, f.delayCs);
    gif += std::string("\x00\x00", 2);
    gif.push_back('\x2C');
    Le16(gif, f.left);
    Le16(gif, f.top);
    Le16(gif, f.width);
    Le16(gif, f.height);
    gif.push_back('\0');
    gif += FlatLzw(static_cast<int64_t>(f.width) * f.height);
  }
  gif.push_back('\x3B');
  return gif;
}

std::string CraftedProgressiveJpeg(int width, int height, int emptyScans, bool colour, bool fullColour,
                                   const std::string& afterFirstScan) {
  const int components = colour ? 3 : 1;
  const int luma = colour && !fullColour ? 0x22 : 0x11;
  std::string jpeg("\xFF\xD8", 2);
  jpeg += std::string("\xFF\xE0\x00\x10JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  // One quantisation table of ones.
  jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
  jpeg += std::string("\xFF\xC2", 2);
  Be16(jpeg, 8 + 3 * components);
  jpeg.push_back('\x08');
  Be16(jpeg, height);
  Be16(jpeg, width);
  jpeg.push_back(static_cast<char>(components));
  for (int c = 0; c < components; ++c) {
    jpeg.push_back(static_cast<char>(c + 1));
    jpeg.push_back(static_cast<char>(c == 0 ? luma : 0x11));
    jpeg.push_back('\0');
  }
  // A DC table with one code, "0": the difference 0.
  jpeg += std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(15, '\0') + std::string(1, '\0');
  // The first scan: the DC of every block of every component, interleaved.
  jpeg += std::string("\xFF\xDA", 2);
  Be16(jpeg, 6 + 2 * components);
  jpeg.push_back(static_cast<char>(components));
  for (int c = 0; c < components; ++c) {
    jpeg.push_back(static_cast<char>(c + 1));
    jpeg.push_back('\0');
  }
  jpeg += std::string("\0\0\0", 3);
  const int most = (luma >> 4);
  const int64_t units = static_cast<int64_t>((width + 8 * most - 1) / (8 * most)) * ((height + 8 * most - 1) / (8 * most));
  const int64_t bitsPerUnit = components == 1 ? 1 : most * most + 2;
  jpeg += std::string(static_cast<size_t>((units * bitsPerUnit + 7) / 8), '\0');
  jpeg += afterFirstScan;
  // Refinements of the first component's DC that carry no data.
  const std::string empty("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x10", 10);
  for (int i = 0; i < emptyScans; ++i) jpeg += empty;
  jpeg += std::string("\xFF\xD9", 2);
  return jpeg;
}

}  // namespace velmar::test
