#pragma once
// CProfilePanePlugin: the object the library's PluginGetModule hands its
// hosts, the main program and the dial-up program, which drive the dial-up
// profile window only through it and the messages of ProfileIds.h. Close
// leaves the window: the dial-up program keeps using it until it deletes
// the object.
#include "plugins/settings/ProfilePaneDlg.h"
#include "ui/toolkit/PanePlugIn.h"

class CProfilePanePlugin : public CPanePlugIn<CProfilePaneDlg> {
 public:
  CProfilePanePlugin() : CPanePlugIn("ProfilePane Plugin") {}
};
