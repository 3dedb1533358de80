// SlideComposer: the suite's MMS editor, one window, one instance per user.
// The messages window starts it with its command line and takes the
// composed message back by a notice.
#include <string>
#include <vector>

#include "mms/composer/MMSDlg.h"
#include "ui/toolkit/ProgramApp.h"

namespace {

// The composer's single-instance name, as the system knows it.
constexpr LPCWSTR kInstanceMutex = u"Global\\QEVT40R,0x90, 0xcf, 0xc1, 0x81, 0xa7, 0x61, 0x2, 0xf2";

// A second composer ends at once; the first keeps its state and comes to
// the front, so the user sees the message already open.
class CMMSApp : public toolkit::ProgramApp {
 public:
  CMMSApp() : ProgramApp(u"SlideComposer", kInstanceMutex) {}
  void SetArguments(std::vector<std::string> args) { m_args = std::move(args); }

 protected:
  void OnAlreadyRunning() override {
    if (HWND running = ::FindWindowW(mmslink::kComposerWindowClass, nullptr))
      ::PostMessageW(running, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  void RunMainWindow() override {
    CMMSDlg dialog(m_args);
    RunModal(dialog);
  }

 private:
  std::vector<std::string> m_args;
};

CMMSApp theApp;

}  // namespace

int main(int argc, char** argv) {
  theApp.SetArguments(std::vector<std::string>(argv + 1, argv + argc));
  return AfxWinMain(argc, argv);
}
