// The dial-up profile library's export, by name: one new plug-in object per
// call, which the host deletes through its virtual destructor.
#include <new>

#include "platform/core/module.h"
#include "plugins/settings/ProfilePanePlugIn.h"

VELMAR_EXPORT PluginModule* PluginGetModule() { return new (std::nothrow) CProfilePanePlugin; }
