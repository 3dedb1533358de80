// DeviceFacade's ordinals: the numbers importers bind to, from the one list
// of the public header.
#include "device/services/facade/DeviceFacade.h"
#include "platform/core/module.h"

#define DEVICE_FACADE_EXPORT_(ordinal, function) \
  VELMAR_ORDINAL(static_cast<unsigned>(DeviceFacadeOrdinal::function), function),
VELMAR_ORDINAL_TABLE(DEVICE_FACADE_FUNCTIONS(DEVICE_FACADE_EXPORT_));
#undef DEVICE_FACADE_EXPORT_
