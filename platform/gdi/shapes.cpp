// Lines, rectangles, ellipses, polygons, fills, gradients and the 3D edges
// and frame controls of the classic look. Shapes are drawn without
// antialiasing so that 1-pixel lines land on whole pixels, as the skins expect.
#include <cmath>
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"

using namespace velmar::gdi::detail;

namespace {

// A brush given as a system colour index + 1, as window classes do.
std::shared_ptr<BrushObj> BrushFromHandle(HBRUSH brush) {
  // Handle values 1 to 31 are not looked up as objects: value 6 is colour index 5 and gives stock
  // object 1005. Everything else, null included, goes through the normal lookup.
  auto value = reinterpret_cast<uintptr_t>(brush);
  if (value >= 1 && value <= 31) return std::static_pointer_cast<BrushObj>(Stock(1000 + static_cast<int>(value) - 1));
  return LookupAs<BrushObj>(brush, OBJ_BRUSH);
}

// Sets colour, width, line ends and dashes for a following stroke or fill. False means a null pen,
// and the caller must draw no outline. It replaces the current source, so a brush fill has to be
// finished first.
bool UsePen(cairo_t* cr, const PenObj& pen) {
  if (pen.style == PS_NULL) return false;
  SetSourceColor(cr, pen.color);
  cairo_set_line_width(cr, pen.width);
  // Thick lines get round ends and joints; thin ones are cut flat, so that dashes keep their exact
  // length.
  cairo_set_line_cap(cr, pen.width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, pen.width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  // Each table alternates drawn and skipped lengths, in drawing units and not multiplied by the
  // pen width.
  static const double dash[] = {18, 6};
  static const double dot[] = {3, 3};
  static const double dashDot[] = {9, 6, 3, 6};
  static const double dashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (pen.style) {
    case PS_DASH: cairo_set_dash(cr, dash, 2, 0); break;
    case PS_DOT: cairo_set_dash(cr, dot, 2, 0); break;
    case PS_DASHDOT: cairo_set_dash(cr, dashDot, 4, 0); break;
    case PS_DASHDOTDOT: cairo_set_dash(cr, dashDotDot, 6, 0); break;
    default: break;
  }
  return true;
}

// A thin solid line from (x0, y0) to (x1, y1) without its end point, pixel by
// pixel, merged into runs along the major axis.
void ThinLinePath(cairo_t* cr, int x0, int y0, int x1, int y1) {
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  if (dy == 0) {
    // Going left, the run moves one pixel right to leave out the end: from x 5 to x 2 it covers 3,
    // 4 and 5. The vertical case does the same with y.
    if (dx) cairo_rectangle(cr, std::min(x0, x1) + (sx < 0 ? 1 : 0), y0, dx, 1);
    return;
  }
  if (dx == 0) {
    cairo_rectangle(cr, x0, std::min(y0, y1) + (sy < 0 ? 1 : 0), 1, dy);
    return;
  }
  // Bresenham's error term decides which axis steps next. From (0, 0) to (3, 1) it starts at 2 and
  // the pixels are (0, 0), (1, 0) and (2, 1).
  int err = dx - dy;
  int x = x0, y = y0;
  // The end is tested before the pixel is added, which keeps it out of the path. In a chain, the
  // next segment starts there and paints it.
  while (!(x == x1 && y == y1)) {
    cairo_rectangle(cr, x, y, 1, 1);
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

// The outline drawing behind LineTo, Polyline and Polygon, using the DC's current pen. It opens
// its own Canvas, so callers must not hold one on the same DC.
void StrokeLines(Dc& dc, const POINT* pts, int count, bool closed) {
  Canvas c(dc);
  if (!c || count < 2) return;
  const PenObj& pen = *dc.s.pen;
  if (!UsePen(c.cr(), pen)) return;
  // Thin solid lines are filled pixel by pixel for exact coverage; dashed and thick pens need a
  // real cairo stroke.
  if (pen.width <= 1 && (pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME)) {
    for (int i = 0; i + 1 < count; ++i) ThinLinePath(c.cr(), pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    if (closed) ThinLinePath(c.cr(), pts[count - 1].x, pts[count - 1].y, pts[0].x, pts[0].y);
    cairo_fill(c.cr());
    return;
  }
  // Half a unit moves the line to pixel centres, so that a width of 1 covers one row or column
  // instead of straddling two.
  cairo_move_to(c.cr(), pts[0].x + 0.5, pts[0].y + 0.5);
  for (int i = 1; i < count; ++i) cairo_line_to(c.cr(), pts[i].x + 0.5, pts[i].y + 0.5);
  if (closed) cairo_close_path(c.cr());
  cairo_stroke(c.cr());
}

using PathFn = void (*)(cairo_t*, double l, double t, double r, double b, double rw, double rh);

void RectPath(cairo_t* cr, double l, double t, double r, double b, double, double) {
  cairo_rectangle(cr, l, t, r - l, b - t);
}

void EllipsePath(cairo_t* cr, double l, double t, double r, double b, double, double) {
  double w = r - l, h = b - t;
  // A zero scale would put the cairo context into an error state, so a box without area adds no
  // path.
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, l + w / 2, t + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  // Without a new sub-path, cairo would join the arc to an earlier current point with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The scale is undone before the caller strokes, otherwise the pen width would be stretched
  // along with the circle.
  cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double rw, double rh) {
  double w = r - l, h = b - t;
  // The corner size is halved to a radius and limited to half the side: 20 on a box 12 wide gives
  // 6, where the two arcs just meet.
  rw = std::min(rw / 2, w / 2);
  rh = std::min(rh / 2, h / 2);
  if (rw <= 0 || rh <= 0) {
    RectPath(cr, l, t, r, b, 0, 0);
    return;
  }
  // Adds a quarter circle starting at angle a0. Cairo draws a line from the previous point to the
  // start of an arc, which makes the straight sides.
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rw, rh);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  // The corners must follow each other clockwise from the top right, or the joining lines would
  // cross the shape.
  corner(r - rw, t + rh, -M_PI / 2);
  corner(r - rw, b - rh, 0);
  corner(l + rw, b - rh, M_PI / 2);
  corner(l + rw, t + rh, M_PI);
  cairo_close_path(cr);
}

// Fill with the brush, then outline with the pen, as Rectangle/Ellipse/RoundRect do.
BOOL Shape(HDC hdc, int l, int t, int r, int b, PathFn path, double rw = 0, double rh = 0) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Canvas c(*dc);
  if (!c) return TRUE;
  const PenObj& pen = *dc->s.pen;
  bool nullPen = pen.style == PS_NULL;
  if (SetSourceBrush(c.cr(), *dc, *dc->s.brush)) {
    // Without an outline the shape is one pixel smaller at right and bottom: (0, 0, 10, 10) fills
    // 9 x 9.
    if (nullPen) path(c.cr(), l, t, r - 1, b - 1, rw, rh);
    else path(c.cr(), l, t, r, b, rw, rh);
    cairo_fill(c.cr());
  }
  if (UsePen(c.cr(), pen)) {
    // The stroke is centred on its path, so half the pen width inwards keeps it inside the box.
    // For (0, 0, 10, 10) and width 1 the path runs from 0.5 to 9.5 and covers pixels 0 and 9.
    double inset = pen.width / 2.0;
    path(c.cr(), l + inset, t + inset, r - inset, b - inset, rw, rh);
    cairo_stroke(c.cr());
  }
  return TRUE;
}

void Line(cairo_t* cr, COLORREF color, int x0, int y0, int x1, int y1) {
  SetSourceColor(cr, color);
  ThinLinePath(cr, x0, y0, x1, y1);
  cairo_fill(cr);
}

// One ring of a 3D edge: top-left colour on the left and top, bottom-right
// colour on the right and bottom.
void EdgeRing(cairo_t* cr, const RECT& r, COLORREF tl, COLORREF br, UINT flags) {
  if (flags & BF_LEFT) Line(cr, tl, r.left, r.top, r.left, r.bottom);
  if (flags & BF_TOP) Line(cr, tl, r.left, r.top, r.right, r.top);
  // Right and bottom come after left and top, so with all sides drawn the top-right and
  // bottom-left corner pixels take the bottom-right colour. The - 1 is needed because right and
  // bottom are exclusive.
  if (flags & BF_RIGHT) Line(cr, br, r.right - 1, r.top, r.right - 1, r.bottom);
  if (flags & BF_BOTTOM) Line(cr, br, r.left, r.bottom - 1, r.right, r.bottom - 1);
}

}  // namespace

// Sets the start of the next LineTo and draws nothing; the previous position is returned if old is
// given.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.position;
  dc->s.position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* out) {
  auto dc = LookupDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.position;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  POINT pts[2] = {dc->s.position, POINT{x, y}};
  StrokeLines(*dc, pts, 2, false);
  // The position moves on even if the pen draws nothing, so a chain of LineTo calls keeps its
  // shape.
  dc->s.position = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  auto dc = LookupDc(hdc);
  if (!dc || !points || count < 2) return FALSE;
  // Neither reads nor changes the current position, unlike LineTo.
  StrokeLines(*dc, points, count, false);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  auto dc = LookupDc(hdc);
  if (!dc || !points || count < 2) return FALSE;
  {
    // This Canvas lives in its own block so that it is gone before StrokeLines opens another on
    // the same DC.
    Canvas c(*dc);
    if (c && SetSourceBrush(c.cr(), *dc, *dc->s.brush)) {
      // Parts enclosed twice stay unfilled, such as the centre of a five-pointed star drawn in one
      // line.
      cairo_set_fill_rule(c.cr(), CAIRO_FILL_RULE_EVEN_ODD);
      cairo_move_to(c.cr(), points[0].x, points[0].y);
      for (int i = 1; i < count; ++i) cairo_line_to(c.cr(), points[i].x, points[i].y);
      cairo_close_path(c.cr());
      cairo_fill(c.cr());
    }
  }
  StrokeLines(*dc, points, count, true);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return Shape(dc, left, top, right, bottom, RectPath);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return Shape(dc, left, top, right, bottom, RoundRectPath, width, height);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return Shape(dc, left, top, right, bottom, EllipsePath);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = LookupDc(hdc);
  auto b = BrushFromHandle(brush);
  if (!dc || !rect || !b) return 0;
  Canvas c(*dc);
  // An empty or reversed rectangle, or a brush that paints nothing, is not an error: the result is
  // still 1.
  if (c && rect->right > rect->left && rect->bottom > rect->top && SetSourceBrush(c.cr(), *dc, *b)) {
    cairo_rectangle(c.cr(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_fill(c.cr());
  }
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = LookupDc(hdc);
  auto b = BrushFromHandle(brush);
  if (!dc || !rect || !b) return 0;
  const RECT& r = *rect;
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  Canvas c(*dc);
  if (c && SetSourceBrush(c.cr(), *dc, *b)) {
    cairo_rectangle(c.cr(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    // The inner rectangle becomes a hole under the even-odd rule, leaving a border one pixel wide:
    // 10 x 6 less 8 x 4 is 28 pixels. With a side of 2 or less there is no inside, and the whole
    // rectangle is filled.
    if (r.right - r.left > 2 && r.bottom - r.top > 2)
      cairo_rectangle(c.cr(), r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2);
    cairo_set_fill_rule(c.cr(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(c.cr());
  }
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return FALSE;
  Canvas c(*dc);
  if (c && rect->right > rect->left && rect->bottom > rect->top) {
    // The difference from white is one minus the old value in each channel, so a second call
    // restores the pixels.
    cairo_set_operator(c.cr(), CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(c.cr(), 1, 1, 1);
    cairo_rectangle(c.cr(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_fill(c.cr());
  }
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return FALSE;
  const RECT& r = *rect;
  Canvas c(*dc);
  if (!c || r.right <= r.left || r.bottom <= r.top) return TRUE;
  // Difference with white inverts the dots, which keeps them visible on dark and light backgrounds
  // alike.
  cairo_set_operator(c.cr(), CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(c.cr(), 1, 1, 1);
  // Every other pixel of the border, so that drawing it twice removes it.
  for (int x = r.left; x < r.right; x += 2) {
    cairo_rectangle(c.cr(), x, r.top, 1, 1);
    if (r.bottom - 1 > r.top) cairo_rectangle(c.cr(), x + ((r.bottom - 1 - r.top) & 1), r.bottom - 1, 1, 1);
  }
  // The sides start two below the top because the top row has already drawn the corner.
  for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
    cairo_rectangle(c.cr(), r.left, y, 1, 1);
    if (r.right - 1 > r.left) cairo_rectangle(c.cr(), r.right - 1, y + ((r.right - 1 - r.left) & 1), 1, 1);
  }
  // All dots go into a single fill, so one added twice at a corner is inverted only once.
  cairo_fill(c.cr());
  return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // A negative size extends left or up from the start point: x 10 with width -4 becomes x 6 with
  // width 4.
  if (width < 0) {
    x += width;
    width = -width;
  }
  if (height < 0) {
    y += height;
    height = -height;
  }
  Canvas c(*dc);
  if (!c) return TRUE;
  // The path is laid down first, and the cases below only choose the source and operator for the
  // shared fill.
  cairo_rectangle(c.cr(), x, y, width, height);
  switch (rop) {
    case PATCOPY:
      if (SetSourceBrush(c.cr(), *dc, *dc->s.brush)) cairo_fill(c.cr());
      return TRUE;
    case BLACKNESS: cairo_set_source_rgb(c.cr(), 0, 0, 0); break;
    case WHITENESS: cairo_set_source_rgb(c.cr(), 1, 1, 1); break;
    case DSTINVERT:
      cairo_set_operator(c.cr(), CAIRO_OPERATOR_DIFFERENCE);
      cairo_set_source_rgb(c.cr(), 1, 1, 1);
      break;
    default:
      // Drops the rectangle already in the path, as nothing will fill it.
      cairo_new_path(c.cr());
      return FALSE;
  }
  cairo_fill(c.cr());
  return TRUE;
}

BOOL GradientFill(HDC hdc, TRIVERTEX* v, ULONG vertexCount, void* meshes, ULONG meshCount, ULONG mode) {
  auto dc = LookupDc(hdc);
  if (!dc || !v || !meshes || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) return FALSE;
  auto* rects = static_cast<GRADIENT_RECT*>(meshes);
  // All indices are checked before anything is drawn, so a bad mesh fails without leaving some of
  // the rectangles painted.
  for (ULONG i = 0; i < meshCount; ++i)
    if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) return FALSE;
  Canvas c(*dc);
  if (!c) return TRUE;
  auto stop = [](cairo_pattern_t* p, double at, const TRIVERTEX& t) {
    // Channels are 16 bits wide and only the high byte counts: 0xff00 gives 255 and thus 1.0.
    cairo_pattern_add_color_stop_rgb(p, at, (t.Red >> 8) / 255.0, (t.Green >> 8) / 255.0, (t.Blue >> 8) / 255.0);
  };
  for (ULONG i = 0; i < meshCount; ++i) {
    const TRIVERTEX& a = v[rects[i].UpperLeft];
    const TRIVERTEX& b = v[rects[i].LowerRight];
    // The two vertices may be any pair of opposite corners; sorting gives the area to fill, and
    // one without area is skipped.
    LONG l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
    if (r <= l || btm <= t) continue;
    // The gradient runs between the vertices as given, not as sorted, so each colour stays at its
    // own vertex even when the first lies to the right or below.
    cairo_pattern_t* p = mode == GRADIENT_FILL_RECT_H ? cairo_pattern_create_linear(a.x, 0, b.x, 0)
                                                      : cairo_pattern_create_linear(0, a.y, 0, b.y);
    stop(p, 0, a);
    stop(p, 1, b);
    cairo_set_source(c.cr(), p);
    cairo_rectangle(c.cr(), l, t, r - l, btm - t);
    cairo_fill(c.cr());
    cairo_pattern_destroy(p);
  }
  return TRUE;
}

// Draws up to two nested one-pixel rings, outer then inner, on the sides named in flags. The
// caller's rectangle changes only with BF_ADJUST.
BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return FALSE;
  RECT r = *rect;
  {
    Canvas c(*dc);
    if (c) {
      UINT outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
      UINT inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
      if (outer == BDR_RAISEDOUTER)
        EdgeRing(c.cr(), r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW), flags);
      else if (outer == BDR_SUNKENOUTER)
        EdgeRing(c.cr(), r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT), flags);
      // The inner ring moves in only on sides where an outer line was requested. With an outer
      // edge and just BF_LEFT and BF_TOP, {0, 0, 20, 10} becomes {1, 1, 20, 10}.
      RECT in{r.left + ((flags & BF_LEFT) && outer ? 1 : 0), r.top + ((flags & BF_TOP) && outer ? 1 : 0),
              r.right - ((flags & BF_RIGHT) && outer ? 1 : 0), r.bottom - ((flags & BF_BOTTOM) && outer ? 1 : 0)};
      if (inner == BDR_RAISEDINNER)
        EdgeRing(c.cr(), in, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW), flags);
      else if (inner == BDR_SUNKENINNER)
        EdgeRing(c.cr(), in, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT), flags);
    }
  }
  if (flags & BF_ADJUST) {
    // One pixel for each ring: EDGE_RAISED has both, so with BF_RECT {0, 0, 20, 10} becomes {2, 2,
    // 18, 8}, the space left for content.
    int n = ((edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) ? 1 : 0) + ((edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) ? 1 : 0);
    if (flags & BF_LEFT) rect->left += n;
    if (flags & BF_TOP) rect->top += n;
    if (flags & BF_RIGHT) rect->right -= n;
    if (flags & BF_BOTTOM) rect->bottom -= n;
  }
  return TRUE;
}

BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state) {
  auto dc = LookupDc(hdc);
  // Button types are the only ones drawn; others return FALSE with the DC untouched.
  if (!dc || !rect || type != DFC_BUTTON) return FALSE;
  RECT r = *rect;
  bool inactive = state & DFCS_INACTIVE;
  if (state & DFCS_BUTTONPUSH) {
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    // FillRect and DrawEdge open a Canvas each, so this branch finishes before the one below is
    // created.
    FillRect(hdc, &r, face);
    DrawEdge(hdc, &r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    return TRUE;
  }
  // Check boxes and radio buttons: a square glyph box centred in the rectangle.
  int size = std::min(r.right - r.left, r.bottom - r.top);
  if (size <= 0) return TRUE;
  // A 30 x 13 rectangle gives a box of 13 placed 8 pixels from the left; the odd pixel goes to the
  // right.
  RECT box{r.left + (r.right - r.left - size) / 2, r.top + (r.bottom - r.top - size) / 2, 0, 0};
  box.right = box.left + size;
  box.bottom = box.top + size;
  // Pressed and inactive boxes take the button face colour, so they look alike except for the
  // mark, which is grey only when inactive.
  COLORREF fill = (inactive || (state & DFCS_PUSHED)) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
  COLORREF mark = inactive ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
  Canvas c(*dc);
  if (!c) return TRUE;
  cairo_t* cr = c.cr();
  if (state & DFCS_BUTTONRADIO) {
    // A circle this small needs smooth edges, unlike the square parts, which are aligned to
    // pixels.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // Half a pixel less leaves room for the outline: size 13 gives radius 6, and the stroke ends
    // at 6.5, the edge of the box.
    double cx = box.left + size / 2.0, cy = box.top + size / 2.0, rad = size / 2.0 - 0.5;
    SetSourceColor(cr, fill);
    cairo_arc(cr, cx, cy, rad, 0, 2 * M_PI);
    // The path is kept so that the outline follows the same circle.
    cairo_fill_preserve(cr);
    SetSourceColor(cr, GetSysColor(COLOR_BTNSHADOW));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (state & DFCS_CHECKED) {
      SetSourceColor(cr, mark);
      // The dot has a sixth of the box size as its radius, but at least 1.5, which applies to
      // boxes smaller than 9.
      cairo_arc(cr, cx, cy, std::max(1.5, size / 6.0), 0, 2 * M_PI);
      cairo_fill(cr);
    }
    return TRUE;
  }
  SetSourceColor(cr, fill);
  cairo_rectangle(cr, box.left, box.top, size, size);
  cairo_fill(cr);
  if (state & DFCS_FLAT) {
    SetSourceColor(cr, GetSysColor(COLOR_BTNSHADOW));
    cairo_rectangle(cr, box.left, box.top, size, size);
    // The second rectangle cuts the inside out under the even-odd rule and leaves a one-pixel
    // frame.
    cairo_rectangle(cr, box.left + 1, box.top + 1, size - 2, size - 2);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  } else {
    EdgeRing(cr, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT), BF_RECT);
    RECT in{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    // Together with the ring before it this makes a sunken edge two pixels wide.
    EdgeRing(cr, in, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT), BF_RECT);
  }
  if (state & DFCS_CHECKED) {
    // A tick three pixels thick, as wide as the inner box allows.
    SetSourceColor(cr, mark);
    int l = box.left + 3, t = box.top + 3, w = size - 6;
    // Boxes smaller than 9 have no room for a tick and show none.
    if (w >= 3) {
      int knee = w / 3;
      for (int i = 0; i < w; ++i) {
        // The tick goes down to the knee and then up. Size 13 gives w 7 and knee 2, so the columns
        // start at 2, 3, 4, 3, 2, 1, 0 below t, and with three pixels each they fill exactly 7
        // rows.
        int y = i <= knee ? t + w / 2 - 1 + i : t + w / 2 - 1 + knee - (i - knee);
        cairo_rectangle(cr, l + i, y, 1, 3);
      }
      cairo_fill(cr);
    }
  }
  return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  auto dc = LookupDc(hdc);
  auto rgn = LookupRegion(region);
  auto b = BrushFromHandle(brush);
  if (!dc || !rgn || !b) return FALSE;
  Canvas c(*dc);
  if (c && SetSourceBrush(c.cr(), *dc, *b)) {
    // The region's rectangles do not overlap, so they can share one path and one fill. Their
    // coordinates are used as drawing coordinates of the DC.
    int n = cairo_region_num_rectangles(rgn->region);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(rgn->region, i, &r);
      cairo_rectangle(c.cr(), r.x, r.y, r.width, r.height);
    }
    cairo_fill(c.cr());
  }
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
  auto rgn = LookupRegion(region);
  if (!rgn || width < 1 || height < 1) return FALSE;
  // The frame is the region less the region eroded by width x height.
  cairo_region_t* inner = cairo_region_copy(rgn->region);
  // A pixel stays in inner only if the pixels width to the left and right and height above and
  // below are in the region too. A 10 x 10 square at (0, 0) with 1 and 1 leaves 1 to 9 both ways;
  // a region too thin for that leaves nothing and is painted whole.
  const int shifts[4][2] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
  for (const auto& s : shifts) {
    cairo_region_t* moved = cairo_region_copy(rgn->region);
    cairo_region_translate(moved, s[0], s[1]);
    cairo_region_intersect(inner, moved);
    cairo_region_destroy(moved);
  }
  // The frame needs a handle because FillRgn takes one; it starts empty and is filled through its
  // object.
  HRGN frame = CreateRectRgn(0, 0, 0, 0);
  auto f = LookupRegion(frame);
  cairo_region_union(f->region, rgn->region);
  cairo_region_subtract(f->region, inner);
  cairo_region_destroy(inner);
  // The result is kept so that the temporary region is deleted even if the DC or the brush is bad.
  BOOL ok = FillRgn(hdc, frame, brush);
  DeleteObject(frame);
  return ok;
}
