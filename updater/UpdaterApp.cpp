// UpgradeRunner: the online updater program. One instance at a time; the
// main window's constructor does the start-up and the window runs modally.
#include "platform/core/sync.h"
#include "platform/gdi/gdiplus.h"
#include "platform/window/mfc.h"
#include "updater/UpdaterMainDlg.h"

class CUpdaterApp : public CWinApp {
 public:
  CUpdaterApp() : CWinApp(u"UpgradeRunner") {}
  ~CUpdaterApp() override {
    if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
  }

  BOOL InitInstance() override {
    m_hMutex = CreateMutexW(nullptr, TRUE, u"UpgradeRunner,0x3f10bc32,0x2f82,0x45ad,0x8c,0x82,0xdd,0xc7,0x77,0x81,0xae,0x6d");
    if (!m_hMutex || GetLastError() == ERROR_ALREADY_EXISTS) return FALSE;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    CWinApp::InitInstance();
    CUpdaterMainDlg dlg;
    // A failed start-up has told the user already; the program ends (exit
    // code 0) without its window.
    if (dlg.StartedUp()) {
      m_pMainWnd = &dlg;
      dlg.DoModal();
      m_pMainWnd = nullptr;
    }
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
CUpdaterApp theApp;
}

int main(int argc, char** argv) {
  updater::SetCommandLineArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  return AfxWinMain(argc, argv);
}
