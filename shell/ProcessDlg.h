#pragma once
// CProcessDlg: the modal wait window of the main program while a plug-in's
// first load runs. It has no buttons: the loading thread finds it by its
// title (the text of START_LOGO_WIN_STR), sends it progress texts with
// WM_PROCESS_TEXT and posts WM_CLOSE when its load has ended.
#include "platform/controls/picture.h"
#include "shell/users/ShellDialog.h"

class CProcessDlg : public CShellDialog {
 public:
  explicit CProcessDlg(CWnd* parent);

  // Shown in the caption label on opening (empty by default).
  CString m_strFirstText;
  const CString& CaptionText() const { return m_stCaption.m_strText; }
  const CString& CountText() const { return m_stCount.m_strText; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  LRESULT OnProcessText(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strSkinFolder;
  CPictureEx m_picture;
  CColorStatic m_stCaption, m_stCount;
};
