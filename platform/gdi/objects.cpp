// Pens, brushes, fonts, bitmaps: creation, the handle registry, stock objects
// and system colours.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi_internal.h"

namespace velmar::gdi::detail {

namespace {

// Holds pens, brushes, fonts and bitmaps as shared objects in a registry keyed by address, which
// is also the handle. Creation functions build an object and pass it to Register; users get shared
// ownership through Lookup, so DeleteObject only drops the registry's share. Stock objects are
// made on first request and marked so that deletion leaves them alone. Bitmaps may share pixels or
// wait to be realized, and WritableSurface gives them pixels of their own before drawing. Bitmap
// resources are a separate table from id to file name, which LoadImageW consults.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// Not freed at exit, so static destructors elsewhere can still delete their objects.
std::unordered_map<void*, std::shared_ptr<Object>>& Registry() {
  static auto* r = new std::unordered_map<void*, std::shared_ptr<Object>>();
  return *r;
}

}  // namespace

BrushObj::~BrushObj() {
  if (pattern) cairo_surface_destroy(pattern);
}
FontObj::~FontObj() {
  if (desc) pango_font_description_free(desc);
}
BitmapObj::~BitmapObj() {
  if (surface_) cairo_surface_destroy(surface_);
}

// Takes over the caller's reference to the surface and cancels pending pixels. Passing shared as
// true makes WritableSurface copy before the first write. The lock is taken here, so callers must
// not hold realizeLock_.
void BitmapObj::SetSurface(cairo_surface_t* surface, bool shared) {
  std::lock_guard<std::mutex> g(realizeLock_);
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = surface;
  shared_ = shared;
  pendingPixels_.reset();
  pending_ = false;
}

// Records where the pixels will come from without creating a surface; surface_ stays null until
// Realize runs.
void BitmapObj::SetPending(std::shared_ptr<PendingPixels> pixels, int width, int height, bool alpha) {
  std::lock_guard<std::mutex> g(realizeLock_);
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  shared_ = false;
  pendingPixels_ = std::move(pixels);
  pendingWidth_ = width;
  pendingHeight_ = height;
  pendingAlpha_ = alpha;
  pending_ = true;
}

void BitmapObj::Realize() const {
  // Fast path without the lock. The acquire pairs with the release store below: a thread that
  // reads false here also sees the finished surface_.
  if (!pending_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> g(realizeLock_);
  // Another thread may have realized the bitmap while this one waited for the lock.
  if (!pendingPixels_) return;
  surface_ = pendingPixels_->NewReader();
  // The reader's pixels belong to the source, so they are marked shared and get copied before any
  // write.
  shared_ = true;
  pendingPixels_.reset();
  // Must come last: once this is false, other threads use surface_ without locking.
  pending_.store(false, std::memory_order_release);
}

// Copy on write: the first call on a shared bitmap replaces its surface with a private copy, and
// later calls return that one directly. Surface or data pointers fetched earlier may be dangling
// afterwards, so fetch them again.
cairo_surface_t* BitmapObj::WritableSurface() {
  Realize();
  if (!shared_) return surface_;
  const int h = height();
  cairo_surface_t* own = cairo_image_surface_create(cairo_image_surface_get_format(surface_), width(), h);
  // Writing into the shared pixels would change every bitmap of the file.
  if (cairo_surface_status(own) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
  cairo_surface_flush(own);
  const int ownStride = cairo_image_surface_get_stride(own);
  // The strides may differ, so rows are copied one at a time, and the smaller stride keeps both
  // the read and the write inside their row.
  for (int y = 0; y < h; ++y)
    std::memcpy(cairo_image_surface_get_data(own) + static_cast<size_t>(y) * ownStride,
                data() + static_cast<size_t>(y) * stride(), static_cast<size_t>(std::min(ownStride, stride())));
  cairo_surface_mark_dirty(own);
  // Only now may the shared surface be released, since the loop above was still reading from it.
  SetSurface(own, false);
  return surface_;
}

// Accepts null and returns null, so a failed NewBitmap can be passed straight in.
HGDIOBJ Register(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  // Taken before the move below empties the pointer.
  void* h = object.get();
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry()[h] = std::move(object);
  return h;
}

// The caller's share keeps the object alive even if DeleteObject runs meanwhile. An unknown handle
// is only compared as a key, not dereferenced.
std::shared_ptr<Object> Lookup(HGDIOBJ handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(handle);
  return it == Registry().end() ? nullptr : it->second;
}

std::shared_ptr<BitmapObj> NewBitmap(int width, int height, int bpp) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  auto b = std::make_shared<BitmapObj>();
  // Any depth other than 32 becomes 24, stored as RGB24 without alpha.
  b->bpp = bpp == 32 ? 32 : 24;
  b->SetSurface(cairo_image_surface_create(b->bpp == 32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height),
                false);
  // cairo reports failure through an error surface rather than null. The bitmap already owns it
  // and frees it on return.
  if (cairo_surface_status(b->surface()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return b;
}

std::shared_ptr<FontObj> NewFont(const LOGFONTW& lf) {
  auto f = std::make_shared<FontObj>();
  f->lf = lf;
  // Forces a terminator, so a caller's unterminated face name cannot be read past the array.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  f->desc = FontDescription(f->lf);
  return f;
}

// Creates each stock object once and returns the same one after that. Besides the standard indexes
// it serves -1 and, from 1000 to 1030, one brush for each system colour: 1013 is a brush in
// GetSysColor(13). Other indexes give null and are not cached.
std::shared_ptr<Object> Stock(int index) {
  static std::mutex m;
  static std::map<int, std::shared_ptr<Object>>* table = new std::map<int, std::shared_ptr<Object>>();
  std::lock_guard<std::mutex> lock(m);
  auto it = table->find(index);
  if (it != table->end()) return it->second;
  std::shared_ptr<Object> o;
  auto brush = [](UINT style, COLORREF c) {
    auto b = std::make_shared<BrushObj>();
    b->style = style;
    b->color = c;
    return b;
  };
  auto pen = [](UINT style, COLORREF c) {
    auto p = std::make_shared<PenObj>();
    p->style = style;
    p->color = c;
    return p;
  };
  auto font = [](LONG height, const char16_t* face) {
    // Zeroed, so the short face names copied below are already terminated.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::u16string f(face);
    std::copy(f.begin(), f.end(), lf.lfFaceName);
    return NewFont(lf);
  };
  switch (index) {
    case WHITE_BRUSH: o = brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = brush(BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: o = brush(BS_NULL, 0); break;
    case WHITE_PEN: o = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(PS_SOLID, 0); break;
    case NULL_PEN: o = pen(PS_NULL, 0); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: o = font(-13, u"Monospace"); break;
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: o = font(-13, u"Sans"); break;
    case DEFAULT_GUI_FONT: o = font(-11, u"Sans"); break;
    case -1: o = NewBitmap(1, 1, 24); break;  // the bitmap a new memory DC holds
    default:
      if (index >= 1000 && index < 1000 + 31) o = brush(BS_SOLID, GetSysColor(index - 1000));
      break;
  }
  if (!o) return nullptr;
  // Set before Register, so there is no moment when DeleteObject could find the object and remove
  // it.
  o->stock = true;
  Register(o);
  (*table)[index] = o;
  return o;
}

std::string PathFromWide(LPCWSTR path) {
  if (!path) return {};
  return velmar::ResolveProgramPath(velmar::Utf16ToUtf8(path));
}

namespace {
std::mutex& ResourceMutex() {
  static std::mutex m;
  return m;
}
std::map<UINT, std::string>& Resources() {
  static auto* r = new std::map<UINT, std::string>();
  return *r;
}
}  // namespace

// An unregistered id gives an empty string, on which LoadImageW fails.
std::string ResourceFile(UINT id) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  auto it = Resources().find(id);
  return it == Resources().end() ? std::string() : it->second;
}

}  // namespace velmar::gdi::detail

using namespace velmar::gdi::detail;

void velmar::gdi::RegisterBitmapResource(UINT id, const std::string& file) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  // Registering an id again replaces its file; bitmaps already loaded are not affected.
  Resources()[id] = file;
}

void velmar::gdi::UnregisterBitmapResource(UINT id) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  Resources().erase(id);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto p = std::make_shared<PenObj>();
  // Only the low four bits of the style are kept; flags above them are dropped. A width below 1
  // becomes 1, so a zero-width pen still draws.
  p->style = static_cast<UINT>(style) & 0x0f;
  p->width = width < 1 ? 1 : width;
  p->color = color & 0xffffff;
  return Register(p);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  b->color = color & 0xffffff;
  return Register(b);
}

// A null brush is the shared stock object, which DeleteObject leaves in place. For a pattern,
// lbHatch carries the bitmap handle. Every other style ends up as a solid brush in lbColor.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  if (brush->lbStyle == BS_NULL) return GetStockObject(NULL_BRUSH);
  if (brush->lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
  return CreateSolidBrush(brush->lbColor);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bmp = LookupBitmap(bitmap);
  if (!bmp) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_PATTERN;
  // The brush owns this surface, and ~BrushObj destroys it. RGB24 means the pattern carries no
  // transparency.
  b->pattern = CopyRect(*bmp, 0, 0, bmp->width(), bmp->height(), CAIRO_FORMAT_RGB24);
  return Register(b);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return nullptr;
  return Register(NewFont(*font));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) {
    // Longer names are cut to leave room for the terminator: with an LF_FACESIZE of 32, a name of
    // 40 units keeps 31, and the zeroed lf supplies the end.
    size_t n = std::min<size_t>(velmar::WLen(face), LF_FACESIZE - 1);
    std::copy(face, face + n, lf.lfFaceName);
  }
  return CreateFontIndirectW(&lf);
}

HGDIOBJ GetStockObject(int index) {
  auto o = Stock(index);
  // The bare pointer stays valid because the stock table and the registry both keep a share.
  return o ? o.get() : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!object) return FALSE;
  std::shared_ptr<Object> doomed;  // released outside the lock
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(object);
    if (it == Registry().end()) return FALSE;
    // Deleting a stock object succeeds without doing anything, so callers need not know which
    // handles are stock.
    if (it->second->stock) return TRUE;
    doomed = std::move(it->second);
    Registry().erase(it);
  }
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
  if (auto o = Lookup(object)) return o->type;
  // Device contexts are not in this registry, so they are tried second.
  if (auto dc = LookupDc(static_cast<HDC>(object))) return dc->memory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
  auto o = Lookup(object);
  if (!o) return 0;
  // Shared ending of all cases: with no buffer it returns the size needed, with one too small it
  // returns 0 and writes nothing, otherwise it copies the record and returns its size.
  auto give = [&](const void* rec, int n) {
    if (!out) return n;
    if (size < n) return 0;
    std::memcpy(out, rec, static_cast<size_t>(n));
    return n;
  };
  switch (o->type) {
    case OBJ_PEN: {
      auto& p = static_cast<PenObj&>(*o);
      LOGPEN lp{p.style, {p.width, 0}, p.color};
      return give(&lp, sizeof lp);
    }
    case OBJ_BRUSH: {
      auto& b = static_cast<BrushObj&>(*o);
      LOGBRUSH lb{b.style, b.color, 0};
      return give(&lb, sizeof lb);
    }
    case OBJ_FONT:
      return give(&static_cast<FontObj&>(*o).lf, sizeof(LOGFONTW));
    case OBJ_BITMAP: {
      auto& b = static_cast<BitmapObj&>(*o);
      // Brings the pixels up to date before a pointer to them may be handed out.
      cairo_surface_flush(b.surface());
      // A picture file's shared pixels are no one's to write: a bitmap
      // loaded from a file reports no bits, as a device-dependent bitmap
      // does on Windows.
      void* bits = b.Shared() ? nullptr : b.WritableData();
      BITMAP bm{0, b.width(), b.height(), b.stride(), 1, static_cast<WORD>(b.bpp), bits};
      return give(&bm, sizeof bm);
    }
    default:
      return 0;
  }
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (planes != 1 || (bitCount != 24 && bitCount != 32)) return nullptr;
  auto b = NewBitmap(width, height, static_cast<int>(bitCount));
  if (!b) return nullptr;
  if (bits) {
    const auto* src = static_cast<const unsigned char*>(bits);
    // 24-bit source rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and is
    // rounded up to 16. NewBitmap has already limited the width, so this cannot overflow.
    int srcStride = bitCount == 32 ? width * 4 : ((width * 3 + 3) & ~3);
    unsigned char* dst = b->WritableData();
    for (int y = 0; y < height; ++y) {
      const unsigned char* s = src + static_cast<size_t>(y) * srcStride;
      uint32_t* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * b->stride());
      for (int x = 0; x < width; ++x) {
        if (bitCount == 32) {
          d[x] = uint32_t(s[x * 4]) | uint32_t(s[x * 4 + 1]) << 8 | uint32_t(s[x * 4 + 2]) << 16 |
                 uint32_t(s[x * 4 + 3]) << 24;
        } else {
          // Source bytes come as blue, green, red: 0x10, 0x20, 0x30 become 0xff302010. The 32-bit
          // case above takes its fourth byte as alpha.
          d[x] = 0xff000000u | uint32_t(s[x * 3]) | uint32_t(s[x * 3 + 1]) << 8 | uint32_t(s[x * 3 + 2]) << 16;
        }
      }
    }
    cairo_surface_mark_dirty(b->surface());
  }
  return Register(b);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!LookupDc(dc)) return nullptr;
  // The DC only has to exist; the depth is 24 whatever it is.
  return Register(NewBitmap(width, height, 24));
}

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name || type != IMAGE_BITMAP) return nullptr;
  std::string file;
  if (IS_INTRESOURCE(name)) {
    file = ResourceFile(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
  } else if (flags & LR_LOADFROMFILE) {
    file = PathFromWide(name);
  }
  if (file.empty()) return nullptr;
  auto b = LoadBitmapFile(file);
  if (!b) return nullptr;
  // A size of 0 keeps the file's own, for each side separately. A 50 x 20 image loaded with cx 100
  // and cy 0 becomes 100 x 20, stretched without keeping its proportions.
  if ((cx > 0 && cx != b->width()) || (cy > 0 && cy != b->height())) {
    auto scaled = NewBitmap(cx > 0 ? cx : b->width(), cy > 0 ? cy : b->height(), b->bpp);
    if (!scaled) return nullptr;
    cairo_t* cr = cairo_create(scaled->WritableSurface());
    // The scale must be set before the source: cairo fixes a source's placement with the
    // transformation in force when it is set.
    cairo_scale(cr, double(scaled->width()) / b->width(), double(scaled->height()) / b->height());
    cairo_set_source_surface(cr, b->surface(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    b = scaled;
  }
  return Register(b);
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  // File names are refused here; only resource ids go on to LoadImageW.
  if (!IS_INTRESOURCE(name)) return nullptr;
  return static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, 0));
}

DWORD GetSysColor(int index) {
  // The look of the classic blue desktop theme the skins were drawn against.
  static const COLORREF colors[31] = {
      RGB(212, 208, 200), RGB(0, 78, 152),    RGB(0, 84, 227),    RGB(122, 150, 223),
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(49, 106, 197),  RGB(255, 255, 255), RGB(236, 233, 216),
      RGB(172, 168, 153), RGB(172, 168, 153), RGB(0, 0, 0),       RGB(216, 228, 248),
      RGB(255, 255, 255), RGB(113, 111, 100), RGB(241, 239, 226), RGB(0, 0, 0),
      RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(61, 149, 255),
      RGB(157, 185, 235), RGB(49, 106, 197),  RGB(236, 233, 216)};
  // The table has 31 entries, 0 to 30. GetSysColorBrush and Stock repeat this limit, so all three
  // must change together.
  if (index < 0 || index > 30) return 0;
  return colors[index];
}

HBRUSH GetSysColorBrush(int index) {
  // Without this check an index of -1000 would reach stock object 0 instead of failing. The brush
  // returned is a stock object, so DeleteObject does not remove it.
  if (index < 0 || index > 30) return nullptr;
  return GetStockObject(1000 + index);
}
