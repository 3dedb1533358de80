/*
 * Owns the messages window through m_pMainDlg and passes the host's show, hide, close and state
 * requests on to it. Until Create has succeeded the pointer is null, so those calls do nothing and
 * the load state reads 0.
 */
#include "plugins/messages/MessagesPanePlugIn.h"

#include <new>

CMessagesPanePlugIn::CMessagesPanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "MessagesPane Plugin";
}

CMessagesPanePlugIn::~CMessagesPanePlugIn() = default;

void CMessagesPanePlugIn::Close() {
  if (m_pMainDlg) m_pMainDlg->Cleanup();
}

void CMessagesPanePlugIn::Show() {
  if (!m_pMainDlg) return;
  m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
  m_pMainDlg->BringWindowToTop();
}

void CMessagesPanePlugIn::Hide() {
  if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
}

void CMessagesPanePlugIn::Create(HWND host, UINT) {
  auto dlg = std::unique_ptr<CMessagesPaneDlg>(new (std::nothrow) CMessagesPaneDlg);
  // On failure the local pointer destroys the half-made dialog and m_pMainDlg keeps its earlier
  // value.
  if (!dlg || !dlg->CreateHidden()) return;
  dlg->m_hHostWnd = host;
  m_pMainDlg = std::move(dlg);
}

void CMessagesPanePlugIn::GetWindowHandle(HWND* window, void*) {
  if (m_pMainDlg && m_pMainDlg->GetSafeHwnd() && window) *window = m_pMainDlg->m_hWnd;
}

int CMessagesPanePlugIn::GetLoadState() { return m_pMainDlg ? m_pMainDlg->GetLoadState() : 0; }
