#pragma once
// PwdChange: changes one user's password after the old one was typed once
// and the new one twice; the account library decides on the old one.
// The caller sets m_strShownName, m_nUserType and the name of m_UserInfo,
// shows the dialog modally and reads m_nResult (1 changed, 0 not). After a
// change m_UserInfo.password holds the new password; the caller takes it
// and clears it with ForgetPassword.
#include "device/types/MecRecords.h"
#include "shell/users/UserDialog.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class PwdChange : public CUserDialog {
 public:
  static constexpr UINT IDD = 141;

  explicit PwdChange(CWnd* parent = nullptr);
  ~PwdChange() override;

  CString m_strShownName;
  int m_nUserType = MEC_USER_TYPE_COMMON;
  _MEC_USER_INFO m_UserInfo{};
  int m_nResult = 0;

  void ForgetPassword();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnOldPasswordChanged();
  void OnOldPasswordLeft();
  void OnNewPasswordChanged();
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void ClearNewPasswords();
  void ClearPasswords();

  CColorStatic m_stTitle, m_stUserName, m_stOldPassword, m_stNewPassword, m_stConfirm, m_stHint;
  CEdit m_edUserName, m_edOldPassword, m_edNewPassword, m_edConfirm;
  CButtonST m_btPicture1, m_btPicture2, m_btPicture3, m_btOK, m_btCancel, m_btClose;
};
