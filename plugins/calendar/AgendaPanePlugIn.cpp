/*
 * Lets a host drive the calendar window through a plug-in object that owns it. Until Create
 * succeeds, the other calls do nothing and GetLoadState answers 0. Close only releases the tree
 * data; the dialog object stays owned here.
 */
#include "plugins/calendar/AgendaPanePlugIn.h"

#include <new>

CAgendaPanePlugIn::CAgendaPanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "AgendaPane Plugin";
}

CAgendaPanePlugIn::~CAgendaPanePlugIn() = default;

void CAgendaPanePlugIn::Close() {
  if (m_pMainDlg) m_pMainDlg->ReleaseTreeData();
}

void CAgendaPanePlugIn::Show() {
  if (!m_pMainDlg) return;
  m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
  // SWP_NOMOVE and SWP_NOSIZE void the four numbers, so this only raises the window.
  m_pMainDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 20, 20, SWP_NOMOVE | SWP_NOSIZE);
}

void CAgendaPanePlugIn::Hide() {
  if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
}

void CAgendaPanePlugIn::Create(HWND host, UINT) {
  auto dlg = std::unique_ptr<CAgendaPaneDlg>(new (std::nothrow) CAgendaPaneDlg);
  // On failure the local pointer frees the dialog and m_pMainDlg stays unchanged.
  if (!dlg || !dlg->CreateHidden()) return;
  dlg->m_hHostWnd = host;
  m_pMainDlg = std::move(dlg);
}

void CAgendaPanePlugIn::GetWindowHandle(HWND* window, void*) {
  if (m_pMainDlg && m_pMainDlg->GetSafeHwnd() && window) *window = m_pMainDlg->m_hWnd;
}

int CAgendaPanePlugIn::GetLoadState() { return m_pMainDlg ? m_pMainDlg->GetLoadState() : 0; }
