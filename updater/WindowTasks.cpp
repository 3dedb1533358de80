/*
 * Keeps a locked queue of functions for one window's thread, and has two message loops that do not
 * depend on it. Attach opens the queue, Run and Post fill it, RunPending empties it on the
 * window's thread, and Detach closes it and drops what is left.
 */
#include "updater/WindowTasks.h"

#include <algorithm>

#include "platform/core/sync.h"
#include "platform/window/window.h"

namespace updater {

void WindowTasks::Attach(HWND window) {
  std::lock_guard<std::mutex> g(lock_);
  window_ = window;
  thread_ = window ? GetWindowThreadProcessId(window, nullptr) : 0;
}

void WindowTasks::Detach() {
  std::lock_guard<std::mutex> g(lock_);
  window_ = nullptr;
  thread_ = 0;
  tasks_.clear();
}

bool WindowTasks::OnWindowThread() const {
  std::lock_guard<std::mutex> g(lock_);
  return thread_ != 0 && thread_ == GetCurrentThreadId();
}

HWND WindowTasks::Window() const {
  std::lock_guard<std::mutex> g(lock_);
  return window_;
}

void WindowTasks::Run(std::function<void()> task) {
  if (OnWindowThread()) {
    task();
    return;
  }
  Post(std::move(task));
}

void WindowTasks::Post(std::function<void()> task) {
  HWND window;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!window_) return;
    tasks_.push_back(std::move(task));
    window = window_;
  }
  PostMessageW(window, WM_UPDATER_TASKS, 0, 0);
}

void WindowTasks::RunPending() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The lock is free here, so a task may call Post itself; what it adds runs in this same loop,
    // and the message posted for it may then find an empty queue.
    task();
  }
}

void PumpMessages(int milliseconds) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds > 0 ? milliseconds : 0);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    // Slices of at most 10 ms let new messages in: a wait of 25 ms sleeps about 10, 10 and 5.
    Sleep(static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10)));
  }
}

void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace updater
