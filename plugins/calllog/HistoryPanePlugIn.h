#pragma once
// CHistoryPanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the call-log window only through it.
#include "plugins/calllog/HistoryPaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CHistoryPanePlugIn : public CPanePlugIn<CHistoryPaneDlg> {
 public:
  CHistoryPanePlugIn() : CPanePlugIn("HistoryPane Plugin") {}

 protected:
  int LoadState(CHistoryPaneDlg& window) override { return window.NeedsLoad(); }
};
