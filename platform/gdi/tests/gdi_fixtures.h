#pragma once
// Small pictures and canvases for the drawing tests, made in the test.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tools/testsupport/TestSupport.h"

namespace gdi_test {

// A memory DC with a bitmap selected, freed at the end of the scope.
class Canvas {
 public:
  Canvas(int width, int height, int bpp = 24, COLORREF fill = RGB(255, 255, 255));
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  COLORREF At(int x, int y) const;
  int AlphaAt(int x, int y) const;
  // Sets one pixel as stored, alpha included (for 32-bit canvases).
  void Put(int x, int y, COLORREF c, int alpha = 255);
  // Number of pixels in the rectangle that differ from `c`.
  int CountNot(const RECT& r, COLORREF c) const;

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A temporary folder, removed with its files; paths also as wide text.
class TempDir : public velmar::test::TempDir {
 public:
  std::string Path(const std::string& name) const { return File(name); }
  std::u16string WPath(const std::string& name) const;
};

using velmar::test::WriteFile;

// A 24-bit bottom-up BMP file; pixels row by row from the top, 0x00RRGGBB.
std::string Bmp24(int width, int height, const std::vector<uint32_t>& pixels);
// A GIF of equal-sized frames over a palette of up to four colours
// (0x00RRGGBB); each frame is palette indexes row by row and its delay in
// hundredths of a second. Loops forever.
struct GifFrame {
  std::vector<uint8_t> indexes;
  int delayCs;
};
std::string Gif(int width, int height, const std::vector<uint32_t>& palette, const std::vector<GifFrame>& frames);
// PNG or JPEG through the outside image library; pixels 0xAARRGGBB.
bool SavePixbuf(const std::string& path, const char* type, int width, int height, const std::vector<uint32_t>& argb,
                bool alpha);

}  // namespace gdi_test
