/*
 * Plays a dial-up backend from memory: tests set devices, dial outcomes, traffic and failures,
 * while the code under test makes the interface calls. One mutex guards the script, the call log
 * and the map of lines, and is released before a phone book file is written, a window message is
 * posted or an event is set. Dial and AddConnection put a line in the map, Drop only marks it
 * disconnected, and a successful HangUp erases it. A dropped handle therefore still answers
 * GetConnectStatus until it is hung up.
 */
#include "platform/ras/ras_scripted.h"

#include <algorithm>
#include <chrono>

#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/window.h"

namespace velmar::ras {

ScriptedRas::ScriptedRas(std::string phoneBook) : phoneBook_(std::move(phoneBook)) {}

// Under the lock.
void ScriptedRas::Record(std::string call) {
  // The caller must already hold lock_: the mutex is not recursive, so locking here would hang.
  // Waiters for different call names share one condition variable, hence notify_all.
  calls_.push_back(std::move(call));
  called_.notify_all();
}

void ScriptedRas::SetDevices(std::vector<Device> devices) {
  std::lock_guard<std::mutex> g(lock_);
  devices_ = std::move(devices);
}

void ScriptedRas::FailEnumDevices(DWORD error) {
  std::lock_guard<std::mutex> g(lock_);
  enumError_ = error;
}

HRASCONN ScriptedRas::AddConnection(const std::u16string& entryName, const std::u16string& deviceName) {
  std::lock_guard<std::mutex> g(lock_);
  // Dial steps the same counter, so handles from the two never collide; the first one given out is
  // 0x9004.
  nextHandle_ += 4;
  auto h = reinterpret_cast<HRASCONN>(nextHandle_);
  Line& line = lines_[h];
  line.connection = Connection{h, entryName, RASDT_Modem, deviceName};
  line.state = RASCS_Connected;
  return h;
}

void ScriptedRas::SetDialScript(DialScript script) {
  std::lock_guard<std::mutex> g(lock_);
  script_ = std::move(script);
}

void ScriptedRas::FailSetEntry(DWORD error) {
  std::lock_guard<std::mutex> g(lock_);
  setEntryError_ = error;
}

void ScriptedRas::SetHangUpResult(DWORD result) {
  std::lock_guard<std::mutex> g(lock_);
  hangUpResult_ = result;
}

void ScriptedRas::AddTraffic(HRASCONN handle, ULONGLONG sent, ULONGLONG received) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = lines_.find(handle);
  if (it == lines_.end()) return;
  it->second.sent += sent;
  it->second.received += received;
}

void ScriptedRas::FailStatistics(bool fail) {
  std::lock_guard<std::mutex> g(lock_);
  failStatistics_ = fail;
}

void ScriptedRas::FailNotificationRequests(int n) {
  std::lock_guard<std::mutex> g(lock_);
  failNotifications_ = n;
}

void ScriptedRas::Drop(HRASCONN handle) {
  std::vector<HANDLE> events;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = lines_.find(handle);
    if (it == lines_.end()) return;
    it->second.state = RASCS_Disconnected;
    it->second.error = ERROR_PORT_DISCONNECTED;
    // Taking the events out of the line means each request is signalled once; a second Drop finds
    // none left.
    events.swap(it->second.events);
  }
  for (HANDLE ev : events) SetEvent(ev);
}

std::vector<std::string> ScriptedRas::Calls() const {
  std::lock_guard<std::mutex> g(lock_);
  return calls_;
}

int ScriptedRas::CountOf(const std::string& call) const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

bool ScriptedRas::WaitForCount(const std::string& call, int count, int timeoutMs) const {
  std::unique_lock<std::mutex> g(lock_);
  // Counts from the start of the log, not from this wait: if "Dial" was recorded twice already, a
  // count of 2 returns true at once and a test waiting for one more must ask for 3.
  return called_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
    return std::count(calls_.begin(), calls_.end(), call) >= count;
  });
}

DialParams ScriptedRas::LastDial() const {
  std::lock_guard<std::mutex> g(lock_);
  return lastDial_;
}

HRASCONN ScriptedRas::LastHandle() const {
  std::lock_guard<std::mutex> g(lock_);
  return lastHandle_;
}

DWORD ScriptedRas::EnumConnections(std::vector<Connection>& out) {
  std::lock_guard<std::mutex> g(lock_);
  Record("EnumConnections");
  out.clear();
  for (auto& [h, line] : lines_)
    if (line.state != RASCS_Disconnected) out.push_back(line.connection);
  return ERROR_SUCCESS;
}

DWORD ScriptedRas::EnumDevices(std::vector<Device>& out) {
  std::lock_guard<std::mutex> g(lock_);
  Record("EnumDevices");
  out.clear();
  // The list is already emptied here, so a failing call leaves the caller no devices, and it keeps
  // failing until the error is set back to 0.
  if (enumError_) return enumError_;
  out = devices_;
  return ERROR_SUCCESS;
}

// Needs no lock, since phoneBook_ is set only by the constructor; Dial relies on this when it
// reads the entry before locking.
std::string ScriptedRas::PhoneBookPath() { return phoneBook_.empty() ? DefaultPhoneBookPath() : phoneBook_; }

DWORD ScriptedRas::ValidateEntryName(const std::u16string& name) {
  {
    std::lock_guard<std::mutex> g(lock_);
    Record("ValidateEntryName");
  }
  return PhoneBook(PhoneBookPath()).Validate(name);
}

DWORD ScriptedRas::SetEntryProperties(const std::u16string& name, const Entry& entry) {
  {
    std::lock_guard<std::mutex> g(lock_);
    Record("SetEntryProperties");
    // Returns before the phone book is touched, so the entry keeps its old contents though the
    // call is recorded.
    if (setEntryError_) return setEntryError_;
  }
  return PhoneBook(PhoneBookPath()).Set(name, entry);
}

DWORD ScriptedRas::GetEntryProperties(const std::u16string& name, Entry& entry) {
  return PhoneBook(PhoneBookPath()).Get(name, entry);
}

DWORD ScriptedRas::DeleteEntry(const std::u16string& name) {
  {
    std::lock_guard<std::mutex> g(lock_);
    Record("DeleteEntry");
  }
  return PhoneBook(PhoneBookPath()).Delete(name);
}

DWORD ScriptedRas::Dial(const DialParams& params, HWND window, UINT message, HRASCONN* handle) {
  if (!handle) return ERROR_INVALID_PARAMETER;
  *handle = nullptr;
  Entry entry;
  // Looked up before the lock, but the result is acted on only after the call and its parameters
  // are recorded, so a dial of an unknown entry still shows in Calls and LastDial.
  DWORD found = GetEntryProperties(params.entryName, entry);
  std::vector<std::pair<RASCONNSTATE, DWORD>> notices;
  {
    std::lock_guard<std::mutex> g(lock_);
    Record("Dial");
    lastDial_ = params;
    if (found != ERROR_SUCCESS) return found;
    if (script_.immediateError) return script_.immediateError;
    nextHandle_ += 4;
    auto h = reinterpret_cast<HRASCONN>(nextHandle_);
    Line& line = lines_[h];
    line.connection = Connection{h, params.entryName, entry.deviceType, entry.deviceName};
    // The line takes the last notice's state at once, before a message is posted. With OpenPort
    // then Connected, GetConnectStatus already says Connected while the window has yet to handle
    // OpenPort. An empty script leaves the line at RASCS_OpenPort.
    for (auto& [state, error] : script_.notices) {
      line.state = state;
      line.error = error;
    }
    // Copied because SetDialScript may replace the script once the lock is released.
    notices = script_.notices;
    *handle = lastHandle_ = h;
  }
  for (auto& [state, error] : notices) PostMessageW(window, message, state, error);
  return ERROR_SUCCESS;
}

DWORD ScriptedRas::HangUp(HRASCONN handle) {
  std::vector<HANDLE> events;
  DWORD result;
  {
    std::lock_guard<std::mutex> g(lock_);
    Record("HangUp");
    auto it = lines_.find(handle);
    if (it == lines_.end()) return ERROR_INVALID_HANDLE;
    result = hangUpResult_;
    // A scripted failure keeps the line and its events, so the same handle can be hung up again
    // later.
    if (result != ERROR_SUCCESS) return result;
    events.swap(it->second.events);
    lines_.erase(it);
  }
  for (HANDLE ev : events) SetEvent(ev);
  return ERROR_SUCCESS;
}

DWORD ScriptedRas::GetConnectStatus(HRASCONN handle, ConnectionStatus& out) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = lines_.find(handle);
  if (it == lines_.end()) return ERROR_INVALID_HANDLE;
  out.state = it->second.state;
  out.error = it->second.error;
  out.deviceType = it->second.connection.deviceType;
  out.deviceName = it->second.connection.deviceName;
  return ERROR_SUCCESS;
}

DWORD ScriptedRas::GetConnectionStatistics(HRASCONN handle, Statistics& out) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = lines_.find(handle);
  // A dropped line has no statistics, although its status can still be read.
  if (it == lines_.end() || it->second.state == RASCS_Disconnected) return ERROR_INVALID_HANDLE;
  if (failStatistics_) return ERROR_INVALID_HANDLE;
  out = Statistics{it->second.sent, it->second.received, 0};
  return ERROR_SUCCESS;
}

DWORD ScriptedRas::ClearConnectionStatistics(HRASCONN handle) {
  std::lock_guard<std::mutex> g(lock_);
  Record("ClearConnectionStatistics");
  auto it = lines_.find(handle);
  if (it == lines_.end()) return ERROR_INVALID_HANDLE;
  it->second.sent = it->second.received = 0;
  return ERROR_SUCCESS;
}

DWORD ScriptedRas::ConnectionNotification(HRASCONN handle, HANDLE event) {
  bool now = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    Record("ConnectionNotification");
    // Checked before the handle, so a request for an unknown handle also uses up one failure. With
    // n = 2, two requests fail and the third is registered.
    if (failNotifications_ > 0) {
      --failNotifications_;
      return ERROR_INVALID_PARAMETER;
    }
    auto it = lines_.find(handle);
    if (it == lines_.end()) return ERROR_INVALID_HANDLE;
    // Drop will not signal an event that arrives after it, so a line already down sets it right
    // away. As both run under the lock, a request either is in the list when Drop takes it or sees
    // the disconnected state here.
    if (it->second.state == RASCS_Disconnected) now = true;
    else it->second.events.push_back(event);
  }
  if (now) SetEvent(event);
  return ERROR_SUCCESS;
}

}  // namespace velmar::ras
