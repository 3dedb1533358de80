// BitBlt, StretchBlt, AlphaBlend and TransparentBlt.
#include <cmath>

#include "platform/gdi/gdi_internal.h"

using namespace velmar::gdi::detail;

namespace {

// A source DC resolved for reading. The shared pointer keeps the DC alive while the raw bitmap
// pointer taken from it is in use, so the two must travel together.
struct Source {
  std::shared_ptr<Dc> dc;
  BitmapObj* bitmap = nullptr;
  double x = 0, y = 0;  // source rectangle origin in surface coordinates
};

// Turns a source handle and logical corner into a bitmap and surface coordinates: srcX 5 in a DC
// whose offset is 20 gives x 25. Returns false when there is no DC or it has no bitmap; `out` is
// then only partly filled.
bool ResolveSource(HDC src, int srcX, int srcY, Source& out) {
  out.dc = LookupDc(src);
  if (!out.dc || !out.dc->Target()) return false;
  out.bitmap = out.dc->Target();
  out.x = srcX + out.dc->OffsetX();
  out.y = srcY + out.dc->OffsetY();
  return true;
}

// A pattern that maps the destination rectangle (x, y, w, h) onto the source
// rectangle (sx, sy, sw, sh) of `surface`.
cairo_pattern_t* MappedPattern(cairo_surface_t* surface, double x, double y, double w, double h, double sx, double sy,
                               double sw, double sh, cairo_filter_t filter) {
  // The extents w and h must not be zero, since the scale divides by them; callers return earlier
  // for empty rectangles.
  cairo_pattern_t* p = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t m;
  // A cairo pattern matrix leads from destination to source, and the call made last acts first on
  // a point. With x 100, w 50, sx 10 and sw 25, destination 120 becomes 20, then 10, then source
  // 20. Extents of opposite sign give a negative scale, which mirrors the picture.
  cairo_matrix_init_translate(&m, sx, sy);
  cairo_matrix_scale(&m, sw / w, sh / h);
  cairo_matrix_translate(&m, -x, -y);
  cairo_pattern_set_matrix(p, &m);
  cairo_pattern_set_filter(p, filter);
  // Filtering near the edge repeats the border pixel instead of mixing in the transparency beyond
  // the surface.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  return p;
}

cairo_filter_t FilterFor(const Dc& dc) { return dc.s.stretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST; }

// The destination interval whose source lies inside [lo, hi).
void Restrict(double x, double w, double sx, double sw, double lo, double hi, double& outA, double& outB) {
  // With x 0, w 100, sx -10, sw 50 and bounds 0 to 20, the source part 0 to 20 maps to 20 to 60,
  // so only that stretch of the destination is painted. A source wholly outside the bounds gives
  // outB no greater than outA, which the caller takes as empty.
  double a = x, b = x + w;
  auto map = [&](double s) { return x + (s - sx) * w / sw; };
  double ma = map(std::max(lo, std::min(sx, sx + sw))), mb = map(std::min(hi, std::max(sx, sx + sw)));
  // A mirrored blit maps the lower source end to the higher destination end, so the ends are
  // sorted before they are intersected.
  double lo2 = std::min(ma, mb), hi2 = std::max(ma, mb);
  outA = std::max(std::min(a, b), lo2);
  outB = std::min(std::max(a, b), hi2);
}

// A source surface that never aliases the target: blits inside one bitmap
// go through a copy of the source rectangle.
cairo_surface_t* SourceSurface(BitmapObj& src, const BitmapObj* target, double& sx, double& sy, double sw, double sh) {
  // Either branch returns a reference that the caller must destroy, whether the surface is shared
  // or a copy.
  if (&src != target) {
    cairo_surface_flush(src.surface());
    return cairo_surface_reference(src.surface());
  }
  int x0 = static_cast<int>(std::floor(std::min(sx, sx + sw))), y0 = static_cast<int>(std::floor(std::min(sy, sy + sh)));
  // The extra pixel covers a fractional origin: sx 2.5 with sw 4 ends at 6.5, so starting from the
  // floored 2 it takes five pixels, not four.
  int w = static_cast<int>(std::ceil(std::fabs(sw))) + 1, h = static_cast<int>(std::ceil(std::fabs(sh))) + 1;
  cairo_surface_t* copy = CopyRect(src, x0, y0, w, h, cairo_image_surface_get_format(src.surface()));
  // The copy begins at x0, y0, so the caller's origin is moved into the copy's coordinates; in the
  // example above sx becomes 0.5.
  sx -= x0;
  sy -= y0;
  return copy;
}

bool CopyScaled(Dc& dst, int x, int y, int w, int h, Source& src, int sw, int sh) {
  Canvas c(dst);
  if (!c) return true;
  double sx = src.x, sy = src.y;
  double ax, bx, ay, by;
  // Clamps against the bitmap in its own coordinates, so this has to come before SourceSurface,
  // which may shift sx and sy.
  Restrict(x, w, sx, sw, 0, src.bitmap->width(), ax, bx);
  Restrict(y, h, sy, sh, 0, src.bitmap->height(), ay, by);
  if (bx <= ax || by <= ay) return true;
  cairo_surface_t* s = SourceSurface(*src.bitmap, dst.Target(), sx, sy, sw, sh);
  // Magnitudes are compared, so a mirrored copy of equal size does not count as a stretch.
  if (std::abs(sw) != std::abs(w) || std::abs(sh) != std::abs(h)) {
    // A stretch samples through a fixed-point matrix that can land a pixel
    // beyond the source rectangle at large factors; as on Windows, nothing
    // outside the rectangle may show, so the source is cut to it.
    double left = std::floor(std::min(sx, sx + sw)), top = std::floor(std::min(sy, sy + sh));
    double right = std::ceil(std::max(sx, sx + sw)), bottom = std::ceil(std::max(sy, sy + sh));
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, static_cast<double>(cairo_image_surface_get_width(s)));
    bottom = std::min(bottom, static_cast<double>(cairo_image_surface_get_height(s)));
    if (right > left && bottom > top) {
      // The piece holds its own reference to its parent, so `s` can be released next. It is no
      // longer an image surface, so the width and height queries above must be done before this
      // point.
      cairo_surface_t* piece = cairo_surface_create_for_rectangle(s, left, top, right - left, bottom - top);
      cairo_surface_destroy(s);
      s = piece;
      sx -= left;
      sy -= top;
    }
  }
  cairo_pattern_t* p = MappedPattern(s, x, y, w, h, sx, sy, sw, sh, FilterFor(dst));
  // SOURCE replaces the destination pixels, alpha included, where cairo's default operator would
  // blend them.
  cairo_set_operator(c.cr(), CAIRO_OPERATOR_SOURCE);
  cairo_set_source(c.cr(), p);
  // Both edges are rounded and the width is their difference, which keeps the fill on whole
  // pixels: 10.4 to 20.6 becomes 10 to 21, a width of 11.
  cairo_rectangle(c.cr(), std::round(ax), std::round(ay), std::round(bx) - std::round(ax), std::round(by) - std::round(ay));
  cairo_fill(c.cr());
  cairo_pattern_destroy(p);
  cairo_surface_destroy(s);
  return true;
}

// Bitwise raster operations on the pixels of the destination rectangle.
bool Combine(Dc& dst, int x, int y, int w, int h, Source& src, int sw, int sh, DWORD rop) {
  int aw = std::abs(w), ah = std::abs(h);
  if (aw == 0 || ah == 0) return true;
  // Bring the source to the destination's size first.
  auto scaled = NewBitmap(aw, ah, 32);
  if (!scaled) return false;
  {
    cairo_t* cr = cairo_create(scaled->WritableSurface());
    double sx = src.x, sy = src.y;
    // The drawing goes into the new `scaled` bitmap, so the source cannot be its own target and
    // needs no copy, even when the source and destination DCs share a bitmap.
    cairo_surface_t* s = SourceSurface(*src.bitmap, nullptr, sx, sy, sw, sh);
    // For a negative extent the mapping starts at the far edge: with w -4 it runs from 4 back to
    // 0, so the result still fills the bitmap from 0 to 4.
    double ox = w < 0 ? aw : 0, oy = h < 0 ? ah : 0;
    cairo_pattern_t* p = MappedPattern(s, ox, oy, w, h, sx, sy, sw, sh, FilterFor(dst));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_surface_destroy(s);
    cairo_destroy(cr);
    cairo_surface_flush(scaled->surface());
  }
  BitmapObj* t = dst.Target();
  if (!t) return true;
  // Blit has already moved x by one for a negative width. For a call with x 10 and w -4, x arrives
  // as 11 and left is 7, covering pixels 7 to 10.
  int left = x + static_cast<int>(dst.OffsetX()) - (w < 0 ? aw : 0);
  int top = y + static_cast<int>(dst.OffsetY()) - (h < 0 ? ah : 0);
  // The region is narrowed and destroyed here, so EffectiveClip must hand out one that the caller
  // owns. The loops below test no bounds themselves and rely on it staying within the target
  // bitmap.
  cairo_region_t* clip = dst.EffectiveClip();
  cairo_rectangle_int_t area{left, top, aw, ah};
  cairo_region_intersect_rectangle(clip, &area);
  cairo_surface_flush(t->WritableSurface());
  int n = cairo_region_num_rectangles(clip);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(clip, i, &r);
    for (int yy = r.y; yy < r.y + r.height; ++yy) {
      // Strides are in bytes, so the row offset is added before the cast to pixels.
      uint32_t* d = reinterpret_cast<uint32_t*>(t->WritableData() + static_cast<size_t>(yy) * t->stride());
      const uint32_t* s =
          reinterpret_cast<const uint32_t*>(scaled->data() + static_cast<size_t>(yy - top) * scaled->stride());
      for (int xx = r.x; xx < r.x + r.width; ++xx) {
        // Only the 24 colour bits take part; the destination's top byte is put back unchanged when
        // the result is stored.
        uint32_t sp = s[xx - left] & 0xffffffu, dp = d[xx] & 0xffffffu, out;
        switch (rop) {
          case SRCAND: out = sp & dp; break;
          case SRCPAINT: out = sp | dp; break;
          case SRCINVERT: out = sp ^ dp; break;
          // Blit lets just four operations through to here, so one more added there needs its own
          // case, or it would be treated as NOTSRCCOPY.
          default: out = ~sp & 0xffffffu; break;  // NOTSRCCOPY
        }
        d[xx] = (d[xx] & 0xff000000u) | out;
      }
    }
  }
  cairo_region_destroy(clip);
  // cairo has to be told of pixels written behind its back, the counterpart of the flush before
  // the loops.
  cairo_surface_mark_dirty(t->surface());
  return true;
}

// Shared path of BitBlt and StretchBlt: operations without a source go to PatBlt, SRCCOPY is drawn
// by cairo in CopyScaled, and the four bitwise ones are worked out pixel by pixel in Combine.
BOOL Blit(HDC hdst, int x, int y, int w, int h, HDC hsrc, int srcX, int srcY, int sw, int sh, DWORD rop) {
  auto dst = LookupDc(hdst);
  if (!dst) return FALSE;
  switch (rop) {
    case BLACKNESS: case WHITENESS: case PATCOPY: case DSTINVERT:
      return PatBlt(hdst, x, y, w, h, rop);
    default: break;
  }
  Source src;
  if (!ResolveSource(hsrc, srcX, srcY, src)) return FALSE;
  // An empty rectangle succeeds without drawing, and this also keeps zero divisors out of Restrict
  // and MappedPattern.
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
  // A negative extent counts pixels back from x itself: x, x - 1, ..., x + w + 1.
  if (w < 0) x += 1;
  if (h < 0) y += 1;
  switch (rop) {
    case SRCCOPY: return CopyScaled(*dst, x, y, w, h, src, sw, sh);
    case SRCAND: case SRCPAINT: case SRCINVERT: case NOTSRCCOPY: return Combine(*dst, x, y, w, h, src, sw, sh, rop);
    default: return FALSE;
  }
}

// Expects extents that are not negative, since only the near corner is tested against 0 and the
// far one against the size. In a bitmap 100 wide, x 60 with sw 40 fits and 41 does not.
bool InsideSource(const Source& src, int sw, int sh) {
  return src.x >= 0 && src.y >= 0 && src.x + sw <= src.bitmap->width() && src.y + sh <= src.bitmap->height();
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  return Blit(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  return Blit(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

BOOL AlphaBlend(HDC hdst, int x, int y, int w, int h, HDC hsrc, int srcX, int srcY, int sw, int sh,
                BLENDFUNCTION blend) {
  auto dst = LookupDc(hdst);
  Source src;
  if (!dst || !ResolveSource(hsrc, srcX, srcY, src)) return FALSE;
  if (w < 0 || h < 0 || sw < 0 || sh < 0 || blend.BlendOp != AC_SRC_OVER) return FALSE;
  if (!InsideSource(src, sw, sh)) return FALSE;
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
  Canvas c(*dst);
  if (!c) return TRUE;
  double sx = src.x, sy = src.y;
  cairo_surface_t* s = SourceSurface(*src.bitmap, dst->Target(), sx, sy, sw, sh);
  if (!(blend.AlphaFormat & AC_SRC_ALPHA) && cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) {
    // Without per-pixel alpha the fourth byte is ignored: the same pixels, read as opaque.
    cairo_surface_t* opaque = cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(s), CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
        cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s));
    // Keep the pixels alive as long as the view.
    static cairo_user_data_key_t key;
    // The view borrows the pixels of `s`, so it takes a reference that is dropped when the view is
    // destroyed; the destroy that follows gives up only this function's own.
    cairo_surface_set_user_data(opaque, &key, cairo_surface_reference(s),
                                [](void* p) { cairo_surface_destroy(static_cast<cairo_surface_t*>(p)); });
    cairo_surface_destroy(s);
    s = opaque;
  }
  cairo_pattern_t* p = MappedPattern(s, x, y, w, h, sx, sy, sw, sh, FilterFor(*dst));
  cairo_set_source(c.cr(), p);
  cairo_rectangle(c.cr(), x, y, w, h);
  // Painting with alpha covers the whole clip, so the destination rectangle is made the clip
  // first.
  cairo_clip(c.cr());
  // The constant alpha scales whatever alpha the pixels have: 128 gives about 0.5, so an opaque
  // pixel is mixed half and half.
  cairo_paint_with_alpha(c.cr(), blend.SourceConstantAlpha / 255.0);
  cairo_pattern_destroy(p);
  cairo_surface_destroy(s);
  return TRUE;
}

BOOL TransparentBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int srcX, int srcY, int sw, int sh,
                    UINT transparent) {
  auto dst = LookupDc(hdst);
  Source src;
  if (!dst || !ResolveSource(hsrc, srcX, srcY, src)) return FALSE;
  // Unlike AlphaBlend, an empty rectangle is a failure here.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
  if (!InsideSource(src, sw, sh)) return FALSE;
  // The source rectangle with the key colour cut out: alpha 0 there, 255 elsewhere.
  cairo_surface_t* keyed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  cairo_surface_flush(src.bitmap->surface());
  // COLORREF keeps red in the low byte and the pixels keep it in the third, so the key is
  // reordered: RGB(255, 0, 128) becomes 0xff0080.
  uint32_t key = uint32_t(GetRValue(transparent)) << 16 | uint32_t(GetGValue(transparent)) << 8 | GetBValue(transparent);
  int sx0 = static_cast<int>(src.x), sy0 = static_cast<int>(src.y);
  unsigned char* kd = cairo_image_surface_get_data(keyed);
  int ks = cairo_image_surface_get_stride(keyed);
  for (int yy = 0; yy < sh; ++yy) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(src.bitmap->data() + static_cast<size_t>(sy0 + yy) * src.bitmap->stride());
    uint32_t* d = reinterpret_cast<uint32_t*>(kd + static_cast<size_t>(yy) * ks);
    for (int xx = 0; xx < sw; ++xx) {
      uint32_t rgb = s[sx0 + xx] & 0xffffffu;
      d[xx] = rgb == key ? 0u : (0xff000000u | rgb);
    }
  }
  cairo_surface_mark_dirty(keyed);
  {
    Canvas c(*dst);
    if (c) {
      // Nearest sampling whatever the stretch mode, since smoothing would mix cut-out pixels with
      // their neighbours and leave a half-transparent fringe. The origin is 0, 0 because `keyed`
      // holds just the source rectangle; being a separate surface, it also makes a blit within one
      // bitmap work.
      cairo_pattern_t* p = MappedPattern(keyed, x, y, w, h, 0, 0, sw, sh, CAIRO_FILTER_NEAREST);
      cairo_set_source(c.cr(), p);
      cairo_rectangle(c.cr(), x, y, w, h);
      cairo_fill(c.cr());
      cairo_pattern_destroy(p);
    }
  }
  cairo_surface_destroy(keyed);
  return TRUE;
}
