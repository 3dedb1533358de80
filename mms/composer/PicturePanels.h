#pragma once
// The picture editor's three side panels and their slider. A panel only
// holds the user's settings; its Apply and Reset send the editor (the
// panel's own parent window, never a window found by its title) the
// messages of PictureEdit.h, and the editor changes the picture. The colour
// and light panels own their _PICEDIT_VALUES record: the message carries its
// address, valid while the editor handles it.
#include "mms/composer/PictureEdit.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"

// The panels' slider: channel and thumb drawn as rectangles in its colour,
// outlined with the DC's pen, over the panel's own background (it never
// erases) and without tick marks or focus rectangle.
class CSliderCtrlST : public CSliderCtrl {
 public:
  void SetColor(COLORREF color) { m_color = color; }
  COLORREF m_color = RGB(122, 122, 122);

 protected:
  void OnCustomDraw(NMHDR* note, LRESULT* result);
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};

// What the three panels share: a skinned child dialog of the editor that
// sends its messages to its parent.
class CPicEditPanel : public CDialog, public CCommonManager {
 public:
  static constexpr COLORREF kSliderColor = RGB(187, 207, 231);

  CPicEditPanel(UINT templateId, CWnd* editor);
  // Makes the panel window, a child of the editor; FALSE when it cannot be made.
  BOOL CreatePanel();
  // True when the message went to an editor (the panel has a parent window).
  bool SendToEditor(UINT message, WPARAM wParam);

  CString m_skinFolder;

 protected:
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnEraseBkgnd(CDC* dc);
  // The section's background and the skin file's folder.
  void ApplyBackground(LPCWSTR section, LPCWSTR imageKey);
  DECLARE_MESSAGE_MAP()

  UINT m_templateId;
  CWnd* m_editor;
};

// A panel of three sliders (colour or light), each with its range and its
// value at start and after Reset.
struct SliderPanelLook {
  UINT templateId;
  LPCWSTR section, imageKey;
  UINT applyMessage, resetMessage;
  int applyId, resetId;
  struct Slider {
    int labelId;
    LPCWSTR text, labelSkin, sliderSkin;
    int minimum, maximum, start;
  };
  Slider sliders[3];
  LPCWSTR applySkin, resetSkin;
};

class CSliderPanel : public CPicEditPanel {
 public:
  CSliderPanel(const SliderPanelLook& look, CWnd* editor);

  // Apply: the record to the editor when a slider moved since the last
  // Apply or Reset.
  void OnApply();
  // The sliders back to their start values; the editor is told. The record
  // keeps its values until a slider moves.
  void OnReset();

  CSliderCtrlST m_sliders[3];
  CColorStatic m_labels[3];
  CButtonST m_btApply, m_btReset;
  int m_minimum[3], m_maximum[3], m_value[3];
  _PICEDIT_VALUES m_record;
  int m_changed = 0;
  COLORREF m_sliderColor = kSliderColor;

 protected:
  BOOL OnInitDialog() override;
  LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

  const SliderPanelLook& m_look;
};

// Red, green and blue in percent, 100 each at start.
class CMMSColorNew : public CSliderPanel {
 public:
  explicit CMMSColorNew(CWnd* editor = nullptr);
};

// Brightness (-60..60), contrast (0..200, 100 unchanged) and transparency
// (-100..100; carried to the editor, which does not apply it).
class CHSVColorNew : public CSliderPanel {
 public:
  explicit CHSVColorNew(CWnd* editor = nullptr);
};

// The six effects as radio buttons; Apply sends the first checked one's
// number (1 to 6), or the last number sent when none is checked.
class CSpecialEditNew : public CPicEditPanel {
 public:
  explicit CSpecialEditNew(CWnd* editor = nullptr);

  void OnApply();
  void OnReset();

  CTransparentBT m_radios[6];
  CButtonST m_btApply, m_btReset;
  int m_effect = 0;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
