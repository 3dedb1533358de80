#pragma once
// What the device layer's domain objects (contacts, calendar, bookmarks,
// call log, e-mail) share: their own PC-store object with its database open,
// and a lock under which every store call runs. A loading thread and a
// window's thread may call one domain object at once, and the store object's
// connection and prepared statements serve one call at a time.
#include <memory>
#include <mutex>
#include <type_traits>

#include "device/store/localstore/CBI_DBOP.h"
#include "device/types/MecTypes.h"

namespace domain {

class DomainStore {
 public:
  // Opens the module's database; a failed open is tried again by the next call.
  explicit DomainStore(_MEC_MODULE module);
  ~DomainStore();
  DomainStore(const DomainStore&) = delete;
  DomainStore& operator=(const DomainStore&) = delete;

  // `f` on the store object under the lock, the database opened first when
  // it is not open yet. Without memory for a store object: `none`.
  template <class F, class R = std::invoke_result_t<F, CBI_DBOP&>>
  R Run(F f, R none = static_cast<R>(MEC_ERROR_DATABASE)) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!db_) return none;
    EnsureOpen();
    return f(*db_);
  }
  // `f` as Run gives it, its writes one transaction of the module's database
  // (CBI_DBOP::BeginWrites): kept when `f` answers MEC_ERROR_SUCCESS and the
  // commit succeeds, else none of them. A mirror emptied and refilled this way
  // is replaced whole or stays as it was, with one commit for all its rows.
  template <class F>
  _MEC_ERROR RunWrites(F f) {
    return Run([&](CBI_DBOP& db) -> _MEC_ERROR {
      StoreWrites writes(db, module_);
      if (!writes.Begun()) return MEC_ERROR_DATABASE;
      _MEC_ERROR rc = f(db);
      return rc == MEC_ERROR_SUCCESS ? writes.Commit() : rc;
    });
  }
  // The lock, for a caller that runs several store calls as one step (a
  // mirror emptied and refilled while no window reads half of it).
  std::recursive_mutex& Lock() { return lock_; }
  bool IsOpen() const { return open_; }

 private:
  void EnsureOpen();

  std::recursive_mutex lock_;
  std::unique_ptr<CBI_DBOP> db_;
  _MEC_MODULE module_;
  bool open_ = false;
};

// The current local time in a time stamp (month 1 to 12, millisecond 0).
void CurrentTime(_MEC_DATE_TIME& stamp);

}  // namespace domain
