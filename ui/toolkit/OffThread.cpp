#include "ui/toolkit/OffThread.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include "platform/window/window.h"

namespace toolkit {

namespace {

// Paints this thread's windows and takes what other threads send to it
// until `done` answers true.
template <typename Done>
void WaitPainting(const Done& done) {
  while (!done()) {
    MSG m;
    // Messages sent from other threads are taken by the peek itself.
    while (::PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageW(&m);
    ::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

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
  WaitPainting([&] { return done.load(); });
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

_MEC_ERROR RunJobToEnd(Job& job, Job::Work work) {
  // Shared with the work: a job let go while this waits still has both.
  auto code = std::make_shared<std::atomic<_MEC_ERROR>>(MEC_ERROR_FAILURE);
  const bool started = job.Start([code, work = std::move(work)](JobContext& context) {
    const _MEC_ERROR rc = work(context);
    *code = rc;
    return rc;
  });
  if (!started) return MEC_ERROR_BUSY;
  job.Await();
  return code->load();
}

}  // namespace toolkit
