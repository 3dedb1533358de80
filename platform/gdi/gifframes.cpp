// The frames of a GIF composed to its logical screen, decoded by giflib,
// a reader made for GIFs, in time growing with the file: the general
// picture loader before it took time growing with the square of the file
// (a camera-sized GIF of noise, 24.5 MB, held it 80 s; a 2 MB comment of
// one-byte blocks 52 s).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace velmar::gdi::detail {

namespace {

// The bytes giflib reads, through its read hook: a stop asked meanwhile
// reads as the end of the data, so the decode ends at its next read.
struct GifSource {
  const std::string& bytes;
  const std::atomic<bool>* stop = nullptr;
  size_t pos = 0;
  bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int wanted) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (wanted <= 0 || source->Stopped()) return 0;
  const size_t n = std::min(static_cast<size_t>(wanted), source->bytes.size() - source->pos);
  std::memcpy(out, source->bytes.data() + source->pos, n);
  source->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// A frame's display time as the platform has always played GIFs: no time
// is 100 ms, under 20 ms is 20 ms.
int GifDelayMs(int delayCs) { return delayCs <= 0 ? 100 : std::max(delayCs * 10, 20); }

// A rectangle of the screen: a frame's, clipped to it.
struct GifArea {
  int left = 0, top = 0, right = 0, bottom = 0;
  size_t RowBytes() const { return right > left ? static_cast<size_t>(right - left) * 4 : 0; }
};

// The pixels of a 32-bit bitmap for writing: premultiplied ARGB words.
struct GifPixels {
  explicit GifPixels(BitmapObj& bitmap) : surface(bitmap.WritableSurface()) {
    cairo_surface_flush(surface);
    data = cairo_image_surface_get_data(surface);
    stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
  }
  ~GifPixels() { cairo_surface_mark_dirty(surface); }
  GifPixels(const GifPixels&) = delete;
  GifPixels& operator=(const GifPixels&) = delete;
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride); }

  cairo_surface_t* surface;
  unsigned char* data;
  size_t stride;
};

// A bitmap of the screen's size: transparent, or a copy of `from`.
std::shared_ptr<BitmapObj> GifScreen(SIZE size, BitmapObj* from) {
  auto screen = NewBitmap(size.cx, size.cy, 32);
  if (!screen) return nullptr;
  GifPixels to(*screen);
  if (!from) {
    std::memset(to.data, 0, to.stride * static_cast<size_t>(size.cy));
    return screen;
  }
  GifPixels source(*from);
  std::memcpy(to.data, source.data, to.stride * static_cast<size_t>(size.cy));
  return screen;
}

// The pixels of `area` of a bitmap, row after row, and back: what a frame
// that is to be undone covers, kept while it shows (the frame's own area,
// not the whole screen: a copy of the screen per frame took a screen's
// memory past the bound the frames are held to).
std::vector<uint32_t> KeepArea(BitmapObj& screen, const GifArea& area) {
  GifPixels from(screen);
  const size_t width = area.RowBytes() / 4;
  std::vector<uint32_t> kept(width * static_cast<size_t>(area.bottom - area.top));
  for (int y = area.top; y < area.bottom; ++y)
    std::memcpy(kept.data() + width * static_cast<size_t>(y - area.top), from.Row(y) + area.left, area.RowBytes());
  return kept;
}

void RestoreArea(BitmapObj& screen, const GifArea& area, const std::vector<uint32_t>& kept) {
  GifPixels to(screen);
  const size_t width = area.RowBytes() / 4;
  for (int y = area.top; y < area.bottom; ++y)
    std::memcpy(to.Row(y) + area.left, kept.data() + width * static_cast<size_t>(y - area.top), area.RowBytes());
}

// Passes over the image data giflib stands at without decoding it.
bool SkipGifImage(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block)
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

enum class GifDrawn { kNothing, kSome, kWhole };

// Decodes the image giflib stands at onto `screen`, row by row (an
// interlaced one in its four passes); its transparent colour leaves what
// lies beneath. The rows before a fault in its data stay drawn.
GifDrawn DrawGifImage(GifFileType* gif, const GraphicsControlBlock& control, const GifArea& area, BitmapObj& screen,
                      const GifSource& source) {
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map) return GifDrawn::kNothing;
  // Indexes past the colour table read as black.
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const GifColorType c = i < map->ColorCount ? map->Colors[i] : GifColorType{0, 0, 0};
    colours[i] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
  }
  const int transparent = control.TransparentColor;
  GifPixels pixels(screen);
  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  static constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  bool some = false;
  for (int pass = 0; pass < passes; ++pass) {
    const int step = desc.Interlace ? kPassStep[pass] : 1;
    for (int y = desc.Interlace ? kPassStart[pass] : 0; y < desc.Height; y += step) {
      if (source.Stopped() || DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
        return some ? GifDrawn::kSome : GifDrawn::kNothing;
      some = true;
      const int at = desc.Top + y;
      if (at < area.top || at >= area.bottom) continue;
      uint32_t* row = pixels.Row(at);
      for (int x = area.left; x < area.right; ++x) {
        const GifPixelType index = line[static_cast<size_t>(x - desc.Left)];
        if (index != transparent) row[x] = colours[index];
      }
    }
  }
  return GifDrawn::kWhole;
}

}  // namespace

bool DecodeGifFrames(const std::string& bytes, size_t most, const std::atomic<bool>* stop,
                     std::vector<GifFrame>& frames, SIZE& size) {
  frames.clear();
  GifSource source{bytes, stop};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
  if (!gif) return false;
  size = SIZE{gif->SWidth, gif->SHeight};
  std::shared_ptr<BitmapObj> screen = GifScreen(size, nullptr);
  if (!screen) return false;
  const GraphicsControlBlock plain{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  GraphicsControlBlock control = plain;
  // The frames of the file, shown or passed over.
  size_t images = 0;
  while (images < most) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) break;
      // The next frame's display time, transparent colour and disposal.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) DGifExtensionToGCB(block[0], block + 1, &control);
      while (block && DGifGetExtensionNext(gif.get(), &block) != GIF_ERROR) {
      }
      if (block) break;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
    const bool last = ++images == most;
    const GifImageDesc& desc = gif->Image;
    // A frame without colours of its own or of the screen shows nothing and
    // is passed over: the frames after it, with colours of their own, show
    // (it used to end the frames).
    if (!desc.ColorMap && !gif->SColorMap) {
      const bool skipped = SkipGifImage(gif.get());
      if (source.Stopped()) return false;
      if (!skipped) break;
      control = plain;
      continue;
    }
    const GifArea area{std::clamp(desc.Left, 0, static_cast<int>(size.cx)),
                       std::clamp(desc.Top, 0, static_cast<int>(size.cy)),
                       std::clamp(desc.Left + desc.Width, 0, static_cast<int>(size.cx)),
                       std::clamp(desc.Top + desc.Height, 0, static_cast<int>(size.cy))};
    // What a frame that says so covers comes back after it; after the last
    // nothing follows.
    std::vector<uint32_t> under;
    const bool restores = control.DisposalMode == DISPOSE_PREVIOUS && !last && area.RowBytes() > 0;
    if (restores) under = KeepArea(*screen, area);
    const GifDrawn drawn = DrawGifImage(gif.get(), control, area, *screen, source);
    if (source.Stopped()) return false;
    // A frame without data is not shown; one whose data fails partway shows
    // the rows it has. Either is the last: what follows it cannot be found.
    if (drawn == GifDrawn::kNothing) break;
    frames.push_back(GifFrame{screen, GifDelayMs(control.DelayTime)});
    if (drawn != GifDrawn::kWhole || last) break;
    std::shared_ptr<BitmapObj> next = GifScreen(size, screen.get());
    if (!next) break;
    if (restores) {
      RestoreArea(*next, area, under);
    } else if (control.DisposalMode == DISPOSE_BACKGROUND) {
      // Cleared to nothing, as the screen was before the first frame.
      GifPixels to(*next);
      for (int y = area.top; y < area.bottom; ++y) std::memset(to.Row(y) + area.left, 0, area.RowBytes());
    }
    screen = std::move(next);
    control = plain;
  }
  return !frames.empty();
}

}  // namespace velmar::gdi::detail
