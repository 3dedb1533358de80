// Image files in and out, the second drawing interface, animated GIF frames
// and image lists.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/gdi/animation.h"
#include "platform/gdi/gdiplus.h"
#include "platform/gdi/image.h"
#include "platform/gdi/imagelist.h"
#include "platform/gdi/pictureheader.h"
#include "tools/testsupport/CraftedPictures.h"
#include "tools/testsupport/TestSupport.h"
#include "platform/gdi/tests/gdi_fixtures.h"

using gdi_test::Canvas;
using gdi_test::TempDir;

namespace {

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

bool Close(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// 2 x 2: red, green / blue, white (0xAARRGGBB).
const std::vector<uint32_t> kQuad = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};

// 16 x 16 in four 8 x 8 quarters of those colours, so that JPEG blocks keep them apart.
std::vector<uint32_t> Quarters() {
  std::vector<uint32_t> px(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) px[static_cast<size_t>(y * 16 + x)] = kQuad[static_cast<size_t>((y / 8) * 2 + x / 8)];
  return px;
}

}  // namespace

TEST(GdiImageFiles, EachFormatLoadsWithItsPixelsTheRightWayUp) {
  TempDir dir;
  std::vector<uint32_t> px = Quarters();
  std::vector<uint32_t> rgb(px.size());
  std::vector<uint8_t> indexes(px.size());
  for (size_t i = 0; i < px.size(); ++i) {
    rgb[i] = px[i] & 0xffffffu;
    for (uint8_t k = 0; k < 4; ++k)
      if (kQuad[k] == px[i]) indexes[i] = k;
  }
  ASSERT_TRUE(gdi_test::SavePixbuf(dir.Path("quad.png"), "png", 16, 16, px, false));
  ASSERT_TRUE(gdi_test::SavePixbuf(dir.Path("quad.jpg"), "jpeg", 16, 16, px, false));
  gdi_test::WriteFile(dir.Path("quad.bmp"), gdi_test::Bmp24(16, 16, rgb));
  gdi_test::WriteFile(dir.Path("quad.gif"),
                      gdi_test::Gif(16, 16, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}, {{indexes, 10}}));
  struct Case {
    const char* file;
    int tolerance;  // JPEG is lossy
  } cases[] = {{"quad.png", 0}, {"quad.bmp", 0}, {"quad.gif", 0}, {"quad.jpg", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CImage img;
    ASSERT_EQ(img.Load(dir.WPath(c.file).c_str()), S_OK);
    EXPECT_EQ(img.GetWidth(), 16);
    EXPECT_EQ(img.GetHeight(), 16);
    EXPECT_TRUE(Close(img.GetPixel(3, 3), kRed, c.tolerance));
    EXPECT_TRUE(Close(img.GetPixel(12, 3), kGreen, c.tolerance));
    EXPECT_TRUE(Close(img.GetPixel(3, 12), kBlue, c.tolerance));
    EXPECT_TRUE(Close(img.GetPixel(12, 12), kWhite, c.tolerance));
    // The same file through the other interface.
    Gdiplus::Bitmap bmp(dir.WPath(c.file).c_str());
    ASSERT_EQ(bmp.GetLastStatus(), Gdiplus::Ok);
    Gdiplus::Color color;
    ASSERT_EQ(bmp.GetPixel(3, 12, &color), Gdiplus::Ok);
    EXPECT_TRUE(Close(color.ToCOLORREF(), kBlue, c.tolerance));
  }
  CImage bmp;
  ASSERT_EQ(bmp.Load(dir.WPath("quad.bmp").c_str()), S_OK);
  EXPECT_EQ(bmp.GetBPP(), 24);
}

TEST(GdiImageFiles, AlphaIsKeptPremultiplied) {
  TempDir dir;
  ASSERT_TRUE(gdi_test::SavePixbuf(dir.Path("a.png"), "png", 2, 1, {0x80ff0000u, 0x00000000u}, true));
  CImage img;
  ASSERT_EQ(img.Load(dir.WPath("a.png").c_str()), S_OK);
  EXPECT_EQ(img.GetBPP(), 32);
  const auto* px = static_cast<const uint8_t*>(img.GetBits());
  EXPECT_NEAR(px[2], 128, 1);  // red, premultiplied by alpha 128
  EXPECT_EQ(px[3], 128);
  EXPECT_EQ(px[4 + 3], 0);

  Gdiplus::Bitmap bmp(dir.WPath("a.png").c_str());
  Gdiplus::Color c;
  ASSERT_EQ(bmp.GetPixel(0, 0, &c), Gdiplus::Ok);
  EXPECT_EQ(c.GetA(), 128);
  EXPECT_NEAR(c.GetR(), 255, 1);

  // Draw blends images with alpha: half red over white is pink; the clear pixel leaves white.
  Canvas dst(2, 1, 24, kWhite);
  ASSERT_TRUE(img.Draw(dst.dc(), 0, 0));
  EXPECT_TRUE(Close(dst.At(0, 0), RGB(255, 127, 127), 2));
  EXPECT_EQ(dst.At(1, 0), kWhite);

  // A PNG written back keeps its alpha.
  ASSERT_EQ(img.Save(dir.WPath("b.png").c_str()), S_OK);
  CImage again;
  ASSERT_EQ(again.Load(dir.WPath("b.png").c_str()), S_OK);
  EXPECT_EQ(static_cast<const uint8_t*>(again.GetBits())[3], 128);
}

// Every window of a kind shows the same skin pictures: a file that stays as
// it was is read once and its loads share its pixels, yet each load is a
// picture of its own: whichever way one is changed, the others and later
// loads keep the file's pixels. A file that changed is read again.
TEST(GdiImageFiles, AnUnchangedFileIsReadOnceAndEachLoadIsItsOwnPicture) {
  TempDir dir;
  const std::string file = dir.Path("skin.png");
  ASSERT_TRUE(gdi_test::SavePixbuf(file, "png", 2, 2, kQuad, false));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_OPEN), 0);
  int opened = 0;
  auto opens = [&] {
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(sizeof(inotify_event)) +
                                      reinterpret_cast<const inotify_event*>(events + at)->len)
        ++opened;
    return opened;
  };
  auto pixels = [](const CImage& image) { return image.GetBits(); };

  CImage first;
  ASSERT_EQ(first.Load(dir.WPath("skin.png").c_str()), S_OK);
  const int afterFirst = opens();
  EXPECT_GT(afterFirst, 0);
  CImage second;
  ASSERT_EQ(second.Load(dir.WPath("skin.png").c_str()), S_OK);
  EXPECT_EQ(opens(), afterFirst) << "the unchanged file was read again";
  EXPECT_EQ(pixels(first), pixels(second)) << "a second load copied the pixels";

  // Each road that changes a picture's pixels.
  const struct {
    const char* road;
    std::function<void(CImage&)> change;
  } roads[] = {
      {"SetPixel", [](CImage& image) { image.SetPixel(0, 0, kBlue); }},
      {"GetBits", [](CImage& image) { static_cast<uint32_t*>(image.GetBits())[0] = 0xff0000ffu; }},
      {"a DC's drawing", [](CImage& image) {
         RECT all{0, 0, 2, 2};
         HBRUSH blue = CreateSolidBrush(kBlue);
         FillRect(image.GetDC(), &all, blue);
         image.ReleaseDC();
         DeleteObject(blue);
       }},
      {"a blit into it", [](CImage& image) {
         Canvas source(2, 2, 24, kBlue);
         ::BitBlt(image.GetDC(), 0, 0, 2, 2, source.dc(), 0, 0, SRCCOPY);
         image.ReleaseDC();
       }},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    CImage changed, kept;
    ASSERT_EQ(changed.Load(dir.WPath("skin.png").c_str()), S_OK);
    ASSERT_EQ(kept.Load(dir.WPath("skin.png").c_str()), S_OK);
    r.change(changed);
    EXPECT_EQ(changed.GetPixel(0, 0), kBlue);
    EXPECT_EQ(kept.GetPixel(0, 0), kRed);
    EXPECT_EQ(first.GetPixel(0, 0), kRed);
    CImage later;
    ASSERT_EQ(later.Load(dir.WPath("skin.png").c_str()), S_OK);
    EXPECT_EQ(later.GetPixel(0, 0), kRed);
    EXPECT_EQ(pixels(later), pixels(kept));
  }
  // The same through the other interface.
  {
    Gdiplus::Bitmap pixel(dir.WPath("skin.png").c_str());
    ASSERT_EQ(pixel.SetPixel(0, 0, Gdiplus::Color(255, 0, 0, 255)), Gdiplus::Ok);
    Gdiplus::Bitmap painted(dir.WPath("skin.png").c_str());
    Gdiplus::Graphics g(&painted);
    Gdiplus::SolidBrush blue(Gdiplus::Color(255, 0, 0, 255));
    ASSERT_EQ(g.FillRectangle(&blue, 0, 0, 2, 2), Gdiplus::Ok);
    Gdiplus::Color c;
    ASSERT_EQ(painted.GetPixel(1, 1, &c), Gdiplus::Ok);
    EXPECT_EQ(c.ToCOLORREF(), kBlue);
    EXPECT_EQ(second.GetPixel(0, 0), kRed);
    EXPECT_EQ(second.GetPixel(1, 1), kWhite);
  }
  // The picture a file's pixels were decoded for shares them as well.
  first.SetPixel(1, 1, kBlue);
  EXPECT_EQ(second.GetPixel(1, 1), kWhite);
  EXPECT_EQ(opens(), afterFirst);

  ASSERT_TRUE(gdi_test::SavePixbuf(file, "png", 3, 1, {0xff0000ffu, 0xff00ff00u, 0xffff0000u}, false));
  opens();
  CImage changed;
  ASSERT_EQ(changed.Load(dir.WPath("skin.png").c_str()), S_OK);
  EXPECT_GT(opens(), afterFirst);
  EXPECT_EQ(changed.GetWidth(), 3);
  EXPECT_EQ(changed.GetPixel(0, 0), kBlue);
  EXPECT_EQ(second.GetPixel(0, 0), kRed);
  close(watch);
}

namespace {

// A PNG of any layout libpng writes: `rows` hold the samples as the colour
// type and depth lay them out.
struct PngLayout {
  const char* name;
  int colorType, depth;
  bool interlaced;
  std::vector<png_color> palette;
  std::vector<png_byte> transparent;  // palette alphas
  std::optional<png_color_16> key;    // transparent colour of RGB or grey
};

bool WritePng(const std::string& path, const PngLayout& l, int w, int h,
              const std::function<std::vector<png_byte>(int)>& row) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), l.depth, l.colorType,
               l.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!l.palette.empty()) png_set_PLTE(png, info, l.palette.data(), static_cast<int>(l.palette.size()));
  if (!l.transparent.empty())
    png_set_tRNS(png, info, l.transparent.data(), static_cast<int>(l.transparent.size()), nullptr);
  if (l.key) png_set_tRNS(png, info, nullptr, 0, &*l.key);
  std::vector<std::vector<png_byte>> data;
  std::vector<png_bytep> rows;
  for (int y = 0; y < h; ++y) data.push_back(row(y));
  for (auto& r : data) rows.push_back(r.data());
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

}  // namespace

// PNG files of every layout read to the pixels the picture library of the
// desktop reads from them (a reader of its own, here the reference), kept
// premultiplied: palettes with and without transparency, grey with and
// without alpha, 16-bit samples, a transparent colour key and interlacing.
TEST(GdiImageFiles, EveryPngLayoutReadsAsThePixbufReaderReadsIt) {
  TempDir dir;
  constexpr int w = 13, h = 7;
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 128, 255}, {10, 200, 30}, {255, 255, 255}};
  png_color_16 rgbKey{};
  rgbKey.red = 40;
  rgbKey.green = 80;
  rgbKey.blue = 120;
  png_color_16 greyKey{};
  greyKey.gray = 64;
  const PngLayout layouts[] = {
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, false, palette, {}, {}},
      {"palette with alpha", PNG_COLOR_TYPE_PALETTE, 8, false, palette, {255, 0, 128, 255}, {}},
      {"palette of 2 bits", PNG_COLOR_TYPE_PALETTE, 2, false, palette, {}, {}},
      {"grey", PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, {}},
      {"grey with a key", PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, greyKey},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, {}},
      {"RGB", PNG_COLOR_TYPE_RGB, 8, false, {}, {}, {}},
      {"RGB with a key", PNG_COLOR_TYPE_RGB, 8, false, {}, {}, rgbKey},
      {"RGB of 16 bits", PNG_COLOR_TYPE_RGB, 16, false, {}, {}, {}},
      {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}},
      {"RGBA interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, {}, {}, {}},
      {"RGBA of 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {}, {}, {}},
  };
  for (const PngLayout& l : layouts) {
    SCOPED_TRACE(l.name);
    const int channels = l.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : l.colorType == PNG_COLOR_TYPE_RGB     ? 3
                         : l.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
    const int bytes = l.depth == 16 ? 2 : 1;
    const std::string path = dir.Path(std::string(l.name) + ".png");
    ASSERT_TRUE(WritePng(path, l, w, h, [&](int y) {
      std::vector<png_byte> row;
      if (l.depth < 8) {
        row.assign(static_cast<size_t>((w * l.depth + 7) / 8), 0);
        for (int x = 0; x < w; ++x) {
          const int v = (x + y) % 4, bit = x * l.depth;
          row[static_cast<size_t>(bit / 8)] |= static_cast<png_byte>(v << (8 - l.depth - bit % 8));
        }
        return row;
      }
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < channels; ++c) {
          int v = l.colorType == PNG_COLOR_TYPE_PALETTE ? (x + y) % 4 : (x * 37 + y * 53 + c * 91) % 256;
          if (l.key && x == 2) v = c == 0 ? (l.colorType == PNG_COLOR_TYPE_GRAY ? 64 : 40) : c == 1 ? 80 : 120;
          for (int b = 0; b < bytes; ++b) row.push_back(static_cast<png_byte>(b ? v ^ 0x5a : v));
        }
      return row;
    }));
    CImage image;
    ASSERT_EQ(image.Load(dir.WPath(std::string(l.name) + ".png").c_str()), S_OK);
    GError* error = nullptr;
    GdkPixbuf* reference = gdk_pixbuf_new_from_file(path.c_str(), &error);
    ASSERT_NE(reference, nullptr) << (error ? error->message : "");
    const bool alpha = gdk_pixbuf_get_has_alpha(reference);
    EXPECT_EQ(image.GetBPP(), alpha ? 32 : 24);
    const int n = gdk_pixbuf_get_n_channels(reference), stride = gdk_pixbuf_get_rowstride(reference);
    const guchar* expected = gdk_pixbuf_read_pixels(reference);
    const auto* got = static_cast<const uint8_t*>(static_cast<const CImage&>(image).GetBits());
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const guchar* e = expected + y * stride + x * n;
        const uint8_t* g = got + y * image.GetPitch() + x * 4;
        const int a = alpha ? e[3] : 255;
        auto pre = [a](int v) { return (v * a + 127) / 255; };
        if (g[2] != pre(e[0]) || g[1] != pre(e[1]) || g[0] != pre(e[2]) || (alpha && g[3] != a)) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    g_object_unref(reference);
  }
  // A PNG cut short reads as no picture.
  const std::string whole = velmar::test::ReadFile(dir.Path("RGBA.png"));
  gdi_test::WriteFile(dir.Path("cut.png"), whole.substr(0, whole.size() / 2));
  CImage cut;
  EXPECT_EQ(cut.Load(dir.WPath("cut.png").c_str()), E_FAIL);
}

TEST(GdiImageFiles, BadFilesFailCleanly) {
  TempDir dir;
  gdi_test::WriteFile(dir.Path("junk.png"), "not a picture at all");
  gdi_test::WriteFile(dir.Path("cut.gif"), gdi_test::Gif(2, 2, {0xff0000}, {{{0, 0, 0, 0}, 10}}).substr(0, 20));
  for (const char* f : {"junk.png", "cut.gif", "missing.bmp"}) {
    SCOPED_TRACE(f);
    CImage img;
    EXPECT_EQ(img.Load(dir.WPath(f).c_str()), E_FAIL);
    EXPECT_TRUE(img.IsNull());
    EXPECT_EQ(img.GetWidth(), 0);
    Gdiplus::Image gi(dir.WPath(f).c_str());
    EXPECT_NE(gi.GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(gi.GetWidth(), 0u);
  }
  Gdiplus::Image missing(dir.WPath("missing.bmp").c_str());
  EXPECT_EQ(missing.GetLastStatus(), Gdiplus::FileNotFound);

  CImage img;
  ASSERT_TRUE(img.Create(3, 3, 24));
  EXPECT_EQ(img.Save(dir.WPath("x.gif").c_str()), E_FAIL);  // no writer for this format
  EXPECT_EQ(img.Save(dir.WPath("x.jpg").c_str()), S_OK);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x.gif")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x.jpg.part")));
}

TEST(GdiImageDrawing, GdiplusDrawsOneFrameOfAStripAndCentredText) {
  TempDir dir;
  // A strip of four 4x2 frames stacked: red, green, blue, white.
  std::vector<uint32_t> strip;
  for (uint32_t c : kQuad)
    for (int i = 0; i < 8; ++i) strip.push_back(c);
  ASSERT_TRUE(gdi_test::SavePixbuf(dir.Path("strip.png"), "png", 4, 8, strip, true));
  Gdiplus::Bitmap bmp(dir.WPath("strip.png").c_str());
  Canvas dst(4, 2, 24, RGB(0, 0, 0));
  Gdiplus::Graphics g(dst.dc());
  ASSERT_EQ(g.DrawImage(&bmp, Gdiplus::Rect(0, 0, 4, 2), 0, 4, 4, 2, Gdiplus::UnitPixel), Gdiplus::Ok);
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(3, 1), kBlue);

  Canvas text(120, 40, 24, kWhite);
  Gdiplus::Graphics tg(text.dc());
  Gdiplus::Font font(u"Arial", 9, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
  Gdiplus::SolidBrush brush(Gdiplus::Color(255, 255, 0, 0));
  Gdiplus::StringFormat fmt;
  fmt.SetAlignment(Gdiplus::StringAlignmentCenter);
  fmt.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  ASSERT_EQ(tg.DrawString(u"OK", -1, &font, Gdiplus::RectF(0, 0, 120, 40), &fmt, &brush), Gdiplus::Ok);
  int minX = 120, maxX = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (text.At(x, y) != kWhite) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  ASSERT_GT(maxX, minX);
  EXPECT_NEAR(minX, 119 - maxX, 3);
}

TEST(GdiAnimatedPicture, GifFramesAndDelays) {
  TempDir dir;
  gdi_test::WriteFile(dir.Path("two.gif"), gdi_test::Gif(2, 2, {0xff0000, 0x00ff00}, {{{0, 0, 0, 0}, 10}, {{1, 1, 1, 1}, 50}}));
  velmar::gdi::PictureFrames frames;
  ASSERT_TRUE(frames.Load(dir.Path("two.gif")));
  ASSERT_EQ(frames.FrameCount(), 2);
  EXPECT_EQ(frames.Delay(0), 100);
  EXPECT_EQ(frames.Delay(1), 500);
  EXPECT_EQ(frames.Size().cx, 2);
  Canvas dst(2, 2, 24, kWhite);
  ASSERT_TRUE(frames.Draw(dst.dc(), 0, RECT{0, 0, 2, 2}));
  EXPECT_EQ(dst.At(1, 1), kRed);
  ASSERT_TRUE(frames.Draw(dst.dc(), 1, RECT{0, 0, 2, 2}));
  EXPECT_EQ(dst.At(1, 1), kGreen);
  EXPECT_FALSE(frames.Draw(dst.dc(), 2, RECT{0, 0, 2, 2}));

  std::vector<int> delays;
  std::string bytes = gdi_test::Gif(1, 1, {0}, {{{0}, 7}, {{0}, 0}, {{0}, 3}});
  ASSERT_TRUE(velmar::gdi::ReadGifTimings(bytes, delays));
  EXPECT_EQ(delays, (std::vector<int>{7, 0, 3}));
  EXPECT_FALSE(velmar::gdi::ReadGifTimings("GIF89a", delays));
  EXPECT_FALSE(velmar::gdi::ReadGifTimings("\x89PNG\r\n\x1a\n0000000", delays));

  // A still picture is one frame without a delay; a failed load forgets the old picture.
  ASSERT_TRUE(gdi_test::SavePixbuf(dir.Path("still.png"), "png", 2, 2, kQuad, false));
  ASSERT_TRUE(frames.Load(dir.Path("still.png")));
  EXPECT_EQ(frames.FrameCount(), 1);
  EXPECT_EQ(frames.Delay(0), 0);
  EXPECT_FALSE(frames.Load(dir.Path("none.gif")));
  EXPECT_FALSE(frames.IsLoaded());
  EXPECT_EQ(frames.FrameCount(), 0);
}

TEST(GdiImageList, MaskedStripOfFrames) {
  // A 16 x 64 strip of four 16 x 16 frames laid side by side as the list expects: 64 x 16.
  std::vector<uint32_t> px(64 * 16);
  const uint32_t colours[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffff00ffu};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) px[static_cast<size_t>(y * 64 + x)] = (x % 16 < 8) ? colours[x / 16] : 0xffff00ffu;
  HBITMAP strip = CreateBitmap(64, 16, 1, 32, px.data());
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4));
  CBitmap* b = CBitmap::FromHandle(strip);
  EXPECT_EQ(list.Add(b, RGB(255, 0, 255)), 0);
  EXPECT_EQ(list.GetImageCount(), 4);
  Canvas dst(16, 16, 24, kWhite);
  ASSERT_TRUE(list.Draw(CDC::FromHandle(dst.dc()), 2, POINT{0, 0}, ILD_TRANSPARENT));
  EXPECT_EQ(dst.At(2, 2), kBlue);
  EXPECT_EQ(dst.At(12, 2), kWhite);  // the mask colour stays out
  EXPECT_FALSE(list.Draw(CDC::FromHandle(dst.dc()), 4, POINT{0, 0}, ILD_NORMAL));
  EXPECT_TRUE(list.Remove(0));
  EXPECT_EQ(list.GetImageCount(), 3);

  ASSERT_TRUE(list.BeginDrag(0, POINT{1, 2}));
  CImageList::DragMove(POINT{40, 50});
  auto drag = velmar::gdi::CurrentDragImage();
  EXPECT_TRUE(drag.dragging);
  EXPECT_EQ(drag.position.x, 40);
  CImageList::EndDrag();
  EXPECT_FALSE(velmar::gdi::CurrentDragImage().dragging);
  DeleteObject(strip);
}

namespace {

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }

// A GIF whose logical screen is width x height, with `frames` frames of one
// pixel each: a few bytes per frame, each composed to the whole screen.
std::string ManyFrameGif(int width, int height, int frames) {
  std::string gif = "GIF89a" + Le16(width) + Le16(height) + std::string("\x80\0\0", 3) + std::string("\xFF\0\0\0\0\xFF", 6);
  for (int i = 0; i < frames; ++i) {
    gif += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    gif += std::string("\x2C\0\0\0\0\x01\0\x01\0\0", 10);
    gif += std::string("\x02\x02\x44\x01\x00", 5);
  }
  return gif + "\x3B";
}

TEST(GdiPictureHeader, TheDeclaredSidesOfEachKindAndTheBounds) {
  const std::string sof = std::string("\xFF\xC0\x00\x11\x08", 5) + "\x0B\xB8" + "\x0F\xA0";  // 3000 x 4000
  const struct {
    const char* name;
    std::string bytes;
    bool known;
    int64_t width, height;
    bool within;
  } cases[] = {
      {"PNG", "\x89PNG\r\n\x1A\n" + Be32(13) + "IHDR" + Be32(16000) + Be32(16000), true, 16000, 16000, false},
      {"PNG cut short", "\x89PNG\r\n\x1A\n" + Be32(13) + "IHDR" + Be32(16), false, 0, 0, false},
      {"camera JPEG", std::string("\xFF\xD8\xFF\xE1\x00\x04xx", 8) + sof, true, 4000, 3000, true},
      {"truncated JPEG of 32000 a side", std::string("\xFF\xD8\xFF\xC2\x00\x11\x08\x7D\x00\x7D\x00", 11), true, 32000,
       32000, false},
      {"JPEG without a frame", std::string("\xFF\xD8\xFF\xDA\x00\x04", 6), false, 0, 0, false},
      {"GIF", "GIF89a" + Le16(2000) + Le16(2000), true, 2000, 2000, true},
      {"BMP top down", "BM" + std::string(12, '\0') + std::string("\x28\0\0\0\x40\0\0\0\xF0\xFF\xFF\xFF", 12), true, 64, 16,
       true},
      {"BMP of no pixels", "BM" + std::string(12, '\0') + std::string("\x28\0\0\0\0\0\0\0\x01\0\0\0", 12), true, 0, 1,
       false},
      {"TIFF", std::string("II*\0\x08\0\0\0", 8), false, 0, 0, false},
      {"nothing", "", false, 0, 0, false},
  };
  for (const auto& c : cases) {
    const std::vector<unsigned char> exact(c.bytes.begin(), c.bytes.end());
    const velmar::gdi::PictureHeader h = velmar::gdi::ReadPictureHeader(exact.empty() ? nullptr : exact.data(), exact.size());
    EXPECT_EQ(h.known, c.known) << c.name;
    EXPECT_EQ(h.width, c.width) << c.name;
    EXPECT_EQ(h.height, c.height) << c.name;
    EXPECT_EQ(velmar::gdi::WithinPictureBounds(h), c.within) << c.name;
  }
  // 12 megapixels either way up open; 24 is the most.
  EXPECT_TRUE(velmar::gdi::WithinPictureBounds({true, 4000, 3000}));
  EXPECT_TRUE(velmar::gdi::WithinPictureBounds({true, 4000, 6000}));
  EXPECT_FALSE(velmar::gdi::WithinPictureBounds({true, 6001, 4000}));
  EXPECT_FALSE(velmar::gdi::WithinPictureBounds({true, 20000, 10}));
}

// What decoding costs beyond the sides of the header: each GIF frame as it
// declares itself (whatever the screen), a JPEG's scans and the
// coefficients a progressive one keeps.
TEST(GdiPictureHeader, FramesScansAndCoefficientsCountTowardTheBounds) {
  using velmar::test::CraftedGif;
  using velmar::test::CraftedProgressiveJpeg;
  const std::string sof("\xFF\xC2\x00\x0B\x08\x01\xE0\x02\x80\x01\x01\x11\x00", 13);  // 640 x 480, grey
  const std::string sos("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x10", 10);
  std::string hidden = "\xFF\xD8" + sof;
  for (int i = 0; i < 501; ++i) hidden += sos + (i % 2 ? std::string("junk\xFF\x00\xFF\xD3", 8) : std::string("\xFF\xFF", 2));
  const std::string app = std::string("\xFF\xE1\x00\x0C", 4) + sos;  // a thumbnail's scan inside a segment
  const struct {
    const char* name;
    std::string bytes;
    int64_t scans;
    bool within;
  } cases[] = {
      {"16 x 16 screen, one 16000 x 16000 frame", CraftedGif(16, 16, {{16000, 16000}}), 0, false},
      {"a frame past the largest side", CraftedGif(16, 16, {{1, 1}, {20000, 10}}), 0, false},
      {"a frame past the screen, within the bounds", CraftedGif(16, 16, {{4000, 4000, 8, 8}}), 0, true},
      {"24 MP progressive, 100 scans", CraftedProgressiveJpeg(6000, 4000, 99), 100, true},
      {"24 MP progressive, 101 scans", CraftedProgressiveJpeg(6000, 4000, 100), 101, false},
      {"640 x 480 grey, 500 scans", CraftedProgressiveJpeg(640, 480, 499, false), 500, true},
      {"640 x 480 grey, 501 scans", CraftedProgressiveJpeg(640, 480, 500, false), 501, false},
      {"scans among stray bytes, stuffed and restart markers", hidden, 501, false},
      {"a segment's scan and scans after the end", "\xFF\xD8" + app + sof + sos + "\xFF\xD9" + sos + sos, 1, true},
      {"24 MP progressive, colour at full resolution", CraftedProgressiveJpeg(6000, 4000, 0, true, true), 1, false},
      {"16 MP progressive, colour at full resolution", CraftedProgressiveJpeg(4000, 4000, 0, true, true), 1, true},
  };
  for (const auto& c : cases) {
    const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const velmar::gdi::PictureHeader h = velmar::gdi::ReadPictureHeader(data, c.bytes.size());
    EXPECT_TRUE(h.known) << c.name;
    EXPECT_EQ(h.scans, c.scans) << c.name;
    EXPECT_EQ(velmar::gdi::WithinPictureBounds(h), c.within) << c.name;
  }
  // A segment length the walk cannot follow (below 2, which a decoder reads
  // on past) would hide every scan after it from the count: the picture is
  // refused, whatever follows.
  for (const std::string& segment : {velmar::test::kJpegEmptyComment, velmar::test::kJpegShortComment,
                                     velmar::test::kJpegEmptyApp5}) {
    const std::string jpeg = CraftedProgressiveJpeg(6000, 4000, 19999, false, false, segment);
    const velmar::gdi::PictureHeader tricked =
        velmar::gdi::ReadPictureHeader(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    EXPECT_TRUE(tricked.known);
    EXPECT_FALSE(tricked.followed);
    EXPECT_FALSE(velmar::gdi::WithinPictureBounds(tricked)) << jpeg.size() << " bytes";
  }
  const std::string gif = CraftedGif(16, 16, {{4000, 4000, 8, 8}, {100, 50}});
  const velmar::gdi::PictureHeader h =
      velmar::gdi::ReadPictureHeader(reinterpret_cast<const unsigned char*>(gif.data()), gif.size());
  EXPECT_EQ(h.width, 16);
  EXPECT_EQ(h.frames, 2);
  EXPECT_EQ(h.frameSide, 4000);
  EXPECT_EQ(h.allFramePixels, 4000 * 4000 + 100 * 50);
}

// Frames larger than the screen are decoded and clipped to it, as GIF
// readers do, unless one of them is past the picture bounds; an animation
// whose frames together would take too long to decode shows its first.
TEST(GdiAnimatedPicture, FramesPastTheScreenAreClippedOrRefusedAndTheirWorkIsBounded) {
  using velmar::test::CraftedGif;
  TempDir dir;
  velmar::gdi::PictureFrames frames;
  gdi_test::WriteFile(dir.Path("past.gif"), CraftedGif(16, 16, {{100, 100, 8, 8}}));
  ASSERT_TRUE(frames.Load(dir.Path("past.gif")));
  EXPECT_EQ(frames.Size().cx, 16);
  EXPECT_EQ(frames.Size().cy, 16);
  Canvas shown(16, 16, 24, kWhite);
  ASSERT_TRUE(frames.Draw(shown.dc(), 0, RECT{0, 0, 16, 16}));
  EXPECT_EQ(shown.At(12, 12), kRed);
  EXPECT_EQ(shown.At(2, 2), kWhite) << "left of and above the frame";

  // A frame whose coding fills the decoder's table and clears it decodes
  // to its last row (the bench's crafted files cost what they should).
  gdi_test::WriteFile(dir.Path("cleared.gif"), CraftedGif(3000, 3000, {{3000, 3000}}));
  ASSERT_TRUE(frames.Load(dir.Path("cleared.gif")));
  Canvas corners(3, 3, 24, kWhite);
  ASSERT_TRUE(frames.Draw(corners.dc(), 0, RECT{0, 0, 3, 3}));
  EXPECT_EQ(corners.At(2, 2), kRed);

  gdi_test::WriteFile(dir.Path("huge-frame.gif"), CraftedGif(16, 16, {{5000, 5000}}));
  EXPECT_FALSE(frames.Load(dir.Path("huge-frame.gif")));

  // 25 frames of 2000 x 2000 on a small screen: 100 megapixels to decode.
  gdi_test::WriteFile(dir.Path("many.gif"), CraftedGif(16, 16, std::vector<velmar::test::CraftedGifFrame>(25, {2000, 2000})));
  ASSERT_TRUE(frames.Load(dir.Path("many.gif")));
  EXPECT_EQ(frames.FrameCount(), 1);
  // 30 frames of one pixel composed to 1000 x 1000: 120 MB of frames, and
  // composing them would take as long as decoding 120 megapixels.
  gdi_test::WriteFile(dir.Path("composed.gif"), CraftedGif(1000, 1000, std::vector<velmar::test::CraftedGifFrame>(30)));
  ASSERT_TRUE(frames.Load(dir.Path("composed.gif")));
  EXPECT_EQ(frames.FrameCount(), 1);
  gdi_test::WriteFile(dir.Path("fewer.gif"), CraftedGif(16, 16, std::vector<velmar::test::CraftedGifFrame>(3, {2000, 2000})));
  ASSERT_TRUE(frames.Load(dir.Path("fewer.gif")));
  EXPECT_EQ(frames.FrameCount(), 3);
}

// The animated-picture control reads what it is given: a JPEG past the
// bounds, its scans hidden behind a segment of length 0 or a walk that
// stops before its frame, is not decoded there either; a GIF of more
// frames than its bound, however small, shows its first.
TEST(GdiAnimatedPicture, TrickedJpegsAreRefusedAndManyTinyFramesKeepTheFirst) {
  using velmar::test::CraftedProgressiveJpeg;
  TempDir dir;
  velmar::gdi::PictureFrames frames;
  gdi_test::WriteFile(dir.Path("comment.gif"),
                      CraftedProgressiveJpeg(640, 480, 20, false, false, velmar::test::kJpegEmptyComment));
  EXPECT_FALSE(frames.Load(dir.Path("comment.gif")));
  // Bytes before its frame that the walk does not pass but a decoder does.
  std::string stray = CraftedProgressiveJpeg(640, 480, 20, false);
  stray.insert(2, "stray bytes");
  gdi_test::WriteFile(dir.Path("stray.jpg"), stray);
  EXPECT_FALSE(frames.Load(dir.Path("stray.jpg")));
  gdi_test::WriteFile(dir.Path("plain.jpg"), CraftedProgressiveJpeg(64, 48, 3));
  ASSERT_TRUE(frames.Load(dir.Path("plain.jpg")));
  EXPECT_EQ(frames.FrameCount(), 1);

  const int most = static_cast<int>(velmar::gdi::PictureFrames::kMaxFrames);
  gdi_test::WriteFile(dir.Path("most.gif"), ManyFrameGif(1, 1, most));
  ASSERT_TRUE(frames.Load(dir.Path("most.gif")));
  EXPECT_EQ(frames.FrameCount(), most);
  gdi_test::WriteFile(dir.Path("more.gif"), ManyFrameGif(1, 1, most + 1));
  ASSERT_TRUE(frames.Load(dir.Path("more.gif")));
  EXPECT_EQ(frames.FrameCount(), 1);
  EXPECT_EQ(frames.Size().cx, 1);
}

TEST(GdiAnimatedPicture, ManyLargeFramesKeepOnlyTheFirstAndHugeOnesNone) {
  TempDir dir;
  gdi_test::WriteFile(dir.Path("many.gif"), ManyFrameGif(2000, 2000, 200));
  velmar::gdi::PictureFrames frames;
  ASSERT_TRUE(frames.Load(dir.Path("many.gif")));
  EXPECT_EQ(frames.FrameCount(), 1);
  EXPECT_EQ(frames.Size().cx, 2000);
  // The same frames at a small size all play.
  gdi_test::WriteFile(dir.Path("small.gif"), ManyFrameGif(20, 20, 200));
  ASSERT_TRUE(frames.Load(dir.Path("small.gif")));
  EXPECT_EQ(frames.FrameCount(), 200);
  EXPECT_LE(int64_t{frames.FrameCount()} * frames.Size().cx * frames.Size().cy * 4,
            velmar::gdi::PictureFrames::kMaxFramesBytes);
  // A screen past the bounds, and a FIFO, are not loaded at all.
  gdi_test::WriteFile(dir.Path("huge.gif"), ManyFrameGif(30000, 30000, 2));
  EXPECT_FALSE(frames.Load(dir.Path("huge.gif")));
  ASSERT_EQ(mkfifo(dir.Path("pipe.gif").c_str(), 0600), 0);
  EXPECT_FALSE(frames.Load(dir.Path("pipe.gif")));
}

}  // namespace

namespace {

// A GIF of `first` tiny frames, `stray` (bytes that start no block), then
// `after` tiny frames of `delayCs` each.
std::string StrayByteGif(int first, const std::string& stray, int after, int delayCs) {
  std::vector<velmar::test::CraftedGifFrame> frames(static_cast<size_t>(first + after));
  for (size_t i = static_cast<size_t>(first); i < frames.size(); ++i) frames[i].delayCs = delayCs;
  frames[static_cast<size_t>(first)].before = stray;
  return velmar::test::CraftedGif(1, 1, frames);
}

}  // namespace

// A byte that starts no block of a GIF ends the frames the walk counts; the
// decoder, which passes over such a byte, is handed only those. Before,
// 3,298 frames of the longest time behind it overflowed the decoder's sum
// of times, whose assertion ended the process, and 80,000 tiny ones held
// it for half a minute. Without one whole frame before the byte, nothing
// shows.
TEST(GdiAnimatedPicture, FramesAfterAByteThatStartsNoBlockAreNeverDecoded) {
  TempDir dir;
  const int most = static_cast<int>(velmar::gdi::PictureFrames::kMaxFrames);
  const struct {
    const char* name;
    std::string gif;
    int frames;  // 0: refused
  } cases[] = {
      {"two frames, 0x00, 3,298 of the longest time", StrayByteGif(2, std::string(1, '\0'), 3298, 65535), 2},
      {"two frames, 0xFF, 3,298 of the longest time", StrayByteGif(2, "\xFF", 3298, 65535), 2},
      {"one frame, 0x00, 80,000 tiny ones", StrayByteGif(1, std::string(1, '\0'), 80000, 10), 1},
      {"0x00 before the first frame", StrayByteGif(0, std::string(1, '\0'), 5000, 10), 0},
      {"the most frames, all of the longest time", StrayByteGif(0, "", most, 65535), most},
  };
  for (const auto& c : cases) {
    gdi_test::WriteFile(dir.Path("stray.gif"), c.gif);
    velmar::gdi::PictureFrames frames;
    EXPECT_EQ(frames.Load(dir.Path("stray.gif")), c.frames > 0) << c.name;
    EXPECT_EQ(frames.FrameCount(), c.frames) << c.name;
  }
}

namespace {

// Frame `frame` of `frames` drawn at its own size on white: a transparent
// pixel reads white.
std::vector<COLORREF> FramePixels(const velmar::gdi::PictureFrames& frames, int frame) {
  const SIZE size = frames.Size();
  Canvas shown(size.cx, size.cy, 24, kWhite);
  EXPECT_TRUE(frames.Draw(shown.dc(), frame, RECT{0, 0, size.cx, size.cy}));
  std::vector<COLORREF> pixels;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) pixels.push_back(shown.At(x, y));
  return pixels;
}

}  // namespace

// Blocks a GIF reader passes over, and a converter's GIF of a camera's size:
// decoded in time growing with the file. Before, the decoder took time
// growing with its square (release build: the 2 MB comment 52 s, the 1 MB
// image data 10 s, the noise 80 s; more under the sanitizers), so these
// bounds, generous for a loaded machine, held it for good.
TEST(GdiAnimatedPicture, ChainedBlocksAndACameraSizedGifShowInTimeGrowingWithTheFile) {
  using velmar::test::SecondsOf;
  TempDir dir;
  for (const auto& c : velmar::test::ChainedGifs()) {
    gdi_test::WriteFile(dir.Path("chain.gif"), c.bytes);
    velmar::gdi::PictureFrames frames;
    bool loaded = false;
    EXPECT_LT(SecondsOf([&] { loaded = frames.Load(dir.Path("chain.gif")); }), 8.0) << c.name;
    ASSERT_TRUE(loaded) << c.name;
    EXPECT_EQ(frames.FrameCount(), 1) << c.name;
    EXPECT_EQ(FramePixels(frames, 0)[0], kRed) << c.name;
  }

  // 6000 x 4000 pixels of 256 colours, LZW coded as an encoder does: 33 MB.
  gdi_test::WriteFile(dir.Path("noise.gif"), velmar::test::NoiseGif(6000, 4000));
  velmar::gdi::PictureFrames frames;
  bool loaded = false;
  EXPECT_LT(SecondsOf([&] { loaded = frames.Load(dir.Path("noise.gif")); }), 20.0);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(frames.FrameCount(), 1);
  EXPECT_EQ(frames.Size().cx, 6000);
  Canvas corner(1, 1, 24, kWhite);
  for (const POINT p : {POINT{0, 0}, POINT{5999, 0}, POINT{1234, 2345}, POINT{5999, 3999}}) {
    ASSERT_TRUE(frames.Draw(corner.dc(), 0, RECT{-p.x, -p.y, 6000 - p.x, 4000 - p.y}));
    const uint32_t c = velmar::test::NoiseGifColour(p.x, p.y);
    EXPECT_EQ(corner.At(0, 0), RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF)) << p.x << ", " << p.y;
  }
  // A load asked to stop ends with nothing.
  const std::atomic<bool> stop{true};
  EXPECT_FALSE(frames.Load(dir.Path("noise.gif"), &stop));
  EXPECT_FALSE(frames.IsLoaded());
}

// Frames are composed on the screen by their offsets, their transparent
// colour and what the frame before left (its disposal), each for its time;
// an interlaced frame's rows come in four passes.
TEST(GdiAnimatedPicture, FramesComposeByOffsetTransparencyAndDisposal) {
  using Frame = velmar::test::EncodedGifFrame;
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  const COLORREF R = kRed, G = kGreen, B = kBlue, W = kWhite;
  auto frame = [](int width, int left, std::vector<uint8_t> indexes, int disposal = 0, int transparent = -1) {
    Frame f;
    f.width = width;
    f.left = left;
    f.indexes = std::move(indexes);
    f.disposal = disposal;
    f.transparent = transparent;
    return f;
  };
  const struct {
    const char* name;
    std::vector<Frame> frames;
    std::vector<std::vector<COLORREF>> shown;  // each frame, a 3 x 1 screen
  } cases[] = {
      {"kept, a transparent pixel shows the frame before",
       {frame(3, 0, {1, 1, 1}, 1), frame(2, 1, {2, 3}, 0, 3)},
       {{R, R, R}, {R, G, R}}},
      {"cleared: what the screen was before anything",
       {frame(1, 0, {1}, 2), frame(1, 2, {2})},
       {{R, W, W}, {W, W, G}}},
      {"what was beneath comes back",
       {frame(3, 0, {1, 1, 1}), frame(1, 1, {2}, 3), frame(1, 2, {3})},
       {{R, R, R}, {R, G, R}, {R, R, B}}},
      {"a frame past the screen's edge is clipped", {frame(3, 2, {1, 2, 3})}, {{W, W, R}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    gdi_test::WriteFile(dir.Path("composed.gif"), velmar::test::EncodedGif(3, 1, palette, c.frames));
    velmar::gdi::PictureFrames frames;
    ASSERT_TRUE(frames.Load(dir.Path("composed.gif"))) << c.name;
    ASSERT_EQ(frames.FrameCount(), static_cast<int>(c.shown.size())) << c.name;
    for (size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_EQ(FramePixels(frames, static_cast<int>(i)), c.shown[i]) << c.name << ", frame " << i;
  }

  // Times: none is 100 ms, under 20 ms is 20 ms; a still picture has none.
  std::vector<Frame> timed = {frame(1, 0, {1}), frame(1, 0, {2}), frame(1, 0, {3})};
  timed[0].delayCs = 0, timed[1].delayCs = 1, timed[2].delayCs = 3;
  gdi_test::WriteFile(dir.Path("timed.gif"), velmar::test::EncodedGif(1, 1, palette, timed));
  velmar::gdi::PictureFrames frames;
  ASSERT_TRUE(frames.Load(dir.Path("timed.gif")));
  EXPECT_EQ((std::vector<int>{frames.Delay(0), frames.Delay(1), frames.Delay(2)}), (std::vector<int>{100, 20, 30}));
  gdi_test::WriteFile(dir.Path("still.gif"), velmar::test::EncodedGif(1, 1, palette, {timed[2]}));
  ASSERT_TRUE(frames.Load(dir.Path("still.gif")));
  EXPECT_EQ(frames.Delay(0), 0);

  // Ten rows, stored in the passes of an interlaced picture.
  Frame tall;
  tall.height = 10;
  tall.interlaced = true;
  std::vector<COLORREF> column;
  for (int y = 0; y < 10; ++y) {
    tall.indexes.push_back(static_cast<uint8_t>(1 + y % 3));
    column.push_back(y % 3 == 0 ? R : y % 3 == 1 ? G : B);
  }
  gdi_test::WriteFile(dir.Path("interlaced.gif"), velmar::test::EncodedGif(1, 10, palette, {tall}));
  ASSERT_TRUE(frames.Load(dir.Path("interlaced.gif")));
  EXPECT_EQ(FramePixels(frames, 0), column);
}

// A frame of no pixels after a good one: the good one shows, and the frames
// after it are never decoded. Before, the decoder was handed the empty
// frames too, refused the whole picture and said so on stderr.
TEST(GdiAnimatedPicture, EmptyFramesAfterAGoodOneShowTheGoodOneQuietly) {
  using Frame = velmar::test::EncodedGifFrame;
  Frame good;
  good.width = good.height = 2;
  good.indexes = {1, 1, 1, 1};
  Frame empty;
  empty.width = empty.height = 0;
  Frame wide = empty;
  wide.width = 5;
  const std::string gif = velmar::test::EncodedGif(2, 2, {0x000000, 0xFF0000}, {good, empty, wide, good});
  TempDir dir;
  gdi_test::WriteFile(dir.Path("empty.gif"), gif);
  std::vector<int> delays;
  EXPECT_TRUE(velmar::gdi::ReadGifTimings(gif, delays));
  EXPECT_EQ(delays.size(), 1u);
  velmar::gdi::PictureFrames frames;
  testing::internal::CaptureStderr();
  const bool loaded = frames.Load(dir.Path("empty.gif"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(frames.FrameCount(), 1);
  EXPECT_EQ(FramePixels(frames, 0), std::vector<COLORREF>(4, kRed));
  // Nothing before the empty frame: nothing shows, as a picture that cannot be read.
  const std::string blank = velmar::test::EncodedGif(2, 2, {0x000000, 0xFF0000}, {empty, good});
  const velmar::gdi::PictureHeader header =
      velmar::gdi::ReadPictureHeader(reinterpret_cast<const unsigned char*>(blank.data()), blank.size());
  EXPECT_EQ(header.wholeFrames, 0);
  gdi_test::WriteFile(dir.Path("blank.gif"), blank);
  EXPECT_FALSE(frames.Load(dir.Path("blank.gif")));
}

// A frame without a colour table, its own or the screen's, is passed over:
// the frames after it that have colours of their own show. Before, it ended
// the frames, those after it too. So in a GIF cut to one frame by the frame
// bound: the one shown is the first with colours (before, its first frame
// alone was decoded, and without colours the GIF was refused). A GIF whose
// only frame has none, or none of whose frames has any, or whose codes a
// decoder refuses, shows nothing although its blocks hold a whole frame:
// ImageMagick refuses those codes as well (a frame without colours it draws
// in colours of its own choosing).
TEST(GdiAnimatedPicture, AFrameWithoutColoursIsPassedOverAndRefusedCodesShowNothing) {
  using Frame = velmar::test::EncodedGifFrame;
  auto flat = [](uint8_t index, std::vector<uint32_t> own = {}) {
    Frame f;
    f.width = f.height = 2;
    f.indexes.assign(4, index);
    f.palette = std::move(own);
    return f;
  };
  const std::vector<uint32_t> screen = {0x000000, 0xFF0000};
  // More frames than the bound lets play: only one is shown.
  auto pastTheBound = [&](std::vector<Frame> first, const Frame& rest) {
    first.resize(first.size() + static_cast<size_t>(velmar::gdi::PictureFrames::kMaxFrames), rest);
    return velmar::test::EncodedGif(2, 2, {}, first);
  };
  const struct {
    const char* name;
    std::string gif;
    std::vector<COLORREF> shown;  // each frame's colour
  } cases[] = {
      {"cut by the bound: none, one with its own, then more",
       pastTheBound({flat(1), flat(1), flat(1, {0, 0x00FF00})}, flat(1, {0, 0x0000FF})), {kGreen}},
      {"cut by the bound: its first with its own", pastTheBound({flat(1, {0, 0xFF0000})}, flat(1)), {kRed}},
      {"none, then a frame with its own", velmar::test::EncodedGif(2, 2, {}, {flat(1), flat(1, {0, 0x00FF00})}), {kGreen}},
      {"red, none, then one with its own",
       velmar::test::EncodedGif(2, 2, {}, {flat(1, {0, 0xFF0000}), flat(1), flat(1, {0, 0x0000FF})}),
       {kRed, kBlue}},
      {"its own, then the screen's", velmar::test::EncodedGif(2, 2, screen, {flat(1, {0, 0x00FF00}), flat(1)}),
       {kGreen, kRed}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    gdi_test::WriteFile(dir.Path("colours.gif"), c.gif);
    velmar::gdi::PictureFrames frames;
    ASSERT_TRUE(frames.Load(dir.Path("colours.gif"))) << c.name;
    ASSERT_EQ(frames.FrameCount(), static_cast<int>(c.shown.size())) << c.name;
    for (size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_EQ(FramePixels(frames, static_cast<int>(i)), std::vector<COLORREF>(4, c.shown[i])) << c.name << ", frame " << i;
  }

  {
    // Cut by the bound, and no frame with colours.
    gdi_test::WriteFile(dir.Path("none.gif"), pastTheBound({flat(1)}, flat(1)));
    velmar::gdi::PictureFrames frames;
    EXPECT_FALSE(frames.Load(dir.Path("none.gif")));
  }
  std::vector<velmar::test::NamedGif> nothing = velmar::test::GifsThatShowNothing();
  // Every code size past the 8 bits of a colour index.
  for (int bits = 9; bits <= 11; ++bits) {
    Frame wide = flat(1);
    wide.data = std::string(1, static_cast<char>(bits)) + std::string("\x04\x01\x01\x01\x01\0", 6);
    nothing.push_back({"a code size of " + std::to_string(bits), velmar::test::EncodedGif(2, 2, screen, {wide})});
  }
  for (const auto& c : nothing) {
    const std::string file = dir.Path("nothing.gif");
    gdi_test::WriteFile(file, c.bytes);
    const velmar::gdi::PictureHeader header =
        velmar::gdi::ReadPictureHeader(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    velmar::gdi::PictureFrames frames;
    EXPECT_FALSE(frames.Load(file)) << c.name;
    if (header.wholeFrames == 0) continue;
    std::string out;
    const bool magickRefuses = velmar::test::RunProgram({"convert", file, "null:"}, out) != 0;
    EXPECT_EQ(magickRefuses, c.name != "no colour table") << c.name << ": " << out;
  }
}

// The sanitizers' allocator calls these on every block it gives and takes
// back (in a build without them, there is none to ask).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));

namespace {

// The memory held in blocks of a megabyte and more (a frame's pixels, what
// a frame keeps of the screen), counted from its start, and the most of it
// at any time since.
constexpr size_t kLargeBlock = 1 << 20;
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_held{0}, g_mostHeld{0};

void CountGiven(const volatile void*, size_t size) {
  if (!g_counting.load(std::memory_order_relaxed) || size < kLargeBlock) return;
  const int64_t held = g_held.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t most = g_mostHeld.load();
  while (held > most && !g_mostHeld.compare_exchange_weak(most, held)) {
  }
}

void CountTaken(const volatile void* block) {
  if (!g_counting.load(std::memory_order_relaxed) || !block) return;
  const size_t size = __sanitizer_get_allocated_size(block);
  if (size >= kLargeBlock) g_held.fetch_sub(static_cast<int64_t>(size));
}

// Runs `load`, and gives the most memory it held at once in large blocks;
// nothing without the sanitizers' allocator to count with (it still runs).
std::optional<int64_t> MostHeldWhile(const std::function<void()>& load) {
  static const bool counted = __sanitizer_install_malloc_and_free_hooks &&
                              __sanitizer_install_malloc_and_free_hooks(CountGiven, CountTaken) != 0;
  if (!counted) {
    load();
    return std::nullopt;
  }
  g_held = 0, g_mostHeld = 0;
  g_counting = true;
  load();
  g_counting = false;
  return g_mostHeld.load();
}

}  // namespace

// A frame that says what lay beneath it comes back after it keeps, while it
// shows, what it covers, and that counts toward the frames' memory. Before,
// it kept a copy of the whole screen, which the bound did not count: two
// frames of one pixel on a screen at the composing limit (a GIF of a
// hundred bytes) held 144 MB, one frame of a camera's size 192 MB.
TEST(GdiAnimatedPicture, FramesThatBringBackWhatWasBeneathStayWithinTheFrameMemory) {
  using Frame = velmar::test::EncodedGifFrame;
  Frame dot;
  dot.indexes = {1};
  dot.disposal = 3;
  Frame whole = dot;
  whole.width = 6000, whole.height = 4000;
  whole.indexes.assign(6000 * 4000, 1);
  const struct {
    const char* name;
    std::string gif;
    int shown;
  } cases[] = {
      {"two dots on a screen at the composing limit", velmar::test::EncodedGif(3999, 3000, {0, 0xFF0000}, {dot, dot}), 2},
      {"one frame of a camera's size", velmar::test::EncodedGif(6000, 4000, {0, 0xFF0000}, {whole}), 1},
  };
  TempDir dir;
  bool measured = true;
  for (const auto& c : cases) {
    gdi_test::WriteFile(dir.Path("beneath.gif"), c.gif);
    velmar::gdi::PictureFrames frames;
    bool loaded = false;
    const std::optional<int64_t> most = MostHeldWhile([&] { loaded = frames.Load(dir.Path("beneath.gif")); });
    EXPECT_TRUE(loaded) << c.name;
    EXPECT_EQ(frames.FrameCount(), c.shown) << c.name;
    if (most) EXPECT_LE(*most, velmar::gdi::PictureFrames::kMaxFramesBytes) << c.name;
    else measured = false;
  }
  // Only the memory goes unchecked in a build without the sanitizers.
  if (!measured) GTEST_SKIP() << "no allocator to count the memory with: the frames were checked, their memory was not";
}
