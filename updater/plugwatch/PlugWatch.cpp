// PlugWatch: the device monitor the updater loads by name. Finding phones is
// not built yet: it reports that no phone is attached.
#include <cstring>
#include <type_traits>

#include "platform/core/module.h"
#include "updater/link/UpdaterInterfaces.h"
#include "updater/link/UpdaterRecords.h"

namespace {

using namespace updater;

class Monitor : public IPlugWatch {
 public:
  int32_t GetDeviceInfo(char* record, int32_t) override {
    if (record) std::memset(record, 0, sizeof(_UPDATER_DEVICE_INFO));
    return 0;
  }
  int32_t GetDeviceState(int32_t* state) override {
    if (state) *state = DEVICE_STATE_NO_PHONE;
    return 0;
  }
  int32_t SwitchDeviceMode(int32_t, const char*) override { return 0; }
};

Monitor& TheMonitor() {
  static Monitor monitor;
  return monitor;
}

}  // namespace

VELMAR_EXPORT IPlugWatch* GetPlugWatchInterface() { return &TheMonitor(); }

VELMAR_EXPORT void UnInit() {}

static_assert(std::is_same_v<decltype(&GetPlugWatchInterface), PFN_GetPlugWatchInterface>);
static_assert(std::is_same_v<decltype(&UnInit), PFN_UnInit>);

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(ORDINAL_UNINIT, UnInit), VELMAR_ORDINAL(ORDINAL_GET_INTERFACE, GetPlugWatchInterface));
