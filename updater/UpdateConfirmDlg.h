#pragma once
// CUpdateConfirmDlg: the confirmation of an offered update (template 129).
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "updater/UpdaterTemplates.h"

class CUpdaterMainDlg;
class CChoiceDlg;

class CUpdateConfirmDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = updater::IDD_UPDATE_CONFIRM;
  explicit CUpdateConfirmDlg(CUpdaterMainDlg& main);
  void SetPeers(CChoiceDlg* choice) { m_pChoice = choice; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  CUpdaterMainDlg& m_main;
  CChoiceDlg* m_pChoice = nullptr;
};
