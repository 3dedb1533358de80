#pragma once
// The load's mirror writer: the records a load has read go into the PC
// store on a thread of their own, so the store's work overlaps the reading
// of the next messages. Not part of the service's interface (the benchmarks
// drive it directly).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/store/localstore/CBI_DBOP.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace smsservice {

// Stores the records pushed to it exactly as they come, in order. Whatever
// has queued up while the store was busy goes in as one batch: one
// transaction and one commit, so a store that falls behind the phone catches
// up instead of paying a commit per message. A batch is stored whole or not
// at all; once one fails, the writer stores nothing more (the batches before
// it stay). The destructor finishes. A writer given a location stores every
// record there whatever location the record names: a load stores its
// messages where no reader looks (CBI_DBOP::StagedMessages), so the copy the
// windows read stays whole until the load puts the new one in its place.
class MirrorWriter {
 public:
  // `lock` serialises the statements on `db` with the service's other users;
  // a batch holds it, and the message database's write lock, while it is
  // written.
  MirrorWriter(CBI_DBOP& db, std::recursive_mutex& lock, int storeAt = -1);
  ~MirrorWriter();
  MirrorWriter(const MirrorWriter&) = delete;
  MirrorWriter& operator=(const MirrorWriter&) = delete;

  // A zeroed record (uSize set) for the next message, or null without
  // memory. The records stored come back here: a load of thousands of
  // messages allocates a few hundred records of 4.6 KB, not one per
  // message, which the reading thread would pay for at every message. For
  // the pushing thread only.
  std::unique_ptr<_MEC_MSG_MESSAGE> NewRecord();
  // Takes the record and its text buffers. False once a batch has failed:
  // the record is dropped, as every later one will be.
  bool Push(std::unique_ptr<_MEC_MSG_MESSAGE> m);
  // Returns once every record pushed so far is stored: MEC_ERROR_SUCCESS, or
  // MEC_ERROR_DATABASE when a batch could not be stored.
  _MEC_ERROR Finish();

 private:
  using Batch = std::vector<std::unique_ptr<_MEC_MSG_MESSAGE>>;
  // At most this many records wait: a store slower than the phone holds the
  // reader back, not the memory, and no batch holds the store longer.
  static constexpr size_t kQueued = 256;

  // The batch in one transaction; false when any of it fails (then none of
  // it is kept). Releases the records' texts either way.
  bool Store(Batch& batch);
  void Run();
  // Keeps the stored batch's records for NewRecord (under queueLock_).
  void Recycle(Batch& batch);

  CBI_DBOP& db_;
  std::recursive_mutex& lock_;
  std::mutex queueLock_;
  std::condition_variable changed_;
  Batch queue_;
  Batch spare_;  // stored records, under queueLock_
  Batch stash_;  // the pushing thread's spare records
  int storeAt_;
  bool done_ = false;
  bool failed_ = false;
  std::thread thread_;
};

}  // namespace smsservice
