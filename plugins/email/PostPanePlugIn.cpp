/*
 * Passes the main program's calls on to one CPostPaneDlg; until Create has succeeded, showing and
 * hiding do nothing and the load state is 0.
 */
#include "plugins/email/PostPanePlugIn.h"

#include <new>

CPostPanePlugIn::CPostPanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "PostPane Plugin";
}

CPostPanePlugIn::~CPostPanePlugIn() = default;

void CPostPanePlugIn::Show() {
  if (!m_pMainDlg) return;
  m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
  m_pMainDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 20, 20, SWP_NOMOVE | SWP_NOSIZE);
}

void CPostPanePlugIn::Hide() {
  if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
}

void CPostPanePlugIn::Create(HWND host, UINT) {
  auto dlg = std::unique_ptr<CPostPaneDlg>(new (std::nothrow) CPostPaneDlg);
  // m_pMainDlg is set only once the window exists, so a failed creation frees the new dialog and
  // leaves the member as it was.
  if (!dlg || !dlg->CreateHidden()) return;
  dlg->m_hHostWnd = host;
  m_pMainDlg = std::move(dlg);
}

void CPostPanePlugIn::GetWindowHandle(HWND* window, void*) {
  if (m_pMainDlg && m_pMainDlg->GetSafeHwnd() && window) *window = m_pMainDlg->m_hWnd;
}

int CPostPanePlugIn::GetLoadState() { return m_pMainDlg ? m_pMainDlg->NeedsLoad() : 0; }
