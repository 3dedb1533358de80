/*
 * Owns the one applications window for its host: Create builds it hidden, and the other calls do
 * nothing until that has succeeded.
 */
#include "plugins/apps/PackagesPanePlugIn.h"

#include <new>

CPackagesPanePlugIn::CPackagesPanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "PackagesPane Plugin";
}

CPackagesPanePlugIn::~CPackagesPanePlugIn() = default;

void CPackagesPanePlugIn::Show() {
  if (!m_pMainDlg) return;
  m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
  ::SetWindowPos(m_pMainDlg->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CPackagesPanePlugIn::Hide() {
  if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
}

void CPackagesPanePlugIn::Create(HWND host, UINT) {
  if (m_pMainDlg) return;
  auto dlg = std::unique_ptr<CPackagesPaneDlg>(new (std::nothrow) CPackagesPaneDlg);
  if (!dlg || !dlg->CreateHidden()) return;
  // Stored as the member last, so a failed creation leaves m_pMainDlg empty and a later Create can
  // try again.
  dlg->m_hHostWnd = host;
  m_pMainDlg = std::move(dlg);
}

void CPackagesPanePlugIn::GetWindowHandle(HWND* window, void*) {
  if (m_pMainDlg && m_pMainDlg->GetSafeHwnd() && window) *window = m_pMainDlg->m_hWnd;
}
