#pragma once
// The phone's USB modes, as the online updater's device detection sees them:
// its normal mode (an adb device), its storage mode (its installer disk: an
// instance under the USB storage driver's Enum key) and its diagnostic mode
// (its flashing port: an instance under the diagnostic driver's Enum key,
// whose "PortName" is a pseudo-terminal of the simulator). The instances
// are written into the registry file of the program folder, the way the
// machine's own devices show there, and removed when the mode is left.
//
// The device monitor asks over a control port on the loopback address, one
// line per request and one line per answer (docs/phone-protocol.md, "USB
// modes"): "state", "info", "switch PID".
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace phonesim {

// The phone's ids and the diagnostic driver's service key, as the program
// folder's UpdateCfg.ini ([UPDATE] DEVICE_VID, DEVICE_PID, EJECT_DEVICE_PID:
// the first id of each list) and App.Config.ini ([BI_DEV_SECTION]
// BI_DEV_DIAG_SERVICE) name them.
struct UsbIds {
  std::string vid = "1782";
  std::string diagPid = "4D00";
  std::string storagePid = "4D01";
  std::string diagService = "SYSTEM\\CurrentControlSet\\Services\\QEVusbser6k";
};
UsbIds ReadUsbIds(const std::string& programFolder);

enum class UsbMode { None, Normal, Storage, Diag };
const char* UsbModeName(UsbMode mode);
bool ParseUsbMode(const std::string& name, UsbMode& mode);

class UsbModes {
 public:
  // What the phone tells about itself: model, software and firmware
  // versions, device id.
  using InfoSource = std::function<std::vector<std::string>()>;
  explicit UsbModes(InfoSource info);
  ~UsbModes();

  // From now on the modes show in the registry (the service keys are made).
  void Enable(const UsbIds& ids);
  bool Enabled() const;
  UsbMode Mode() const;
  // False before Enable, or when the diagnostic port cannot be opened.
  bool SetMode(UsbMode mode);
  // The terminal side of the diagnostic port ("" outside the diagnostic mode)
  // and the simulator's side of it (-1 then).
  std::string DiagPort() const;
  int DiagMasterFd() const;
  // The monitor's switch out of the storage mode: only in the storage mode
  // and for its product id (any case).
  bool Switch(const std::string& pid);
  // How many switches the monitor asked for.
  int SwitchRequests() const;

  // The flashing exchange on the diagnostic port (docs/phone-protocol.md,
  // "Flashing"): -1 flashes every step, a code 0 to 255 fails the run at
  // step kFailStep with that code.
  static constexpr int kFailStep = 15;
  void SetFlashOutcome(int code) { outcome_ = code; }
  // Steps flashed so far and whole runs ended well.
  int StepsFlashed() const { return steps_; }
  int RunsFlashed() const { return runs_; }

  // The control port on 127.0.0.1 (0: a free one); the port or -1.
  int ListenControl(uint16_t port = 0);
  // One request line, its answer line (without the line end).
  std::string Answer(const std::string& request);
  void Stop();

  // The instance ids written for each mode.
  std::string StorageInstance() const;
  std::string DiagInstance() const;

 private:
  void Leave(UsbMode mode);
  bool Enter(UsbMode mode);
  void Serve(int fd);
  void FlashLoop(int master, int wake);

  InfoSource info_;
  mutable std::mutex lock_;
  bool enabled_ = false;
  UsbIds ids_;
  UsbMode mode_ = UsbMode::Normal;
  int master_ = -1, slave_ = -1;
  std::string port_;
  int flashWake_[2] = {-1, -1};
  std::thread flasher_;
  std::atomic<int> outcome_{-1}, steps_{0}, runs_{0};
  int switches_ = 0;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  std::thread acceptor_;
};

}  // namespace phonesim
