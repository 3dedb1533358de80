// SlideComposer: the suite's MMS editor, one window, one instance per user.
// The messages window starts it with its command line and takes the
// composed message back by a notice.
#include <string>
#include <vector>

#include "mms/composer/MMSDlg.h"
#include "platform/core/sync.h"
#include "platform/window/mfc.h"

namespace {

// The composer's single-instance name, as the system knows it.
constexpr LPCWSTR kInstanceMutex = u"Global\\QEVT40R,0x90, 0xcf, 0xc1, 0x81, 0xa7, 0x61, 0x2, 0xf2";

class CMMSApp : public CWinApp {
 public:
  CMMSApp() : CWinApp(u"SlideComposer") {}
  void SetArguments(std::vector<std::string> args) { m_args = std::move(args); }

  BOOL InitInstance() override {
    // A second composer ends at once; the first keeps its state.
    m_hMutex = CreateMutexW(nullptr, TRUE, kInstanceMutex);
    if (!m_hMutex || GetLastError() == ERROR_ALREADY_EXISTS) return FALSE;
    CWinApp::InitInstance();
    CMMSDlg dialog(m_args);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
  int ExitInstance() override {
    if (m_hMutex) CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    return CWinApp::ExitInstance();
  }

 private:
  std::vector<std::string> m_args;
  HANDLE m_hMutex = nullptr;
};

CMMSApp theApp;

}  // namespace

int main(int argc, char** argv) {
  theApp.SetArguments(std::vector<std::string>(argv + 1, argv + argc));
  return AfxWinMain(argc, argv);
}
