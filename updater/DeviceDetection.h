#pragma once
// The driver step and finding the phone in its flashing mode: the device
// steps of the update process model (the device phase, its driver job and
// workers 2 and 3).
//
// The phone is recognised in the registry: a driver service's "Enum" key
// lists the device instances the driver serves, and an instance is the
// phone when its USB ids are the configured ones (UpdateCfg.ini [UPDATE]
// DEVICE_VID with DEVICE_PID for its diagnostic port, EJECT_DEVICE_PID for
// its storage disk). The waits sleep on the registry's change notification
// and on the model's stop, nothing else: they have no time-out, and
// stopping the model's jobs (the window closing) ends them at once.
#include <atomic>
#include <functional>
#include <string>

#include "updater/UpdateProcess.h"
#include "updater/link/UsbIds.h"

namespace updater {

class UsbDeviceSteps : public DeviceSteps {
 public:
  explicit UsbDeviceSteps(UpdaterContext& context) : m_context(context) {}

  bool IsDiagDeviceEnumerated() override;
  // Runs the driver folder's installer "PortPrimer_x86.exe" and waits for
  // its end, at most installLimitMs (on the driver job's thread).
  // Only an installer the run's checked packages brought is started.
  bool InstallUsbDriver(UpdateProcess& process, const std::u16string& driverFolder) override;
  void CheckDeviceAndFlash(UpdateProcess& process) override;
  void WaitForStorageDevice(UpdateProcess& process) override;
  void WaitForDiagDevice(UpdateProcess& process) override;
  // The model's flashing step.
  void StartUpdateFirmware(UpdateProcess& process) override;

  // Waits until the Enum key of `serviceKey` (under HKEY_LOCAL_MACHINE)
  // lists an instance matching the ids; its product id goes to `foundPid`.
  // False when the service key is missing, a read fails, the devices listed
  // do not match, the Enum key still counts none after one more change, or
  // the model stops the wait. While none is there the window says
  // `waitingKey`'s text: what the run waits for.
  bool WaitForRegisteredDevice(UpdateProcess& process, const std::u16string& eventName,
                               const std::u16string& serviceKey, const std::u16string& vidText,
                               const std::u16string& pidText, std::u16string& foundPid,
                               const char16_t* waitingKey = u"UPDATER_NOTFOUND_DEVICE_STR");
  void SwitchDeviceAndFlash(UpdateProcess& process, const std::u16string& pid);
  void FlashIfPackagesPresent(UpdateProcess& process);
  std::u16string GetDiagServiceKey() const;

  // How long the installer may run (the tests shorten it).
  int installLimitMs = 90000;
  // For the tests: runs on the job's thread the moment a wait found the
  // phone, before anything is done with it.
  std::function<void(UpdateProcess&)> phoneFound;
  // How often the waits have looked for the phone (each change that wakes
  // one makes it look again); the wait itself is listed once.
  int Looks() const { return m_looks.load(); }

 private:
  UpdaterContext& m_context;
  std::atomic<int> m_looks{0};
};

inline constexpr char16_t kDriverInstaller[] = u"PortPrimer_x86.exe";

}  // namespace updater
