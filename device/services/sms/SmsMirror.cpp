// The load's mirror writer.
#include "device/services/sms/SmsMirror.h"

#include <cstring>
#include <new>
#include <system_error>

#include "device/services/sms/SmsLog.h"
#include "device/services/sms/SmsWire.h"

namespace smsservice {

MirrorWriter::MirrorWriter(CBI_DBOP& db, std::recursive_mutex& lock, int storeAt)
    : db_(db), lock_(lock), storeAt_(storeAt) {
  try {
    queue_.reserve(kQueued);
    // The records change hands by swapping these two: each keeps room for
    // all of them.
    spare_.reserve(2 * kQueued);
    stash_.reserve(2 * kQueued);
    thread_ = std::thread([this] { Run(); });
  } catch (const std::exception&) {
    // No thread: each record is stored by Push itself.
  }
}

MirrorWriter::~MirrorWriter() { Finish(); }

std::unique_ptr<_MEC_MSG_MESSAGE> MirrorWriter::NewRecord() {
  // The writer's spares are taken over a batch at a time.
  if (stash_.empty() && thread_.joinable()) {
    std::lock_guard<std::mutex> g(queueLock_);
    stash_.swap(spare_);
  }
  std::unique_ptr<_MEC_MSG_MESSAGE> m;
  if (!stash_.empty()) {
    m = std::move(stash_.back());
    stash_.pop_back();
  } else {
    m.reset(new (std::nothrow) _MEC_MSG_MESSAGE);
    if (!m) return nullptr;
  }
  std::memset(m.get(), 0, sizeof *m);
  m->uSize = sizeof *m;
  return m;
}

bool MirrorWriter::Push(std::unique_ptr<_MEC_MSG_MESSAGE> m) {
  if (!thread_.joinable()) {
    if (failed_) {
      ReleaseTexts(m.get());
      return false;
    }
    Batch one;
    one.push_back(std::move(m));
    failed_ = !Store(one);
    return !failed_;
  }
  std::unique_lock<std::mutex> g(queueLock_);
  changed_.wait(g, [this] { return failed_ || queue_.size() < kQueued; });
  if (failed_) {
    ReleaseTexts(m.get());
    return false;
  }
  queue_.push_back(std::move(m));
  // Only a writer that found nothing to do sleeps.
  if (queue_.size() == 1) changed_.notify_all();
  return true;
}

_MEC_ERROR MirrorWriter::Finish() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> g(queueLock_);
      done_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }
  return failed_ ? MEC_ERROR_DATABASE : MEC_ERROR_SUCCESS;
}

bool MirrorWriter::Store(Batch& batch) {
  bool stored = false;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    StoreWrites writes(db_, MEC_MODULE_MESSAGES);
    if (writes.Begun()) {
      stored = true;
      for (auto& m : batch) {
        if (storeAt_ >= 0) m->eLocation = storeAt_;
        if (db_.SaveMessage(m.get()) != MEC_ERROR_SUCCESS) {
          stored = false;
          break;
        }
      }
      // Left uncommitted, the batch is rolled back whole.
      if (stored) stored = writes.Commit() == MEC_ERROR_SUCCESS;
    }
  }
  if (!stored) SMS_LOG(SMS_LOG_ERROR, "a batch of %zu messages could not be stored", batch.size());
  for (auto& m : batch) ReleaseTexts(m.get());
  return stored;
}

void MirrorWriter::Recycle(Batch& batch) {
  // As many as can be in the queue and in one batch: more are never needed
  // at once.
  for (auto& m : batch) {
    if (spare_.size() >= 2 * kQueued) break;
    spare_.push_back(std::move(m));
  }
  batch.clear();
}

void MirrorWriter::Run() {
  Batch batch;
  batch.reserve(kQueued);
  std::unique_lock<std::mutex> g(queueLock_);
  while (true) {
    changed_.wait(g, [this] { return done_ || !queue_.empty(); });
    if (queue_.empty()) return;
    // Everything queued so far is the next batch.
    const bool wasFull = queue_.size() >= kQueued;
    batch.swap(queue_);
    const bool failed = failed_;
    g.unlock();
    // Only a reader that found the queue full sleeps.
    if (wasFull) changed_.notify_all();
    bool stored = false;
    if (failed) {
      for (auto& m : batch) ReleaseTexts(m.get());
    } else {
      stored = Store(batch);
    }
    g.lock();
    Recycle(batch);
    if (!failed && !stored) {
      failed_ = true;
      changed_.notify_all();
    }
  }
}

}  // namespace smsservice
