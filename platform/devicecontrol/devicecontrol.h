#pragma once
// The machine's devices as a list with hardware ids and a state, and the
// changes a dial-up client makes to the phone's modem when the dial-up
// service does not see it: disable, enable, remove. Two backends:
//
//   the sysfs one (the default): the USB devices and their interfaces under
//     /sys/bus/usb/devices; disable and enable write their "authorized"
//     attribute, remove unbinds the driver. Without the right to write there
//     nothing is changed and the change fails.
//   ScriptedDeviceControl: played by tests.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmar::devicecontrol {

enum class Action { Disable, Enable, Remove };

// Whether a device's hardware-id list could be read.
enum class IdList { Read, NotAvailable, Failed };

struct Device {
  std::u16string instanceId;                // "USB\VID_1782&PID_4D00&MI_02\0123456789"
  std::vector<std::u16string> hardwareIds;  // most specific first
  IdList idList = IdList::Read;
  bool enabled = true;
};

class DeviceControl {
 public:
  virtual ~DeviceControl() = default;
  // The present devices of an enumerator ("USB"); false when the list cannot
  // be made.
  virtual bool ListDevices(const std::u16string& enumerator, std::vector<Device>& out) = 0;
  // False when the device could not be changed.
  virtual bool Change(const Device& device, Action action) = 0;
};

// The backend of this process.
std::shared_ptr<DeviceControl> Current();
// Replaces it (null: back to the sysfs backend); returns the one it replaced.
std::shared_ptr<DeviceControl> SetCurrent(std::shared_ptr<DeviceControl> control);

class SysfsDeviceControl : public DeviceControl {
 public:
  explicit SysfsDeviceControl(std::string usbDevices = "/sys/bus/usb/devices");
  bool ListDevices(const std::u16string& enumerator, std::vector<Device>& out) override;
  bool Change(const Device& device, Action action) override;

 private:
  std::string FolderOf(const std::u16string& instanceId);
  std::string root_;
};

class ScriptedDeviceControl : public DeviceControl {
 public:
  void SetDevices(std::vector<Device> devices);
  void FailList(bool fail);
  // Change answers `ok`; `onChange` runs after each change that succeeded.
  void SetChangeResult(bool ok);
  void OnChange(std::function<void(const Device&, Action)> onChange);
  // "disable USB\...", "enable ...", "remove ..." for every change asked.
  std::vector<std::string> Changes() const;
  std::vector<Device> Devices() const;

  bool ListDevices(const std::u16string& enumerator, std::vector<Device>& out) override;
  bool Change(const Device& device, Action action) override;

 private:
  mutable std::mutex lock_;
  std::vector<Device> devices_;
  bool failList_ = false;
  bool changeOk_ = true;
  std::function<void(const Device&, Action)> onChange_;
  std::vector<std::string> changes_;
};

}  // namespace velmar::devicecontrol
