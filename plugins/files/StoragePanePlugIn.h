#pragma once
// CStoragePanePlugIn: the object the library's PluginGetModule hands a host,
// which drives the file manager window only through it. No program of the suite
// loads this plug-in; its tests and tools/storagehost do.
#include "plugins/files/StoragePaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CStoragePanePlugIn : public CPanePlugIn<CStoragePaneDlg> {
 public:
  CStoragePanePlugIn() : CPanePlugIn("StoragePane Plugin") {}

 protected:
  void Release(CStoragePaneDlg& window) override { window.ReleaseData(); }
};
