// UpgradeRunner: the online updater program. One instance at a time; the
// main window's constructor does the start-up and the window runs modally.
#include "ui/toolkit/ProgramApp.h"
#include "updater/UpdaterMainDlg.h"
#include "updater/link/UpdaterRecords.h"

class CUpdaterApp : public toolkit::ProgramApp {
 public:
  CUpdaterApp() : ProgramApp(u"UpgradeRunner", updater::kUpdaterInstanceName) {}

 protected:
  void RunMainWindow() override {
    CUpdaterMainDlg dlg;
    // A failed start-up has told the user already; the program ends (exit
    // code 0) without its window.
    if (dlg.StartedUp()) RunModal(dlg);
  }
};

namespace {
CUpdaterApp theApp;
}

int main(int argc, char** argv) {
  updater::SetCommandLineArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  return AfxWinMain(argc, argv);
}
