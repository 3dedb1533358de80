#pragma once
// The main program's way to the device layer: DeviceFacade is loaded by name
// from the program folder and its functions bound by ordinal, as every
// window program of the suite reaches it. A program folder without the
// library still starts: every call then answers as a device layer that
// cannot do anything (a search that fails, a start that fails, no phone
// language), so the main window opens without a phone.
#include <cstddef>

#include "device/services/transport/PhoneTransport.h"
#include "device/types/DeviceInfo.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecTypes.h"

namespace shell {

// The facade's ordinals that the main program binds.
enum FacadeOrdinal : unsigned {
  ORD_SEARCH_DEVICE = 1,
  ORD_SET_CALLBACK_DEVICE_FOUND = 2,
  ORD_STARTUP = 3,
  ORD_SET_CALLBACK_ME_STATE = 4,
  ORD_DISCONNECT = 5,
  ORD_SET_CALLBACK_SMS_ARRIVE = 45,
  ORD_SET_CALLBACK_PHONE_ARRIVE = 46,
  ORD_GET_ME_CURRENT_LAN = 65,
  ORD_SHUTDOWN = 66,
  ORD_GET_CURRENT_MODEM = 99,
  ORD_SET_CURRENT_MODEM = 100,
};

class FacadeLink {
 public:
  // The process's link, bound at its first use.
  static FacadeLink& Get();

  // True when DeviceFacade was loaded and every ordinal above was bound.
  bool Loaded() const { return loaded_; }

  // Without the library: MEC_ERROR_FAILURE for the search and the start,
  // MEC_ERROR_NOT_STARTED for the rest, -1 for the phone language.
  _MEC_ERROR SearchDevice();
  _MEC_ERROR SetCallBackDeviceFound(MEC_DEVICE_FOUND_CALLBACK callback, int unregister);
  _MEC_ERROR Startup(_MEC_LANGUAGE language, _MEC_DEVICE_INFO* device, bool connectNow, _MEC_CONNECT_TYPE type);
  _MEC_ERROR SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister);
  _MEC_ERROR Disconnect();
  _MEC_ERROR SetCallBackSmsArriveNew(MEC_SMS_ARRIVE_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackPhoneArriveNew(MEC_PHONE_ARRIVE_CALLBACK callback, int unregister);
  int GetMeCurrentLan();
  _MEC_ERROR Shutdown();

  // Binds again from the program folder as it is now (tests switch folders).
  void Reload();

 private:
  FacadeLink();
  void Bind();
  // Forgets every binding.
  void Bind(std::nullptr_t);

  bool loaded_ = false;
  _MEC_ERROR (*search_)() = nullptr;
  _MEC_ERROR (*setDeviceFound_)(MEC_DEVICE_FOUND_CALLBACK, int) = nullptr;
  _MEC_ERROR (*startup_)(_MEC_LANGUAGE, _MEC_DEVICE_INFO*, bool, _MEC_CONNECT_TYPE) = nullptr;
  _MEC_ERROR (*setMeState_)(MEC_ME_STATE_CALLBACK, int) = nullptr;
  _MEC_ERROR (*disconnect_)() = nullptr;
  _MEC_ERROR (*setSmsArrive_)(MEC_SMS_ARRIVE_CALLBACK, int) = nullptr;
  _MEC_ERROR (*setPhoneArrive_)(MEC_PHONE_ARRIVE_CALLBACK, int) = nullptr;
  int (*getMeCurrentLan_)() = nullptr;
  _MEC_ERROR (*shutdown_)() = nullptr;
};

}  // namespace shell
