#pragma once
// New-message notices are handled off the delivery thread, because their
// handling sends commands whose replies that thread must deliver. A small
// pool of worker threads takes them in order; a flood of notices waits in a
// bounded queue instead of starting a thread each.
#include <cstddef>
#include <memory>

#include "platform/jobrunner/BkRecords.h"

namespace phonetransport {

constexpr size_t kMaxNoticeWorkers = 4;
constexpr size_t kMaxQueuedNotices = 64;

// Takes the copy; false (the copy is released) when the queue is full or no
// worker could be started.
bool QueueNewMessageNotice(std::unique_ptr<_BK_RES_T> notice);

}  // namespace phonetransport
