#include "device/services/dialup/CBIRas.h"

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string_view>
#include <vector>

#include "device/services/dialup/DialLog.h"
#include "device/services/dialup/DialMessages.h"
#include "device/services/dialup/ModemCommands.h"
#include "device/store/localstore/CBI_DBOP.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"

namespace {

// The platform's fixed number of the dial notices when the name cannot be registered.
constexpr UINT kFixedRasDialMsg = 52429;
constexpr size_t kMaxConnections = 256;
// A disconnection-notice request that fails is made again after a pause, a
// bounded number of times.
constexpr DWORD kNotificationRetryMs = 500;
constexpr int kNotificationTries = 20;

std::u16string Field(const WCHAR* field, size_t capacity) {
  return std::u16string(field, velmar::WLen(field) < capacity ? velmar::WLen(field) : capacity);
}

// Delivers a message to `window` and waits until it was handled. A window of
// this process gets it in turn with what was posted to it before; a window of
// another process as a plain send. Gives up waiting when `stop` is set, and
// a message given up on is never delivered later. True once it was handled.
bool Deliver(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, const std::atomic<bool>& stop) {
  if (!window) return false;
  struct Pending {
    std::mutex lock;
    bool abandoned = false;
    std::promise<void> handled;
  };
  auto pending = std::make_shared<Pending>();
  std::future<void> done = pending->handled.get_future();
  bool queued = velmar::screen::RunOnWindowThread(window, [window, msg, wParam, lParam, pending] {
    {
      std::lock_guard<std::mutex> g(pending->lock);
      if (pending->abandoned) return;
    }
    SendMessageW(window, msg, wParam, lParam);
    pending->handled.set_value();
  });
  if (!queued) {
    SendMessageW(window, msg, wParam, lParam);
    return true;
  }
  // A task dropped unrun (the window's thread ended) breaks the promise,
  // which also ends the wait.
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (stop) {
      std::lock_guard<std::mutex> g(pending->lock);
      pending->abandoned = true;
      return false;
    }
  }
  try {
    done.get();
    return true;
  } catch (const std::future_error&) {
    return false;
  }
}

}  // namespace

CBIRas::CBIRas() : m_ras(velmar::ras::Api()) {
  m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_pDb = new CBI_DBOP;
  m_bDbOpen = m_pDb->OpenDB(MEC_MODULE_DIALUP) == MEC_ERROR_SUCCESS;
  if (!m_bDbOpen) DIAL_LOG(DIAL_LOG_ERROR, "dial-up records not open");
}

CBIRas::~CBIRas() {
  HRASCONN h = m_hRasConn.load();
  if (h && m_eDataState != DATA_DISCONNECTED) {
    DWORD rc = m_ras->HangUp(h);
    DIAL_LOG(DIAL_LOG_INFO, "hung up at the end: %lu", static_cast<unsigned long>(rc));
  }
  StopThreads();
  if (HANDLE ev = m_hEvent.exchange(nullptr)) CloseHandle(ev);
  CloseHandle(m_hStop);
  if (m_bDbOpen) m_pDb->CloseDB(MEC_MODULE_DIALUP);
  delete m_pDb;
}

void CBIRas::WriteLogEx(const char* text) { DIAL_LOG(DIAL_LOG_INFO, "%s", text); }

void CBIRas::StopThreads() {
  m_bStop = true;
  SetEvent(m_hStop);
  for (Worker& w : m_hangUpThreads) w.thread.join();
  m_hangUpThreads.clear();
  if (m_monitor.thread.joinable()) m_monitor.thread.join();
  m_bStop = false;
  ResetEvent(m_hStop);
}

_MEC_ERROR CBIRas::RegWinHandle(HWND window, UINT stateMsg, UINT hangUpMsg, UINT disconnectedMsg, UINT errorMsg) {
  m_hWnd = window;
  m_uStateMsg = stateMsg;
  m_uHangUpMsg = hangUpMsg;
  m_uDisconnectedMsg = disconnectedMsg;
  m_uErrorMsg = errorMsg;
  return MEC_ERROR_SUCCESS;
}

void CBIRas::initNetWork() { dialup::ReadNetworkProfile(m_stNetWorkCfg, false); }

void CBIRas::WriteErrorMessage(WPARAM code, LPARAM isRasCode) {
  DIAL_LOG(DIAL_LOG_ERROR, "dial error %lu (%s)", static_cast<unsigned long>(code), isRasCode ? "dial-up" : "service");
  if (HWND w = m_hWnd) PostMessageW(w, m_uErrorMsg, code, isRasCode);
}

void CBIRas::PostNoService() {
  DIAL_LOG(DIAL_LOG_WARNING, "no modem");
  if (HWND w = m_hWnd) PostMessageW(w, WM_DIAL_NO_SERVICE, 0, 0);
}

_MEC_ERROR CBIRas::SetRasDataState(long state) {
  m_eDataState = state;
  if (HWND w = m_hWnd) PostMessageW(w, m_uStateMsg, static_cast<WPARAM>(state), 0);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBIRas::GetRasConnH(HRASCONN* handle) {
  if (handle) *handle = m_hRasConn;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBIRas::GetEventH(HANDLE* event) {
  if (event) *event = m_hEvent;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBIRas::GetRasDialMsg(unsigned long* message) {
  if (message) *message = m_uiRasDialMsg;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBIRas::Connect() {
  initNetWork();
  if (m_eDataState != DATA_DISCONNECTED) {
    WriteErrorMessage(1, 0);
    return MEC_ERROR_MISSING_ARGUMENT;
  }
  // The threads of the last connection have ended or are told to end now;
  // the new connection gets threads and an event of its own.
  StopThreads();
  m_hRasConn = nullptr;
  InitConnectionPara();
  m_uiRasDialMsg = RegisterWindowMessageW(u"RasDialEvent");
  if (m_uiRasDialMsg == 0) m_uiRasDialMsg = kFixedRasDialMsg;
  if (HANDLE old = m_hEvent.exchange(CreateEventW(nullptr, FALSE, FALSE, nullptr))) CloseHandle(old);

  // A connection already up on the phone's modem is taken over.
  std::vector<velmar::ras::Connection> connections;
  m_ras->EnumConnections(connections);
  if (connections.size() > kMaxConnections) connections.resize(kMaxConnections);
  WCHAR modem[260] = {};
  GetModemName(modem);
  if (modem[0]) {
    for (const velmar::ras::Connection& c : connections) {
      if (c.deviceName != modem) continue;
      m_hRasConn = c.handle;
      m_stDialParams.entryName = c.entryName;
      WriteLogEx("adopted the connection running on the modem");
      SetRasDataState(DATA_CONNECTED);
      return MEC_ERROR_FAILURE;
    }
  }

  bool deviceFound = true;
  _MEC_ERROR rc = GetValidateDevicesAndSetDial(deviceFound);
  if (rc == MEC_ERROR_SUCCESS || deviceFound) return rc;

  // The modem is not among the dial-up devices: restart it once and look again.
  WCHAR id[260] = {};
  GetModemID(id);
  int done = 0;
  ChangeDeviceState(id, u"disable", &done);
  Sleep(100);
  if (ChangeDeviceState(id, u"enable", &done) == MEC_ERROR_SUCCESS) {
    SetRasDataState(DATA_CONNECTTING);
    Sleep(400);
  }
  deviceFound = true;
  InitConnectionPara();
  return GetValidateDevicesAndSetDial(deviceFound);
}

_MEC_ERROR CBIRas::GetValidateDevicesAndSetDial(bool& deviceFound) {
  std::vector<velmar::ras::Device> devices;
  DWORD e = m_ras->EnumDevices(devices);
  if (e != ERROR_SUCCESS) {
    WriteErrorMessage(e, 1);
    return MEC_ERROR_NOTHING_OBTAINED;
  }
  if (devices.empty()) return MEC_ERROR_NOTHING_OBTAINED;
  WCHAR modem[260] = {};
  _MEC_ERROR lookup = GetModemName(modem);
  if (!modem[0]) {
    PostNoService();
    return lookup;
  }
  for (const velmar::ras::Device& d : devices) {
    if (d.name != modem || d.type != RASDT_Modem) continue;
    std::u16string entry = Field(m_stNetWorkCfg.CfgName, 68);
    if (m_ras->ValidateEntryName(entry) == ERROR_INVALID_NAME) {
      WriteErrorMessage(ERROR_INVALID_NAME, 1);
    } else {
      SetEntryPropertiesAndDial(d);
    }
    return MEC_ERROR_SUCCESS;
  }
  deviceFound = false;
  WriteErrorMessage(1, 0);
  return MEC_ERROR_NOTHING_OBTAINED;
}

velmar::ras::IpAddress CBIRas::GetAdrress(const WCHAR* text) {
  const std::array<uint8_t, 4> bytes = DialAddressOfText(text ? std::u16string_view(text) : std::u16string_view());
  velmar::ras::IpAddress out;
  out.a = bytes[0];
  out.b = bytes[1];
  out.c = bytes[2];
  out.d = bytes[3];
  return out;
}

void CBIRas::SetEntryPropertiesAndDial(const velmar::ras::Device& device) {
  const _TYPE_CFG_NETWORK& p = m_stNetWorkCfg;
  velmar::ras::Entry e;
  e.options = RASEO_RemoteDefaultGateway;
  if (p.AutoGetPDP == 0) e.options |= RASEO_SpecificIpAddr;  // the address stays 0.0.0.0
  e.options |= Field(p.AuthType, 5) == u"CHAP" ? RASEO_RequireCHAP : RASEO_RequirePAP;
  if (p.AutoGetDNS == 0) {
    e.options |= RASEO_SpecificNameServers;
    e.dns = GetAdrress(Field(p.MainDNS, 25).c_str());
    e.dnsAlt = GetAdrress(Field(p.StandbyDNS, 25).c_str());
  }
  e.localPhoneNumber = Field(p.Number, 20);
  e.deviceType = device.type;
  e.deviceName = device.name;
  e.netProtocols = RASNP_Ip;
  e.framingProtocol = RASFP_Ppp;
  e.type = RASET_Phone;
  e.apn = Field(p.APN, 104);
  e.pdpType = Field(p.PDPType, 5);
  e.contextId = static_cast<DWORD>(
      dialup::ContextIdOf(dialup::ContextIdTextOf(velmar::Utf16ToUtf8(e.localPhoneNumber))));
  DWORD rc = m_ras->SetEntryProperties(Field(p.CfgName, 68), e);
  if (rc != ERROR_SUCCESS) {
    WriteErrorMessage(rc, 1);
    return;
  }
  PackageDomainDial();
}

void CBIRas::PackageDomainDial() {
  const _TYPE_CFG_NETWORK& p = m_stNetWorkCfg;
  m_stDialParams = velmar::ras::DialParams{};
  m_stDialParams.entryName = Field(p.CfgName, 68);
  m_stDialParams.phoneNumber = Field(p.Number, 20);
  m_stDialParams.userName = Field(p.UserName, 104);
  m_stDialParams.password = Field(p.PassWord, 104);
  m_hRasConn = nullptr;
  StopNetBiosService();
  // The window hears of the dial before the dial's own notices, which come
  // from another thread and may be quicker than the dial call's return: a
  // "connected" notice must never be followed by an older "connecting".
  SetRasDataState(DATA_CONNECTTING);
  HRASCONN h = nullptr;
  DWORD rc = m_ras->Dial(m_stDialParams, m_hWnd, m_uiRasDialMsg, &h);
  // The password is not kept beyond the dial.
  std::fill(m_stDialParams.password.begin(), m_stDialParams.password.end(), u'\0');
  m_stDialParams.password.clear();
  m_hRasConn = h;
  if (rc != ERROR_SUCCESS) {
    SetRasDataState(DATA_DISCONNECTED);
    WriteErrorMessage(rc, 1);
  }
}

_MEC_ERROR CBIRas::Cancel() {
  if (m_eDataState != DATA_CONNECTTING) return MEC_ERROR_MISSING_ARGUMENT;
  SetRasDataState(DATA_CANCELING);
  ClrStatisticAndHandupRasConn();
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBIRas::DisConnect() {
  if (m_eDataState != DATA_CONNECTED) return MEC_ERROR_MISSING_ARGUMENT;
  if (!m_hRasConn.load()) return MEC_ERROR_SUCCESS;
  SetRasDataState(DATA_DISCONNECTTING);
  ClrStatisticAndHandupRasConn();
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBIRas::ClrAndHandupRasConn() {
  ClrStatisticAndHandupRasConn();
  return MEC_ERROR_SUCCESS;
}

void CBIRas::ClrStatisticAndHandupRasConn() {
  HRASCONN h = m_hRasConn;
  m_ras->ClearConnectionStatistics(h);
  if (!h) return;
  // Hang-up threads that have ended are joined here; one still waiting for
  // the window (this thread) to take its message is left to run.
  for (auto it = m_hangUpThreads.begin(); it != m_hangUpThreads.end();) {
    if (*it->done) {
      it->thread.join();
      it = m_hangUpThreads.erase(it);
    } else {
      ++it;
    }
  }
  Worker w;
  w.done = std::make_shared<std::atomic<bool>>(false);
  try {
    w.thread = std::thread([this, h, done = w.done] {
      HangUpThread(h);
      *done = true;
    });
    m_hangUpThreads.push_back(std::move(w));
  } catch (const std::system_error&) {
    WriteLogEx("hang-up thread not started");
  }
}

void CBIRas::HangUpThread(HRASCONN handle) {
  DWORD rc = m_ras->HangUp(handle);
  DIAL_LOG(DIAL_LOG_INFO, "hung up: %lu", static_cast<unsigned long>(rc));
  Deliver(m_hWnd, m_uHangUpMsg, 0, static_cast<LPARAM>(rc), m_bStop);
}

_MEC_ERROR CBIRas::MonitorDisconnectNotify() {
  HRASCONN h = m_hRasConn;
  HANDLE ev = m_hEvent;
  if (m_monitor.thread.joinable()) {
    // One monitor per connection: the one running already watches it.
    if (!*m_monitor.done) return MEC_ERROR_SUCCESS;
    m_monitor.thread.join();
  }
  m_monitor.done = std::make_shared<std::atomic<bool>>(false);
  try {
    m_monitor.thread = std::thread([this, h, ev, done = m_monitor.done] {
      MonitorThread(h, ev);
      *done = true;
    });
  } catch (const std::system_error&) {
    return MEC_ERROR_MISSING_ARGUMENT;
  }
  return MEC_ERROR_SUCCESS;
}

void CBIRas::MonitorThread(HRASCONN handle, HANDLE event) {
  int failures = 0;
  while (!m_bStop) {
    DWORD rc = m_ras->ConnectionNotification(handle, event);
    if (rc != ERROR_SUCCESS) {
      if (++failures >= kNotificationTries) {
        // The connection cannot be watched. When it is gone already, say so.
        velmar::ras::ConnectionStatus status;
        DIAL_LOG(DIAL_LOG_ERROR, "disconnection notice refused %d times: %lu", failures, static_cast<unsigned long>(rc));
        if (m_ras->GetConnectStatus(handle, status) != ERROR_SUCCESS || status.state == RASCS_Disconnected)
          if (Deliver(m_hWnd, m_uDisconnectedMsg, 0, 0, m_bStop)) ReleaseEnded(handle);
        return;
      }
      WaitForSingleObject(m_hStop, kNotificationRetryMs);
      continue;
    }
    failures = 0;
    HANDLE both[2] = {event, m_hStop};
    DWORD w = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (w == WAIT_OBJECT_0) {
      if (Deliver(m_hWnd, m_uDisconnectedMsg, 0, 0, m_bStop)) ReleaseEnded(handle);
      return;
    }
    if (w == WAIT_OBJECT_0 + 1) return;
  }
}

// A connection that ended by itself (the network's end, the modem gone) is
// still known to the dial-up service, with what it kept of it, until it is
// hung up: once the window has read why it ended, it is released here. One
// that a hang-up of ours ended is gone already.
void CBIRas::ReleaseEnded(HRASCONN handle) {
  if (m_bStop) return;
  velmar::ras::ConnectionStatus status;
  if (m_ras->GetConnectStatus(handle, status) != ERROR_SUCCESS || status.state != RASCS_Disconnected) return;
  DWORD rc = m_ras->HangUp(handle);
  DIAL_LOG(DIAL_LOG_INFO, "ended connection released: %lu", static_cast<unsigned long>(rc));
}
