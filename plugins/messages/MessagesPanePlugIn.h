#pragma once
// CMessagesPanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the messages window only through it.
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CMessagesPanePlugIn : public CPanePlugIn<CMessagesPaneDlg> {
 public:
  CMessagesPanePlugIn() : CPanePlugIn("MessagesPane Plugin") {}

 protected:
  void Release(CMessagesPaneDlg& window) override { window.Cleanup(); }
  int LoadState(CMessagesPaneDlg& window) override { return window.GetLoadState(); }
};
