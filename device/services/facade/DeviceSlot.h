#pragma once
// DeviceSlot: the device a window's adapter hands out, which a test may
// swap for its own. One per adapter:
//   facade::DeviceSlot<BookmarkDevice, FacadeDevice> g_device;
//   BookmarkDevice& Device() { return g_device.Get(); }
//   void SetDevice(BookmarkDevice* device) { g_device.Set(device); }
// Needs nothing of the facade: an adapter of another library of the device
// layer uses it too.
#include <atomic>

namespace facade {

template <class Interface, class Real>
class DeviceSlot {
 public:
  // The device set for tests, else the suite's own (made at first use).
  Interface& Get() {
    if (Interface* set = set_.load()) return *set;
    static Real real;
    return real;
  }
  // Puts `device` in the suite's place (null: the suite's own again); the
  // caller keeps it alive while set.
  void Set(Interface* device) { set_.store(device); }

 private:
  std::atomic<Interface*> set_{nullptr};
};

}  // namespace facade
