#pragma once
// CUINewUserDlg: creates one local user. Mode 1 makes the super user at the
// first start with user management on; mode 2 a common user from the login
// dialog. A creation writes [FEATURE_SWITCH] FIRST_LOGIN = 1 to
// "App.Config.ini". The caller sets m_nMode, shows the dialog modally and
// reads m_nCancelled (1: left by Cancel or the close button).
#include "device/types/MecRecords.h"
#include "shell/users/UserDialog.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CUINewUserDlg : public CUserDialog {
 public:
  static constexpr UINT IDD = 136;
  enum { kSuperUser = 1, kCommonUser = 2 };

  explicit CUINewUserDlg(CWnd* parent = nullptr);
  ~CUINewUserDlg() override;

  int m_nMode = kCommonUser;
  int m_nCancelled = 0;
  // The name as last read (the passwords are not kept).
  CString m_strName;

  // Whether the last name check found the name taken (one flag for the
  // process: 1 taken, 0 free).
  static int NameTaken();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnNameChanged();
  void OnNameLeft();
  void OnPasswordChanged();
  void OnPasswordEntered();
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void ClearPasswords();
  void ClearEdits();

  CColorStatic m_stTitle, m_stUserName, m_stPassword, m_stConfirm, m_stCheckName, m_stHint;
  CEdit m_edUserName, m_edPassword, m_edConfirm;
  CButtonST m_btPicture1, m_btPicture2, m_btPicture3, m_btOK, m_btCancel, m_btClose;
};
