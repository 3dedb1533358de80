#pragma once
// AppsDevice: the phone as the applications window asks it, in value types:
// copy a phone file to the PC, the details of one apk file, install a
// package file, uninstall a package. The suite's adapter (AppsDevice.cpp)
// binds PhoneTransport by name and ordinal (the library the main program
// runs, so the same link to the phone); tests put a device of their own in
// its place.
#include <cstdint>
#include <string>

#include "device/types/MecTypes.h"

namespace apps {

// What the phone tells of one apk file.
struct ApkDetails {
  int32_t size = 0;
  std::u16string date;    // "YYYY-MM-DD"
  std::u16string detail;  // the text after the date (its time)
};

class AppsDevice {
 public:
  virtual ~AppsDevice() = default;
  // Copies the phone file to the PC path. MEC_ERROR_SUCCESS, or why not
  // (MEC_ERROR_NOT_STARTED without the transport).
  virtual _MEC_ERROR PullFile(const std::u16string& phonePath, const std::u16string& pcPath) = 0;
  // The details of the phone file `path`; the first file when the phone
  // names several.
  virtual _MEC_ERROR QueryDetails(const std::u16string& path, ApkDetails& details) = 0;
  // Installs the package file on the PC; success only when the phone said so.
  virtual _MEC_ERROR Install(const std::u16string& pcPath) = 0;
  virtual _MEC_ERROR Uninstall(const std::u16string& packageName) = 0;
};

// The device the window uses: the one set for tests, else the transport.
AppsDevice& Device();
// Puts `device` in the transport's place (null: the transport again); the
// caller keeps it alive while set.
void SetDevice(AppsDevice* device);

// The details record of the transport: 440 bytes of 40-byte 8-bit fields,
// of which field 3 is the size, 4 the date and 5 the time.
inline constexpr size_t kDetailsRecordSize = 440;
inline constexpr size_t kDetailsFieldSize = 40;
// The details of one record as the transport filled it.
ApkDetails DetailsFromRecord(const char* record);

}  // namespace apps
