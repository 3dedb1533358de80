// The framework's drawing classes.
#include "platform/gdi/afxgdi.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// Framework objects for handles owned elsewhere, one per handle and class.
// They are never destroyed, so they never delete the handle they wrap.
template <class T, class H>
T* Wrapper(H handle) {
  // A null handle gets no table entry, so a failed GDI call passed through FromHandle comes back
  // as a null pointer.
  if (!handle) return nullptr;
  static std::mutex m;
  // The statics exist once per instantiation, so the same handle may have one wrapper as a CPen
  // and another as a CGdiObject. The table is allocated and never freed, which keeps the wrappers
  // from being destroyed at exit.
  static auto* table = new std::map<void*, T*>();
  std::lock_guard<std::mutex> lock(m);
  // The lookup inserts a null pointer for a new handle, and the reference lets the code below fill
  // that slot in place.
  T*& w = (*table)[static_cast<void*>(handle)];
  if (!w) {
    w = new T();
    w->m_hObject = handle;
  }
  return w;
}

// The same scheme for device contexts, which keep two handle fields where a GDI object has one.
template <class T>
T* DcWrapper(HDC handle) {
  if (!handle) return nullptr;
  static std::mutex m;
  static auto* table = new std::map<void*, T*>();
  std::lock_guard<std::mutex> lock(m);
  T*& w = (*table)[handle];
  if (!w) {
    w = new T();
    w->m_hDC = w->m_hAttribDC = handle;
  }
  return w;
}

}  // namespace

// ---------------------------------------------------------------- CGdiObject

CGdiObject::~CGdiObject() { DeleteObject(); }

// Takes ownership: the destructor will delete this handle. A null leaves the object as it was,
// which is how the Create methods report a failed GDI call. The previous handle is overwritten,
// not deleted, so call DeleteObject or Detach before reusing an object.
BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object) return FALSE;
  m_hObject = object;
  return TRUE;
}

// Gives the handle up to the caller, after which the destructor has nothing to delete.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach clears the field before the handle is deleted, so the object does not keep a dead
  // handle and a second call returns FALSE.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, LPVOID out) const { return ::GetObjectW(m_hObject, size, out); }
UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) { return Wrapper<CGdiObject>(object); }

// ---------------------------------------------------------------- pens, brushes, fonts

BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
CPen* CPen::FromHandle(HPEN pen) { return Wrapper<CPen>(pen); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
// A null bitmap returns FALSE without touching the brush already held.
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return bitmap ? Attach(::CreatePatternBrush(static_cast<HBITMAP>(*bitmap))) : FALSE;
}
// The colour is read once, here; a later change of the system colours does not reach this brush.
BOOL CBrush::CreateSysColorBrush(int index) {
  // A brush of its own, so that deleting it leaves the shared one alone.
  return Attach(::CreateSolidBrush(::GetSysColor(index)));
}
CBrush* CBrush::FromHandle(HBRUSH brush) { return Wrapper<CBrush>(brush); }

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCWSTR face) {
  return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

// The size is in tenths of a point, so 120 means 12 points. It travels in lfHeight until
// CreatePointFontIndirect turns it into pixels.
BOOL CFont::CreatePointFont(int pointSizeTenths, LPCWSTR face, CDC* dc) {
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = pointSizeTenths;
  if (face) {
    // One place is kept for the terminating zero, which the zeroed structure supplies; a longer
    // face name is cut.
    size_t n = std::min<size_t>(velmar::WLen(face), LF_FACESIZE - 1);
    std::copy(face, face + n, lf.lfFaceName);
  }
  return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* font, CDC* dc) {
  if (!font) return FALSE;
  LOGFONTW lf = *font;
  // Without a device context, or if it reports no usable resolution, 96 dots per inch are assumed.
  int dpi = dc && dc->m_hDC ? ::GetDeviceCaps(dc->m_hDC, LOGPIXELSY) : 96;
  if (dpi <= 0) dpi = 96;
  // 720 is 72 points to the inch times ten. At 96 dpi a height of 120 gives 96 * 120 / 720 = 16
  // pixels; the division drops any fraction.
  LONG height = dpi * lf.lfHeight / 720;
  // Stored as negative whatever sign came in: for GDI a negative height means the height of the
  // characters, a positive one that of the whole cell.
  lf.lfHeight = -(height < 0 ? -height : height);
  return CreateFontIndirect(&lf);
}

CFont* CFont::FromHandle(HFONT font) { return Wrapper<CFont>(font); }

// ---------------------------------------------------------------- bitmaps and regions

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  return Attach(::CreateBitmap(width, height, planes, bitCount, bits));
}

// Without a CDC a null handle is passed on to GDI.
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CBitmap::LoadBitmap(UINT id) { return Attach(::LoadBitmapW(nullptr, MAKEINTRESOURCEW(id))); }
BOOL CBitmap::LoadBitmap(LPCWSTR name) { return Attach(::LoadBitmapW(nullptr, name)); }

// Returns the width and height in pixels from the bitmap's own description, or 0 by 0 when that
// cannot be read.
SIZE CBitmap::GetBitmapDimension() const {
  BITMAP bm{};
  if (!GetBitmap(&bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return Wrapper<CBitmap>(bitmap); }

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  return Attach(::CreateRectRgn(left, top, right, bottom));
}
BOOL CRgn::CreateRectRgnIndirect(const RECT* rect) { return Attach(::CreateRectRgnIndirect(rect)); }
void CRgn::SetRectRgn(int left, int top, int right, int bottom) {
  ::SetRectRgn(static_cast<HRGN>(m_hObject), left, top, right, bottom);
}
// The result goes into this object's region, which must therefore have been created already. b may
// be null for modes that use one source, such as RGN_COPY.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(*a) : nullptr,
                      b ? static_cast<HRGN>(*b) : nullptr, mode);
}
int CRgn::OffsetRgn(int dx, int dy) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), dx, dy); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
BOOL CRgn::RectInRegion(const RECT* rect) const { return ::RectInRegion(static_cast<HRGN>(m_hObject), rect); }
int CRgn::GetRgnBox(RECT* out) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), out); }
// A null argument compares as unequal.
BOOL CRgn::EqualRgn(const CRgn* other) const {
  return other && ::EqualRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(*other));
}
CRgn* CRgn::FromHandle(HRGN region) { return Wrapper<CRgn>(region); }

// ---------------------------------------------------------------- CDC

CDC::~CDC() {
  // Deletes whatever context is still attached. Detach first if the context belongs to someone
  // else, such as one obtained from a window.
  if (m_hDC) ::DeleteDC(Detach());
}

BOOL CDC::Attach(HDC dc) {
  if (!dc) return FALSE;
  // Both fields get the same handle; the drawing methods here go through m_hDC.
  m_hDC = m_hAttribDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

// Without a CDC the null handle asks GDI for a memory context that matches the screen.
BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC dc) { return DcWrapper<CDC>(dc); }

// Returns what was selected before, for the caller to select again when done. It is the shared
// wrapper for that handle, not the CPen the program may have created it with, and must not be
// deleted. A null pen selects nothing and returns null. The brush, font and bitmap versions work
// the same way.
CPen* CDC::SelectObject(CPen* pen) {
  return pen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->m_hObject))) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return brush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject))) : nullptr;
}
CFont* CDC::SelectObject(CFont* font) {
  return font ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject))) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return bitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject))) : nullptr;
}
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  return object ? CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject)) : nullptr;
}
int CDC::SelectObject(CRgn* region) {
  // For a region GDI returns a code for the region's shape, not the earlier object, hence the cast
  // to int. A null region gives ERROR.
  return region ? static_cast<int>(reinterpret_cast<intptr_t>(::SelectObject(m_hDC, region->m_hObject))) : ERROR;
}
// Works on bare handles and makes no wrapper.
HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
CGdiObject* CDC::SelectStockObject(int index) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

// Returns the origin in force before the call, so that the caller can put it back. If the call
// fails the result stays 0, 0, which looks the same as a real origin there. The other origin
// methods and MoveTo follow this pattern.
POINT CDC::SetViewportOrg(int x, int y) {
  POINT old{0, 0};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}
POINT CDC::OffsetViewportOrg(int dx, int dy) {
  POINT old{0, 0};
  ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
  return old;
}
POINT CDC::GetViewportOrg() const {
  POINT p{0, 0};
  ::GetViewportOrgEx(m_hDC, &p);
  return p;
}
POINT CDC::SetWindowOrg(int x, int y) {
  POINT old{0, 0};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return old;
}
POINT CDC::SetBrushOrg(int x, int y) {
  POINT old{0, 0};
  ::SetBrushOrgEx(m_hDC, x, y, &old);
  return old;
}
POINT CDC::MoveTo(int x, int y) {
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}
POINT CDC::GetCurrentPosition() const {
  POINT p{0, 0};
  ::GetCurrentPositionEx(m_hDC, &p);
  return p;
}

void CDC::FillSolidRect(LPCRECT r, COLORREF color) {
  if (!r) return;
  // Drawn as an opaque rectangle in the background colour, which stays set, as the framework does.
  ::SetBkColor(m_hDC, color);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  // Right and bottom are the first coordinates outside the area. A negative cx or cy puts them
  // before x or y, which Draw3dRect makes use of.
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
  // Passes on width and height, since the other overload takes a size and not the far corner.
  if (r) Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  // The top and left lines stop one pixel short, leaving the top right and bottom left corners to
  // the second colour. For x 10 and cx 20 the top line covers columns 10 to 28.
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  // Starts at the outer edge and goes back one pixel: with x 10 and cx 20 the rectangle runs from
  // 30 to 29, which stands for column 29. The bottom line is done the same way.
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

// A failed measurement returns 0 by 0. The length is counted in UTF-16 units, so a surrogate pair
// counts as two.
SIZE CDC::GetTextExtent(LPCWSTR text, int length) const {
  SIZE s{0, 0};
  ::GetTextExtentPoint32W(m_hDC, text, length, &s);
  return s;
}

int CDC::StartDoc(LPCWSTR documentName) {
  DOCINFOW info{};
  // GDI uses this size to recognise the structure. The remaining fields stay zero, so no output
  // file is named and the job goes to the device of this context.
  info.cbSize = sizeof info;
  info.lpszDocName = documentName;
  return ::StartDocW(m_hDC, &info);
}
