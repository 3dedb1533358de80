#pragma once
// CLinksPanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the bookmarks window only through it.
#include <memory>

#include "plugins/bookmarks/LinksPaneDlg.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

class CLinksPanePlugIn : public PluginModule, public CResManager {
 public:
  CLinksPanePlugIn();
  ~CLinksPanePlugIn() override;

  void Refresh() override {}
  void Close() override {}
  void Show() override;
  void Hide() override;
  void Create(HWND host, UINT requestMessage) override;
  void GetWindowHandle(HWND* window, void* reserved) override;
  void Reserved(void*) override {}
  int GetLoadState() override;

  CLinksPaneDlg* Window() const { return m_pMainDlg.get(); }

 private:
  std::unique_ptr<CLinksPaneDlg> m_pMainDlg;
};
