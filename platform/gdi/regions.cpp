// Regions from rectangles and the clip of a DC.
#include <algorithm>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/surface.h"

using namespace velmar::gdi::detail;

namespace {

// Swaps reversed edges so that width and height are never negative: (10, 5, 2, 9) becomes x 2, y
// 5, width 8, height 4.
cairo_rectangle_int_t IntRect(int l, int t, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return cairo_rectangle_int_t{l, t, r - l, b - t};
}

// Cairo keeps a region as disjoint rectangles, so their number gives the kind: an L shape needs
// two and is COMPLEXREGION.
int Complexity(const cairo_region_t* r) {
  int n = cairo_region_num_rectangles(r);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// Corners may come in either order. A rectangle without area adds nothing to the new region, but
// the caller still gets a handle to delete.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<RegionObj>();
  cairo_rectangle_int_t rc = IntRect(left, top, right, bottom);
  if (rc.width > 0 && rc.height > 0) cairo_region_union_rectangle(r->region, &rc);
  return Register(r);
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// Replaces the contents behind an existing handle, so holders of the handle see the new rectangle.
// Without area, the region becomes empty.
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  auto r = LookupRegion(region);
  if (!r) return FALSE;
  cairo_region_destroy(r->region);
  cairo_rectangle_int_t rc = IntRect(left, top, right, bottom);
  r->region = (rc.width > 0 && rc.height > 0) ? cairo_region_create_rectangle(&rc) : cairo_region_create();
  return TRUE;
}

// Returns the kind of the result. A bad handle or mode gives ERROR and leaves dst as it was; src2
// is looked up only when the mode is not RGN_COPY.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  auto d = LookupRegion(dst);
  auto a = LookupRegion(src1);
  if (!d || !a) return ERROR;
  // The result is built in a copy and dst is replaced last, so dst may be the same region as src1
  // or src2.
  cairo_region_t* out = cairo_region_copy(a->region);
  if (mode != RGN_COPY) {
    auto b = LookupRegion(src2);
    if (!b) {
      cairo_region_destroy(out);
      return ERROR;
    }
    switch (mode) {
      case RGN_AND: cairo_region_intersect(out, b->region); break;
      case RGN_OR: cairo_region_union(out, b->region); break;
      case RGN_XOR: cairo_region_xor(out, b->region); break;
      // The order matters here: what remains is src1 without src2.
      case RGN_DIFF: cairo_region_subtract(out, b->region); break;
      default:
        cairo_region_destroy(out);
        return ERROR;
    }
  }
  cairo_region_destroy(d->region);
  d->region = out;
  return Complexity(out);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  auto r = LookupRegion(region);
  if (!r) return ERROR;
  cairo_region_translate(r->region, dx, dy);
  return Complexity(r->region);
}

// Right and bottom edges are outside: a region made from (0, 0, 10, 10) contains (9, 9) but not
// (10, 10).
BOOL PtInRegion(HRGN region, int x, int y) {
  auto r = LookupRegion(region);
  return r && cairo_region_contains_point(r->region, x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  auto r = LookupRegion(region);
  if (!r || !rect) return FALSE;
  cairo_rectangle_int_t rc = IntRect(rect->left, rect->top, rect->right, rect->bottom);
  // A partial overlap is enough; the rectangle need not lie wholly inside.
  return cairo_region_contains_rectangle(r->region, &rc) != CAIRO_REGION_OVERLAP_OUT;
}

int GetRgnBox(HRGN region, RECT* out) {
  auto r = LookupRegion(region);
  if (!r || !out) return ERROR;
  cairo_rectangle_int_t e;
  // Extents come as position and size and are turned back into a RECT with exclusive right and
  // bottom.
  cairo_region_get_extents(r->region, &e);
  *out = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  return Complexity(r->region);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = LookupRegion(a);
  auto rb = LookupRegion(b);
  // Compares the covered area, not the handles, so two separately created regions can be equal.
  return ra && rb && cairo_region_equal(ra->region, rb->region);
}

// Combines the region with the DC's clip and stores the result as a new region. The caller keeps
// ownership of the handle and may delete or change it without affecting the clip.
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  if (!region) {
    // A null region removes the clip, which only makes sense for RGN_COPY; there is nothing to
    // combine in the other modes.
    if (mode != RGN_COPY) return ERROR;
    if (dc->s.clip) cairo_region_destroy(dc->s.clip);
    dc->s.clip = nullptr;
    return SIMPLEREGION;
  }
  auto r = LookupRegion(region);
  if (!r) return ERROR;
  cairo_region_t* current = dc->s.clip;
  if (!current) {
    // Without a clip the whole target is visible.
    BitmapObj* t = dc->Target();
    // The clip is relative to the DC's origin, so the surface starts at minus that origin. With
    // origin (20, 30) on a 200 x 100 target, the rectangle is x -20, y -30, 200 wide and 100 high.
    cairo_rectangle_int_t all{-dc->origin.x, -dc->origin.y, t ? t->width() : 0, t ? t->height() : 0};
    current = cairo_region_create_rectangle(&all);
  }
  // Working on a copy keeps the present clip intact if the mode turns out to be unknown.
  cairo_region_t* out = cairo_region_copy(mode == RGN_COPY ? r->region : current);
  switch (mode) {
    case RGN_COPY: break;
    case RGN_AND: cairo_region_intersect(out, r->region); break;
    case RGN_OR: cairo_region_union(out, r->region); break;
    case RGN_XOR: cairo_region_xor(out, r->region); break;
    case RGN_DIFF: cairo_region_subtract(out, r->region); break;
    default:
      cairo_region_destroy(out);
      if (current != dc->s.clip) cairo_region_destroy(current);
      return ERROR;
  }
  if (current != dc->s.clip) cairo_region_destroy(current);
  if (dc->s.clip) cairo_region_destroy(dc->s.clip);
  dc->s.clip = out;
  return Complexity(out);
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

namespace {
int ClipWithRect(HDC hdc, int l, int t, int r, int b, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  // The rectangle is logical; the clip is kept in device coordinates.
  int ox = dc->s.viewportOrg.x - dc->s.windowOrg.x, oy = dc->s.viewportOrg.y - dc->s.windowOrg.y;
  HRGN rgn = CreateRectRgn(l + ox, t + oy, r + ox, b + oy);
  int result = ExtSelectClipRgn(hdc, rgn, mode);
  // ExtSelectClipRgn has taken its own copy, so the temporary region must be deleted here.
  DeleteObject(rgn);
  return result;
}
}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ClipWithRect(dc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ClipWithRect(dc, left, top, right, bottom, RGN_DIFF);
}

int GetClipBox(HDC hdc, RECT* out) {
  auto dc = LookupDc(hdc);
  if (!dc || !out) return ERROR;
  // EffectiveClip hands over a region that the caller has to destroy, as PtVisible and RectVisible
  // also do.
  cairo_region_t* clip = dc->EffectiveClip();
  cairo_rectangle_int_t e;
  cairo_region_get_extents(clip, &e);
  int kind = Complexity(clip);
  cairo_region_destroy(clip);
  // The effective clip includes the drawing offset; subtracting it gives the box in the caller's
  // logical coordinates.
  int ox = static_cast<int>(dc->OffsetX()), oy = static_cast<int>(dc->OffsetY());
  *out = RECT{e.x - ox, e.y - oy, e.x + e.width - ox, e.y + e.height - oy};
  // An empty clip is reported as all zeros, not as an empty box displaced by the offset.
  if (kind == NULLREGION) *out = RECT{0, 0, 0, 0};
  return kind;
}

// Returns -1 for a bad handle, 0 when no clip is set, with out untouched, and 1 after copying the
// clip. The copy stays in the clip's own coordinates, without conversion to logical ones.
int GetClipRgn(HDC hdc, HRGN out) {
  auto dc = LookupDc(hdc);
  auto r = LookupRegion(out);
  if (!dc || !r) return -1;
  if (!dc->s.clip) return 0;
  cairo_region_destroy(r->region);
  r->region = cairo_region_copy(dc->s.clip);
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  cairo_region_t* clip = dc->EffectiveClip();
  // The offset takes the logical point to the coordinates of the clip, the reverse of what
  // GetClipBox does.
  bool in = cairo_region_contains_point(clip, x + static_cast<int>(dc->OffsetX()), y + static_cast<int>(dc->OffsetY()));
  cairo_region_destroy(clip);
  return in;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return FALSE;
  cairo_region_t* clip = dc->EffectiveClip();
  cairo_rectangle_int_t rc = IntRect(rect->left, rect->top, rect->right, rect->bottom);
  rc.x += static_cast<int>(dc->OffsetX());
  rc.y += static_cast<int>(dc->OffsetY());
  // A rectangle without area is never visible, whatever the clip; otherwise touching one visible
  // pixel is enough.
  bool in = rc.width > 0 && rc.height > 0 && cairo_region_contains_rectangle(clip, &rc) != CAIRO_REGION_OVERLAP_OUT;
  cairo_region_destroy(clip);
  return in;
}

// The list is a snapshot that later changes to the region do not affect. Both a bad handle and an
// empty region give an empty list.
std::vector<RECT> velmar::gdi::RegionRects(HRGN region) {
  std::vector<RECT> out;
  auto r = LookupRegion(region);
  if (!r) return out;
  int n = cairo_region_num_rectangles(r->region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t rc;
    cairo_region_get_rectangle(r->region, i, &rc);
    out.push_back(RECT{rc.x, rc.y, rc.x + rc.width, rc.y + rc.height});
  }
  return out;
}

// ---------------------------------------------------------------- rectangles

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

// Each side moves by the full amount, so the width grows by 2 * dx. Negative values shrink: {0, 0,
// 10, 10} by -2, -3 gives {2, 3, 8, 7}, and too large a shrink leaves an empty rectangle.
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

// Reversed edges and a null pointer also count as empty.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local so that dst may be a or b. Rectangles that only touch do not intersect: {0,
  // 0, 10, 10} and {10, 0, 20, 10} give left 10 and right 10.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle is left out, so its position cannot stretch the union.
  if (IsRectEmpty(a)) *dst = *b;
  else if (IsRectEmpty(b)) *dst = *a;
  else *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(dst);
}

BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a, i;
  // Only a cut across a whole side leaves a rectangle.
  if (IntersectRect(&i, a, b)) {
    // The cut spans the full height, so one side can move: {0, 0, 10, 10} less {6, 0, 20, 10}
    // leaves {0, 0, 6, 10}. A strip through the middle would leave two pieces, so a stays whole;
    // if b covers a, left meets right and the result is empty.
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *dst = r;
  return !IsRectEmpty(dst);
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Left and top are inside, right and bottom outside, so adjoining rectangles never both claim a
// point.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
