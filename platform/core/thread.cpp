/*
 * Runs the given function on a std::thread; Join blocks until it returns.
 */
#include "platform/core/thread.h"

#include <utility>

namespace velmar {

Thread::Thread(std::function<void()> body) : m_thread(std::move(body)) {}

void Thread::Join() { m_thread.join(); }

}  // namespace velmar
