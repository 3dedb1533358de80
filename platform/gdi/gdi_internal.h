#pragma once
// Inside the drawing library only: the objects behind the handles.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/filewrite.h"
#include "platform/gdi/gdi.h"

namespace velmar::gdi::detail {

struct Object {
  explicit Object(DWORD t) : type(t) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  DWORD type;
  bool stock = false;  // DeleteObject leaves stock objects alone
};

struct PenObj : Object {
  PenObj() : Object(OBJ_PEN) {}
  UINT style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct BitmapObj;

struct BrushObj : Object {
  BrushObj() : Object(OBJ_BRUSH) {}
  ~BrushObj() override;
  UINT style = BS_SOLID;
  COLORREF color = 0;
  cairo_surface_t* pattern = nullptr;  // BS_PATTERN: an owned copy
};

struct FontObj : Object {
  FontObj() : Object(OBJ_FONT) {}
  ~FontObj() override;
  LOGFONTW lf{};
  PangoFontDescription* desc = nullptr;
  // The font's metrics in pango units, asked of pango once (a list asks for
  // its line height at every layout).
  struct Metrics {
    int ascent = 0, descent = 0, averageWidth = 0;
  };
  std::once_flag metricsOnce;
  Metrics metrics;
};

// Pixels made at their first use: a picture file's, decoded when a bitmap
// of it is first drawn or looked at, then read by every bitmap of the file.
struct PendingPixels {
  virtual ~PendingPixels() = default;
  // A surface of its own over the shared pixels (a reference the caller
  // owns), decoding them at the first call.
  virtual cairo_surface_t* NewReader() = 0;
};

struct BitmapObj : Object {
  BitmapObj() : Object(OBJ_BITMAP) {}
  ~BitmapObj() override;
  // Colour depth reported to callers: 32 for ARGB32, and for RGB24 images made
  // as 32-bit without alpha; 24 otherwise.
  int bpp = 24;

  // The pixels for reading (drawing from the bitmap, looking at them):
  // ARGB32 when they carry alpha, else RGB24. Pixels still to be made are
  // made here; the size and the alpha are known before.
  cairo_surface_t* surface() const {
    Realize();
    return surface_;
  }
  const unsigned char* data() const { return cairo_image_surface_get_data(surface()); }
  int width() const { return pending_.load() ? pendingWidth_ : cairo_image_surface_get_width(surface_); }
  int height() const { return pending_.load() ? pendingHeight_ : cairo_image_surface_get_height(surface_); }
  int stride() const {
    return pending_.load() ? cairo_format_stride_for_width(pendingAlpha_ ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                           pendingWidth_)
                           : cairo_image_surface_get_stride(surface_);
  }
  bool hasAlpha() const {
    return pending_.load() ? pendingAlpha_ : cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_ARGB32;
  }

  // The pixels for changing them. The bitmaps of one picture file share its
  // decoded pixels (copy on write): a bitmap that shares them takes a copy
  // of its own here, before anything is written.
  cairo_surface_t* WritableSurface();
  unsigned char* WritableData() { return cairo_image_surface_get_data(WritableSurface()); }
  // True while the pixels are shared with other bitmaps (or still to be
  // made from a picture file).
  bool Shared() const { return shared_ || pending_.load(); }
  // Takes over `surface` (its reference); `shared`: other bitmaps read the
  // same pixels, so they are copied before the first change.
  void SetSurface(cairo_surface_t* surface, bool shared);
  // Pixels of this size and alpha, made by `pixels` at their first use.
  void SetPending(std::shared_ptr<PendingPixels> pixels, int width, int height, bool alpha);

 private:
  void Realize() const;

  mutable cairo_surface_t* surface_ = nullptr;
  mutable bool shared_ = false;
  mutable std::mutex realizeLock_;
  mutable std::shared_ptr<PendingPixels> pendingPixels_;
  mutable std::atomic<bool> pending_{false};
  int pendingWidth_ = 0, pendingHeight_ = 0;
  bool pendingAlpha_ = false;
};

struct RegionObj : Object {
  RegionObj() : Object(OBJ_REGION), region(cairo_region_create()) {}
  ~RegionObj() override { cairo_region_destroy(region); }
  cairo_region_t* region;
};

// Handle registry: a handle is the address of its object while it is registered.
HGDIOBJ Register(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> LookupAs(HGDIOBJ handle, DWORD type) {
  auto o = Lookup(handle);
  if (!o || o->type != type) return nullptr;
  return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<BitmapObj> LookupBitmap(HGDIOBJ h) { return LookupAs<BitmapObj>(h, OBJ_BITMAP); }
inline std::shared_ptr<RegionObj> LookupRegion(HGDIOBJ h) { return LookupAs<RegionObj>(h, OBJ_REGION); }

std::shared_ptr<BitmapObj> NewBitmap(int width, int height, int bpp);
std::shared_ptr<Object> Stock(int index);
std::shared_ptr<FontObj> NewFont(const LOGFONTW& lf);

struct DcState {
  std::shared_ptr<PenObj> pen;
  std::shared_ptr<BrushObj> brush;
  std::shared_ptr<FontObj> font;
  std::shared_ptr<BitmapObj> bitmap;  // memory DCs: the selected bitmap
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int stretchMode = BLACKONWHITE;
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  POINT brushOrg{0, 0};
  POINT position{0, 0};
  cairo_region_t* clip = nullptr;  // owned; DC device coordinates; null = no clip

  DcState() = default;
  DcState(const DcState& o);
  DcState& operator=(const DcState& o);
  ~DcState();
};

// A printer DC's document: PDF pages on a cairo surface that writes into a
// staged file.
struct Printer {
  ~Printer();
  std::string path;
  PrintedHook finished;
  int dpi = 600;
  int width = 0, height = 0;  // device units, as oriented now
  std::unique_ptr<velmar::StagedFile> file;
  cairo_surface_t* pdf = nullptr;
  bool writeFailed = false;
  int page = 0;
  bool inDoc = false;
  bool inPage = false;
  // Ends the surface and the staged file; the document is kept only when
  // `keep` and everything was written.
  bool Close(bool keep);
};

struct Dc {
  bool memory = true;
  int dpi = 96;
  std::shared_ptr<Printer> printer;  // printer DCs only
  // A surface DC draws into a fixed bitmap (a window's surface) with its own
  // origin and visible rectangle in surface coordinates.
  std::shared_ptr<BitmapObj> surface;
  POINT origin{0, 0};
  bool hasVisible = false;
  RECT visible{0, 0, 0, 0};
  DcState s;
  std::vector<DcState> saved;

  BitmapObj* Target() const { return memory ? s.bitmap.get() : surface.get(); }
  // Logical -> surface offset.
  double OffsetX() const { return origin.x + s.viewportOrg.x - s.windowOrg.x; }
  double OffsetY() const { return origin.y + s.viewportOrg.y - s.windowOrg.y; }
  // The region drawing may touch, in surface coordinates (caller destroys).
  cairo_region_t* EffectiveClip() const;
};

std::shared_ptr<Dc> LookupDc(HDC dc);
// The stock pen, brush, font and bitmap of a new DC.
void InitDefaults(Dc& dc);
HDC RegisterDc(std::shared_ptr<Dc> dc);

// A cairo context on the DC's target with the clip applied and the logical
// origin translated; null when the DC draws nothing.
class Canvas {
 public:
  explicit Canvas(Dc& dc, bool antialias = false);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() const { return cr_; }
  explicit operator bool() const { return cr_ != nullptr; }

 private:
  cairo_t* cr_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
};

void SetSourceColor(cairo_t* cr, COLORREF c);
// Sets the brush as the cairo source; false for a null brush.
bool SetSourceBrush(cairo_t* cr, const Dc& dc, const BrushObj& brush);
void FillDeviceRects(Dc& dc, const std::vector<RECT>& rects, const BrushObj& brush);

// The copy of a source rectangle for a blit (premultiplied surface as stored).
cairo_surface_t* CopyRect(BitmapObj& bitmap, int x, int y, int w, int h, cairo_format_t format);

// gdk-pixbuf bridge (pixbuf.cpp).
std::shared_ptr<BitmapObj> BitmapFromPixbuf(GdkPixbuf* pixbuf);
GdkPixbuf* PixbufFromBitmap(BitmapObj& bitmap);
std::shared_ptr<BitmapObj> LoadBitmapFile(const std::string& path);
bool SaveBitmapFile(BitmapObj& bitmap, const std::string& path);
std::string ResourceFile(UINT id);

// GIF frames (gifframes.cpp): up to `most` frames of the GIF in `bytes`,
// each composed to its logical screen (`size`) by its offsets, transparent
// colour and the disposal of the one before, with its display time. `most`
// counts the frames of the file: a frame without colours is passed over
// (the frames after it show); the frames before one without data stand,
// and a frame whose data fails partway is the last, its rows so far drawn.
// False when no frame shows, or once `stop` is set.
struct GifFrame {
  std::shared_ptr<BitmapObj> bitmap;
  int delayMs = 0;
};
bool DecodeGifFrames(const std::string& bytes, size_t most, const std::atomic<bool>* stop, std::vector<GifFrame>& frames,
                     SIZE& size);

// Text (text.cpp).
PangoContext* ThreadPangoContext();
PangoFontDescription* FontDescription(const LOGFONTW& lf);

std::string PathFromWide(LPCWSTR path);

}  // namespace velmar::gdi::detail
