// Image files through gdk-pixbuf: BMP, PNG, JPEG and GIF in, PNG, BMP and
// JPEG out. PNG files, which every skin picture is, are read by libpng
// straight into the bitmap's pixels.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>
#include <sys/stat.h>

#include <zlib.h>

#include <csetjmp>
#include <new>
#include <optional>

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

// PNG bytes as libpng reads them.
struct ByteSource {
  const std::string* bytes;
  size_t at;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<ByteSource*>(png_get_io_ptr(png));
  if (length > source->bytes->size() - source->at) png_error(png, "cut short");
  std::memcpy(out, source->bytes->data() + source->at, length);
  source->at += length;
}

uint32_t BigEndian32(const std::string& b, size_t at) {
  return uint32_t(static_cast<unsigned char>(b[at])) << 24 | uint32_t(static_cast<unsigned char>(b[at + 1])) << 16 |
         uint32_t(static_cast<unsigned char>(b[at + 2])) << 8 | uint32_t(static_cast<unsigned char>(b[at + 3]));
}

// What a PNG file's chunks say without inflating its pixels.
struct PngLayout {
  int width = 0, height = 0;
  bool alpha = false;
};

// Checks a PNG file whole without decoding it: the signature, every chunk
// there in full, the header chunk first with a size the bitmaps take, the
// critical chunks' checksums (an ancillary chunk's bad checksum only drops
// it, as libpng does), pixel data, and the end chunk. A file that passes
// decodes later.
std::optional<PngLayout> CheckPng(const std::string& b) {
  if (b.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(b.data()), 0, 8) != 0) return std::nullopt;
  PngLayout layout;
  bool header = false, data = false;
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t length = BigEndian32(b, at);
    if (length > b.size() - at - 12) return std::nullopt;
    const std::string type = b.substr(at + 4, 4);
    const auto* typed = reinterpret_cast<const Bytef*>(b.data() + at + 4);
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && crc32(0, typed, length + 4) != BigEndian32(b, at + 8 + length)) return std::nullopt;
    if (!header) {
      if (type != "IHDR" || length != 13) return std::nullopt;
      const uint32_t w = BigEndian32(b, at + 8), h = BigEndian32(b, at + 12);
      if (w == 0 || h == 0 || w > 32767 || h > 32767) return std::nullopt;
      layout.width = static_cast<int>(w);
      layout.height = static_cast<int>(h);
      layout.alpha = (static_cast<unsigned char>(b[at + 17]) & PNG_COLOR_MASK_ALPHA) != 0;
      header = true;
    } else if (type == "tRNS") {
      layout.alpha = true;
    } else if (type == "IDAT") {
      data = true;
    } else if (type == "IEND") {
      return data ? std::optional<PngLayout>(layout) : std::nullopt;
    }
    at += 12 + length;
  }
  return std::nullopt;
}

// Checked PNG bytes decoded into an image surface of their size, with the
// transformations the pixbuf loader makes (palette, grey and transparency
// key to RGB(A), 16 bits to 8, interlacing undone; no gamma), then the
// colours premultiplied where translucent; null when they do not decode.
cairo_surface_t* DecodePng(const std::string& bytes) {
  ByteSource source{&bytes, 8};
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
    png_destroy_read_struct(&reader, info ? &info : nullptr, nullptr);
    if (made->surface) cairo_surface_destroy(made->surface);
    return nullptr;
  }
  png_set_read_fn(reader, &source, &ReadBytes);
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
  if (png_get_rowbytes(reader, info) != width * 4) png_error(reader, "unexpected layout");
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

// A picture file as read: the pixels of every bitmap loaded from it. Those
// of a PNG file are decoded from its bytes at the first use of any of its
// bitmaps (a window created hidden decodes nothing until it is shown);
// others are decoded at once. The pixels sit in an image surface that is
// never drawn on nor drawn from: each bitmap reads the same memory through
// a surface of its own, and takes a copy before it changes any pixel
// (BitmapObj::WritableSurface). A separate surface per bitmap keeps cairo's
// own bookkeeping apart between the threads that draw them.
class Picture final : public PendingPixels {
 public:
  Picture(std::string png, const PngLayout& layout) : png_(std::move(png)), layout_(layout) {}
  // Pixels decoded already (their reference passes to the picture).
  explicit Picture(cairo_surface_t* pixels) : pixels_(pixels) {
    layout_ = {cairo_image_surface_get_width(pixels), cairo_image_surface_get_height(pixels),
               cairo_image_surface_get_format(pixels) == CAIRO_FORMAT_ARGB32};
  }
  ~Picture() override {
    if (pixels_) cairo_surface_destroy(pixels_);
  }

  const PngLayout& Layout() const { return layout_; }
  size_t Size() const {
    return static_cast<size_t>(
               cairo_format_stride_for_width(layout_.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, layout_.width)) *
           static_cast<size_t>(layout_.height);
  }

  cairo_surface_t* NewReader() override {
    std::call_once(decoded_, [this] {
      if (!pixels_) pixels_ = DecodePng(png_);
      // Checked bytes that still do not decode show as nothing, at their size.
      if (!pixels_)
        pixels_ = cairo_image_surface_create(layout_.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                             layout_.width, layout_.height);
      std::string().swap(png_);
    });
    static cairo_user_data_key_t kPixelsKey;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(pixels_), cairo_image_surface_get_format(pixels_),
        cairo_image_surface_get_width(pixels_), cairo_image_surface_get_height(pixels_),
        cairo_image_surface_get_stride(pixels_));
    // The memory lives as long as the last surface that reads it.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kPixelsKey, cairo_surface_reference(pixels_),
                                    [](void* p) { cairo_surface_destroy(static_cast<cairo_surface_t*>(p)); }) !=
            CAIRO_STATUS_SUCCESS)
      throw std::bad_alloc();
    return s;
  }

 private:
  std::once_flag decoded_;
  std::string png_;
  PngLayout layout_;
  cairo_surface_t* pixels_ = nullptr;
};

std::shared_ptr<BitmapObj> BitmapOf(const std::shared_ptr<Picture>& picture) {
  auto b = std::make_shared<BitmapObj>();
  const PngLayout& l = picture->Layout();
  b->bpp = l.alpha ? 32 : 24;
  b->SetPending(picture, l.width, l.height, l.alpha);
  return b;
}

// Picture files as read, kept so that a file loaded again (a skin picture
// every window of a kind shows, an icon two lists use) is neither read,
// decoded nor copied again: every load of it shares the pixels. An entry
// holds while the file keeps its identity, size and times; the least
// recently used go first once the budget is spent (their pixels stay while
// bitmaps read them).
class PictureFiles {
 public:
  static constexpr size_t kBudget = 32u << 20;

  std::shared_ptr<Picture> Find(const std::string& path, const struct stat& st) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = entries_.find(path);
    if (it == entries_.end()) return nullptr;
    if (!Same(it->second.st, st)) {
      Drop(it);
      return nullptr;
    }
    order_.splice(order_.begin(), order_, it->second.place);
    return it->second.picture;
  }

  void Keep(const std::string& path, const struct stat& st, std::shared_ptr<Picture> picture) {
    const size_t size = picture->Size();
    if (size > kBudget / 4) return;
    std::lock_guard<std::mutex> g(lock_);
    if (auto it = entries_.find(path); it != entries_.end()) Drop(it);
    while (used_ + size > kBudget && !order_.empty()) Drop(entries_.find(order_.back()));
    order_.push_front(path);
    entries_.emplace(path, Entry{st, std::move(picture), size, order_.begin()});
    used_ += size;
  }

 private:
  struct Entry {
    struct stat st;
    std::shared_ptr<Picture> picture;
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
    order_.erase(it->second.place);
    entries_.erase(it);
  }

  std::mutex lock_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> order_;  // most recently used first
  size_t used_ = 0;
};

PictureFiles& Files() {
  // Never destroyed: windows may load pictures while the process ends.
  static auto* files = new PictureFiles;
  return *files;
}

// The bytes of a file of at most `limit` bytes, or nothing.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buffer[16384];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    bytes.append(buffer, n);
    if (bytes.size() > limit) {
      std::fclose(f);
      return std::nullopt;
    }
  }
  std::fclose(f);
  return bytes;
}

}  // namespace

std::shared_ptr<BitmapObj> LoadBitmapFile(const std::string& path) {
  if (path.empty()) return nullptr;
  struct stat st {};
  const bool regular = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (regular)
    if (auto picture = Files().Find(path, st)) return BitmapOf(picture);
  if (regular && static_cast<size_t>(st.st_size) <= PictureFiles::kBudget) {
    std::optional<std::string> bytes = ReadSmallFile(path, PictureFiles::kBudget);
    if (!bytes) return nullptr;
    if (bytes->size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes->data()), 0, 8) == 0) {
      // A PNG is checked whole now and decoded at its first use.
      const std::optional<PngLayout> layout = CheckPng(*bytes);
      if (!layout) return nullptr;
      auto picture = std::make_shared<Picture>(std::move(*bytes), *layout);
      Files().Keep(path, st, picture);
      return BitmapOf(picture);
    }
  }
  GError* err = nullptr;
  GdkPixbuf* p = gdk_pixbuf_new_from_file(path.c_str(), &err);
  if (err) g_error_free(err);
  if (!p) return nullptr;
  std::shared_ptr<BitmapObj> b;
  if (regular && Convertible(p)) {
    cairo_surface_t* pixels = cairo_image_surface_create(
        gdk_pixbuf_get_has_alpha(p) ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, gdk_pixbuf_get_width(p),
        gdk_pixbuf_get_height(p));
    if (cairo_surface_status(pixels) == CAIRO_STATUS_SUCCESS) {
      CopyPixels(p, pixels);
      auto picture = std::make_shared<Picture>(pixels);
      Files().Keep(path, st, picture);
      b = BitmapOf(picture);
    } else {
      cairo_surface_destroy(pixels);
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
