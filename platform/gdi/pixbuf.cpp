// Image files through gdk-pixbuf: BMP, PNG, JPEG and GIF in, PNG, BMP and
// JPEG out.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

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

std::shared_ptr<BitmapObj> BitmapFromPixbuf(GdkPixbuf* pixbuf) {
  if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return nullptr;
  int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  if (channels != (alpha ? 4 : 3)) return nullptr;
  int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  auto b = NewBitmap(w, h, alpha ? 32 : 24);
  if (!b) return nullptr;
  cairo_surface_flush(b->surface);
  unsigned char* data = b->data();
  const size_t stride = static_cast<size_t>(b->stride());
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

namespace {

// A bitmap of its own with the pixels of `from`, a bitmap nobody draws on
// (its pixels are all written already).
std::shared_ptr<BitmapObj> CopyOf(const BitmapObj& from) {
  auto b = NewBitmap(from.width(), from.height(), from.hasAlpha() ? 32 : 24);
  if (!b) return nullptr;
  cairo_surface_flush(b->surface);
  std::memcpy(b->data(), from.data(), static_cast<size_t>(from.stride()) * static_cast<size_t>(from.height()));
  cairo_surface_mark_dirty(b->surface);
  return b;
}

// Picture files as loaded, kept so that a file loaded again (a skin picture
// every window of a kind shows, an icon two lists use) is decoded once: a
// later load is a copy of the pixels. An entry holds while the file keeps
// its identity, size and times; the least recently used go first once the
// budget is spent.
class DecodedFiles {
 public:
  // A copy of the file's pixels, or null.
  std::shared_ptr<BitmapObj> Find(const std::string& path, const struct stat& st) {
    std::shared_ptr<BitmapObj> kept;
    {
      std::lock_guard<std::mutex> g(lock_);
      auto it = entries_.find(path);
      if (it == entries_.end()) return nullptr;
      if (!Same(it->second.st, st)) {
        Drop(it);
        return nullptr;
      }
      order_.splice(order_.begin(), order_, it->second.place);
      kept = it->second.bitmap;
    }
    // Kept bitmaps are never drawn on: the copy needs no lock.
    return CopyOf(*kept);
  }

  void Keep(const std::string& path, const struct stat& st, const BitmapObj& loaded) {
    const size_t size = static_cast<size_t>(loaded.stride()) * static_cast<size_t>(loaded.height());
    if (size > kBudget / 4) return;
    std::shared_ptr<BitmapObj> copy = CopyOf(loaded);
    if (!copy) return;
    std::lock_guard<std::mutex> g(lock_);
    if (auto it = entries_.find(path); it != entries_.end()) Drop(it);
    while (used_ + size > kBudget && !order_.empty()) Drop(entries_.find(order_.back()));
    order_.push_front(path);
    entries_.emplace(path, Entry{st, std::move(copy), size, order_.begin()});
    used_ += size;
  }

 private:
  static constexpr size_t kBudget = 32u << 20;
  struct Entry {
    struct stat st;
    std::shared_ptr<BitmapObj> bitmap;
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

DecodedFiles& Decoded() {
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
    if (auto b = Decoded().Find(path, st)) return b;
  GError* err = nullptr;
  GdkPixbuf* p = gdk_pixbuf_new_from_file(path.c_str(), &err);
  if (err) g_error_free(err);
  if (!p) return nullptr;
  auto b = BitmapFromPixbuf(p);
  g_object_unref(p);
  if (b && regular) Decoded().Keep(path, st, *b);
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
