/*
 * Turns a held picture or a set of animation frames into bitmaps already shrunk to a given area,
 * and shows them in a static control. A drawing is built once by one of the two Draw overloads and
 * then only copied at paint time. The control prefers the drawing given to Show; without one it
 * makes and caches its own from the holder given to Hold, and with neither it paints the loading
 * text. Animation runs on a window timer that is armed again after each step.
 */
#include "mms/pictureview/PictureArea.h"

#include <algorithm>

#include "platform/controls/paint.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/animation.h"

namespace pictureview {

namespace {

// A frame's shortest time on screen: a GIF of no time still lets the
// window do its other work between frames.
constexpr int kShortestFrameMs = 20;

}  // namespace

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
  // The bitmap must be out of this DC before Paint selects it into another, as GDI lets a bitmap
  // be selected into one DC at a time.
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The drawing layer's own shrink, as a paint of the picture made it.
  source.ShowImage(dc, area);
  SelectObject(dc, old);
  DeleteDC(dc);
  std::shared_ptr<ShownPicture> shown(new ShownPicture(width, height, fit));
  shown->frames_.push_back({bitmap, 0});
  // The bitmap covers the whole area and its pixels outside the fit are never set, so Paint starts
  // reading at the fit's corner. A 400 x 200 picture in a 200 x 200 area has the fit (0, 50, 200,
  // 150) and is read from (0, 50).
  shown->origin_ = POINT{fit.left, fit.top};
  return shown;
}

std::shared_ptr<const ShownPicture> ShownPicture::Draw(const velmar::gdi::PictureFrames& frames, int width,
                                                       int height) {
  const SIZE size = frames.Size();
  if (frames.FrameCount() < 1 || width <= 0 || height <= 0) return nullptr;
  // An empty holder will do here, since the fit is worked out from the sizes passed in.
  const CRect fit = CImageFiltersP().ShowImageInRect(size.cx, size.cy, CRect(0, 0, width, height));
  if (fit.Width() <= 0 || fit.Height() <= 0) return nullptr;
  std::shared_ptr<ShownPicture> shown(new ShownPicture(width, height, fit));
  shown->alpha_ = true;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  // Each frame shrunk once here, off the window's thread: a frame of a
  // camera's size drawn at every paint held the window for seconds.
  for (int i = 0; i < frames.FrameCount(); ++i) {
    HBITMAP bitmap = CreateBitmap(fit.Width(), fit.Height(), 1, 32, nullptr);
    // Stopping here leaves fewer frames than FrameCount(), so the check after the loop returns
    // nullptr and the destructor frees those already made.
    if (!bitmap) break;
    HGDIOBJ old = SelectObject(dc, bitmap);
    const bool drawn = frames.Draw(dc, i, RECT{0, 0, fit.Width(), fit.Height()});
    SelectObject(dc, old);
    // Stored before the result of the draw is looked at, so the destructor owns the bitmap either
    // way.
    shown->frames_.push_back({bitmap, frames.Delay(i)});
    if (!drawn) break;
  }
  DeleteDC(dc);
  if (shown->frames_.size() != static_cast<size_t>(frames.FrameCount())) return nullptr;
  return shown;
}

ShownPicture::~ShownPicture() {
  for (const Frame& f : frames_) DeleteObject(f.bitmap);
}

int ShownPicture::DelayMs(int frame) const {
  return frame >= 0 && frame < FrameCount() ? frames_[static_cast<size_t>(frame)].delayMs : 0;
}

// Counts four bytes a pixel, for 24-bit bitmaps too. A 100 x 50 fit in a 200 x 200 area counts
// 20,000 bytes a frame with alpha, 160,000 without. Widening to 64 bits comes before the
// multiplication, so large sides don't overflow int.
int64_t ShownPicture::Bytes() const {
  const int64_t each = alpha_ ? int64_t{fit_.Width()} * fit_.Height() * 4 : int64_t{width_} * height_ * 4;
  return each * FrameCount();
}

void ShownPicture::Paint(HDC dc, int frame) const {
  if (frame < 0 || frame >= FrameCount()) return;
  HDC source = CreateCompatibleDC(dc);
  if (!source) return;
  HGDIOBJ old = SelectObject(source, frames_[static_cast<size_t>(frame)].bitmap);
  if (alpha_)
    AlphaBlend(dc, fit_.left, fit_.top, fit_.Width(), fit_.Height(), source, origin_.x, origin_.y, fit_.Width(),
               fit_.Height(), BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  else
    BitBlt(dc, fit_.left, fit_.top, fit_.Width(), fit_.Height(), source, origin_.x, origin_.y, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

// ------------------------------------------------------------ CPictureArea

BEGIN_MESSAGE_MAP(CPictureArea, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CPictureArea::Hold(const CImageFiltersP* held) {
  // Only the pointer is kept: the holder must outlive its use here, and whoever changes its
  // picture must call PictureChanged, because Current() compares sizes, not pixels.
  m_held = held;
  PictureChanged();
}

void CPictureArea::PictureChanged() {
  m_drawnHeld.reset();
  if (m_hWnd) Invalidate();
}

void CPictureArea::ShowLoading(const CString& text) {
  m_loading = text;
  if (m_hWnd) Invalidate();
}

void CPictureArea::Show(std::shared_ptr<const ShownPicture> shown) {
  m_loading.Empty();
  m_shown = std::move(shown);
  // Reset before Animate, which reads this frame's delay. A null drawing stops the timer and lets
  // the held picture show again.
  m_frame = 0;
  Animate();
  if (m_hWnd) Invalidate();
}

void CPictureArea::Animate() {
  if (!m_hWnd) return;
  if (!m_shown || m_shown->FrameCount() < 2) {
    KillTimer(kFrameTimer);
    return;
  }
  // Armed again for each frame: the next one waits for this one's time.
  SetTimer(kFrameTimer, static_cast<UINT>(std::max(m_shown->DelayMs(m_frame), kShortestFrameMs)), nullptr);
}

void CPictureArea::OnTimer(UINT_PTR id) {
  if (id != kFrameTimer) {
    CStatic::OnTimer(id);
    return;
  }
  if (m_shown && m_shown->FrameCount() > 1) {
    // Wraps to the start: three frames run 0, 1, 2, 0.
    m_frame = (m_frame + 1) % m_shown->FrameCount();
    Invalidate();
  }
  Animate();
}

void CPictureArea::OnDestroy() {
  KillTimer(kFrameTimer);
  CStatic::OnDestroy();
}

bool CPictureArea::Showing() const { return m_shown || (m_held && m_held->IsEmptyOrNot()); }

const ShownPicture* CPictureArea::Current() {
  CRect client;
  GetClientRect(&client);
  if (m_shown) return m_shown.get();
  if (!m_held || !m_held->IsEmptyOrNot()) return nullptr;
  // Redrawn after a resize or PictureChanged; other paints reuse the cached drawing.
  if (!m_drawnHeld || m_drawnHeld->Width() != client.Width() || m_drawnHeld->Height() != client.Height())
    m_drawnHeld = ShownPicture::Draw(*m_held, client.Width(), client.Height());
  return m_drawnHeld.get();
}

void CPictureArea::OnPaint() {
  CPaintDC dc(this);
  if (const ShownPicture* shown = Current()) {
    // The held picture's drawing has a single frame, so m_frame applies only to m_shown.
    shown->Paint(dc.GetSafeHdc(), m_shown ? m_frame : 0);
    return;
  }
  if (m_loading.IsEmpty()) return;
  CRect client;
  GetClientRect(&client);
  const HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  HGDIOBJ old = SelectObject(dc.GetSafeHdc(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(96, 96, 96));
  dc.DrawText(m_loading, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc.GetSafeHdc(), old);
}

BOOL CPictureArea::OnEraseBkgnd(CDC* dc) {
  // A picture lies on a white card where the window asks for one; an empty
  // area lets the window's skin (and a hint over it) show.
  if (!m_whiteCard || (!Showing() && m_loading.IsEmpty())) return TRUE;
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  return TRUE;
}

}  // namespace pictureview
