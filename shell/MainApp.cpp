#include "shell/MainApp.h"

#include "platform/core/sync.h"
#include "shell/MainDlg.h"
#include "shell/ShellDefs.h"
#include "shell/SmsNotice.h"

CUIMainApp::CUIMainApp() : ProgramApp(u"Velmar", shell::kInstanceMutexName) {}

// The suite runs already for this user: its window comes to the front. One
// that has no main window yet (its login is open) is named in a notice.
void CUIMainApp::OnAlreadyRunning() {
  struct Search {
    std::u16string title;
    int told = 0;
  } search{shell::LoadLanguageText(u"MAIN_LAB_TITLE_STR").str(), 0};
  if (!search.title.empty()) {
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
          auto* s = reinterpret_cast<Search*>(param);
          DWORD pid = 0;
          GetWindowThreadProcessId(hwnd, &pid);
          WCHAR text[256] = {};
          GetWindowTextW(hwnd, text, 256);
          // The logo carries the title too and lets the request pass.
          if (pid != GetCurrentProcessId() && s->title == text &&
              PostMessageW(hwnd, shell::WM_SHELL_SHOW_RUNNING, 0, 0))
            ++s->told;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
  }
  if (search.told == 0) AfxMessageBox(shell::LoadLanguageText(u"MAIN_INFO_ALREADY_RUNNING"), MB_OK);
}

void CUIMainApp::RunMainWindow() {
  CUIMainDlg dlg;
  RunModal(dlg);
}

namespace {
CUIMainApp theApp;
}

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
