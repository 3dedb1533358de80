// Sending commands and sorting what comes back.
//
// Each waiting sender is known by a token, not by its buffer: the command
// carries the token to the phone and back, the reply is looked up in the
// table of waiting senders, and a sender that gave up has left the table
// before it returns. A late reply therefore finds nobody and is dropped; it is
// never written into a buffer its sender no longer owns. When the link to the
// phone is gone, the senders waiting for a frame's reply give up at once: no
// reply can come any more. The same holds when this program closes or
// replaces the channel itself: its senders give up as for a lost link,
// though no loss is reported.
//
// Because replies are matched by token, several commands may be in flight: a
// command window (CommandWindow) holds the send lock only while it writes a
// command, and collects the replies afterwards in the order it sent them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "device/protocol/Commands.h"
#include "device/services/transport/NoticeWorkers.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/TransportLog.h"
#include "device/services/transport/TransportState.h"

namespace phonetransport {

namespace {

using Clock = std::chrono::steady_clock;

// Each sender waits on a condition of its own, so a reply wakes only the
// sender it belongs to (the platform's events share one condition per
// process, and every signal would wake every waiting thread). The commands
// of one window share the window's.
struct Waiter {
  void* reply;
  std::condition_variable* wake;
  bool done;    // the reply was copied into `reply`
  bool gone;    // the link went: no reply will come
  bool frame;   // a command on the link, not an adb request
  const std::atomic<bool>* stop;  // the sender no longer wants the reply once set (may be null)
  const CTMTxRxProcess* channel;  // where the command went; null until it is written
};

std::mutex g_waitLock;
std::unordered_map<uint64_t, Waiter> g_waiters;
std::atomic<uint64_t> g_nextToken{1};

// While the delivery thread hands over the records of one read, the senders
// whose replies came are woken at its end, once each: woken at every record,
// a window's sender would run between each two of them and the delivery
// thread with it, twice per record. Kept as tokens: a sender that gave up
// meanwhile has left the table, and nothing of it is touched.
thread_local bool t_inBurst = false;
thread_local std::vector<uint64_t> t_answered;

uint64_t NewToken() {
  uint64_t t;
  do {
    t = g_nextToken.fetch_add(1);
  } while (t == 0);
  return t;
}

// Lists a sender under a fresh token; 0 when there is no memory for it.
uint64_t ListWaiter(void* reply, std::condition_variable* wake, bool frame, const CTMTxRxProcess* channel,
                    const std::atomic<bool>* stop = nullptr) {
  uint64_t token = NewToken();
  try {
    std::lock_guard<std::mutex> g(g_waitLock);
    g_waiters[token] = Waiter{reply, wake, false, false, frame, stop, channel};
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return token;
}

// Waits until the reply came, the link went or the deadline passed, then
// takes the sender off the list: a reply that comes later finds nobody.
// MEC_ERROR_SUCCESS when the reply was copied.
_MEC_ERROR AwaitAndForget(uint64_t token, std::condition_variable& wake, Clock::time_point deadline) {
  std::unique_lock<std::mutex> g(g_waitLock);
  auto it = g_waiters.find(token);
  if (it == g_waiters.end()) return MEC_ERROR_COMM_FAILURE;
  Waiter& w = it->second;  // stays put while listed: the table is not changed under a waiter's key
  // The stop flag is read under the table's lock, which WakeSenders takes to
  // wake: a flag set before that wake is never missed.
  wake.wait_until(g, deadline, [&w] { return w.done || w.gone || (w.stop && w.stop->load()); });
  // A reply that came in between the time-out and this line was written
  // whole and counts.
  _MEC_ERROR result = w.done ? MEC_ERROR_SUCCESS : MEC_ERROR_COMM_FAILURE;
  g_waiters.erase(token);
  return result;
}

void Forget(uint64_t token) {
  std::lock_guard<std::mutex> g(g_waitLock);
  g_waiters.erase(token);
}

// The send lock of a channel is taken through this gate and, by a window,
// released before the gate is left: a single sender therefore finds the
// lock taken only by a command that holds it for its round trip (the line
// is busy), never by a window that is writing for a moment.
std::mutex g_gate;
// Every release counts here, so a window waiting for the lock wakes when
// it may be free.
std::mutex g_releaseLock;
std::condition_variable g_released;
uint64_t g_releases = 0;

uint64_t Releases() {
  std::lock_guard<std::mutex> g(g_releaseLock);
  return g_releases;
}

void ReleaseSendLock(CTMTxRxProcess* channel) {
  channel->ReleaseSendMutex();
  {
    std::lock_guard<std::mutex> g(g_releaseLock);
    ++g_releases;
  }
  g_released.notify_all();
}

JR_RESULT TakeSendLock(CTMTxRxProcess* channel) {
  std::lock_guard<std::mutex> g(g_gate);
  return channel->GetSendMutex();
}

enum class Via { Frames, Adb };

// One send on one channel: take the send lock, list the sender under a fresh
// token, send, wait for the reply or the time-out, and take the sender off the
// list again, so a reply that comes later finds nobody and is dropped. The
// lock is held for the whole round trip: a single command keeps the line to
// itself, as AT text (whose answer carries no token) and adb requests must.
_MEC_ERROR SendAndWait(CTMTxRxProcess* channel, _BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock,
                       Via via, bool log, const std::atomic<bool>* stop = nullptr, bool* written = nullptr) {
  if (written) *written = false;
  if (stop && stop->load()) return MEC_ERROR_COMM_FAILURE;
  if (useSendLock) {
    JR_RESULT ret = TakeSendLock(channel);
    if (ret != JR_OK) {
      if (log) PT_LOG(PT_LOG_ERROR, "ret = %d", static_cast<int>(ret));
      return MEC_ERROR_BUSY;
    }
  }
  _MEC_ERROR result = MEC_ERROR_COMM_FAILURE;
  if (cmd) {
    RegisterCallbacks(*channel);
    std::condition_variable wake;
    uint64_t token = ListWaiter(reply, &wake, via == Via::Frames, channel, stop);
    if (!token) {
      if (log) PT_LOG(PT_LOG_ERROR, "MEC_ERROR_COMM_FAILURE");
      if (useSendLock) ReleaseSendLock(channel);
      return MEC_ERROR_COMM_FAILURE;
    }
    cmd->uToken = token;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    JR_RESULT sent = via == Via::Adb ? channel->SendADBCmd(cmd, AdbSerial().c_str()) : channel->SendCmd(cmd);
    if (sent == JR_OK) {
      if (written) *written = true;
      result = AwaitAndForget(token, wake, deadline);
    } else {
      Forget(token);
    }
    cmd->uToken = 0;
  }
  if (result != MEC_ERROR_SUCCESS && log) PT_LOG(PT_LOG_ERROR, "MEC_ERROR_COMM_FAILURE");
  if (useSendLock) ReleaseSendLock(channel);
  return result;
}

// Copies the reply fields the sender reads into its buffer, byte by byte at
// the record's offsets (the buffer need not be aligned).
void CopyReply(const _BK_RES_T& res, uint8_t* out) {
  uint16_t len = static_cast<uint16_t>(std::min<size_t>(res.uDataLen, BK_RES_DATA_MAX));
  std::memcpy(out + offsetof(_BK_RES_T, uKind), &res.uKind, sizeof res.uKind);
  out[offsetof(_BK_RES_T, byDest)] = res.byDest;
  out[offsetof(_BK_RES_T, byClass)] = res.byClass;
  std::memcpy(out + offsetof(_BK_RES_T, uCmdId), &res.uCmdId, sizeof res.uCmdId);
  out[offsetof(_BK_RES_T, byInfo)] = res.byInfo;
  out[offsetof(_BK_RES_T, byResult)] = res.byResult;
  // The count says what the buffer holds, never more than its payload area.
  std::memcpy(out + offsetof(_BK_RES_T, uDataLen), &len, sizeof len);
  std::memcpy(out + offsetof(_BK_RES_T, byData), res.byData, len);
}

}  // namespace

_MEC_ERROR SendAdbCmdToBack(_BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock) {
  std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
  if (!channel) return MEC_ERROR_NOT_STARTED;
  return SendAndWait(channel.get(), cmd, reply, timeoutMs, useSendLock, Via::Adb, false);
}

namespace {

// Wakes the senders whose replies this thread has handed over in the read
// so far.
void WakeAnswered() {
  if (t_answered.empty()) return;
  std::lock_guard<std::mutex> g(g_waitLock);
  std::condition_variable* last = nullptr;
  for (uint64_t token : t_answered) {
    auto it = g_waiters.find(token);
    if (it == g_waiters.end() || it->second.wake == last) continue;
    last = it->second.wake;
    last->notify_all();
  }
  t_answered.clear();
}

}  // namespace

void BI_PROC_RES_FUNC(const _BK_RES_T* res) {
  if (!res) return;
  // A notice's handler may wait for what the senders answered before it do
  // (a close waits for a load to end): they are woken first.
  if (res->uToken == 0) WakeAnswered();
  switch (res->uCmdId) {
    case BK_NOTICE_NEW_MESSAGE: {
      std::unique_ptr<_BK_RES_T> copy(new (std::nothrow) _BK_RES_T(*res));
      if (!copy || !QueueNewMessageNotice(std::move(copy))) PT_LOG(PT_LOG_ERROR, "new-message notice dropped: no worker could take it");
      return;
    }
    case BK_NOTICE_LINK_CLOSED: {
      if (res->byInfo == BK_INFO_LINK_LOST) {
        std::lock_guard<std::mutex> g(g_waitLock);
        for (auto& [token, w] : g_waiters)
          if (w.frame && !w.done) {
            w.gone = true;
            w.wake->notify_all();
          }
      }
      if (!CurrentChannel()) return;
      // The link monitor first: it tells the main program, whose window
      // must learn of the loss before the device layer closes its side.
      NotifyLinkWatchers(MEC_STATE_REASON_PHONE_CLOSED);
      MEC_ME_STATE_CALLBACK cb = MeStateCallback();
      if (cb) cb(MEC_ME_STATE_DISCONNECTED, MEC_STATE_REASON_PHONE_CLOSED);
      return;
    }
    case BK_NOTICE_INCOMING_CALL: {
      BI_NOTIFY_CALLBACK cb = NewPhoneCallback();
      if (!cb) return;
      std::unique_ptr<_BK_RES_T> copy(new (std::nothrow) _BK_RES_T(*res));
      if (copy) cb(copy.get());
      return;
    }
    default:
      break;
  }
  if (res->uToken == 0) return;
  std::lock_guard<std::mutex> g(g_waitLock);
  auto it = g_waiters.find(res->uToken);
  if (it == g_waiters.end() || it->second.done) return;  // its sender gave up
  if (it->second.reply) CopyReply(*res, static_cast<uint8_t*>(it->second.reply));
  it->second.done = true;
  if (t_inBurst) {
    try {
      t_answered.push_back(res->uToken);
      return;
    } catch (const std::bad_alloc&) {
      // Woken now instead.
    }
  }
  it->second.wake->notify_all();
}

void BI_PROC_RES_BURST(bool ended) {
  if (!ended) {
    t_inBurst = true;
    return;
  }
  t_inBurst = false;
  WakeAnswered();
}

}  // namespace phonetransport

using namespace phonetransport;

_MEC_ERROR SendCmdToBack(_BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock) {
  std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
  if (!channel) return MEC_ERROR_NOT_STARTED;
  return SendAndWait(channel.get(), cmd, reply, timeoutMs, useSendLock, Via::Frames, true);
}

_MEC_ERROR SendCmdToBackUntil(_BK_CMD_T* cmd, void* reply, int timeoutMs, const std::atomic<bool>& stop) {
  std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
  if (!channel) return MEC_ERROR_NOT_STARTED;
  return SendAndWait(channel.get(), cmd, reply, timeoutMs, true, Via::Frames, true, &stop);
}

_MEC_ERROR SendCmdToBackWritten(_BK_CMD_T* cmd, void* reply, int timeoutMs, bool* written) {
  if (written) *written = false;
  std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
  if (!channel) return MEC_ERROR_NOT_STARTED;
  return SendAndWait(channel.get(), cmd, reply, timeoutMs, true, Via::Frames, true, nullptr, written);
}

void WakeSenders() {
  std::lock_guard<std::mutex> g(g_waitLock);
  for (auto& [token, w] : g_waiters) w.wake->notify_all();
}

namespace phonetransport {

void EndWaitsOn(const CTMTxRxProcess* channel) {
  if (!channel) return;
  std::lock_guard<std::mutex> g(g_waitLock);
  for (auto& [token, w] : g_waiters)
    if (w.channel == channel && !w.done && !w.gone) {
      w.gone = true;
      w.wake->notify_all();
    }
}

}  // namespace phonetransport

_MEC_ERROR SendCmdToBackEx(CTMTxRxProcess* channel, _BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock) {
  if (!channel) return MEC_ERROR_NOT_STARTED;
  return SendAndWait(channel, cmd, reply, timeoutMs, useSendLock, Via::Frames, false);
}

_MEC_ERROR PostCmdToBack(_BK_CMD_T* cmd, bool useSendLock) {
  std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
  if (!channel) return MEC_ERROR_NOT_STARTED;
  if (useSendLock) {
    JR_RESULT ret = TakeSendLock(channel.get());
    if (ret != JR_OK) {
      PT_LOG(PT_LOG_ERROR, "ret = %d", static_cast<int>(ret));
      return MEC_ERROR_BUSY;
    }
  }
  RegisterCallbacks(*channel);
  _MEC_ERROR result = MEC_ERROR_COMM_FAILURE;
  if (cmd) {
    // Nobody waits: token zero, so whatever the phone answers is dropped.
    cmd->uToken = 0;
    if (channel->SendCmd(cmd) == JR_OK) result = MEC_ERROR_SUCCESS;
    else PT_LOG(PT_LOG_ERROR, "MEC_ERROR_COMM_FAILURE");
  }
  if (useSendLock) ReleaseSendLock(channel.get());
  return result;
}

// ---- CommandWindow

CommandWindow::CommandWindow(size_t depth) : depth_(std::clamp<size_t>(depth, 1, kMaxDepth)) {
  try {
    wake_ = std::make_unique<std::condition_variable>();
    for (size_t i = 0; i <= depth_; ++i) {
      buffers_.push_back(std::make_unique<_BK_RES_T>());
      free_.push_back(buffers_.back().get());
    }
    for (size_t i = 0; i < depth_; ++i) {
      // Only the header and the payload a command carries are ever written.
      records_.push_back(std::unique_ptr<_BK_CMD_T>(new _BK_CMD_T));
      freeRecords_.push_back(records_.back().get());
    }
    batch_.reserve(depth_);
    ready_ = true;
  } catch (const std::bad_alloc&) {
    buffers_.clear();
    free_.clear();
    records_.clear();
    freeRecords_.clear();
  }
}

CommandWindow::~CommandWindow() { Abandon(); }

_MEC_ERROR CommandWindow::Send(const _BK_CMD_T* cmd, int timeoutMs) {
  if (!ready_ || !cmd || Full() || cmd->uDataLen > BK_CMD_DATA_MAX ||
      (cmd->uKind != BK_KIND_DIAG && cmd->uKind != BK_KIND_MESSAGE))
    return MEC_ERROR_COMM_FAILURE;
  if (!CurrentChannel()) return MEC_ERROR_NOT_STARTED;
  _BK_RES_T* reply = free_.back();
  reply->uDataLen = 0;
  reply->byResult = 0;
  uint64_t token = ListWaiter(reply, wake_.get(), true, nullptr);
  if (!token) return MEC_ERROR_COMM_FAILURE;
  free_.pop_back();
  _BK_CMD_T* copy = freeRecords_.back();
  freeRecords_.pop_back();
  std::memcpy(copy, cmd, offsetof(_BK_CMD_T, byData) + cmd->uDataLen);
  copy->uToken = token;
  outstanding_.push_back(Slot{token, timeoutMs, Clock::time_point{}, reply, copy, MEC_ERROR_SUCCESS});
  batch_.push_back(copy);
  if (batch_.size() < std::max<size_t>(1, depth_ / 2)) return MEC_ERROR_SUCCESS;
  _MEC_ERROR result = WriteBatch();
  if (result != MEC_ERROR_SUCCESS) {
    // This command is not outstanding; the others of its batch fail when
    // they are collected.
    free_.push_back(outstanding_.back().reply);
    outstanding_.pop_back();
  }
  return result;
}

_MEC_ERROR CommandWindow::WriteBatch() {
  if (batch_.empty()) return MEC_ERROR_SUCCESS;
  _MEC_ERROR result = MEC_ERROR_NOT_STARTED;
  if (std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel()) {
    RegisterCallbacks(*channel);
    {
      // Before the write: a close of this channel from now on ends their
      // waits, and one that came earlier has stopped the link, which then
      // refuses the batch.
      std::lock_guard<std::mutex> g(g_waitLock);
      for (auto it = outstanding_.rbegin(); it != outstanding_.rend() && it->unwritten; ++it) {
        auto w = g_waiters.find(it->token);
        if (w != g_waiters.end()) w->second.channel = channel.get();
      }
    }
    const auto lockDeadline = Clock::now() + std::chrono::milliseconds(std::max(0, outstanding_.back().timeoutMs));
    JR_RESULT sent = JR_ERR_BUSY;
    while (true) {
      uint64_t seen = Releases();
      {
        // The lock is held for the write alone; the replies are waited for later.
        std::lock_guard<std::mutex> g(g_gate);
        if (channel->GetSendMutex() == JR_OK) {
          sent = channel->SendCmds(batch_.data(), batch_.size());
          ReleaseSendLock(channel.get());
          break;
        }
      }
      // A single command holds the line for its round trip: wait for it.
      std::unique_lock<std::mutex> g(g_releaseLock);
      if (!g_released.wait_until(g, lockDeadline, [seen] { return g_releases != seen; })) break;
    }
    result = sent == JR_OK ? MEC_ERROR_SUCCESS : sent == JR_ERR_BUSY ? MEC_ERROR_BUSY : MEC_ERROR_COMM_FAILURE;
    if (result != MEC_ERROR_SUCCESS) PT_LOG(PT_LOG_ERROR, "window batch = %d", static_cast<int>(sent));
  }
  const auto written = Clock::now();
  for (auto it = outstanding_.rbegin(); it != outstanding_.rend() && it->unwritten; ++it) {
    freeRecords_.push_back(it->unwritten);
    it->unwritten = nullptr;
    if (result == MEC_ERROR_SUCCESS) {
      it->deadline = written + std::chrono::milliseconds(std::max(0, it->timeoutMs));
    } else {
      it->failed = result;
      Forget(it->token);
    }
  }
  batch_.clear();
  return result;
}

void CommandWindow::WriteDue() {
  // The waiting commands go when the phone has half a window or less left
  // to answer, or when the oldest is one of them.
  if (!batch_.empty() && (outstanding_.front().unwritten || outstanding_.size() - batch_.size() <= depth_ / 2))
    WriteBatch();
}

_MEC_ERROR CommandWindow::Collect(const _BK_RES_T** reply) {
  if (reply) *reply = nullptr;
  if (outstanding_.empty()) return MEC_ERROR_NO_MORE_RECORDS;
  WriteDue();
  Slot slot = outstanding_.front();
  outstanding_.pop_front();
  _MEC_ERROR result =
      slot.failed != MEC_ERROR_SUCCESS ? slot.failed : AwaitAndForget(slot.token, *wake_, slot.deadline);
  if (collected_) free_.push_back(collected_);
  collected_ = slot.reply;
  if (reply && result == MEC_ERROR_SUCCESS) *reply = slot.reply;
  return result;
}

bool CommandWindow::OldestEnded() const {
  if (outstanding_.empty()) return false;
  const Slot& oldest = outstanding_.front();
  if (oldest.failed != MEC_ERROR_SUCCESS) return true;
  if (oldest.unwritten) return false;
  std::lock_guard<std::mutex> g(g_waitLock);
  auto it = g_waiters.find(oldest.token);
  return it == g_waiters.end() || it->second.done || it->second.gone;
}

bool CommandWindow::WaitForOldest(int ms) {
  if (outstanding_.empty()) return true;
  WriteDue();
  const Slot& oldest = outstanding_.front();
  if (oldest.failed != MEC_ERROR_SUCCESS) return true;
  const Clock::time_point until = std::min(oldest.deadline, Clock::now() + std::chrono::milliseconds(std::max(0, ms)));
  std::unique_lock<std::mutex> g(g_waitLock);
  auto it = g_waiters.find(oldest.token);
  if (it == g_waiters.end()) return true;
  const Waiter& w = it->second;
  wake_->wait_until(g, until, [&w] { return w.done || w.gone; });
  return w.done || w.gone || Clock::now() >= oldest.deadline;
}

void CommandWindow::Abandon() {
  {
    std::lock_guard<std::mutex> g(g_waitLock);
    for (const Slot& s : outstanding_) g_waiters.erase(s.token);
  }
  for (const Slot& s : outstanding_) {
    free_.push_back(s.reply);
    if (s.unwritten) freeRecords_.push_back(s.unwritten);
  }
  outstanding_.clear();
  batch_.clear();
  if (collected_) free_.push_back(collected_);
  collected_ = nullptr;
}
