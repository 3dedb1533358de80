#pragma once
// Work handed to a window's thread by other threads (the device thread, the
// agent's threads, the update workers): each task is queued and the window is
// posted one message, whose handler runs every queued task in the order they
// came. The sender never waits, so a window thread that joins a worker never
// waits for one that waits for it. Tasks queued before the window exists, or
// after it went, are dropped with the queue.
#include <deque>
#include <functional>
#include <mutex>

#include "platform/core/types.h"

namespace updater {

// The message every task queue posts (WM_APP + 0x121); a window handles it
// with RunPending().
inline constexpr UINT WM_UPDATER_TASKS = 0x8000 + 0x121;

class WindowTasks {
 public:
  // The window the tasks run on, and its thread.
  void Attach(HWND window);
  void Detach();
  // On the window's thread: true.
  bool OnWindowThread() const;
  // The window attached (null before and after).
  HWND Window() const;
  // Runs `task` now on the window's thread, else queues it for that thread.
  void Run(std::function<void()> task);
  // Queues `task` even on the window's thread (after what is queued).
  void Post(std::function<void()> task);
  // On the window's thread, in the handler of WM_UPDATER_TASKS.
  void RunPending();

 private:
  mutable std::mutex lock_;
  HWND window_ = nullptr;
  DWORD thread_ = 0;
  std::deque<std::function<void()>> tasks_;
};

// Waits `milliseconds` while every message of the calling thread is handled
// (its windows stay responsive); a quit message taken meanwhile is posted
// again and ends the wait.
void PumpMessages(int milliseconds);
// Handles every message waiting for the calling thread, and returns; a quit
// message is dropped.
void ProcessPendingMessages();

}  // namespace updater
