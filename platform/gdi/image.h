#pragma once
// CImage: a bitmap that loads and saves image files (BMP, PNG, JPEG and GIF
// in; PNG, BMP and JPEG out) and draws itself into a DC.
//
// Pixels are 4 bytes each (blue, green, red, alpha) whatever GetBPP says:
// GetBPP is 32 for images with alpha (PNG or GIF with transparency, or made
// with createAlphaChannel) and 24 otherwise. Rows run top-down, so GetPitch
// is positive. Images with alpha hold premultiplied colour, ready for
// AlphaBlend; they must not be premultiplied again.
#include "platform/core/cstring.h"
#include "platform/core/hresult.h"
#include "platform/gdi/gdi.h"

class CImage {
 public:
  enum { createAlphaChannel = 0x01 };

  CImage() = default;
  ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  BOOL Create(int width, int height, int bpp, DWORD flags = 0);
  void Destroy();
  bool IsNull() const { return bitmap_ == nullptr; }
  HRESULT Load(LPCWSTR path);
  // The format follows the file's extension (.png, .bmp, .jpg, .jpeg).
  HRESULT Save(LPCWSTR path) const;
  void Attach(HBITMAP bitmap);
  HBITMAP Detach();
  operator HBITMAP() const { return bitmap_; }

  int GetWidth() const;
  int GetHeight() const;
  int GetBPP() const;
  int GetPitch() const;
  void* GetBits();
  const void* GetBits() const;
  bool IsTransparencySupported() const { return true; }
  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF color);
  // Pixels of this colour are left out by Draw; CLR_INVALID turns it off.
  LONG SetTransparentColor(LONG color);
  LONG GetTransparentColor() const { return transparent_; }

  // A memory DC with the image selected; nested calls share it, and the
  // last ReleaseDC deletes it.
  HDC GetDC() const;
  void ReleaseDC() const;

  // Draw picks the blit: the transparent colour when set, alpha blending
  // for images with alpha, otherwise a plain (stretched) copy.
  BOOL Draw(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh) const;
  BOOL Draw(HDC dc, const RECT& dest, const RECT& src) const;
  BOOL Draw(HDC dc, const RECT& dest) const;
  BOOL Draw(HDC dc, int x, int y, int w, int h) const;
  BOOL Draw(HDC dc, int x, int y) const;
  BOOL Draw(HDC dc, POINT p) const { return Draw(dc, p.x, p.y); }
  BOOL BitBlt(HDC dc, int x, int y, DWORD rop = SRCCOPY) const;
  BOOL BitBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, DWORD rop = SRCCOPY) const;
  BOOL StretchBlt(HDC dc, int x, int y, int w, int h, DWORD rop = SRCCOPY) const;
  BOOL StretchBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop = SRCCOPY) const;
  BOOL StretchBlt(HDC dc, const RECT& dest, DWORD rop = SRCCOPY) const;
  BOOL AlphaBlend(HDC dc, int x, int y, BYTE alpha = 0xff, BYTE op = AC_SRC_OVER) const;
  BOOL AlphaBlend(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, BYTE alpha = 0xff,
                  BYTE op = AC_SRC_OVER) const;
  BOOL TransparentBlt(HDC dc, int x, int y, int w, int h, UINT transparent = CLR_INVALID) const;
  BOOL TransparentBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                      UINT transparent = CLR_INVALID) const;

 private:
  HBITMAP bitmap_ = nullptr;
  LONG transparent_ = -1;
  mutable HDC dc_ = nullptr;
  mutable HGDIOBJ oldBitmap_ = nullptr;
  mutable int dcRefs_ = 0;
};
