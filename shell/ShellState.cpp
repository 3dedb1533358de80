#include "shell/ShellState.h"

#include <cstring>
#include <string_view>

namespace shell {

ShellState& State() {
  static ShellState state;
  return state;
}

void OnDeviceFound(const _MEC_DEVICE_INFO* devices, int count) {
  if (!devices || count <= 0) return;
  // The facade hands at most MEC_MAX_DEVICES per search; a larger count
  // would read past its array.
  if (count > MEC_MAX_DEVICES) count = MEC_MAX_DEVICES;
  auto& found = State().foundDevices;
  found.insert(found.end(), devices, devices + count);
}

bool IsPhoneOfCurrentUser() {
  ShellState& s = State();
  if (!s.currentDevice || s.currentDevice->szDeviceName[0] == '\0') return false;
  const char* related = RelatedUserName(*s.currentDevice);
  if (related[0] == '\0') return true;
  // Both fields may fill their width without a terminator.
  std::string_view relatedName(related, strnlen(related, kRelatedUserSize));
  std::string_view userName;
  if (s.currentUser) userName = {s.currentUser->userName, strnlen(s.currentUser->userName, sizeof s.currentUser->userName)};
  if (relatedName == userName) return true;
  memset(s.currentDevice, 0, sizeof *s.currentDevice);
  return false;
}

_MEC_DEVICE_INFO BluetoothDeviceRecord(uint32_t addressLow, uint32_t addressHigh) {
  _MEC_DEVICE_INFO record{};
  record.nDeviceType = MEC_DEVICE_ANDROID;
  // Little-endian whatever the host: the device layer reads these bytes.
  for (int i = 0; i < 4; ++i) {
    record.szPort[i] = static_cast<char>((addressLow >> (8 * i)) & 0xFF);
    record.szPort[4 + i] = static_cast<char>((addressHigh >> (8 * i)) & 0xFF);
  }
  return record;
}

}  // namespace shell
