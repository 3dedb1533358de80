#pragma once
// CalendarDevice: the device layer as the calendar window asks it, in value
// types. The suite's adapter binds the facade the main program loaded (by
// name and ordinal, so the same device object) and copies each record out;
// tests put a device of their own in its place with SetDevice.
#include <functional>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace calendar {

struct PhoneCounts {
  unsigned short total = 0;
  unsigned short used = 0;
};

class CalendarDevice {
 public:
  virtual ~CalendarDevice() = default;
  // Every entry of `location`, in the device layer's order (read up to the
  // first answer that is not a record).
  virtual std::vector<_MEC_CALENDAR> ReadEntries(_MEC_LOCATION location) = 0;
  // Called once per entry while the phone is read, on the reading thread;
  // false stops the load (the mirror then stays as it was).
  using Progress = std::function<bool(int location, int index, int total)>;
  // Reads the phone's entries into the device layer's copy (MEC_LoadCalendars)
  // and answers its result (MEC_ERROR_SUCCESS, or why not).
  virtual _MEC_ERROR LoadPhone(const Progress& progress) = 0;
  // MEC_SaveCalendar: adds (nSaveMode 0) or changes (1) the entry in the
  // store of its Location; a new entry comes back with its index.
  virtual _MEC_ERROR SaveEntry(_MEC_CALENDAR& entry) = 0;
  // MEC_DeleteCalendar: the entry `index` of `location`.
  virtual _MEC_ERROR DeleteEntry(_MEC_LOCATION location, UINT index) = 0;
  // MEC_DeleteAllCalendar: every entry of `location`.
  virtual _MEC_ERROR DeleteAll(_MEC_LOCATION location) = 0;
  // MEC_GetCalendarCount; 0 when it fails or answers below 0.
  virtual int PcCount() = 0;
  // MEC_GetMeCalendarCount; both 0 when it fails.
  virtual PhoneCounts PhoneCount() = 0;
};

CalendarDevice& Device();
// Puts `device` in the facade's place (null: the facade again); the caller
// keeps it alive while set.
void SetDevice(CalendarDevice* device);

}  // namespace calendar
