#pragma once
// Work that would hold a window's thread too long (parsing a file chosen by
// the user, a phone call that may take seconds) runs on a thread of its own,
// while the window's thread goes on painting and taking the messages other
// threads send it. Input waits in the queue until the work is done, so no
// command of the window runs halfway through another.
#include <functional>

#include "device/types/MecTypes.h"
#include "ui/toolkit/Job.h"

namespace toolkit {

// Runs `work` on a job of its own and returns when it has ended; what the
// work throws comes out here.
void RunOffThread(const std::function<void()>& work);

// Runs `work` as a job of `job` (one the window keeps for such calls, with
// no delegates of its own) and returns the work's result once it has ended,
// waiting as RunOffThread does: for a command whose next line needs the
// phone's answer (a delete-all, a download). MEC_ERROR_BUSY, and nothing
// run, while the job still runs; MEC_ERROR_FAILURE when the work threw.
_MEC_ERROR RunJobToEnd(Job& job, Job::Work work);

}  // namespace toolkit
