#pragma once
// CUIMainApp: the main program's application object. One instance per user:
// a second start brings the running suite's window to the front.
#include "ui/toolkit/ProgramApp.h"

class CUIMainApp : public toolkit::ProgramApp {
 public:
  CUIMainApp();

 protected:
  void OnAlreadyRunning() override;
  void RunMainWindow() override;
};
