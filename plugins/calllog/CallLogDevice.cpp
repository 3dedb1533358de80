/*
 * Answers the call-log window's requests by passing them to the device facade through one binder,
 * and keeps the slot that decides which device Device() hands out. LoadCallLogs fills the mirror
 * that the reading and counting calls then look at, so it comes first. Failures come back as error
 * codes or fallback values.
 */
#include "plugins/calllog/CallLogDevice.h"

#include "device/services/facade/DeviceFacade.h"
#include "ui/toolkit/DeviceSlot.h"

namespace calllog {

namespace {

// Stops at the first zero or after `max` characters, so an unterminated field is not read past its
// end.
std::u16string FieldText(const WCHAR* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return std::u16string(text, n);
}

class FacadeDevice final : public CallLogDevice {
  using O = DeviceFacadeOrdinal;

 public:
  _MEC_ERROR LoadCallLogs(_MEC_LOCATION where, const Progress& progress) override {
    return facade::LoadWithProgress<O::MEC_SetCallBackCalllogDownLoading, O::MEC_LoadCallLogs>(facade_, progress, where);
  }

  std::vector<_MEC_CALLLOG_RECORD> ReadCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION where) override {
    std::vector<_MEC_CALLLOG_RECORD> read;
    // The walk reuses one record, so each step gets a zeroed one with size, place and type set
    // again; nothing of the previous entry can remain in it.
    auto fresh = [&] {
      _MEC_CALLLOG_RECORD r{};
      r.uSize = sizeof r;
      r.eLocation = where;
      r.Type = type;
      return r;
    };
    _MEC_CALLLOG_RECORD record = fresh();
    facade::Walk<O::MEC_GetFirstCallLog, O::MEC_GetNextCallLog>(facade_, record, [&](auto&) {
      read.push_back(record);
      record = fresh();
    });
    return read;
  }

  int GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION where) override {
    // The leading argument is the answer given when the device layer is absent.
    return facade_.Call<O::MEC_GetCallLogCount>(0, type, where);
  }
  int GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION where) override {
    return facade_.Call<O::MEC_GetCallDuration>(0, type, where);
  }
  _MEC_ERROR DeleteCallLog(uint32_t index, _MEC_LOCATION where) override {
    return facade_.Call<O::MEC_DeleteCallLog>(MEC_ERROR_NOT_STARTED, index, where);
  }
  _MEC_ERROR DeleteAllCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION where) override {
    return facade_.Call<O::MEC_DeleteAllCallLogs>(MEC_ERROR_NOT_STARTED, type, where);
  }

  ContactName FindContactByNumber(const std::u16string& key) override {
    // The facade writes up to 640 characters into each part.
    WCHAR given[640] = {}, family[640] = {};
    const _MEC_ERROR r = facade_.Call<O::MEC_FindContactByNumber>(MEC_ERROR_NOT_STARTED, key.c_str(), given, family);
    if (r != MEC_ERROR_SUCCESS) return {};
    return {true, FieldText(given, 639), FieldText(family, 639)};
  }

 private:
  facade::Binder facade_;
};

toolkit::DeviceSlot<CallLogDevice, FacadeDevice> g_device;

}  // namespace

CallLogDevice& Device() { return g_device.Get(); }

void SetDevice(CallLogDevice* device) { g_device.Set(device); }

}  // namespace calllog
