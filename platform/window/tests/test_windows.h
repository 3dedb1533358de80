/*
 * Each window made here carries its own heap-allocated handler in its user data, and one shared
 * window procedure looks it up for each message. The window owns that handler from creation until
 * WM_NCDESTROY. WindowThread builds such a window on a new thread and returns once its handle and
 * thread id can be read.
 */
#pragma once
// Windows for tests whose behaviour is a lambda, and a thread that owns a
// window and runs its message loop.
#include <functional>
#include <optional>
#include <thread>

#include "platform/core/sync.h"
#include "platform/window/window.h"

namespace wintest {

// Answers a message, or nothing for the default handling.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline LRESULT HandlerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* fn = reinterpret_cast<Handler*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  std::optional<LRESULT> r;
  // Null before WM_NCCREATE stores it, or empty when made from nullptr: both leave the message to
  // the default handling.
  if (fn && *fn) r = (*fn)(h, msg, wp, lp);
  // Freed only after the handler has seen this last message; clearing the slot first leaves no
  // dangling pointer.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    delete fn;
  }
  return r ? *r : DefWindowProcW(h, msg, wp, lp);
}

inline HWND MakeWindow(Handler fn, const char16_t* title = u"", DWORD style = WS_OVERLAPPED, HWND parent = nullptr,
                       int id = 0, RECT r = {0, 0, 100, 100}) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HandlerProc;
    wc.lpszClassName = u"VelmarTestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  // Edges become a size: {10, 20, 60, 40} gives 50 by 20 at (10, 20).
  return CreateWindowExW(0, u"VelmarTestWindow", title, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, new Handler(std::move(fn)));
}

// A thread that owns one window and pumps until WM_QUIT (or Quit()).
class WindowThread {
 public:
  explicit WindowThread(Handler fn, const char16_t* title = u"") {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, fn = std::move(fn), title, ready]() mutable {
      tid_ = GetCurrentThreadId();
      hwnd_ = MakeWindow(std::move(fn), title);
      SetEvent(ready);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    });
    // Until the event is set, tid_ and hwnd_ may still be unwritten.
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~WindowThread() {
    // Must precede the join, which otherwise waits on a loop nothing ends.
    Quit();
    thread_.join();
  }
  void Quit() { PostThreadMessageW(tid_, WM_QUIT, 0, 0); }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD tid_ = 0;
};

}  // namespace wintest
