#pragma once
// CLinksPanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the bookmarks window only through it.
#include "plugins/bookmarks/LinksPaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CLinksPanePlugIn : public CPanePlugIn<CLinksPaneDlg> {
 public:
  CLinksPanePlugIn() : CPanePlugIn("LinksPane Plugin") {}

 protected:
  int LoadState(CLinksPaneDlg& window) override { return window.NeedsLoad(); }
};
