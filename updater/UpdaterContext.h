#pragma once
// What the updater's windows share. The main window owns one context; the
// confirm, choice and update process windows and the agent's event object
// read and write it. The flags are read and written from the device
// watch, the agent's threads and the update jobs, so they are atomics; every
// other member belongs to the window thread (jobs reach it through the job
// base's channel).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/core/types.h"
#include "updater/UpdaterConfig.h"
#include "updater/link/UpdaterInterfaces.h"

class CXmlWorker;

namespace updater {

struct UpdaterContext {
  UpdaterFolders folders;
  UpdaterAppConfig appConfig;
  // The main program's window when it started the updater; null alone.
  HWND mainProgram = nullptr;
  // The updater's main window: WM_UPDATER_RESULT goes there.
  HWND mainWindow = nullptr;
  IFetchEngine* agent = nullptr;
  IPlugWatch* monitor = nullptr;
  CXmlWorker* answer = nullptr;     // the agent's last answer
  CXmlWorker* selection = nullptr;  // the packages the user chose

  // Written by the device thread, the agent's threads and the workers.
  std::atomic<bool> flashing{false};
  std::atomic<bool> checkIdle{true};
  std::atomic<bool> deviceReady{false};
  std::atomic<bool> flashMode{false};
  std::atomic<int32_t> rawDeviceState{DEVICE_STATE_NO_PHONE};
  // The device watch tells the flashing mode as the monitor reports it; a
  // wait for it sleeps on `modeChanged` (under `modeLock`).
  void SetFlashMode(bool on) {
    {
      std::lock_guard<std::mutex> g(modeLock);
      flashMode = on;
    }
    modeChanged.notify_all();
  }
  std::mutex modeLock;
  std::condition_variable modeChanged;

  // Window thread only: the phone shown, the update offered.
  std::u16string currentFirmware, currentSoftware;
  std::u16string newFirmware, newSoftware;
  std::u16string packageVersion;
  std::u16string packageDevice;  // at most 31 characters
  int32_t packageSet = 0;

  bool Attached() const { return mainProgram != nullptr; }
};

// Result codes of the update process window to the main window.
inline constexpr UINT WM_UPDATE_PROGRESS = 0x0400 + 101;  // WM_USER + 101
inline constexpr UINT WM_UPDATER_RESULT = 0x0400 + 102;   // WM_USER + 102
// To the main window from itself: a check the device watch asked for waits.
inline constexpr UINT WM_UPDATER_CHECK_REQUEST = 0x0400 + 104;
// To the main window from its device watch: the phone came back in its
// flashing mode and the process window is to flash it.
inline constexpr UINT WM_UPDATER_FLASH_HANDOFF = 0x0400 + 105;
// To the main window from an update window whose window was destroyed
// while the updater goes on (another program destroyed it): it is made again.
inline constexpr UINT WM_UPDATER_WINDOW_GONE = 0x0400 + 106;

}  // namespace updater
