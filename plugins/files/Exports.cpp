// The library's export, by name: one new plug-in object per call, which the
// host deletes through its virtual destructor (a process-wide object would
// be deleted by the host and again at unload).
#include <new>

#include "platform/core/module.h"
#include "plugins/files/StoragePanePlugIn.h"

VELMAR_EXPORT PluginModule* PluginGetModule() { return new (std::nothrow) CStoragePanePlugIn; }
