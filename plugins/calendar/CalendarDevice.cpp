/*
 * Carries the calendar's requests to the device facade and hands back plain records, counts and
 * result codes. Callers reach it through Device(), which answers the facade's adapter unless
 * SetDevice has put another device in the slot. The adapter keeps no entries of its own:
 * ReadEntries walks the device layer's list anew at each call, so a list taken earlier does not
 * show later saves or deletes.
 */
#include "plugins/calendar/CalendarDevice.h"

#include <memory>

#include "device/services/facade/DeviceFacade.h"
#include "ui/toolkit/DeviceSlot.h"

namespace calendar {

namespace {

class FacadeDevice final : public CalendarDevice {
  using O = DeviceFacadeOrdinal;

 public:
  std::vector<_MEC_CALENDAR> ReadEntries(_MEC_LOCATION location) override {
    std::vector<_MEC_CALENDAR> entries;
    auto entry = std::make_unique<_MEC_CALENDAR>();
    entry->Location = location;
    facade::Walk<O::MEC_GetFirstCalendar, O::MEC_GetNextCalendar>(
        facade_, std::tuple(location, entry.get()), std::tuple(entry.get(), location), [&] {
          // The one buffer serves the whole walk: it is copied out first, then cleared so that
          // nothing of this entry shows in the next, and given its store again because clearing
          // sets that to 0 too.
          entries.push_back(*entry);
          *entry = _MEC_CALENDAR{};
          entry->Location = location;
        });
    return entries;
  }

  _MEC_ERROR LoadPhone(const Progress& progress) override {
    return facade::LoadWithProgress<O::MEC_SetCallBackCalendarLoading, O::MEC_LoadCalendars>(facade_, progress);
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
    // On failure a fresh value is returned, so anything the call had already written into `counts`
    // is dropped.
    if (facade_.Call<O::MEC_GetMeCalendarCount>(MEC_ERROR_NOT_STARTED, counts.total, counts.used) != MEC_ERROR_SUCCESS)
      return {};
    return counts;
  }

 private:
  facade::Binder facade_;
};

toolkit::DeviceSlot<CalendarDevice, FacadeDevice> g_device;

}  // namespace

CalendarDevice& Device() { return g_device.Get(); }

void SetDevice(CalendarDevice* device) { g_device.Set(device); }

}  // namespace calendar
