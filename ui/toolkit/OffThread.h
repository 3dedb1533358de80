#pragma once
// Work that would hold a window's thread too long (parsing a file chosen by
// the user) runs on a thread of its own, while the window's thread goes on
// painting and taking the messages other threads send it. Input waits in the
// queue until the work is done, so no command of the window runs halfway
// through another.
#include <functional>

namespace toolkit {

// Runs `work` on a thread of its own and returns when it has ended.
void RunOffThread(const std::function<void()>& work);

}  // namespace toolkit
