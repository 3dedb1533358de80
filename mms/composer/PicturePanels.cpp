/*
 * Runs the picture editor's tool panels: child dialogs that collect slider positions or one
 * checked radio button and send them to the editor as window messages. A panel is built with its
 * template id, CreatePanel makes the window, and OnInitDialog then ties the control members to the
 * template's controls before skins, texts and values go in. On the slider panels a move reaches
 * OnHScroll, which refills m_record and sets m_changed; Apply sends the record's address only
 * while that mark stands. The effects panel keeps no such mark and sends a plain number.
 */
#include "mms/composer/PicturePanels.h"

#include "mms/composer/ImageEditIds.h"
#include "mms/composer/ImageEditTemplates.h"
#include "platform/gdi/afxgdi.h"

using namespace composer;

// ------------------------------------------------------------ CSliderCtrlST

BEGIN_MESSAGE_MAP(CSliderCtrlST, CSliderCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CSliderCtrlST::OnCustomDraw)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CSliderCtrlST::OnCustomDraw(NMHDR* note, LRESULT* result) {
  auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(note);
  *result = CDRF_DODEFAULT;
  if (draw->dwDrawStage != CDDS_PREPAINT) return;
  CDC dc;
  // The DC belongs to the trackbar. It is only lent to dc, and without the Detach below the CDC
  // destructor would delete it.
  dc.Attach(draw->hdc);
  CBrush brush(m_color);
  CBrush* old = dc.SelectObject(&brush);
  CRect channel, thumb;
  GetChannelRect(&channel);
  GetThumbRect(&thumb);
  dc.Rectangle(&channel);
  dc.Rectangle(&thumb);
  dc.SetBkColor(m_color);
  // The old brush goes back before brush is destroyed, since a brush still selected into a DC must
  // not be deleted.
  dc.SelectObject(old);
  dc.Detach();
  // Nothing of the trackbar's own: no background, tick marks or focus.
  *result = CDRF_SKIPDEFAULT;
}

BOOL CSliderCtrlST::OnEraseBkgnd(CDC*) { return TRUE; }

// ------------------------------------------------------------ CPicEditPanel

BEGIN_MESSAGE_MAP(CPicEditPanel, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPicEditPanel::CPicEditPanel(UINT templateId, CWnd* editor)
    : CDialog(templateId, editor), m_templateId(templateId), m_editor(editor) {
  // Registered in the constructor so that the template exists by the time CreatePanel asks for it
  // by id.
  RegisterPictureEditTemplates();
}

BOOL CPicEditPanel::CreatePanel() { return Create(m_templateId, m_editor); }

// SendMessageW returns after the editor has handled the message, so a pointer in wParam need only
// live for the call. True means a parent was there, not that the editor accepted the message,
// whose result is dropped.
bool CPicEditPanel::SendToEditor(UINT message, WPARAM wParam) {
  // The panel's own parent: another program's window carrying the editor's
  // title never receives a record's address.
  HWND editor = ::GetParent(m_hWnd);
  if (!editor) return false;
  ::SendMessageW(editor, message, wParam, 0);
  return true;
}

BOOL CPicEditPanel::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

void CPicEditPanel::ApplyBackground(LPCWSTR section, LPCWSTR imageKey) {
  m_skinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, section, imageKey);
}

// ------------------------------------------------------------- CSliderPanel

BEGIN_MESSAGE_MAP(CSliderPanel, CPicEditPanel)
ON_MESSAGE(WM_HSCROLL, &CSliderPanel::OnHScroll)
END_MESSAGE_MAP()

CSliderPanel::CSliderPanel(const SliderPanelLook& look, CWnd* editor)
    : CPicEditPanel(look.templateId, editor), m_look(look) {
  // m_look is a reference, so the look must outlive the panel; kColorLook and kLightLook do, being
  // constants at namespace scope.
  SetIniFileName(u"\\App.Config.ini");
  for (int i = 0; i < 3; ++i) {
    m_minimum[i] = look.sliders[i].minimum;
    m_maximum[i] = look.sliders[i].maximum;
    m_value[i] = look.sliders[i].start;
  }
  m_record = {m_value[0], m_value[1], m_value[2]};
}

BOOL CSliderPanel::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < 3; ++i) {
    // The sliders' ids must run on from kIdSlider1 in the template, while each label has an id of
    // its own in the look.
    m_sliders[i].SubclassDlgItem(static_cast<UINT>(kIdSlider1 + i), this);
    m_labels[i].SubclassDlgItem(static_cast<UINT>(m_look.sliders[i].labelId), this);
  }
  m_btApply.SubclassDlgItem(static_cast<UINT>(m_look.applyId), this);
  m_btReset.SubclassDlgItem(static_cast<UINT>(m_look.resetId), this);
  ApplyBackground(m_look.section, m_look.imageKey);
  for (int i = 0; i < 3; ++i) {
    LoadCtrlProperty(&m_labels[i], u"CColorStatic", m_look.section, m_look.sliders[i].labelSkin);
    LoadCtrlProperty(&m_sliders[i], u"CSliderCtrlST", m_look.section, m_look.sliders[i].sliderSkin);
    const CString text = GetString(m_look.sliders[i].text);
    m_labels[i].SetText(text);
    m_labels[i].SetWindowText(text);
    // Range before position: a trackbar clamps a position to the range it has at that moment.
    m_sliders[i].SetRange(m_minimum[i], m_maximum[i], TRUE);
    m_sliders[i].SetPos(m_value[i]);
    m_sliders[i].SetColor(m_sliderColor);
  }
  LoadCtrlProperty(&m_btApply, u"CButtonST", m_look.section, m_look.applySkin);
  LoadCtrlProperty(&m_btReset, u"CButtonST", m_look.section, m_look.resetSkin);
  m_btApply.SetWindowText(GetString(u"UI_PIC_EDIT_APPLY"));
  m_btReset.SetWindowText(GetString(u"UI_PIC_EDIT_RESET"));
  return TRUE;
}

LRESULT CSliderPanel::OnHScroll(WPARAM, LPARAM lParam) {
  const HWND from = reinterpret_cast<HWND>(lParam);
  int moved = -1;
  for (int i = 0; i < 3; ++i)
    if (m_sliders[i].m_hWnd == from) moved = i;
  if (moved < 0) return 0;
  m_changed = 1;
  // All three are read, not just the moved one, so the record is whole: red dragged to 80 from the
  // start gives 80, 100, 100.
  for (int i = 0; i < 3; ++i) m_value[i] = m_sliders[i].GetPos();
  m_record = {m_value[0], m_value[1], m_value[2]};
  m_sliders[moved].Invalidate(FALSE);
  return 0;
}

void CSliderPanel::OnApply() {
  if (m_changed != 1) return;
  // The mark stays when there was no parent to send to, so Apply can be tried again.
  if (SendToEditor(m_look.applyMessage, reinterpret_cast<WPARAM>(&m_record))) m_changed = 0;
}

void CSliderPanel::OnReset() {
  for (int i = 0; i < 3; ++i) {
    m_value[i] = m_look.sliders[i].start;
    // SetPos sends no WM_HSCROLL, so OnHScroll does not run and m_changed is not set by the reset
    // itself.
    m_sliders[i].SetPos(m_value[i]);
  }
  if (SendToEditor(m_look.resetMessage, 0)) m_changed = 0;
  for (CSliderCtrlST& slider : m_sliders) slider.Invalidate(FALSE);
}

BOOL CSliderPanel::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == m_look.applyId) return OnApply(), TRUE;
    if (LOWORD(wParam) == m_look.resetId) return OnReset(), TRUE;
  }
  return CPicEditPanel::OnCommand(wParam, lParam);
}

namespace {

// The order of the slider rows matters: row i describes the control kIdSlider1 + i and fills value
// i of the record, so swapping two rows would hand the editor one setting as another.
const SliderPanelLook kColorLook{
    kTemplateColor,
    u"UI_PIC_EDIT_RGB_EDIT_SECTION",
    u"UI_PIC_EDIT_RGB_EDIT_IMAGE",
    WM_PICEDIT_COLOR_APPLY,
    WM_PICEDIT_COLOR_RESET,
    kIdColorApply,
    kIdColorReset,
    {{kIdColorRedLabel, u"UI_PIC_EDIT_RGB_RED", u"UI_PIC_EDIT_RGB_EDIT_RED", u"UI_PIC_EDIT_RGB_EDIT_RED_SLIDER", 0, 100,
      100},
     {kIdColorGreenLabel, u"UI_PIC_EDIT_RGB_GREEN", u"UI_PIC_EDIT_RGB_EDIT_GREEN", u"UI_PIC_EDIT_RGB_EDIT_GREEN_SLIDER", 0,
      100, 100},
     {kIdColorBlueLabel, u"UI_PIC_EDIT_RGB_BLUE", u"UI_PIC_EDIT_RGB_EDIT_BLUE", u"UI_PIC_EDIT_RGB_EDIT_BLUE_SLIDER", 0,
      100, 100}},
    u"UI_PIC_EDIT_RGB_EDIT_APPLY",
    u"UI_PIC_EDIT_RGB_EDIT_RESET"};

const SliderPanelLook kLightLook{
    kTemplateLight,
    u"UI_PIC_EDIT_HSV_EDIT_SECTION",
    u"UI_PIC_EDIT_HSV_EDIT_IMAGE",
    WM_PICEDIT_LIGHT_APPLY,
    WM_PICEDIT_LIGHT_RESET,
    kIdLightApply,
    kIdLightReset,
    {{kIdLightLabel1, u"UI_PIC_EDIT_HSV_LIANGDU", u"UI_PIC_EDIT_HSV_EDIT_LIANGDU", u"UI_PIC_EDIT_HSV_EDIT_LIANGDU_SLIDER",
      -60, 60, 0},
     {kIdLightLabel2, u"UI_PIC_EDIT_HSV_DUIBIDU", u"UI_PIC_EDIT_HSV_EDIT_DUIBIDU", u"UI_PIC_EDIT_HSV_EDIT_DUIBIDU_SLIDER",
      0, 200, 100},
     {kIdLightLabel3, u"UI_PIC_EDIT_HSV_TOUMINGDU", u"UI_PIC_EDIT_HSV_EDIT_TOUMINGDU",
      u"UI_PIC_EDIT_HSV_EDIT_TOUMINGDU_SLIDER", -100, 100, 0}},
    u"UI_PIC_EDIT_HSV_EDIT_APPLY",
    u"UI_PIC_EDIT_HSV_EDIT_RESET"};

// The position decides the effect number: OnApply sends index + 1, so kIdEffectNegative at index 2
// goes out as 3. The skins and texts in OnInitDialog follow this same order and must be changed
// with it.
constexpr int kEffectRadios[6] = {kIdEffectFog,     kIdEffectSoften, kIdEffectNegative,
                                  kIdEffectSharpen, kIdEffectSketch, kIdEffectBlackWhite};
constexpr LPCWSTR kEffectSection = u"UI_PIC_EDIT_SPECIAL_EDIT_SECTION";

}  // namespace

CMMSColorNew::CMMSColorNew(CWnd* editor) : CSliderPanel(kColorLook, editor) {}

CHSVColorNew::CHSVColorNew(CWnd* editor) : CSliderPanel(kLightLook, editor) {}

// ---------------------------------------------------------- CSpecialEditNew

CSpecialEditNew::CSpecialEditNew(CWnd* editor) : CPicEditPanel(kTemplateEffects, editor) {
  SetIniFileName(u"\\App.Config.ini");
}

BOOL CSpecialEditNew::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < 6; ++i) m_radios[i].SubclassDlgItem(static_cast<UINT>(kEffectRadios[i]), this);
  m_btApply.SubclassDlgItem(kIdEffectsApply, this);
  m_btReset.SubclassDlgItem(kIdEffectsReset, this);
  ApplyBackground(kEffectSection, u"UI_PIC_EDIT_SPECIAL_EDIT_IMAGE");
  const LPCWSTR skins[6] = {u"UI_PIC_EDIT_SPECIAL_EDIT_DIFFUSE", u"UI_PIC_EDIT_SPECIAL_EDIT_SOFT",
                            u"UI_PIC_EDIT_SPECIAL_EDIT_OPPOSE",  u"UI_PIC_EDIT_SPECIAL_EDIT_SHARP",
                            u"UI_PIC_EDIT_SPECIAL_EDIT_PAINT",   u"UI_PIC_EDIT_SPECIAL_EDIT_BWPAINT"};
  const LPCWSTR texts[6] = {u"UI_SPECIAL_PIC_EDIT_DIFFUSE", u"UI_SPECIAL_PIC_EDIT_SOFT",
                            u"UI_SPECIAL_PIC_EDIT_OPPOSE",  u"UI_SPECIAL_PIC_EDIT_SHARP",
                            u"UI_SPECIAL_PIC_EDIT_PAINT",   u"UI_SPECIAL_PIC_EDIT_BWPAINT"};
  for (int i = 0; i < 6; ++i) {
    LoadCtrlProperty(&m_radios[i], u"CTransparentBT", kEffectSection, skins[i]);
    m_radios[i].SetWindowText(GetString(texts[i]));
  }
  LoadCtrlProperty(&m_btApply, u"CButtonST", kEffectSection, u"UI_PIC_EDIT_SPECIAL_EDIT_APPLY");
  LoadCtrlProperty(&m_btReset, u"CButtonST", kEffectSection, u"UI_PIC_EDIT_SPECIAL_EDIT_RESET");
  m_btApply.SetWindowText(GetString(u"UI_PIC_EDIT_APPLY"));
  m_btReset.SetWindowText(GetString(u"UI_PIC_EDIT_RESET"));
  return TRUE;
}

// The search stops at the first checked radio. There is no m_changed here, so pressing Apply twice
// sends the effect twice, and before a first choice the number sent is 0.
void CSpecialEditNew::OnApply() {
  for (int i = 0; i < 6; ++i) {
    if (m_radios[i].GetCheck() == BST_CHECKED) {
      m_effect = i + 1;
      break;
    }
  }
  SendToEditor(WM_PICEDIT_EFFECT_APPLY, static_cast<WPARAM>(m_effect));
}

// m_effect and the radios keep their state, so Apply after a Reset sends the same effect again.
void CSpecialEditNew::OnReset() { SendToEditor(WM_PICEDIT_EFFECT_RESET, 0); }

BOOL CSpecialEditNew::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == kIdEffectsApply) return OnApply(), TRUE;
    if (LOWORD(wParam) == kIdEffectsReset) return OnReset(), TRUE;
  }
  return CPicEditPanel::OnCommand(wParam, lParam);
}
