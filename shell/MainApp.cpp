#include "shell/MainApp.h"

#include "platform/core/sync.h"
#include "platform/gdi/gdiplus.h"
#include "shell/MainDlg.h"
#include "shell/ShellDefs.h"

CUIMainApp::CUIMainApp() : CWinApp(u"Velmar") {}

CUIMainApp::~CUIMainApp() {
  if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

BOOL CUIMainApp::InitInstance() {
  m_hMutex = CreateMutexW(nullptr, TRUE, shell::kInstanceMutexName);
  if (!m_hMutex || GetLastError() == ERROR_ALREADY_EXISTS) return FALSE;

  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
  CWinApp::InitInstance();

  CUIMainDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

int CUIMainApp::ExitInstance() {
  if (m_hMutex) CloseHandle(m_hMutex);
  m_hMutex = nullptr;
  return CWinApp::ExitInstance();
}

namespace {
CUIMainApp theApp;
}

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
