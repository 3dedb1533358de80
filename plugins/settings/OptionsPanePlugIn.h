#pragma once
// COptionsPanePlugIn: the object the library's PluginGetModule hands the
// main program, which drives the options window only through it and the
// show message 1202.
#include <memory>

#include "plugins/settings/OptionsPaneDlg.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

class COptionsPanePlugIn : public PluginModule, public CResManager {
 public:
  COptionsPanePlugIn();
  ~COptionsPanePlugIn() override;

  void Refresh() override {}
  // Destroys the window (the pages with it); the object stays until the
  // plug-in is deleted.
  void Close() override;
  void Show() override;
  void Hide() override;
  // The request message is not kept: the window reaches the host through
  // its title-bar commands and the unread notice only.
  void Create(HWND host, UINT requestMessage) override;
  void GetWindowHandle(HWND* window, void* reserved) override;
  void Reserved(void*) override {}
  int GetLoadState() override { return 0; }
  void SetMessagePlugin(PluginModule**) override {}

  COptionsPaneDlg* Window() const { return m_pOptionsDlg.get(); }

 private:
  std::unique_ptr<COptionsPaneDlg> m_pOptionsDlg;
};
