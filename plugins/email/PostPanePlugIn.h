#pragma once
// CPostPanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the e-mail window only through it.
#include "plugins/email/PostPaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CPostPanePlugIn : public CPanePlugIn<CPostPaneDlg> {
 public:
  CPostPanePlugIn() : CPanePlugIn("PostPane Plugin") {}

 protected:
  int LoadState(CPostPaneDlg& window) override { return window.NeedsLoad(); }
};
