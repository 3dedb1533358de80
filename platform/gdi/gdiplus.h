/*
 * Declares a GDI+ style drawing interface on top of the platform's GDI types, with cairo doing the
 * drawing. Pens, brushes, fonts and string formats hold settings and do not draw; a Graphics, made
 * over a DC or an Image, takes them by pointer in each drawing call. Pixels live in 32-bit
 * premultiplied bitmaps inside Image and Bitmap, while Color is the unpremultiplied form callers
 * work with. Constructors cannot return a result, so classes that can fail to construct keep a
 * Status that the caller should read with GetLastStatus before using the object.
 */
#pragma once
// The second drawing interface the windows use: images loaded from files with
// their alpha, antialiased drawing and text in ARGB colours. Pictures draw at
// one pixel per pixel whatever resolution their files record.
#include <string>

#include "platform/gdi/gdi.h"

namespace Gdiplus {

using REAL = float;
using ARGB = DWORD;
using PixelFormat = INT;

// Ok is zero, so a Status tested as a condition is true on failure, the opposite of a BOOL result.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
};

// Fonts are sized in UnitPoint unless told otherwise, while page coordinates are limited to
// UnitPixel and UnitDisplay by Graphics::SetPageUnit.
enum Unit { UnitWorld, UnitDisplay, UnitPixel, UnitPoint, UnitInch, UnitDocument, UnitMillimeter };

// The values are bits to be combined: bold italic is 1 | 2 = 3, and bold underlined is 1 | 4 = 5.
// Combinations without a name here are why styles are passed as INT.
enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

// Used for both directions: in left-to-right text Near is the left edge for SetAlignment, and the
// top edge for SetLineAlignment.
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

// Separate bits that may be joined, for example NoWrap | NoClip = 0x5000. SetFormatFlags replaces
// the whole set, so read the old flags first to add one.
enum StringFormatFlags {
  StringFormatFlagsNoWrap = 0x00001000,
  StringFormatFlagsLineLimit = 0x00002000,
  StringFormatFlagsNoClip = 0x00004000,
};

// Alternatives, not bits: 3 is EllipsisCharacter, not Character and Word together.
enum StringTrimming {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
  StringTrimmingEllipsisPath = 5,
};

enum SmoothingMode { SmoothingModeDefault = 0, SmoothingModeHighSpeed = 1, SmoothingModeHighQuality = 2,
                     SmoothingModeNone = 3, SmoothingModeAntiAlias = 4 };
enum InterpolationMode { InterpolationModeDefault = 0, InterpolationModeLowQuality = 1,
                         InterpolationModeHighQuality = 2, InterpolationModeBilinear = 3,
                         InterpolationModeBicubic = 4, InterpolationModeNearestNeighbor = 5,
                         InterpolationModeHighQualityBilinear = 6, InterpolationModeHighQualityBicubic = 7 };
enum TextRenderingHint { TextRenderingHintSystemDefault = 0, TextRenderingHintSingleBitPerPixelGridFit = 1,
                         TextRenderingHintSingleBitPerPixel = 2, TextRenderingHintAntiAliasGridFit = 3,
                         TextRenderingHintAntiAlias = 4, TextRenderingHintClearTypeGridFit = 5 };

// The second lowest byte of each format is its bits per pixel: 0x00021808 holds 0x18 = 24, and
// 0x0026200A holds 0x20 = 32. PARGB differs from ARGB in that its colours are already multiplied
// by alpha: half-transparent red is 0x80800000 there and 0x80FF0000 in ARGB.
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

// One 32-bit word with alpha in the top byte, then red, green and blue: Color(128, 255, 0, 0) is
// 0x80FF0000. A COLORREF has the opposite colour order, with red in the lowest byte, so go through
// SetFromCOLORREF and ToCOLORREF rather than copying the number.
class Color {
 public:
  // The default is opaque black, not transparent.
  Color() : argb_(0xff000000u) {}
  Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
  // ARGB and COLORREF are both DWORD, so the compiler cannot tell them apart. The GDI red
  // 0x000000FF given here would become blue with alpha 0, which is invisible.
  explicit Color(ARGB argb) : argb_(argb) {}
  BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
  BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(argb_); }
  BYTE GetAlpha() const { return GetA(); }
  BYTE GetRed() const { return GetR(); }
  BYTE GetGreen() const { return GetG(); }
  BYTE GetBlue() const { return GetB(); }
  ARGB GetValue() const { return argb_; }
  void SetValue(ARGB argb) { argb_ = argb; }
  // A COLORREF carries no alpha, so the result is made fully opaque whatever alpha this colour
  // had.
  void SetFromCOLORREF(COLORREF c) { argb_ = MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c)); }
  // Alpha is dropped, not blended in: a fully transparent red still gives RGB(255, 0, 0).
  COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }
  // Each byte is widened to ARGB before its shift. A bare BYTE would be promoted to signed int,
  // and an alpha of 128 or more shifted by 24 would run into the sign bit.
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    return ARGB(a) << 24 | ARGB(r) << 16 | ARGB(g) << 8 | ARGB(b);
  }

 private:
  ARGB argb_;
};

struct PointF {
  PointF() = default;
  PointF(REAL x_, REAL y_) : X(x_), Y(y_) {}
  REAL X = 0, Y = 0;
};
struct SizeF {
  SizeF() = default;
  SizeF(REAL w, REAL h) : Width(w), Height(h) {}
  REAL Width = 0, Height = 0;
};
// Holds a size, not a right and bottom edge as RECT does: the RECT {10, 10, 30, 30} is RectF(10,
// 10, 20, 20).
struct RectF {
  RectF() = default;
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
  REAL X = 0, Y = 0, Width = 0, Height = 0;
};
struct Rect {
  Rect() = default;
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
  INT X = 0, Y = 0, Width = 0, Height = 0;
};

// A family built from a name reports its outcome through GetLastStatus; a default one has an empty
// name and status Ok, so Ok alone does not prove that a name was given.
class FontFamily {
 public:
  FontFamily() = default;
  explicit FontFamily(const WCHAR* name);
  Status GetLastStatus() const { return status_; }
  const std::u16string& Name() const { return name_; }
  static const FontFamily* GenericSansSerif();

 private:
  std::u16string name_;
  Status status_ = Ok;
};

// Copying is deleted because a copy would share the raw desc_ pointer with the original.
class Font {
 public:
  Font(const WCHAR* family, REAL size, INT style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const FontFamily* family, REAL size, INT style = FontStyleRegular, Unit unit = UnitPoint);
  // The face, height, weight and style of a GDI font.
  Font(HDC dc, HFONT font);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  Status GetLastStatus() const { return status_; }
  REAL GetSize() const { return size_; }
  INT GetStyle() const { return style_; }
  Unit GetUnit() const { return unit_; }
  // A size in points has no pixel height until the resolution is known, hence the argument: 12
  // points are 16 pixels at 96 dpi and 24 at 144. Line spacing is a measure of the face and need
  // not equal that size.
  REAL GetHeight(REAL dpi) const;  // line spacing in pixels
  void* Native() const { return desc_; }  // for the drawing library

 private:
  void Build(const std::u16string& family);
  std::u16string family_;
  REAL size_ = 0;
  INT style_ = 0;
  Unit unit_ = UnitPoint;
  void* desc_ = nullptr;
  Status status_ = Ok;
};

// Starts near-aligned both ways and trims by character. The object can be copied, so to vary the
// shared default, copy what GenericDefault returns and change the copy.
class StringFormat {
 public:
  StringFormat(INT flags = 0) : flags_(flags) {}
  Status SetAlignment(StringAlignment a) { align_ = a; return Ok; }
  Status SetLineAlignment(StringAlignment a) { lineAlign_ = a; return Ok; }
  Status SetFormatFlags(INT flags) { flags_ = flags; return Ok; }
  Status SetTrimming(StringTrimming t) { trimming_ = t; return Ok; }
  StringAlignment GetAlignment() const { return align_; }
  StringAlignment GetLineAlignment() const { return lineAlign_; }
  INT GetFormatFlags() const { return flags_; }
  StringTrimming GetTrimming() const { return trimming_; }
  static const StringFormat* GenericDefault();

 private:
  INT flags_ = 0;
  StringAlignment align_ = StringAlignmentNear;
  StringAlignment lineAlign_ = StringAlignmentNear;
  StringTrimming trimming_ = StringTrimmingCharacter;
};

// Drawing calls take a const Brush*, and GetColorValue is the one thing a brush must supply. The
// virtual destructor lets a brush be deleted through this base.
class Brush {
 public:
  virtual ~Brush() = default;
  virtual Color GetColorValue() const = 0;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& c) : color_(c) {}
  // A null out is accepted: nothing is written and the result is still Ok.
  Status GetColor(Color* out) const {
    if (out) *out = color_;
    return Ok;
  }
  Status SetColor(const Color& c) {
    color_ = c;
    return Ok;
  }
  Color GetColorValue() const override { return color_; }

 private:
  Color color_;
};

class Pen {
 public:
  Pen(const Color& c, REAL width = 1.0f) : color_(c), width_(width) {}
  Color GetColorValue() const { return color_; }
  REAL GetWidth() const { return width_; }
  Status SetColor(const Color& c) { color_ = c; return Ok; }
  Status SetWidth(REAL w) { width_ = w; return Ok; }

 private:
  Color color_;
  REAL width_;
};

// Holds one bitmap handle, and copying is deleted so that two images never hold the same one. The
// destructor is virtual because a Bitmap may be deleted through an Image pointer.
class Image {
 public:
  // A file that cannot be read leaves an image of size 0 whose status says why.
  explicit Image(const WCHAR* file, BOOL useEmbeddedColorManagement = FALSE);
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  static Image* FromFile(const WCHAR* file, BOOL useEmbeddedColorManagement = FALSE);
  Status GetLastStatus() const { return status_; }
  UINT GetWidth() const;
  UINT GetHeight() const;
  PixelFormat GetPixelFormat() const;
  // The format follows the file's extension (.png, .bmp, .jpg, .jpeg).
  Status Save(const WCHAR* file) const;
  // Hands out the image's own handle, not a copy, so deleting it would leave the image with a dead
  // one.
  HBITMAP Native() const { return bitmap_; }  // premultiplied 32-bit pixels

 protected:
  // For Bitmap, whose constructors can begin with no bitmap and status Ok.
  Image() = default;
  HBITMAP bitmap_ = nullptr;
  Status status_ = Ok;
};

class Bitmap : public Image {
 public:
  explicit Bitmap(const WCHAR* file, BOOL useEmbeddedColorManagement = FALSE);
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  // A copy of a GDI bitmap's pixels (opaque).
  Bitmap(HBITMAP bitmap, void* palette);
  static Bitmap* FromFile(const WCHAR* file, BOOL useEmbeddedColorManagement = FALSE);
  static Bitmap* FromHBITMAP(HBITMAP bitmap, void* palette);
  // Stored colours are premultiplied, so red 255 at alpha 128 is held as 128 and divided back
  // here. Precision goes with alpha: at alpha 1 a stored channel is 0 or 1, so only 0 or 255 can
  // come back.
  Status GetPixel(INT x, INT y, Color* out) const;  // unpremultiplied
  Status SetPixel(INT x, INT y, const Color& c);
  // A new 24-bit GDI bitmap with the image drawn over the background colour.
  Status GetHBITMAP(const Color& background, HBITMAP* out) const;
};

// Settings such as smoothing and interpolation are kept in members between calls, while the cairo
// context lasts for a single call, between Begin and End.
class Graphics {
 public:
  explicit Graphics(HDC dc);
  explicit Graphics(Image* image);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;
  // Made with new, as in FromImage, so the caller must delete the result.
  static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }
  static Graphics* FromImage(Image* image) { return new Graphics(image); }
  Status GetLastStatus() const { return status_; }

  Status SetSmoothingMode(SmoothingMode m) { smoothing_ = m; return Ok; }
  SmoothingMode GetSmoothingMode() const { return smoothing_; }
  Status SetInterpolationMode(InterpolationMode m) { interpolation_ = m; return Ok; }
  Status SetTextRenderingHint(TextRenderingHint h) { textHint_ = h; return Ok; }
  // Nothing is stored: pixel units are accepted, and any other unit, such as UnitPoint, gives
  // NotImplemented.
  Status SetPageUnit(Unit u) { return u == UnitPixel || u == UnitDisplay ? Ok : NotImplemented; }

  Status Clear(const Color& c);
  Status DrawImage(Image* image, INT x, INT y);
  Status DrawImage(Image* image, INT x, INT y, INT w, INT h);
  // Arguments must be all INT or all REAL. A mixed call fits neither overload better and does not
  // compile, nor does one with double literals such as 1.0.
  Status DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h);
  Status DrawImage(Image* image, const Rect& dest);
  Status DrawImage(Image* image, const RectF& dest);
  // Draws the source rectangle (in `unit`, pixels only) into dest.
  Status DrawImage(Image* image, const Rect& dest, INT sx, INT sy, INT sw, INT sh, Unit unit);
  // x and y only place the picture; the four numbers after them are the source rectangle, not a
  // destination size as in the overload that takes four numbers.
  Status DrawImage(Image* image, INT x, INT y, INT sx, INT sy, INT sw, INT sh, Unit unit);
  Status DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                    const Brush* brush);
  Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin, const Brush* brush);
  Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin, const StringFormat* format,
                    const Brush* brush);
  // Const, as it changes no state of the Graphics; the result goes to bounds.
  Status MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                       RectF* bounds) const;
  Status FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h);
  Status FillRectangle(const Brush* brush, const Rect& r) { return FillRectangle(brush, r.X, r.Y, r.Width, r.Height); }
  Status FillRectangle(const Brush* brush, const RectF& r);
  Status DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h);
  Status DrawRectangle(const Pen* pen, const Rect& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
  Status FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h);
  Status DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h);

 private:
  // A null result means there is nothing to draw on, so check it before use, and pair each context
  // obtained with one End.
  void* Begin();  // cairo context for one call, or null
  void End(void* cr);
  HDC dc_ = nullptr;
  // Tells a DC made by this object from one the caller passed in, which stays the caller's.
  bool ownDc_ = false;
  // A DC's original bitmap has to be selected back before the DC is deleted, so that the image's
  // bitmap is released from it.
  HGDIOBJ oldBitmap_ = nullptr;
  Status status_ = Ok;
  SmoothingMode smoothing_ = SmoothingModeDefault;
  InterpolationMode interpolation_ = InterpolationModeDefault;
  TextRenderingHint textHint_ = TextRenderingHintSystemDefault;
};

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

// The token written here is the one to hand to GdiplusShutdown. In GDI+ use, startup comes before
// any other call, and objects are deleted before shutdown.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

}  // namespace Gdiplus
