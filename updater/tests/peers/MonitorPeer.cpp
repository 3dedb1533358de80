// A scripted device monitor for the updater's tests, built as PlugWatch.so
// into the tests' own peer folder. "MonitorPeer.ini" in the program folder,
// read at every call, says what it answers: [Peer] State (default 4, no
// phone), the phone's Device, Software, Firmware, Imei, Group and
// Generation, FillAll=1 for a record of 576 non-zero bytes, NoInterface=1
// for no interface. Calls are written to "MonitorPeer.log".
#include <cstring>
#include <fstream>
#include <string>

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "updater/link/UpdaterInterfaces.h"
#include "updater/link/UpdaterRecords.h"

namespace {

using namespace updater;

std::string Ini() { return velmar::ProgramFolder() + "/MonitorPeer.ini"; }

std::string Value(const char* key) {
  char buffer[256] = {0};
  GetPrivateProfileStringA("Peer", key, "", buffer, sizeof buffer, Ini().c_str());
  return buffer;
}

void Log(const std::string& line) {
  std::ofstream(velmar::ProgramFolder() + "/MonitorPeer.log", std::ios::app) << line << "\n";
}

class Monitor : public IPlugWatch {
 public:
  int32_t GetDeviceInfo(char* record, int32_t state) override {
    Log("GetDeviceInfo " + std::to_string(state));
    if (GetPrivateProfileIntA("Peer", "FillAll", 0, Ini().c_str()) == 1) {
      std::memset(record, 'A', sizeof(_UPDATER_DEVICE_INFO));
      return 0;
    }
    _UPDATER_DEVICE_INFO info{};
    SetField(info.device, Value("Device"));
    SetField(info.software, Value("Software"));
    SetField(info.firmware, Value("Firmware"));
    SetField(info.imei, Value("Imei"));
    SetField(info.group, Value("Group"));
    SetField(info.generation, Value("Generation"));
    std::memcpy(record, &info, sizeof info);
    return 0;
  }
  int32_t GetDeviceState(int32_t* state) override {
    *state = static_cast<int32_t>(GetPrivateProfileIntA("Peer", "State", DEVICE_STATE_NO_PHONE, Ini().c_str()));
    return 0;
  }
  int32_t SwitchDeviceMode(int32_t mode, const char* pid) override {
    Log("SwitchDeviceMode " + std::to_string(mode) + " " + std::string(pid ? pid : ""));
    return 0;
  }
};

}  // namespace

VELMAR_EXPORT IPlugWatch* GetPlugWatchInterface() {
  static Monitor monitor;
  if (GetPrivateProfileIntA("Peer", "NoInterface", 0, Ini().c_str()) == 1) return nullptr;
  return &monitor;
}

VELMAR_EXPORT void UnInit() { Log("UnInit"); }
