#pragma once
// ContactsDevice: the device layer as the contacts window asks it, in value
// types. The suite's adapter (ContactsDevice.cpp) binds the facade the main
// program loaded (by name and ordinal, so the same device object), walks its
// first/next lists and copies each record out; tests put a device of their
// own in its place with SetDevice.
#include <cstdint>
#include <functional>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace contacts {

class ContactsDevice {
 public:
  virtual ~ContactsDevice() = default;
  // The groups the device layer holds for `location`, in its order (read
  // up to the first answer that is not a record).
  virtual std::vector<_MEC_GROUP> ReadGroups(_MEC_LOCATION location) = 0;
  // What MEC_GetContactCount answers; 0 without the device layer.
  virtual int GetContactCount(_MEC_LOCATION location) = 0;
  // The contact capacity the phone's field sizes give `location` (0: none
  // reported, or they cannot be read).
  virtual uint32_t ContactCapacity(_MEC_LOCATION location) = 0;
};

// The device the window uses: the one set for tests, else the facade.
ContactsDevice& Device();
// Puts `device` in the facade's place (null: the facade again); the caller
// keeps it alive while set.
void SetDevice(ContactsDevice* device);

}  // namespace contacts
