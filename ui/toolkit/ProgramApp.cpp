#include "ui/toolkit/ProgramApp.h"

#include "platform/core/sync.h"
#include "platform/gdi/gdiplus.h"
#include "ui/toolkit/HostMessages.h"

namespace toolkit {

ProgramApp::ProgramApp(LPCWSTR appName, LPCWSTR instanceName) : CWinApp(appName), m_instanceName(instanceName) {}

ProgramApp::~ProgramApp() {
  if (m_picturesToken) Gdiplus::GdiplusShutdown(m_picturesToken);
}

BOOL ProgramApp::InitInstance() {
  m_hMutex = CreateMutexW(nullptr, TRUE, m_instanceName);
  if (!m_hMutex || GetLastError() == ERROR_ALREADY_EXISTS) {
    OnAlreadyRunning();
    return FALSE;
  }
  // The messages the suite's programs send each other below WM_USER.
  for (UINT message : hostmsg::kMsgAcrossPrograms) velmar::AllowMessageAcrossProcesses(message);
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_picturesToken, &input, nullptr);
  CWinApp::InitInstance();
  RunMainWindow();
  // The loop ran inside the main window's DoModal: nothing is left to run.
  return FALSE;
}

int ProgramApp::ExitInstance() {
  if (m_hMutex) CloseHandle(m_hMutex);
  m_hMutex = nullptr;
  return CWinApp::ExitInstance();
}

void ProgramApp::RunModal(CDialog& window) {
  m_pMainWnd = &window;
  window.DoModal();
  m_pMainWnd = nullptr;
}

}  // namespace toolkit
