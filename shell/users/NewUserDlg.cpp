/*
 * Runs a modal form that takes a name and a password typed twice, and adds them as one record
 * through the account library. Leaving the name field looks the name up and stores the answer in a
 * flag that all instances share; that flag then decides whether the password hint appears. Editing
 * an earlier field clears what was typed after it, so a confirmation belongs to the password above
 * it. The OK handler checks the fields again from the top and takes the return code of the add
 * call as the final word.
 */
#include "shell/users/NewUserDlg.h"


#include "ui/toolkit/CommonConfig.h"

namespace {

constexpr WCHAR kSection[] = u"UI_USER_NEW_SECTION";
enum : int {
  IDC_USERNAME = 1007,
  IDC_PASSWORD = 1008,
  IDC_CONFIRM = 1009,
  IDC_CHECKNAME = 1029,
  IDC_PWDREMIND = 1030,
  IDC_ST_USERNAME = 1036,
  IDC_ST_PASSWORD = 1037,
  IDC_ST_CONFIRM = 1038,
  IDC_TITLE = 1057,
  IDC_PICTURE1 = 1061,
  IDC_PICTURE2 = 1062,
  IDC_PICTURE3 = 1063,
};
// The last byte of the record field is kept for the terminator: a 32-byte field would allow 31.
// The edit counts characters while the record counts bytes, so ToRecordText still has to check the
// converted name.
constexpr int kNameCharacters = sizeof(_MEC_USER_INFO::userName) - 1;
// Compared with CString::GetLength, so it counts UTF-16 units: 5 are refused, 6 pass.
constexpr int kShortestPassword = 6;

// Written only by OnNameLeft once a lookup was tried. It outlives the dialog object, and an empty
// or overlong name leaves the previous answer in place.
int g_nameTaken = 0;

void RegisterTemplate() {
  using namespace userdlg;
  // The qualifier is needed: the function of the same name around this call takes no arguments and
  // would hide the one in userdlg.
  userdlg::RegisterTemplate(CUINewUserDlg::IDD, 280, IDC_TITLE, {
      Label(IDC_ST_USERNAME, {24, 50, 114, 70}),
      Edit(IDC_USERNAME, {120, 48, 310, 70}),
      Mark(IDC_PICTURE1, {316, 49, 336, 69}),
      Label(IDC_CHECKNAME, {120, 72, 340, 90}),
      Label(IDC_ST_PASSWORD, {24, 100, 114, 120}),
      Edit(IDC_PASSWORD, {120, 98, 310, 120}, ES_PASSWORD),
      Mark(IDC_PICTURE2, {316, 99, 336, 119}),
      Label(IDC_PWDREMIND, {120, 122, 340, 140}),
      Label(IDC_ST_CONFIRM, {24, 150, 114, 170}),
      Edit(IDC_CONFIRM, {120, 148, 310, 170}, ES_PASSWORD),
      Mark(IDC_PICTURE3, {316, 149, 336, 169}),
      Button(IDOK, {90, 236, 170, 260}, BS_DEFPUSHBUTTON),
      Button(IDCANCEL, {190, 236, 270, 260}),
  });
}

}  // namespace

// OK and Cancel need no entry, because CDialog routes IDOK and IDCANCEL to the virtual OnOK and
// OnCancel. The close button has its own id and must be mapped.
BEGIN_MESSAGE_MAP(CUINewUserDlg, CUserDialog)
ON_EN_CHANGE(IDC_USERNAME, &CUINewUserDlg::OnNameChanged)
ON_EN_KILLFOCUS(IDC_USERNAME, &CUINewUserDlg::OnNameLeft)
ON_EN_CHANGE(IDC_PASSWORD, &CUINewUserDlg::OnPasswordChanged)
ON_EN_SETFOCUS(IDC_PASSWORD, &CUINewUserDlg::OnPasswordEntered)
ON_BN_CLICKED(IDC_USER_CLOSE, &CUINewUserDlg::OnClose)
END_MESSAGE_MAP()

CUINewUserDlg::CUINewUserDlg(CWnd* parent) : CUserDialog(IDD, parent) { RegisterTemplate(); }

CUINewUserDlg::~CUINewUserDlg() = default;

int CUINewUserDlg::NameTaken() { return g_nameTaken; }

// DDX_Control attaches each member to its window on the first pass. No text is exchanged here; the
// handlers read the edits themselves.
void CUINewUserDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_ST_USERNAME, m_stUserName);
  DDX_Control(pDX, IDC_ST_PASSWORD, m_stPassword);
  DDX_Control(pDX, IDC_ST_CONFIRM, m_stConfirm);
  DDX_Control(pDX, IDC_CHECKNAME, m_stCheckName);
  DDX_Control(pDX, IDC_PWDREMIND, m_stHint);
  DDX_Control(pDX, IDC_USERNAME, m_edUserName);
  DDX_Control(pDX, IDC_PASSWORD, m_edPassword);
  DDX_Control(pDX, IDC_CONFIRM, m_edConfirm);
  DDX_Control(pDX, IDC_PICTURE1, m_btPicture1);
  DDX_Control(pDX, IDC_PICTURE2, m_btPicture2);
  DDX_Control(pDX, IDC_PICTURE3, m_btPicture3);
  DDX_Control(pDX, IDOK, m_btOK);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, IDC_USER_CLOSE, m_btClose);
}

BOOL CUINewUserDlg::OnInitDialog() {
  // Must come first: the control members are attached during the base call, and everything below
  // uses them.
  CUserDialog::OnInitDialog();
  ApplySkin();
  CString title = GetString(m_nMode == kSuperUser ? u"MAIN_MUSER_NEW_SUPER" : u"MAIN_MUSER_NEW_COMMON");
  SetWindowText(title);
  SetLabel(m_stTitle, title);
  SetLabel(m_stUserName, GetString(u"MAIN_MUSER_USERNAME"));
  SetLabel(m_stPassword, GetString(u"MAIN_MUSER_PWD"));
  SetLabel(m_stConfirm, GetString(u"MAIN_MUSER_PWDENSURE"));
  m_btOK.SetWindowText(GetString(u"MAIN_MUSER_OK"));
  m_btCancel.SetWindowText(GetString(u"MAIN_MUSER_CANCEL"));
  m_edUserName.SetLimitText(kNameCharacters);
  ClearEdits();
  return TRUE;
}

void CUINewUserDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_USER_NEW_BG");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_USER_NEW_ST_TITLE");
  LoadCtrlProperty(&m_stUserName, u"CColorStatic", kSection, u"UI_USER_NEW_ST_USERNAME");
  LoadCtrlProperty(&m_stPassword, u"CColorStatic", kSection, u"UI_USER_NEW_ST_PASSWORD");
  LoadCtrlProperty(&m_stConfirm, u"CColorStatic", kSection, u"UI_USER_NEW_ST_PWDENSURE");
  LoadCtrlProperty(&m_edUserName, u"CEdit", kSection, u"UI_USER_NEW_ED_USERNAME");
  LoadCtrlProperty(&m_edPassword, u"CEdit", kSection, u"UI_USER_NEW_ED_PASSWORD");
  LoadCtrlProperty(&m_edConfirm, u"CEdit", kSection, u"UI_USER_NEW_ED_PWDENSURE");
  LoadCtrlProperty(&m_btPicture1, u"CButtonST", kSection, u"UI_USER_NEW_BT_PICTURE1");
  LoadCtrlProperty(&m_btPicture2, u"CButtonST", kSection, u"UI_USER_NEW_BT_PICTURE2");
  LoadCtrlProperty(&m_btPicture3, u"CButtonST", kSection, u"UI_USER_NEW_BT_PICTURE3");
  LoadCtrlProperty(&m_stCheckName, u"CColorStatic", kSection, u"UI_USER_NEW_ST_CHECKUSERNAME");
  LoadCtrlProperty(&m_stHint, u"CColorStatic", kSection, u"UI_USER_NEW_ST_PWDREMIND");
  LoadCtrlProperty(&m_btOK, u"CButtonST", kSection, u"UI_USER_NEW_BT_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_USER_NEW_BT_CANCEL");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_USER_NEW_BT_CLOSE");
}

void CUINewUserDlg::ClearPasswords() {
  m_edPassword.SetWindowText(u"");
  m_edConfirm.SetWindowText(u"");
}

// Setting text from code resets an edit's modify flag, so the change handlers, which test
// GetModify, ignore the notifications this causes.
void CUINewUserDlg::ClearEdits() {
  m_edUserName.SetWindowText(u"");
  ClearPasswords();
}

void CUINewUserDlg::OnNameLeft() {
  m_strName = EditText(m_edUserName, true);
  if (m_strName.IsEmpty()) return;
  // Stands in the label only until the lookup below replaces it with a verdict.
  SetLabel(m_stCheckName, GetString(u"MAIN_MUSER_NEW_CHECKNAME"));
  _MEC_USER_INFO user{};
  if (!ToRecordText(m_strName, user.userName, sizeof user.userName)) {
    SetLabel(m_stCheckName, GetString(u"MAIN_MUSER_NAMETOOLONG"));
    return;
  }
  const AccountStoreLibrary& accounts = Accounts();
  // A return of 0 means the name was found, so here success is the bad case. Other codes, and a
  // null LookupUser, take the branch for a free name.
  if (accounts.LookupUser && accounts.LookupUser(user.userName) == 0) {
    SetLabel(m_stCheckName, GetString(u"MAIN_MUSER_NEW_NAMEINVAL"));
    g_nameTaken = 1;
  } else {
    SetLabel(m_stCheckName, GetString(u"MAIN_MUSER_NEW_NAMEVALID"));
    g_nameTaken = 0;
  }
}

void CUINewUserDlg::OnPasswordEntered() {
  // The length rule is shown only when a name is present and the last lookup did not find it
  // taken.
  if (!EditText(m_edUserName, true).IsEmpty() && g_nameTaken == 0) SetLabel(m_stHint, GetString(u"MAIN_MUSER_PWDNUM"));
}

void CUINewUserDlg::OnNameChanged() {
  // Passes only for changes typed by the user. The verdict, the hint and both passwords belonged
  // to the old name and are dropped.
  if (!m_edUserName.GetModify()) return;
  SetLabel(m_stCheckName, u"");
  SetLabel(m_stHint, u"");
  ClearPasswords();
}

void CUINewUserDlg::OnPasswordChanged() {
  if (m_edPassword.GetModify() && m_edConfirm.GetWindowTextLength() > 0) m_edConfirm.SetWindowText(u"");
}

// Each refusal returns without EndDialog, so the form stays open for another try. Missing input
// and an overlong name keep the fields; a bad password clears both password edits; a failed add
// clears everything.
void CUINewUserDlg::OnOK() {
  m_strName = EditText(m_edUserName, true);
  CString password = EditText(m_edPassword);
  CString confirm = EditText(m_edConfirm);
  // Holds references, so its destructor wipes the two strings on every return. It is declared
  // after them and therefore destroyed before them, while they are still valid.
  struct Secrets {
    CString& a;
    CString& b;
    ~Secrets() {
      Wipe(a);
      Wipe(b);
    }
  } secrets{password, confirm};

  if (m_strName.IsEmpty()) {
    ShowNotice(u"MAIN_MUSER_NAMEENTER");
    return;
  }
  if (password.IsEmpty()) {
    ShowNotice(u"MAIN_MUSER_PWDENTER");
    return;
  }
  if (password.GetLength() < kShortestPassword) {
    ShowNotice(u"MAIN_MUSER_PWDNUMIN");
    ClearPasswords();
    return;
  }
  if (password != confirm) {
    ShowNotice(u"MAIN_MUSER_PWDUNCOM");
    ClearPasswords();
    return;
  }
  _MEC_USER_INFO user{};
  if (!ToRecordText(m_strName, user.userName, sizeof user.userName)) {
    ShowNotice(u"MAIN_MUSER_NAMETOOLONG");
    return;
  }
  if (!ToRecordText(password, user.password, sizeof user.password)) {
    ShowNotice(u"MAIN_MUSER_PWDTOOLONG");
    ClearPasswords();
    return;
  }
  // The mode goes into the record unchanged, so its values 1 and 2 must match the library's user
  // types.
  user.type = m_nMode;
  const AccountStoreLibrary& accounts = Accounts();
  // A null AddUser is reported as a database error and handled like any other failed add.
  int rc = accounts.AddUser ? accounts.AddUser(&user) : kAccountStoreDatabase;
  // Done before the result is examined, so the plain copy does not stay in the record while a
  // notice is shown.
  Wipe(user.password, sizeof user.password);
  if (rc != 0) {
    ShowNotice(u"MAIN_MUSER_NEW_REGFAIL");
    ClearEdits();
    return;
  }
  // Resets the mark that an earlier, cancelled showing of the same object may have left.
  m_nCancelled = 0;
  CCommonConfig(u"App.Config.ini").WriteInteger(u"FEATURE_SWITCH", u"FIRST_LOGIN", 1);
  ShowNotice(u"MAIN_MUSER_NEW_REGSUCC");
  ClearEdits();
  EndDialog(IDOK);
}

void CUINewUserDlg::OnCancel() {
  m_nCancelled = 1;
  ClearPasswords();
  EndDialog(IDCANCEL);
}

void CUINewUserDlg::OnClose() { OnCancel(); }
