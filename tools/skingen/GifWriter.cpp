/*
 * Turns equally sized images into one looping GIF held in a string. EncodeGif first maps the
 * pixels of all frames to indexes into one shared palette, then writes the header, the palette and
 * each frame, whose indexes Compress packs as LZW codes through a CodeWriter. The palette has to
 * be complete before anything is written, because its size sets the code size of every frame.
 */
#include "tools/skingen/GifWriter.h"

#include <map>
#include <unordered_map>

#include "platform/gdi/image.h"

namespace skingen {

namespace {

void Le16(std::string& s, int v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Variable-width LZW codes, least significant bit first, as GIF packs them.
class CodeWriter {
 public:
  // Fewer than 8 bits remain between calls, so a code of up to 12 bits fits the accumulator
  // easily. Codes 4, 1, 6, 5 of 3 bits each come out as the bytes 8C 0B, the last one padded with
  // zero bits by Finish.
  void Put(int code, int width) {
    acc_ |= static_cast<uint32_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<char>(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  std::string Finish() {
    if (bits_ > 0) bytes_.push_back(static_cast<char>(acc_ & 0xFF));
    return bytes_;
  }

 private:
  std::string bytes_;
  uint32_t acc_ = 0;
  int bits_ = 0;
};

// The image data of one frame: the minimum code size, then the codes in
// sub-blocks of at most 255 bytes.
std::string Compress(const std::vector<uint8_t>& indexes, int minCodeSize) {
  // With minCodeSize 2, clear is 4, end is 5 and the first table entry is 6. Three pixels of index
  // 1 give 4, 1, 6, 5: the second pixel sends 1 and enters the pair as 6, which the third then
  // matches.
  const int clear = 1 << minCodeSize, end = clear + 1;
  CodeWriter out;
  std::unordered_map<uint32_t, int> table;  // (prefix code << 8 | index) -> code
  int width = minCodeSize + 1, last = end;
  out.Put(clear, width);
  // No pixels leave prefix at -1, and only the clear and end codes are written.
  int prefix = indexes.empty() ? -1 : indexes[0];
  for (size_t i = 1; i < indexes.size(); ++i) {
    uint32_t key = static_cast<uint32_t>(prefix) << 8 | indexes[i];
    if (auto it = table.find(key); it != table.end()) {
      prefix = it->second;
      continue;
    }
    out.Put(prefix, width);
    table[key] = ++last;
    // The decoder enters each string one code later than this table does, so the width grows only
    // once entry 8 exists at 3 bits, not at 7.
    if (last >= (1 << width) && width < 12) ++width;
    // Codes stop at 12 bits, so a full table is cleared, and the clear code itself still goes out
    // at the old width.
    if (last == 4095) {
      out.Put(clear, width);
      table.clear();
      width = minCodeSize + 1;
      last = end;
    }
    prefix = indexes[i];
  }
  if (prefix >= 0) out.Put(prefix, width);
  out.Put(end, width);
  std::string codes = out.Finish();
  std::string data(1, static_cast<char>(minCodeSize));
  for (size_t p = 0; p < codes.size(); p += 255) {
    size_t n = std::min<size_t>(255, codes.size() - p);
    data.push_back(static_cast<char>(n));
    data += codes.substr(p, n);
  }
  data.push_back(0);
  return data;
}

}  // namespace

bool EncodeGif(const std::vector<const CImage*>& frames, int delayCs, std::string& out) {
  if (frames.empty()) return false;
  const int w = frames[0]->GetWidth(), h = frames[0]->GetHeight();
  std::vector<COLORREF> palette;
  std::map<COLORREF, uint8_t> index;
  std::vector<std::vector<uint8_t>> pixels;
  for (const CImage* frame : frames) {
    if (frame->GetWidth() != w || frame->GetHeight() != h) return false;
    std::vector<uint8_t>& px = pixels.emplace_back();
    px.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        COLORREF c = frame->GetPixel(x, y);
        auto [it, added] = index.emplace(c, static_cast<uint8_t>(palette.size()));
        if (added) {
          // The 257th colour fails the call; its index, wrapped to 0 by the cast, is never used.
          if (palette.size() == 256) return false;
          palette.push_back(c);
        }
        px.push_back(it->second);
      }
  }
  int bits = 2;  // GIF's smallest code size
  while ((1u << bits) < palette.size()) ++bits;

  // Replaces what out held, and only after the checks above, so a failed call leaves it unchanged.
  out = "GIF89a";
  Le16(out, w);
  Le16(out, h);
  out.push_back(static_cast<char>(0x80 | (bits - 1)));  // a global palette of 2^bits colours
  out.push_back(0);
  out.push_back(0);
  for (int i = 0; i < (1 << bits); ++i) {
    // Five colours need 3 bits, so three black entries fill the palette up to 8.
    COLORREF c = i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : 0;
    out.push_back(static_cast<char>(GetRValue(c)));
    out.push_back(static_cast<char>(GetGValue(c)));
    out.push_back(static_cast<char>(GetBValue(c)));
  }
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop without end
  for (const auto& px : pixels) {
    out += std::string("\x21\xF9\x04\x04", 4);  // each frame stays where it is
    Le16(out, delayCs);
    out += std::string("\x00\x00", 2);
    out.push_back(0x2C);
    Le16(out, 0);
    Le16(out, 0);
    Le16(out, w);
    Le16(out, h);
    out.push_back(0);
    out += Compress(px, bits);
  }
  out.push_back(0x3B);
  return true;
}

}  // namespace skingen
