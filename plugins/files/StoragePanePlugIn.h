#pragma once
// CStoragePanePlugIn: the object PluginGetModule hands a host, which drives
// the file manager window only through it. No program of the suite loads
// this plug-in; its tests and tools/storagehost do.
#include <memory>

#include "plugins/files/StoragePaneDlg.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/ResManager.h"

class CStoragePanePlugIn : public PluginModule, public CResManager {
 public:
  CStoragePanePlugIn();
  ~CStoragePanePlugIn() override;

  void Refresh() override {}
  void Close() override;
  void Show() override;
  void Hide() override;
  void Create(HWND host, UINT requestMessage) override;
  void GetWindowHandle(HWND* window, void* reserved) override;
  void Reserved(void*) override {}
  int GetLoadState() override { return 0; }

  CStoragePaneDlg* Window() const { return m_pMainDlg.get(); }

 private:
  std::unique_ptr<CStoragePaneDlg> m_pMainDlg;
};
