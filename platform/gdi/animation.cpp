// Animated pictures: the frames and display times of a GIF, its blocks
// walked first and its frames decoded within the picture bounds; any other
// picture as one frame through gdk-pixbuf.
#include "platform/gdi/animation.h"

#include <algorithm>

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

// The picture in these bytes, through gdk-pixbuf's loader fed from memory.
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

bool PictureFrames::Load(const std::string& path, const std::atomic<bool>* stop) {
  d_.reset();
  // Read only from a regular file (a FIFO would hold the window for good),
  // and no larger than a picture within the bounds can be.
  BoundedRead read = ReadRegularFile(path, kMaxPictureFileBytes);
  if (read.status != BoundedRead::kRead) return false;
  std::string bytes = std::move(read.bytes);
  const PictureHeader header =
      ReadPictureHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // A file that begins as a bounded kind is decoded only within the
  // bounds, its header read or not: a JPEG reader passes over bytes that
  // stop the walk, and would decode what the walk never counted.
  if (header.recognised && !WithinPictureBounds(header)) return false;
  auto data = std::make_unique<Data>();
  const bool gifFile = bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0;
  if (gifFile) {
    std::vector<GifFrameBlock> walked;
    ReadGifFrames(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), walked);
    // The decoder is handed the frames the walk followed and nothing after
    // them: a byte that starts no block, or an empty frame, ends them, and
    // what follows is never decoded (80,000 tiny frames behind a stray byte
    // held the decoder before this one for half a minute). A GIF without
    // one whole frame shows nothing.
    const auto cut = std::find_if(walked.begin(), walked.end(), [](const GifFrameBlock& f) { return !f.complete; });
    walked.erase(cut, walked.end());
    if (walked.empty()) return false;
    // Every frame is decoded whole, as its descriptor declares it, and then
    // composed to the whole picture: too many of them for any bound, and
    // only the first is kept, the rest of the file never decoded. A frame
    // that is to be undone keeps what it covers meanwhile: the largest such
    // area is held beside the frames, and each is copied out and back.
    const int64_t count = static_cast<int64_t>(walked.size());
    const int64_t composed = header.width * header.height * count;
    const auto clipped = [](int64_t at, int64_t side, int64_t screen) {
      return std::clamp(at + side, int64_t{0}, screen) - std::min(at, screen);
    };
    int64_t undone = 0, undoneWork = 0;
    for (int64_t i = 0; i + 1 < count; ++i) {
      const GifFrameBlock& f = walked[static_cast<size_t>(i)];
      if (f.disposal != kGifRestorePrevious) continue;
      const int64_t covered = clipped(f.left, f.width, header.width) * clipped(f.top, f.height, header.height);
      undone = std::max(undone, covered);
      undoneWork += covered;
    }
    // Cut to one frame, that is the first with colours to show: the frames
    // before it, which show nothing, are passed over undecoded, as they are
    // in a whole animation (the first frame alone refused a GIF whose later
    // frames had colours). Without one, the first, which shows nothing.
    if (count > kMaxFrames || (composed + undone) * 4 > kMaxFramesBytes ||
        header.allFramePixels + kComposeCost * (composed + undoneWork) > kMaxFramesWork) {
      const auto shown = std::find_if(walked.begin(), walked.end(), [](const GifFrameBlock& f) { return f.colours; });
      walked.resize(shown == walked.end() ? 1 : static_cast<size_t>(shown - walked.begin()) + 1);
    }
    bytes.resize(walked.back().end);
    bytes.push_back('\x3B');
    std::vector<GifFrame> frames;
    SIZE size{0, 0};
    if (!DecodeGifFrames(bytes, walked.size(), stop, frames, size)) return false;
    data->size = size;
    // One frame is a still picture, without a time.
    for (const GifFrame& frame : frames) data->Add(frame.bitmap, frames.size() > 1 ? frame.delayMs : 0);
  } else {
    GdkPixbufAnimation* anim = AnimationOf(bytes);
    if (!anim) return false;
    data->size = SIZE{gdk_pixbuf_animation_get_width(anim), gdk_pixbuf_animation_get_height(anim)};
    if (auto b = BitmapFromPixbuf(gdk_pixbuf_animation_get_static_image(anim))) data->Add(b, 0);
    g_object_unref(anim);
  }
  if (data->frames.empty() || (stop && stop->load())) return false;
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
