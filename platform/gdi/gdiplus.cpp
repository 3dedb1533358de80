// The image, text and antialiased drawing interface, over the same bitmaps
// and DCs as the rest of the drawing library.
#include "platform/gdi/gdiplus.h"

#include <unistd.h>

#include <cmath>

#include "platform/core/utf.h"
#include "platform/gdi/gdi_internal.h"

using namespace velmar::gdi::detail;

namespace Gdiplus {

namespace {

// Cairo takes straight, not premultiplied, channels here and does the premultiplying itself, so
// the colour's bytes are only scaled to 0..1.
void SetArgb(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0);
}

// Text sizes are worked out at a fixed 96 pixels to the inch, whatever the DC's own dpi: 12 points
// give 12 * 96 / 72 = 16 pixels. UnitPixel and units without a case pass through unchanged.
double ToPixels(REAL size, Unit unit) {
  switch (unit) {
    case UnitPoint: return size * 96.0 / 72.0;
    case UnitInch: return size * 96.0;
    case UnitDocument: return size * 96.0 / 300.0;
    case UnitMillimeter: return size * 96.0 / 25.4;
    default: return size;
  }
}

// Returns a layout the caller must unref. The font's Native() must not be null, which DrawString
// and MeasureString check first. A negative length means the text runs to its terminator; null
// text gives an empty layout whatever the length.
PangoLayout* TextLayout(const WCHAR* text, INT length, const Font* font) {
  PangoLayout* layout = pango_layout_new(ThreadPangoContext());
  pango_layout_set_font_description(layout, static_cast<PangoFontDescription*>(font->Native()));
  std::u16string_view t = !text ? std::u16string_view() : length < 0 ? std::u16string_view(text, velmar::WLen(text))
                                                                    : std::u16string_view(text, static_cast<size_t>(length));
  std::string utf8 = velmar::Utf16ToUtf8(t);
  // Pango wants the length in UTF-8 bytes, which differs from the UTF-16 count outside ASCII, so
  // it is taken from the converted string.
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  // A font description holds weight and slant but no underline or strikeout, so those travel as
  // attributes. A new attribute covers the whole text unless its range is set. The layout takes
  // its own reference to the list, so ours is dropped.
  PangoAttrList* attrs = pango_attr_list_new();
  if (font->GetStyle() & FontStyleUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font->GetStyle() & FontStyleStrikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  return layout;
}

// Lays the text out in a rectangle as the format asks; returns where it starts.
void PlaceText(PangoLayout* layout, const RectF& box, const StringFormat* format, double& x, double& y) {
  // Stands in for a null format. It lives at function scope because format may point to it until
  // the end.
  StringFormat plain;
  if (!format) format = &plain;
  bool noWrap = format->GetFormatFlags() & StringFormatFlagsNoWrap;
  // A box without a width sets no limit on the lines and leaves the horizontal alignment to the
  // shift of x below.
  if (box.Width > 0) {
    pango_layout_set_width(layout, static_cast<int>(box.Width * PANGO_SCALE));
    if (!noWrap) pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    StringTrimming t = format->GetTrimming();
    if (t == StringTrimmingEllipsisCharacter || t == StringTrimmingEllipsisWord || t == StringTrimmingEllipsisPath) {
      pango_layout_set_ellipsize(layout, t == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
      // With a height, pango wraps until the box is full and puts the ellipsis on the last line
      // that fits. Without one, its default cuts each paragraph after its first line.
      if (!noWrap && box.Height > 0) pango_layout_set_height(layout, static_cast<int>(box.Height * PANGO_SCALE));
    }
    pango_layout_set_alignment(layout, format->GetAlignment() == StringAlignmentCenter ? PANGO_ALIGN_CENTER
                                       : format->GetAlignment() == StringAlignmentFar  ? PANGO_ALIGN_RIGHT
                                                                                       : PANGO_ALIGN_LEFT);
  }
  // Must come after the width, wrapping, ellipsis and height are set, since each of them can
  // change the extents.
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  double h = logical.height / double(PANGO_SCALE);
  x = box.X;
  y = box.Y;
  // With no width pango has nothing to align against, so x itself moves. Text 40 wide at X = 100
  // starts at 80 when centred and at 60 when aligned far.
  if (box.Width <= 0) {
    double w = logical.width / double(PANGO_SCALE);
    if (format->GetAlignment() == StringAlignmentCenter) x -= w / 2;
    else if (format->GetAlignment() == StringAlignmentFar) x -= w;
  }
  // Pango has no vertical alignment, so y is shifted here. Text 40 high in a box 100 high moves
  // down 30 when centred, 60 when far. Text higher than the box gives a negative shift: 120 in
  // 100, centred, starts 10 above the box.
  if (box.Height > 0) {
    if (format->GetLineAlignment() == StringAlignmentCenter) y += (box.Height - h) / 2;
    else if (format->GetLineAlignment() == StringAlignmentFar) y += box.Height - h;
  }
}

}  // namespace

// ---------------------------------------------------------------- fonts and formats

FontFamily::FontFamily(const WCHAR* name) : name_(name ? std::u16string(name, velmar::WLen(name)) : std::u16string()) {
  if (name_.empty()) status_ = InvalidParameter;
}

// Made at the first call and kept until the program ends, so the pointer can be held freely but
// must not be deleted.
const FontFamily* FontFamily::GenericSansSerif() {
  static const FontFamily* f = new FontFamily(u"Sans");
  return f;
}

// Size, style and unit have to be set in the initializer list, because Build reads them. A null
// family becomes an empty name, for which Build takes Sans.
Font::Font(const WCHAR* family, REAL size, INT style, Unit unit) : size_(size), style_(style), unit_(unit) {
  Build(family ? std::u16string(family, velmar::WLen(family)) : std::u16string());
}

Font::Font(const FontFamily* family, REAL size, INT style, Unit unit) : size_(size), style_(style), unit_(unit) {
  Build(family ? family->Name() : std::u16string());
}

// Takes a copy of the description, so this font does not depend on the handle living on. The DC is
// not used.
Font::Font(HDC, HFONT font) {
  auto f = LookupAs<FontObj>(font, OBJ_FONT);
  if (!f) {
    status_ = InvalidParameter;
    return;
  }
  family_.assign(f->lf.lfFaceName, velmar::WLen(f->lf.lfFaceName));
  unit_ = UnitPixel;
  // Pango sizes count in units of 1/PANGO_SCALE: 16384 is a size of 16.
  size_ = static_cast<REAL>(pango_font_description_get_size(f->desc) / double(PANGO_SCALE));
  // These flags drive underline and strikeout in TextLayout, while weight and slant are drawn from
  // the copied description. A weight just below FW_BOLD is therefore reported as not bold, though
  // the description keeps its own weight.
  style_ = (f->lf.lfWeight >= FW_BOLD ? FontStyleBold : 0) | (f->lf.lfItalic ? FontStyleItalic : 0) |
           (f->lf.lfUnderline ? FontStyleUnderline : 0) | (f->lf.lfStrikeOut ? FontStyleStrikeout : 0);
  desc_ = pango_font_description_copy(f->desc);
}

void Font::Build(const std::u16string& family) {
  family_ = family;
  // A size of zero or less only marks the font invalid. The description is still built, at 12
  // pixels, so Native() is set and the text methods, which test Native() and not the status, still
  // work with it.
  if (size_ <= 0) status_ = InvalidParameter;
  auto* d = pango_font_description_new();
  std::string name = family.empty() ? "Sans" : velmar::Utf16ToUtf8(family);
  pango_font_description_set_family(d, name.c_str());
  pango_font_description_set_weight(d, (style_ & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, (style_ & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  double px = ToPixels(size_, unit_);
  // An absolute size is in device units, so pango does not apply a resolution again to what
  // ToPixels has converted. 9 points are 12 pixels, or 12 * 1024 = 12288 pango units.
  pango_font_description_set_absolute_size(d, (px > 0 ? px : 12.0) * PANGO_SCALE);
  desc_ = d;
}

Font::~Font() {
  if (desc_) pango_font_description_free(static_cast<PangoFontDescription*>(desc_));
}

// Line height in pixels as ascent plus descent: 15 and 4 give 19. The resolution passed in is
// ignored, since the description already holds pixels.
REAL Font::GetHeight(REAL) const {
  if (!desc_) return 0;
  PangoFontMetrics* m = pango_context_get_metrics(ThreadPangoContext(), static_cast<PangoFontDescription*>(desc_), nullptr);
  double h = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / double(PANGO_SCALE);
  pango_font_metrics_unref(m);
  return static_cast<REAL>(h);
}

const StringFormat* StringFormat::GenericDefault() {
  static const StringFormat* f = new StringFormat();
  return f;
}

// ---------------------------------------------------------------- images

Image::Image(const WCHAR* file, BOOL) {
  std::string path = PathFromWide(file);
  auto b = LoadBitmapFile(path);
  if (!b) {
    // The loader only says that it failed, so the path is probed to tell a missing file from one
    // that is there but cannot be read as a picture. A null or empty name counts as
    // UnknownImageFormat.
    status_ = (file && !path.empty() && access(path.c_str(), F_OK) != 0) ? FileNotFound : UnknownImageFormat;
    return;
  }
  // The image owns this handle; the destructor gives it back through DeleteObject.
  bitmap_ = static_cast<HBITMAP>(Register(b));
}

Image::~Image() {
  if (bitmap_) DeleteObject(bitmap_);
}

// Returns an object even when loading fails, so the caller must look at its status, and must
// delete it in either case.
Image* Image::FromFile(const WCHAR* file, BOOL icm) { return new Image(file, icm); }

// The handle is looked up at each call, and an image without a registered bitmap has size 0.
// Asking for the size does not decode a picture file: the bitmap knows it beforehand.
UINT Image::GetWidth() const {
  auto b = LookupBitmap(bitmap_);
  return b ? static_cast<UINT>(b->width()) : 0;
}

UINT Image::GetHeight() const {
  auto b = LookupBitmap(bitmap_);
  return b ? static_cast<UINT>(b->height()) : 0;
}

// Only two answers are possible, by whether the pixels carry alpha. An image without a bitmap
// reports the 24-bit format.
PixelFormat Image::GetPixelFormat() const {
  auto b = LookupBitmap(bitmap_);
  return b && b->hasAlpha() ? PixelFormat32bppARGB : PixelFormat24bppRGB;
}

Status Image::Save(const WCHAR* file) const {
  auto b = LookupBitmap(bitmap_);
  if (!b || !file) return InvalidParameter;
  return SaveBitmapFile(*b, PathFromWide(file)) ? Ok : Win32Error;
}

Bitmap::Bitmap(const WCHAR* file, BOOL icm) : Image(file, icm) {}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  // Both RGB formats without alpha ask for 24 bits; every other format asks for 32.
  auto b = NewBitmap(width, height, format == PixelFormat24bppRGB || format == PixelFormat32bppRGB ? 24 : 32);
  if (!b) {
    status_ = InvalidParameter;
    return;
  }
  bitmap_ = static_cast<HBITMAP>(Register(b));
}

// Copies the pixels, so the caller keeps its own handle and later changes to either bitmap do not
// show in the other. The copy has no alpha, and the palette argument is ignored.
Bitmap::Bitmap(HBITMAP bitmap, void*) {
  auto src = LookupBitmap(bitmap);
  if (!src) {
    status_ = InvalidParameter;
    return;
  }
  auto b = NewBitmap(src->width(), src->height(), 24);
  cairo_surface_t* copy = CopyRect(*src, 0, 0, src->width(), src->height(), CAIRO_FORMAT_RGB24);
  cairo_t* cr = cairo_create(b->WritableSurface());
  cairo_set_source_surface(cr, copy, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(copy);
  bitmap_ = static_cast<HBITMAP>(Register(b));
}

Bitmap* Bitmap::FromFile(const WCHAR* file, BOOL icm) { return new Bitmap(file, icm); }
Bitmap* Bitmap::FromHBITMAP(HBITMAP bitmap, void* palette) { return new Bitmap(bitmap, palette); }

Status Bitmap::GetPixel(INT x, INT y, Color* out) const {
  auto b = LookupBitmap(bitmap_);
  if (!b || !out || x < 0 || y < 0 || x >= b->width() || y >= b->height()) return InvalidParameter;
  // Cairo may hold back drawing, so it is flushed before the bytes are read directly.
  cairo_surface_flush(b->surface());
  uint32_t p = reinterpret_cast<const uint32_t*>(b->data() + static_cast<size_t>(y) * b->stride())[x];
  // The top byte of an RGB24 pixel is undefined, so alpha comes from the format and not from that
  // byte.
  uint32_t a = b->hasAlpha() ? p >> 24 : 255;
  // Stored colours are premultiplied, and this undoes it with rounding: 64 at alpha 128 gives (64
  // * 255 + 64) / 128 = 128. Alpha 0 is answered first to avoid dividing by zero, and the minimum
  // catches a channel stored larger than its alpha.
  auto un = [a](uint32_t c) { return static_cast<BYTE>(a == 0 ? 0 : a == 255 ? c : std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
  *out = Color(static_cast<BYTE>(a), un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff));
  return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& c) {
  auto b = LookupBitmap(bitmap_);
  if (!b || x < 0 || y < 0 || x >= b->width() || y >= b->height()) return InvalidParameter;
  // Asking for the writable surface first gives a bitmap that shares its pixels a copy of its own,
  // so the write below cannot show in other bitmaps of the same picture file.
  cairo_surface_flush(b->WritableSurface());
  uint32_t a = b->hasAlpha() ? c.GetA() : 255;
  // Premultiplies with rounding: 200 at alpha 128 is stored as (25600 + 127) / 255 = 100. GetPixel
  // turns that back into 199, so translucent colours need not survive a round trip exactly.
  auto pre = [a](uint32_t v) { return (v * a + 127) / 255; };
  reinterpret_cast<uint32_t*>(b->WritableData() + static_cast<size_t>(y) * b->stride())[x] =
      a << 24 | pre(c.GetR()) << 16 | pre(c.GetG()) << 8 | pre(c.GetB());
  // The bytes were changed behind cairo's back; this makes it drop anything it has cached of the
  // surface.
  cairo_surface_mark_dirty(b->surface());
  return Ok;
}

// Flattens the image onto the background colour into a new bitmap without alpha. The caller owns
// the returned handle and must delete it; the image itself is unchanged.
Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* out) const {
  auto b = LookupBitmap(bitmap_);
  if (!b || !out) return InvalidParameter;
  auto result = NewBitmap(b->width(), b->height(), 24);
  if (!result) return OutOfMemory;
  cairo_t* cr = cairo_create(result->WritableSurface());
  // The background is made opaque whatever alpha it came with.
  SetArgb(cr, Color(255, background.GetR(), background.GetG(), background.GetB()));
  cairo_paint(cr);
  cairo_surface_flush(b->surface());
  // Painted with cairo's default operator, which blends by alpha, so the background shows through
  // translucent pixels. The source is only read, so shared pixels stay shared.
  cairo_set_source_surface(cr, b->surface(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  *out = static_cast<HBITMAP>(Register(result));
  return Ok;
}

// ---------------------------------------------------------------- graphics

Graphics::Graphics(HDC dc) : dc_(dc) {
  // Only sets the status. Begin looks the handle up again for each drawing call.
  if (!LookupDc(dc)) status_ = InvalidParameter;
}

Graphics::Graphics(Image* image) {
  if (!image || !image->Native()) {
    status_ = InvalidParameter;
    return;
  }
  // An image is drawn on by selecting its bitmap into a memory DC owned by this object, so both
  // kinds of Graphics take the same path through Begin.
  dc_ = CreateCompatibleDC(nullptr);
  ownDc_ = true;
  oldBitmap_ = SelectObject(dc_, image->Native());
}

Graphics::~Graphics() {
  if (ownDc_) {
    // The first bitmap goes back in before the DC is deleted, releasing the image's bitmap from
    // it. A DC the caller passed in is left alone.
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
}

// Each drawing call gets a canvas of its own, so colours, clips and operators set on it end with
// that call. A result that is not null must be passed to End on every way out; null means there is
// nothing to draw on.
void* Graphics::Begin() {
  auto dc = LookupDc(dc_);
  if (!dc) return nullptr;
  bool aa = smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeHighQuality;
  auto* c = new Canvas(*dc, aa);
  if (!*c) {
    delete c;
    return nullptr;
  }
  return c;
}

void Graphics::End(void* canvas) { delete static_cast<Canvas*>(canvas); }

Status Graphics::Clear(const Color& c) {
  void* p = Begin();
  // Drawing nowhere counts as success, but a failure recorded by the constructor is passed on. The
  // other drawing methods return Ok here without looking at the status.
  if (!p) return status_ == Ok ? Ok : status_;
  cairo_t* cr = static_cast<Canvas*>(p)->cr();
  // Replaces the pixels instead of blending, so clearing with a transparent colour really empties
  // a bitmap with alpha. With the default operator it would change nothing.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetArgb(cr, c);
  cairo_paint(cr);
  End(p);
  return Ok;
}

// The other DrawImage overloads all end up here. Only pixel units are accepted. An empty source or
// a zero destination size is a successful no-op, while a negative destination size passes and
// draws mirrored.
Status Graphics::DrawImage(Image* image, const Rect& d, INT sx, INT sy, INT sw, INT sh, Unit unit) {
  if (!image || unit != UnitPixel) return InvalidParameter;
  auto b = LookupBitmap(image->Native());
  if (!b) return InvalidParameter;
  if (d.Width == 0 || d.Height == 0 || sw <= 0 || sh <= 0) return Ok;
  void* p = Begin();
  if (!p) return Ok;
  cairo_t* cr = static_cast<Canvas*>(p)->cr();
  cairo_surface_flush(b->surface());
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(b->surface());
  cairo_matrix_t m;
  // A pattern matrix maps the destination back to the source, and the step added last applies
  // first. With d.X = 10, width 50, sx = 20 and sw = 100, x = 35 becomes 25, then 50, then 70 in
  // the source.
  cairo_matrix_init_translate(&m, sx, sy);
  cairo_matrix_scale(&m, double(sw) / d.Width, double(sh) / d.Height);
  cairo_matrix_translate(&m, -d.X, -d.Y);
  cairo_pattern_set_matrix(pat, &m);
  cairo_pattern_set_filter(pat, interpolation_ == InterpolationModeNearestNeighbor ? CAIRO_FILTER_NEAREST
                                                                                   : CAIRO_FILTER_GOOD);
  // Smoothing samples past the bitmap's edge; repeating the edge pixels there keeps the borders of
  // a scaled image from fading into transparency.
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pat);
  cairo_rectangle(cr, d.X, d.Y, d.Width, d.Height);
  cairo_fill(cr);
  cairo_pattern_destroy(pat);
  End(p);
  return Ok;
}

// Source and destination have the same size, so this never scales.
Status Graphics::DrawImage(Image* image, INT x, INT y, INT sx, INT sy, INT sw, INT sh, Unit unit) {
  return DrawImage(image, Rect(x, y, sw, sh), sx, sy, sw, sh, unit);
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  if (!image) return InvalidParameter;
  INT w = static_cast<INT>(image->GetWidth()), h = static_cast<INT>(image->GetHeight());
  return DrawImage(image, Rect(x, y, w, h), 0, 0, w, h, UnitPixel);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT w, INT h) {
  if (!image) return InvalidParameter;
  return DrawImage(image, Rect(x, y, w, h), 0, 0, static_cast<INT>(image->GetWidth()),
                   static_cast<INT>(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h) {
  // Each value is rounded on its own, halves away from zero, so the right edge follows from the
  // rounded parts: x = 10.4 and w = 10.4 end at 20, not at 21.
  return DrawImage(image, static_cast<INT>(std::lround(x)), static_cast<INT>(std::lround(y)),
                   static_cast<INT>(std::lround(w)), static_cast<INT>(std::lround(h)));
}

Status Graphics::DrawImage(Image* image, const Rect& d) { return DrawImage(image, d.X, d.Y, d.Width, d.Height); }
Status Graphics::DrawImage(Image* image, const RectF& d) { return DrawImage(image, d.X, d.Y, d.Width, d.Height); }

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const RectF& box,
                            const StringFormat* format, const Brush* brush) {
  if (!font || !brush || !font->Native()) return InvalidParameter;
  void* p = Begin();
  if (!p) return Ok;
  cairo_t* cr = static_cast<Canvas*>(p)->cr();
  cairo_set_antialias(cr, textHint_ == TextRenderingHintSingleBitPerPixel ||
                                  textHint_ == TextRenderingHintSingleBitPerPixelGridFit
                              ? CAIRO_ANTIALIAS_NONE
                              : CAIRO_ANTIALIAS_GRAY);
  PangoLayout* layout = TextLayout(text, length, font);
  double x, y;
  PlaceText(layout, box, format, x, y);
  // Clipping needs a box with both dimensions, so text drawn at a point is never cut to it. The
  // clip lasts until End deletes the canvas.
  bool clip = box.Width > 0 && box.Height > 0 && !(format && (format->GetFormatFlags() & StringFormatFlagsNoClip));
  if (clip) {
    cairo_rectangle(cr, box.X, box.Y, box.Width, box.Height);
    cairo_clip(cr);
  }
  SetArgb(cr, brush->GetColorValue());
  // Pango draws from the layout's top left corner, not its baseline, which is the point PlaceText
  // returns.
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  End(p);
  return Ok;
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
  // An empty box at the origin means no wrapping, ellipsis or clipping.
  return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  // With an empty box the alignment works around the origin itself: centred text has its middle
  // there.
  return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

// Uses the same layout and placement as DrawString, so the measured bounds match what is drawn. It
// needs no canvas and so works even when the DC is not valid.
Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& box,
                               const StringFormat* format, RectF* bounds) const {
  if (!font || !bounds || !font->Native()) return InvalidParameter;
  PangoLayout* layout = TextLayout(text, length, font);
  double x, y;
  PlaceText(layout, box, format, x, y);
  PangoRectangle logical;
  // Inside a box, pango aligns within the layout width, and logical.x holds that indent: text 50
  // wide centred in 200 has an indent of 75, which the bounds add to x.
  pango_layout_get_extents(layout, nullptr, &logical);
  *bounds = RectF(static_cast<REAL>(x + logical.x / double(PANGO_SCALE)), static_cast<REAL>(y),
                  static_cast<REAL>(logical.width / double(PANGO_SCALE)),
                  static_cast<REAL>(logical.height / double(PANGO_SCALE)));
  g_object_unref(layout);
  return Ok;
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h) {
  return FillRectangle(brush, RectF(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h)));
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& r) {
  if (!brush) return InvalidParameter;
  void* p = Begin();
  if (!p) return Ok;
  cairo_t* cr = static_cast<Canvas*>(p)->cr();
  SetArgb(cr, brush->GetColorValue());
  // Coordinates are pixel edges here, with no half-pixel shift as in the outlines: x = 10 and
  // width 5 cover pixels 10 to 14.
  cairo_rectangle(cr, r.X, r.Y, r.Width, r.Height);
  cairo_fill(cr);
  End(p);
  return Ok;
}

// The outline includes the far edge: with a 1-pixel pen, x = 0 and w = 10 run from centre 0.5 to
// 10.5 and cover 11 pixels, 0 to 10.
Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h) {
  if (!pen) return InvalidParameter;
  void* p = Begin();
  if (!p) return Ok;
  cairo_t* cr = static_cast<Canvas*>(p)->cr();
  SetArgb(cr, pen->GetColorValue());
  cairo_set_line_width(cr, pen->GetWidth());
  // Pixel centres, so a 1-pixel outline covers whole pixels.
  cairo_rectangle(cr, x + 0.5, y + 0.5, w, h);
  cairo_stroke(cr);
  End(p);
  return Ok;
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
  if (!pen) return InvalidParameter;
  void* p = Begin();
  if (!p) return Ok;
  cairo_t* cr = static_cast<Canvas*>(p)->cr();
  SetArgb(cr, pen->GetColorValue());
  cairo_set_line_width(cr, pen->GetWidth());
  // Square caps add half the pen width at each end, so both end pixels are covered whole. A
  // 1-pixel line from 2 to 5 spans 2.0 to 6.0, where butt caps would stop halfway through pixels 2
  // and 5.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
  cairo_stroke(cr);
  End(p);
  return Ok;
}

Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h) {
  if (!brush) return InvalidParameter;
  // A zero size would make the scale below singular and put the cairo context into an error state.
  if (w <= 0 || h <= 0) return Ok;
  void* p = Begin();
  if (!p) return Ok;
  cairo_t* cr = static_cast<Canvas*>(p)->cr();
  SetArgb(cr, brush->GetColorValue());
  cairo_save(cr);
  // A unit circle is moved and stretched into the ellipse. The path keeps its shape when the
  // matrix is restored, so the fill runs in normal coordinates.
  cairo_translate(cr, x + w / 2.0, y + h / 2.0);
  cairo_scale(cr, w / 2.0, h / 2.0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);
  End(p);
  return Ok;
}

Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h) {
  if (!pen) return InvalidParameter;
  if (w <= 0 || h <= 0) return Ok;
  void* p = Begin();
  if (!p) return Ok;
  cairo_t* cr = static_cast<Canvas*>(p)->cr();
  SetArgb(cr, pen->GetColorValue());
  cairo_set_line_width(cr, pen->GetWidth());
  cairo_save(cr);
  // The half pixel matches DrawRectangle: x = 0 and w = 10 give centre 5.5 and radius 5, reaching
  // from 0.5 to 10.5 like that outline.
  cairo_translate(cr, x + w / 2.0 + 0.5, y + h / 2.0 + 0.5);
  cairo_scale(cr, w / 2.0, h / 2.0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The matrix must be restored before stroking, since the pen width is scaled by the matrix in
  // force then. At w = 100 and h = 20, a 1-pixel pen would become 50 wide across and 10 down.
  cairo_restore(cr);
  cairo_stroke(cr);
  End(p);
  return Ok;
}

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput*, GdiplusStartupOutput*) {
  if (!token) return InvalidParameter;
  *token = 1;
  // The text layer's font map reads the system's font setup on a thread of
  // its own from its creation on, and the first text measured waits for it
  // (a tenth of a second or more with many fonts installed). Made here, the
  // reading overlaps the program's start instead of holding up the first
  // window that measures a text.
  ThreadPangoContext();
  return Ok;
}

// Does nothing and ignores the token; images, fonts and graphics release what they hold in their
// own destructors.
void GdiplusShutdown(ULONG_PTR) {}

}  // namespace Gdiplus
