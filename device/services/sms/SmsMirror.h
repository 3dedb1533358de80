#pragma once
// The load's mirror writer: the records a load has read go into the PC
// store on a thread of their own, so the store's work on one message
// overlaps the reading of the next. Not part of the service's interface
// (the benchmarks drive it directly).
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "device/store/localstore/CBI_DBOP.h"
#include "device/types/MecRecords.h"

namespace smsservice {

// Stores the records pushed to it exactly as they come, in order. Finish()
// returns once every one pushed so far is in the store; the destructor
// finishes.
class MirrorWriter {
 public:
  // `lock` serialises the statements on `db` with the service's other users.
  MirrorWriter(CBI_DBOP& db, std::recursive_mutex& lock);
  ~MirrorWriter();
  MirrorWriter(const MirrorWriter&) = delete;
  MirrorWriter& operator=(const MirrorWriter&) = delete;

  // Takes the record and its text buffers.
  void Push(std::unique_ptr<_MEC_MSG_MESSAGE> m);
  void Finish();

 private:
  static constexpr size_t kQueued = 64;

  void Store(_MEC_MSG_MESSAGE& m);
  void Run();

  CBI_DBOP& db_;
  std::recursive_mutex& lock_;
  std::mutex queueLock_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<_MEC_MSG_MESSAGE>> queue_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace smsservice
