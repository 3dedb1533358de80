#pragma once
// The main window's two jobs without the window: the device watch and the
// heartbeat. Neither touches a window object: the watch hands what it found
// to the window's thread through its job's channel (JobContext::Report);
// the heartbeat only sends its notice to the main program and posts the
// updater's window WM_CLOSE when the main program is gone.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/core/types.h"
#include "ui/toolkit/Job.h"
#include "updater/UpdaterContext.h"
#include "updater/link/UpdaterRecords.h"

namespace updater {

// The device watch: asks the device monitor at once, then each time the
// monitor tells that the machine's phones may have changed (a monitor that
// cannot tell is asked every `periodMs`).
class DeviceWatch {
 public:
  // What the shown status is: 1 ready, 2 not ready, kShownFlashMode ready in
  // its flashing mode.
  static constexpr int kShownFlashMode = 3;
  // Each runs on the window's thread.
  struct Events {
    std::function<void(int shown)> status;  // the status label changed
    // A phone became ready and the monitor gave its record (with an IMEI).
    std::function<void(const _UPDATER_DEVICE_INFO& record)> arrived;
    std::function<void()> left;                     // the phone went
    std::function<void(int32_t state)> modeChanged;  // any change of the raw state
  };

  explicit DeviceWatch(UpdaterContext& context) : m_context(context) {}
  ~DeviceWatch() { Stop(); }
  // On the window's thread.
  void Start(Events events, int periodMs);
  void Stop();
  // The status last handed over (2 at first).
  int ShownLabel() const { return m_shownLabel.load(); }

 private:
  void Run(toolkit::JobContext& job);
  // A change between ready and not ready.
  void ReadyChanged(int32_t state, toolkit::JobContext& job);

  UpdaterContext& m_context;
  Events m_events;
  int m_periodMs = 3000;
  std::atomic<bool> m_run{false};
  // The monitor told a change not asked about yet (under m_lock).
  bool m_changed = false;
  std::mutex m_lock;
  std::condition_variable m_wake;
  // The job's thread writes them; the window's reads the label.
  int m_shownStatus = 2;
  std::atomic<int> m_shownLabel{2};
  bool m_infoShown = false;
  toolkit::Job m_job;
};

// The heartbeat: the notice once at the start, then, when the main program's
// process can be watched, a sleep on its end and the notice once more; else
// the notice every `periodMs`. No answer within `timeoutMs` (or 0) posts
// `self` WM_CLOSE.
class Heartbeat {
 public:
  ~Heartbeat() { Stop(); }
  // On the window's thread.
  void Start(HWND self, HWND mainProgram, DWORD mainProcess, int periodMs, int timeoutMs);
  void Stop();
  bool Running() const { return m_run.load(); }

 private:
  void Run(HWND self, HWND mainProgram, DWORD mainProcess, int periodMs, int timeoutMs);

  std::atomic<bool> m_run{false};
  std::mutex m_lock;
  std::condition_variable m_wake;
  // Set when it is to stop: it ends the wait on the main program's process.
  HANDLE m_stop = nullptr;
  toolkit::Job m_job;
};

// The notice sent and waited for at most `timeoutMs`; 0 when the window is
// gone or did not answer in time.
LRESULT SendNotice(HWND to, HWND from, int32_t command, int32_t value, int timeoutMs);

}  // namespace updater
