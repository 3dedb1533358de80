#include "tools/testsupport/CraftedPictures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

// Codes of growing width packed from the low bit up, as a GIF packs them,
// into a buffer of its own (a camera-sized picture is tens of megabytes of
// codes, each byte through a string's push_back cost seconds).
class CodeWriter {
 public:
  void Put(int code, int width) {
    acc_ |= static_cast<uint64_t>(code) << have_;
    have_ += width;
    while (have_ >= 8) {
      Byte(acc_ & 0xFF);
      acc_ >>= 8;
      have_ -= 8;
    }
  }
  // Room for `bytes` bytes of codes at once.
  void Reserve(size_t bytes) {
    if (bytes > capacity_) Grow(bytes);
  }
  // The codes in data sub-blocks of 255 bytes behind the minimum code size.
  std::string Blocks(int minCodeSize) {
    if (have_ > 0) Byte(acc_ & 0xFF);
    have_ = 0;
    std::string blocks;
    blocks.reserve(size_ + size_ / 255 + 3);
    blocks.push_back(static_cast<char>(minCodeSize));
    for (size_t at = 0; at < size_; at += 255) {
      const size_t n = std::min<size_t>(255, size_ - at);
      blocks.push_back(static_cast<char>(n));
      blocks.append(buffer_.get() + at, n);
    }
    blocks.push_back('\0');
    return blocks;
  }

 private:
  void Grow(size_t capacity) {
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), buffer_.get(), size_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }
  void Byte(uint64_t b) {
    if (size_ == capacity_) Grow(std::max<size_t>(4096, capacity_ * 2));
    buffer_[size_++] = static_cast<char>(b);
  }

  std::unique_ptr<char[]> buffer_;
  size_t size_ = 0, capacity_ = 0;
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
  return out.Blocks(2);
}

// `count` indexes, `next()` each, LZW coded with a minimum code size of
// `minCodeSize`: each code the longest string the table holds, its string
// and the next index added to the table, the table cleared once full.
// Each code is as wide as the decoder reads it: one bit wider once the
// decoder's table, an entry behind the coder's, reaches the width's end.
template <class Next>
std::string Lzw(int minCodeSize, int64_t count, Next next) {
  constexpr int kTableSize = 4096;
  const int clear = 1 << minCodeSize, end = clear + 1;
  // The table as a small open hash of (prefix, index) + 1 to its code, so
  // that a picture of noise, whose strings are looked up at random, stays
  // in the processor's cache.
  constexpr uint32_t kSlots = 8192, kMask = kSlots - 1;
  std::vector<uint32_t> keys(kSlots, 0);
  std::vector<uint16_t> codes(kSlots, 0);
  auto slot = [&](uint32_t key) {
    uint32_t at = (key * 2654435761u) >> 19;
    while (keys[at] != 0 && keys[at] != key) at = (at + 1) & kMask;
    return at;
  };
  CodeWriter out;
  // Noise takes about a code of up to 12 bits for two pixels.
  out.Reserve(static_cast<size_t>(count) + 64);
  int width = minCodeSize + 1, coderNext = end + 1, decoderNext = end + 1;
  bool first = true;
  auto put = [&](int c) {
    out.Put(c, width);
    if (!first && decoderNext < kTableSize && ++decoderNext == (1 << width) && width < 12) ++width;
    first = false;
  };
  auto restart = [&] {
    out.Put(clear, width);
    width = minCodeSize + 1;
    coderNext = decoderNext = end + 1;
    first = true;
    std::fill(keys.begin(), keys.end(), 0);
  };
  restart();
  if (count <= 0) {
    out.Put(end, width);
    return out.Blocks(minCodeSize);
  }
  int prefix = next();
  for (int64_t i = 1; i < count; ++i) {
    const int index = next();
    const uint32_t key = (static_cast<uint32_t>(prefix) << 8 | static_cast<uint32_t>(index)) + 1;
    const uint32_t at = slot(key);
    if (keys[at] == key) {
      prefix = codes[at];
      continue;
    }
    put(prefix);
    keys[at] = key;
    codes[at] = static_cast<uint16_t>(coderNext++);
    if (coderNext == kTableSize) restart();
    prefix = index;
  }
  put(prefix);
  out.Put(end, width);
  return out.Blocks(minCodeSize);
}

// The rows of a frame in the order it stores them.
std::vector<int> StoredRows(int height, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
  return rows;
}

// The bits of the colour indexes of a table of `colours`: its size as a
// power of two.
int TableBits(size_t colours) {
  int bits = 1;
  while ((1u << bits) < colours && bits < 8) ++bits;
  return bits;
}

// A colour table of `bits`, padded with black.
std::string ColourTable(const std::vector<uint32_t>& palette, int bits) {
  std::string table;
  for (size_t i = 0; i < (1u << bits); ++i) {
    const uint32_t c = i < palette.size() ? palette[i] : 0;
    table.push_back(static_cast<char>(c >> 16));
    table.push_back(static_cast<char>(c >> 8));
    table.push_back(static_cast<char>(c));
  }
  return table;
}

// The screen and its global colour table (none for no colours), padded to
// a power of two; `bits` its code size (at least 2).
std::string GifHeader(int width, int height, const std::vector<uint32_t>& palette, int& bits) {
  bits = TableBits(palette.size());
  std::string gif = "GIF89a";
  Le16(gif, width);
  Le16(gif, height);
  gif.push_back(static_cast<char>(palette.empty() ? 0x70 : 0xF0 | (bits - 1)));
  gif += std::string("\0\0", 2);
  if (!palette.empty()) gif += ColourTable(palette, bits);
  bits = std::max(bits, 2);
  return gif;
}

uint32_t NoiseIndex(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ seed * 83492791u;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h & 0xFF;
}

uint32_t NoisePaletteColour(uint32_t i) { return i << 16 | (255 - i) << 8 | ((i * 7) & 0xFF); }

}  // namespace

std::string LongestReadGif() { return CraftedGif(16, 16, std::vector<CraftedGifFrame>(23, {2000, 2000})); }

std::string ChainedGif(GifChain chain, size_t bytes) {
  std::string gif = "GIF89a";
  Le16(gif, 1);
  Le16(gif, 1);
  gif += std::string("\x80\0\0", 3);        // a palette of two colours
  gif += std::string("\0\0\0\xFF\0\0", 6);  // black, red
  switch (chain) {
    case GifChain::kComment:
      gif += std::string("\x21\xFE", 2);
      for (size_t i = 0; i + 2 <= bytes; i += 2) gif += std::string("\x01\x20", 2);
      gif.push_back('\0');
      break;
    case GifChain::kEmptyComments:
      for (size_t i = 0; i + 3 <= bytes; i += 3) gif += std::string("\x21\xFE\0", 3);
      break;
    case GifChain::kImageData:
      break;
  }
  gif += std::string("\x2C\0\0\0\0\x01\0\x01\0\0", 10);
  // The pixel's codes, then (without their end of blocks) the chain.
  std::string data = Lzw(2, 1, [] { return 1; });
  data.pop_back();
  if (chain == GifChain::kImageData)
    for (size_t i = 0; i + 2 <= bytes; i += 2) data += std::string("\x01\0", 2);
  gif += data + std::string("\0\x3B", 2);
  return gif;
}

std::vector<NamedGif> ChainedGifs() {
  return {{"a 2 MB comment of one-byte blocks", ChainedGif(GifChain::kComment, 2 << 20)},
          {"200,000 empty comments", ChainedGif(GifChain::kEmptyComments, 600'000)},
          {"1 MB of image data in one-byte blocks", ChainedGif(GifChain::kImageData, 1 << 20)}};
}

std::string EncodedGif(int width, int height, const std::vector<uint32_t>& palette,
                       const std::vector<EncodedGifFrame>& frames) {
  int bits = 0;
  std::string gif = GifHeader(width, height, palette, bits);
  for (const EncodedGifFrame& f : frames) {
    gif += std::string("\x21\xF9\x04", 3);
    gif.push_back(static_cast<char>((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0)));
    Le16(gif, f.delayCs);
    gif.push_back(static_cast<char>(f.transparent >= 0 ? f.transparent : 0));
    gif.push_back('\0');
    gif.push_back('\x2C');
    Le16(gif, f.left);
    Le16(gif, f.top);
    Le16(gif, f.width);
    Le16(gif, f.height);
    const int ownBits = TableBits(f.palette.size());
    gif.push_back(static_cast<char>((f.interlaced ? 0x40 : 0) | (f.palette.empty() ? 0 : 0x80 | (ownBits - 1))));
    if (!f.palette.empty()) gif += ColourTable(f.palette, ownBits);
    if (!f.data.empty()) {
      gif += f.data;
      continue;
    }
    const std::vector<int> rows = StoredRows(f.height, f.interlaced);
    size_t row = 0, column = 0;
    gif += Lzw(f.palette.empty() ? bits : std::max(ownBits, 2), static_cast<int64_t>(f.width) * f.height, [&] {
      const uint8_t index = f.indexes[static_cast<size_t>(rows[row]) * static_cast<size_t>(f.width) + column];
      if (++column == static_cast<size_t>(f.width)) column = 0, ++row;
      return index;
    });
  }
  gif.push_back('\x3B');
  return gif;
}

std::vector<NamedGif> GifsThatShowNothing() {
  EncodedGifFrame frame;
  frame.width = frame.height = 4;
  frame.indexes.assign(16, 1);
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000};
  std::vector<CraftedGifFrame> behindAByte(1, {4, 4});
  behindAByte[0].before = std::string(1, '\0');
  EncodedGifFrame wide = frame, badFirst = frame;
  // The codes of the frame's pixels, each of one colour and 13 bits wide.
  wide.data = std::string("\x0C\x0A", 2) + std::string(10, '\x01') + std::string(1, '\0');
  // Code size 2: the first code, 7, is none the table holds yet.
  badFirst.data = std::string("\x02\x01\x07\x00", 4);
  return {{"a byte that starts no block before its frame", CraftedGif(4, 4, behindAByte)},
          {"no colour table", EncodedGif(4, 4, {}, {frame})},
          {"a code size of 12", EncodedGif(4, 4, palette, {wide})},
          {"a first code not in the table", EncodedGif(4, 4, palette, {badFirst})}};
}

std::string NoiseGif(int width, int height, uint32_t seed) {
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = NoisePaletteColour(i);
  int bits = 0;
  std::string gif = GifHeader(width, height, palette, bits);
  gif += std::string("\x2C\0\0\0\0", 5);
  Le16(gif, width);
  Le16(gif, height);
  gif.push_back('\0');
  int x = 0, y = 0;
  gif += Lzw(bits, static_cast<int64_t>(width) * height, [&] {
    const int index = static_cast<int>(NoiseIndex(x, y, seed));
    if (++x == width) x = 0, ++y;
    return index;
  });
  gif.push_back('\x3B');
  return gif;
}

uint32_t NoiseGifColour(int x, int y, uint32_t seed) { return NoisePaletteColour(NoiseIndex(x, y, seed)); }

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
