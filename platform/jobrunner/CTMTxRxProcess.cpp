/*
 * Sends commands to the phone over one link, serial or socket, and runs adb requests on a separate
 * worker thread. AT commands go out as text on a serial link, diagnostic and message commands as
 * frames on either kind of link, while adb requests need no link and wait in a bounded queue. The
 * links and the worker share one Delivery object, which also holds the registered callbacks. A
 * start call must succeed before SendCmd or SendCmds can send anything, whereas the first
 * SendADBCmd starts the worker by itself.
 */
#include "platform/jobrunner/CTMTxRxProcess.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRequests.h"
#include "platform/jobrunner/Link.h"

namespace {

constexpr int kDefaultConnectTimeoutMs = 3000;
constexpr int kConnectRetryPauseMs = 200;
// Counts waiting requests only: the one being run has already left the queue, so up to 17 can be
// pending.
constexpr size_t kMaxQueuedAdbRequests = 16;

struct AdbJob {
  std::unique_ptr<_BK_CMD_T> cmd;
  std::string serial;
};

// adb requests run one after another on a thread of their own. The thread
// holds the worker, so a stop from inside a response function on that thread
// may let it finish on its own after the object is gone.
struct AdbWorker {
  std::shared_ptr<jobrunner::Delivery> delivery;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<AdbJob> queue;
  bool stop = false;
  // Atomic because the running request polls it through a pointer without taking the lock; stop,
  // by contrast, is read under the lock and ends the loop.
  std::atomic<bool> cancel{false};

  void Loop() {
    auto reply = std::make_unique<_BK_RES_T>();
    while (true) {
      AdbJob job;
      {
        // The lock covers only the wait and the pop. Held during the request, it would block
        // SendADBCmd and keep StopAdb from setting cancel.
        std::unique_lock<std::mutex> g(lock);
        wake.wait(g, [&] { return stop || !queue.empty(); });
        // Tested before the queue is touched, so a stop drops waiting requests instead of working
        // them off.
        if (stop) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      jobrunner::RunAdbRequest(*job.cmd, job.serial, &cancel, *reply);
      if (!cancel.load()) delivery->Deliver(*reply);
    }
  }
};

}  // namespace

struct CTMTxRxProcess::Impl {
  std::shared_ptr<jobrunner::Delivery> delivery = std::make_shared<jobrunner::Delivery>();
  // A flag instead of a mutex, so it may be released on another thread than the one that took it.
  std::atomic<bool> sendHeld{false};
  std::atomic<int> version{CMD_VERSION_0};

  std::mutex linkLock;
  std::shared_ptr<jobrunner::Link> link;

  std::shared_ptr<jobrunner::Link> CurrentLink() {
    std::lock_guard<std::mutex> g(linkLock);
    return link;
  }
  // Swaps the link under the lock but stops the old one outside it, so CurrentLink never has to
  // wait for Stop. Passing null just closes the current link.
  void ReplaceLink(std::shared_ptr<jobrunner::Link> next) {
    std::shared_ptr<jobrunner::Link> old;
    {
      std::lock_guard<std::mutex> g(linkLock);
      old = std::move(link);
      link = std::move(next);
    }
    if (old) old->Stop();
  }
  void StopLink(bool serial) {
    std::shared_ptr<jobrunner::Link> old;
    {
      std::lock_guard<std::mutex> g(linkLock);
      // A link of the other kind is left alone: StopComm does not close a socket link, nor
      // StopSocketComm a serial one.
      if (!link || link->IsSerial() != serial) return;
      old = std::move(link);
    }
    old->Stop();
  }

  std::mutex adbLock;  // guards adb and adbThread
  std::shared_ptr<AdbWorker> adb;
  std::thread adbThread;

  void StopAdb() {
    std::shared_ptr<AdbWorker> w;
    std::thread t;
    {
      std::lock_guard<std::mutex> g(adbLock);
      // Moving both members out makes a second call find nothing and return, and lets a later
      // SendADBCmd start a fresh worker.
      w = std::move(adb);
      t = std::move(adbThread);
    }
    if (!w) return;
    {
      std::lock_guard<std::mutex> g(w->lock);
      w->stop = true;
      w->queue.clear();
      w->cancel = true;
    }
    w->wake.notify_all();
    if (t.joinable()) {
      // A thread cannot join itself, which happens when a response function on the worker thread
      // stops the service. The detached thread still owns its AdbWorker and ends at the next stop
      // check.
      if (t.get_id() == std::this_thread::get_id()) t.detach();
      else t.join();
    }
  }
};

CTMTxRxProcess::CTMTxRxProcess() : m_impl(std::make_unique<Impl>()) {}

CTMTxRxProcess::~CTMTxRxProcess() {
  m_impl->StopAdb();
  m_impl->ReplaceLink(nullptr);
}

int CTMTxRxProcess::StartComm(const char* portName, int) {
  std::string path = jobrunner::SerialPortPath(portName ? portName : "");
  if (path.empty()) return 0;
  // The old link goes before the new one is opened, so the same port can be opened again. A failed
  // open therefore leaves no link, while an unusable port name above leaves the old one in place.
  m_impl->ReplaceLink(nullptr);
  auto link = jobrunner::Link::OpenSerial(path, m_impl->delivery);
  if (!link) return 0;
  m_impl->delivery->silenced = false;
  m_impl->ReplaceLink(std::move(link));
  return 1;
}

void CTMTxRxProcess::StopComm() { m_impl->StopLink(true); }

int CTMTxRxProcess::StartSocketComm(_SOCKET_PARA* para, int attempts) {
  std::string host = "127.0.0.1";
  uint16_t port = BK_PHONE_SERVER_PORT;
  int timeoutMs = kDefaultConnectTimeoutMs;
  if (para) {
    size_t n = strnlen(para->szHost, sizeof para->szHost);
    if (n == sizeof para->szHost) return 0;  // not terminated: not a host name
    if (n) host.assign(para->szHost, n);
    if (para->uPort) port = para->uPort;
    // The caller's value is capped at one minute: 90000 becomes 60000, and 0 keeps the default of
    // 3000.
    if (para->uConnectTimeoutMs) timeoutMs = static_cast<int>(std::min<uint32_t>(para->uConnectTimeoutMs, 60000));
  }
  m_impl->ReplaceLink(nullptr);
  if (attempts < 1) attempts = 1;
  // Pauses come only between attempts: three failing ones sleep twice, 400 ms in all, on top of
  // their connect time-outs.
  for (int i = 0; i < attempts; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(kConnectRetryPauseMs));
    auto link = jobrunner::Link::OpenSocket(host, port, timeoutMs, m_impl->delivery);
    if (link) {
      m_impl->delivery->silenced = false;
      m_impl->ReplaceLink(std::move(link));
      return 1;
    }
  }
  return 0;
}

void CTMTxRxProcess::StopSocketComm() { m_impl->StopLink(false); }

// Leaves the link in place. The silenced flag stays set until StartComm or StartSocketComm
// succeeds or SendADBCmd queues a request.
void CTMTxRxProcess::CancelService() {
  m_impl->delivery->silenced = true;
  m_impl->StopAdb();
}

// Never waits: a caller that finds the flag taken gets JR_ERR_BUSY and has to try again itself.
JR_RESULT CTMTxRxProcess::GetSendMutex() {
  bool expected = false;
  return m_impl->sendHeld.compare_exchange_strong(expected, true) ? JR_OK : JR_ERR_BUSY;
}

// Clears the flag whoever holds it, so call it only after GetSendMutex returned JR_OK.
void CTMTxRxProcess::ReleaseSendMutex() { m_impl->sendHeld = false; }

void CTMTxRxProcess::registerBI_RES_PROC_CALLBACK(BI_RES_PROC_CALLBACK callback) {
  m_impl->delivery->callback = callback;
}

void CTMTxRxProcess::registerBI_RES_BURST_CALLBACK(BI_RES_BURST_CALLBACK callback) {
  m_impl->delivery->burst = callback;
}

JR_RESULT CTMTxRxProcess::SetDtr(bool up) {
  auto link = m_impl->CurrentLink();
  return link ? link->SetDtr(up) : JR_ERR_NOT_OPEN;
}

JR_RESULT CTMTxRxProcess::SendCmd(_BK_CMD_T* cmd) {
  if (!cmd || cmd->uDataLen > BK_CMD_DATA_MAX) return JR_ERR_BAD_COMMAND;
  auto link = m_impl->CurrentLink();
  switch (cmd->uKind) {
    case BK_KIND_AT: {
      std::string line;
      // The text is built before the link is checked, so a malformed command is reported as such
      // even with no link open.
      if (!phoneproto::BuildAtCommand(cmd->uCmdId, cmd->byArg, cmd->byData, cmd->uDataLen, line))
        return JR_ERR_BAD_COMMAND;
      if (!link || !link->IsSerial()) return JR_ERR_NOT_OPEN;
      phoneproto::RecordHeader h;
      h.kind = cmd->uKind;
      h.dest = cmd->byDest;
      h.cls = cmd->byClass;
      h.id = cmd->uCmdId;
      return link->SendAt(line, h, cmd->uToken);
    }
    case BK_KIND_DIAG:
    case BK_KIND_MESSAGE:
      if (!link) return JR_ERR_NOT_OPEN;
      return link->SendFrame(jobrunner::CommandToFrame(*cmd, static_cast<uint8_t>(m_impl->version.load())));
    default:
      return JR_ERR_BAD_COMMAND;
  }
}

// Builds every frame before sending, so one bad command among five means none of them goes out. AT
// commands are refused here, and one version value applies to the whole batch.
JR_RESULT CTMTxRxProcess::SendCmds(_BK_CMD_T* const* cmds, size_t count) {
  std::vector<phoneproto::Frame> frames;
  frames.reserve(count);
  const auto version = static_cast<uint8_t>(m_impl->version.load());
  for (size_t i = 0; i < count; ++i) {
    const _BK_CMD_T* cmd = cmds[i];
    if (!cmd || cmd->uDataLen > BK_CMD_DATA_MAX || (cmd->uKind != BK_KIND_DIAG && cmd->uKind != BK_KIND_MESSAGE))
      return JR_ERR_BAD_COMMAND;
    frames.push_back(jobrunner::CommandToFrame(*cmd, version));
  }
  auto link = m_impl->CurrentLink();
  if (!link) return JR_ERR_NOT_OPEN;
  return frames.empty() ? JR_OK : link->SendFrames(frames);
}

JR_RESULT CTMTxRxProcess::SendADBCmd(_BK_CMD_T* cmd, const WCHAR* serial) {
  if (!cmd || cmd->uKind != BK_KIND_ADB || cmd->uDataLen > BK_CMD_DATA_MAX || !jobrunner::IsKnownAdbRequest(cmd->uCmdId))
    return JR_ERR_BAD_COMMAND;
  AdbJob job;
  // The request runs later on the worker thread, so it gets its own copy and the caller may reuse
  // the record on return.
  job.cmd = std::make_unique<_BK_CMD_T>(*cmd);
  job.serial = serial ? velmar::Utf16ToUtf8(std::u16string_view(serial, velmar::WLen(serial))) : std::string();
  std::shared_ptr<AdbWorker> w;
  {
    std::lock_guard<std::mutex> g(m_impl->adbLock);
    if (!m_impl->adb) {
      auto worker = std::make_shared<AdbWorker>();
      worker->delivery = m_impl->delivery;
      try {
        // The lambda's shared pointer keeps the worker alive for as long as its thread runs. The
        // worker is stored only after the thread has started, so a failed start leaves nothing
        // behind and the next call tries again.
        m_impl->adbThread = std::thread([keep = worker] { keep->Loop(); });
      } catch (const std::system_error&) {
        return JR_ERR_IO;
      }
      m_impl->adb = std::move(worker);
    }
    w = m_impl->adb;
  }
  {
    std::lock_guard<std::mutex> g(w->lock);
    if (w->queue.size() >= kMaxQueuedAdbRequests) return JR_ERR_BUSY;
    w->queue.push_back(std::move(job));
  }
  m_impl->delivery->silenced = false;
  w->wake.notify_one();
  return JR_OK;
}

CMD_Version CTMTxRxProcess::GetCmdVersion() { return static_cast<CMD_Version>(m_impl->version.load()); }

JR_RESULT CTMTxRxProcess::SetCmdVersion(CMD_Version version) {
  // Stored unchecked; it affects frames built from now on, not those already handed to the link.
  m_impl->version = static_cast<int>(version);
  return JR_OK;
}
