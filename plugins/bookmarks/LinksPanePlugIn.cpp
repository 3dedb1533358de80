/*
 * Lets the host create, show, hide and query the bookmarks window through one object. Until Create
 * has succeeded, Show and Hide do nothing, GetWindowHandle leaves the caller's handle untouched
 * and GetLoadState answers 0.
 */
#include "plugins/bookmarks/LinksPanePlugIn.h"

#include <new>

CLinksPanePlugIn::CLinksPanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "LinksPane Plugin";
}

CLinksPanePlugIn::~CLinksPanePlugIn() = default;

void CLinksPanePlugIn::Show() {
  if (!m_pMainDlg) return;
  m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
  m_pMainDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CLinksPanePlugIn::Hide() {
  if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
}

void CLinksPanePlugIn::Create(HWND host, UINT) {
  auto dlg = std::unique_ptr<CLinksPaneDlg>(new (std::nothrow) CLinksPaneDlg);
  // A window that could not be created is freed here by its unique_ptr, and m_pMainDlg is left
  // unchanged.
  if (!dlg || !dlg->CreateHidden()) return;
  dlg->m_hHostWnd = host;
  m_pMainDlg = std::move(dlg);
}

void CLinksPanePlugIn::GetWindowHandle(HWND* window, void*) {
  if (m_pMainDlg && m_pMainDlg->GetSafeHwnd() && window) *window = m_pMainDlg->m_hWnd;
}

int CLinksPanePlugIn::GetLoadState() { return m_pMainDlg ? m_pMainDlg->NeedsLoad() : 0; }
