#pragma once
// UserManage: what a super user gets after logging in: every local user,
// the phones related to the chosen one, a button that changes the super
// user's own password or resets another user's to the reset password of
// the settings, and a delete button that stays hidden. The login dialog
// hands over the super user's name and password before each showing; the
// password is cleared when the dialog closes.
#include <memory>

#include "device/types/MecRecords.h"
#include "shell/users/UserDialog.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class PwdChange;

class UserManage : public CUserDialog {
 public:
  static constexpr UINT IDD = 140;
  enum { kOwnPassword = 0, kResetPassword = 1 };

  explicit UserManage(CWnd* parent = nullptr);
  ~UserManage() override;

  // The logged-in super user (8-bit record texts); also the selected name.
  void SetSuperUser(const char* name, const char* password);

  CString m_strSelectedName;
  int m_nSelected = -1;
  int m_nPasswordMode = kOwnPassword;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnUserChosen();
  void OnPasswordButton();
  void OnDeleteUser();
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void ListUsers();
  void ListPhones(const char* name);
  void ChangeOwnPassword();
  void ResetPassword();
  void ForgetSuperPassword();

  char m_szSuperName[sizeof(_MEC_USER_INFO::userName)] = {};
  char m_szSuperPassword[sizeof(_MEC_USER_INFO::password)] = {};
  CColorStatic m_stTitle, m_stUserName, m_stPhones;
  CComboBox m_cbUsers, m_cbPhones;
  CButtonST m_btDelete, m_btPassword, m_btExit, m_btClose;
  std::unique_ptr<PwdChange> m_pPwdChangeDlg;
};
