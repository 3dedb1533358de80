// Watching the link: the transport's notice of a broken link, and a check
// whenever the process's channel goes.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "device/services/monitor/CBI_Mon.h"
#include "platform/tracesink/TraceSink.h"

#define MON_LOG(level, fmt, ...)                                                                               \
  TraceSinkWriteLog((level), "[WATCHSERVICE]", "\n[Velmar][%d][%s:%d][%s]" fmt, (level), __func__, __LINE__, \
                    TraceSinkTimeText(), ##__VA_ARGS__)

// One opening of the monitor: the transport's watchers and the checking
// thread, which sleeps until the channel changes. All hold the monitor only
// weakly and only while they call it.
//
// Ending a watch never waits for its thread: the thread may be inside a
// report, whose callbacks may wait for the very thread that ends the watch
// (a window's thread, or the device layer's close). It stops at its next
// step and touches nothing but the watch it holds.
struct CBI_Mon_Base::Watch {
  std::mutex lock;
  std::condition_variable wake;
  std::atomic<bool> stop{false};
  // Under the lock; set at first, so a channel that went before the
  // watchers were in place is checked once.
  bool channelChanged = true;
  uint64_t watcher = 0;
  uint64_t channelWatcher = 0;

  void ChannelChanged() {
    {
      std::lock_guard<std::mutex> g(lock);
      channelChanged = true;
    }
    wake.notify_all();
  }

  void End() {
    {
      std::lock_guard<std::mutex> g(lock);
      stop = true;
    }
    wake.notify_all();
    if (watcher) RemoveLinkWatcher(watcher);
    if (channelWatcher) RemoveChannelWatcher(channelWatcher);
    watcher = 0;
    channelWatcher = 0;
  }
};

CBI_Mon_Base::CBI_Mon_Base() = default;

CBI_Mon_Base::~CBI_Mon_Base() { CloseDevMonitor(); }

bool CBI_Mon_Base::CheckComm() { return HasCurrentChannel(); }

bool CBI_Mon_Base::OpenDevMonitor(const char* port) {
  if (!port) return false;
  std::weak_ptr<CBI_Mon_Base> self = weak_from_this();
  if (self.expired()) return false;
  CloseDevMonitor();
  {
    std::lock_guard<std::mutex> g(m_watchLock);
    m_port = port;
  }
  m_bNotifiedClose = false;
  std::shared_ptr<Watch> watch;
  try {
    watch = std::make_shared<Watch>();
    std::weak_ptr<Watch> weakWatch = watch;
    watch->watcher = AddLinkWatcher([self, weakWatch](_MEC_STATE_REASON reason) {
      std::shared_ptr<Watch> w = weakWatch.lock();
      std::shared_ptr<CBI_Mon_Base> mon = self.lock();
      if (w && mon && !w->stop) mon->ReportLinkLost(reason);
    });
    // A channel closed or replaced behind the device layer's back (another
    // part of the process opening a port of its own) is a lost link too:
    // the check runs on the monitor's thread, never on the closing one.
    watch->channelWatcher = AddChannelWatcher([weakWatch] {
      if (std::shared_ptr<Watch> w = weakWatch.lock()) w->ChannelChanged();
    });
    std::thread([self, watch] {
      std::unique_lock<std::mutex> g(watch->lock);
      while (true) {
        watch->wake.wait(g, [&] { return watch->stop.load() || watch->channelChanged; });
        if (watch->stop) return;
        watch->channelChanged = false;
        g.unlock();
        if (std::shared_ptr<CBI_Mon_Base> mon = self.lock()) {
          if (!watch->stop && !mon->GetIsNotifiedClose() && !mon->CheckComm())
            mon->ReportLinkLost(MEC_STATE_REASON_PHONE_CLOSED);
        }
        g.lock();
      }
    }).detach();
  } catch (const std::exception&) {
    if (watch) watch->End();
    MON_LOG(4, "cannot watch %s", port);
    return false;
  }
  {
    std::lock_guard<std::mutex> g(m_watchLock);
    std::swap(m_watch, watch);
  }
  if (watch) watch->End();
  MON_LOG(0, "watching %s", port);
  return true;
}

void CBI_Mon_Base::CloseDevMonitor() {
  std::shared_ptr<Watch> watch;
  {
    std::lock_guard<std::mutex> g(m_watchLock);
    watch = std::move(m_watch);
  }
  if (watch) watch->End();
}

std::string CBI_Mon_Base::Port() const {
  std::lock_guard<std::mutex> g(m_watchLock);
  return m_port;
}

void CBI_Mon_Base::ReportLinkLost(_MEC_STATE_REASON reason) {
  if (m_bNotifiedClose.exchange(true)) return;
  MON_LOG(3, "the link on %s is gone (reason %d)", Port().c_str(), static_cast<int>(reason));
  if (MEC_ME_STATE_CALLBACK cb = m_pfnMeStateChanged.load()) cb(MEC_ME_STATE_DISCONNECTED, reason);
  if (MEC_ME_STATE_CALLBACK cb = m_pfnBIMeStateChanged.load()) cb(MEC_ME_STATE_DISCONNECTED, reason);
}

void CBI_Mon_Base::ReportClosed(_MEC_STATE_REASON reason) {
  MON_LOG(0, "the link on %s is closed (reason %d)", Port().c_str(), static_cast<int>(reason));
  if (MEC_ME_STATE_CALLBACK cb = m_pfnMeStateChanged.load()) cb(MEC_ME_STATE_DISCONNECTED, reason);
}

CBI_Mon_Diag_Base::CBI_Mon_Diag_Base() = default;
CBI_Mon_Diag_Base::~CBI_Mon_Diag_Base() = default;

bool CBI_Mon_Diag_Base::CheckComm() {
  if (!CBI_Mon_Base::CheckComm()) return false;
  // A serial port is a device node; the adb link ("ADB") has none.
  std::string port = Port();
  std::error_code error;
  return port.find('/') == std::string::npos || std::filesystem::exists(port, error);
}
