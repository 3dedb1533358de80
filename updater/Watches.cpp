// The device watch and the heartbeat (see Watches.h).
#include "updater/Watches.h"

#include <utility>

#include "platform/core/sync.h"
#include "platform/window/window.h"
#include "updater/TraceLog.h"
#include "updater/UpdateServices.h"

namespace updater {

// ---------------------------------------------------------------------------
// The device watch

void DeviceWatch::Start(Events events, int periodMs) {
  if (m_job.Running()) return;
  m_events = std::move(events);
  m_periodMs = periodMs;
  m_run = true;
  // Its end tells nothing, but gives the job the channel its reports take.
  m_job.OnEnd([](const toolkit::JobResult&) {});
  m_job.Start([this](toolkit::JobContext& job) {
    Run(job);
    return MEC_ERROR_SUCCESS;
  });
}

void DeviceWatch::Stop() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_run = false;
  }
  m_wake.notify_all();
  m_job.Stop();
}

void DeviceWatch::Run(toolkit::JobContext& job) {
  const DeviceMonitor monitor(m_context);
  if (!monitor.Loaded()) return;
  // A monitor that tells its changes is asked again only then, so an idle
  // updater is not woken; one that cannot is asked every period.
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_changed = false;
  }
  auto changed = [](void* self) {
    auto* watch = static_cast<DeviceWatch*>(self);
    {
      std::lock_guard<std::mutex> g(watch->m_lock);
      watch->m_changed = true;
    }
    watch->m_wake.notify_all();
  };
  const bool told = monitor.WatchChanges(changed, this);
  while (m_run) {
    const int32_t state = monitor.State();
    const int32_t before = m_context.rawDeviceState.exchange(state);
    const bool ready = state != DEVICE_STATE_NO_PHONE;
    m_context.deviceReady = ready;
    m_context.SetFlashMode(state == DEVICE_STATE_FLASH_READY || state == DEVICE_STATE_FLASH_START);
    // Any change of mode, between two ready ones too, may be what a run
    // waiting for the phone needs.
    if (before != state) job.Report([&] { m_events.modeChanged(state); });
    const int shown = ready ? 1 : 2;
    // The label tells the flashing mode from the normal one; only a change
    // between ready and not ready is a change of the phone.
    const int label = m_context.flashMode ? kShownFlashMode : shown;
    if (label != m_shownLabel.exchange(label)) job.Report([&] { m_events.status(label); });
    if (shown != std::exchange(m_shownStatus, shown)) ReadyChanged(state, job);
    std::unique_lock<std::mutex> lock(m_lock);
    if (told) {
      m_wake.wait(lock, [&] { return !m_run.load() || m_changed; });
    } else {
      m_wake.wait_for(lock, std::chrono::milliseconds(m_periodMs), [&] { return !m_run.load() || m_changed; });
    }
    m_changed = false;
  }
  if (told) monitor.WatchChanges(nullptr, nullptr);
}

void DeviceWatch::ReadyChanged(int32_t state, toolkit::JobContext& job) {
  // The update process window owns the phone while it flashes.
  if (m_context.flashing) return;
  if (state == DEVICE_STATE_NO_PHONE) {
    job.Report([&] { m_events.left(); });
    m_infoShown = false;
    return;
  }
  if (m_infoShown) return;
  const _UPDATER_DEVICE_INFO record = DeviceMonitor(m_context).Info(state);
  // No IMEI: the monitor has nothing yet; the next change asks again.
  if (GetField(record.imei).empty()) return;
  m_infoShown = true;
  // A phone that comes up in its flashing mode (an updater started again
  // after a failed flash finds it so) is named and checked for too; only a
  // run the user starts from that check flashes it.
  job.Report([&] { m_events.arrived(record); });
}

// ---------------------------------------------------------------------------
// The heartbeat

LRESULT SendNotice(HWND to, HWND from, int32_t command, int32_t value, int timeoutMs) {
  auto bytes = EncodeNotice({command, value});
  COPYDATASTRUCT data{0, static_cast<DWORD>(bytes.size()), bytes.data()};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&data),
                           SMTO_NORMAL, static_cast<UINT>(timeoutMs), &answer))
    return 0;
  return static_cast<LRESULT>(answer);
}

void Heartbeat::Start(HWND self, HWND mainProgram, DWORD mainProcess, int periodMs, int timeoutMs) {
  if (m_job.Running()) return;
  m_run = true;
  m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_job.Start([=, this](toolkit::JobContext&) {
    Run(self, mainProgram, mainProcess, periodMs, timeoutMs);
    return MEC_ERROR_SUCCESS;
  });
}

void Heartbeat::Stop() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_run = false;
  }
  m_wake.notify_all();
  if (m_stop) SetEvent(m_stop);
  // Its last notice is answered meanwhile, should it be to this thread.
  m_job.Stop();
  if (m_stop) CloseHandle(m_stop);
  m_stop = nullptr;
}

void Heartbeat::Run(HWND self, HWND mainProgram, DWORD mainProcess, int periodMs, int timeoutMs) {
  // The heartbeat only asks whether the main program still runs, and its
  // process tells that by ending: after the first answer the thread sleeps
  // on that process and asks again once it has ended, so an idle suite is
  // never woken for it. A main program in this very process (a process
  // cannot wait for its own end), or one whose process cannot be watched,
  // is asked every period instead.
  HANDLE program = nullptr;
  if (mainProgram && mainProcess && mainProcess != GetCurrentProcessId())
    program = OpenProcess(SYNCHRONIZE, FALSE, mainProcess);
  while (m_run) {
    if (mainProgram) {
      // A main program that does not answer within the time-out counts as
      // gone: a hung one must not keep a hidden updater alive for ever.
      if (SendNotice(mainProgram, self, UPDATER_NOTICE_HEARTBEAT, 0, timeoutMs) == 0) {
        UPDATER_TRACE(u"The main program did not answer the heartbeat");
        ::PostMessageW(self, WM_CLOSE, 0, 0);
        break;
      }
    }
    if (program && m_stop) {
      const HANDLE waits[] = {m_stop, program};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
      // Asked once more: the answer of a main program that has ended is 0.
      CloseHandle(program);
      program = nullptr;
      continue;
    }
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_wake.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return !m_run.load(); })) break;
  }
  if (program) CloseHandle(program);
  m_run = false;
}

}  // namespace updater
