/*
 * Fills in the about box's title, version and button text when the window opens.
 */
#include "mms/composer/AboutDlg.h"

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerTemplates.h"
#include "ui/toolkit/CommonConfig.h"

using namespace composer;

// The base class receives only the template's number; the templates are registered before the
// window is created.
CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(kTemplateAbout, parent) { RegisterComposerTemplates(); }

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"UI_PUBLIC_SYSMENU_ABOUT"));
  SetDlgItemText(kIdAboutVersion, GetIniString(u"APP_SECTION", u"APP_PCSOFT_VERSION", u""));
  SetDlgItemText(IDOK, GetString(u"UI_PUBLIC_OK"));
  return TRUE;
}
