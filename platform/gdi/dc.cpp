// Device contexts: state, selection, save and restore, pixels, and the
// cairo context every drawing call works through.
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/surface.h"

namespace velmar::gdi::detail {

namespace {

// Guards the handle map only, not the fields of a Dc. LookupDc, RegisterDc and DeleteDC hold it
// just long enough to touch the map.
std::mutex& DcMutex() {
  static std::mutex m;
  return m;
}
// Maps a handle to the Dc that owns its state; callers must hold DcMutex. The map is allocated
// once and never deleted, so handles still resolve while other static objects are being destroyed
// at exit.
std::unordered_map<void*, std::shared_ptr<Dc>>& Dcs() {
  static auto* r = new std::unordered_map<void*, std::shared_ptr<Dc>>();
  return *r;
}

cairo_region_t* CopyRegion(const cairo_region_t* r) { return r ? cairo_region_copy(r) : nullptr; }

}  // namespace

// The casts are unchecked, so each stock index must name an object of the type it is cast to.
// Index -1 lies outside the public stock constants and supplies the bitmap a new DC holds until
// another is selected.
void InitDefaults(Dc& dc) {
  dc.s.pen = std::static_pointer_cast<PenObj>(Stock(BLACK_PEN));
  dc.s.brush = std::static_pointer_cast<BrushObj>(Stock(WHITE_BRUSH));
  dc.s.font = std::static_pointer_cast<FontObj>(Stock(SYSTEM_FONT));
  dc.s.bitmap = std::static_pointer_cast<BitmapObj>(Stock(-1));
}

// The clip is duplicated rather than shared because each state destroys its own region. SaveDC
// relies on this: changing the clip after a save must leave the saved one intact.
DcState::DcState(const DcState& o)
    : pen(o.pen), brush(o.brush), font(o.font), bitmap(o.bitmap), textColor(o.textColor), bkColor(o.bkColor),
      bkMode(o.bkMode), textAlign(o.textAlign), stretchMode(o.stretchMode), viewportOrg(o.viewportOrg),
      windowOrg(o.windowOrg), brushOrg(o.brushOrg), position(o.position), clip(CopyRegion(o.clip)) {}

// The new clip is copied before the old one is destroyed, and self-assignment returns early, so
// the source region is never freed while still needed.
DcState& DcState::operator=(const DcState& o) {
  if (this == &o) return *this;
  cairo_region_t* c = CopyRegion(o.clip);
  if (clip) cairo_region_destroy(clip);
  pen = o.pen;
  brush = o.brush;
  font = o.font;
  bitmap = o.bitmap;
  textColor = o.textColor;
  bkColor = o.bkColor;
  bkMode = o.bkMode;
  textAlign = o.textAlign;
  stretchMode = o.stretchMode;
  viewportOrg = o.viewportOrg;
  windowOrg = o.windowOrg;
  brushOrg = o.brushOrg;
  position = o.position;
  clip = c;
  return *this;
}

DcState::~DcState() {
  if (clip) cairo_region_destroy(clip);
}

// Returns a new region in surface coordinates that the caller must destroy. It is the whole target
// or page, cut by the visible rectangle and then by the selected clip. With neither a bitmap nor a
// printer it is empty, so nothing can be drawn.
cairo_region_t* Dc::EffectiveClip() const {
  BitmapObj* t = Target();
  if (!t && !printer) return cairo_region_create();
  cairo_rectangle_int_t all{0, 0, t ? t->width() : printer->width, t ? t->height() : printer->height};
  cairo_region_t* r = cairo_region_create_rectangle(&all);
  if (hasVisible) {
    cairo_rectangle_int_t v{visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top};
    // An inverted visible rectangle becomes an empty one, which clips everything away.
    if (v.width < 0) v.width = 0;
    if (v.height < 0) v.height = 0;
    cairo_region_intersect_rectangle(r, &v);
  }
  // The selected clip is relative to the DC origin, whereas `visible` is already in surface
  // coordinates, so only the clip is shifted. With origin.x 20 on a surface 60 wide, a clip
  // spanning 0..50 becomes 20..70 and is cut to 20..60. The shift is done on a copy, since the
  // state's own region must stay relative.
  if (s.clip) {
    cairo_region_t* c = cairo_region_copy(s.clip);
    cairo_region_translate(c, origin.x, origin.y);
    cairo_region_intersect(r, c);
    cairo_region_destroy(c);
  }
  return r;
}

// The returned shared_ptr keeps the Dc alive for the rest of the caller's work, even if DeleteDC
// removes the handle meanwhile. Null and unknown handles both give nullptr.
std::shared_ptr<Dc> LookupDc(HDC dc) {
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> lock(DcMutex());
  auto it = Dcs().find(dc);
  return it == Dcs().end() ? nullptr : it->second;
}

// The handle is the address of the Dc itself, read before the pointer is moved into the map. It is
// therefore unique for as long as the Dc exists.
HDC RegisterDc(std::shared_ptr<Dc> dc) {
  void* h = dc.get();
  std::lock_guard<std::mutex> lock(DcMutex());
  Dcs()[h] = std::move(dc);
  return h;
}

// Prepares a cairo context that is clipped and shifted for the DC. When there is no target or open
// page, or the clip is empty, it returns without creating a context, so callers must test the
// canvas before drawing, as FillDeviceRects does.
Canvas::Canvas(Dc& dc, bool antialias) {
  BitmapObj* t = dc.Target();
  // A printer draws only on an open page, in device units scaled to points.
  bool page = dc.printer && dc.printer->inPage && dc.printer->pdf;
  if (!t && !page) return;
  cairo_region_t* clip = dc.EffectiveClip();
  if (cairo_region_is_empty(clip)) {
    cairo_region_destroy(clip);
    return;
  }
  if (page) {
    surface_ = cairo_surface_reference(dc.printer->pdf);
    cr_ = cairo_create(surface_);
    // PDF surfaces measure in points, 72 to the inch. At 600 dpi, 600 device units scale to 72
    // points, so the rest of the code can work in device units.
    cairo_scale(cr_, 72.0 / dc.printer->dpi, 72.0 / dc.printer->dpi);
  } else {
    surface_ = cairo_surface_reference(t->WritableSurface());
    // Pixels may have been written directly through the data pointer, so cairo is told to drop
    // anything it has cached about them before drawing.
    cairo_surface_mark_dirty(surface_);
    cr_ = cairo_create(surface_);
  }
  // The clip is in surface coordinates, so it has to be applied before the translation below. All
  // rectangles go into one path because successive cairo_clip calls would intersect them instead
  // of uniting them.
  int n = cairo_region_num_rectangles(clip);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(clip, i, &r);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  }
  cairo_clip(cr_);
  cairo_region_destroy(clip);
  // From here on callers pass logical coordinates.
  cairo_translate(cr_, dc.OffsetX(), dc.OffsetY());
  cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// The context goes first, so that the flush afterwards completes all drawing into the pixels that
// GetPixel and the bitmap helpers read directly. The last call drops the reference taken in the
// constructor.
Canvas::~Canvas() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) {
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
  }
}

void SetSourceColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Returns false for a null brush, which tells the caller to paint nothing. A pattern brush without
// a pattern surface falls through to its plain colour.
bool SetSourceBrush(cairo_t* cr, const Dc& dc, const BrushObj& brush) {
  if (brush.style == BS_NULL) return false;
  if (brush.style == BS_PATTERN && brush.pattern) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(brush.pattern);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // Patterns are anchored at the brush origin in device coordinates.
    cairo_matrix_init_translate(&m, -(dc.origin.x + dc.s.brushOrg.x - dc.OffsetX()),
                                -(dc.origin.y + dc.s.brushOrg.y - dc.OffsetY()));
    // The matrix maps user space to pattern space, hence the negated offsets. With origin.x 10,
    // brushOrg.x 3 and OffsetX 15 the shift is +2: logical x -2, which is surface x 13, reads
    // pattern column 0. The tiling thus stays put when the viewport or window origin moves.
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, so the local one can go.
    cairo_pattern_destroy(p);
    return true;
  }
  SetSourceColor(cr, brush.color);
  return true;
}

// The rectangles are in the DC's logical coordinates, because the canvas has already applied the
// offsets. They are filled as one path, so overlapping areas are painted once. Empty or inverted
// rectangles are skipped.
void FillDeviceRects(Dc& dc, const std::vector<RECT>& rects, const BrushObj& brush) {
  Canvas c(dc);
  if (!c || !SetSourceBrush(c.cr(), dc, brush)) return;
  for (const RECT& r : rects) {
    if (r.right > r.left && r.bottom > r.top) cairo_rectangle(c.cr(), r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  cairo_fill(c.cr());
}

// Returns a new surface that the caller must destroy. Sizes below 1 are raised to 1, so the result
// always has at least one pixel. Parts of the rectangle outside the bitmap come out as zero
// pixels.
cairo_surface_t* CopyRect(BitmapObj& bitmap, int x, int y, int w, int h, cairo_format_t format) {
  cairo_surface_t* out = cairo_image_surface_create(format, w > 0 ? w : 1, h > 0 ? h : 1);
  cairo_surface_flush(bitmap.surface());
  cairo_t* cr = cairo_create(out);
  // SOURCE replaces the destination, alpha included; the default operator would blend instead.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, bitmap.surface(), -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

}  // namespace velmar::gdi::detail

using namespace velmar::gdi::detail;

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_shared<Dc>();
  InitDefaults(*dc);
  return RegisterDc(dc);
}

BOOL DeleteDC(HDC dc) {
  // Declared outside the locked block so that, if this is the last reference, the Dc is destroyed
  // after the mutex is released. Cleanup that came back to the handle map would otherwise
  // deadlock.
  std::shared_ptr<Dc> doomed;
  {
    std::lock_guard<std::mutex> lock(DcMutex());
    auto it = Dcs().find(dc);
    if (it == Dcs().end()) return FALSE;
    doomed = std::move(it->second);
    Dcs().erase(it);
  }
  return TRUE;
}

// Swaps the object into the slot for its type and returns the previous one, which callers normally
// select back when they are done. Null means that a handle was unknown or the object cannot be
// selected here.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = LookupDc(hdc);
  auto o = Lookup(object);
  if (!dc || !o) return nullptr;
  switch (o->type) {
    case OBJ_PEN: {
      HGDIOBJ old = dc->s.pen.get();
      dc->s.pen = std::static_pointer_cast<PenObj>(o);
      return old;
    }
    case OBJ_BRUSH: {
      HGDIOBJ old = dc->s.brush.get();
      dc->s.brush = std::static_pointer_cast<BrushObj>(o);
      return old;
    }
    case OBJ_FONT: {
      HGDIOBJ old = dc->s.font.get();
      dc->s.font = std::static_pointer_cast<FontObj>(o);
      return old;
    }
    case OBJ_BITMAP: {
      // Only memory DCs take a bitmap; a DC from CreateSurfaceDC stays bound to its surface.
      if (!dc->memory) return nullptr;
      HGDIOBJ old = dc->s.bitmap.get();
      dc->s.bitmap = std::static_pointer_cast<BitmapObj>(o);
      return old;
    }
    // Regions have no previous handle to return. The result is the region kind from SelectClipRgn
    // cast to a handle, so it must not be selected or deleted.
    case OBJ_REGION: {
      int kind = SelectClipRgn(hdc, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    default:
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->s.pen.get();
    case OBJ_BRUSH: return dc->s.brush.get();
    case OBJ_FONT: return dc->s.font.get();
    // A DC that is not a memory DC reports the surface it was created on, since its selected
    // bitmap is not what it draws to.
    case OBJ_BITMAP: return dc->memory ? static_cast<Object*>(dc->s.bitmap.get()) : dc->surface.get();
    default: return nullptr;
  }
}

// Pushes a full copy of the state and returns the new depth, which is the level number RestoreDC
// accepts. Zero means failure, so levels start at 1.
int SaveDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  int n = static_cast<int>(dc->saved.size());
  // Negative values count back from the newest save. With three saved states, -1 gives level 3 and
  // -3 gives level 1; 0 and -4 fall outside 1..3 and fail without changing anything.
  int level = saved < 0 ? n + saved + 1 : saved;
  if (level < 1 || level > n) return FALSE;
  dc->s = dc->saved[static_cast<size_t>(level - 1)];
  // Drops the restored level and everything saved after it. Restoring level 1 of three empties the
  // stack, so a level can be restored only once.
  dc->saved.resize(static_cast<size_t>(level - 1));
  return TRUE;
}

// Defines a setter that returns the old value and a matching getter; both return `Bad` for an
// unknown handle. Values are stored unchecked, so a field that needs validation gets its own
// function, as SetBkMode does.
#define DC_SETTER(Name, Field, Type, Bad)        \
  Type Set##Name(HDC hdc, Type value) {          \
    auto dc = LookupDc(hdc);                     \
    if (!dc) return Bad;                         \
    Type old = dc->s.Field;                      \
    dc->s.Field = value;                         \
    return old;                                  \
  }                                              \
  Type Get##Name(HDC hdc) {                      \
    auto dc = LookupDc(hdc);                     \
    return dc ? dc->s.Field : Bad;               \
  }

DC_SETTER(TextColor, textColor, COLORREF, CLR_INVALID)
DC_SETTER(BkColor, bkColor, COLORREF, CLR_INVALID)
DC_SETTER(TextAlign, textAlign, UINT, GDI_ERROR)
DC_SETTER(StretchBltMode, stretchMode, int, 0)
#undef DC_SETTER

int SetBkMode(HDC hdc, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->s.bkMode;
  dc->s.bkMode = mode;
  return old;
}

int GetBkMode(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->s.bkMode : 0;
}

namespace {
// Shared by the origin setters; the member pointer picks which point of the state changes. `old`
// may be null, and it is filled before the point is modified.
BOOL SetPoint(HDC hdc, POINT DcState::*field, int x, int y, bool relative, POINT* old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->s.*field;
  if (old) *old = p;
  if (relative) {
    p.x += x;
    p.y += y;
  } else {
    p = POINT{x, y};
  }
  return TRUE;
}
BOOL GetPoint(HDC hdc, POINT DcState::*field, POINT* out) {
  auto dc = LookupDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.*field;
  return TRUE;
}
}  // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DcState::viewportOrg, x, y, false, old); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  return SetPoint(dc, &DcState::viewportOrg, dx, dy, true, old);
}
BOOL GetViewportOrgEx(HDC dc, POINT* out) { return GetPoint(dc, &DcState::viewportOrg, out); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DcState::windowOrg, x, y, false, old); }
BOOL GetWindowOrgEx(HDC dc, POINT* out) { return GetPoint(dc, &DcState::windowOrg, out); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DcState::brushOrg, x, y, false, old); }

// Sizes come from the target bitmap if there is one, otherwise from the printer page, otherwise
// they are 0. Unlisted indexes also return 0, which for PHYSICALOFFSETX and PHYSICALOFFSETY means
// the drawable area starts at the corner of the sheet.
int GetDeviceCaps(HDC hdc, int index) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  BitmapObj* t = dc->Target();
  int w = t ? t->width() : dc->printer ? dc->printer->width : 0;
  int h = t ? t->height() : dc->printer ? dc->printer->height : 0;
  switch (index) {
    case HORZRES: case PHYSICALWIDTH: return w;
    case VERTRES: case PHYSICALHEIGHT: return h;
    // Millimetres, truncated: 1000 pixels at 96 dpi are 264.58 mm and report as 264.
    case HORZSIZE: return static_cast<int>(w * 25.4 / dc->dpi);
    case VERTSIZE: return static_cast<int>(h * 25.4 / dc->dpi);
    case LOGPIXELSX: case LOGPIXELSY: return dc->dpi;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
  }
}

namespace {
// Surface coordinates of a logical point, and whether drawing may touch it.
bool DevicePoint(Dc& dc, int x, int y, int& dx, int& dy) {
  // Both outputs are set even when the result is false. A true result also proves that they lie
  // inside the target bitmap, because EffectiveClip never extends past it; GetPixel and SetPixel
  // index memory on that basis.
  dx = x + static_cast<int>(dc.OffsetX());
  dy = y + static_cast<int>(dc.OffsetY());
  cairo_region_t* clip = dc.EffectiveClip();
  bool in = cairo_region_contains_point(clip, dx, dy);
  cairo_region_destroy(clip);
  return in;
}
}  // namespace

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  int dx, dy;
  if (!dc || !dc->Target() || !DevicePoint(*dc, x, y, dx, dy)) return CLR_INVALID;
  BitmapObj* t = dc->Target();
  // Pending cairo drawing must reach memory before the pixels are read directly.
  cairo_surface_flush(t->surface());
  // The stride is in bytes, so the row is found on the byte pointer before the cast, and dx then
  // counts whole pixels.
  uint32_t p = reinterpret_cast<const uint32_t*>(t->data() + static_cast<size_t>(dy) * t->stride())[dx];
  // Stored pixels have red in bits 16..23, while a COLORREF has it in the lowest byte: 0xff102030
  // becomes 0x00302010.
  return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = LookupDc(hdc);
  int dx, dy;
  if (!dc || !dc->Target() || !DevicePoint(*dc, x, y, dx, dy)) return CLR_INVALID;
  BitmapObj* t = dc->Target();
  // Direct writes need this order: flush cairo's pending work, change the memory, then mark the
  // surface dirty so that cairo notices the change.
  cairo_surface_flush(t->WritableSurface());
  uint32_t* p = reinterpret_cast<uint32_t*>(t->WritableData() + static_cast<size_t>(dy) * t->stride()) + dx;
  *p = 0xff000000u | uint32_t(GetRValue(color)) << 16 | uint32_t(GetGValue(color)) << 8 | GetBValue(color);
  cairo_surface_mark_dirty(t->surface());
  // The top byte is masked off, so a successful result can never equal CLR_INVALID. SetPixelV
  // depends on that to tell success from failure.
  return color & 0xffffff;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID; }

// ---------------------------------------------------------------- surface helpers

HBITMAP velmar::gdi::CreateSurfaceBitmap(int width, int height) { return Register(NewBitmap(width, height, 24)); }

// `origin` is where the DC's (0,0) lies on the surface. `visible` is in surface coordinates and is
// not moved by `origin`; when null, the whole bitmap can be drawn on. Returns null if the handle
// is not a bitmap.
HDC velmar::gdi::CreateSurfaceDC(HBITMAP surface, POINT origin, const RECT* visible) {
  auto bmp = LookupBitmap(surface);
  if (!bmp) return nullptr;
  auto dc = std::make_shared<Dc>();
  InitDefaults(*dc);
  // Makes SelectObject refuse other bitmaps for this DC.
  dc->memory = false;
  dc->surface = bmp;
  dc->origin = origin;
  if (visible) {
    dc->hasVisible = true;
    dc->visible = *visible;
  }
  return RegisterDc(dc);
}

bool velmar::gdi::SaveBitmapPng(HBITMAP bitmap, const std::string& path) {
  auto bmp = LookupBitmap(bitmap);
  if (!bmp) return false;
  cairo_surface_flush(bmp->surface());
  return cairo_surface_write_to_png(bmp->surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

SIZE velmar::gdi::BitmapSize(HBITMAP bitmap) {
  auto bmp = LookupBitmap(bitmap);
  if (!bmp) return SIZE{0, 0};
  return SIZE{bmp->width(), bmp->height()};
}

// The view is given the bitmap's own data pointer, and the reference held here ends on return. The
// caller must keep the bitmap alive while reading, and call again after further drawing so that it
// is flushed.
bool velmar::gdi::BitmapPixels(HBITMAP bitmap, PixelView* out) {
  auto bmp = LookupBitmap(bitmap);
  if (!bmp || !out) return false;
  cairo_surface_flush(bmp->surface());
  *out = PixelView{bmp->data(), bmp->width(), bmp->height(), bmp->stride(), bmp->hasAlpha()};
  return true;
}

namespace {
// Reads a stored pixel without a DC, so no origin or clip applies and the bounds are checked here.
// `out` and `alpha` are set only when it returns true.
bool RawPixel(HBITMAP bitmap, int x, int y, uint32_t& out, bool& alpha) {
  auto bmp = LookupBitmap(bitmap);
  if (!bmp || x < 0 || y < 0 || x >= bmp->width() || y >= bmp->height()) return false;
  cairo_surface_flush(bmp->surface());
  out = reinterpret_cast<const uint32_t*>(bmp->data() + static_cast<size_t>(y) * bmp->stride())[x];
  alpha = bmp->hasAlpha();
  return true;
}
}  // namespace

COLORREF velmar::gdi::BitmapPixel(HBITMAP bitmap, int x, int y) {
  uint32_t p;
  bool alpha;
  if (!RawPixel(bitmap, x, y, p, alpha)) return CLR_INVALID;
  // For bitmaps with alpha this is the premultiplied colour as stored.
  return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
}

int velmar::gdi::BitmapAlpha(HBITMAP bitmap, int x, int y) {
  uint32_t p;
  bool alpha;
  if (!RawPixel(bitmap, x, y, p, alpha)) return -1;
  // Without alpha the fourth byte carries no meaning, so the pixel counts as opaque. Failure is
  // -1, outside the 0..255 range of real values.
  return alpha ? static_cast<int>(p >> 24) : 255;
}
