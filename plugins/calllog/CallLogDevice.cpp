#include "plugins/calllog/CallLogDevice.h"

#include <atomic>

#include "device/services/facade/DeviceFacade.h"

namespace calllog {

namespace {

// The progress of the load running on this thread: the facade calls back on
// the thread that asked for the load, through a plain function.
thread_local const CallLogDevice::Progress* t_progress = nullptr;

void OnDownloading(_MEC_LOCATION location, int index, unsigned short total, bool& cancel) {
  cancel = t_progress && *t_progress && !(*t_progress)(location, index, static_cast<int>(total));
}

std::u16string FieldText(const WCHAR* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return std::u16string(text, n);
}

class FacadeDevice final : public CallLogDevice {
  using O = DeviceFacadeOrdinal;

 public:
  _MEC_ERROR LoadCallLogs(_MEC_LOCATION where, const Progress& progress) override {
    t_progress = &progress;
    facade_.Call<O::MEC_SetCallBackCalllogDownLoading>(MEC_ERROR_NOT_STARTED, &OnDownloading, 0);
    const _MEC_ERROR result = facade_.Call<O::MEC_LoadCallLogs>(MEC_ERROR_NOT_STARTED, where);
    t_progress = nullptr;
    return result;
  }

  std::vector<_MEC_CALLLOG_RECORD> ReadCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION where) override {
    std::vector<_MEC_CALLLOG_RECORD> read;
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

std::atomic<CallLogDevice*> g_override{nullptr};

}  // namespace

CallLogDevice& Device() {
  if (CallLogDevice* d = g_override.load()) return *d;
  static FacadeDevice facade;
  return facade;
}

void SetDevice(CallLogDevice* device) { g_override.store(device); }

}  // namespace calllog
