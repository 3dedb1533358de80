/*
 * Owns the call-log dialog and passes the host's calls on to it; until Create succeeds, they do
 * nothing and the load state is 0.
 */
#include "plugins/calllog/HistoryPanePlugIn.h"

#include <new>

CHistoryPanePlugIn::CHistoryPanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "HistoryPane Plugin";
}

CHistoryPanePlugIn::~CHistoryPanePlugIn() = default;

void CHistoryPanePlugIn::Show() {
  if (!m_pMainDlg) return;
  m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
  m_pMainDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CHistoryPanePlugIn::Hide() {
  if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
}

void CHistoryPanePlugIn::Create(HWND host, UINT) {
  auto dlg = std::unique_ptr<CHistoryPaneDlg>(new (std::nothrow) CHistoryPaneDlg);
  // On failure the local pointer frees the dialog and m_pMainDlg stays as it was.
  if (!dlg || !dlg->CreateHidden()) return;
  dlg->m_hHostWnd = host;
  m_pMainDlg = std::move(dlg);
}

void CHistoryPanePlugIn::GetWindowHandle(HWND* window, void*) {
  // Without a window the output stays unwritten, so callers must initialise it.
  if (m_pMainDlg && m_pMainDlg->GetSafeHwnd() && window) *window = m_pMainDlg->m_hWnd;
}

int CHistoryPanePlugIn::GetLoadState() { return m_pMainDlg ? m_pMainDlg->NeedsLoad() : 0; }
