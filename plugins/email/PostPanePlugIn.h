#pragma once
// CPostPanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the e-mail window only through it.
#include <memory>

#include "plugins/email/PostPaneDlg.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

class CPostPanePlugIn : public PluginModule, public CResManager {
 public:
  CPostPanePlugIn();
  ~CPostPanePlugIn() override;

  void Refresh() override {}
  void Close() override {}
  void Show() override;
  void Hide() override;
  void Create(HWND host, UINT requestMessage) override;
  void GetWindowHandle(HWND* window, void* reserved) override;
  void Reserved(void*) override {}
  int GetLoadState() override;

  CPostPaneDlg* Window() const { return m_pMainDlg.get(); }

 private:
  std::unique_ptr<CPostPaneDlg> m_pMainDlg;
};
