// The facade's life cycle (start, disconnect, shutdown) and the phone
// notices it relays to the device object.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "device/services/facade/DeviceFacade.h"
#include "device/services/facade/FacadeState.h"
#include "device/services/transport/PhoneTransport.h"

namespace facade {
namespace {

// Guards the pointer only; never held while the object is called.
std::mutex g_baseLock;
std::shared_ptr<CBI_Base> g_base;

// Serialises callers of MEC_Disconnect; taken before the close lock.
std::mutex g_disconnectLock;
// Serialises the two ways of closing the link: the user's disconnect and
// the phone's close arriving on the transport's thread.
std::mutex g_closeLock;

// The phone notices being handled now; a shutdown waits for them.
std::mutex g_noticeLock;
std::condition_variable g_noticeDone;
int g_noticesRunning = 0;

// How long a new-message notice is tried again while the line is busy, and
// how long a shutdown waits for the notices being handled.
constexpr auto kRetryPause = std::chrono::milliseconds(500);
constexpr auto kRetryLimit = std::chrono::seconds(30);
constexpr auto kNoticeDrainLimit = std::chrono::seconds(10);

class NoticeRun {
 public:
  NoticeRun() {
    std::lock_guard<std::mutex> g(g_noticeLock);
    ++g_noticesRunning;
  }
  ~NoticeRun() {
    std::lock_guard<std::mutex> g(g_noticeLock);
    if (--g_noticesRunning == 0) g_noticeDone.notify_all();
  }
  NoticeRun(const NoticeRun&) = delete;
  NoticeRun& operator=(const NoticeRun&) = delete;
};

// Waits out a pause, or less when the device object goes meanwhile.
void PauseUnlessGone() {
  std::unique_lock<std::mutex> g(g_noticeLock);
  g_noticeDone.wait_for(g, kRetryPause, [] {
    std::lock_guard<std::mutex> b(g_baseLock);
    return !g_base;
  });
}

_MEC_ERROR CloseBackProcess();
_MEC_ERROR CloseLocked(CBI_Base& base, _MEC_STATE_REASON reason);

// Runs on the transport's delivery thread (the phone's close notice) or the
// link monitor's. A close or start already running (the user's) may wait
// for this very thread to end: this one leaves the link to it. A report
// that comes after a new start speaks of the link before: the present
// link's monitor has reported nothing, and the present link stays.
void OnMeStateChangedCallback_BI(_MEC_ME_STATE state, _MEC_STATE_REASON reason) {
  NoticeRun run;
  std::shared_ptr<CBI_Base> base = Base();
  if (state == MEC_ME_STATE_DISCONNECTED && base) {
    FACADE_LOG(kLogInfo, "meReason=%d", static_cast<int>(reason));
    std::unique_lock<std::mutex> g(g_closeLock, std::try_to_lock);
    if (!g.owns_lock())
      FACADE_LOG(kLogWarning, "a close or start is running");
    else if (!base->LinkLossReported())
      FACADE_LOG(kLogWarning, "the report speaks of a link before the present one");
    else
      CloseLocked(*base, reason);
  } else {
    FACADE_LOG(kLogInfo, "meState=%d", static_cast<int>(state));
  }
}

// Runs on the transport's worker for this notice. A busy line
// (MEC_ERROR_BUSY) is tried again every 500 ms, while the device object is
// there and the link is up, and for at most 30 s: the phone keeps the
// message, and the next load brings it.
void OnNewMessageArriveCallback_BI(const void* notice) {
  NoticeRun run;
  const auto deadline = std::chrono::steady_clock::now() + kRetryLimit;
  _MEC_ERROR result = MEC_ERROR_NOT_STARTED;
  for (;;) {
    std::shared_ptr<CBI_Base> base = Base();
    if (!base) break;
    if (!Connected(*base)) {
      result = MEC_ERROR_COMM_FAILURE;
      break;
    }
    result = base->ProcessNewMessage(notice);
    FACADE_LOG(kLogInfo, "eResult=%d", result);
    if (result != MEC_ERROR_BUSY) break;
    base.reset();
    if (std::chrono::steady_clock::now() >= deadline) {
      FACADE_LOG(kLogWarning, "the line stayed busy; the message stays on the phone");
      break;
    }
    PauseUnlessGone();
  }
  FACADE_LOG(kLogInfo, "eResult=%d", result);
}

void OnNewPhoneArriveCallback_BI(const void* notice) {
  NoticeRun run;
  if (std::shared_ptr<CBI_Base> base = Base()) base->ProcessNewPhone(notice);
}

void OnGetFieldSizesCallback_BI(_MEC_FIELD_SIZES* sizes) {
  if (std::shared_ptr<CBI_Base> base = Base()) base->GetFieldSizes(sizes);
}

_MEC_ERROR CloseBackProcess() {
  std::lock_guard<std::mutex> g(g_closeLock);
  std::shared_ptr<CBI_Base> base = Base();
  if (!base) return MEC_ERROR_NOT_STARTED;
  return CloseLocked(*base, static_cast<_MEC_STATE_REASON>(0));
}

// Under the close lock. The caller (the main program) hears of every end of
// the link once: of a lost link from the monitor, of a close of our own
// (the user's disconnect) from here, so its window does not wait for word
// of the link forever.
_MEC_ERROR CloseLocked(CBI_Base& base, _MEC_STATE_REASON reason) {
  // Disconnected first: the other way of closing then answers
  // MEC_ERROR_COMM_FAILURE at once.
  if (!base.ChangeMeState(MEC_ME_STATE_CONNECTED, MEC_ME_STATE_DISCONNECTED)) {
    FACADE_LOG(kLogWarning, "meState=%d", static_cast<int>(base.GetMeState()));
    return MEC_ERROR_COMM_FAILURE;
  }
  const bool untold = base.ClaimClose();
  base.StopMonComm();
  _MEC_ERROR result = base.Shutdown();
  if (untold) base.ReportClosed(reason);
  return result;
}

void UnregisterNotices() {
  SetCallBackMeStateChanged(nullptr, 1);
  SetCallBackNewMessage(nullptr, 1);
  SetCallBackNewPhone(nullptr, 1);
  SetCallBackFieldSizes(nullptr, 1);
}

}  // namespace

std::shared_ptr<CBI_Base> Base() {
  std::lock_guard<std::mutex> g(g_baseLock);
  return g_base;
}

}  // namespace facade

using namespace facade;

_MEC_ERROR MEC_SearchDevice() {
  // The close of a lost link may still be running (it waits for the
  // commands in flight): the search would open its channel only for that
  // close to take it away. Wait until it has ended; no other close can
  // begin while the link is down.
  { std::lock_guard<std::mutex> closing(g_closeLock); }
  std::shared_ptr<CBI_Base> base = Base();
  if (base && Connected(*base)) return MEC_ERROR_REFUSED_WHILE_CONNECTED;
  return SearchDevice();
}

_MEC_ERROR MEC_SetCallBackDeviceFound(MEC_DEVICE_FOUND_CALLBACK callback, int unregister) {
  return SetCallBackDeviceFound(callback, unregister);
}

_MEC_ERROR MEC_Startup(_MEC_LANGUAGE language, _MEC_DEVICE_INFO* device, bool connectNow,
                       _MEC_CONNECT_TYPE connectType) {
  FACADE_LOG(kLogInfo, "Start...");
  if (!device) {
    FACADE_LOG(kLogError, "Device Info is NULL!");
    return MEC_ERROR_MISSING_ARGUMENT;
  }
  // A start begins from a closed link: the close of a link that was lost
  // but not yet closed (its report is still on its way) is made here, and
  // no report of it can close the link this start makes.
  std::lock_guard<std::mutex> closing(g_closeLock);
  std::shared_ptr<CBI_Base> base = Base();
  if (base && Connected(*base)) CloseLocked(*base, static_cast<_MEC_STATE_REASON>(0));
  if (base) {
    base->ResetBIModules(language, device, connectType);
    FACADE_LOG(kLogInfo, "Init Time2:Reset Base");
  } else {
    try {
      base = std::make_shared<CBI_Base>(language, device, connectType);
    } catch (const std::bad_alloc&) {
      return MEC_ERROR_NOTHING_OBTAINED;
    }
    {
      std::lock_guard<std::mutex> g(g_baseLock);
      g_base = base;
    }
    FACADE_LOG(kLogInfo, "Init Time1:New Base");
  }
  char serial[sizeof device->szDeviceName + 1] = {};
  std::memcpy(serial, device->szDeviceName, sizeof device->szDeviceName);
  SetGlableDevice(serial);
  SetCallBackFieldSizes(OnGetFieldSizesCallback_BI, 0);
  if (!connectNow) return MEC_ERROR_SUCCESS;
  RefreshUsimStatus();
  _MEC_ERROR result = base->Startup();
  FACADE_LOG(kLogInfo, "Init Time3:Startup end, result=%d\n", result);
  return result;
}

_MEC_ERROR MEC_SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister) {
  std::shared_ptr<CBI_Base> base = Base();
  if (!base) return MEC_ERROR_NOT_STARTED;
  base->BI_SetCallBackMeStateChanged(callback, unregister);
  base->SetCallBackMeStateChanged(OnMeStateChangedCallback_BI, unregister);
  SetCallBackMeStateChanged(OnMeStateChangedCallback_BI, unregister);
  SetCallBackNewMessage(OnNewMessageArriveCallback_BI, unregister);
  return SetCallBackNewPhone(OnNewPhoneArriveCallback_BI, unregister);
}

_MEC_ERROR MEC_Disconnect() {
  FACADE_LOG(kLogInfo, "Enter ");
  _MEC_ERROR result;
  {
    std::lock_guard<std::mutex> g(g_disconnectLock);
    std::shared_ptr<CBI_Base> base = Base();
    if (!base) {
      FACADE_LOG(kLogWarning, "bi_Base=NULL");
      result = MEC_ERROR_NOT_STARTED;
    } else if (!Connected(*base)) {
      FACADE_LOG(kLogWarning, "meState=%d", static_cast<int>(base->GetMeState()));
      result = MEC_ERROR_COMM_FAILURE;
    } else {
      result = CloseBackProcess();
    }
  }
  FACADE_LOG(kLogInfo, "Exit ");
  return result;
}

_MEC_ERROR MEC_Shutdown() {
  FACADE_LOG(kLogInfo, "Enter ");
  std::shared_ptr<CBI_Base> base = Base();
  if (!base) {
    FACADE_LOG(kLogWarning, "bi_Base=NULL, Exit");
    return MEC_ERROR_NOT_STARTED;
  }
  _MEC_ERROR result;
  if (!base->GetszPort()[0]) {
    result = MEC_ERROR_NO_PORT_NAME;
  } else if (Connected(*base)) {
    result = MEC_Disconnect();
  } else {
    FACADE_LOG(kLogWarning, "meState=%d", static_cast<int>(base->GetMeState()));
    result = MEC_ERROR_FAILURE;
  }
  // No notice may reach the object from now on: the transport forgets the
  // facade's callbacks, the facade forgets the object, and the notices
  // already running (each retry sees the object gone) are waited for. A
  // call still inside the object keeps it until it returns.
  UnregisterNotices();
  {
    std::lock_guard<std::mutex> g(g_baseLock);
    g_base.reset();
  }
  {
    std::unique_lock<std::mutex> g(g_noticeLock);
    g_noticeDone.notify_all();
    if (!g_noticeDone.wait_for(g, kNoticeDrainLimit, [] { return g_noticesRunning == 0; }))
      FACADE_LOG(kLogWarning, "%d notices still running", g_noticesRunning);
  }
  base.reset();
  FACADE_LOG(kLogInfo, "Exit \n");
  return result;
}

void MEC_SetCurrentLanguage(int language) {
  if (std::shared_ptr<CBI_Base> base = Base()) base->SetCurrentLanguage(language);
}

int MEC_GetMeCurrentLan() {
  std::shared_ptr<CBI_Base> base = Base();
  if (!base || !Connected(*base)) return -1;
  return base->GetMeCurrentLan();
}

#define MODEM_LOG(fmt, ...)                                                                                       \
  TraceSinkWriteLog(kLogError, "network", "\n[Velmar][%d][%s:%d][%s]" fmt, kLogError, __func__, __LINE__,        \
                    TraceSinkTimeText(), ##__VA_ARGS__)

int GetCurrentModem() {
  MODEM_LOG("network enter Getmodem!");
  int number = GetPhoneCurModem();
  MODEM_LOG("network enter Getmodem!Curnum = %d", number);
  return number;
}

_MEC_ERROR SetCurrentModem(int on) {
  MODEM_LOG("network enter Setmodem!");
  _MEC_ERROR result = SetPhoneCurMmodem(on);
  MODEM_LOG("network enter Getmodem over!");
  return result;
}
