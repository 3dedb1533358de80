#pragma once
// CContactsPanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the contacts window only through it.
#include "plugins/contacts/ContactsPaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CContactsPanePlugIn : public CPanePlugIn<CContactsPaneDlg> {
 public:
  CContactsPanePlugIn() : CPanePlugIn("ContactsPane Plugin") {}

  void SetMessagePlugin(PluginModule** messagesPlugin) override {
    if (Window()) Window()->m_ppMessagePlugin = messagesPlugin;
  }

 protected:
  void Release(CContactsPaneDlg& window) override { window.ReleaseTreeData(); }
  int LoadState(CContactsPaneDlg& window) override { return window.GetLoadState(); }
};
