// WanLinker: the dial-up program. One instance per user; the main window runs
// modally until the quit message ends it.
#include "device/types/DialerWindow.h"
#include "dialer/DialerIds.h"
#include "dialer/WanLinkerDlg.h"
#include "ui/toolkit/ProgramApp.h"

class CWanLinkerApp : public toolkit::ProgramApp {
 public:
  CWanLinkerApp() : ProgramApp(u"WanLinker", dialer::kInstanceMutexName) {}

 protected:
  // A second start (the Internet button again) brings the running window
  // back, also when it was minimised, which hides it completely: its
  // connection must stay within reach.
  void OnAlreadyRunning() override {
    if (HWND running = ::FindWindowW(kDialerWindowClass, nullptr))
      ::PostMessageW(running, WM_SYSCOMMAND, SC_PREVWINDOW, 0);
  }
  void RunMainWindow() override {
    CWanLinkerDlg dlg;
    RunModal(dlg);
  }
};

namespace {
CWanLinkerApp theApp;
}

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
