// The confirmation and the choice of an offered update.
#include "ui/toolkit/CommonConfig.h"
#include "updater/ChoiceDlg.h"
#include "updater/UpdateConfirmDlg.h"

CUpdateConfirmDlg::CUpdateConfirmDlg(CUpdaterMainDlg& main) : CDialog(IDD, nullptr), m_main(main) {
  SetIniFileName(u"\\App.Config.ini");
}

BOOL CUpdateConfirmDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"UPDATER_CAPTION_STR"));
  return TRUE;
}

CChoiceDlg::CChoiceDlg(CUpdaterMainDlg& main) : CDialog(IDD, nullptr), m_main(main) {
  SetIniFileName(u"\\App.Config.ini");
}

BOOL CChoiceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"UPDATER_CAPTION_STR"));
  return TRUE;
}
