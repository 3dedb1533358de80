#pragma once
// CChoiceDlg: the packages of an offered update, to choose from (template 130).
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "updater/UpdaterTemplates.h"

class CUpdaterMainDlg;
class CUpdateConfirmDlg;
class CUpdateProcessDlg;

class CChoiceDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = updater::IDD_UPDATE_CHOICE;
  explicit CChoiceDlg(CUpdaterMainDlg& main);
  void SetPeers(CUpdateConfirmDlg* confirm, CUpdateProcessDlg* process) {
    m_pConfirm = confirm;
    m_pProcess = process;
  }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  CUpdaterMainDlg& m_main;
  CUpdateConfirmDlg* m_pConfirm = nullptr;
  CUpdateProcessDlg* m_pProcess = nullptr;
};
