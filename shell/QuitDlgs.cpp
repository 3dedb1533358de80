/*
 * Asks the user before the main program ends, with a choice between quitting and minimising or
 * with a plain yes or no. CQuitOKDlg writes the radio and check box clicks to the settings file at
 * once, and its methods share their state through those keys. Opening stores 1 under
 * kQuitConfirmedKey, OK stores 0, and the destructor reads it back to decide whether the tray icon
 * goes. CQuitHint stores nothing and answers through its two flags. In both, IDOK can also come
 * back when the user declined, so the caller has to read the members.
 */
#include "shell/QuitDlgs.h"

#include <mutex>

#include "platform/window/dialog_template.h"
#include "shell/TrayNotifyIcon.h"
#include "ui/toolkit/CommonConfig.h"

using namespace shell;

namespace {

constexpr LPCWSTR kQuitSection = u"UI_QUIT_SECTION";
constexpr LPCWSTR kHintSection = u"UI_QUIT_HINT_SECTION";
// The two radio buttons need neighbouring ids: CheckRadioButton clears the whole range from
// IDC_QUIT to IDC_MINIMISE, and the check box at 1056 must stay outside it.
constexpr int IDC_QUIT = 1054;
constexpr int IDC_MINIMISE = 1055;
constexpr int IDC_REMEMBER = 1056;
// Not IDCANCEL, so the button reaches OnCancelButton, which writes settings, while Escape goes to
// OnCancel, which does not.
constexpr int IDC_CANCEL_BUTTON = 1057;
constexpr int IDC_QUESTION = 1058;
constexpr int IDC_TITLE = 1059;
constexpr int IDC_CLOSE = 1060;
constexpr int IDC_LOGO = 1148;
// These two repeat the numbers of IDC_CLOSE and IDC_TITLE. They do not clash because control ids
// need to be unique only within one dialog.
constexpr int IDC_HINT_TEXT = 1060;
constexpr int IDC_HINT_TITLE = 1059;

// Both constructors call this, and whichever runs first registers both templates. The controls
// start without text, since the texts are set each time a dialog opens.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    const DWORD radio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
    velmar::DialogTemplate quit;
    quit.id = CQuitOKDlg::IDD;
    quit.title = u"Quit";
    quit.rect = {0, 0, 360, 220};
    quit.style = WS_POPUP | DS_CENTER;
    quit.items = {
        {u"Static", u"", IDC_TITLE, {12, 6, 300, 24}, label},
        {u"Button", u"", IDC_CLOSE, {334, 4, 354, 24}, button},
        {u"Button", u"", IDC_LOGO, {16, 40, 64, 88}, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW},
        {u"Static", u"", IDC_QUESTION, {80, 40, 344, 60}, label},
        {u"Button", u"", IDC_QUIT, {80, 68, 344, 88}, radio | WS_GROUP},
        {u"Button", u"", IDC_MINIMISE, {80, 94, 344, 114}, radio},
        {u"Button", u"", IDC_REMEMBER, {16, 130, 344, 150}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
        {u"Button", u"", IDOK, {96, 182, 176, 206}, button},
        {u"Button", u"", IDC_CANCEL_BUTTON, {184, 182, 264, 206}, button},
    };
    velmar::RegisterDialogTemplate(quit);
    velmar::DialogTemplate hint;
    hint.id = CQuitHint::IDD;
    hint.title = u"Quit";
    hint.rect = {0, 0, 360, 170};
    hint.style = WS_POPUP | DS_CENTER;
    hint.items = {
        {u"Static", u"", IDC_HINT_TITLE, {12, 6, 300, 24}, label},
        {u"Static", u"", IDC_HINT_TEXT, {16, 48, 344, 100}, label},
        {u"Button", u"", IDOK, {96, 130, 176, 154}, button},
        {u"Button", u"", IDCANCEL, {184, 130, 264, 154}, button},
    };
    velmar::RegisterDialogTemplate(hint);
  });
}

// A missing key reads as 0, which means minimise under kQuitTrayKey but confirmed under
// kQuitConfirmedKey.
int Remembered(LPCWSTR key) { return GetIniInt(kRememberSection, key, 0); }
void Remember(LPCWSTR key, int value) { WriteIniInt(kRememberSection, key, value); }

}  // namespace

// ---------------------------------------------------------------------------
// Quit or minimise

BEGIN_MESSAGE_MAP(CQuitOKDlg, CShellDialog)
ON_BN_CLICKED(IDC_QUIT, &CQuitOKDlg::OnQuitChosen)
ON_BN_CLICKED(IDC_MINIMISE, &CQuitOKDlg::OnMinimiseChosen)
ON_BN_CLICKED(IDC_REMEMBER, &CQuitOKDlg::OnRemember)
ON_BN_CLICKED(IDC_CANCEL_BUTTON, &CQuitOKDlg::OnCancelButton)
ON_BN_CLICKED(IDC_CLOSE, &CQuitOKDlg::OnCloseButton)
END_MESSAGE_MAP()

CQuitOKDlg::CQuitOKDlg(CWnd* parent) : CShellDialog(IDD, parent) {
  RegisterTemplates();
  // The reads and writes of the keys name no file, so it is chosen here, before OnInitDialog makes
  // the first one.
  SetIniFileName(u"\\App.Config.ini");
}

// Works from the stored keys, not from m_nConfirmed. After OK with quit chosen they hold 0 and 1
// and the icon is removed; after Cancel the first holds 1 and the icon stays. m_pTrayIcon is used
// here, so it must outlive the dialog.
CQuitOKDlg::~CQuitOKDlg() {
  // A confirmed quit takes the main tray icon away with the dialog.
  if (Remembered(kQuitConfirmedKey) != 0 || Remembered(kQuitTrayKey) != 1 || !m_trayData.hWnd) return;
  if (m_bBlinking && m_pTrayIcon) m_pTrayIcon->RemoveIcon();
  // The window and the id together identify the icon to be deleted, so no other field is filled
  // in.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = m_trayData.hWnd;
  data.uID = m_trayData.uID;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void CQuitOKDlg::DoDataExchange(CDataExchange* pDX) {
  CShellDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_QUESTION, m_stQuestion);
  DDX_Control(pDX, IDC_QUIT, m_btQuit);
  DDX_Control(pDX, IDC_MINIMISE, m_btMinimise);
  DDX_Control(pDX, IDC_REMEMBER, m_btRemember);
  DDX_Control(pDX, IDOK, m_btOK);
  DDX_Control(pDX, IDC_CANCEL_BUTTON, m_btCancel);
  DDX_Control(pDX, IDC_CLOSE, m_btClose);
  DDX_Control(pDX, IDC_LOGO, m_btLogo);
}

BOOL CQuitOKDlg::OnInitDialog() {
  CShellDialog::OnInitDialog();
  m_nQuitChoice = Remembered(kQuitTrayKey);
  // A stored value other than 0 or 1 leaves both radio buttons unmarked.
  if (m_nQuitChoice == 1) CheckRadioButton(IDC_QUIT, IDC_MINIMISE, IDC_QUIT);
  else if (m_nQuitChoice == 0) CheckRadioButton(IDC_QUIT, IDC_MINIMISE, IDC_MINIMISE);
  // The box opens unticked whatever is stored, and kNoReminderKey keeps its value until the box or
  // a closing button is clicked.
  CheckDlgButton(IDC_REMEMBER, BST_UNCHECKED);
  LoadDialogImage(this, kQuitSection, u"UI_QUIT_IMAGE");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kQuitSection, u"UI_QUIT_TITLE");
  LoadCtrlProperty(&m_stQuestion, u"CColorStatic", kQuitSection, u"UI_QUIT_HINT");
  LoadCtrlProperty(&m_btQuit, u"CTransparentBT", kQuitSection, u"UI_QUIT_QUITOK");
  LoadCtrlProperty(&m_btMinimise, u"CTransparentBT", kQuitSection, u"UI_QUIT_MINOK");
  LoadCtrlProperty(&m_btRemember, u"CTransparentBT", kQuitSection, u"UI_QUIT_ALWAYSOK");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kQuitSection, u"UI_QUIT_IDOK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kQuitSection, u"UI_QUIT_IDCANCEL");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kQuitSection, u"UI_QUIT_CLOSE");
  LoadCtrlProperty(&m_btLogo, u"CButtonST", kQuitSection, u"UI_QUIT_LOGO");
  SetWindowText(GetString(u"QUIT_TITLE"));
  SetLabel(m_stTitle, GetString(u"QUIT_TITLE"));
  SetLabel(m_stQuestion, GetString(u"QUIT_OR_NOT"));
  m_btQuit.SetWindowText(GetString(u"QUIT_IDOK"));
  m_btMinimise.SetWindowText(GetString(u"QUIT_MINOK"));
  m_btRemember.SetWindowText(GetString(u"QUIT_ALWAYSOK"));
  m_btOK.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  // Marks the quit as not confirmed until OK is pressed. Escape writes nothing, so without this a
  // 0 left by an earlier OK, or a missing key, would let the destructor remove the tray icon.
  Remember(kQuitConfirmedKey, 1);
  return TRUE;
}

// The choice is stored at the click, so it stays in the file even if the dialog is then left with
// Escape.
void CQuitOKDlg::OnQuitChosen() {
  Remember(kQuitTrayKey, 1);
  m_nQuitChoice = Remembered(kQuitTrayKey);
}

void CQuitOKDlg::OnMinimiseChosen() {
  Remember(kQuitTrayKey, 0);
  m_nQuitChoice = Remembered(kQuitTrayKey);
}

// The value is the reverse of the tick: 0 when ticked, 1 when not.
void CQuitOKDlg::OnRemember() {
  Remember(kNoReminderKey, IsDlgButtonChecked(IDC_REMEMBER) == BST_CHECKED ? 0 : 1);
}

void CQuitOKDlg::OnOK() {
  const int choice = Remembered(kQuitTrayKey);
  if (choice == 0 || choice == 1) EndDialog(IDOK);
  // EndDialog does not leave the function, so this still runs, and the destructor finds the 0 when
  // the caller's dialog object goes away.
  Remember(kQuitConfirmedKey, 0);
  m_nConfirmed = 1;
}

void CQuitOKDlg::OnCancel() { EndDialog(IDCANCEL); }

void CQuitOKDlg::OnCancelButton() {
  m_nConfirmed = 0;
  Remember(kQuitTrayKey, m_nQuitChoice);
  // With 1 here the destructor keeps the tray icon even when the stored choice is quit.
  Remember(kQuitConfirmedKey, 1);
  Remember(kNoReminderKey, 1);
  EndDialog(IDCANCEL);
}

// Unlike Cancel, this leaves kQuitTrayKey alone.
void CQuitOKDlg::OnCloseButton() {
  m_nConfirmed = 0;
  Remember(kQuitConfirmedKey, 1);
  Remember(kNoReminderKey, 1);
  // The caller acts only on a confirmed OK.
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Quit or not

BEGIN_MESSAGE_MAP(CQuitHint, CShellDialog)
END_MESSAGE_MAP()

CQuitHint::CQuitHint(CWnd* parent) : CShellDialog(IDD, parent) { RegisterTemplates(); }

void CQuitHint::DoDataExchange(CDataExchange* pDX) {
  CShellDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_HINT_TEXT, m_stQuestion);
  DDX_Control(pDX, IDC_HINT_TITLE, m_stTitle);
  DDX_Control(pDX, IDOK, m_btOK);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
}

BOOL CQuitHint::OnInitDialog() {
  CShellDialog::OnInitDialog();
  LoadDialogImage(this, kHintSection, u"UI_QUIT_HINT_IMAGE");
  LoadCtrlProperty(&m_stQuestion, u"CColorStatic", kHintSection, u"UI_QUIT_HINT");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kHintSection, u"UI_QUIT_HINT_TITLE");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kHintSection, u"UI_QUIT_HINT_IDOK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kHintSection, u"UI_QUIT_HINT_IDNO");
  SetWindowText(GetString(u"QUIT_TITLE"));
  SetLabel(m_stQuestion, GetString(u"Quithint_HINT_TEXT"));
  SetLabel(m_stTitle, GetString(u"QUIT_TITLE"));
  m_btOK.SetWindowText(GetString(u"Quithint_QUIT_OK"));
  m_btCancel.SetWindowText(GetString(u"Quithint_QUIT_CANCEL"));
  return TRUE;
}

void CQuitHint::OnOK() {
  m_nQuit = 1;
  EndDialog(IDOK);
}

// Reached by the Cancel button as well as Escape, because that button has the id IDCANCEL here. It
// ends with IDOK just as OnOK does, so the answers differ only in the flags: m_nQuit stays 0.
void CQuitHint::OnCancel() {
  m_nCancelled = 1;
  EndDialog(IDOK);
}
