#include "updater/UpdateProcessDlg.h"

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"

using namespace updater;

BEGIN_MESSAGE_MAP(CUpdateProcessDlg, CDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CUpdateProcessDlg::CUpdateProcessDlg(UpdaterContext& context) : CDialog(IDD, nullptr), m_context(context) {
  RegisterUpdaterTemplates();
  SetIniFileName(u"\\App.Config.ini");
}

CUpdateProcessDlg::~CUpdateProcessDlg() { StopWorkers(); }

BOOL CUpdateProcessDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"UPDATER_CAPTION_STR"));
  return TRUE;
}

void CUpdateProcessDlg::SetPackagePaths() {
  m_unpackFolder = m_context.folders.download + u"NewFirmwareVersion";
  m_driverFolder = m_unpackFolder + u"/driver";
  m_downloaderPath = m_unpackFolder + u"/Downloader.dll";
}

bool CUpdateProcessDlg::HasDownloader() const { return velmar::FileExists(velmar::Utf16ToUtf8(m_downloaderPath)); }

void CUpdateProcessDlg::OnOK() {}

void CUpdateProcessDlg::OnCancel() {}

void CUpdateProcessDlg::StopWorkers() {}

void CUpdateProcessDlg::OnClose() {
  StopWorkers();
  if (m_hWnd) CDialog::EndDialog(IDOK);
}
