// The registry look-ups by which the dial-up side finds a phone's serial
// port: a driver's list of device instances and each instance's port name.
#include <string>

#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/TransportLog.h"
#include "platform/core/utf.h"

namespace {

// Each look-up stands alone and keeps no state between calls. OpenRegKeyCount hands its caller an
// open key, whose numbered values QueryRegIndexValue can then read one by one;
// GetPortNameFromRegistry opens and closes its own key.
constexpr DWORD kPortNameBytes = 520;
constexpr size_t kPortNameOut = 255;  // 254 bytes of text and the terminator
constexpr DWORD kIndexValueBytes = 260;

}  // namespace

_MEC_ERROR GetPortNameFromRegistry(const WCHAR* instancePath, char* portName) {
  if (!instancePath || !portName) return MEC_ERROR_MISSING_ARGUMENT;
  std::u16string key = u"SYSTEM\\CurrentControlSet\\Enum\\" + std::u16string(instancePath, velmar::WLen(instancePath)) +
                       u"\\Device Parameters";
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) {
    PT_LOG(PT_LOG_ERROR, "no key %s", velmar::Utf16ToUtf8(key).c_str());
    return MEC_ERROR_REGISTRY_MISSING;
  }
  // 520 / 2 + 1 = 261 zeroed units, of which the query may fill only the first 260.
  WCHAR value[kPortNameBytes / 2 + 1] = {};
  DWORD size = kPortNameBytes, type = 0;
  // A value longer than 520 bytes fails here and counts as missing; it is not cut.
  LONG rc = RegQueryValueExW(h, u"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
  // Closed before the result is checked, so no return path leaks the key.
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return MEC_ERROR_REGISTRY_MISSING;
  // The value need not end in a terminator; the buffer has one more.
  velmar::Utf16ToUtf8Bounded(std::u16string_view(value, velmar::WLen(value)), portName, kPortNameOut);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR OpenRegKeyCount(const WCHAR* subKey, HKEY* key, int* count) {
  if (!subKey || !key || !count) return MEC_ERROR_MISSING_ARGUMENT;
  *key = nullptr;
  HKEY h = nullptr;
  // The key carries the query right only: enough to read values, not to list subkeys.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
    return MEC_ERROR_REGISTRY_MISSING;
  DWORD n = 0, size = sizeof n, type = 0;
  if (RegQueryValueExW(h, u"Count", nullptr, &type, reinterpret_cast<LPBYTE>(&n), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof n) {
    RegCloseKey(h);
    return MEC_ERROR_REGISTRY_MISSING;
  }
  // Past this check the count is at least 1; the clamp below keeps it positive as an int
  // (0x80000000 becomes 2147483647).
  if (n == 0) {
    RegCloseKey(h);
    return MEC_ERROR_NOTHING_OBTAINED;
  }
  *key = h;
  *count = static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
  return MEC_ERROR_SUCCESS;
}

bool QueryRegIndexValue(HKEY key, int index, void* data) {
  if (!key || !data) return false;
  // No padding: index 12 reads the value named "12".
  std::u16string name = velmar::WFromAscii(std::to_string(index));
  DWORD size = kIndexValueBytes;
  return RegQueryValueExW(key, name.c_str(), nullptr, nullptr, static_cast<LPBYTE>(data), &size) == ERROR_SUCCESS;
}
