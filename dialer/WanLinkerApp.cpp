// WanLinker: the dial-up program. One instance per user; the main window runs
// modally until the quit message ends it.
#include "device/types/DialerWindow.h"
#include "dialer/DialerIds.h"
#include "dialer/WanLinkerDlg.h"
#include "platform/core/sync.h"
#include "platform/gdi/gdiplus.h"
#include "platform/window/mfc.h"

class CWanLinkerApp : public CWinApp {
 public:
  CWanLinkerApp() : CWinApp(u"WanLinker") {}
  ~CWanLinkerApp() override {
    if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
  }

  BOOL InitInstance() override {
    m_hMutex = CreateMutexW(nullptr, TRUE, dialer::kInstanceMutexName);
    if (!m_hMutex || GetLastError() == ERROR_ALREADY_EXISTS) {
      // A second start (the Internet button again) brings the running window
      // back, also when it was minimised, which hides it completely: its
      // connection must stay within reach.
      if (HWND running = ::FindWindowW(kDialerWindowClass, nullptr))
        ::PostMessageW(running, WM_SYSCOMMAND, SC_PREVWINDOW, 0);
      return FALSE;
    }
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    CWinApp::InitInstance();
    CWanLinkerDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
  int ExitInstance() override {
    if (m_hMutex) CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    return CWinApp::ExitInstance();
  }

 private:
  HANDLE m_hMutex = nullptr;
  ULONG_PTR m_gdiplusToken = 0;
};

namespace {
CWanLinkerApp theApp;
}

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
