/*
 * Wraps raw GDI handles in C++ objects whose inline members forward to global drawing calls. An
 * object class keeps one untyped handle, and its conversion operator casts that handle back to the
 * kind the calls expect. Drawing runs from a CDC member to the global function of the same name
 * with m_hDC as the first argument; the leading :: is what keeps such a member from finding
 * itself. Typical use creates an object, selects it into a CDC, draws, and selects the former
 * object back before the new one is destroyed. Overloads that take a POINT unpack it and call the
 * one with coordinates.
 */
#pragma once
// The framework's drawing classes over the drawing calls: CGdiObject and its
// pens, brushes, fonts, bitmaps and regions, and CDC. Rectangles and points
// are taken as RECT and POINT (CRect and CPoint convert to them).
#include "platform/core/cstring.h"
#include "platform/gdi/gdi.h"

// Base of the handle wrappers. Copying is deleted because a copied wrapper would leave two objects
// holding the same handle; pass wrappers by pointer or reference, or move a handle between them
// with Detach and Attach.
class CGdiObject {
 public:
  CGdiObject() = default;
  // Virtual, so that deleting a CPen or CBrush through a CGdiObject pointer runs the whole chain
  // of destructors.
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // Null until a handle is stored. The field is untyped, and the derived classes turn it into
  // HPEN, HBRUSH and so on with a static_cast that checks nothing, so the stored handle must be of
  // the kind its wrapper stands for.
  HGDIOBJ m_hObject = nullptr;

  // Lets a wrapper be passed where a plain handle is expected. It reads the field through the
  // object, so a wrapper pointer has to be tested for null before it is dereferenced for this.
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  // The caller's buffer must hold `size` bytes of the structure that fits the object's kind; the
  // typed getters below, such as GetLogPen with sizeof(LOGPEN), pair the two correctly.
  int GetObject(int size, LPVOID out) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int index);
  // A framework object for a handle that someone else owns; it lives as long
  // as the process and never deletes the handle.
  static CGdiObject* FromHandle(HGDIOBJ object);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // A constructor cannot return the BOOL of CreatePen, so the result is dropped. Code that must
  // know whether the pen was made uses the default constructor and calls CreatePen itself.
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  int GetLogPen(LOGPEN* out) const { return GetObject(sizeof(LOGPEN), out); }
  static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // Explicit because COLORREF is a plain integer: without it a number could silently become a
  // temporary brush. The result of CreateSolidBrush is dropped here.
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  // CBitmap is defined further down, so the parameter names it with `class`, which declares it on
  // the spot; CreatePointFontIndirect does the same for CDC.
  BOOL CreatePatternBrush(class CBitmap* bitmap);
  BOOL CreateSysColorBrush(int index);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  int GetLogBrush(LOGBRUSH* out) const { return GetObject(sizeof(LOGBRUSH), out); }
  static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* font);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCWSTR face);
  // Size in tenths of a point; the height is taken at the DC's vertical
  // resolution (96 dots per inch without a DC).
  BOOL CreatePointFont(int pointSizeTenths, LPCWSTR face, class CDC* dc = nullptr);
  BOOL CreatePointFontIndirect(const LOGFONTW* font, class CDC* dc = nullptr);
  int GetLogFont(LOGFONTW* out) const { return GetObject(sizeof(LOGFONTW), out); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
 public:
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  // A bitmap resource registered with velmar::gdi::RegisterBitmapResource.
  BOOL LoadBitmap(UINT id);
  BOOL LoadBitmap(LPCWSTR name);
  int GetBitmap(BITMAP* out) const { return GetObject(sizeof(BITMAP), out); }
  SIZE GetBitmapDimension() const;
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap* FromHandle(HBITMAP bitmap);
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(const RECT* rect);
  void SetRectRgn(int left, int top, int right, int bottom);
  // Reads the rectangle without testing it, so `rect` must not be null.
  void SetRectRgn(const RECT* rect) { SetRectRgn(rect->left, rect->top, rect->right, rect->bottom); }
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  // RGN_COPY takes its result from the first source alone, which is why the second is null.
  int CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
  int OffsetRgn(int dx, int dy);
  int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  BOOL RectInRegion(const RECT* rect) const;
  int GetRgnBox(RECT* out) const;
  BOOL EqualRgn(const CRgn* other) const;
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
  static CRgn* FromHandle(HRGN region);
};

// A drawing context around one HDC. Its inline members keep no drawing state of their own:
// colours, modes and clipping live behind the handle, so two wrappers of one HDC see each other's
// changes.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  // The inline queries, such as GetTextColor, GetDeviceCaps and GetTextMetrics, ask m_hDC and not
  // this handle, so changing this field alone does not alter what they return.
  HDC m_hAttribDC = nullptr;

  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL Attach(HDC dc);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  static CDC* FromHandle(HDC dc);

  // --- objects
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  // The overload is chosen by the pointer's static type: a CPen held as CGdiObject* comes here and
  // gets a CGdiObject* back, not a CPen*.
  CGdiObject* SelectObject(CGdiObject* object);
  // Returns an int, unlike the other overloads, so there is no former region to keep and select
  // back.
  int SelectObject(CRgn* region);
  HGDIOBJ SelectObject(HGDIOBJ object);
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;
  // Keep the returned number for RestoreDC. By the GDI convention 0 means failure, and passing -1
  // to RestoreDC goes back to the latest saved state.
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }

  // --- attributes
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  // As in GDI, the colour and mode setters return the former value, which a caller keeps to put it
  // back after drawing.
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
  POINT SetViewportOrg(int x, int y);
  POINT SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  POINT OffsetViewportOrg(int dx, int dy);
  POINT GetViewportOrg() const;
  POINT SetWindowOrg(int x, int y);
  POINT SetBrushOrg(int x, int y);
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  // --- lines and shapes
  POINT MoveTo(int x, int y);
  POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  // By the GDI convention the line runs from the current position up to, but not including, the
  // given point, and the point then becomes the current position.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  POINT GetCurrentPosition() const;
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
  BOOL RoundRect(LPCRECT r, POINT p) { return RoundRect(r->left, r->top, r->right, r->bottom, p.x, p.y); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  // A null brush pointer goes on as a null handle. The cast picks the HBRUSH conversion over the
  // HGDIOBJ one and gives both branches of the conditional the same type.
  void FillRect(LPCRECT r, CBrush* brush) { ::FillRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  void FillSolidRect(LPCRECT r, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FrameRect(LPCRECT r, CBrush* brush) { ::FrameRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  void InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
  void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
  void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  // The rectangle is not const because the BF_ADJUST flag shrinks it to the area inside the edge.
  BOOL DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
  BOOL DrawFrameControl(LPRECT r, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, r, type, state); }
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  // `mesh` is untyped because `mode` decides whether it points to GRADIENT_RECT or
  // GRADIENT_TRIANGLE entries; `nm` counts those entries, `nv` the vertices.
  BOOL GradientFill(TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, ULONG mode) {
    return ::GradientFill(m_hDC, v, nv, mesh, nm, mode);
  }
  // Both pointers are dereferenced at once, so neither may be null; FillRect, by contrast, accepts
  // a null brush.
  BOOL FillRgn(CRgn* region, CBrush* brush) { return ::FillRgn(m_hDC, *region, *brush); }
  BOOL FrameRgn(CRgn* region, CBrush* brush, int w, int h) { return ::FrameRgn(m_hDC, *region, *brush, w, h); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }

  // --- blits
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
  }
  // Extents may be negative here. When the source and destination widths differ in sign the
  // picture is mirrored left to right, and likewise for heights.
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
  }
  // Stricter than StretchBlt: a negative extent, or a source rectangle that reaches outside the
  // source bitmap, makes the call return FALSE.
  BOOL AlphaBlend(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend) {
    return ::AlphaBlend(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, blend);
  }
  BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT transparent) {
    return ::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, transparent);
  }

  // --- text
  int DrawText(LPCWSTR text, int length, LPRECT r, UINT format) { return ::DrawTextW(m_hDC, text, length, r, format); }
  // Passes the string's own length, so the end is not searched for. The rectangle is writable
  // because DT_CALCRECT stores the measured size in it.
  int DrawText(const CString& text, LPRECT r, UINT format) {
    return ::DrawTextW(m_hDC, text.GetString(), text.GetLength(), r, format);
  }
  BOOL TextOut(int x, int y, LPCWSTR text, int length) { return ::TextOutW(m_hDC, x, y, text, length); }
  BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }
  // `dx` gives the advance of each character, or is null for the font's own spacing.
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT r, LPCWSTR text, UINT length, const INT* dx) {
    return ::ExtTextOutW(m_hDC, x, y, options, r, text, length, dx);
  }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT r, const CString& text, const INT* dx) {
    return ExtTextOut(x, y, options, r, text.GetString(), static_cast<UINT>(text.GetLength()), dx);
  }
  SIZE GetTextExtent(LPCWSTR text, int length) const;
  SIZE GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
  // Measures exactly as GetTextExtent does; no separate output context is consulted.
  SIZE GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
  BOOL GetTextMetrics(TEXTMETRICW* out) const { return ::GetTextMetricsW(m_hDC, out); }
  int GetTextFace(int size, LPWSTR out) const { return ::GetTextFaceW(m_hDC, size, out); }

  // --- clipping
  int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr); }
  // Combines `region` with the present clip as `mode` says. In GDI a null region is meant for
  // RGN_COPY, where it removes the clip.
  int SelectClipRgn(CRgn* region, int mode) {
    return ::ExtSelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr, mode);
  }
  // Can only narrow the clip. To widen it again, bracket the drawing with SaveDC and RestoreDC or
  // select a new clip region.
  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
  int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
  int GetClipBox(LPRECT out) const { return ::GetClipBox(m_hDC, out); }
  BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
  BOOL RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

  // --- printing
  int StartDoc(LPCWSTR documentName);
  // Printing has a fixed order: StartDoc, then StartPage and EndPage around the drawing of each
  // page, then EndDoc, or AbortDoc to give the job up.
  int StartDoc(DOCINFOW* info) { return ::StartDocW(m_hDC, info); }
  int StartPage() { return ::StartPage(m_hDC); }
  int EndPage() { return ::EndPage(m_hDC); }
  int EndDoc() { return ::EndDoc(m_hDC); }
  int AbortDoc() { return ::AbortDoc(m_hDC); }
};
