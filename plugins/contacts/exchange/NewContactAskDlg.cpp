/*
 * Asks whether a contact should replace an existing one, be added as new, or be dropped. The
 * constructor registers the dialog template, OnInitDialog attaches the controls and then applies
 * skin and texts, and each answer handler sets the three flags before ending the dialog. The
 * caller reads the flags from the object after the dialog has closed.
 */
#include "plugins/contacts/exchange/NewContactAskDlg.h"

#include <mutex>

#include "platform/window/dialog_template.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/DialogHandlers.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace contacts;

namespace {

constexpr int kIdAskReplace = 1080;
constexpr int kIdAskQuestion = 1081;
constexpr int kIdAskNew = 1105;
constexpr const char16_t* kSection = u"UI_PB_ASK_SECTION";

void RegisterTemplate() {
  // The template is the same for every instance, so it is registered once per process, however
  // many dialogs are constructed and on whichever thread.
  static std::once_flag once;
  std::call_once(once, [] {
    // Owner-drawn, because the skinned button class paints the buttons instead of the system.
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    velmar::DialogTemplate t;
    t.id = CUINewContactAskDlg::IDD;
    t.rect = {0, 0, 400, 170};
    t.style = WS_POPUP | DS_CENTER;
    t.items = {
        {u"Static", u"", kIdAskQuestion, {16, 40, 384, 110}, WS_CHILD | WS_VISIBLE},
        {u"Button", u"", kIdAskReplace, {64, 130, 144, 154}, button},
        {u"Button", u"", kIdAskNew, {160, 130, 240, 154}, button},
        {u"Button", u"", IDCANCEL, {256, 130, 336, 154}, button},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CUINewContactAskDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdAskReplace, &CUINewContactAskDlg::OnReplace)
ON_BN_CLICKED(kIdAskNew, &CUINewContactAskDlg::OnNew)
ON_BN_CLICKED(IDCANCEL, &CUINewContactAskDlg::OnCancelAnswer)
ON_MESSAGE(kMsgEditorLanguage, &CUINewContactAskDlg::OnApplyTexts)
END_MESSAGE_MAP()

CUINewContactAskDlg::CUINewContactAskDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(); }

void CUINewContactAskDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdAskReplace, m_btReplace);
  DDX_Control(pDX, kIdAskNew, m_btNew);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, kIdAskQuestion, m_lbQuestion);
}

BOOL CUINewContactAskDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which binds the members to their controls; skin and texts
  // can only be applied after that.
  CDialog::OnInitDialog();
  LoadSkinFolder();
  ApplySkin();
  ApplyTexts();
  return TRUE;
}

void CUINewContactAskDlg::LoadSkinFolder() {
  // GetIniString takes no file name, so the settings file has to be selected first.
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
}

void CUINewContactAskDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_PB_ASK_BG");
  LoadCtrlProperty(&m_lbQuestion, u"CColorStatic", kSection, u"UI_PB_ASK_QUESTION");
  LoadCtrlProperty(&m_btReplace, u"CButtonST", kSection, u"UI_PB_ASK_CHANGE");
  LoadCtrlProperty(&m_btNew, u"CButtonST", kSection, u"UI_PB_ASK_NEW");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_PB_ASK_CANCEL");
}

void CUINewContactAskDlg::ApplyTexts() {
  // Labels are centred by default; the question reads left-aligned.
  m_lbQuestion.m_nFormat = DT_LEFT;
  m_lbQuestion.SetText(GetString(u"PB_LAB_ASK_QUESTION"));
  m_btReplace.SetWindowText(GetString(u"UI_PUBLIC_REPLACE"));
  m_btNew.SetWindowText(GetString(u"UI_PUBLIC_NEW"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
}

void CUINewContactAskDlg::OnReplace() {
  m_bAskCancel = 0, m_bAskNew = 0, m_bAskReplace = 1;
  EndDialog(IDCANCEL);
}

void CUINewContactAskDlg::OnNew() {
  m_bAskCancel = 0, m_bAskNew = 1, m_bAskReplace = 0;
  EndDialog(IDCANCEL);
}

void CUINewContactAskDlg::OnCancelAnswer() {
  // "New" stays set on a cancel, so a caller has to test the cancel flag before it looks at the
  // new flag.
  m_bAskCancel = 1, m_bAskNew = 1, m_bAskReplace = 0;
  EndDialog(IDCANCEL);
}

// Sets the texts again while the dialog is open; the skin is left as it is.
LRESULT CUINewContactAskDlg::OnApplyTexts(WPARAM, LPARAM) {
  ApplyTexts();
  return 1;
}

BOOL CUINewContactAskDlg::OnEraseBkgnd(CDC* dc) {
  // The default erase is passed along as a fallback for EraseWithSkin to call.
  return EraseWithSkin(*this, this, dc, [&] { return CDialog::OnEraseBkgnd(dc); });
}

LRESULT CUINewContactAskDlg::OnNcHitTest(CPoint point) {
  // The template has no caption bar, so the default hit result goes through the toolkit's caption
  // test before it is returned.
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
