#pragma once
// CallLogDevice: the device layer as the call-log window asks it, in value
// types. The suite's adapter (CallLogDevice.cpp) binds the facade by name
// and ordinal (the main program's library, so its one device object), walks
// the facade's first/next list with one record and routes its progress
// callback to the load on the load's thread; tests put a device of their own
// in its place.
#include <functional>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace calllog {

// The two name parts the PC contacts keep for a number; `found` false when
// no contact has it (whatever the reason the look-up failed).
struct ContactName {
  bool found = false;
  std::u16string given, family;
};

class CallLogDevice {
 public:
  // Called on the loading thread once per record read: location, index from
  // 0, total. False stops the load.
  using Progress = std::function<bool(int location, int index, int total)>;

  virtual ~CallLogDevice() = default;
  // Mirrors the phone's call log; what MEC_LoadCallLogs answers
  // (MEC_ERROR_NOT_STARTED without the device layer).
  virtual _MEC_ERROR LoadCallLogs(_MEC_LOCATION where, const Progress& progress) = 0;
  // The mirrored entries of `type` (MEC_CALLLOG_ALL: every kind), in the
  // device layer's order, up to the first answer that is not a record.
  virtual std::vector<_MEC_CALLLOG_RECORD> ReadCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION where) = 0;
  // MEC_GetCallLogCount; -1 when the device layer cannot count, 0 without it.
  virtual int GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION where) = 0;
  // MEC_GetCallDuration, seconds; 0 without the device layer.
  virtual int GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION where) = 0;
  virtual _MEC_ERROR DeleteCallLog(uint32_t index, _MEC_LOCATION where) = 0;
  virtual _MEC_ERROR DeleteAllCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION where) = 0;
  // The PC contact stored for a number (its match key).
  virtual ContactName FindContactByNumber(const std::u16string& key) = 0;
};

// The device the window uses: the one set for tests, else the facade.
CallLogDevice& Device();
// Puts `device` in the facade's place (null: the facade again); the caller
// keeps it alive while set.
void SetDevice(CallLogDevice* device);

}  // namespace calllog
