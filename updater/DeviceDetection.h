#pragma once
// The driver step and finding the phone in its flashing mode: the device
// steps of the update process window (status message 7, workers 2 and 3).
//
// The phone is recognised in the registry: a driver service's "Enum" key
// lists the device instances the driver serves, and an instance is the
// phone when its USB ids are the configured ones (UpdateCfg.ini [UPDATE]
// DEVICE_VID with DEVICE_PID for its diagnostic port, EJECT_DEVICE_PID for
// its storage disk). The waits sleep on the registry's change notification
// and on the window's stop, nothing else: they have no time-out, and
// closing the window ends them at once.
#include <string>

#include "updater/UpdateProcessDlg.h"
#include "updater/link/UsbIds.h"

namespace updater {

class UsbDeviceSteps : public DeviceSteps {
 public:
  explicit UsbDeviceSteps(UpdaterContext& context) : m_context(context) {}

  bool IsDiagDeviceEnumerated() override;
  // Runs the driver folder's installer "PortPrimer_x86.exe" and waits for
  // its end, at most InstallLimitMs (the window stays responsive meanwhile).
  // Only an installer the run's checked packages brought is started.
  bool InstallUsbDriver(CUpdateProcessDlg& window, const std::u16string& driverFolder) override;
  void CheckDeviceAndFlash(CUpdateProcessDlg& window) override;
  void WaitForStorageDevice(CUpdateProcessDlg& window) override;
  void WaitForDiagDevice(CUpdateProcessDlg& window) override;
  // The window's flashing step.
  void StartUpdateFirmware(CUpdateProcessDlg& window) override;

  // Waits until the Enum key of `serviceKey` (under HKEY_LOCAL_MACHINE)
  // lists an instance matching the ids; its product id goes to `foundPid`.
  // False when the service key is missing, a read fails, the devices listed
  // do not match, the Enum key still counts none after one more change, or
  // the window stops the wait.
  bool WaitForRegisteredDevice(CUpdateProcessDlg& window, const std::u16string& eventName,
                               const std::u16string& serviceKey, const std::u16string& vidText,
                               const std::u16string& pidText, std::u16string& foundPid);
  void SwitchDeviceAndFlash(CUpdateProcessDlg& window, const std::u16string& pid);
  void FlashIfPackagesPresent(CUpdateProcessDlg& window);
  std::u16string GetDiagServiceKey() const;

  // How long the installer may run (the tests shorten it).
  int installLimitMs = 90000;

 private:
  UpdaterContext& m_context;
};

inline constexpr char16_t kDriverInstaller[] = u"PortPrimer_x86.exe";

}  // namespace updater
