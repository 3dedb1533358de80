/*
 * Draws a push button from an image strip and tracks the pointer, press and focus that choose its
 * look. DrawItem and the mouse and focus handlers all end in Draw, which layers the parent's
 * snapshot, the state's frame, the caption and the focus frame off screen, then copies the result
 * out. SetImage has to come first, since Draw does nothing without a picture. CButtonST turns the
 * click into a menu.
 */
#include "ui/toolkit/PngButton.h"

#include <algorithm>

#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "platform/core/utf.h"

// ---------------------------------------------------------------- CPngButton

BEGIN_MESSAGE_MAP(CPngButton, CButton)
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
VELMAR_WM_ENTRY(WM_MOUSEHOVER, self->OnMouseHover())
VELMAR_WM_ENTRY(WM_MOUSELEAVE, self->OnMouseLeave())
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CPngButton::CPngButton() {
  static const char16_t kDefaultFont[] = u"Arial";
  std::copy(std::begin(kDefaultFont), std::end(kDefaultFont), m_szFontName);
}

CPngButton::~CPngButton() {
  // The bitmap member is destroyed before the DC member, and GDI does not delete a bitmap that is
  // still selected, so the old one goes back first.
  if (m_hOldSnapshot) m_dcSnapshot.SelectObject(m_hOldSnapshot);
}

BOOL CPngButton::SetImage(LPCWSTR file, int layout) {
  if (!file) return FALSE;
  SetOwnerDrawStyle();
  auto image = std::make_unique<Gdiplus::Image>(file);
  m_pImage = std::move(image);
  m_nImageWidth = static_cast<int>(m_pImage->GetWidth());
  m_nImageHeight = static_cast<int>(m_pImage->GetHeight());
  m_nLayout = layout;
  // A 120 x 30 strip in layout 1 gives frames of 30 x 30; a stacked strip of 30 x 120 gives the
  // same size.
  if (layout == 1) {
    m_nFrameWidth = m_nImageWidth / 4;
    m_nFrameHeight = m_nImageHeight;
  } else if (layout == 2) {
    m_nFrameWidth = m_nImageWidth;
    m_nFrameHeight = m_nImageHeight;
  } else {
    m_nFrameWidth = m_nImageWidth;
    m_nFrameHeight = m_nImageHeight / 4;
  }
  SizeToFrame();
  return TRUE;
}

void CPngButton::SetOwnerDrawStyle() {
  if (GetSafeHwnd()) ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(GetStyle() | BS_OWNERDRAW));
}

void CPngButton::SizeToFrame() {
  if (!GetSafeHwnd()) return;
  CRect place;
  GetWindowRect(&place);
  // GetWindowRect answers in screen coordinates, but MoveWindow places a child in its parent's
  // client coordinates.
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&place);
  MoveWindow(place.left, place.top, m_nFrameWidth, m_nFrameHeight, TRUE);
}

BOOL CPngButton::SetFontName(LPCWSTR name) {
  if (!name) return FALSE;
  // 259 leaves room for the terminating zero in the 260-character buffer.
  size_t n = std::min<size_t>(velmar::WLen(name), 259);
  std::copy_n(name, n, m_szFontName);
  m_szFontName[n] = 0;
  return TRUE;
}

BOOL CPngButton::SetFontSize(int size) {
  if (size <= 0) return FALSE;
  m_nFontSize = size;
  return TRUE;
}

BOOL CPngButton::SetTextColor(int red, int green, int blue, int alpha) {
  for (int c : {red, green, blue, alpha})
    if (c < 0 || c > 255) return FALSE;
  // Gdiplus::Color takes alpha first, while this method takes it last.
  m_crText = Gdiplus::Color(static_cast<BYTE>(alpha), static_cast<BYTE>(red), static_cast<BYTE>(green),
                            static_cast<BYTE>(blue));
  return TRUE;
}

// The order of the tests ranks the states: disabled wins over pressed, and pressed over hover. The
// pressed bit is the one the last DrawItem stored, so a redraw from a mouse handler uses that too.
int CPngButton::DrawingState() const {
  if (!IsWindowEnabled()) return 1;
  if (m_nItemState & ODS_SELECTED) return 3;
  if (m_bHover) return 2;
  return 0;
}

void CPngButton::TakeSnapshot() {
  CWnd* parent = GetParent();
  if (!m_bSnapshotReady || !parent) return;
  CRect place;
  GetWindowRect(&place);
  parent->ScreenToClient(&place);
  CWindowDC parentDc(parent);
  m_dcSnapshot.BitBlt(0, 0, m_nFrameWidth, m_nFrameHeight, &parentDc, place.left, place.top, SRCCOPY);
}

void CPngButton::Draw(CDC* target) {
  if (!m_pImage || !target) return;
  const int w = m_nFrameWidth, h = m_nFrameHeight;
  if (!m_bSnapshotReady) {
    if (!m_dcSnapshot.CreateCompatibleDC(target) || !m_bmpSnapshot.CreateCompatibleBitmap(target, w, h)) return;
    m_hOldSnapshot = m_dcSnapshot.SelectObject(static_cast<HGDIOBJ>(m_bmpSnapshot));
    // Set before the call below, because TakeSnapshot returns at once while the flag is FALSE.
    m_bSnapshotReady = TRUE;
    TakeSnapshot();
  }

  CDC compose;
  CBitmap canvas;
  if (!compose.CreateCompatibleDC(target) || !canvas.CreateCompatibleBitmap(target, w, h)) return;
  HGDIOBJ old = compose.SelectObject(static_cast<HGDIOBJ>(canvas));
  // Starting from the snapshot lets the picture's transparent parts show the parent's background
  // and leaves no trace of the previous frame or caption.
  compose.BitBlt(0, 0, w, h, &m_dcSnapshot, 0, 0, SRCCOPY);
  {
    // The enclosing block ends the GDI+ objects before plain GDI draws the focus frame on the same
    // DC.
    Gdiplus::Graphics graphics(compose.GetSafeHdc());
    int state = DrawingState();
    // State 2 with frames of 30 x 30 reads from (60, 0) in layout 1 and from (0, 60) in a stacked
    // strip; layout 2 reads from (0, 0) in every state.
    int sx = m_nLayout == 1 ? state * w : 0, sy = m_nLayout == 1 || m_nLayout == 2 ? 0 : state * h;
    graphics.DrawImage(m_pImage.get(), 0, 0, sx, sy, w, h, Gdiplus::UnitPixel);

    char16_t caption[1024] = {};
    int length = GetWindowText(caption, 1024);
    if (length > 0) {
      CRect client;
      GetClientRect(&client);
      Gdiplus::Font font(m_szFontName, static_cast<Gdiplus::REAL>(m_nFontSize), m_nFontStyle, Gdiplus::UnitPoint);
      Gdiplus::SolidBrush brush(m_crText);
      Gdiplus::StringFormat format;
      format.SetAlignment(Gdiplus::StringAlignmentCenter);
      format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
      if (m_bSingleLine) {
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
      }
      graphics.DrawString(caption, length, &font,
                          Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(client.Width()),
                                         static_cast<Gdiplus::REAL>(client.Height())),
                          &format, &brush);
    }
  }
  // DrawFocusRect inverts pixels, so a second call on the same spot would remove the frame; the
  // canvas is composed afresh for each drawing, which avoids that.
  if (m_bShowFocus && m_bKeyboardFocus && ::GetFocus() == m_hWnd) {
    const RECT inside{2, 2, w - 2, h - 2};
    compose.DrawFocusRect(&inside);
  }
  target->BitBlt(0, 0, w, h, &compose, 0, 0, SRCCOPY);
  // The canvas is destroyed before its DC, so it must be deselected here to be freed.
  compose.SelectObject(old);
}

void CPngButton::DrawItem(LPDRAWITEMSTRUCT item) {
  // Kept for RedrawNow, which draws without a DRAWITEMSTRUCT.
  m_nItemState = item->itemState;
  Draw(CDC::FromHandle(item->hDC));
}

void CPngButton::RedrawNow() {
  if (!GetSafeHwnd()) return;
  CClientDC dc(this);
  Draw(&dc);
}

// TRUE reports the background as erased, so nothing is filled in; the parent's pixels are read
// again for the next Draw instead.
BOOL CPngButton::OnEraseBkgnd(CDC*) {
  TakeSnapshot();
  return TRUE;
}

void CPngButton::OnMouseMove(UINT, CPoint) {
  // One request serves a whole stay of the pointer, and OnMouseLeave clears the flag so that the
  // next entry asks again. The hover time of 1 millisecond brings the hover frame up almost at
  // once.
  if (!m_bTracking) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, m_hWnd, 1};
    m_bTracking = TrackMouseEvent(&track);
  }
  Default();
}

void CPngButton::OnMouseHover() {
  m_bHover = TRUE;
  RedrawNow();
}

void CPngButton::OnMouseLeave() {
  m_bTracking = FALSE;
  m_bHover = FALSE;
  RedrawNow();
}

void CPngButton::OnLButtonDown(UINT, CPoint) {
  RedrawNow();
  // The press gives the button the focus: a click's.
  m_bClicking = TRUE;
  Default();
  m_bClicking = FALSE;
}

void CPngButton::OnSetFocus(CWnd*) {
  Default();
  // A click's focus arrives inside the Default call of OnLButtonDown, while m_bClicking is still
  // TRUE, and so counts as no keyboard focus; Tab finds it FALSE.
  m_bKeyboardFocus = !m_bClicking;
  if (m_bShowFocus) RedrawNow();
}

void CPngButton::OnKillFocus(CWnd*) {
  Default();
  m_bKeyboardFocus = FALSE;
  if (m_bShowFocus) RedrawNow();
}

void CPngButton::OnLButtonUp(UINT, CPoint) {
  RedrawNow();
  Default();
}

// ---------------------------------------------------------------- CButtonST

BEGIN_MESSAGE_MAP(CButtonST, CPngButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, &CButtonST::OnClicked)
END_MESSAGE_MAP()

int CButtonST::SetDropDownMenu(HMENU menu, CWnd* owner) {
  m_hMenu = menu;
  m_hMenuOwner = owner ? owner->GetSafeHwnd() : nullptr;
  return 0;
}

BOOL CButtonST::OnClicked() {
  // FALSE lets the reflected click travel on to the parent, while the TRUE at the end stops it
  // there.
  if (!m_hMenu) return FALSE;
  CMenu menu;
  if (!menu.Attach(m_hMenu)) return FALSE;
  if (CMenu* popup = menu.GetSubMenu(0)) {
    CRect place;
    GetWindowRect(&place);
    HWND owner = m_hMenuOwner ? m_hMenuOwner : ::GetParent(m_hWnd);
    popup->TrackPopupMenu(TPM_LEFTBUTTON, place.right, place.bottom, CWnd::FromHandle(owner));
  }
  // Without this the local CMenu would destroy the caller's menu on return, and the next click
  // would have none to show.
  menu.Detach();
  return TRUE;
}
