#pragma once
// Waits while the calling thread's windows stay responsive: every 100 ms one
// pending message of the thread is taken and dispatched, then the remainder
// is slept. A quit message taken during the wait is posted again and ends
// the wait, so the thread's loop still sees it.
#include <functional>

namespace shell {

// How the wait sleeps; tests count the steps.
using SleepFunction = std::function<void(int ms)>;

void PumpMessages(int milliseconds, const SleepFunction& sleep = {});

}  // namespace shell
