/*
 * Runs the composer's small message boxes from one dialog class driven by tables. A HintBoxLook
 * names the template, skin keys, language keys and buttons; CHintBox attaches the controls, skins
 * them and fills in the texts when the dialog starts. Clicks on the listed buttons go to the
 * virtual OnButton, where two of the boxes record the user's answer before closing. A new box
 * needs a look here and a template with the same ids in ComposerTemplates.cpp.
 */
#include "mms/composer/HintBoxes.h"

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerTemplates.h"
#include "ui/toolkit/Captionless.h"

using namespace composer;

namespace {

constexpr LPCWSTR kDelete = u"UI_FRAME_DELETE_HINT_SECTION";
constexpr LPCWSTR kDeleteImage = u"UI_FRAME_DELETE_HINT_IMAGE";
constexpr LPCWSTR kTextMax = u"UI_MMS_TEXT_MAX_SECTION";
constexpr LPCWSTR kDeleteTitle = u"UI_FRAME_DELETE_HINT_TITLE";

// The boxes with one OK button share their skin keys.
HintBoxLook OneButton(UINT templateId, int staticId, LPCWSTR text, int buttonId) {
  // Only template, ids and text vary. The `false` keeps the skinned background and dragging by the
  // body.
  return {templateId, kDelete, kDeleteImage, staticId, text, u"UI_FRAME_DELETE_HINT",
          {{buttonId, u"UI_PUBLIC_OK", u"UI_FRAME_DELETE_HINT_OK"}}, false, kDeleteTitle};
}

const HintBoxLook kDelMsg{kTemplateDelMsg, kDelete, kDeleteImage, kIdDelMsgText, u"UI_DELETE_FRAME_HINT",
                          u"UI_FRAME_DELETE_FRAME_HINT",
                          {{kIdBoxYes, u"UI_PUBLIC_OK", u"UI_FRAME_DELETE_FRAME_OK"},
                           {kIdBoxNo, u"UI_PUBLIC_CANCEL", u"UI_FRAME_DELETE_FRAME_NO"}},
                          false,
                          kDeleteTitle};
// Starts as the common one-button look and changes two things: plainErase gives a plain background
// and also turns off dragging, and a null titleSkin hides the title. Its text is the same as that
// of kFrameMinHint.
const HintBoxLook kDelMinNum = [] {
  HintBoxLook look = OneButton(kTemplateDelMinNum, kIdDelMinNumText, u"UI_FRAME_DELETE_MIN_FRAME_HINT", kIdBoxYes);
  look.plainErase = true;
  look.titleSkin = nullptr;
  return look;
}();
const HintBoxLook kFrameMinHint =
    OneButton(kTemplateFrameMinHint, kIdFrameMinHintText, u"UI_FRAME_DELETE_MIN_FRAME_HINT", kIdBoxYes);
const HintBoxLook kMaxFrame = OneButton(kTemplateMaxFrame, kIdMaxFrameText, u"UI_FRAME_NUM_REACH_MAX", kIdBoxYes);
const HintBoxLook kMaxVolume = OneButton(kTemplateMaxVolume, kIdMaxVolumeText, u"UI_MAX_VOLUME_HINT", kIdBoxOk1013);
// Written out in full because it takes its skin from a section of its own, which OneButton does
// not allow for.
const HintBoxLook kTextMaxLook{kTemplateTextMax, kTextMax, u"UI_MMS_TEXT_MAX_IMAGE", kIdTextMaxText,
                               u"UI_TEXT_VOLUME_REACH_MAX", u"UI_MMS_TEXT_MAX_HINT",
                               {{kIdBoxOk1013, u"UI_PUBLIC_OK", u"UI_MMS_TEXT_MAX_OK"}},
                               false,
                               u"UI_MMS_TEXT_MAX_TITLE"};
const HintBoxLook kMsgBox{kTemplateMsgBox, kDelete, kDeleteImage, kIdMsgBoxText, u"UI_VOLUME_REACH_MAX",
                          u"UI_FRAME_MAX_HINT",
                          {{kIdMsgBoxYes, u"UI_PUBLIC_OK", u"UI_FRAME_MAX_HINT_OK"},
                           {kIdMsgBoxNo, u"UI_VOLUME_REACH_MAX_NO", u"UI_FRAME_MAX_HINT_NO"}},
                          false,
                          kDeleteTitle};

}  // namespace

BEGIN_MESSAGE_MAP(CHintBox, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CHintBox::CHintBox(const HintBoxLook& look, CWnd* parent) : CDialog(look.templateId, parent), m_look(look) {
  // Early enough in the constructor body, as the base class only notes the template id and the
  // template is needed when the dialog is created.
  RegisterComposerTemplates();
}

CHintBox::~CHintBox() {
  // The box owns these objects. They are held by pointer because an attached window object must
  // stay at one address, which a growing vector of objects would not ensure.
  for (CButtonST* b : m_buttons) delete b;
}

BOOL CHintBox::OnInitDialog() {
  CDialog::OnInitDialog();
  m_stText.SubclassDlgItem(static_cast<UINT>(m_look.staticId), this);
  for (const HintBoxLook::Button& b : m_look.buttons) {
    auto* button = new CButtonST;
    button->SubclassDlgItem(static_cast<UINT>(b.id), this);
    // Pushed in the order of m_look.buttons; the two loops below pair skin and text with a button
    // by that index.
    m_buttons.push_back(button);
  }
  LoadDialogImage(this, m_look.section, m_look.imageKey);
  LoadCtrlProperty(&m_stText, u"CColorStatic", m_look.section, m_look.staticSkin);
  for (size_t i = 0; i < m_buttons.size(); ++i)
    LoadCtrlProperty(m_buttons[i], u"CButtonST", m_look.section, m_look.buttons[i].skin);
  const CString text = GetString(m_look.staticText);
  m_stText.SetText(text);
  m_stText.SetWindowText(text);
  for (size_t i = 0; i < m_buttons.size(); ++i) m_buttons[i]->SetWindowText(GetString(m_look.buttons[i].text));
  // The composer's name in the background's blue band, which stayed empty.
  m_stTitle.SubclassDlgItem(kIdBoxTitle, this);
  if (m_look.titleSkin) {
    LoadCtrlProperty(&m_stTitle, u"CColorStatic", m_look.section, m_look.titleSkin);
    const CString title = GetString(u"UI_MMS_WND_TITLE");
    m_stTitle.SetText(title);
    m_stTitle.SetWindowText(title);
  } else {
    // The template always creates the title control, so a look without a title has to hide it.
    m_stTitle.ShowWindow(SW_HIDE);
  }
  return TRUE;
}

BOOL CHintBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Only ids listed in the look reach OnButton, and TRUE ends the handling there, so the dialog's
  // own OK or Cancel does not run as well. Everything else goes on to CDialog.
  if (HIWORD(wParam) == BN_CLICKED) {
    for (const HintBoxLook::Button& b : m_look.buttons) {
      if (b.id == id) {
        OnButton(id);
        return TRUE;
      }
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Swallows system commands such as Alt+F4's close, so the box is not dismissed without an answer
// that way.
void CHintBox::OnSysCommand(UINT, LPARAM) {}

BOOL CHintBox::OnEraseBkgnd(CDC* dc) {
  if (!m_look.plainErase) {
    if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  }
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CHintBox::OnNcHitTest(CPoint point) {
  // Dragged by its body (its system commands go nowhere, so it stays put).
  if (m_look.plainErase) return CDialog::OnNcHitTest(point);
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

CDelMsgBox::CDelMsgBox(CWnd* parent) : CHintBox(kDelMsg, parent) {}

// The answer is kept both as a flag and as the dialog result. Any id other than kIdBoxYes counts
// as a refusal, so a button added to the look would cancel.
void CDelMsgBox::OnButton(int id) {
  if (id == kIdBoxYes) {
    m_confirmed = true;
    EndDialog(IDOK);
  } else {
    m_cancelled = true;
    EndDialog(IDCANCEL);
  }
}

CDelMinNum::CDelMinNum(CWnd* parent) : CHintBox(kDelMinNum, parent) {}
CFrameMinHint::CFrameMinHint(CWnd* parent) : CHintBox(kFrameMinHint, parent) {}
CMaxFrameBox::CMaxFrameBox(CWnd* parent) : CHintBox(kMaxFrame, parent) {}
// Names CDialog as the base, so a runtime class check does not see CHintBox in between.
IMPLEMENT_DYNAMIC(CMaxVolumeHintDlg, CDialog)
CMaxVolumeHintDlg::CMaxVolumeHintDlg(CWnd* parent) : CHintBox(kMaxVolume, parent) {}
CMMSMaxTextBox::CMMSMaxTextBox(CWnd* parent) : CHintBox(kTextMaxLook, parent) {}
CMMSMsgBox::CMMSMsgBox(CWnd* parent) : CHintBox(kMsgBox, parent) {}

void CMMSMsgBox::OnButton(int id) {
  // Both buttons end with IDOK, so the caller must read m_again to learn which was pressed.
  m_again = id == kIdMsgBoxYes;
  EndDialog(IDOK);
}
