// The library's export, by name: one new plug-in object per call, which the
// host deletes through its virtual destructor.
#include <new>

#include "platform/core/module.h"
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesPanePlugIn.h"

VELMAR_EXPORT PluginModule* PluginGetModule() { return new (std::nothrow) CMessagesPanePlugIn; }

// Another module's "write an SMS": the compose dialog without parent, preset
// with `receivers`; returns when it closes. The messages window need not be
// shown (or exist): a send reports to it by its title when it is there.
VELMAR_EXPORT void NewSms(int connected, CString receivers) {
  CMessagesPaneNewDlg dialog(nullptr);
  dialog.SetConnectState(connected);
  dialog.SetMode(CMessagesPaneNewDlg::kNew);
  dialog.SetReceivers(receivers);
  dialog.DoModal();
}
