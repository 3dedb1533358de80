#include "ui/toolkit/OffThread.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/window/window.h"

namespace toolkit {

void RunOffThread(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread thread([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  while (!done) {
    MSG m;
    // Messages sent from other threads are taken by the peek itself.
    while (::PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageW(&m);
    ::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace toolkit
