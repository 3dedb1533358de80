#pragma once
// CHistoryPanePlugIn: the object the library's PluginGetModule hands the
// main program, which drives the call-log window only through it.
#include <memory>

#include "plugins/calllog/HistoryPaneDlg.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

class CHistoryPanePlugIn : public PluginModule, public CResManager {
 public:
  CHistoryPanePlugIn();
  ~CHistoryPanePlugIn() override;

  void Refresh() override {}
  void Close() override {}
  void Show() override;
  void Hide() override;
  // The request message number is not kept: the window reaches the host
  // through its title-bar commands only.
  void Create(HWND host, UINT requestMessage) override;
  void GetWindowHandle(HWND* window, void* reserved) override;
  void Reserved(void*) override {}
  int GetLoadState() override;

  CHistoryPaneDlg* Window() const { return m_pMainDlg.get(); }

 private:
  std::unique_ptr<CHistoryPaneDlg> m_pMainDlg;
};
