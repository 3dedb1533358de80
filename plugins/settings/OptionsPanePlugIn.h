#pragma once
// COptionsPanePlugIn: the object the library's PluginGetModule hands the
// main program, which drives the options window only through it and the
// show message 1202. The request message is not kept: the window reaches
// the host through its title-bar commands and the unread notice only.
#include "plugins/settings/OptionsPaneDlg.h"
#include "plugins/settings/SettingsPlugIn.h"

class COptionsPanePlugIn : public CSettingsPlugIn<COptionsPaneDlg> {
 public:
  COptionsPanePlugIn() : CSettingsPlugIn("OptionsPane Plugin") {}
};
