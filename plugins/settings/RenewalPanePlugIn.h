#pragma once
// CRenewalPanePlugin: the object the library's PluginGetModule hands the
// main program, which drives the update options window only through it and
// the show message 2602. The window keeps the request message: Check now
// asks the host with it.
#include "plugins/settings/RenewalPaneDlg.h"
#include "plugins/settings/SettingsPlugIn.h"

class CRenewalPanePlugin : public CSettingsPlugIn<CRenewalPaneDlg> {
 public:
  CRenewalPanePlugin() : CSettingsPlugIn("RenewalPane Plugin") {}

 protected:
  void KeepRequest(CRenewalPaneDlg& window, UINT requestMessage) override { window.m_uRequestMessage = requestMessage; }
};
