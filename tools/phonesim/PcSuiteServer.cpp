/*
 * Successful start and stop broadcasts switch one flag under the lock, and only the change from
 * running to stopped fires the stop handler. The stream counters are kept beside it and never
 * touch the flag.
 */
#include "tools/phonesim/PcSuiteServer.h"

namespace phonesim {

void PcSuiteServer::OnBroadcast(const std::string& action, int result) {
  if (result != 0) return;
  if (action == kStartServerAction) SetRunning(true);
  else if (action == kStopServerAction) SetRunning(false);
}

bool PcSuiteServer::Running() const {
  std::lock_guard<std::mutex> g(lock_);
  return running_;
}

void PcSuiteServer::SetRunning(bool running) {
  std::function<void()> onStop;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (running_ && !running) onStop = onStop_;
    running_ = running;
  }
  // The copy runs after the lock is released, so a handler that calls Running() does not deadlock
  // on the non-recursive mutex.
  if (onStop) onStop();
}

void PcSuiteServer::SetStopHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> g(lock_);
  onStop_ = std::move(handler);
}

void PcSuiteServer::CountStream(bool served) {
  std::lock_guard<std::mutex> g(lock_);
  ++opened_;
  if (served) ++served_;
}

size_t PcSuiteServer::StreamsOpened() const {
  std::lock_guard<std::mutex> g(lock_);
  return opened_;
}

size_t PcSuiteServer::StreamsServed() const {
  std::lock_guard<std::mutex> g(lock_);
  return served_;
}

}  // namespace phonesim
