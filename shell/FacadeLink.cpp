#include "shell/FacadeLink.h"

#include "platform/core/module.h"

namespace shell {

namespace {

template <typename Fn>
bool BindOrdinal(HMODULE library, unsigned ordinal, Fn& out) {
  out = reinterpret_cast<Fn>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)));
  return out != nullptr;
}

}  // namespace

FacadeLink& FacadeLink::Get() {
  static FacadeLink link;
  return link;
}

FacadeLink::FacadeLink() { Bind(); }

void FacadeLink::Reload() { Bind(); }

void FacadeLink::Bind() {
  Bind(nullptr);
  // The library stays loaded for the life of the process: the device layer
  // keeps threads and callbacks into this program.
  HMODULE library = LoadLibraryW(u"DeviceFacade.dll");
  if (!library) return;
  bool all = BindOrdinal(library, ORD_SEARCH_DEVICE, search_);
  all &= BindOrdinal(library, ORD_SET_CALLBACK_DEVICE_FOUND, setDeviceFound_);
  all &= BindOrdinal(library, ORD_STARTUP, startup_);
  all &= BindOrdinal(library, ORD_SET_CALLBACK_ME_STATE, setMeState_);
  all &= BindOrdinal(library, ORD_DISCONNECT, disconnect_);
  all &= BindOrdinal(library, ORD_SET_CALLBACK_SMS_ARRIVE, setSmsArrive_);
  all &= BindOrdinal(library, ORD_SET_CALLBACK_PHONE_ARRIVE, setPhoneArrive_);
  all &= BindOrdinal(library, ORD_GET_ME_CURRENT_LAN, getMeCurrentLan_);
  all &= BindOrdinal(library, ORD_SHUTDOWN, shutdown_);
  // A library that lacks one of them is not the facade this program was
  // built against: use none of it rather than half.
  if (!all) return Bind(nullptr);
  loaded_ = true;
}

void FacadeLink::Bind(std::nullptr_t) {
  search_ = nullptr, setDeviceFound_ = nullptr, startup_ = nullptr, setMeState_ = nullptr, disconnect_ = nullptr;
  setSmsArrive_ = nullptr, setPhoneArrive_ = nullptr, getMeCurrentLan_ = nullptr, shutdown_ = nullptr;
  loaded_ = false;
}

_MEC_ERROR FacadeLink::SearchDevice() { return search_ ? search_() : MEC_ERROR_FAILURE; }

_MEC_ERROR FacadeLink::SetCallBackDeviceFound(MEC_DEVICE_FOUND_CALLBACK callback, int unregister) {
  return setDeviceFound_ ? setDeviceFound_(callback, unregister) : MEC_ERROR_NOT_STARTED;
}

_MEC_ERROR FacadeLink::Startup(_MEC_LANGUAGE language, _MEC_DEVICE_INFO* device, bool connectNow,
                               _MEC_CONNECT_TYPE type) {
  return startup_ ? startup_(language, device, connectNow, type) : MEC_ERROR_FAILURE;
}

_MEC_ERROR FacadeLink::SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister) {
  return setMeState_ ? setMeState_(callback, unregister) : MEC_ERROR_NOT_STARTED;
}

_MEC_ERROR FacadeLink::Disconnect() { return disconnect_ ? disconnect_() : MEC_ERROR_NOT_STARTED; }

_MEC_ERROR FacadeLink::SetCallBackSmsArriveNew(MEC_SMS_ARRIVE_CALLBACK callback, int unregister) {
  return setSmsArrive_ ? setSmsArrive_(callback, unregister) : MEC_ERROR_NOT_STARTED;
}

_MEC_ERROR FacadeLink::SetCallBackPhoneArriveNew(MEC_PHONE_ARRIVE_CALLBACK callback, int unregister) {
  return setPhoneArrive_ ? setPhoneArrive_(callback, unregister) : MEC_ERROR_NOT_STARTED;
}

int FacadeLink::GetMeCurrentLan() { return getMeCurrentLan_ ? getMeCurrentLan_() : -1; }

_MEC_ERROR FacadeLink::Shutdown() { return shutdown_ ? shutdown_() : MEC_ERROR_NOT_STARTED; }

}  // namespace shell
