// Sending commands and sorting what comes back.
//
// Each waiting sender is known by a token, not by its buffer: the command
// carries the token to the phone and back, the reply is looked up in the
// table of waiting senders, and a sender that gave up has left the table
// before it returns. A late reply therefore finds nobody and is dropped; it is
// never written into a buffer its sender no longer owns. When the link to the
// phone is gone, the senders waiting for a frame's reply give up at once: no
// reply can come any more.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "device/protocol/Commands.h"
#include "device/services/transport/NoticeWorkers.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/TransportLog.h"
#include "device/services/transport/TransportState.h"

namespace phonetransport {

namespace {

// Each sender waits on a condition of its own, so a reply wakes only the
// sender it belongs to (the platform's events share one condition per
// process, and every signal would wake every waiting thread).
struct Waiter {
  void* reply;
  std::condition_variable* wake;
  bool done;    // the reply was copied into `reply`
  bool gone;    // the link went: no reply will come
  bool frame;   // a command on the link, not an adb request
};

std::mutex g_waitLock;
std::unordered_map<uint64_t, Waiter> g_waiters;
std::atomic<uint64_t> g_nextToken{1};

uint64_t NewToken() {
  uint64_t t;
  do {
    t = g_nextToken.fetch_add(1);
  } while (t == 0);
  return t;
}

enum class Via { Frames, Adb };

// One send on one channel: take the send lock, list the sender under a fresh
// token, send, wait for the reply or the time-out, and take the sender off the
// list again, so a reply that comes later finds nobody and is dropped.
_MEC_ERROR SendAndWait(CTMTxRxProcess* channel, _BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock,
                       Via via, bool log) {
  if (useSendLock) {
    JR_RESULT ret = channel->GetSendMutex();
    if (ret != JR_OK) {
      if (log) PT_LOG(PT_LOG_ERROR, "ret = %d", static_cast<int>(ret));
      return MEC_ERROR_BUSY;
    }
  }
  _MEC_ERROR result = MEC_ERROR_COMM_FAILURE;
  if (cmd) {
    channel->registerBI_RES_PROC_CALLBACK(BI_PROC_RES_FUNC);
    std::condition_variable wake;
    uint64_t token = NewToken();
    bool listed = false;
    try {
      std::lock_guard<std::mutex> g(g_waitLock);
      g_waiters[token] = Waiter{reply, &wake, false, false, via == Via::Frames};
      listed = true;
    } catch (const std::bad_alloc&) {
    }
    if (!listed) {
      if (log) PT_LOG(PT_LOG_ERROR, "MEC_ERROR_COMM_FAILURE");
      if (useSendLock) channel->ReleaseSendMutex();
      return MEC_ERROR_COMM_FAILURE;
    }
    cmd->uToken = token;
    JR_RESULT sent = via == Via::Adb ? channel->SendADBCmd(cmd, AdbSerial().c_str()) : channel->SendCmd(cmd);
    {
      std::unique_lock<std::mutex> g(g_waitLock);
      Waiter& w = g_waiters[token];
      if (sent == JR_OK)
        wake.wait_for(g, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0), [&w] { return w.done || w.gone; });
      // A reply that came in between the time-out and this line was
      // written whole and counts.
      if (w.done) result = MEC_ERROR_SUCCESS;
      g_waiters.erase(token);
    }
    cmd->uToken = 0;
  }
  if (result != MEC_ERROR_SUCCESS && log) PT_LOG(PT_LOG_ERROR, "MEC_ERROR_COMM_FAILURE");
  if (useSendLock) channel->ReleaseSendMutex();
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

void BI_PROC_RES_FUNC(const _BK_RES_T* res) {
  if (!res) return;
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
  it->second.wake->notify_all();
}

}  // namespace phonetransport

using namespace phonetransport;

_MEC_ERROR SendCmdToBack(_BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock) {
  std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
  if (!channel) return MEC_ERROR_NOT_STARTED;
  return SendAndWait(channel.get(), cmd, reply, timeoutMs, useSendLock, Via::Frames, true);
}

_MEC_ERROR SendCmdToBackEx(CTMTxRxProcess* channel, _BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock) {
  if (!channel) return MEC_ERROR_NOT_STARTED;
  return SendAndWait(channel, cmd, reply, timeoutMs, useSendLock, Via::Frames, false);
}

_MEC_ERROR PostCmdToBack(_BK_CMD_T* cmd, bool useSendLock) {
  std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
  if (!channel) return MEC_ERROR_NOT_STARTED;
  if (useSendLock) {
    JR_RESULT ret = channel->GetSendMutex();
    if (ret != JR_OK) {
      PT_LOG(PT_LOG_ERROR, "ret = %d", static_cast<int>(ret));
      return MEC_ERROR_BUSY;
    }
  }
  channel->registerBI_RES_PROC_CALLBACK(BI_PROC_RES_FUNC);
  _MEC_ERROR result = MEC_ERROR_COMM_FAILURE;
  if (cmd) {
    // Nobody waits: token zero, so whatever the phone answers is dropped.
    cmd->uToken = 0;
    if (channel->SendCmd(cmd) == JR_OK) result = MEC_ERROR_SUCCESS;
    else PT_LOG(PT_LOG_ERROR, "MEC_ERROR_COMM_FAILURE");
  }
  if (useSendLock) channel->ReleaseSendMutex();
  return result;
}
