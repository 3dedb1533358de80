#pragma once
// CUILogoDlg: the start-up logo, shown on a job's thread until the main
// window is shown: the skin's logo background and the animated "Loading.gif".
#include "platform/controls/picture.h"
#include "platform/window/mfc.h"
#include "shell/users/ShellDialog.h"

class CUILogoDlg : public CShellDialog {
 public:
  // `onUp` runs on the logo's thread once the window exists, with its handle.
  explicit CUILogoDlg(void (*onUp)(void* context, HWND logo), void* context);
  ~CUILogoDlg() override;

  void LoadLogoImages();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // The logo picture, not the skin background.
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  CPictureEx m_picture;
  CString m_strBackgroundPath;
  CImage m_imgLogo;
  void (*m_onUp)(void*, HWND);
  void* m_context;
};
