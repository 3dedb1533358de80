/*
 * Passes the main program's calls on to one conversation list window, which Create builds; until
 * that succeeds the other calls do nothing and the load state reads 0.
 */
#include "plugins/conversations/DialoguePanePlugIn.h"

#include <new>

CDialoguePanePlugIn::CDialoguePanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "DialoguePane Plugin";
}

CDialoguePanePlugIn::~CDialoguePanePlugIn() = default;

void CDialoguePanePlugIn::Close() {
  if (m_pMainDlg) m_pMainDlg->Cleanup();
}

void CDialoguePanePlugIn::Show() {
  if (!m_pMainDlg) return;
  m_pMainDlg->ShowWindow(SW_SHOWNORMAL);
  m_pMainDlg->BringWindowToTop();
}

void CDialoguePanePlugIn::Hide() {
  if (m_pMainDlg) m_pMainDlg->ShowWindow(SW_HIDE);
}

void CDialoguePanePlugIn::Create(HWND host, UINT) {
  auto dlg = std::unique_ptr<CDialoguePaneDlg>(new (std::nothrow) CDialoguePaneDlg);
  // If creation fails, the new window is freed here and m_pMainDlg keeps its former value.
  if (!dlg || !dlg->CreateHidden()) return;
  dlg->m_hHostWnd = host;
  m_pMainDlg = std::move(dlg);
}

// Leaves *window untouched when there is no window, so the caller must initialise it.
void CDialoguePanePlugIn::GetWindowHandle(HWND* window, void*) {
  if (m_pMainDlg && m_pMainDlg->GetSafeHwnd() && window) *window = m_pMainDlg->m_hWnd;
}

int CDialoguePanePlugIn::GetLoadState() { return m_pMainDlg ? m_pMainDlg->GetLoadState() : 0; }

void CDialoguePanePlugIn::SetMessagePlugin(PluginModule** messagesPlugin) {
  if (m_pMainDlg) m_pMainDlg->m_pMessagePlugin = messagesPlugin;
}
