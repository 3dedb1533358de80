/*
 * Passes a host's calls on to one file manager window held in m_pMainDlg. Create makes that window
 * hidden and Show brings it up; while m_pMainDlg is empty the other calls do nothing.
 */
#include "plugins/files/StoragePanePlugIn.h"

#include <new>

CStoragePanePlugIn::CStoragePanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "StoragePane Plugin";
}

CStoragePanePlugIn::~CStoragePanePlugIn() = default;

void CStoragePanePlugIn::Close() {
  if (m_pMainDlg) m_pMainDlg->ReleaseData();
}

void CStoragePanePlugIn::Show() {
  if (!m_pMainDlg) return;
  m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
  m_pMainDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CStoragePanePlugIn::Hide() {
  if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
}

// The request message is not used: the window reaches the host through its
// title-bar commands only.
void CStoragePanePlugIn::Create(HWND host, UINT) {
  auto dlg = std::unique_ptr<CStoragePaneDlg>(new (std::nothrow) CStoragePaneDlg);
  // A window that fails to build is dropped here, so m_pMainDlg keeps what it held before.
  if (!dlg || !dlg->CreateHidden()) return;
  dlg->m_hHostWnd = host;
  m_pMainDlg = std::move(dlg);
}

void CStoragePanePlugIn::GetWindowHandle(HWND* window, void*) {
  if (m_pMainDlg && m_pMainDlg->GetSafeHwnd() && window) *window = m_pMainDlg->m_hWnd;
}
