#include "ui/toolkit/OffThread.h"

#include <atomic>
#include <exception>
#include <memory>

namespace toolkit {

void RunOffThread(const std::function<void()>& work) {
  std::exception_ptr failure;
  Job job;
  job.Start([&](JobContext&) {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    return MEC_ERROR_SUCCESS;
  });
  job.Await();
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
