/*
 * Replaces the password of one user, whose name is displayed but cannot be edited. The OK handler
 * checks the typed texts, converts them to the record's form and hands both to the account
 * library, which accepts or refuses the change. Only an accepted change sets the result to 1 and
 * leaves the new password in the user record for the caller. Each showing starts by resetting
 * both, and the destructor wipes the password once more.
 */
#include "shell/users/PwdChangeDlg.h"

#include <algorithm>
#include <iterator>


namespace {

constexpr WCHAR kSection[] = u"UI_USER_PWDCHANGE_SECTION";
enum : int {
  IDC_USERNAME = 1015,
  IDC_NEWPWD = 1016,
  IDC_CONFIRM = 1023,
  IDC_OLDPWD = 1027,
  IDC_PWDREMIND = 1031,
  IDC_ST_USERNAME = 1044,
  IDC_ST_OLDPWD = 1045,
  IDC_ST_NEWPWD = 1046,
  IDC_ST_CONFIRM = 1047,
  IDC_TITLE = 1058,
  IDC_PICTURE1 = 1061,
  IDC_PICTURE2 = 1062,
  IDC_PICTURE3 = 1063,
};
// A length of 5 is refused and 6 passes. Only the new password is measured; the old one just has
// to be non-empty.
constexpr int kShortestPassword = 6;

// The name edit is created with WS_DISABLED: it shows whose password is changed and takes no
// input.
void RegisterTemplate() {
  using namespace userdlg;
  userdlg::RegisterTemplate(PwdChange::IDD, 280, IDC_TITLE, {
      Label(IDC_ST_USERNAME, {24, 50, 124, 70}),
      Edit(IDC_USERNAME, {130, 48, 310, 70}, WS_DISABLED),
      Label(IDC_ST_OLDPWD, {24, 84, 124, 104}),
      Edit(IDC_OLDPWD, {130, 82, 310, 104}, ES_PASSWORD),
      Mark(IDC_PICTURE1, {316, 83, 336, 103}),
      Label(IDC_PWDREMIND, {130, 106, 340, 124}),
      Label(IDC_ST_NEWPWD, {24, 130, 124, 150}),
      Edit(IDC_NEWPWD, {130, 128, 310, 150}, ES_PASSWORD),
      Mark(IDC_PICTURE2, {316, 129, 336, 149}),
      Label(IDC_ST_CONFIRM, {24, 164, 124, 184}),
      Edit(IDC_CONFIRM, {130, 162, 310, 184}, ES_PASSWORD),
      Mark(IDC_PICTURE3, {316, 163, 336, 183}),
      Button(IDOK, {90, 236, 170, 260}, BS_DEFPUSHBUTTON),
      Button(IDCANCEL, {190, 236, 270, 260}),
  });
}

}  // namespace

// The confirmation edit has no change handler, since it is compared only when OK is pressed.
BEGIN_MESSAGE_MAP(PwdChange, CUserDialog)
ON_EN_CHANGE(IDC_OLDPWD, &PwdChange::OnOldPasswordChanged)
ON_EN_KILLFOCUS(IDC_OLDPWD, &PwdChange::OnOldPasswordLeft)
ON_EN_CHANGE(IDC_NEWPWD, &PwdChange::OnNewPasswordChanged)
ON_BN_CLICKED(IDC_USER_CLOSE, &PwdChange::OnClose)
END_MESSAGE_MAP()

PwdChange::PwdChange(CWnd* parent) : CUserDialog(IDD, parent) { RegisterTemplate(); }

// Covers a caller that did not clear the new password after a successful change.
PwdChange::~PwdChange() { ForgetPassword(); }

// Wipes the password alone. The user name in the record stays, so the same object can be shown
// again for that user.
void PwdChange::ForgetPassword() { Wipe(m_UserInfo.password, sizeof m_UserInfo.password); }

void PwdChange::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_ST_USERNAME, m_stUserName);
  DDX_Control(pDX, IDC_ST_OLDPWD, m_stOldPassword);
  DDX_Control(pDX, IDC_ST_NEWPWD, m_stNewPassword);
  DDX_Control(pDX, IDC_ST_CONFIRM, m_stConfirm);
  DDX_Control(pDX, IDC_PWDREMIND, m_stHint);
  DDX_Control(pDX, IDC_USERNAME, m_edUserName);
  DDX_Control(pDX, IDC_OLDPWD, m_edOldPassword);
  DDX_Control(pDX, IDC_NEWPWD, m_edNewPassword);
  DDX_Control(pDX, IDC_CONFIRM, m_edConfirm);
  DDX_Control(pDX, IDC_PICTURE1, m_btPicture1);
  DDX_Control(pDX, IDC_PICTURE2, m_btPicture2);
  DDX_Control(pDX, IDC_PICTURE3, m_btPicture3);
  DDX_Control(pDX, IDOK, m_btOK);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, IDC_USER_CLOSE, m_btClose);
}

BOOL PwdChange::OnInitDialog() {
  // The control members are attached during this call, so nothing may touch them earlier.
  CUserDialog::OnInitDialog();
  // A reused object may still hold the result and password of its last showing; a cancelled
  // showing must not hand them out again.
  m_nResult = 0;
  ForgetPassword();
  ApplySkin();
  CString title = GetString(u"MAIN_MUSER_TITLE_PWDCHANGE");
  SetWindowText(title);
  SetLabel(m_stTitle, title);
  SetLabel(m_stUserName, GetString(u"MAIN_MUSER_USERNAME"));
  SetLabel(m_stOldPassword, GetString(u"MAIN_MUSER_OLDPWD"));
  SetLabel(m_stNewPassword, GetString(u"MAIN_MUSER_NEWPWD"));
  SetLabel(m_stConfirm, GetString(u"MAIN_MUSER_PWDENSURE"));
  SetLabel(m_stHint, u"");
  m_btOK.SetWindowText(GetString(u"MAIN_MUSER_OK"));
  m_btCancel.SetWindowText(GetString(u"MAIN_MUSER_CANCEL"));
  // For display only. The library is given the name in m_UserInfo, so the caller has to make both
  // name the same user.
  m_edUserName.SetWindowText(m_strShownName);
  ClearPasswords();
  return TRUE;
}

void PwdChange::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_USER_PWDCHANGE_BG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_USER_PWDCHANGE_ST_TITLE");
  LoadCtrlProperty(&m_stUserName, u"CColorStatic", kSection, u"UI_USER_PWDCHANGE_ST_USERNAME");
  LoadCtrlProperty(&m_stOldPassword, u"CColorStatic", kSection, u"UI_USER_PWDCHANGE_ST_OLDPWD");
  LoadCtrlProperty(&m_stNewPassword, u"CColorStatic", kSection, u"UI_USER_PWDCHANGE_ST_NEWPWD");
  LoadCtrlProperty(&m_stConfirm, u"CColorStatic", kSection, u"UI_USER_PWDCHANGE_ST_PWDENSURE");
  LoadCtrlProperty(&m_edUserName, u"CEdit", kSection, u"UI_USER_PWDCHANGE_ED_USERNAME");
  LoadCtrlProperty(&m_edOldPassword, u"CEdit", kSection, u"UI_USER_PWDCHANGE_ED_OLDPWD");
  LoadCtrlProperty(&m_edNewPassword, u"CEdit", kSection, u"UI_USER_PWDCHANGE_ED_NEWPWD");
  LoadCtrlProperty(&m_edConfirm, u"CEdit", kSection, u"UI_USER_PWDCHANGE_ED_PWDENSURE");
  LoadCtrlProperty(&m_btPicture1, u"CButtonST", kSection, u"UI_USER_PWDCHANGE_BT_PICTURE1");
  LoadCtrlProperty(&m_btPicture2, u"CButtonST", kSection, u"UI_USER_PWDCHANGE_BT_PICTURE2");
  LoadCtrlProperty(&m_btPicture3, u"CButtonST", kSection, u"UI_USER_PWDCHANGE_BT_PICTURE3");
  LoadCtrlProperty(&m_stHint, u"CColorStatic", kSection, u"UI_USER_PWDCHANGE_ST_PWDREMIND");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kSection, u"UI_USER_PWDCHANGE_BT_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_USER_PWDCHANGE_BT_CANCEL");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_USER_PWDCHANGE_BT_CLOSE");
}

void PwdChange::ClearNewPasswords() {
  m_edNewPassword.SetWindowText(u"");
  m_edConfirm.SetWindowText(u"");
}

void PwdChange::ClearPasswords() {
  m_edOldPassword.SetWindowText(u"");
  ClearNewPasswords();
}

// Announces the length rule as the user moves on from the old password, whether or not anything
// was typed there.
void PwdChange::OnOldPasswordLeft() { SetLabel(m_stHint, GetString(u"MAIN_MUSER_PWDNUM")); }

void PwdChange::OnOldPasswordChanged() {
  // ClearPasswords also triggers this handler, but text set from code resets the modify flag, so
  // only typing gets past this line.
  if (!m_edOldPassword.GetModify()) return;
  SetLabel(m_stHint, u"");
  ClearNewPasswords();
}

void PwdChange::OnNewPasswordChanged() {
  // A retyped new password makes the earlier confirmation worthless, so it has to be entered
  // again.
  if (m_edNewPassword.GetModify()) m_edConfirm.SetWindowText(u"");
}

// The checks run from cheap to final, and what is cleared follows the cause. An empty field clears
// nothing, a short or mismatched new password clears the new pair, and a failed conversion or a
// refusal by the library clears all three edits.
void PwdChange::OnOK() {
  CString fresh = EditText(m_edNewPassword);
  CString confirm = EditText(m_edConfirm);
  CString old = EditText(m_edOldPassword);
  // Wipes the three strings through references on every return. Keep it declared after them, so
  // that it is destroyed first.
  struct Secrets {
    CString& a;
    CString& b;
    CString& c;
    ~Secrets() {
      Wipe(a);
      Wipe(b);
      Wipe(c);
    }
  } secrets{fresh, confirm, old};

  if (old.IsEmpty()) {
    ShowNotice(u"MAIN_MUSER_OLDPWDENT");
    return;
  }
  if (fresh.IsEmpty()) {
    ShowNotice(u"MAIN_MUSER_NEWPWDENT");
    return;
  }
  if (fresh.GetLength() < kShortestPassword) {
    ShowNotice(u"MAIN_MUSER_PWDNUMIN");
    ClearNewPasswords();
    return;
  }
  if (fresh != confirm) {
    ShowNotice(u"MAIN_MUSER_PWDUNCOM");
    ClearNewPasswords();
    return;
  }
  // The two passwords as the record holds them, cleared on every way out.
  struct Texts {
    // Both buffers have exactly the size of the record's password field, which lets the copy after
    // a successful change take the whole array.
    char old[sizeof(_MEC_USER_INFO::password)] = {};
    char fresh[sizeof(_MEC_USER_INFO::password)] = {};
    ~Texts() {
      Wipe(old, sizeof old);
      Wipe(fresh, sizeof fresh);
    }
  } texts;
  // If the old password does not fit, the new one is not converted at all; the user gets the same
  // notice for either.
  if (!ToRecordText(old, texts.old, sizeof texts.old) || !ToRecordText(fresh, texts.fresh, sizeof texts.fresh)) {
    ShowNotice(u"MAIN_MUSER_PWDTOOLONG");
    ClearPasswords();
    return;
  }
  const AccountStoreLibrary& accounts = Accounts();
  // The typed old password goes along unverified; a nonzero code is the only sign that it or the
  // change was refused. A null SetPassword counts as a database error.
  int rc = accounts.SetPassword ? accounts.SetPassword(m_UserInfo.userName, texts.old, texts.fresh, m_nUserType)
                                : kAccountStoreDatabase;
  if (rc != 0) {
    ShowNotice(u"MAIN_MUSER_PWDCHANGE_FAIL");
    ClearPasswords();
    return;
  }
  m_nResult = 1;
  // Copies the full array with its terminator, and must run before texts goes out of scope and
  // wipes its buffers.
  std::copy(std::begin(texts.fresh), std::end(texts.fresh), std::begin(m_UserInfo.password));
  ShowNotice(u"MAIN_MUSER_PWDCHANGE_SUCC");
  ClearPasswords();
  EndDialog(IDOK);
}

// The password in m_UserInfo needs no clearing here: OnInitDialog emptied it, and only a
// successful change fills it.
void PwdChange::OnCancel() {
  m_nResult = 0;
  ClearPasswords();
  EndDialog(IDCANCEL);
}

void PwdChange::OnClose() { OnCancel(); }
