#pragma once
// Worker: one worker thread of the applications window (a panel's list load
// or backup, the queue's install or uninstall run). It owns its thread: a
// start while the last one still runs is refused, a finished thread is
// joined before the next starts, and Stop asks the work to end at its next
// step and joins it (so does the end of the object). The work's end is kept
// as a latched event, so a window that waits for it and appears after the
// work has ended still sees it.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace apps {

class Worker {
 public:
  Worker() = default;
  ~Worker() { Stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Runs `work` on a new thread, then `atEnd` on it once the worker counts as
  // ended. False (nothing started) while a work runs.
  bool Start(std::function<void()> work, std::function<void()> atEnd = {});
  // Whether a work runs now.
  bool Running() const { return m_running.load(); }
  // Whether the last started work has ended (stays true until the next start).
  bool Ended() const { return m_ended.load(); }
  // Set by Stop and Cancel: the work should end at its next step.
  const std::atomic<bool>& CancelFlag() const { return m_cancel; }
  // The user's Cancel: asks the work to end at its next step, without
  // waiting for it.
  void Cancel() { m_cancel = true; }
  // Waits for the work's thread (a work already ended is only joined).
  void Join();
  // Asks the work to stop and waits for it.
  void Stop();

 private:
  std::mutex m_lock;  // the thread object
  std::thread m_thread;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_ended{false};
  std::atomic<bool> m_cancel{false};
};

}  // namespace apps
