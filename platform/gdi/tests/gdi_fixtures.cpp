/*
 * Makes the inputs the drawing tests work on: bitmaps to draw on, and image files built in memory
 * or saved through gdk-pixbuf. A canvas holds a memory DC with its bitmap selected; drawing passes
 * through the DC, while pixels are read straight from the bitmap, whatever the DC's clip or
 * origin. The BMP and GIF builders append little-endian fields to a string and return the finished
 * bytes, leaving it to the test to write or cut them. Pixel vectors run row by row from the top
 * and must hold width times height entries.
 */
#include "platform/gdi/tests/gdi_fixtures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/utf.h"
#include "platform/gdi/surface.h"

namespace gdi_test {

Canvas::Canvas(int width, int height, int bpp, COLORREF fill) {
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateBitmap(width, height, 1, static_cast<UINT>(bpp), nullptr);
  // A new memory DC holds a tiny default bitmap, so ours has to be selected before the fill; the
  // default is kept for the destructor to put back.
  old_ = SelectObject(dc_, bitmap_);
  HBRUSH b = CreateSolidBrush(fill);
  RECT r{0, 0, width, height};
  FillRect(dc_, &r, b);
  DeleteObject(b);
}

Canvas::~Canvas() {
  // The bitmap is selected out before it is deleted, since a bitmap still held by a DC cannot be
  // relied on to be freed.
  SelectObject(dc_, old_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

COLORREF Canvas::At(int x, int y) const { return velmar::gdi::BitmapPixel(bitmap_, x, y); }
int Canvas::AlphaAt(int x, int y) const { return velmar::gdi::BitmapAlpha(bitmap_, x, y); }

void Canvas::Put(int x, int y, COLORREF c, int alpha) {
  // Through a 1x1 32-bit bitmap copied in place, so the alpha byte is kept.
  uint32_t px = uint32_t(alpha) << 24 | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
  // The word is 0xAARRGGBB, which lies in little-endian memory as blue, green, red, alpha, the
  // byte order of a 32-bit bitmap. Opaque red is 0xFFFF0000. The colour is not multiplied by
  // alpha, so callers pass premultiplied values where they need them.
  HBITMAP one = CreateBitmap(1, 1, 1, 32, &px);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, one);
  // This passes through the canvas's DC, so a clip region or moved origin set by a test applies
  // here too.
  BitBlt(dc_, x, y, 1, 1, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(one);
}

int Canvas::CountNot(const RECT& r, COLORREF c) const {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (At(x, y) != c) ++n;
  return n;
}

std::u16string TempDir::WPath(const std::string& name) const { return velmar::Utf8ToUtf16(Path(name)); }

namespace {
void Le16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void Le32(std::string& s, uint32_t v) {
  Le16(s, v & 0xffff);
  Le16(s, v >> 16);
}
}  // namespace

std::string Bmp24(int width, int height, const std::vector<uint32_t>& pixels) {
  // BMP rows are padded to a multiple of four bytes: a width of 3 gives 9 bytes of colour and (9 +
  // 3) & ~3 = 12 stored.
  int rowBytes = (width * 3 + 3) & ~3;
  uint32_t imageSize = static_cast<uint32_t>(rowBytes * height);
  std::string s = "BM";
  // 54 is the 14-byte file header plus the 40-byte info header, after which the pixels begin.
  Le32(s, 54 + imageSize);
  Le32(s, 0);
  Le32(s, 54);
  Le32(s, 40);
  Le32(s, static_cast<uint32_t>(width));
  Le32(s, static_cast<uint32_t>(height));  // positive: bottom row first
  Le16(s, 1);
  Le16(s, 24);
  Le32(s, 0);
  Le32(s, imageSize);
  Le32(s, 2835);
  Le32(s, 2835);
  Le32(s, 0);
  Le32(s, 0);
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y * width + x)];
      row.push_back(static_cast<char>(p & 0xff));
      row.push_back(static_cast<char>((p >> 8) & 0xff));
      row.push_back(static_cast<char>((p >> 16) & 0xff));
    }
    row.resize(static_cast<size_t>(rowBytes), 0);
    s += row;
  }
  return s;
}

namespace {

// LZW with a clear code after every second literal, so codes never grow past
// three bits: valid for every decoder, and small enough for test pictures.
std::string LzwLiterals(const std::vector<uint8_t>& indexes) {
  const int minCode = 2, clear = 4, end = 5, bits = 3;
  std::string out;
  uint32_t acc = 0;
  int have = 0;
  // Packs codes from the lowest bit up, as GIF requires. Codes 4 and 1 make 4 | 1 << 3 = 12 in six
  // bits; the third code brings nine, so one byte goes out and one bit stays.
  auto emit = [&](int code) {
    acc |= static_cast<uint32_t>(code) << have;
    have += bits;
    while (have >= 8) {
      out.push_back(static_cast<char>(acc & 0xff));
      acc >>= 8;
      have -= 8;
    }
  };
  emit(clear);
  int since = 0;
  for (uint8_t i : indexes) {
    // After a clear the next free code is 6, and the second literal makes the decoder fill it. A
    // third would fill 7 and widen the codes to four bits, so the table is cleared first. Indexes
    // must stay below 4, where the control codes start.
    if (since == 2) {
      emit(clear);
      since = 0;
    }
    emit(i);
    ++since;
  }
  emit(end);
  if (have > 0) out.push_back(static_cast<char>(acc & 0xff));
  std::string blocks(1, static_cast<char>(minCode));
  // Each sub-block's length is a single byte, so data is cut at 255 bytes; a zero length ends the
  // chain.
  for (size_t p = 0; p < out.size(); p += 255) {
    size_t n = std::min<size_t>(255, out.size() - p);
    blocks.push_back(static_cast<char>(n));
    blocks += out.substr(p, n);
  }
  blocks.push_back(0);
  return blocks;
}

}  // namespace

std::string Gif(int width, int height, const std::vector<uint32_t>& palette, const std::vector<GifFrame>& frames) {
  std::string s = "GIF89a";
  Le16(s, static_cast<uint32_t>(width));
  Le16(s, static_cast<uint32_t>(height));
  s.push_back(static_cast<char>(0x81));  // global palette of four colours
  s.push_back(0);
  s.push_back(0);
  for (int i = 0; i < 4; ++i) {
    // The header promises four colours, so a shorter palette is filled up with black.
    uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : 0;
    s.push_back(static_cast<char>((c >> 16) & 0xff));
    s.push_back(static_cast<char>((c >> 8) & 0xff));
    s.push_back(static_cast<char>(c & 0xff));
  }
  // The length is given because the literal contains zero bytes, at which a plain C string would
  // end.
  s += std::string("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const GifFrame& f : frames) {
    s += std::string("\x21\xf9\x04\x04", 4);
    Le16(s, static_cast<uint32_t>(f.delayCs));
    s.push_back(0);
    s.push_back(0);
    s.push_back(0x2c);
    Le16(s, 0);
    Le16(s, 0);
    Le16(s, static_cast<uint32_t>(width));
    Le16(s, static_cast<uint32_t>(height));
    s.push_back(0);
    s += LzwLiterals(f.indexes);
  }
  s.push_back(0x3b);
  return s;
}

bool SavePixbuf(const std::string& path, const char* type, int width, int height, const std::vector<uint32_t>& argb,
                bool alpha) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  if (!p) return false;
  int n = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
  guchar* px = gdk_pixbuf_get_pixels(p);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t c = argb[static_cast<size_t>(y * width + x)];
      // Rows are found by the stride, since the library may pad them beyond width times channels.
      guchar* d = px + y * stride + x * n;
      d[0] = static_cast<guchar>(c >> 16);
      d[1] = static_cast<guchar>(c >> 8);
      d[2] = static_cast<guchar>(c);
      if (alpha) d[3] = static_cast<guchar>(c >> 24);
    }
  GError* err = nullptr;
  gboolean ok = gdk_pixbuf_save(p, path.c_str(), type, &err, nullptr);
  if (err) g_error_free(err);
  g_object_unref(p);
  return ok;
}

}  // namespace gdi_test
