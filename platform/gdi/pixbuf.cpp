// Image files through gdk-pixbuf: BMP, PNG, JPEG and GIF in, PNG, BMP and
// JPEG out.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/gdi/gdi_internal.h"

namespace velmar::gdi::detail {

namespace {

std::string Extension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = path.substr(dot + 1);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

}  // namespace

std::shared_ptr<BitmapObj> BitmapFromPixbuf(GdkPixbuf* pixbuf) {
  if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return nullptr;
  int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  auto b = NewBitmap(w, h, alpha ? 32 : 24);
  if (!b) return nullptr;
  cairo_surface_flush(b->surface);
  for (int y = 0; y < h; ++y) {
    const guchar* s = pixels + static_cast<size_t>(y) * rowstride;
    uint32_t* d = reinterpret_cast<uint32_t*>(b->data() + static_cast<size_t>(y) * b->stride());
    for (int x = 0; x < w; ++x, s += channels) {
      uint32_t r = s[0], g = s[1], bl = s[2], a = alpha ? s[3] : 255;
      if (a != 255) {
        // Stored premultiplied, as the blending calls expect.
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        bl = (bl * a + 127) / 255;
      }
      d[x] = a << 24 | r << 16 | g << 8 | bl;
    }
  }
  cairo_surface_mark_dirty(b->surface);
  return b;
}

GdkPixbuf* PixbufFromBitmap(BitmapObj& bitmap) {
  int w = bitmap.width(), h = bitmap.height();
  bool alpha = bitmap.hasAlpha();
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, w, h);
  if (!p) return nullptr;
  cairo_surface_flush(bitmap.surface);
  int channels = gdk_pixbuf_get_n_channels(p), rowstride = gdk_pixbuf_get_rowstride(p);
  guchar* pixels = gdk_pixbuf_get_pixels(p);
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(bitmap.data() + static_cast<size_t>(y) * bitmap.stride());
    guchar* d = pixels + static_cast<size_t>(y) * rowstride;
    for (int x = 0; x < w; ++x, d += channels) {
      uint32_t px = s[x], a = alpha ? px >> 24 : 255;
      uint32_t r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
      if (alpha && a != 255) {
        r = a ? std::min<uint32_t>(255, (r * 255 + a / 2) / a) : 0;
        g = a ? std::min<uint32_t>(255, (g * 255 + a / 2) / a) : 0;
        b = a ? std::min<uint32_t>(255, (b * 255 + a / 2) / a) : 0;
      }
      d[0] = static_cast<guchar>(r);
      d[1] = static_cast<guchar>(g);
      d[2] = static_cast<guchar>(b);
      if (alpha) d[3] = static_cast<guchar>(a);
    }
  }
  return p;
}

std::shared_ptr<BitmapObj> LoadBitmapFile(const std::string& path) {
  if (path.empty()) return nullptr;
  GError* err = nullptr;
  GdkPixbuf* p = gdk_pixbuf_new_from_file(path.c_str(), &err);
  if (err) g_error_free(err);
  if (!p) return nullptr;
  auto b = BitmapFromPixbuf(p);
  g_object_unref(p);
  return b;
}

bool SaveBitmapFile(BitmapObj& bitmap, const std::string& path) {
  std::string ext = Extension(path);
  const char* type = nullptr;
  if (ext == "png") type = "png";
  else if (ext == "bmp") type = "bmp";
  else if (ext == "jpg" || ext == "jpeg") type = "jpeg";
  if (!type) return false;
  GdkPixbuf* p = PixbufFromBitmap(bitmap);
  if (!p) return false;
  GdkPixbuf* out = p;
  if (std::string(type) != "png" && gdk_pixbuf_get_has_alpha(p)) {
    // BMP and JPEG files carry no alpha: flatten onto white.
    int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
    out = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    if (!out) {
      g_object_unref(p);
      return false;
    }
    gdk_pixbuf_fill(out, 0xffffffffu);
    gdk_pixbuf_composite(p, out, 0, 0, w, h, 0, 0, 1, 1, GDK_INTERP_NEAREST, 255);
    g_object_unref(p);
  }
  GError* err = nullptr;
  // Written beside the target and renamed over it, so a failed write leaves no half file.
  std::string tmp = path + ".part";
  gboolean ok = std::string(type) == "jpeg" ? gdk_pixbuf_save(out, tmp.c_str(), type, &err, "quality", "90", nullptr)
                                            : gdk_pixbuf_save(out, tmp.c_str(), type, &err, nullptr);
  if (err) g_error_free(err);
  g_object_unref(out);
  if (!ok) {
    std::remove(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace velmar::gdi::detail
