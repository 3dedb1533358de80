#include "mms/pictureview/PictureArea.h"

#include "platform/controls/paint.h"
#include "platform/gdi/afxgdi.h"

namespace pictureview {

// ------------------------------------------------------------ ShownPicture

std::shared_ptr<const ShownPicture> ShownPicture::Draw(const CImageFiltersP& picture, int width, int height) {
  if (!picture.IsEmptyOrNot() || width <= 0 || height <= 0) return nullptr;
  // Shares the pixels: drawing changes nothing of the holder's.
  CImageFiltersP source = picture;
  const CRect area(0, 0, width, height);
  const CRect fit = source.ShowImageInRect(source.GetWidth(), source.GetHeight(), area);
  if (fit.Width() <= 0 || fit.Height() <= 0) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = dc ? CreateBitmap(width, height, 1, 24, nullptr) : nullptr;
  if (!bitmap) {
    if (dc) DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The drawing layer's own shrink, as a paint of the picture made it.
  source.ShowImage(dc, area);
  SelectObject(dc, old);
  DeleteDC(dc);
  return std::shared_ptr<const ShownPicture>(new ShownPicture(bitmap, width, height, fit));
}

ShownPicture::~ShownPicture() {
  if (bitmap_) DeleteObject(bitmap_);
}

void ShownPicture::Paint(HDC dc) const {
  HDC source = CreateCompatibleDC(dc);
  if (!source) return;
  HGDIOBJ old = SelectObject(source, bitmap_);
  BitBlt(dc, fit_.left, fit_.top, fit_.Width(), fit_.Height(), source, fit_.left, fit_.top, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

// ------------------------------------------------------------ CPictureArea

BEGIN_MESSAGE_MAP(CPictureArea, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CPictureArea::Hold(const CImageFiltersP* held) {
  m_held = held;
  PictureChanged();
}

void CPictureArea::PictureChanged() {
  m_drawnHeld.reset();
  if (m_hWnd) Invalidate();
}

void CPictureArea::Show(std::shared_ptr<const ShownPicture> shown) {
  m_shown = std::move(shown);
  if (m_hWnd) Invalidate();
}

bool CPictureArea::Showing() const { return m_shown || (m_held && m_held->IsEmptyOrNot()); }

const ShownPicture* CPictureArea::Current() {
  CRect client;
  GetClientRect(&client);
  if (m_shown) return m_shown.get();
  if (!m_held || !m_held->IsEmptyOrNot()) return nullptr;
  if (!m_drawnHeld || m_drawnHeld->Width() != client.Width() || m_drawnHeld->Height() != client.Height())
    m_drawnHeld = ShownPicture::Draw(*m_held, client.Width(), client.Height());
  return m_drawnHeld.get();
}

void CPictureArea::OnPaint() {
  CPaintDC dc(this);
  if (const ShownPicture* shown = Current()) shown->Paint(dc.GetSafeHdc());
}

BOOL CPictureArea::OnEraseBkgnd(CDC* dc) {
  // A picture lies on a white card where the window asks for one; an empty
  // area lets the window's skin (and a hint over it) show.
  if (!m_whiteCard || !Showing()) return TRUE;
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  return TRUE;
}

}  // namespace pictureview
