#pragma once
// The module view's two hand-offs to the desktop: the phone's memory card,
// found among the PC's disks by the phone's device name and opened with the
// desktop's opener (USB storage button); and the dial-up program started
// with the chosen SIM's profile copied into the default one (Internet
// button), with the SIM dialog CWanLinkerSelSimDlg.
#include "platform/desktop/desktop.h"
#include "shell/users/ShellDialog.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/TransparentButtons.h"

namespace shell {

constexpr UINT IDD_SEL_SIM = 165;

// Where the phone's disk is looked for (tests give a fake sysfs and mount
// table); the machine's own until set.
void SetDiskLocator(const velmar::desktop::DiskLocator& locator);
// The dial-up program's path and the profile file beside the program.
std::string WanLinkerPath();
CString NetworkConfigPath();

}  // namespace shell

class CWanLinkerSelSimDlg : public CShellDialog {
 public:
  explicit CWanLinkerSelSimDlg(CWnd* parent = nullptr);
  // 0 none (Cancel), 1 SIM 1, 2 SIM 2.
  int m_nChoice = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  CColorStatic m_stTitle;
  CTransparentBT m_btSim1, m_btSim2;
  CButtonST m_btOK, m_btCancel;
};
