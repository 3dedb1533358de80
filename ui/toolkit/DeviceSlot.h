#pragma once
// DeviceSlot: the device a window's adapter hands out, which a test may
// swap for its own. One per adapter:
//   toolkit::DeviceSlot<BookmarkDevice, FacadeDevice> g_device;
//   BookmarkDevice& Device() { return g_device.Get(); }
//   void SetDevice(BookmarkDevice* device) { g_device.Set(device); }
// It knows nothing of the device layer: the applications adapter, which
// reaches the phone's transport rather than the facade, uses it too.
#include <atomic>

namespace toolkit {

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

}  // namespace toolkit
