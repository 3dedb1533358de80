#pragma once
// The main program's way to the device layer: DeviceFacade bound by ordinal
// through its binder, as every window program of the suite reaches it. A
// program folder without the library (or with one that lacks a function
// below) uses none of it: every call then answers as a device layer that
// cannot do anything (a search that fails, a start that fails, no phone
// language), so the main window opens without a phone.
#include "device/services/facade/DeviceFacade.h"

namespace shell {

class FacadeLink {
  using O = DeviceFacadeOrdinal;

 public:
  // The process's link.
  static FacadeLink& Get();

  // True when DeviceFacade is there with every function below.
  bool Loaded() {
    return facade_.Binds<O::MEC_SearchDevice, O::MEC_SetCallBackDeviceFound, O::MEC_Startup,
                         O::MEC_SetCallBackMeStateChanged, O::MEC_Disconnect, O::MEC_SetCallBackSmsArriveNew,
                         O::MEC_SetCallBackPhoneArriveNew, O::MEC_GetMeCurrentLan, O::MEC_Shutdown>();
  }

  // Without the library: MEC_ERROR_FAILURE for the search and the start,
  // MEC_ERROR_NOT_STARTED for the rest, -1 for the phone language.
  _MEC_ERROR SearchDevice() { return Call<O::MEC_SearchDevice>(MEC_ERROR_FAILURE); }
  _MEC_ERROR SetCallBackDeviceFound(MEC_DEVICE_FOUND_CALLBACK callback, int unregister) {
    return Call<O::MEC_SetCallBackDeviceFound>(MEC_ERROR_NOT_STARTED, callback, unregister);
  }
  _MEC_ERROR Startup(_MEC_LANGUAGE language, _MEC_DEVICE_INFO* device, bool connectNow, _MEC_CONNECT_TYPE type) {
    return Call<O::MEC_Startup>(MEC_ERROR_FAILURE, language, device, connectNow, type);
  }
  _MEC_ERROR SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister) {
    return Call<O::MEC_SetCallBackMeStateChanged>(MEC_ERROR_NOT_STARTED, callback, unregister);
  }
  _MEC_ERROR Disconnect() { return Call<O::MEC_Disconnect>(MEC_ERROR_NOT_STARTED); }
  _MEC_ERROR SetCallBackSmsArriveNew(MEC_SMS_ARRIVE_CALLBACK callback, int unregister) {
    return Call<O::MEC_SetCallBackSmsArriveNew>(MEC_ERROR_NOT_STARTED, callback, unregister);
  }
  _MEC_ERROR SetCallBackPhoneArriveNew(MEC_PHONE_ARRIVE_CALLBACK callback, int unregister) {
    return Call<O::MEC_SetCallBackPhoneArriveNew>(MEC_ERROR_NOT_STARTED, callback, unregister);
  }
  int GetMeCurrentLan() { return Call<O::MEC_GetMeCurrentLan>(-1); }
  _MEC_ERROR Shutdown() { return Call<O::MEC_Shutdown>(MEC_ERROR_NOT_STARTED); }
  // The phone's USB modem bridge (1 SIM 1, 0 SIM 2): 1 when it cannot be
  // read; a library without these two keeps the rest usable.
  int GetCurrentModem() { return Loaded() ? facade_.Call<O::GetCurrentModem>(1) : 1; }
  _MEC_ERROR SetCurrentModem(int on) {
    return Loaded() ? facade_.Call<O::SetCurrentModem>(MEC_ERROR_NOT_STARTED, on) : MEC_ERROR_NOT_STARTED;
  }

  // Binds again from the program folder as it is now (tests switch folders).
  void Reload() { facade_.Reset(); }

 private:
  FacadeLink() = default;

  // A library that lacks one of the functions is not the facade this
  // program was built against: none of it is used rather than half.
  template <DeviceFacadeOrdinal ordinal, class Result, class... Args>
  Result Call(Result missing, Args... args) {
    return Loaded() ? facade_.Call<ordinal>(missing, args...) : missing;
  }

  facade::Binder facade_;
};

}  // namespace shell
