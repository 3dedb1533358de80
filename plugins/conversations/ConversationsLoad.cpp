/*
 * Runs a load as a job and hands its result over once. Start drops the old result and starts the
 * job, Read builds a new one through ReloadMessageCache and stores it in m_read, and TakeResult
 * moves it out; m_readLock guards m_read between them.
 */
#include "plugins/conversations/ConversationsLoad.h"

#include "plugins/conversations/ConversationsDevice.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/ConversationsModel.h"

namespace conversations {

ConversationsLoad::ConversationsLoad() = default;

void ConversationsLoad::Start(bool loadDue, bool waitComing, HWND waitWindow) {
  Stop();
  {
    std::lock_guard lock(m_readLock);
    m_read.reset();
  }
  m_loadDue = loadDue;
  LoadJob::Start(waitComing, waitWindow);
}

std::optional<ConversationsLoad::Result> ConversationsLoad::TakeResult() {
  if (!LoadJob::TakeResult()) return std::nullopt;
  std::lock_guard lock(m_readLock);
  std::optional<Result> read = std::move(m_read);
  // Moving from an optional leaves it engaged, so the reset is what makes a second take return
  // nothing.
  m_read.reset();
  return read;
}

bool ConversationsLoad::Read() {
  Result read = ReloadMessageCache(m_loadDue);
  // Worked out before read is moved from; the lock below is held only for the move, not for the
  // long reading.
  const bool whole = !read.cancelled;
  std::lock_guard lock(m_readLock);
  m_read = std::move(read);
  return whole;
}

ConversationsLoad::Result ConversationsLoad::ReloadMessageCache(bool loadDue) {
  Result result;
  if (loadDue) {
    const ConversationsDevice::Progress progress = [this](int location, int index, int total) {
      return Progress(toolkit::LoadStoreOf(location), index, total);
    };
    // The answers are not looked at: what the mirror holds is read below.
    Device().LoadMessages(MEC_LOCATION_PHONE, progress);
    if (!Stopping()) Device().LoadMessages(MEC_LOCATION_SIM, progress);
    if (!Stopping() && TwoSims()) Device().LoadMessages(MEC_LOCATION_SIM2, progress);
    // Asked again after the last store, so a stop during it also counts as cancelled and leaves
    // phoneLoaded false.
    if (Stopping()) {
      // A stopped load leaves the phone due; what was mirrored is listed.
      result.cancelled = true;
    } else {
      result.phoneLoaded = true;
      // The messages window need not read the phone again.
      PostToOwnWindows(m_texts.GetString(u"SMS_WIN_TITLE"), kMsgSmsLoaded);
    }
  }
  result.cache = ReadCache();
  const PhoneClock clock = ReadPhoneClock();
  result.phoneClockAhead = clock.ahead;
  result.clockAsking = clock.asking;
  return result;
}

}  // namespace conversations
