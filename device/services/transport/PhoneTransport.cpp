// The current command channel, the port open and close, and the callbacks.
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/TransportLog.h"
#include "device/services/transport/TransportState.h"

namespace phonetransport {

namespace {

// Guards the current channel and the close flag together, so that a sender
// takes its own reference to the channel and an open sees a running close.
std::mutex g_stateLock;
std::shared_ptr<CTMTxRxProcess> g_current;
bool bCloseComPort = true;  // true while no CloseComPort is running

std::atomic<MEC_DEVICE_FOUND_CALLBACK> g_deviceFound{nullptr};
std::atomic<MEC_FIELD_SIZES_CALLBACK> g_fieldSizes{nullptr};
std::atomic<MEC_ME_STATE_CALLBACK> g_meState{nullptr};
std::atomic<BI_NOTIFY_CALLBACK> g_newMessage{nullptr};
std::atomic<BI_NOTIFY_CALLBACK> g_newPhone{nullptr};

std::mutex g_serialLock;
std::u16string g_adbSerial;

// Functions told of a change, each kept under an id until it is removed.
template <class Watcher>
class Watchers {
 public:
  uint64_t Add(Watcher watcher) {
    if (!watcher) return 0;
    try {
      auto held = std::make_shared<Watcher>(std::move(watcher));
      std::lock_guard<std::mutex> g(lock_);
      uint64_t id = next_++;
      watchers_[id] = std::move(held);
      return id;
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  void Remove(uint64_t id) {
    std::shared_ptr<Watcher> gone;
    std::lock_guard<std::mutex> g(lock_);
    auto it = watchers_.find(id);
    if (it == watchers_.end()) return;
    gone = std::move(it->second);  // released after the lock, with what it captured
    watchers_.erase(it);
  }
  template <class... Args>
  void Notify(Args... args) {
    // Called outside the lock, so a watcher may add or remove watchers.
    std::vector<std::shared_ptr<Watcher>> now;
    {
      std::lock_guard<std::mutex> g(lock_);
      for (auto& [id, w] : watchers_) now.push_back(w);
    }
    for (auto& w : now) (*w)(args...);
  }

 private:
  std::mutex lock_;
  std::map<uint64_t, std::shared_ptr<Watcher>> watchers_;
  uint64_t next_ = 1;
};

Watchers<LinkWatcher>& LinkWatchers() {
  static auto* watchers = new Watchers<LinkWatcher>;  // never destroyed: detached threads may notify
  return *watchers;
}

Watchers<ChannelWatcher>& ChannelWatchers() {
  static auto* watchers = new Watchers<ChannelWatcher>;
  return *watchers;
}

}  // namespace

void NotifyLinkWatchers(_MEC_STATE_REASON reason) { LinkWatchers().Notify(reason); }

std::shared_ptr<CTMTxRxProcess> CurrentChannel() {
  std::lock_guard<std::mutex> g(g_stateLock);
  return g_current;
}

void RetireChannel(std::shared_ptr<CTMTxRxProcess> channel) {
  if (!channel) return;
  channel->CancelService();
  channel->StopComm();
  channel->StopSocketComm();
  // After the stops: a sender that lists itself later finds the link gone
  // when it sends, one listed before is woken here. No reply can come.
  EndWaitsOn(channel.get());
  // Deleted here, or by the last sender still holding it.
  ChannelWatchers().Notify();
}

void ReplaceCurrentChannel(std::shared_ptr<CTMTxRxProcess> next) {
  // Notices may come before the first command: they need the response function too.
  if (next) RegisterCallbacks(*next);
  std::shared_ptr<CTMTxRxProcess> old;
  {
    std::lock_guard<std::mutex> g(g_stateLock);
    old = std::move(g_current);
    g_current = std::move(next);
  }
  RetireChannel(std::move(old));
}

MEC_DEVICE_FOUND_CALLBACK DeviceFoundCallback() { return g_deviceFound.load(); }
MEC_FIELD_SIZES_CALLBACK FieldSizesCallback() { return g_fieldSizes.load(); }
MEC_ME_STATE_CALLBACK MeStateCallback() { return g_meState.load(); }
BI_NOTIFY_CALLBACK NewMessageCallback() { return g_newMessage.load(); }
BI_NOTIFY_CALLBACK NewPhoneCallback() { return g_newPhone.load(); }

void SetAdbSerial(const std::u16string& serial) {
  std::lock_guard<std::mutex> g(g_serialLock);
  g_adbSerial = serial;
}

std::u16string AdbSerial() {
  std::lock_guard<std::mutex> g(g_serialLock);
  return g_adbSerial;
}

}  // namespace phonetransport

using namespace phonetransport;

_MEC_ERROR OpenComPort(const char* portName) {
  PT_LOG(PT_LOG_INFO, "Enter OpenComPort");
  if (!portName || !*portName) return MEC_ERROR_MISSING_ARGUMENT;
  std::shared_ptr<CTMTxRxProcess> channel;
  std::shared_ptr<CTMTxRxProcess> old;
  {
    std::lock_guard<std::mutex> g(g_stateLock);
    if (!bCloseComPort) {
      PT_LOG(PT_LOG_ERROR, " bCloseComPort = FALSE ");
      return MEC_ERROR_BUSY;
    }
    try {
      channel = std::make_shared<CTMTxRxProcess>();
    } catch (const std::bad_alloc&) {
      return MEC_ERROR_NOTHING_OBTAINED;
    }
    // Notices may come before the first command: they need the response function too.
    RegisterCallbacks(*channel);
    // The channel it replaces is closed, not left open behind our back.
    old = std::move(g_current);
    g_current = channel;
  }
  RetireChannel(std::move(old));
  _MEC_ERROR result = channel->StartComm(portName, 5) ? MEC_ERROR_SUCCESS : MEC_ERROR_COMM_FAILURE;
  PT_LOG(PT_LOG_INFO, "Exit OpenComPort");
  return result;
}

_MEC_ERROR CloseComPort() {
  std::shared_ptr<CTMTxRxProcess> channel;
  {
    std::lock_guard<std::mutex> g(g_stateLock);
    if (g_current && bCloseComPort) {
      bCloseComPort = false;
      channel = std::move(g_current);
    }
  }
  if (channel) {
    PT_LOG(PT_LOG_INFO, "Enter CloseComPort");
    RetireChannel(std::move(channel));
    std::lock_guard<std::mutex> g(g_stateLock);
    bCloseComPort = true;
  }
  PT_LOG(PT_LOG_INFO, "Exit CloseComPort");
  return MEC_ERROR_SUCCESS;
}

uint64_t AddLinkWatcher(LinkWatcher watcher) { return LinkWatchers().Add(std::move(watcher)); }
void RemoveLinkWatcher(uint64_t id) { LinkWatchers().Remove(id); }
uint64_t AddChannelWatcher(ChannelWatcher watcher) { return ChannelWatchers().Add(std::move(watcher)); }
void RemoveChannelWatcher(uint64_t id) { ChannelWatchers().Remove(id); }

bool HasCurrentChannel() { return CurrentChannel() != nullptr; }

_MEC_ERROR SetComPortDtr(bool up) {
  std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel();
  if (!channel) return MEC_ERROR_NOT_STARTED;
  return channel->SetDtr(up) == JR_OK ? MEC_ERROR_SUCCESS : MEC_ERROR_COMM_FAILURE;
}

_MEC_ERROR SetCallBackDeviceFound(MEC_DEVICE_FOUND_CALLBACK callback, int unregister) {
  g_deviceFound = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister) {
  g_meState = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR SetCallBackNewMessage(BI_NOTIFY_CALLBACK callback, int unregister) {
  g_newMessage = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR SetCallBackNewPhone(BI_NOTIFY_CALLBACK callback, int unregister) {
  g_newPhone = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR SetCallBackFieldSizes(MEC_FIELD_SIZES_CALLBACK callback, int unregister) {
  g_fieldSizes = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR SetDiagCmdVersion(int version) {
  if (version < CMD_VERSION_0 || version > CMD_VERSION_2) return MEC_ERROR_SUCCESS;  // no such command set
  if (std::shared_ptr<CTMTxRxProcess> channel = CurrentChannel()) channel->SetCmdVersion(static_cast<CMD_Version>(version));
  return MEC_ERROR_SUCCESS;
}
