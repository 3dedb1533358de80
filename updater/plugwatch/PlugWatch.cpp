// PlugWatch: the device monitor the updater loads by name. Two sources:
//
// The machine. The phone in its flashing mode (state 3 at the first answer
// that finds it there, state 1 while it stays) is a device the
// diagnostic driver's Enum key lists with the configured ids (UpdateCfg.ini
// [UPDATE] DEVICE_VID and DEVICE_PID; App.Config.ini [BI_DEV_SECTION]
// BI_DEV_DIAG_SERVICE); in its normal mode (state 2) a phone the suite's adb
// client lists as "device" ([ADB_SECTION]; argument vectors, never a shell);
// in its storage mode (state 2 too) a disk of the USB storage driver with
// DEVICE_VID and EJECT_DEVICE_PID. Anything else is state 4. The phone's
// record holds its model, software version, baseband (the firmware the
// update replaces) and the device id the phone-side server answers from,
// read over adb. The switch out of the storage mode ejects that disk with
// the eject program (VELMAR_EJECT names another; argument vectors).
//
// The simulated phone, when VELMAR_PHONESIM_USB names the port of
// phonesim's USB control port on 127.0.0.1: its mode, its record and the
// switch come from there (docs/phone-protocol.md, "USB modes").
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>

#include "platform/core/launch.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/utf.h"
#include "platform/core/winsock.h"
#include "platform/jobrunner/AdbRunner.h"
#include "platform/jobrunner/DeviceChanges.h"
#include "updater/link/UpdateSettings.h"
#include "updater/link/UpdaterInterfaces.h"
#include "updater/link/UpdaterRecords.h"
#include "updater/link/UsbIds.h"

namespace {

using namespace updater;

constexpr int kAdbWaitMs = 10000;
constexpr int kSimulatorWaitMs = 5000;
constexpr int kEjectWaitMs = 30000;

// The simulated phone's control port, or 0 when the machine is asked.
int SimulatorPort() {
  const char* text = std::getenv("VELMAR_PHONESIM_USB");
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  return *end == 0 && port > 0 && port < 65536 ? static_cast<int>(port) : 0;
}

// One request to the simulated phone and its answer line ("" when none came).
std::string AskSimulator(int port, const std::string& request) {
  return velmar::winsock::AskLoopbackLine(port, request, kSimulatorWaitMs);
}

// The phone's ids and its diagnostic driver, read at every call.
struct PhoneIds {
  std::u16string vid, diagPid, storagePid, diagService;
};
PhoneIds ReadPhoneIds() {
  const UpdateSettings settings = ReadUpdateSettings(UpdateSettingsPath());
  const std::u16string app = velmar::Utf8ToUtf16(velmar::ProgramFolder() + "/App.Config.ini");
  std::u16string service = velmar::ini::ReadString(app, u"BI_DEV_SECTION", u"BI_DEV_DIAG_SERVICE");
  if (service.empty()) service = kDefaultDiagService;
  return {settings.deviceVid, settings.devicePid, settings.ejectDevicePid, service};
}

bool Listed(const std::u16string& service, const std::u16string& vid, const std::u16string& pid) {
  for (const std::u16string& instance : ListedInstances(service))
    if (MatchUsbIds(instance, vid, pid)) return true;
  return false;
}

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
    if (const int port = SimulatorPort()) {
      // "info<TAB>model<TAB>software<TAB>firmware<TAB>device id"
      std::istringstream answer(AskSimulator(port, "info"));
      std::string word, model, software, firmware, imei;
      if (std::getline(answer, word, '\t') && word == "info") {
        std::getline(answer, model, '\t');
        std::getline(answer, software, '\t');
        std::getline(answer, firmware, '\t');
        std::getline(answer, imei, '\t');
        SetField(info.device, model);
        SetField(info.software, software);
        SetField(info.firmware, firmware);
        SetField(info.imei, imei);
      }
      std::memcpy(record, &info, sizeof info);
      return 0;
    }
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
    *state = Arrived(CurrentState());
    return 0;
  }

  // The state as the machine (or the simulated phone) shows it now, with the
  // flashing mode as DEVICE_STATE_FLASH_READY.
  int32_t CurrentState() {
    if (const int port = SimulatorPort()) {
      const std::string answer = AskSimulator(port, "state");
      return answer == "state diag"                                    ? DEVICE_STATE_FLASH_READY
             : answer == "state normal" || answer == "state storage" ? DEVICE_STATE_NORMAL
                                                                       : DEVICE_STATE_NO_PHONE;
    }
    const PhoneIds ids = ReadPhoneIds();
    if (Listed(ids.diagService, ids.vid, ids.diagPid)) {
      std::lock_guard<std::mutex> g(lock_);
      serial_.clear();
      return DEVICE_STATE_FLASH_READY;
    }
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
      // The server may have started since the watch last looked for it.
      if (changes_ && r.started && !r.timedOut && r.exitCode == 0) changes_->Rearm();
    }
    if (!serial.empty() || Listed(kStorageServiceKey, ids.vid, ids.storagePid)) return DEVICE_STATE_NORMAL;
    return DEVICE_STATE_NO_PHONE;
  }

  // A phone that has just come up in its flashing mode (the last answer
  // found it in no other mode, or found none) is DEVICE_STATE_FLASH_START:
  // the updater hands a run that waits for it over to the flashing. While
  // it stays there it is DEVICE_STATE_FLASH_READY.
  int32_t Arrived(int32_t state) {
    std::lock_guard<std::mutex> g(lock_);
    const bool wasFlashing = lastWasFlashing_;
    lastWasFlashing_ = state == DEVICE_STATE_FLASH_READY;
    return lastWasFlashing_ && !wasFlashing ? DEVICE_STATE_FLASH_START : state;
  }

  int32_t WatchChanges(void (*changed)(void* context), void* context) override {
    std::unique_ptr<jobrunner::DeviceChanges> old;
    {
      std::lock_guard<std::mutex> g(lock_);
      old = std::move(changes_);
    }
    old.reset();  // joined outside the lock: its callback may be asking
    // The simulated phone tells no changes: it is asked every period.
    if (!changed || SimulatorPort()) return changed ? -1 : 0;
    auto watch = std::make_unique<jobrunner::DeviceChanges>(jobrunner::ReadAdbSettings().serverPort,
                                                            [changed, context] { changed(context); });
    if (!watch->Watching()) return -1;
    std::lock_guard<std::mutex> g(lock_);
    changes_ = std::move(watch);
    return 0;
  }

  void Stop() { WatchChanges(nullptr, nullptr); }

  // Mode 1: the phone leaves its storage mode for its flashing mode.
  int32_t SwitchDeviceMode(int32_t mode, const char* pid) override {
    if (mode != 1 || !pid) return -1;
    if (const int port = SimulatorPort()) return AskSimulator(port, "switch " + std::string(pid)) == "ok" ? 0 : -1;
    // The phone's disk, found by its ids, is ejected: the phone takes that
    // as its cue to come back in its flashing mode.
    const PhoneIds ids = ReadPhoneIds();
    const std::u16string wanted = velmar::Utf8ToUtf16(pid);
    const char* program = std::getenv("VELMAR_EJECT");
    int32_t result = -1;
    for (const auto& disk : velmar::registry::UsbStorageDevices()) {
      if (!MatchUsbIds(velmar::Utf8ToUtf16(disk.instancePath), ids.vid, wanted)) continue;
      for (const std::string& device : disk.blockDevices) {
        const pid_t child = velmar::launch::Start({program && *program ? program : "eject", device}, {},
                                                  velmar::launch::Output::Discarded);
        const int status = child < 0 ? -1 : velmar::launch::WaitForChild(child, kEjectWaitMs);
        if (status != -1 && velmar::launch::ExitCodeOf(status) == 0) result = 0;
      }
    }
    return result;
  }

 private:
  std::mutex lock_;
  std::string serial_;  // the phone of the last poll
  bool lastWasFlashing_ = false;
  std::unique_ptr<jobrunner::DeviceChanges> changes_;
};

Monitor& TheMonitor() {
  static Monitor monitor;
  return monitor;
}

}  // namespace

VELMAR_EXPORT IPlugWatch* GetPlugWatchInterface() { return &TheMonitor(); }

VELMAR_EXPORT void UnInit() { TheMonitor().Stop(); }

static_assert(std::is_same_v<decltype(&GetPlugWatchInterface), PFN_GetPlugWatchInterface>);
static_assert(std::is_same_v<decltype(&UnInit), PFN_UnInit>);

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(ORDINAL_UNINIT, UnInit), VELMAR_ORDINAL(ORDINAL_GET_INTERFACE, GetPlugWatchInterface));
