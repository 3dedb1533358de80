#pragma once
// A dial-up backend that tests play: its devices, the connections already up,
// how each dial goes, the traffic counters, failing calls and a line that
// goes down at a chosen moment. Every call is recorded. The phone book is the
// same INI file the pppd backend keeps.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ras/ras.h"

namespace velmar::ras {

class ScriptedRas : public RasApi {
 public:
  explicit ScriptedRas(std::string phoneBook = {});

  // ---- what the test sets
  void SetDevices(std::vector<Device> devices);
  // EnumDevices answers `error` (0: the devices again).
  void FailEnumDevices(DWORD error);
  // A connection that is already up (dialled by another program).
  HRASCONN AddConnection(const std::u16string& entryName, const std::u16string& deviceName);
  // How the next dials go: an error of the dial call itself, or the notices
  // posted (state, error) in order. Without a script a dial connects.
  struct DialScript {
    DWORD immediateError = 0;
    std::vector<std::pair<RASCONNSTATE, DWORD>> notices = {{RASCS_OpenPort, 0}, {RASCS_Connected, 0}};
  };
  void SetDialScript(DialScript script);
  void FailSetEntry(DWORD error);
  void SetHangUpResult(DWORD result);
  // Bytes counted since the last clear.
  void AddTraffic(HRASCONN handle, ULONGLONG sent, ULONGLONG received);
  void FailStatistics(bool fail);
  // The next `n` disconnection-notice requests fail.
  void FailNotificationRequests(int n);
  // The line goes down: the notice events are set, the status says so.
  void Drop(HRASCONN handle);

  // ---- what was asked
  std::vector<std::string> Calls() const;
  int CountOf(const std::string& call) const;
  // Until `call` was made `count` times; false after `timeoutMs`.
  bool WaitForCount(const std::string& call, int count, int timeoutMs = 10000) const;
  DialParams LastDial() const;
  HRASCONN LastHandle() const;

  // ---- the interface
  DWORD EnumConnections(std::vector<Connection>& out) override;
  DWORD EnumDevices(std::vector<Device>& out) override;
  DWORD ValidateEntryName(const std::u16string& name) override;
  DWORD SetEntryProperties(const std::u16string& name, const Entry& entry) override;
  DWORD GetEntryProperties(const std::u16string& name, Entry& entry) override;
  DWORD DeleteEntry(const std::u16string& name) override;
  std::string PhoneBookPath() override;
  DWORD Dial(const DialParams& params, HWND window, UINT message, HRASCONN* handle) override;
  DWORD HangUp(HRASCONN handle) override;
  DWORD GetConnectStatus(HRASCONN handle, ConnectionStatus& out) override;
  DWORD GetConnectionStatistics(HRASCONN handle, Statistics& out) override;
  DWORD ClearConnectionStatistics(HRASCONN handle) override;
  DWORD ConnectionNotification(HRASCONN handle, HANDLE event) override;

 private:
  struct Line {
    Connection connection;
    RASCONNSTATE state = RASCS_OpenPort;
    DWORD error = 0;
    ULONGLONG sent = 0, received = 0;
    std::vector<HANDLE> events;
  };
  void Record(std::string call);

  mutable std::mutex lock_;
  mutable std::condition_variable called_;
  std::string phoneBook_;
  std::vector<Device> devices_;
  DWORD enumError_ = 0;
  DialScript script_;
  DWORD setEntryError_ = 0;
  DWORD hangUpResult_ = 0;
  bool failStatistics_ = false;
  int failNotifications_ = 0;
  std::map<HRASCONN, Line> lines_;
  uintptr_t nextHandle_ = 0x9000;
  std::vector<std::string> calls_;
  DialParams lastDial_;
  HRASCONN lastHandle_ = nullptr;
};

}  // namespace velmar::ras
