// Image files through gdk-pixbuf: BMP, PNG, JPEG and GIF in, PNG, BMP and
// JPEG out. PNG files, which every skin picture is, are read by libpng
// straight into the bitmap's pixels.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>
#include <sys/stat.h>

#include <csetjmp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>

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

namespace {

// Whether the pixbuf has a layout the bitmaps take (8-bit RGB or RGBA).
bool Convertible(GdkPixbuf* pixbuf) {
  if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return false;
  return gdk_pixbuf_get_n_channels(pixbuf) == (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3);
}

// The pixbuf's pixels into an image surface of its size: ARGB32
// premultiplied, as the blending calls expect, or RGB24.
void CopyPixels(GdkPixbuf* pixbuf, cairo_surface_t* surface) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
  for (int y = 0; y < h; ++y) {
    const guchar* s = pixels + static_cast<size_t>(y) * rowstride;
    uint32_t* d = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    if (!alpha) {
      for (int x = 0; x < w; ++x, s += 3) d[x] = 0xff000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
      continue;
    }
    for (int x = 0; x < w; ++x, s += 4) {
      uint32_t r = s[0], g = s[1], bl = s[2], a = s[3];
      if (a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        bl = (bl * a + 127) / 255;
      }
      d[x] = a << 24 | r << 16 | g << 8 | bl;
    }
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace

std::shared_ptr<BitmapObj> BitmapFromPixbuf(GdkPixbuf* pixbuf) {
  if (!Convertible(pixbuf)) return nullptr;
  auto b = NewBitmap(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
                     gdk_pixbuf_get_has_alpha(pixbuf) ? 32 : 24);
  if (!b) return nullptr;
  CopyPixels(pixbuf, b->WritableSurface());
  return b;
}

GdkPixbuf* PixbufFromBitmap(BitmapObj& bitmap) {
  int w = bitmap.width(), h = bitmap.height();
  bool alpha = bitmap.hasAlpha();
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, w, h);
  if (!p) return nullptr;
  cairo_surface_flush(bitmap.surface());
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

namespace {

// A PNG file read straight into an image surface of its size, with the
// transformations the pixbuf loader makes (palette, grey and transparency
// key to RGB(A), 16 bits to 8, interlacing undone; no gamma), then the
// colours premultiplied where translucent. Null for a file that is not a
// PNG or does not read; `png` tells which.
cairo_surface_t* ReadPng(const std::string& path, bool& png) {
  png = false;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  unsigned char signature[8];
  png = std::fread(signature, 1, sizeof signature, file) == sizeof signature && png_sig_cmp(signature, 0, 8) == 0;
  if (!png) {
    std::fclose(file);
    return nullptr;
  }
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = reader ? png_create_info_struct(reader) : nullptr;
  // What the read makes lives outside this frame, so a jump back from an
  // error in the file finds it as it was made.
  struct Made {
    cairo_surface_t* surface = nullptr;
    std::vector<png_bytep> rows;
  };
  const auto made = std::make_unique<Made>();
  if (!info || setjmp(png_jmpbuf(reader))) {
    // A broken file: what was made goes.
    png_destroy_read_struct(&reader, info ? &info : nullptr, nullptr);
    std::fclose(file);
    if (made->surface) cairo_surface_destroy(made->surface);
    return nullptr;
  }
  png_init_io(reader, file);
  png_set_sig_bytes(reader, 8);
  png_read_info(reader, info);
  const png_uint_32 width = png_get_image_width(reader, info), height = png_get_image_height(reader, info);
  const int type = png_get_color_type(reader, info);
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(reader, info, PNG_INFO_tRNS);
  png_set_expand(reader);
  png_set_strip_16(reader);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(reader);
  png_set_bgr(reader);
  if (!alpha) png_set_filler(reader, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(reader);
  png_read_update_info(reader, info);
  if (width == 0 || height == 0 || width > 32767 || height > 32767 || png_get_rowbytes(reader, info) != width * 4) {
    png_destroy_read_struct(&reader, &info, nullptr);
    std::fclose(file);
    return nullptr;
  }
  made->surface = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                             static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(made->surface) != CAIRO_STATUS_SUCCESS) png_error(reader, "no memory");
  cairo_surface_flush(made->surface);
  unsigned char* data = cairo_image_surface_get_data(made->surface);
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(made->surface));
  made->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) made->rows[y] = data + y * stride;
  png_read_image(reader, made->rows.data());
  png_read_end(reader, nullptr);
  png_destroy_read_struct(&reader, &info, nullptr);
  std::fclose(file);
  cairo_surface_t* surface = made->surface;
  if (alpha) {
    // Stored premultiplied, as the blending calls expect.
    for (png_uint_32 y = 0; y < height; ++y) {
      auto* px = reinterpret_cast<uint32_t*>(made->rows[y]);
      for (png_uint_32 x = 0; x < width; ++x) {
        const uint32_t p = px[x], a = p >> 24;
        if (a == 255) continue;
        const uint32_t r = ((p >> 16 & 0xff) * a + 127) / 255, g = ((p >> 8 & 0xff) * a + 127) / 255,
                       b = ((p & 0xff) * a + 127) / 255;
        px[x] = a << 24 | r << 16 | g << 8 | b;
      }
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The decoded pixels of a picture file, as an image surface that is never
// drawn on nor drawn from: each bitmap of the file reads the same memory
// through a surface of its own, and takes a copy before it changes any
// pixel (BitmapObj::WritableSurface). A separate surface per bitmap keeps
// cairo's own bookkeeping apart between the threads that draw them.
struct Decoded {
  cairo_surface_t* pixels = nullptr;  // a reference of its own
  int bpp = 24;
};

std::shared_ptr<BitmapObj> ReaderOf(const Decoded& d) {
  static cairo_user_data_key_t kPixelsKey;
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(d.pixels), cairo_image_surface_get_format(d.pixels),
      cairo_image_surface_get_width(d.pixels), cairo_image_surface_get_height(d.pixels),
      cairo_image_surface_get_stride(d.pixels));
  // The memory lives as long as the last surface that reads it.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &kPixelsKey, cairo_surface_reference(d.pixels),
                                  [](void* p) { cairo_surface_destroy(static_cast<cairo_surface_t*>(p)); }) !=
          CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto b = std::make_shared<BitmapObj>();
  b->bpp = d.bpp;
  b->SetSurface(s, true);
  return b;
}

// Picture files as decoded, kept so that a file loaded again (a skin picture
// every window of a kind shows, an icon two lists use) is neither decoded
// nor copied again: every load of it shares the pixels. An entry holds while
// the file keeps its identity, size and times; the least recently used go
// first once the budget is spent (their pixels stay while bitmaps read them).
class DecodedFiles {
 public:
  static constexpr size_t kBudget = 32u << 20;

  // A bitmap that shares the file's kept pixels, or null.
  std::shared_ptr<BitmapObj> Find(const std::string& path, const struct stat& st) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = entries_.find(path);
    if (it == entries_.end()) return nullptr;
    if (!Same(it->second.st, st)) {
      Drop(it);
      return nullptr;
    }
    order_.splice(order_.begin(), order_, it->second.place);
    return ReaderOf(it->second.decoded);
  }

  // Keeps `decoded` (its reference passes to the list) for the file.
  void Keep(const std::string& path, const struct stat& st, Decoded decoded) {
    const size_t size = static_cast<size_t>(cairo_image_surface_get_stride(decoded.pixels)) *
                        static_cast<size_t>(cairo_image_surface_get_height(decoded.pixels));
    std::lock_guard<std::mutex> g(lock_);
    if (auto it = entries_.find(path); it != entries_.end()) Drop(it);
    while (used_ + size > kBudget && !order_.empty()) Drop(entries_.find(order_.back()));
    order_.push_front(path);
    entries_.emplace(path, Entry{st, decoded, size, order_.begin()});
    used_ += size;
  }

 private:
  struct Entry {
    struct stat st;
    Decoded decoded;
    size_t size;
    std::list<std::string>::iterator place;
  };

  static bool Same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
  }

  void Drop(std::unordered_map<std::string, Entry>::iterator it) {
    used_ -= it->second.size;
    cairo_surface_destroy(it->second.decoded.pixels);
    order_.erase(it->second.place);
    entries_.erase(it);
  }

  std::mutex lock_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> order_;  // most recently used first
  size_t used_ = 0;
};

DecodedFiles& Files() {
  // Never destroyed: windows may load pictures while the process ends.
  static auto* files = new DecodedFiles;
  return *files;
}

}  // namespace

std::shared_ptr<BitmapObj> LoadBitmapFile(const std::string& path) {
  if (path.empty()) return nullptr;
  struct stat st {};
  const bool regular = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (regular)
    if (auto b = Files().Find(path, st)) return b;
  bool png = false;
  if (cairo_surface_t* pixels = regular ? ReadPng(path, png) : nullptr) {
    Decoded decoded{pixels, cairo_image_surface_get_format(pixels) == CAIRO_FORMAT_ARGB32 ? 32 : 24};
    auto b = ReaderOf(decoded);
    const size_t size = static_cast<size_t>(cairo_image_surface_get_stride(pixels)) *
                        static_cast<size_t>(cairo_image_surface_get_height(pixels));
    if (size <= DecodedFiles::kBudget / 4) Files().Keep(path, st, decoded);
    else cairo_surface_destroy(pixels);
    return b;
  }
  // A PNG libpng could not read is not tried again.
  if (png) return nullptr;
  GError* err = nullptr;
  GdkPixbuf* p = gdk_pixbuf_new_from_file(path.c_str(), &err);
  if (err) g_error_free(err);
  if (!p) return nullptr;
  std::shared_ptr<BitmapObj> b;
  const size_t size = static_cast<size_t>(gdk_pixbuf_get_width(p)) * static_cast<size_t>(gdk_pixbuf_get_height(p)) * 4;
  if (regular && Convertible(p) && size <= DecodedFiles::kBudget / 4) {
    Decoded decoded;
    decoded.bpp = gdk_pixbuf_get_has_alpha(p) ? 32 : 24;
    decoded.pixels = cairo_image_surface_create(decoded.bpp == 32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p));
    if (cairo_surface_status(decoded.pixels) == CAIRO_STATUS_SUCCESS) {
      CopyPixels(p, decoded.pixels);
      b = ReaderOf(decoded);
      Files().Keep(path, st, decoded);
    } else {
      cairo_surface_destroy(decoded.pixels);
    }
  } else {
    b = BitmapFromPixbuf(p);
  }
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
