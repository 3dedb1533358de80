#pragma once
// Labels of the skinned windows: CColorStatic draws its own text in its
// colour over the parent's background; CTransparentImage draws a picture
// with one colour left out; AddSkinPicture fills a tree's image list.
#include "platform/controls/afxctl.h"
#include "platform/core/cstring.h"
#include "platform/gdi/image.h"
#include "platform/gdi/imagelist.h"

class CColorStatic : public CStatic {
 public:
  // Stores the text and repaints the parent's background under the label, so
  // a shorter text leaves nothing of a longer one.
  void SetText(const CString& text);
  void SetTextColor(COLORREF color) { m_crText = color; }
  // Invalidates the parent's rectangle under the label.
  void InvalidateParentArea(BOOL erase);
  // The height its text takes as the label draws it (its font and
  // alignment, lines broken between words) at `width` pixels.
  int TextHeight(int width) const { return MeasureText(m_strText, width, m_nFormat | DT_WORDBREAK); }
  // The height `text` takes in the label's font at `width` pixels, laid out
  // by DrawText with `format`.
  int MeasureText(const CString& text, int width, UINT format) const;

  COLORREF m_crText = 0;
  CString m_strText;
  // DT_LEFT (0), DT_CENTER (1) or DT_RIGHT (2); the skin loader writes it.
  UINT m_nFormat = DT_CENTER;
  // Grey text (201, 201, 201) in place of the colour.
  BOOL m_bGray = FALSE;

 protected:
  void OnPaint();
  // Selects the label's font and colour into `dc` for its text.
  void PrepareText(CDC& dc);
  DECLARE_MESSAGE_MAP()
};

class CTransparentImage : public CStatic {
 public:
  // Replaces the picture (a file that cannot be read leaves none), keeps the
  // colour that is left out, and repaints the parent's area under the control.
  void LoadImage(CString file, COLORREF transparent);

  CImage m_image;
  COLORREF m_crTransparent = RGB(255, 0, 255);

 protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()
};

namespace toolkit {

// Adds the 16 x 16 picture of the skin file `path` (its case matched on
// disk) to `list`, or a blank one of `mask`, the colour left out, where it
// cannot be read, so that every later picture keeps its place; answers its
// index.
int AddSkinPicture(CImageList& list, const CString& path, COLORREF mask);

}  // namespace toolkit
