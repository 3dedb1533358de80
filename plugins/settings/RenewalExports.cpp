// The update options library's export, by name: one new plug-in object per
// call, which the host deletes through its virtual destructor.
#include <new>

#include "platform/core/module.h"
#include "plugins/settings/RenewalPanePlugIn.h"

VELMAR_EXPORT PluginModule* PluginGetModule() { return new (std::nothrow) CRenewalPanePlugin; }
