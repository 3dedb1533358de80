/*
 * Drives the options window for the host. The dialog object can outlive its window, because Close
 * destroys the window alone; each method therefore tests the handle as well as the pointer, and
 * does nothing until Create has succeeded.
 */
#include "plugins/settings/OptionsPanePlugIn.h"

#include <new>

COptionsPanePlugIn::COptionsPanePlugIn() {
  m_pszVersion = "0.0.0.1";
  m_pszName = "OptionsPane Plugin";
}

COptionsPanePlugIn::~COptionsPanePlugIn() = default;

void COptionsPanePlugIn::Close() {
  if (m_pOptionsDlg && m_pOptionsDlg->GetSafeHwnd()) m_pOptionsDlg->DestroyWindow();
}

void COptionsPanePlugIn::Show() {
  if (!m_pOptionsDlg || !m_pOptionsDlg->GetSafeHwnd()) return;
  m_pOptionsDlg->ShowWindow(SW_SHOWNORMAL);
  m_pOptionsDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void COptionsPanePlugIn::Hide() {
  if (m_pOptionsDlg && m_pOptionsDlg->GetSafeHwnd()) m_pOptionsDlg->ShowWindow(SW_HIDE);
}

void COptionsPanePlugIn::Create(HWND host, UINT) {
  // A window that exists stays; one that Close destroyed is made anew.
  if (m_pOptionsDlg && m_pOptionsDlg->GetSafeHwnd()) return;
  auto dlg = std::unique_ptr<COptionsPaneDlg>(new (std::nothrow) COptionsPaneDlg);
  if (!dlg || !dlg->CreateHidden()) return;
  // OnInitDialog has already run inside CreateHidden, so it cannot rely on this handle.
  dlg->m_hHostWnd = host;
  m_pOptionsDlg = std::move(dlg);
}

// Without a window `*window` is left untouched, so the caller has to preset it.
void COptionsPanePlugIn::GetWindowHandle(HWND* window, void*) {
  if (m_pOptionsDlg && m_pOptionsDlg->GetSafeHwnd() && window) *window = m_pOptionsDlg->m_hWnd;
}
