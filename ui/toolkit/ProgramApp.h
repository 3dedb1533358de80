#pragma once
// The application object of each of the suite's programs: one instance per
// user (a named mutex held for the program's life), the picture library
// started for it, and its main window run modally; the program ends when
// that window closes. A program says only what is its own: its name, its
// instance name, what a second start does with the running one, and its
// main window.
//
//   class CMyApp : public toolkit::ProgramApp {
//    public:
//     CMyApp() : ProgramApp(u"MyProgram", kInstanceName) {}
//    protected:
//     void RunMainWindow() override { CMyDlg dlg; RunModal(dlg); }
//   };
#include "platform/window/mfc.h"

namespace toolkit {

class ProgramApp : public CWinApp {
 public:
  ProgramApp(LPCWSTR appName, LPCWSTR instanceName);
  ~ProgramApp() override;

  BOOL InitInstance() final;
  int ExitInstance() override;

 protected:
  // A second start of the program, before it ends: by default it ends
  // silently.
  virtual void OnAlreadyRunning() {}
  // Makes the main window and runs it (RunModal), or tells the user why not.
  virtual void RunMainWindow() = 0;
  // Runs `window` modally as the program's main window.
  void RunModal(CDialog& window);

 private:
  LPCWSTR m_instanceName;
  HANDLE m_hMutex = nullptr;
  ULONG_PTR m_picturesToken = 0;
};

}  // namespace toolkit
