/*
 * Checks a name and password against the account library and decides how the login ends. OnOK
 * turns the edits into m_UserInfo, lets CheckLogin answer, makes a user with a reset password
 * choose a new one, and then either closes with IDOK or, for a super user, runs the administration
 * and stays open. A guest skips the check. m_nLoginResult and m_UserInfo carry the outcome to the
 * caller. The sub-dialogs are created on first use and kept, so their inputs are set again before
 * each showing.
 */
#include "shell/users/UserLoginDlg.h"

#include <cstring>

#include "shell/users/NewUserDlg.h"
#include "shell/users/PwdChangeDlg.h"
#include "shell/users/UserManageDlg.h"

namespace {

constexpr WCHAR kSection[] = u"UI_USER_LOGIN_SECTION";
enum : int {
  IDC_NEWUSER = 1012,
  IDC_USERNAME = 1015,
  IDC_PASSWORD = 1016,
  IDC_DEVTYPE = 1017,
  IDC_GUEST = 1018,
  IDC_ST_USERNAME = 1039,
  IDC_ST_PASSWORD = 1040,
  IDC_ST_DEVTYPE = 1041,
  IDC_TITLE = 1058,
  IDC_PICTURE1 = 1061,
  IDC_PICTURE2 = 1062,
};
// The longest name the record holds; longer 8-bit forms are refused at OK.
constexpr int kNameCharacters = sizeof(_MEC_USER_INFO::userName) - 1;

void RegisterTemplate() {
  using namespace userdlg;
  userdlg::RegisterTemplate(CUIUserLoginDlg::IDD, 220, IDC_TITLE, {
      Label(IDC_ST_USERNAME, {24, 50, 114, 70}),
      Edit(IDC_USERNAME, {120, 48, 310, 70}),
      Mark(IDC_PICTURE1, {316, 49, 336, 69}),
      Label(IDC_ST_PASSWORD, {24, 84, 114, 104}),
      Edit(IDC_PASSWORD, {120, 82, 310, 104}, ES_PASSWORD),
      Mark(IDC_PICTURE2, {316, 83, 336, 103}),
      Label(IDC_ST_DEVTYPE, {24, 118, 114, 138}),
      Box(IDC_DEVTYPE, {120, 116, 310, 138}, CBS_SORT),
      Button(IDC_NEWUSER, {24, 176, 104, 200}),
      Button(IDC_GUEST, {140, 176, 220, 200}),
      Button(IDOK, {256, 176, 336, 200}, BS_DEFPUSHBUTTON),
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CUIUserLoginDlg, CUserDialog)
ON_EN_CHANGE(IDC_USERNAME, &CUIUserLoginDlg::OnNameChanged)
ON_EN_KILLFOCUS(IDC_USERNAME, &CUIUserLoginDlg::OnNameLeft)
ON_BN_CLICKED(IDC_GUEST, &CUIUserLoginDlg::OnGuest)
ON_BN_CLICKED(IDC_NEWUSER, &CUIUserLoginDlg::OnNewUser)
ON_BN_CLICKED(IDC_USER_CLOSE, &CUIUserLoginDlg::OnClose)
END_MESSAGE_MAP()

CUIUserLoginDlg::CUIUserLoginDlg(CWnd* parent) : CUserDialog(IDD, parent) { RegisterTemplate(); }

CUIUserLoginDlg::~CUIUserLoginDlg() { Wipe(m_UserInfo.password, sizeof m_UserInfo.password); }

void CUIUserLoginDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_ST_USERNAME, m_stUserName);
  DDX_Control(pDX, IDC_ST_PASSWORD, m_stPassword);
  DDX_Control(pDX, IDC_ST_DEVTYPE, m_stDevice);
  DDX_Control(pDX, IDC_USERNAME, m_edUserName);
  DDX_Control(pDX, IDC_PASSWORD, m_edPassword);
  DDX_Control(pDX, IDC_DEVTYPE, m_cbDevice);
  DDX_Control(pDX, IDC_PICTURE1, m_btPicture1);
  DDX_Control(pDX, IDC_PICTURE2, m_btPicture2);
  DDX_Control(pDX, IDC_NEWUSER, m_btNewUser);
  DDX_Control(pDX, IDC_GUEST, m_btGuest);
  DDX_Control(pDX, IDOK, m_btLogin);
  DDX_Control(pDX, IDC_USER_CLOSE, m_btClose);
}

BOOL CUIUserLoginDlg::OnInitDialog() {
  CUserDialog::OnInitDialog();
  // The object can be shown again, so the result and password of an earlier showing are cleared
  // first.
  m_nLoginResult = kCancelled;
  Wipe(m_UserInfo.password, sizeof m_UserInfo.password);
  ApplySkin();
  ApplyTexts();
  m_edUserName.SetLimitText(kNameCharacters);
  m_edUserName.SetWindowText(m_strDefaultUserName);
  m_cbDevice.SetWindowText(m_strDeviceName);
  if (!m_strDeviceName.IsEmpty()) m_cbDevice.AddString(m_strDeviceName);
  return TRUE;
}

void CUIUserLoginDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_USER_LOGIN_BG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_USER_LOGIN_ST_TITLE");
  LoadCtrlProperty(&m_stUserName, u"CColorStatic", kSection, u"UI_USER_LOGIN_ST_USERNAME");
  LoadCtrlProperty(&m_stPassword, u"CColorStatic", kSection, u"UI_USER_LOGIN_ST_PASSWORD");
  LoadCtrlProperty(&m_stDevice, u"CColorStatic", kSection, u"UI_USER_LOGIN_ST_DEVTYPE");
  LoadCtrlProperty(&m_edUserName, u"CEdit", kSection, u"UI_USER_LOGIN_ED_USERNAME");
  LoadCtrlProperty(&m_edPassword, u"CEdit", kSection, u"UI_USER_LOGIN_ED_PASSWORD");
  LoadCtrlProperty(&m_cbDevice, u"CComboBox", kSection, u"UI_USER_LOGIN_CB_DEVTYPE");
  LoadCtrlProperty(&m_btPicture1, u"CButtonST", kSection, u"UI_USER_LOGIN_BT_PICTURE1");
  LoadCtrlProperty(&m_btPicture2, u"CButtonST", kSection, u"UI_USER_LOGIN_BT_PICTURE2");
  LoadCtrlProperty(&m_btNewUser, u"CButtonST", kSection, u"UI_USER_LOGIN_BT_NEWUSER");
  LoadCtrlProperty(&m_btGuest, u"CButtonST", kSection, u"UI_USER_LOGIN_BT_TOURISTLOGIN");
  LoadCtrlProperty(&m_btLogin, u"CButtonST", kSection, u"UI_USER_LOGIN_BT_USERLOGIN");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_USER_LOGIN_BT_CLOSE");
}

void CUIUserLoginDlg::ApplyTexts() {
  CString title = GetString(u"MAIN_MUSER_TITLE_LOGON");
  SetWindowText(title);
  SetLabel(m_stTitle, title);
  SetLabel(m_stUserName, GetString(u"MAIN_MUSER_USERNAME"));
  SetLabel(m_stPassword, GetString(u"MAIN_MUSER_PWD"));
  SetLabel(m_stDevice, GetString(u"MAIN_MUSER_METYPE"));
  m_btNewUser.SetWindowText(GetString(u"MAIN_MUSER_LOGON_NEWUSER"));
  m_btGuest.SetWindowText(GetString(u"MAIN_MUSER_LOGON_TOURLG"));
  m_btLogin.SetWindowText(GetString(u"MAIN_MUSER_LOGON_COMMONLG"));
}

BOOL CUIUserLoginDlg::PreTranslateMessage(MSG* msg) {
  // Escape does not leave the login; Cancel and the close button do.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  return CUserDialog::PreTranslateMessage(msg);
}

void CUIUserLoginDlg::OnNameChanged() {
  // EN_CHANGE also comes when the program sets the text; the modify flag marks typing, so filling
  // in the default name does not clear the other fields.
  if (!m_edUserName.GetModify()) return;
  // With a default user set, the phone shown belongs to that name, so an edited name blanks it;
  // without one the phone stays shown.
  if (!m_strDefaultUserName.IsEmpty()) m_cbDevice.SetWindowText(u"");
  m_edPassword.SetWindowText(u"");
}

void CUIUserLoginDlg::OnNameLeft() {
  CString name = EditText(m_edUserName);
  // Brings the phone back once the default name stands again: with default user1, typing user12
  // blanks the box, and returning to user1 restores it when the edit loses focus. The match is
  // exact, blanks and case included.
  if (m_cbDevice.GetCount() > 0 && !name.IsEmpty() && name == m_strDefaultUserName)
    m_cbDevice.SetWindowText(m_strDeviceName);
}

void CUIUserLoginDlg::OnOK() {
  CString name = EditText(m_edUserName);
  if (name.IsEmpty()) {
    ShowNotice(u"MAIN_MUSER_NAMEENTER");
    return;
  }
  name.Trim(u' ');
  CString password = EditText(m_edPassword);
  if (password.IsEmpty()) {
    ShowNotice(u"MAIN_MUSER_PWDENTER");
    return;
  }
  // Clearing the whole record drops what an earlier try left, such as its type.
  std::memset(&m_UserInfo, 0, sizeof m_UserInfo);
  BOOL nameFits = ToRecordText(name, m_UserInfo.userName, sizeof m_UserInfo.userName);
  BOOL passwordFits = ToRecordText(password, m_UserInfo.password, sizeof m_UserInfo.password);
  // The record holds its own copy by now, so the wide text can go before any of the exits below.
  Wipe(password);
  if (!nameFits || !passwordFits) {
    Wipe(m_UserInfo.password, sizeof m_UserInfo.password);
    ShowNotice(nameFits ? u"MAIN_MUSER_PWDTOOLONG" : u"MAIN_MUSER_NAMETOOLONG");
    m_edPassword.SetWindowText(u"");
    return;
  }
  m_UserInfo.type = 0;
  // CheckLogin gets the record by pointer; the type tested further down is what it leaves there,
  // since 0 was set just before.
  m_nLoginResult = Accounts().CheckLogin ? Accounts().CheckLogin(&m_UserInfo) : kAccountStoreDatabase;
  // A failed check leaves the dialog open with the name kept, so just the password has to be typed
  // again.
  if (m_nLoginResult != 0) {
    Wipe(m_UserInfo.password, sizeof m_UserInfo.password);
    ShowNotice(u"MAIN_MUSER_LOGON_FAIL");
    m_edPassword.SetWindowText(u"");
    return;
  }
  // A password the administrator reset serves only to set one's own.
  if (Accounts().PasswordChangeDue && Accounts().PasswordChangeDue(m_UserInfo.userName) == 0 &&
      !ReplaceResetPassword()) {
    Wipe(m_UserInfo.password, sizeof m_UserInfo.password);
    // CheckLogin had already set the result to 0, so it must be overwritten here or the refused
    // user would count as logged in.
    m_nLoginResult = kAccountStoreRefused;
    m_edPassword.SetWindowText(u"");
    return;
  }
  // No EndDialog on this path: the login stays open, and m_nLoginResult remains 0 until a later
  // action changes it.
  if (m_UserInfo.type == MEC_USER_TYPE_SUPER) {
    Administer();
    return;
  }
  // Nobody after the check needs the password.
  Wipe(m_UserInfo.password, sizeof m_UserInfo.password);
  EndDialog(IDOK);
}

bool CUIUserLoginDlg::ReplaceResetPassword() {
  ShowNotice(u"MAIN_MUSER_PWDRESET_DUE");
  if (!m_pPwdChangeDlg) m_pPwdChangeDlg = std::make_unique<PwdChange>(this);
  m_pPwdChangeDlg->m_strShownName = FromRecordText(m_UserInfo.userName, sizeof m_UserInfo.userName);
  m_pPwdChangeDlg->m_nUserType = MEC_USER_TYPE_COMMON;  // he proves himself with the reset password
  m_pPwdChangeDlg->m_UserInfo = _MEC_USER_INFO{};
  std::memcpy(m_pPwdChangeDlg->m_UserInfo.userName, m_UserInfo.userName, sizeof m_UserInfo.userName);
  // The dialog object is reused, so a 1 from an earlier showing must not pass for a change made
  // now.
  m_pPwdChangeDlg->m_nResult = 0;
  m_pPwdChangeDlg->DoModal();
  const bool changed = m_pPwdChangeDlg->m_nResult == 1;
  // An administrator goes on with the password he has just set.
  if (changed) std::memcpy(m_UserInfo.password, m_pPwdChangeDlg->m_UserInfo.password, sizeof m_UserInfo.password);
  m_pPwdChangeDlg->ForgetPassword();
  return changed;
}

void CUIUserLoginDlg::Administer() {
  if (!m_pUserManageDlg) m_pUserManageDlg = std::make_unique<UserManage>();
  m_pUserManageDlg->SetSuperUser(m_UserInfo.userName, m_UserInfo.password);
  // SetSuperUser copies the name and password into its own fields, so this copy can be wiped
  // before the administration opens, not after it.
  Wipe(m_UserInfo.password, sizeof m_UserInfo.password);
  m_pUserManageDlg->DoModal();
  m_edUserName.SetWindowText(u"");
  m_edPassword.SetWindowText(u"");
  m_edUserName.SetFocus();
}

void CUIUserLoginDlg::OnGuest() {
  m_cbDevice.SetWindowText(u"");
  m_edUserName.SetWindowText(u"");
  m_edPassword.SetWindowText(u"");
  std::memset(&m_UserInfo, 0, sizeof m_UserInfo);
  // The cleared record carries no name, so the type alone tells the caller that a guest came in.
  m_UserInfo.type = MEC_USER_TYPE_GUEST;
  m_nLoginResult = kLoggedIn;
  EndDialog(IDOK);
}

void CUIUserLoginDlg::OnNewUser() {
  if (!m_pNewUserDlg) m_pNewUserDlg = std::make_unique<CUINewUserDlg>();
  m_pNewUserDlg->m_nMode = CUINewUserDlg::kCommonUser;
  m_pNewUserDlg->DoModal();
  // The new account is not logged in by this; the user still enters its name and password here.
  m_edUserName.SetFocus();
}

void CUIUserLoginDlg::OnCancel() {
  // The result may be 0 from a super user's login, so leaving by Cancel must set it back to 6.
  m_nLoginResult = kCancelled;
  Wipe(m_UserInfo.password, sizeof m_UserInfo.password);
  EndDialog(IDCANCEL);
}

// The close button has its own id, not IDCANCEL, so it is led to the same wipe and result.
void CUIUserLoginDlg::OnClose() { OnCancel(); }
