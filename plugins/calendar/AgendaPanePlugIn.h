#pragma once
// CAgendaPanePlugIn: the object the library's PluginGetModule hands the main
// program, which drives the calendar window only through it.
#include "plugins/calendar/AgendaPaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CAgendaPanePlugIn : public CPanePlugIn<CAgendaPaneDlg> {
 public:
  CAgendaPanePlugIn() : CPanePlugIn("AgendaPane Plugin") {}

 protected:
  void Release(CAgendaPaneDlg& window) override { window.ReleaseTreeData(); }
  int LoadState(CAgendaPaneDlg& window) override { return window.GetLoadState(); }
};
