// PlugWatch: the device monitor the updater loads by name. It asks the
// suite's adb client ([ADB_SECTION] of App.Config.ini; argument vectors,
// never a shell) which phone is attached: a phone listed as "device" is a
// phone in its normal mode, no such phone is state 4. The phone's record
// holds its model, software version, baseband (the firmware the update
// replaces) and the device id the phone-side server answers from.
// The flashing modes (states 1 and 3) are found by the driver step's
// monitor, not here.
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>

#include "platform/core/module.h"
#include "platform/jobrunner/AdbRunner.h"
#include "updater/link/UpdaterInterfaces.h"
#include "updater/link/UpdaterRecords.h"

namespace {

using namespace updater;

constexpr int kAdbWaitMs = 10000;

// The first line of an answer, without its line end and outer blanks.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  const size_t start = line.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : line.substr(start);
}

class Monitor : public IPlugWatch {
 public:
  int32_t GetDeviceInfo(char* record, int32_t) override {
    if (!record) return -1;
    _UPDATER_DEVICE_INFO info{};
    std::string serial;
    {
      std::lock_guard<std::mutex> g(lock_);
      serial = serial_;
    }
    if (!serial.empty()) {
      const jobrunner::AdbSettings adb = jobrunner::ReadAdbSettings();
      auto shell = [&](const std::vector<std::string>& command) {
        std::vector<std::string> args{"shell"};
        args.insert(args.end(), command.begin(), command.end());
        const jobrunner::ProcessResult r = jobrunner::RunAdb(adb, serial, args, kAdbWaitMs);
        return r.started && !r.timedOut && r.exitCode == 0 ? FirstLine(r.out) : std::string();
      };
      SetField(info.device, shell({"getprop", "ro.product.model"}));
      SetField(info.software, shell({"getprop", "ro.build.software_version"}));
      SetField(info.firmware, shell({"getprop", "gsm.version.baseband"}));
      SetField(info.imei, shell({"cat", "/data/oma/did"}));
    }
    std::memcpy(record, &info, sizeof info);
    return 0;
  }

  int32_t GetDeviceState(int32_t* state) override {
    if (!state) return -1;
    const jobrunner::ProcessResult r = jobrunner::RunAdb(jobrunner::ReadAdbSettings(), "", {"devices"}, kAdbWaitMs);
    std::string serial;
    if (r.started && !r.timedOut && r.exitCode == 0) {
      std::istringstream lines(r.out);
      std::string line;
      while (serial.empty() && std::getline(lines, line)) {
        // "<serial>\t<state>" after the heading.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        if (FirstLine(line.substr(tab + 1)) == "device") serial = line.substr(0, tab);
      }
    }
    {
      std::lock_guard<std::mutex> g(lock_);
      serial_ = serial;
    }
    *state = serial.empty() ? DEVICE_STATE_NO_PHONE : DEVICE_STATE_NORMAL;
    return 0;
  }

  int32_t SwitchDeviceMode(int32_t, const char*) override { return 0; }

 private:
  std::mutex lock_;
  std::string serial_;  // the phone of the last poll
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
