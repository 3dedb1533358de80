// Animated pictures: the frames and display times of a GIF through
// gdk-pixbuf's animation, counted against the file's own blocks.
#include "platform/gdi/animation.h"

#include "platform/core/paths.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/pictureheader.h"

using namespace velmar::gdi::detail;

namespace velmar::gdi {

bool ReadGifTimings(const std::string& bytes, std::vector<int>& delaysCs, std::vector<size_t>* frameEnds) {
  delaysCs.clear();
  if (frameEnds) frameEnds->clear();
  std::vector<GifFrameBlock> frames;
  ReadGifFrames(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), frames);
  for (const GifFrameBlock& frame : frames) {
    if (!frame.complete) break;
    delaysCs.push_back(frame.delayCs);
    if (frameEnds) frameEnds->push_back(frame.end);
  }
  return !delaysCs.empty();
}

struct PictureFrames::Data {
  std::vector<std::shared_ptr<BitmapObj>> frames;
  std::vector<HBITMAP> handles;
  std::vector<int> delays;
  SIZE size{0, 0};

  ~Data() {
    for (HBITMAP h : handles) DeleteObject(h);
  }
  void Add(std::shared_ptr<BitmapObj> b, int delay) {
    frames.push_back(b);
    handles.push_back(static_cast<HBITMAP>(Register(b)));
    delays.push_back(delay);
  }
};

PictureFrames::PictureFrames() = default;
PictureFrames::~PictureFrames() = default;

void PictureFrames::Unload() { d_.reset(); }
bool PictureFrames::IsLoaded() const { return d_ != nullptr; }
int PictureFrames::FrameCount() const { return d_ ? static_cast<int>(d_->frames.size()) : 0; }
SIZE PictureFrames::Size() const { return d_ ? d_->size : SIZE{0, 0}; }

int PictureFrames::Delay(int frame) const {
  if (!d_ || frame < 0 || frame >= FrameCount()) return 0;
  return d_->delays[static_cast<size_t>(frame)];
}

HBITMAP PictureFrames::Frame(int frame) const {
  if (!d_ || frame < 0 || frame >= FrameCount()) return nullptr;
  return d_->handles[static_cast<size_t>(frame)];
}

bool PictureFrames::Load(LPCWSTR path) { return Load(PathFromWide(path)); }

namespace {

// The animation of these bytes, through a loader fed from memory.
GdkPixbufAnimation* AnimationOf(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* err = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &err);
  if (err) g_clear_error(&err);
  const bool closed = gdk_pixbuf_loader_close(loader, &err);
  if (err) g_clear_error(&err);
  GdkPixbufAnimation* anim = written && closed ? gdk_pixbuf_loader_get_animation(loader) : nullptr;
  if (anim) g_object_ref(anim);
  g_object_unref(loader);
  return anim;
}

}  // namespace

// The decoder adds up the display times of an animation's frames in a signed
// 32-bit count of milliseconds: the most frames, each of the longest time a
// GIF can give (65535 hundredths), stay within it.
static_assert(PictureFrames::kMaxFrames * 65535 * 10 < INT32_MAX);

bool PictureFrames::Load(const std::string& path) {
  d_.reset();
  // Read only from a regular file (a FIFO would hold the window for good),
  // and no larger than a picture within the bounds can be.
  constexpr uint64_t kMaxFileBytes = 4 * kMaxPicturePixels + (1 << 20);
  const BoundedRead read = ReadRegularFile(path, kMaxFileBytes);
  if (read.status != BoundedRead::kRead) return false;
  std::string bytes = read.bytes;
  const PictureHeader header =
      ReadPictureHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // A file that begins as a bounded kind is decoded only within the
  // bounds, its header read or not: a JPEG reader passes over bytes that
  // stop the walk, and would decode what the walk never counted.
  if (header.recognised && !WithinPictureBounds(header)) return false;
  std::vector<int> fileDelays;
  std::vector<size_t> frameEnds;
  const bool gif = ReadGifTimings(bytes, fileDelays, &frameEnds);
  // The decoder is handed the frames the walk followed and nothing after
  // them: it passes over a byte that starts no block, where the walk stops,
  // and would read every frame beyond, uncounted (3,298 frames of the
  // longest time overflowed its sum of times and ended the program; 80,000
  // tiny ones held it for half a minute). A GIF without one whole frame
  // shows nothing.
  const bool gifFile = bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0;
  if (gifFile && !gif) return false;
  if (gif) {
    // Every frame is decoded whole, as its descriptor declares it, and then
    // composed to the whole picture: too many of them for any bound, and
    // only the first is kept, the rest of the file never decoded.
    const int64_t count = static_cast<int64_t>(fileDelays.size());
    const int64_t composed = header.width * header.height * count;
    if (count > kMaxFrames || composed * 4 > kMaxFramesBytes ||
        header.allFramePixels + kComposeCost * composed > kMaxFramesWork) {
      frameEnds.resize(1);
      fileDelays.resize(1);
    }
    bytes.resize(frameEnds.back());
    bytes.push_back('\x3B');
  }

  GdkPixbufAnimation* anim = AnimationOf(bytes);
  if (!anim) return false;
  auto data = std::make_unique<Data>();
  data->size = SIZE{gdk_pixbuf_animation_get_width(anim), gdk_pixbuf_animation_get_height(anim)};
  if (!gif || fileDelays.size() < 2 || gdk_pixbuf_animation_is_static_image(anim)) {
    auto b = BitmapFromPixbuf(gdk_pixbuf_animation_get_static_image(anim));
    if (b) data->Add(b, 0);
  } else {
    // Walk the animation's clock frame by frame, each step exactly one display time.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal clock{0, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(anim, &clock);
    for (size_t i = 0; i < fileDelays.size(); ++i) {
      auto b = BitmapFromPixbuf(gdk_pixbuf_animation_iter_get_pixbuf(iter));
      if (!b) break;
      int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
      if (delay < 0) delay = fileDelays[i] > 0 ? fileDelays[i] * 10 : 100;
      data->Add(b, delay);
      g_time_val_add(&clock, static_cast<glong>(delay) * 1000);
      gdk_pixbuf_animation_iter_advance(iter, &clock);
    }
    g_object_unref(iter);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  g_object_unref(anim);
  if (data->frames.empty()) return false;
  d_ = std::move(data);
  return true;
}

bool PictureFrames::Draw(HDC dc, int frame, const RECT& dest) const {
  HBITMAP b = Frame(frame);
  if (!b) return false;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b);
  SIZE s = Size();
  auto bmp = LookupBitmap(b);
  BOOL ok;
  if (bmp && bmp->hasAlpha()) {
    ok = AlphaBlend(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, mem, 0, 0, s.cx, s.cy,
                    BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  } else {
    ok = StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, mem, 0, 0, s.cx, s.cy, SRCCOPY);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  return ok;
}

}  // namespace velmar::gdi
