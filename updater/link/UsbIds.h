#pragma once
// The phone's USB ids in a device instance id ("USB\VID_1209&PID_0002\..."),
// shared by the updater's device detection and the device monitor.
#include <string>
#include <vector>

namespace updater {

// The registry key (under HKEY_LOCAL_MACHINE) of the phone's diagnostic
// driver's service when App.Config.ini [BI_DEV_SECTION] BI_DEV_DIAG_SERVICE
// names none, and of the USB storage driver's service.
inline constexpr char16_t kDefaultDiagService[] = u"SYSTEM\\CurrentControlSet\\Services\\QEVusbser6k";
inline constexpr char16_t kStorageServiceKey[] = u"SYSTEM\\CurrentControlSet\\Services\\USBSTOR";

// The four characters that follow `kind` ("vid" or "pid") and one separator
// in `instance`, compared without regard to case, lower-cased; empty when
// `kind` is not there or fewer than four characters follow it.
std::u16string ExtractUsbId(const std::u16string& instance, const std::u16string& kind);

// True when the instance's vendor id is in `vidText` and its product id in
// `pidText` (each may list several ids, "1209,ABCD"; case does not count).
// An instance without both ids matches nothing.
bool MatchUsbIds(const std::u16string& instance, const std::u16string& vidText, const std::u16string& pidText);

// The device instances the Enum key of `serviceKey` lists now, in index
// order (none when the key or its count cannot be read).
std::vector<std::u16string> ListedInstances(const std::u16string& serviceKey);

}  // namespace updater
