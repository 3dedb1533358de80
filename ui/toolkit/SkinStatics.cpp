/*
 * Paints the labels and pictures of skinned windows without a background of their own. A change of
 * text or picture invalidates the parent's rectangle under the control, and OnPaint then draws
 * only the text or the picture over it. AddSkinPicture stands apart and turns a picture file into
 * an image list entry.
 */
#include "ui/toolkit/SkinStatics.h"

#include "platform/controls/paint.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"

namespace {

// Goes through screen coordinates, since GetWindowRect answers in those and InvalidateRect wants
// the parent's client ones. A control without a parent is left alone.
void InvalidateUnder(CWnd& control, BOOL erase) {
  CWnd* parent = control.GetParent();
  if (!parent) return;
  CRect place;
  control.GetWindowRect(&place);
  parent->ScreenToClient(&place);
  parent->InvalidateRect(&place, erase);
}

}  // namespace

// ---------------------------------------------------------------- CColorStatic

BEGIN_MESSAGE_MAP(CColorStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CColorStatic::SetText(const CString& text) {
  m_strText = text;
  UpdateWindow();
  InvalidateParentArea(TRUE);
}

void CColorStatic::InvalidateParentArea(BOOL erase) { InvalidateUnder(*this, erase); }

int CColorStatic::MeasureText(const CString& text, int width, UINT format) const {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(GetSafeHwnd(), WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, width, 0};
  // DT_CALCRECT draws nothing: it keeps the width and moves r.bottom down to the height of the
  // laid-out text.
  DrawTextW(dc, text.GetString(), text.GetLength(), &r, format | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  return r.bottom - r.top;
}

void CColorStatic::PrepareText(CDC& dc) {
  if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) dc.SelectObject(font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_bGray ? RGB(201, 201, 201) : m_crText);
}

void CColorStatic::OnPaint() {
  CPaintDC dc(this);
  PrepareText(dc);
  CRect client;
  GetClientRect(&client);
  dc.DrawText(m_strText, client, m_nFormat | DT_WORDBREAK);
}

// ---------------------------------------------------------------- CTransparentImage

BEGIN_MESSAGE_MAP(CTransparentImage, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CTransparentImage::LoadImage(CString file, COLORREF transparent) {
  m_image.Destroy();
  m_image.Load(file);
  m_crTransparent = transparent;
  InvalidateUnder(*this, TRUE);
}

void CTransparentImage::OnPaint() {
  CPaintDC dc(this);
  // The test comes after the CPaintDC is made, because its BeginPaint validates the window;
  // without that, WM_PAINT would keep coming for a control without a picture.
  if (m_image.IsNull()) return;
  CRect client;
  GetClientRect(&client);
  m_image.TransparentBlt(dc.GetSafeHdc(), 0, 0, client.Width(), client.Height(), 0, 0, m_image.GetWidth(),
                         m_image.GetHeight(), m_crTransparent);
}

namespace toolkit {

int AddSkinPicture(CImageList& list, const CString& path, COLORREF mask) {
  const std::string file = velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(path.GetString())));
  CBitmap bitmap;
  if (HANDLE loaded = LoadImageW(nullptr, CString(velmar::Utf8ToUtf16(file).c_str()), IMAGE_BITMAP, 16, 16,
                                 LR_LOADFROMFILE)) {
    bitmap.Attach(loaded);
  } else {
    // A bitmap made without bits has undefined content, so it is filled with the mask colour,
    // which the image list then leaves out.
    bitmap.CreateBitmap(16, 16, 1, 24, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 16, 16, mask);
    // The bitmap must leave the DC before list.Add, which cannot use one that is still selected.
    dc.SelectObject(old);
  }
  return list.Add(&bitmap, mask);
}

}  // namespace toolkit
