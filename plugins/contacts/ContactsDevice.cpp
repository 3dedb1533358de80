#include "plugins/contacts/ContactsDevice.h"

#include <atomic>
#include <memory>

#include "device/services/facade/DeviceFacade.h"
#include "device/types/FieldSizes.h"

namespace contacts {

namespace {

// The facade as the main program has loaded it. A facade that is missing
// (or lacks an ordinal) answers as a device layer that was never started.
class FacadeDevice final : public ContactsDevice {
  using O = DeviceFacadeOrdinal;

 public:
  std::vector<_MEC_GROUP> ReadGroups(_MEC_LOCATION location) override {
    std::vector<_MEC_GROUP> groups;
    _MEC_GROUP group{};
    group.eLocation = location;
    for (_MEC_ERROR r = facade_.Call<O::MEC_GetFirstGroup>(MEC_ERROR_NOT_STARTED, &group); r == MEC_ERROR_SUCCESS;
         r = facade_.Call<O::MEC_GetNextGroup>(MEC_ERROR_NOT_STARTED, &group)) {
      groups.push_back(group);
      group = _MEC_GROUP{};
      group.eLocation = location;
    }
    return groups;
  }

  int GetContactCount(_MEC_LOCATION location) override {
    return facade_.Call<O::MEC_GetContactCount>(0, location);
  }

  uint32_t ContactCapacity(_MEC_LOCATION location) override {
    auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
    sizes->uSize = sizeof(_MEC_FIELD_SIZES);
    sizes->eLocation = location;
    facade_.Call<O::MEC_GetFieldSizes>(MEC_ERROR_NOT_STARTED, sizes.get());
    return sizes->uContactCapacity;
  }

 private:
  facade::Binder facade_;
};

std::atomic<ContactsDevice*> g_override{nullptr};

}  // namespace

ContactsDevice& Device() {
  if (ContactsDevice* d = g_override.load()) return *d;
  static FacadeDevice facade;
  return facade;
}

void SetDevice(ContactsDevice* device) { g_override.store(device); }

}  // namespace contacts
