#pragma once
// CConnectWizard: the choice of one phone among those the USB search found.
// The main window assigns the list before every run and reads the chosen
// index afterwards (below 0: none).
#include <vector>

#include "device/types/DeviceInfo.h"
#include "platform/controls/afxctl.h"
#include "shell/users/ShellDialog.h"
#include "ui/toolkit/PngButton.h"

class CConnectWizard : public CShellDialog {
 public:
  explicit CConnectWizard(CWnd* parent = nullptr);

  std::vector<_MEC_DEVICE_INFO> m_devices;
  int m_nChosen = -1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  void SelectFirstRow();
  CListCtrl m_list;
  CButtonST m_btOK, m_btCancel, m_btClose;
  CColorStatic m_stText1, m_stText2, m_stTitle;
};
