/*
 * Lets a super user look through the local users and their phones and change passwords.
 * SetSuperUser must run before each showing, since it stores the name that OnInitDialog starts
 * from and the password that resets need, and closing wipes that password. Choosing a user fills
 * the phone box and sets m_nPasswordMode, which decides whether the one password button changes
 * the super user's own password or resets the chosen user's. m_nSelected is the row for deletion,
 * or -1 when none is chosen.
 */
#include "shell/users/UserManageDlg.h"

#include <cstring>

#include "shell/users/PwdChangeDlg.h"
#include "ui/toolkit/CommonConfig.h"

namespace {

constexpr WCHAR kSection[] = u"UI_USER_MANAGER_SECTION";
enum : int {
  IDC_DELUSER = 1012,
  IDC_USERS = 1020,
  IDC_PHONES = 1021,
  IDC_PASSWORD = 1022,
  IDC_ST_USERNAME = 1042,
  IDC_ST_PHONES = 1043,
  IDC_TITLE = 1058,
};

void RegisterTemplate() {
  using namespace userdlg;
  userdlg::RegisterTemplate(UserManage::IDD, 220, IDC_TITLE, {
      Label(IDC_ST_USERNAME, {24, 56, 124, 76}),
      Box(IDC_USERS, {130, 54, 336, 76}, CBS_SORT),
      Label(IDC_ST_PHONES, {24, 96, 124, 116}),
      Box(IDC_PHONES, {130, 94, 336, 116}, CBS_SORT),
      Button(IDC_DELUSER, {24, 176, 104, 200}),
      Button(IDC_PASSWORD, {120, 174, 240, 202}),
      Button(IDCANCEL, {256, 176, 336, 200}),
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(UserManage, CUserDialog)
ON_CBN_SELCHANGE(IDC_USERS, &UserManage::OnUserChosen)
ON_BN_CLICKED(IDC_PASSWORD, &UserManage::OnPasswordButton)
ON_BN_CLICKED(IDC_DELUSER, &UserManage::OnDeleteUser)
ON_BN_CLICKED(IDC_USER_CLOSE, &UserManage::OnClose)
END_MESSAGE_MAP()

UserManage::UserManage(CWnd* parent) : CUserDialog(IDD, parent) { RegisterTemplate(); }

UserManage::~UserManage() { ForgetSuperPassword(); }

void UserManage::SetSuperUser(const char* name, const char* password) {
  std::memset(m_szSuperName, 0, sizeof m_szSuperName);
  // The buffer is zeroed and one byte is held back, so a name that is too long is cut but still
  // terminated; a null name counts as empty.
  std::strncpy(m_szSuperName, name ? name : "", sizeof m_szSuperName - 1);
  ForgetSuperPassword();
  // The wipe just before supplies the terminator here, so it has to come first.
  std::strncpy(m_szSuperPassword, password ? password : "", sizeof m_szSuperPassword - 1);
  m_strSelectedName = FromRecordText(m_szSuperName, sizeof m_szSuperName);
}

void UserManage::ForgetSuperPassword() { Wipe(m_szSuperPassword, sizeof m_szSuperPassword); }

void UserManage::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_ST_USERNAME, m_stUserName);
  DDX_Control(pDX, IDC_ST_PHONES, m_stPhones);
  DDX_Control(pDX, IDC_USERS, m_cbUsers);
  DDX_Control(pDX, IDC_PHONES, m_cbPhones);
  DDX_Control(pDX, IDC_DELUSER, m_btDelete);
  DDX_Control(pDX, IDC_PASSWORD, m_btPassword);
  DDX_Control(pDX, IDCANCEL, m_btExit);
  DDX_Control(pDX, IDC_USER_CLOSE, m_btClose);
}

BOOL UserManage::OnInitDialog() {
  CUserDialog::OnInitDialog();
  // Every showing starts on the super user's own entry.
  m_strSelectedName = FromRecordText(m_szSuperName, sizeof m_szSuperName);
  // The box shows the super user's name as text with no row selected, so deleting asks for a
  // choice first.
  m_nSelected = -1;
  m_nPasswordMode = kOwnPassword;
  ApplySkin();
  CString title = GetString(u"MAIN_MUSER_TITLE_USERMANAGE");
  SetWindowText(title);
  SetLabel(m_stTitle, title);
  SetLabel(m_stUserName, GetString(u"MAIN_MUSER_USERNAME"));
  SetLabel(m_stPhones, GetString(u"MAIN_MUSER_MEINFO"));
  m_btDelete.SetWindowText(GetString(u"MAIN_MUSER_UMUSERDELET"));
  m_btPassword.SetWindowText(GetString(u"MAIN_MUSER_PWDCHANGE"));
  m_btExit.SetWindowText(GetString(u"MAIN_MUSER_EXIT"));
  m_cbUsers.SetWindowText(m_strSelectedName);
  m_cbPhones.SetWindowText(GetString(u"MAIN_MUSER_RELATEUSER_SUPER"));
  m_btDelete.ShowWindow(SW_HIDE);
  ListUsers();
  return TRUE;
}

void UserManage::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_USER_MANAGER_BG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_USER_MANAGER_ST_TITLE");
  LoadCtrlProperty(&m_stUserName, u"CColorStatic", kSection, u"UI_USER_MANAGER_ST_USERNAME");
  LoadCtrlProperty(&m_stPhones, u"CColorStatic", kSection, u"UI_USER_MANAGER_ST_DEVINFO");
  LoadCtrlProperty(&m_cbUsers, u"CComboBox", kSection, u"UI_USER_MANAGER_CB_USERNAME");
  LoadCtrlProperty(&m_cbPhones, u"CComboBox", kSection, u"UI_USER_MANAGER_CB_DEVINFO");
  LoadCtrlProperty(&m_btDelete, u"CButtonST", kSection, u"UI_USER_MANAGER_BT_DELUSER");
  LoadCtrlProperty(&m_btPassword, u"CButtonST", kSection, u"UI_USER_MANAGER_BT_CHANGEPWD");
  LoadCtrlProperty(&m_btExit, u"CButtonST", kSection, u"UI_USER_MANAGER_BT_CANCEL");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_USER_MANAGER_BT_CLOSE");
}

void UserManage::ListUsers() {
  const AccountStoreLibrary& accounts = Accounts();
  if (!accounts.FirstUser || !accounts.NextUser) return;
  char name[sizeof(_MEC_USER_INFO::userName)] = {};
  // FirstUser starts the walk that NextUser continues; without a first user the box keeps just the
  // text set before.
  if (accounts.FirstUser(0, name) != 0) return;
  do {
    m_cbUsers.AddString(FromRecordText(name, sizeof name));
    std::memset(name, 0, sizeof name);
  } while (accounts.NextUser(name) != kAccountStoreNoMore);
}

void UserManage::OnUserChosen() {
  m_nSelected = m_cbUsers.GetCurSel();
  // GetCurSel gives -1 when no row is selected; the shown name and mode then stay as they were.
  if (m_nSelected < 0) return;
  m_cbUsers.GetLBText(m_nSelected, m_strSelectedName);
  // Also clears the box's edit text, so the paths below set that text afterwards.
  m_cbPhones.ResetContent();
  char name[sizeof(_MEC_USER_INFO::userName)] = {};
  ToRecordText(m_strSelectedName, name, sizeof name);
  // Compared in the 8-bit record form, the form in which m_szSuperName was handed over.
  if (std::strncmp(name, m_szSuperName, sizeof name) == 0) {
    m_btDelete.EnableWindow(FALSE);
    m_btPassword.SetWindowText(GetString(u"MAIN_MUSER_PWDCHANGE"));
    m_cbPhones.SetWindowText(GetString(u"MAIN_MUSER_RELATEUSER_SUPER"));
    m_nPasswordMode = kOwnPassword;
    return;
  }
  m_btDelete.EnableWindow(TRUE);
  m_btPassword.SetWindowText(GetString(u"MAIN_MUSER_PWDRESET"));
  // The caption and the mode must change together: OnPasswordButton looks at the mode alone.
  m_nPasswordMode = kResetPassword;
  ListPhones(name);
}

void UserManage::ListPhones(const char* name) {
  const AccountStoreLibrary& accounts = Accounts();
  _MEC_IMEI_INFO phone{};
  if (!accounts.FirstDevice || accounts.FirstDevice(name, &phone) != 0) {
    m_cbPhones.SetWindowText(GetString(u"MAIN_MUSER_RELATEUSER_COMMON"));
    return;
  }
  CString first = FromRecordText(phone.deviceName, sizeof phone.deviceName);
  // InsertString puts the first phone at row 0 without sorting; the AddString calls below place
  // the others by the box's sort order.
  m_cbPhones.InsertString(0, first);
  m_cbPhones.SetWindowText(first);
  for (;;) {
    std::memset(&phone, 0, sizeof phone);
    // A library without the export, or an answer other than a phone, ends
    // the list.
    if (!accounts.NextDevice || accounts.NextDevice(&phone) != 0) break;
    m_cbPhones.AddString(FromRecordText(phone.deviceName, sizeof phone.deviceName));
  }
}

void UserManage::OnPasswordButton() {
  if (m_nPasswordMode == kResetPassword) ResetPassword();
  else ChangeOwnPassword();
}

void UserManage::ResetPassword() {
  char name[sizeof(_MEC_USER_INFO::userName)] = {};
  ToRecordText(m_strSelectedName, name, sizeof name);
  // The library makes a new password for this reset alone; no password is
  // known in advance, and the user must replace it at his next login.
  char fresh[sizeof(_MEC_USER_INFO::password)] = {};
  const AccountStoreLibrary& accounts = Accounts();
  // The super user's stored password goes with the request, and the new one comes back in fresh. A
  // missing export counts as a refusal.
  int rc = accounts.ResetPassword ? accounts.ResetPassword(name, m_szSuperPassword, fresh) : kAccountStoreRefused;
  if (rc != 0) {
    ShowNotice(u"MAIN_MUSER_PWDCHANGE_FAIL");
    return;
  }
  // Each form of the password is wiped once the next is made: fresh after given, given after text,
  // and text after the notice.
  CString given = FromRecordText(fresh, sizeof fresh);
  Wipe(fresh, sizeof fresh);
  CString text;
  // The name is the first argument and the password the second, so the placeholders in the
  // looked-up text must keep that order.
  text.Format(GetString(u"MAIN_MUSER_PWDRESET_GIVEN"), m_strSelectedName.GetString(), given.GetString());
  Wipe(given);
  ShowNoticeText(GetString(u"MAIN_MUSER_PWDRESET_SUCC") + u"\n" + text);
  Wipe(text);
}

void UserManage::ChangeOwnPassword() {
  if (!m_pPwdChangeDlg) m_pPwdChangeDlg = std::make_unique<PwdChange>();
  m_pPwdChangeDlg->m_strShownName = m_strSelectedName;
  m_pPwdChangeDlg->m_nUserType = MEC_USER_TYPE_SUPER;
  std::memset(m_pPwdChangeDlg->m_UserInfo.userName, 0, sizeof m_pPwdChangeDlg->m_UserInfo.userName);
  std::memcpy(m_pPwdChangeDlg->m_UserInfo.userName, m_szSuperName, sizeof m_szSuperName);
  m_pPwdChangeDlg->DoModal();
  if (m_pPwdChangeDlg->m_nResult == 1) {
    // Later resets send m_szSuperPassword, so it has to follow the change; the old one is wiped
    // before the new one is copied in.
    ForgetSuperPassword();
    std::memcpy(m_szSuperPassword, m_pPwdChangeDlg->m_UserInfo.password, sizeof m_szSuperPassword);
    m_szSuperPassword[sizeof m_szSuperPassword - 1] = '\0';
  }
  m_pPwdChangeDlg->ForgetPassword();
}

void UserManage::OnDeleteUser() {
  // -1 stands after opening and after a deletion, though the box shows a text in both cases.
  if (m_nSelected < 0) {
    ShowNotice(u"MAIN_MUSER_USERCHOOSE");
    return;
  }
  char name[sizeof(_MEC_USER_INFO::userName)] = {};
  ToRecordText(m_strSelectedName, name, sizeof name);
  const AccountStoreLibrary& accounts = Accounts();
  // A refusal leaves the entry as it is; the button is never shown anyway.
  if (!accounts.DeleteUser || accounts.DeleteUser(name) != 0) return;
  ShowNotice(u"MAIN_MUSER_USERINFODELETE");
  m_cbUsers.DeleteString(static_cast<UINT>(m_nSelected));
  // After deleting row 2, index 2 would mean the row that moved up, so the stored index is
  // dropped.
  m_nSelected = -1;
  m_cbUsers.SetWindowText(GetString(u"MAIN_MUSER_USERCHOOSE_BOX"));
  m_cbPhones.SetWindowText(u"");
  m_btDelete.EnableWindow(FALSE);
  m_btPassword.EnableWindow(FALSE);
}

void UserManage::OnCancel() {
  // The object can outlive the showing, so the password goes now and does not wait for the
  // destructor.
  ForgetSuperPassword();
  EndDialog(IDCANCEL);
}

void UserManage::OnClose() { OnCancel(); }
