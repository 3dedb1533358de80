// CImage over a bitmap of the drawing library.
#include "platform/gdi/image.h"

#include "platform/gdi/gdi_internal.h"

using namespace velmar::gdi::detail;

namespace {

// Pairs GetDC with ReleaseDC on each way out of a drawing method. For an image without a bitmap dc
// is null and the release does nothing. It keeps a reference, so the image must outlive it.
struct TempDc {
  explicit TempDc(const CImage& image) : image(image), dc(image.GetDC()) {}
  ~TempDc() { image.ReleaseDC(); }
  const CImage& image;
  HDC dc;
};

}  // namespace

CImage::~CImage() { Destroy(); }

// The old picture is dropped first, so a failed call leaves the image empty, not unchanged.
BOOL CImage::Create(int width, int height, int bpp, DWORD flags) {
  Destroy();
  if (height < 0) height = -height;  // top-down or bottom-up: rows are always stored top-down here
  // 32 bits without an alpha channel keep the fourth byte but draw opaque.
  auto b = NewBitmap(width, height, (bpp == 32 && (flags & createAlphaChannel)) ? 32 : 24);
  if (!b) return FALSE;
  // Depths other than 32 become 24: asking for 8 or 16 makes GetBPP answer 24. Asking for 32
  // without the alpha flag still answers 32, so GetBPP does not tell whether the image blends.
  b->bpp = bpp == 32 ? 32 : 24;
  bitmap_ = static_cast<HBITMAP>(Register(b));
  return TRUE;
}

// The order matters: GDI does not delete a bitmap that is still selected into a DC, so the DC goes
// first. A DC handed out by GetDC is dead afterwards, however many releases are due. Calling this
// on an empty image is harmless.
void CImage::Destroy() {
  if (dc_) {
    ::SelectObject(dc_, oldBitmap_);
    ::DeleteDC(dc_);
    dc_ = nullptr;
    dcRefs_ = 0;
  }
  if (bitmap_) ::DeleteObject(bitmap_);
  bitmap_ = nullptr;
  transparent_ = -1;
}

// As in Create, the old picture is gone even when the new file cannot be read.
HRESULT CImage::Load(LPCWSTR path) {
  Destroy();
  auto b = LoadBitmapFile(PathFromWide(path));
  if (!b) return E_FAIL;
  bitmap_ = static_cast<HBITMAP>(Register(b));
  return S_OK;
}

HRESULT CImage::Save(LPCWSTR path) const {
  auto b = LookupBitmap(bitmap_);
  if (!b || !path) return E_FAIL;
  return SaveBitmapFile(*b, PathFromWide(path)) ? S_OK : E_FAIL;
}

// The image takes ownership: Destroy will delete the handle. It must not be the handle already
// held, as that one is deleted before the assignment.
void CImage::Attach(HBITMAP bitmap) {
  Destroy();
  bitmap_ = bitmap;
}

// Ownership passes to the caller. The shared DC is taken down first, so the handle comes back
// selected nowhere, and the transparent colour is forgotten with the picture.
HBITMAP CImage::Detach() {
  if (dc_) {
    ::SelectObject(dc_, oldBitmap_);
    ::DeleteDC(dc_);
    dc_ = nullptr;
    dcRefs_ = 0;
  }
  HBITMAP b = bitmap_;
  bitmap_ = nullptr;
  transparent_ = -1;
  return b;
}

int CImage::GetWidth() const {
  auto b = LookupBitmap(bitmap_);
  return b ? b->width() : 0;
}

int CImage::GetHeight() const {
  auto b = LookupBitmap(bitmap_);
  return b ? b->height() : 0;
}

int CImage::GetBPP() const {
  auto b = LookupBitmap(bitmap_);
  return b ? b->bpp : 0;
}

// A step in bytes: row y starts at GetBits() + y * GetPitch(), and with 4 bytes per pixel a
// 100-pixel row takes at least 400 bytes, even when GetBPP is 24.
int CImage::GetPitch() const {
  auto b = LookupBitmap(bitmap_);
  return b ? b->stride() : 0;
}

void* CImage::GetBits() {
  auto b = LookupBitmap(bitmap_);
  if (!b) return nullptr;
  // Completes drawing cairo still has pending, so that the memory returned is up to date.
  cairo_surface_flush(b->WritableSurface());
  return b->WritableData();
}

// Only for reading: the pixels of a picture file stay shared.
const void* CImage::GetBits() const {
  auto b = LookupBitmap(bitmap_);
  if (!b) return nullptr;
  cairo_surface_flush(b->surface());
  return b->data();
}

// Outside the picture the answer is CLR_INVALID. Images with alpha hold premultiplied colour and
// it is returned as stored: white at alpha 128 reads as RGB(128, 128, 128).
COLORREF CImage::GetPixel(int x, int y) const {
  auto b = LookupBitmap(bitmap_);
  if (!b || x < 0 || y < 0 || x >= b->width() || y >= b->height()) return CLR_INVALID;
  cairo_surface_flush(b->surface());
  // The row offset is added in bytes before the cast; x then counts whole 32-bit pixels. The word
  // 0xFF112233 gives red 0x11, green 0x22 and blue 0x33.
  uint32_t p = reinterpret_cast<const uint32_t*>(b->data() + static_cast<size_t>(y) * b->stride())[x];
  return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
}

// Points outside are ignored. The pixel is written with alpha 0xff, so it becomes opaque even in
// an image with alpha, and the colour needs no premultiplying.
void CImage::SetPixel(int x, int y, COLORREF color) {
  auto b = LookupBitmap(bitmap_);
  if (!b || x < 0 || y < 0 || x >= b->width() || y >= b->height()) return;
  cairo_surface_flush(b->WritableSurface());
  uint32_t* p = reinterpret_cast<uint32_t*>(b->WritableData() + static_cast<size_t>(y) * b->stride()) + x;
  *p = 0xff000000u | uint32_t(GetRValue(color)) << 16 | uint32_t(GetGValue(color)) << 8 | GetBValue(color);
  // Cairo has to be told of pixels changed directly in memory, or it may go on using what it had
  // cached.
  cairo_surface_mark_dirty(b->surface());
}

LONG CImage::SetTransparentColor(LONG color) {
  LONG old = transparent_;
  // -1 stands for no colour. CLR_INVALID is 0xFFFFFFFF, the same bits as a LONG of -1, so the old
  // value returned can be passed back to restore it.
  transparent_ = (static_cast<COLORREF>(color) == CLR_INVALID) ? -1 : color;
  return old;
}

// The DC is made on first use and counted, which is why its fields are mutable. An empty image
// gives null and counts nothing.
HDC CImage::GetDC() const {
  if (!bitmap_) return nullptr;
  if (!dc_) {
    dc_ = ::CreateCompatibleDC(nullptr);
    oldBitmap_ = ::SelectObject(dc_, bitmap_);
  }
  ++dcRefs_;
  return dc_;
}

void CImage::ReleaseDC() const {
  // After two GetDC calls the count is 2: the first release lowers it to 1 and returns, the second
  // reaches 0 and deletes the DC. A release with no DC does nothing.
  if (!dc_ || --dcRefs_ > 0) return;
  ::SelectObject(dc_, oldBitmap_);
  ::DeleteDC(dc_);
  dc_ = nullptr;
  dcRefs_ = 0;
}

BOOL CImage::Draw(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh) const {
  auto b = LookupBitmap(bitmap_);
  if (!b) return FALSE;
  TempDc src(*this);
  // The transparent colour wins over alpha: an image that has both is drawn by colour key, without
  // blending.
  if (transparent_ != -1) return ::TransparentBlt(dc, x, y, w, h, src.dc, sx, sy, sw, sh, static_cast<UINT>(transparent_));
  // The constant alpha of 0xff leaves the blending to each pixel's own alpha.
  if (b->hasAlpha()) return ::AlphaBlend(dc, x, y, w, h, src.dc, sx, sy, sw, sh, BLENDFUNCTION{AC_SRC_OVER, 0, 0xff, AC_SRC_ALPHA});
  return ::StretchBlt(dc, x, y, w, h, src.dc, sx, sy, sw, sh, SRCCOPY);
}

BOOL CImage::Draw(HDC dc, const RECT& d, const RECT& s) const {
  // The right and bottom edges are exclusive, so {10, 10, 110, 60} is 100 wide and 50 high.
  return Draw(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, s.top, s.right - s.left, s.bottom - s.top);
}

BOOL CImage::Draw(HDC dc, const RECT& d) const {
  return Draw(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, 0, 0, GetWidth(), GetHeight());
}

BOOL CImage::Draw(HDC dc, int x, int y, int w, int h) const { return Draw(dc, x, y, w, h, 0, 0, GetWidth(), GetHeight()); }

BOOL CImage::Draw(HDC dc, int x, int y) const { return Draw(dc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight()); }

BOOL CImage::BitBlt(HDC dc, int x, int y, DWORD rop) const { return BitBlt(dc, x, y, GetWidth(), GetHeight(), 0, 0, rop); }

// Copies without scaling and ignores both alpha and the transparent colour. The leading :: below
// is needed, since a plain BitBlt would name this class's own methods.
BOOL CImage::BitBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, DWORD rop) const {
  if (!bitmap_) return FALSE;
  TempDc src(*this);
  return ::BitBlt(dc, x, y, w, h, src.dc, sx, sy, rop);
}

BOOL CImage::StretchBlt(HDC dc, int x, int y, int w, int h, DWORD rop) const {
  return StretchBlt(dc, x, y, w, h, 0, 0, GetWidth(), GetHeight(), rop);
}

BOOL CImage::StretchBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop) const {
  if (!bitmap_) return FALSE;
  TempDc src(*this);
  return ::StretchBlt(dc, x, y, w, h, src.dc, sx, sy, sw, sh, rop);
}

BOOL CImage::StretchBlt(HDC dc, const RECT& d, DWORD rop) const {
  return StretchBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, rop);
}

BOOL CImage::AlphaBlend(HDC dc, int x, int y, BYTE alpha, BYTE op) const {
  return AlphaBlend(dc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight(), alpha, op);
}

BOOL CImage::AlphaBlend(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, BYTE alpha, BYTE op) const {
  auto b = LookupBitmap(bitmap_);
  if (!b) return FALSE;
  TempDc src(*this);
  // AC_SRC_ALPHA is set only for images with alpha, where both alphas multiply: a pixel of 128
  // under a constant 128 counts as about 64. Other images fade by the constant alone.
  BLENDFUNCTION f{op, 0, alpha, static_cast<BYTE>(b->hasAlpha() ? AC_SRC_ALPHA : 0)};
  return ::AlphaBlend(dc, x, y, w, h, src.dc, sx, sy, sw, sh, f);
}

BOOL CImage::TransparentBlt(HDC dc, int x, int y, int w, int h, UINT transparent) const {
  return TransparentBlt(dc, x, y, w, h, 0, 0, GetWidth(), GetHeight(), transparent);
}

BOOL CImage::TransparentBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, UINT transparent) const {
  if (!bitmap_) return FALSE;
  // Without a colour argument the one from SetTransparentColor is used; when that is unset too,
  // the picture is copied whole by StretchBlt.
  if (transparent == CLR_INVALID) transparent = transparent_ == -1 ? CLR_INVALID : static_cast<UINT>(transparent_);
  TempDc src(*this);
  if (transparent == CLR_INVALID) return ::StretchBlt(dc, x, y, w, h, src.dc, sx, sy, sw, sh, SRCCOPY);
  return ::TransparentBlt(dc, x, y, w, h, src.dc, sx, sy, sw, sh, transparent);
}
