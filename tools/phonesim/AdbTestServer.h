#pragma once
// An adb server of a test's own: the real adb client and server on a free
// port, with a private HOME for the whole test process (and the private
// TMPDIR every test process has), so the user's ~/.android, adb's log and the
// default port 5037 are never touched; stopped
// with "adb -P <port> kill-server" when the object goes, and by a watchdog
// process when the test process dies without getting there.
#include <string>
#include <vector>

#include "platform/jobrunner/AdbRunner.h"

namespace phonesim {

class AdbTestServer {
 public:
  AdbTestServer();
  ~AdbTestServer();
  AdbTestServer(const AdbTestServer&) = delete;
  AdbTestServer& operator=(const AdbTestServer&) = delete;

  int Port() const { return port_; }
  // The [ADB_SECTION] lines of an "App.Config.ini" that send the suite's
  // adb requests to this server.
  std::string ConfigSection() const;

  // adb -P <port> args...
  jobrunner::ProcessResult Run(const std::vector<std::string>& args, int timeoutMs = 30000) const;
  bool Start() const;
  void Kill() const;
  // "adb connect <host>:<devicePort>" (its output checked: it exits 0
  // also when refused), then waits until the phone is listed as "device".
  // False with the reason in `why`. The serial is "<host>:<devicePort>" as
  // written, so a loopback address spelt with many zeros
  // (LongLoopbackHost) lists the phone under a serial as long as a
  // wireless-debugging one.
  bool Connect(int devicePort, std::string* why = nullptr, const std::string& host = "127.0.0.1") const;
  // 127.0.0.1 spelt in `length` characters ("127.000…0.0.1"; at least 9).
  static std::string LongLoopbackHost(size_t length);
  // Starts a connection without waiting for the phone to answer (a phone
  // that never answers then stays "offline").
  void ConnectWithoutWaiting(int devicePort) const;
  // The state "adb devices" lists for a serial, "" when it is not listed.
  std::string StateOf(const std::string& serial) const;

 private:
  int port_ = 0;
  int watchdogPid_ = -1;
  int watchdogPipe_ = -1;
};

}  // namespace phonesim
