// The load's mirror writer.
#include "device/services/sms/SmsMirror.h"

#include <system_error>

#include "device/services/sms/SmsWire.h"

namespace smsservice {

MirrorWriter::MirrorWriter(CBI_DBOP& db, std::recursive_mutex& lock) : db_(db), lock_(lock) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: each record is stored by Push itself.
  }
}

MirrorWriter::~MirrorWriter() { Finish(); }

void MirrorWriter::Push(std::unique_ptr<_MEC_MSG_MESSAGE> m) {
  if (!thread_.joinable()) return Store(*m);
  std::unique_lock<std::mutex> g(queueLock_);
  // A store slower than the phone holds the reader back, not the memory.
  changed_.wait(g, [this] { return queue_.size() < kQueued; });
  queue_.push_back(std::move(m));
  // Only a writer that found nothing to do sleeps.
  if (queue_.size() == 1) changed_.notify_all();
}

void MirrorWriter::Finish() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    done_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void MirrorWriter::Store(_MEC_MSG_MESSAGE& m) {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    db_.SaveMessage(&m);  // as the load always did: its result is not looked at
  }
  ReleaseTexts(&m);
}

void MirrorWriter::Run() {
  std::unique_lock<std::mutex> g(queueLock_);
  while (true) {
    changed_.wait(g, [this] { return done_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::unique_ptr<_MEC_MSG_MESSAGE> m = std::move(queue_.front());
    queue_.pop_front();
    // Only a reader that found the queue full sleeps.
    if (queue_.size() == kQueued - 1) changed_.notify_all();
    g.unlock();
    Store(*m);
    g.lock();
  }
}

}  // namespace smsservice
