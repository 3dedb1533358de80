/*
 * Paints check boxes and radio buttons by hand, so that the parent's background shows wherever a
 * button draws nothing. Erasing has the parent paint its own background into the button's DC;
 * OnPaint then puts the window's font in the paint DC and hands over to the subclass's Paint. Each
 * Paint combines the shared helpers with its own colours. Check state and caption are not cached
 * but read from the window at each paint.
 */
#include "ui/toolkit/TransparentButtons.h"

#include "platform/controls/paint.h"
#include "platform/gdi/afxgdi.h"

namespace {

constexpr int kGlyph = 13;
const COLORREF kBandGreen = RGB(164, 192, 167);
const COLORREF kBandGrey = RGB(122, 122, 122);
const COLORREF kHighlight = RGB(187, 207, 231);

}  // namespace

BEGIN_MESSAGE_MAP(CTransparentButtonBase, CButton)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CTransparentButtonBase::OnPaint() {
  CPaintDC dc(this);
  if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) dc.SelectObject(font);
  Paint(dc);
}

BOOL EraseWithParentBackground(CWnd* window, CDC* dc) {
  CWnd* parent = window ? window->GetParent() : nullptr;
  if (!dc || !parent) return TRUE;
  CRect place;
  window->GetWindowRect(&place);
  parent->ScreenToClient(&place);
  // Shifts the origin so that the parent's coordinates fit the button's DC: for a button at (30,
  // 40) in the parent, the parent's point (30, 40) lands on (0, 0). Saving first lets RestoreDC
  // undo the shift and whatever the parent's erase selected.
  int saved = dc->SaveDC();
  dc->OffsetViewportOrg(-place.left, -place.top);
  parent->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc->GetSafeHdc()));
  dc->RestoreDC(saved);
  return TRUE;
}

BOOL CTransparentButtonBase::OnEraseBkgnd(CDC* dc) { return EraseWithParentBackground(this, dc); }

void CTransparentButtonBase::DrawCaption(CDC& dc, COLORREF color) {
  CString caption;
  GetWindowText(caption);
  CRect area;
  GetClientRect(&area);
  area.OffsetRect(20, 0);
  dc.SetTextColor(color);
  dc.DrawText(caption, area, DT_SINGLELINE | DT_VCENTER);
}

void CTransparentButtonBase::DrawGlyph(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  // A button 25 pixels high gives top 6 and bottom 19; the 0 only holds the place until the next
  // line.
  CRect box(client.left, (client.Height() - kGlyph) / 2, client.left + kGlyph, 0);
  box.bottom = box.top + kGlyph;
  UINT state = (IsCheckBox() ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO) | (IsChecked() ? DFCS_CHECKED : 0u);
  dc.DrawFrameControl(box, DFC_BUTTON, state);
}

// ---------------------------------------------------------------- CTransparentBT

void CTransparentBT::EnableButton(BOOL enable) {
  // Matters when a disabled button is disabled again: SetGrayText(TRUE) would otherwise find an
  // equal flag and clear it, turning the caption black.
  m_bGray = FALSE;
  EnableWindow(enable);
  SetGrayText(!enable);
}

BOOL CTransparentBT::SetGrayText(BOOL gray) {
  if (gray == m_bGray) {
    m_bGray = FALSE;
    return FALSE;
  }
  Invalidate();
  m_bGray = gray;
  return TRUE;
}

void CTransparentBT::Paint(CDC& dc) {
  DrawGlyph(dc);
  dc.SetBkMode(TRANSPARENT);
  DrawCaption(dc, m_bGray ? RGB(101, 101, 101) : RGB(0, 0, 0));
}

// ---------------------------------------------------------------- CTransparentBTE

void CTransparentBTE::Paint(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  COLORREF band = m_nColorStyle == 1 ? kBandGrey : kBandGreen;
  CBrush fill(band);
  CBrush* oldBrush = dc.SelectObject(&fill);
  // The left and right edges fall outside the client area, so the outline shows only as a line
  // above and below.
  dc.Rectangle(client.left - 3, client.top + 1, client.right + 2, client.bottom - 1);
  // The brush must leave the DC before `fill` is destroyed, as the caller's DC outlives it.
  dc.SelectObject(oldBrush);
  DrawGlyph(dc);
  dc.SetBkMode(TRANSPARENT);
  if (IsCheckBox()) {
    dc.SetBkColor(band);
    DrawCaption(dc, IsChecked() ? RGB(255, 255, 255) : RGB(0, 0, 0));
  } else {
    DrawCaption(dc, RGB(0, 0, 0));
  }
}

// ---------------------------------------------------------------- CTransparentBTENoR

void CTransparentBTENoR::Paint(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  bool opaque = true;
  // Tested first, so a highlighted check box keeps black text even when checked.
  if (m_nColorStyle == 1) {
    CBrush fill(kHighlight);
    CBrush* oldBrush = dc.SelectObject(&fill);
    dc.Rectangle(client);
    dc.SelectObject(oldBrush);
    m_crText = RGB(0, 0, 0);
    m_crBk = kHighlight;
  } else if (IsCheckBox()) {
    m_crText = IsChecked() ? RGB(255, 255, 255) : RGB(0, 0, 0);
    m_crBk = kBandGreen;
  } else {
    // A radio button keeps the default colours, over the parent's background.
    m_crText = GetSysColor(COLOR_WINDOWTEXT);
    m_crBk = GetSysColor(COLOR_WINDOW);
    opaque = false;
  }
  dc.SetBkMode(opaque ? OPAQUE : TRANSPARENT);
  dc.SetBkColor(m_crBk);
  DrawCaption(dc, m_crText);
}
