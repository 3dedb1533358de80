// CWinThread and CWinApp: the application object, its start and its loop.
#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/window/mfc.h"
#include "platform/window/screen.h"

namespace {
CWinApp* g_app = nullptr;
}

BOOL CWinThread::InitInstance() { return FALSE; }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  return CWnd::WalkPreTranslateTree(stop, pMsg);
}

BOOL CWinThread::OnIdle(LONG) { return FALSE; }

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::PumpMessage() {
  // GetMessageW returns 0 for WM_QUIT, which ends Run; the message stays in m_msgCur, where
  // ExitInstance reads the quit code from wParam.
  if (!::GetMessageW(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  while (PumpMessage()) {
  }
  return ExitInstance();
}

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  if (lpszAppName) m_strAppName = lpszAppName;
  m_nThreadID = GetCurrentThreadId();
  g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  auto& h = velmar::Hooks();
  return h.loadIcon ? h.loadIcon(nIDResource) : nullptr;
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() {
  // A thread other than the one recorded in m_nThreadID gets null, so AfxMessageBox called there
  // shows a box without an owner.
  return g_app && g_app->m_nThreadID == GetCurrentThreadId() ? g_app->m_pMainWnd : nullptr;
}
HINSTANCE AfxGetInstanceHandle() { return nullptr; }
HINSTANCE AfxGetResourceHandle() { return nullptr; }
LPCTSTR AfxGetAppName() { return g_app ? g_app->m_pszAppName : u""; }

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
  CWnd* main = AfxGetMainWnd();
  HWND owner = main ? main->m_hWnd : nullptr;
  return ::MessageBoxW(owner, lpszText, AfxGetAppName(), nType);
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  // The constructor recorded the thread that built the object; AfxGetMainWnd has to compare with
  // the thread that runs the loop, which is this one.
  app->m_nThreadID = GetCurrentThreadId();
  std::string exe = argc > 0 && argv[0] ? argv[0] : "";
  // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
  // "/opt/bin/tool" becomes "tool".
  exe = exe.substr(exe.rfind('/') + 1);
  app->m_strExeName = CString(exe.c_str());
  if (app->m_strAppName.IsEmpty()) app->m_strAppName = app->m_strExeName;
  // These pointers refer to the strings' own buffers, so the name fallback has to come first, and
  // changing either string later calls for setting its pointer again.
  app->m_pszAppName = app->m_strAppName;
  app->m_pszExeName = app->m_strExeName;
  CStringA line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  app->m_strCmdLine = CString(line);
  app->m_lpCmdLine = app->m_strCmdLine.GetBuffer();
  // With a display the program's windows are shown on it; without one the
  // program runs headless.
  velmar::screen::Start();
  int code;
  // If either init step fails, Run is skipped, a main window already made is destroyed, and the
  // exit code still comes from ExitInstance.
  if (!app->InitApplication() || !app->InitInstance()) {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  velmar::screen::Stop();
  return code;
}
