#pragma once
// CUIUserLoginDlg: the login of a local user when user management is on.
// A common user or a guest leaves it logged in (login result 0); a super
// user gets the user administration and stays here; Cancel gives 6. The
// main window keeps one object for the whole run.
//
// Before showing, the caller sets m_strDefaultUserName (the user related to
// the connected phone) and m_strDeviceName (the phone's device name). After
// a login with result 0, m_UserInfo holds the user's name and type (3 for a
// guest); the password is not kept once the account library has checked it.
// A user whose password was reset logs in only by setting his own.
#include <memory>

#include "device/types/MecRecords.h"
#include "shell/users/UserDialog.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CUINewUserDlg;
class UserManage;
class PwdChange;

class CUIUserLoginDlg : public CUserDialog {
 public:
  static constexpr UINT IDD = 134;
  enum { kLoggedIn = 0, kCancelled = 6 };

  explicit CUIUserLoginDlg(CWnd* parent = nullptr);
  ~CUIUserLoginDlg() override;

  _MEC_USER_INFO m_UserInfo{};
  int m_nLoginResult = kCancelled;
  CString m_strDefaultUserName;
  CString m_strDeviceName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;
  void OnNameChanged();
  void OnNameLeft();
  void OnGuest();
  void OnNewUser();
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void ApplyTexts();
  // The super user administers users from here and comes back.
  void Administer();
  // A user whose password the administrator reset sets his own before the
  // login goes on: true when he did.
  bool ReplaceResetPassword();

  CColorStatic m_stTitle, m_stUserName, m_stPassword, m_stDevice;
  CEdit m_edUserName, m_edPassword;
  CComboBox m_cbDevice;
  CButtonST m_btPicture1, m_btPicture2, m_btNewUser, m_btGuest, m_btLogin, m_btClose;
  std::unique_ptr<CUINewUserDlg> m_pNewUserDlg;
  std::unique_ptr<UserManage> m_pUserManageDlg;
  std::unique_ptr<PwdChange> m_pPwdChangeDlg;
};
