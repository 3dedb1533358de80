#pragma once
// Runs the adb client as a child process with an argument vector (never
// through a shell), so a serial, path or package name reaches adb whole
// whatever characters it holds. The client's path and the adb server port come
// from [ADB_SECTION] of "App.Config.ini" in the program folder.
#include <atomic>
#include <string>
#include <vector>

namespace jobrunner {

struct AdbSettings {
  std::string path;  // ADB_PATH; a bare name is looked up in PATH
  int serverPort;    // ADB_SERVER_PORT
};
AdbSettings ReadAdbSettings();

struct ProcessResult {
  bool started = false;   // the program could be run at all
  bool timedOut = false;  // killed after the time-out (or on cancel)
  int exitCode = -1;      // exit status; -1 when killed by a signal
  std::string out;        // standard output (at most kMaxOutput bytes)
  std::string err;        // standard error (at most kMaxOutput bytes)
};
constexpr size_t kMaxOutput = 4 * 1024 * 1024;

// argv[0] is the program. Standard input is /dev/null. The child is killed
// when `timeoutMs` passes or `cancel` becomes true.
ProcessResult RunProgram(const std::vector<std::string>& argv, int timeoutMs,
                         const std::atomic<bool>* cancel = nullptr);

// adb -H 127.0.0.1 -P <port> [-s <serial>] <args...>. Only "start-server"
// (and "kill-server") go without "-H": any other request fails when no
// server runs, instead of starting one by itself, so that starting the
// server stays the caller's decision.
ProcessResult RunAdb(const AdbSettings& settings, const std::string& serial, const std::vector<std::string>& args,
                     int timeoutMs, const std::atomic<bool>* cancel = nullptr);

}  // namespace jobrunner
