#pragma once
// What the whole main program reaches: the current device record, the
// current-user record, the devices the last search found and the link state.
// The main dialog makes them in its constructor and frees them in its
// destructor; every other part of the program reads them through here.
#include <atomic>
#include <vector>

#include "device/types/DeviceInfo.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace shell {

// The current-user record's type as the main program reads it.
enum ShellUserType : int32_t {
  SHELL_USER_NONE = 0,  // user management is off
  SHELL_USER_SUPER = 1,
  SHELL_USER_LOGGED_IN = 2,
  SHELL_USER_GUEST = 3,
};

// The name of the local user a phone is related to, 8-bit text of up to
// kRelatedUserSize bytes, not terminated when it fills them.
constexpr size_t kRelatedUserSize = sizeof(_MEC_DEVICE_INFO::szRelatedUser);
inline char* RelatedUserName(_MEC_DEVICE_INFO& d) { return d.szRelatedUser; }
inline const char* RelatedUserName(const _MEC_DEVICE_INFO& d) { return d.szRelatedUser; }

struct ShellState {
  _MEC_DEVICE_INFO* currentDevice = nullptr;
  _MEC_USER_INFO* currentUser = nullptr;
  // Filled by the device-found callback, on the thread that searched.
  std::vector<_MEC_DEVICE_INFO> foundDevices;
  // Written by the window thread and by the device layer's notice thread.
  std::atomic<int32_t> linkState{MEC_ME_STATE_DISCONNECTED};
};

ShellState& State();

// The device-found callback the main program registers: appends `count`
// records to the found list, in order; a null pointer appends nothing.
void OnDeviceFound(const _MEC_DEVICE_INFO* devices, int count);

// The phone-to-user check: false without a current phone; true when the
// phone is related to nobody or to the current user; otherwise the current
// device record is cleared and the answer is false.
bool IsPhoneOfCurrentUser();

// The record a Bluetooth phone is started with: zero-filled but for the
// device type (5) and the 64-bit address in the first 8 bytes of the port
// field, low 32-bit word first.
_MEC_DEVICE_INFO BluetoothDeviceRecord(uint32_t addressLow, uint32_t addressHigh);

}  // namespace shell
