#pragma once
// Finding the serial port of one of the phone's USB interfaces: the driver
// of the interface lists its device instances under
// HKEY_LOCAL_MACHINE\<driver-service key>\Enum\ ("Count", "0", "1", ...), and
// each instance's "Device Parameters" hold its "PortName".
#include <cstddef>
#include <string>

#include "device/services/dialup/NetworkProfile.h"
#include "device/types/MecTypes.h"

namespace dialup {

// The driver-service key of a mode from [BI_DEV_SECTION] of "App.Config.ini":
// the modem interface "BI_DEV_MODEM_SERVICE_TD" (default
// "SYSTEM\CurrentControlSet\Services\usbser"), the diagnostic interface
// "BI_DEV_DIAG_SERVICE" (default "SYSTEM\CurrentControlSet\Services\kqhsdiag");
// empty for any other mode.
std::u16string DriverServiceKey(TransferMode mode);

// The port of the first device instance of the driver that has a non-empty
// port name, into `port` (`capacity` bytes, terminated). MEC_ERROR_SUCCESS
// found; MEC_ERROR_REGISTRY_MISSING the key or its "Count" missing, or no
// instance with a port name; MEC_ERROR_NOTHING_OBTAINED "Count" is 0. `port`
// is only written when a name is found.
_MEC_ERROR FindDriverPort(const std::u16string& serviceKey, char* port, size_t capacity);

}  // namespace dialup
