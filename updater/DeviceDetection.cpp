// The driver step and the waits for the phone (see DeviceDetection.h).
#include "updater/DeviceDetection.h"

#include <filesystem>

#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "updater/TraceLog.h"
#include "updater/link/UpdateSettings.h"
#include "updater/link/UsbIds.h"
#include "updater/UpdateServices.h"

namespace updater {

namespace {

// A count or a text value of an open key; false when it cannot be read.
bool ReadCount(HKEY key, DWORD& count) {
  DWORD size = sizeof count, type = 0;
  return RegQueryValueExW(key, u"Count", nullptr, &type, reinterpret_cast<LPBYTE>(&count), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof count;
}

bool ReadText(HKEY key, const std::u16string& name, std::u16string& text) {
  WCHAR buffer[260] = {};
  DWORD size = sizeof buffer - sizeof(WCHAR), type = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  text = buffer;
  return true;
}

// Sleeps until the key (or a subkey) changes after this call, or the model
// stops its jobs. True on a change.
class ChangeWait {
 public:
  ChangeWait(HKEY key, const std::u16string& eventName) : key_(key), name_(eventName) {}
  ~ChangeWait() { Disarm(); }
  // Changes from now on are taken.
  bool Arm() {
    Disarm();
    event_ = CreateEventW(nullptr, FALSE, FALSE, name_.c_str());
    return event_ && RegNotifyChangeKeyValue(key_, TRUE, REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_NAME, event_,
                                             TRUE) == ERROR_SUCCESS;
  }
  bool Wait(UpdateProcess& process) {
    if (!event_) return false;
    const HANDLE handles[2] = {event_, process.StopEvent()};
    const DWORD result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    return result == WAIT_OBJECT_0 && !process.StopRequested();
  }

 private:
  void Disarm() {
    // A watch armed earlier signals an event that is closed by then.
    if (event_) CloseHandle(event_);
    event_ = nullptr;
  }
  HKEY key_;
  std::u16string name_;
  HANDLE event_ = nullptr;
};

}  // namespace

std::u16string UsbDeviceSteps::GetDiagServiceKey() const { return ReadUpdaterAppConfig(AppConfigPath()).diagService; }

bool UsbDeviceSteps::IsDiagDeviceEnumerated() {
  HKEY service = nullptr, list = nullptr;
  bool listed = false;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, GetDiagServiceKey().c_str(), 0, KEY_READ, &service) == ERROR_SUCCESS) {
    DWORD count = 0;
    if (RegOpenKeyExW(service, u"Enum", 0, KEY_READ, &list) == ERROR_SUCCESS) {
      listed = ReadCount(list, count) && count != 0;
      RegCloseKey(list);
    }
    RegCloseKey(service);
  }
  return listed;
}

bool UsbDeviceSteps::InstallUsbDriver(UpdateProcess& process, const std::u16string& driverFolder) {
  process.ReportStep(process.Text(u"UPDATER_DRIVERINSTALLING_STR"));
  // Downloaded code runs only when the packages it came in passed their MD5
  // check in this run, from their unpack folder, by its full path.
  if (!process.PackagesVerified() || driverFolder.rfind(process.UnpackFolder(), 0) != 0) {
    UPDATER_TRACE(u"No driver installer of checked packages");
    return false;
  }
  const std::string installer = velmar::Utf16ToUtf8(driverFolder + u"/" + kDriverInstaller);
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(installer, error))) {
    UPDATER_TRACE(u"The driver installer is missing");
    return false;
  }
  const pid_t pid = velmar::launch::Start({installer, "Preinstall_f"}, velmar::Utf16ToUtf8(driverFolder),
                                          velmar::launch::Output::Discarded);
  if (pid < 0) {
    UPDATER_TRACE(u"The driver installer cannot be started");
    return false;
  }
  // The driver job waits here; closing the window ends the wait.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(installLimitMs);
  while (true) {
    if (velmar::launch::WaitForChild(pid, 50) != -1 || !velmar::launch::ChildRunning(pid)) return true;
    if (GetTickCount64() >= end || process.StopRequested()) break;
  }
  // It may still finish its work; it is not stopped.
  if (process.StopRequested())
    UPDATER_TRACE(u"The run was cancelled: the driver installer is left running to end by itself");
  else
    UPDATER_TRACE(u"The driver installer did not end in time");
  return false;
}

void UsbDeviceSteps::CheckDeviceAndFlash(UpdateProcess& process) {
  const bool flashMode = m_context.flashMode;
  if (!flashMode) process.ReportWaiting(process.Text(u"UPDATER_NOTFOUND_DEVICE_STR"));
  // The model's data and its jobs are its own thread's.
  process.GoOnWithPhone(flashMode);
}

bool UsbDeviceSteps::WaitForRegisteredDevice(UpdateProcess& process, const std::u16string& eventName,
                                             const std::u16string& serviceKey, const std::u16string& vidText,
                                             const std::u16string& pidText, std::u16string& foundPid,
                                             const char16_t* waitingKey) {
  HKEY service = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, serviceKey.c_str(), 0, KEY_READ, &service) != ERROR_SUCCESS) {
    UPDATER_TRACE(u"No service key %s", serviceKey);
    return false;
  }
  bool found = false;
  HKEY list = nullptr;
  {
    ChangeWait change(service, eventName);
    // The wait is listed once, however often it looks again.
    auto noDevice = [&] {
      process.SetProgress(0);
      process.ReportWaiting(process.Text(waitingKey));
      ++m_looks;
    };
    // Armed before each look, so a change between the look and the wait
    // is not missed.
    // An Enum key whose count cannot be read yet is one its driver is still
    // writing: like a missing one, it is looked at again after the next
    // change (a phone would be missed otherwise).
    DWORD count = 0;
    bool ok = change.Arm();
    while (ok) {
      if (RegOpenKeyExW(service, u"Enum", 0, KEY_READ, &list) == ERROR_SUCCESS) {
        if (ReadCount(list, count)) break;
        RegCloseKey(list);
        list = nullptr;
      }
      noDevice();
      ok = change.Wait(process) && change.Arm();
    }
    if (ok && count == 0) {
      noDevice();
      ok = change.Wait(process) && ReadCount(list, count) && count != 0;
    }
    for (DWORD i = 0; ok && !found && i < count; ++i) {
      std::u16string instance;
      if (!ReadText(list, velmar::Utf8ToUtf16(std::to_string(i)), instance)) continue;
      if (MatchUsbIds(instance, vidText, pidText)) {
        foundPid = ExtractUsbId(instance, u"pid");
        found = true;
      }
    }
  }
  if (list) RegCloseKey(list);
  RegCloseKey(service);
  if (found) UPDATER_TRACE(u"Found the phone under %s", serviceKey);
  else UPDATER_TRACE(u"The phone is not under %s", serviceKey);
  return found;
}

void UsbDeviceSteps::WaitForDiagDevice(UpdateProcess& process) {
  const UpdateSettings settings = ReadUpdateSettings(m_context.folders.settingsFile);
  std::u16string pid;
  if (!WaitForRegisteredDevice(process, u"RegDiagEventDev", GetDiagServiceKey(), settings.deviceVid,
                               settings.devicePid, pid))
    return;
  if (phoneFound) phoneFound(process);
  if (process.StopRequested()) return;
  process.ReportStep(std::u16string());
  FlashIfPackagesPresent(process);
}

void UsbDeviceSteps::WaitForStorageDevice(UpdateProcess& process) {
  const UpdateSettings settings = ReadUpdateSettings(m_context.folders.settingsFile);
  std::u16string pid;
  // The phone is connected by now (in its normal mode, or it has just been
  // flashed): what is awaited is its storage mode.
  if (!WaitForRegisteredDevice(process, u"RegEJectDiskEventDev", kStorageServiceKey, settings.deviceVid,
                               settings.ejectDevicePid, pid, u"UPDATER_WAIT_STORAGE_MODE_STR"))
    return;
  if (phoneFound) phoneFound(process);
  if (process.StopRequested()) return;
  process.ReportStep(std::u16string());
  SwitchDeviceAndFlash(process, pid);
}

void UsbDeviceSteps::SwitchDeviceAndFlash(UpdateProcess& process, const std::u16string& pid) {
  if (!m_context.flashMode) {
    // Asked under the lock the run's end is written under: a run ended as
    // its phone was found never has the phone switched.
    if (!process.UnlessStopped([&] { DeviceMonitor(m_context).SwitchToFlashing(pid); })) {
      UPDATER_TRACE(u"The run has ended: the phone is not switched");
      return;
    }
    process.PhoneSwitched();
    // The device watch sets the flag once the monitor sees the phone in its
    // flashing mode, and wakes this wait.
    if (!process.WaitForFlashMode()) return;
  }
  m_context.rawDeviceState = DEVICE_STATE_FLASH_READY;
  CheckDeviceAndFlash(process);
}

void UsbDeviceSteps::FlashIfPackagesPresent(UpdateProcess& process) {
  const std::u16string& download = m_context.folders.download;
  auto present = [&](const std::u16string& name) {
    return !name.empty() && velmar::FileExists(velmar::Utf16ToUtf8(download + name));
  };
  if (!present(process.FirmwarePackage()) && !present(process.EfsPackage())) return;
  // A run that has ended brings no window back (the flashing's own start
  // looks again, under the run's lock).
  if (process.StopRequested()) return;
  process.BringUp();
  StartUpdateFirmware(process);
}

void UsbDeviceSteps::StartUpdateFirmware(UpdateProcess& process) { process.StartUpdateFirmware(); }

}  // namespace updater
