#include "plugins/calendar/CalendarDevice.h"

#include <atomic>
#include <memory>

#include "device/services/facade/DeviceFacade.h"

namespace calendar {

namespace {

// The progress of the load running on this thread: the facade calls back on
// the thread that asked for the load, through a plain function.
thread_local const CalendarDevice::Progress* t_progress = nullptr;

void OnCalendarLoading(_MEC_LOCATION location, int index, int total, bool& cancel) {
  if (t_progress && *t_progress && !(*t_progress)(static_cast<int>(location), index, total)) cancel = true;
}

class FacadeDevice final : public CalendarDevice {
  using O = DeviceFacadeOrdinal;

 public:
  std::vector<_MEC_CALENDAR> ReadEntries(_MEC_LOCATION location) override {
    std::vector<_MEC_CALENDAR> entries;
    auto entry = std::make_unique<_MEC_CALENDAR>();
    entry->Location = location;
    facade::Walk<O::MEC_GetFirstCalendar, O::MEC_GetNextCalendar>(
        facade_, std::tuple(location, entry.get()), std::tuple(entry.get(), location), [&] {
          entries.push_back(*entry);
          *entry = _MEC_CALENDAR{};
          entry->Location = location;
        });
    return entries;
  }

  _MEC_ERROR LoadPhone(const Progress& progress) override {
    t_progress = &progress;
    facade_.Call<O::MEC_SetCallBackCalendarLoading>(MEC_ERROR_NOT_STARTED, &OnCalendarLoading, 0);
    const _MEC_ERROR result = facade_.Call<O::MEC_LoadCalendars>(MEC_ERROR_NOT_STARTED);
    t_progress = nullptr;
    return result;
  }

  _MEC_ERROR SaveEntry(_MEC_CALENDAR& entry) override {
    return facade_.Call<O::MEC_SaveCalendar>(MEC_ERROR_NOT_STARTED, &entry);
  }

  _MEC_ERROR DeleteEntry(_MEC_LOCATION location, UINT index) override {
    return facade_.Call<O::MEC_DeleteCalendar>(MEC_ERROR_NOT_STARTED, location, index);
  }

  _MEC_ERROR DeleteAll(_MEC_LOCATION location) override {
    return facade_.Call<O::MEC_DeleteAllCalendar>(MEC_ERROR_NOT_STARTED, location);
  }

  int PcCount() override {
    int count = 0;
    if (facade_.Call<O::MEC_GetCalendarCount>(MEC_ERROR_NOT_STARTED, static_cast<_MEC_LOCATION>(MEC_LOCATION_PC), count) !=
        MEC_ERROR_SUCCESS)
      return 0;
    return count < 0 ? 0 : count;
  }

  PhoneCounts PhoneCount() override {
    PhoneCounts counts;
    if (facade_.Call<O::MEC_GetMeCalendarCount>(MEC_ERROR_NOT_STARTED, counts.total, counts.used) != MEC_ERROR_SUCCESS)
      return {};
    return counts;
  }

 private:
  facade::Binder facade_;
};

std::atomic<CalendarDevice*> g_override{nullptr};

}  // namespace

CalendarDevice& Device() {
  if (CalendarDevice* d = g_override.load()) return *d;
  static FacadeDevice facade;
  return facade;
}

void SetDevice(CalendarDevice* device) { g_override.store(device); }

}  // namespace calendar
