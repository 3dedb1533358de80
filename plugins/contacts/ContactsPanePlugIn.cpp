/*
 * Passes the host's calls on to the contacts window, which exists only once Create has succeeded.
 * Until then the calls do nothing, and GetLoadState answers 0, the same value as during a running
 * load.
 */
#include "plugins/contacts/ContactsPanePlugIn.h"

#include <new>

CContactsPanePlugIn::CContactsPanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "ContactsPane Plugin";
}

CContactsPanePlugIn::~CContactsPanePlugIn() = default;

void CContactsPanePlugIn::Close() {
  if (m_pMainDlg) m_pMainDlg->ReleaseTreeData();
}

void CContactsPanePlugIn::Show() {
  if (!m_pMainDlg) return;
  m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
  m_pMainDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 20, 20, SWP_NOMOVE | SWP_NOSIZE);
}

void CContactsPanePlugIn::Hide() {
  if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
}

void CContactsPanePlugIn::Create(HWND host, UINT) {
  auto dlg = std::unique_ptr<CContactsPaneDlg>(new (std::nothrow) CContactsPaneDlg);
  // On a failed allocation or creation the local pointer frees what was made and m_pMainDlg stays
  // as it was, so the other methods need only test that pointer.
  if (!dlg || !dlg->CreateHidden()) return;
  dlg->m_hHostWnd = host;
  m_pMainDlg = std::move(dlg);
}

void CContactsPanePlugIn::GetWindowHandle(HWND* window, void*) {
  if (m_pMainDlg && m_pMainDlg->GetSafeHwnd() && window) *window = m_pMainDlg->m_hWnd;
}

int CContactsPanePlugIn::GetLoadState() { return m_pMainDlg ? m_pMainDlg->GetLoadState() : 0; }

void CContactsPanePlugIn::SetMessagePlugin(PluginModule** messagesPlugin) {
  if (m_pMainDlg) m_pMainDlg->m_ppMessagePlugin = messagesPlugin;
}
