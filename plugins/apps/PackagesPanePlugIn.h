#pragma once
// CPackagesPanePlugIn: the object the library's PluginGetModule hands the
// main program, which drives the applications window only through it.
#include <memory>

#include "plugins/apps/PackagesPaneDlg.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

class CPackagesPanePlugIn : public PluginModule, public CResManager {
 public:
  CPackagesPanePlugIn();
  ~CPackagesPanePlugIn() override;

  void Refresh() override {}
  void Close() override {}
  void Show() override;
  void Hide() override;
  // The request message number is not used: the window reaches the host
  // through its title-bar commands only.
  void Create(HWND host, UINT requestMessage) override;
  void GetWindowHandle(HWND* window, void* reserved) override;
  void Reserved(void*) override {}
  int GetLoadState() override { return 0; }

  CPackagesPaneDlg* Window() const { return m_pMainDlg.get(); }

 private:
  std::unique_ptr<CPackagesPaneDlg> m_pMainDlg;
};
