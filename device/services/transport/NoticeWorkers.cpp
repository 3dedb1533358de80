/*
 * Runs the new-message callback on detached threads fed from one queue. QueueNewMessageNotice
 * starts a worker while fewer than four run, and a worker ends once it finds the queue empty. The
 * pool's mutex guards queue and count and is free during a callback.
 */
#include "device/services/transport/NoticeWorkers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "device/services/transport/TransportLog.h"
#include "device/services/transport/TransportState.h"

namespace phonetransport {

namespace {

struct Pool {
  std::mutex lock;
  std::condition_variable idle;
  std::deque<std::unique_ptr<_BK_RES_T>> queue;
  size_t workers = 0;

  // Workers run library code: the library must not be unloaded under them.
  ~Pool() {
    std::unique_lock<std::mutex> g(lock);
    // With nothing queued, workers end after their current notice; the wait for them stops after
    // two seconds.
    queue.clear();
    idle.wait_for(g, std::chrono::seconds(2), [this] { return workers == 0; });
  }
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

void Handle(const _BK_RES_T& notice) {
  if (BI_NOTIFY_CALLBACK cb = NewMessageCallback()) {
    PT_LOG(PT_LOG_INFO, "new-message callback");
    cb(&notice);
  } else {
    PT_LOG(PT_LOG_INFO, "no new-message callback registered");
  }
}

void WorkerLoop() {
  Pool& p = ThePool();
  while (true) {
    std::unique_ptr<_BK_RES_T> notice;
    {
      std::lock_guard<std::mutex> g(p.lock);
      if (p.queue.empty()) {
        // Counted out under the same lock that saw the empty queue, so a later notice starts a new
        // worker.
        --p.workers;
        p.idle.notify_all();
        return;
      }
      notice = std::move(p.queue.front());
      p.queue.pop_front();
    }
    Handle(*notice);
    notice.reset();
    PT_LOG(PT_LOG_INFO, "new-message notice handled");
  }
}

}  // namespace

bool QueueNewMessageNotice(std::unique_ptr<_BK_RES_T> notice) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> g(p.lock);
  if (p.queue.size() >= kMaxQueuedNotices) return false;
  p.queue.push_back(std::move(notice));
  if (p.workers < kMaxNoticeWorkers) {
    try {
      std::thread(WorkerLoop).detach();
      // The new worker cannot count itself out before this, as it needs the lock held here.
      ++p.workers;
    } catch (const std::system_error&) {
      // A running worker still reaches the notice; with none, it is taken back.
      if (p.workers == 0) {
        p.queue.pop_back();
        return false;
      }
    }
  }
  return true;
}

}  // namespace phonetransport
