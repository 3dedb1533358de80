#pragma once
// Check boxes and radio buttons painted by the toolkit over the parent's
// background: the caption in the window's font 20 pixels to the right, a
// 13 x 13 glyph at the left edge (a button style with the bit 2 set is a
// check box, every other a radio button).
//
// CTransparentBT: the glyph and the caption, black or (grey flag) grey.
// CTransparentBTE: a coloured band behind glyph and caption (style 1 grey).
// CTransparentBTENoR: no glyph; style 1 highlights the whole button.
#include "platform/controls/afxctl.h"

// Paints into `dc` what the parent's own erase paints behind `window` (a
// child drawn over its parent's background). TRUE: the background is done.
BOOL EraseWithParentBackground(CWnd* window, CDC* dc);

class CTransparentButtonBase : public CButton {
 protected:
  bool IsCheckBox() const { return (GetStyle() & 2) != 0; }
  bool IsChecked() const { return GetCheck() == BST_CHECKED; }
  // The caption, single line and vertically centred, in `color`.
  void DrawCaption(CDC& dc, COLORREF color);
  void DrawGlyph(CDC& dc);
  virtual void Paint(CDC& dc) = 0;
  void OnPaint();
  // The parent's own background behind the button: what the parent's erase
  // paints there.
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};

class CTransparentBT : public CTransparentButtonBase {
 public:
  // Clears the grey flag, enables or disables the window, then greys the
  // caption of a disabled one (SetGrayText(!enable)).
  void EnableButton(BOOL enable);
  // The same value as the flag clears the flag (FALSE, no repaint); another
  // sets it and repaints (TRUE). Callers that grey a disabled button call it
  // only while IsGrayText() is FALSE.
  BOOL SetGrayText(BOOL gray);
  BOOL IsGrayText() const { return m_bGray; }

 protected:
  void Paint(CDC& dc) override;
  BOOL m_bGray = FALSE;
};

class CTransparentBTE : public CTransparentButtonBase {
 public:
  // 1: the grey scheme.
  void SetColorStyle(int style) { m_nColorStyle = style; }

 protected:
  void Paint(CDC& dc) override;
  int m_nColorStyle = 0;
};

class CTransparentBTENoR : public CTransparentButtonBase {
 public:
  // Kept; painting sets its own colours (m_crBk follows what it painted).
  void SetBkColor(COLORREF color) { m_crBk = color; }
  // 1: the highlighted scheme.
  void SetColorStyle(int style) { m_nColorStyle = style; }

  COLORREF m_crText = RGB(0, 0, 0);
  COLORREF m_crBk = RGB(255, 255, 255);

 protected:
  void Paint(CDC& dc) override;
  int m_nColorStyle = 0;
};
