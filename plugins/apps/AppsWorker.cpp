/*
 * Keeps at most one piece of work on an owned thread; the running flag refuses a second start, and
 * the lock serialises starting and joining.
 */
#include "plugins/apps/AppsWorker.h"

namespace apps {

bool Worker::Start(std::function<void()> work, std::function<void()> atEnd) {
  std::lock_guard lock(m_lock);
  if (m_running.exchange(true)) return false;
  if (m_thread.joinable()) m_thread.join();
  m_cancel = false;
  m_ended = false;
  m_thread = std::thread([this, work = std::move(work), atEnd = std::move(atEnd)] {
    if (work) work();
    m_ended = true;
    // Cleared before atEnd runs, so atEnd already finds Running false and Ended true.
    m_running = false;
    if (atEnd) atEnd();
  });
  return true;
}

void Worker::Join() {
  std::lock_guard lock(m_lock);
  // A thread cannot join itself, so a call from the work or from atEnd returns without waiting.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void Worker::Stop() {
  m_cancel = true;
  Join();
}

}  // namespace apps
