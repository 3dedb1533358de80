#pragma once
// The suite's push buttons: pictures cut from one image strip, one frame per
// state (normal, disabled, hover, pressed), drawn over a snapshot of the
// parent's background with the caption centred on top. CButtonST adds the
// drop-down menu. The skin loader sets the strip, the font and the colour.
#include <memory>

#include "platform/controls/afxctl.h"
#include "platform/gdi/afxgdi.h"
#include "platform/gdi/gdiplus.h"

class CPngButton : public CButton {
 public:
  CPngButton();
  ~CPngButton() override;

  // Reads the strip (a file that cannot be read gives a picture of size 0),
  // makes the button owner-drawn and sizes it to one frame. Layout 1: four
  // frames side by side; 2: one frame; any other: four frames stacked.
  // FALSE for a null path.
  BOOL SetImage(LPCWSTR file, int layout);
  // Adds BS_OWNERDRAW to the style, without repainting.
  void SetOwnerDrawStyle();
  // One frame's size, the top-left corner kept.
  void SizeToFrame();
  // At most 259 characters; FALSE for null.
  BOOL SetFontName(LPCWSTR name);
  // Points; FALSE (nothing changed) unless above 0.
  BOOL SetFontSize(int size);
  // FALSE (nothing changed) unless every component is within 0..255.
  BOOL SetTextColor(int red, int green, int blue, int alpha);
  // The caption on one line, cut with "..." at its end when it is wider than
  // the button (a number is never broken over two lines).
  void SetSingleLine(BOOL single) { m_bSingleLine = single; }
  // A dotted frame inside the button while it has a focus the keyboard or
  // its window gave it (Tab): where Enter and space act. A click's focus
  // shows none. Off by default.
  void ShowKeyboardFocus(BOOL show) { m_bShowFocus = show; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  int GetFrameWidth() const { return m_nFrameWidth; }
  int GetFrameHeight() const { return m_nFrameHeight; }

 protected:
  // 1 disabled, 3 pressed, 2 under the pointer, 0 otherwise.
  int DrawingState() const;
  void Draw(CDC* target);
  void RedrawNow();
  void TakeSnapshot();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnMouseMove(UINT flags, CPoint point);
  void OnMouseHover();
  void OnMouseLeave();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnSetFocus(CWnd* previous);
  void OnKillFocus(CWnd* next);
  DECLARE_MESSAGE_MAP()

  std::unique_ptr<Gdiplus::Image> m_pImage;
  int m_nImageWidth = 0, m_nImageHeight = 0;
  int m_nLayout = 0;
  int m_nFrameWidth = 0, m_nFrameHeight = 0;
  // The parent's pixels under the button, taken at the first drawing and at
  // every erase.
  CDC m_dcSnapshot;
  CBitmap m_bmpSnapshot;
  HGDIOBJ m_hOldSnapshot = nullptr;
  BOOL m_bSnapshotReady = FALSE;
  BOOL m_bTracking = FALSE;
  BOOL m_bHover = FALSE;
  UINT m_nItemState = 0;
  WCHAR m_szFontName[260];
  int m_nFontSize = 9;
  BOOL m_bSingleLine = FALSE;
  BOOL m_bShowFocus = FALSE;
  BOOL m_bKeyboardFocus = FALSE;  // the focus it has came from no click
  BOOL m_bClicking = FALSE;
  int m_nFontStyle = Gdiplus::FontStyleRegular;
  Gdiplus::Color m_crText{255, 0, 0, 0};
};

class CButtonST : public CPngButton {
 public:
  // A click shows the menu's first submenu at the button's bottom-right
  // corner, its commands going to `owner` (the parent when null), and the
  // parent hears no click; a null menu gives the click back to the parent.
  // The menu stays the caller's. Always 0.
  int SetDropDownMenu(HMENU menu, CWnd* owner);

 protected:
  BOOL OnClicked();
  DECLARE_MESSAGE_MAP()

  HMENU m_hMenu = nullptr;
  HWND m_hMenuOwner = nullptr;
};
