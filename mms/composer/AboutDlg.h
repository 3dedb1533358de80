#pragma once
// The composer's about box (system menu): the suite's version.
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"

class CAboutDlg : public CDialog, public CCommonManager {
 public:
  explicit CAboutDlg(CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
};
