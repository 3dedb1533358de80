#pragma once
// CUIMainApp: the main program's application object. One instance per user:
// a second start ends at once, silently.
#include "platform/window/mfc.h"

class CUIMainApp : public CWinApp {
 public:
  CUIMainApp();
  ~CUIMainApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  HANDLE m_hMutex = nullptr;
  ULONG_PTR m_gdiplusToken = 0;
};
