#pragma once
// The one way code above the platform starts a thread and tells threads
// apart: the toolkit's job base (ui/toolkit/Job.h) runs every long
// operation of a window on one, and windows and programs start none of
// their own.
#include <functional>
#include <thread>

namespace velmar {

// Which thread runs: compared, never read; a default value names no thread.
using ThreadId = std::thread::id;

// The calling thread.
inline ThreadId CurrentThread() { return std::this_thread::get_id(); }

// A thread that runs one function and is joined by its owner before it goes
// (a thread left unjoined ends the process, as a std::thread does).
class Thread {
 public:
  Thread() = default;
  // Starts `body` on a new thread; std::system_error when the system gives
  // none (nothing runs then).
  explicit Thread(std::function<void()> body);
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&&) noexcept = default;
  ~Thread() = default;

  // Whether a thread was started and not joined yet.
  bool Joinable() const { return m_thread.joinable(); }
  // Waits for the body to return.
  void Join();
  // The started thread (none once joined).
  ThreadId Id() const { return m_thread.get_id(); }

 private:
  std::thread m_thread;
};

}  // namespace velmar
