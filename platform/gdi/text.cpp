// Text through pango: LOGFONT to font descriptions, TextOut, DrawText and
// measuring. Text is laid out at 96 dots per inch with greyscale
// antialiasing and unhinted metrics, the same on every machine.
#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/utf.h"
#include "platform/gdi/gdi_internal.h"

namespace velmar::gdi::detail {

namespace {

// Owns one context reference. The holder is thread_local in ThreadPangoContext, so the reference
// is dropped when its thread ends.
struct ContextHolder {
  PangoContext* ctx = nullptr;
  ~ContextHolder() {
    if (ctx) g_object_unref(ctx);
  }
};

// Em size in pixels when lfHeight is 0.
constexpr double kDefaultEm = 12.0;

// Cell height (ascent + descent) of a family at 100 pixels per em, to turn
// a positive LOGFONT height (a cell height) into an em size.
double CellPer100(const std::string& family, int weight, bool italic) {
  static std::mutex m;
  // Allocated once and not deleted, so the map stays valid while other statics are destroyed at
  // exit.
  static auto* cache = new std::map<std::string, double>();
  std::string key = family + "/" + std::to_string(weight) + (italic ? "i" : "");
  {
    // The lock is not held while measuring. Two threads may therefore both measure a new key, and
    // the later store simply overwrites the earlier one.
    std::lock_guard<std::mutex> lock(m);
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
  }
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, family.c_str());
  pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(d, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in pixels times PANGO_SCALE, so the 96 dpi resolution does not scale it.
  pango_font_description_set_absolute_size(d, 100.0 * PANGO_SCALE);
  PangoFontMetrics* fm = pango_context_get_metrics(ThreadPangoContext(), d, nullptr);
  double cell = (pango_font_metrics_get_ascent(fm) + pango_font_metrics_get_descent(fm)) / double(PANGO_SCALE);
  pango_font_metrics_unref(fm);
  pango_font_description_free(d);
  // Keeps the result above zero, because FontDescription divides by it.
  if (cell <= 0) cell = 116;
  std::lock_guard<std::mutex> lock(m);
  (*cache)[key] = cell;
  return cell;
}

}  // namespace

// Callers borrow the returned pointer and must not unref it. Each thread gets its own context
// because a Pango context may not be used from several threads at once.
PangoContext* ThreadPangoContext() {
  thread_local ContextHolder holder;
  if (!holder.ctx) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    holder.ctx = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(holder.ctx, 96);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    // Without metric hinting, advances are not rounded to whole pixels, so text widths do not
    // depend on hinting settings.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(holder.ctx, o);
    cairo_font_options_destroy(o);
  }
  return holder.ctx;
}

// Builds a new description that the caller must free with pango_font_description_free. An empty
// face name falls back to Sans.
PangoFontDescription* FontDescription(const LOGFONTW& lf) {
  PangoFontDescription* d = pango_font_description_new();
  std::u16string face(lf.lfFaceName, velmar::WLen(lf.lfFaceName));
  std::string family = face.empty() ? "Sans" : velmar::Utf16ToUtf8(face);
  pango_font_description_set_family(d, family.c_str());
  // Zero or negative means normal weight; anything else is clamped, so 50 becomes 100 and 1200
  // becomes 1000.
  int weight = lf.lfWeight <= 0 ? 400 : std::min<int>(std::max<int>(lf.lfWeight, 100), 1000);
  pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  double em = kDefaultEm;
  // A negative height is the em size itself: -16 gives 16 pixels. A positive one is a cell height:
  // 20 with a CellPer100 of 125 gives 20 * 100 / 125 = 16.
  if (lf.lfHeight < 0) em = -static_cast<double>(lf.lfHeight);
  else if (lf.lfHeight > 0) em = lf.lfHeight * 100.0 / CellPer100(family, weight, lf.lfItalic != 0);
  pango_font_description_set_absolute_size(d, em * PANGO_SCALE);
  return d;
}

}  // namespace velmar::gdi::detail

using namespace velmar::gdi::detail;

namespace {

struct Prepared {
  std::u16string text;
  int underlineAt = -1;  // UTF-16 index of the mnemonic, -1 none
};

// "&x" underlines x, "&&" is one "&".
Prepared Prefix(std::u16string_view in, UINT format) {
  Prepared p;
  if (format & DT_NOPREFIX) {
    p.text = in;
    return p;
  }
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&' && i + 1 < in.size()) {
      ++i;
      // The index is taken before the character is pushed, so it points into the output, not the
      // input: "E&xit" gives "Exit" with index 1. With several mnemonics the last one wins.
      // DT_HIDEPREFIX still removes the "&" but records no index.
      if (in[i] != u'&' && !(format & DT_HIDEPREFIX)) p.underlineAt = static_cast<int>(p.text.size());
    } else if (in[i] == u'&') {
      continue;  // a lone "&" at the end shows nothing
    }
    p.text.push_back(in[i]);
  }
  return p;
}

// Returns a new layout reference that the caller must release with g_object_unref. It is bound to
// the calling thread's context, so it must stay on that thread.
PangoLayout* MakeLayout(const FontObj& font, const Prepared& p) {
  PangoLayout* layout = pango_layout_new(ThreadPangoContext());
  pango_layout_set_font_description(layout, font.desc);
  std::string utf8 = velmar::Utf16ToUtf8(p.text);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  // A new attribute covers the whole text until its indexes are set, and the list takes ownership
  // of it on insert.
  if (font.lf.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (p.underlineAt >= 0 && p.underlineAt < static_cast<int>(p.text.size())) {
    // Pango counts attribute ranges in UTF-8 bytes, so the UTF-16 index is converted by encoding
    // the text before it. For "éx" with index 1, the prefix takes 2 bytes and the range is 2 to 3.
    size_t cut = velmar::Utf16CutPoint(p.text, static_cast<size_t>(p.underlineAt));
    size_t start = velmar::Utf16ToUtf8(std::u16string_view(p.text).substr(0, cut)).size();
    size_t len = velmar::Utf16ToUtf8(std::u16string_view(p.text).substr(cut, 1)).size();
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = static_cast<guint>(start);
    a->end_index = static_cast<guint>(start + len);
    pango_attr_list_insert(attrs, a);
  }
  pango_layout_set_attributes(layout, attrs);
  // The layout holds its own reference to the list, so this one can go.
  pango_attr_list_unref(attrs);
  return layout;
}

// A negative length means the text is null-terminated; null text gives an empty view whatever the
// length. The view points into the caller's buffer and must not outlive it.
std::u16string_view TextOf(LPCWSTR text, int length) {
  if (!text) return {};
  if (length < 0) return std::u16string_view(text, velmar::WLen(text));
  return std::u16string_view(text, static_cast<size_t>(length));
}

// Draws with the layout's origin at x, y, using the DC's colours and background mode. The clip is
// set first so that it cuts the background as well as the glyphs.
void Paint(Dc& dc, PangoLayout* layout, double x, double y, const RECT* clip) {
  Canvas c(dc, true);
  if (!c) return;
  cairo_t* cr = c.cr();
  if (clip) {
    cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
    cairo_clip(cr);
  }
  PangoRectangle logical;
  // Logical extents, not ink extents, so an opaque background covers the full line height and
  // advance, even around spaces.
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  if (dc.s.bkMode == OPAQUE) {
    SetSourceColor(cr, dc.s.bkColor);
    cairo_rectangle(cr, std::floor(x + logical.x), std::floor(y + logical.y), std::ceil(double(logical.width)),
                    std::ceil(double(logical.height)));
    cairo_fill(cr);
  }
  SetSourceColor(cr, dc.s.textColor);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
}

}  // namespace

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT*) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // Done before the empty-text return, so a call with no text can still fill a rectangle.
  if ((options & ETO_OPAQUE) && rect) {
    Canvas c(*dc);
    if (c) {
      SetSourceColor(c.cr(), dc->s.bkColor);
      cairo_rectangle(c.cr(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
      cairo_fill(c.cr());
    }
  }
  Prepared p;
  p.text = TextOf(text, static_cast<int>(length));
  if (p.text.empty()) return TRUE;
  PangoLayout* layout = MakeLayout(*dc->s.font, p);
  // Line breaks in the text do not start new lines here. GetTextExtentPoint32W sets the same mode,
  // so both lay text out alike.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  UINT align = dc->s.textAlign;
  if (align & TA_UPDATECP) {
    x = dc->s.position.x;
    y = dc->s.position.y;
  }
  double lx = x, ly = y;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit, so the wider
  // mask must be compared whole and first. With x 100 and width 30, centred text starts at 85 and
  // right-aligned text at 70.
  if ((align & TA_CENTER) == TA_CENTER) lx -= logical.width / 2.0;
  else if (align & TA_RIGHT) lx -= logical.width;
  if ((align & TA_BASELINE) == TA_BASELINE) ly -= pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  else if (align & TA_BOTTOM) ly -= logical.height;
  // Paint reads the mode from the DC, so it is changed only around that call and then put back.
  int savedMode = dc->s.bkMode;
  if (options & ETO_OPAQUE) dc->s.bkMode = TRANSPARENT;  // the rectangle is the background
  Paint(*dc, layout, std::round(lx), std::round(ly), (options & ETO_CLIPPED) ? rect : nullptr);
  dc->s.bkMode = savedMode;
  // The current position moves by the text width: from 50 with width 30 to 80, or to 20 for
  // TA_RIGHT. Centred text leaves it where it was.
  if ((align & TA_UPDATECP) && !((align & TA_CENTER) == TA_CENTER)) {
    dc->s.position.x += (align & TA_RIGHT) ? -logical.width : logical.width;
  }
  g_object_unref(layout);
  return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
  // A negative length would survive the casts to UINT and back, and TextOf would then take the
  // text as null-terminated.
  if (length < 0) return FALSE;
  return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

// Lays the text out once, then either measures it into the rectangle (DT_CALCRECT) or paints it.
// Returns 0 without a DC or rectangle.
int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return 0;
  Prepared p = Prefix(TextOf(text, length), format);
  PangoLayout* layout = MakeLayout(*dc->s.font, p);
  int width = rect->right - rect->left, height = rect->bottom - rect->top;
  bool single = format & DT_SINGLELINE;
  bool wrap = (format & DT_WORDBREAK) && !single;
  bool ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  if (single) pango_layout_set_single_paragraph_mode(layout, TRUE);
  bool sized = false;
  // Measuring without wrapping leaves the width unset, so DT_CALCRECT reports the full text rather
  // than the shortened one. Once sized is true, Pango aligns lines inside the width and the manual
  // offset further down is skipped.
  if ((wrap || ellipsis) && !(format & DT_CALCRECT && !wrap)) {
    // At least one pixel, because an empty or inverted rectangle would give zero or a negative
    // width, and Pango takes -1 as no limit.
    pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    sized = true;
    if (wrap) pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (ellipsis) {
      pango_layout_set_ellipsize(layout, (format & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
      // A positive height lets lines wrap until the rectangle is full before the ellipsis appears;
      // Pango's default would keep each paragraph to one line.
      if (wrap) pango_layout_set_height(layout, std::max(height, 1) * PANGO_SCALE);
    }
  }
  PangoAlignment alignment = (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT : (format & DT_CENTER) ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT;
  // Matters without a width too: shorter lines are then aligned against the longest one.
  pango_layout_set_alignment(layout, alignment);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  int textW = logical.width, textH = logical.height;
  if (format & DT_CALCRECT) {
    // Wrapped text keeps the given width and grows it only when something cannot be broken to fit,
    // such as a 9 pixel glyph in a 5 pixel width. Unwrapped text sets the width exactly.
    if (wrap) {
      int used = logical.x + logical.width;
      if (used > width) rect->right = rect->left + used;
    } else {
      rect->right = rect->left + textW;
    }
    rect->bottom = rect->top + textH;
    g_object_unref(layout);
    return textH;
  }
  double x = rect->left, y = rect->top;
  // With left 10, width 100 and text width 40, centring gives x = 40. Subtracting logical.x makes
  // the text's visible box, not the layout origin, land there.
  if (!sized) {
    if (format & DT_RIGHT) x = rect->right - textW;
    else if (format & DT_CENTER) x = rect->left + (width - textW) / 2;
    x -= logical.x;
  }
  int result = textH;
  // Vertical placement applies to single lines only. The result becomes the distance from the
  // rectangle's top to the text's bottom: height 50 and text height 20 give an offset of 15 and a
  // result of 35.
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) {
    y = (format & DT_BOTTOM) ? rect->bottom - textH : rect->top + (height - textH) / 2;
    result = static_cast<int>(y) - rect->top + textH;
  }
  Paint(*dc, layout, x, y, (format & DT_NOCLIP) ? nullptr : rect);
  g_object_unref(layout);
  return result;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
  auto dc = LookupDc(hdc);
  if (!dc || !size || length < 0) return FALSE;
  Prepared p;
  p.text = TextOf(text, length);
  PangoLayout* layout = MakeLayout(*dc->s.font, p);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  // An empty layout still has the height of one line, so empty text reports width 0 and a normal
  // height.
  size->cx = p.text.empty() ? 0 : logical.width;
  size->cy = logical.height;
  g_object_unref(layout);
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* out) {
  auto dc = LookupDc(hdc);
  if (!dc || !out) return FALSE;
  FontObj& f = *dc->s.font;
  // Measured once per font object, in Pango units. call_once makes other threads using the same
  // font wait until the values are complete.
  std::call_once(f.metricsOnce, [&f] {
    PangoFontMetrics* m = pango_context_get_metrics(ThreadPangoContext(), f.desc, nullptr);
    f.metrics = {pango_font_metrics_get_ascent(m), pango_font_metrics_get_descent(m),
                 pango_font_metrics_get_approximate_char_width(m)};
    pango_font_metrics_unref(m);
  });
  std::memset(out, 0, sizeof *out);
  // Each part is rounded up and the height is their sum, so ascent plus descent equals height
  // exactly: 12.2 and 3.1 give 13 + 4 = 17.
  out->tmAscent = static_cast<LONG>(std::ceil(f.metrics.ascent / double(PANGO_SCALE)));
  out->tmDescent = static_cast<LONG>(std::ceil(f.metrics.descent / double(PANGO_SCALE)));
  out->tmHeight = out->tmAscent + out->tmDescent;
  double em = pango_font_description_get_size(f.desc) / double(PANGO_SCALE);
  // The cell height beyond the em size, for example 17 - 14 = 3, and never below zero.
  out->tmInternalLeading = std::max<LONG>(0, out->tmHeight - static_cast<LONG>(std::lround(em)));
  out->tmAveCharWidth = static_cast<LONG>(std::lround(f.metrics.averageWidth / double(PANGO_SCALE)));
  out->tmMaxCharWidth = static_cast<LONG>(std::lround(em));
  out->tmWeight = f.lf.lfWeight ? f.lf.lfWeight : FW_NORMAL;
  out->tmItalic = f.lf.lfItalic;
  out->tmUnderlined = f.lf.lfUnderline;
  out->tmStruckOut = f.lf.lfStrikeOut;
  out->tmCharSet = f.lf.lfCharSet;
  out->tmPitchAndFamily = f.lf.lfPitchAndFamily;
  out->tmDigitizedAspectX = out->tmDigitizedAspectY = 96;
  out->tmFirstChar = 0x20;
  out->tmLastChar = 0xfffc;
  out->tmDefaultChar = u'?';
  out->tmBreakChar = u' ';
  return TRUE;
}

int GetTextFaceW(HDC hdc, int size, LPWSTR out) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  std::u16string face(dc->s.font->lf.lfFaceName, velmar::WLen(dc->s.font->lf.lfFaceName));
  // Reports the same fallback name that FontDescription uses for an empty face.
  if (face.empty()) face = u"Sans";
  // A null buffer asks for the needed size, which counts the terminator; the copying path returns
  // a count without it.
  if (!out) return static_cast<int>(face.size()) + 1;
  if (size <= 0) return 0;
  // Reserves one place for the terminator: size 4 with "Sans" writes "San" and returns 3.
  size_t n = std::min(face.size(), static_cast<size_t>(size - 1));
  std::copy(face.begin(), face.begin() + static_cast<long>(n), out);
  out[n] = 0;
  return static_cast<int>(n);
}
