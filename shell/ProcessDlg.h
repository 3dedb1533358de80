#pragma once
// CProcessDlg: the modal wait window of the main program while a plug-in's
// first load runs. It has no buttons: the loading thread finds it by its
// title (the text of START_LOGO_WIN_STR), sends it progress texts with
// WM_PROCESS_TEXT and posts WM_CLOSE when its load has ended. Given the
// question whether the load still runs, the window also asks it once it
// is up and then now and then, and closes when the answer is no: a load
// that ended before the window was there, or that never closes it, does
// not keep the user waiting.
#include <functional>

#include "platform/controls/picture.h"
#include "shell/users/ShellDialog.h"

class CProcessDlg : public CShellDialog {
 public:
  explicit CProcessDlg(CWnd* parent);

  // Shown in the caption label on opening (empty by default).
  CString m_strFirstText;
  // Whether the load this window waits for still runs (none: the worker
  // alone closes the window).
  std::function<bool()> m_loadRuns;
  static constexpr UINT kLoadCheckMs = 500;
  const CString& CaptionText() const { return m_stCaption.m_strText; }
  const CString& CountText() const { return m_stCount.m_strText; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  LRESULT OnProcessText(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  // Closes the window when the load no longer runs.
  void CheckLoad();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strSkinFolder;
  CPictureEx m_picture;
  CColorStatic m_stCaption, m_stCount;
};
