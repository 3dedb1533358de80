/*
 * Drives the real adb program for a test and reads its results from the text it prints. Calls made
 * through the object go through Run, which adds the server's port; Connect and
 * ConnectWithoutWaiting then poll StateOf until the phone is listed. The constructor must come
 * before the process's first adb call, because it sets the environment that the client and server
 * inherit. It also forks the watchdog, which the destructor releases and reaps after stopping the
 * server.
 */
#include "tools/phonesim/AdbTestServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;

extern char** environ;

namespace phonesim {

namespace {

// The whole process gets a HOME of its own (under its private temporary
// folder) before the first adb client runs; the server started from it
// inherits it, and keeps its keys there.
void UsePrivateHome() {
  static std::once_flag once;
  std::call_once(once, [] {
    fs::path home = velmar::test::TempRoot() / "adb-home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    // These would point adb at another server, device or key folder in spite of the new HOME.
    for (const char* v : {"ANDROID_SDK_HOME", "ANDROID_USER_HOME", "ANDROID_SERIAL", "ANDROID_ADB_SERVER_PORT",
                          "ADB_SERVER_SOCKET", "ADB_VENDOR_KEYS"})
      unsetenv(v);
  });
}

// The watchdog uses execve, which does not search PATH, so the full path is worked out beforehand.
std::string FindAdb() {
  const char* path = getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((d + "/adb").c_str(), X_OK) == 0) return d + "/adb";
  return "/usr/bin/adb";
}

}  // namespace

AdbTestServer::AdbTestServer() : port_(velmar::test::FreeTcpPort()) {
  UsePrivateHome();
  // The watchdog waits for the end of the pipe (our process ending in any
  // way) and then stops the server.
  std::string adb = FindAdb(), port = std::to_string(port_);
  // Built before the fork: in the child of a process with several threads, allocating memory could
  // hang on a lock another thread held.
  const char* argv[] = {adb.c_str(), "-P", port.c_str(), "kill-server", nullptr};
  int fds[2];
  // Close-on-exec keeps programs started later from inheriting the write end, which would keep the
  // pipe open after our process has ended.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // Also closes the child's own copy of the write end; with it open, the read below would never
    // see the end.
    close_range(3, ~0U, 0);
    // Ctrl-C reaches the whole foreground group, and the watchdog has to outlive the test to clean
    // up.
    signal(SIGINT, SIG_IGN);
    char c;
    while (read(0, &c, 1) != 0) {
    }
    execve(argv[0], const_cast<char* const*>(argv), environ);
    _exit(127);
  }
  close(fds[0]);
  if (pid < 0) {
    close(fds[1]);
    return;
  }
  watchdogPid_ = pid;
  watchdogPipe_ = fds[1];
}

AdbTestServer::~AdbTestServer() {
  Kill();
  // The watchdog ends after the pipe closes, so waiting for it first would hang.
  if (watchdogPipe_ >= 0) close(watchdogPipe_);
  if (watchdogPid_ > 0) waitpid(watchdogPid_, nullptr, 0);
}

std::string AdbTestServer::ConfigSection() const {
  return "[ADB_SECTION]\nADB_PATH=adb\nADB_SERVER_PORT=" + std::to_string(port_) + "\n";
}

jobrunner::ProcessResult AdbTestServer::Run(const std::vector<std::string>& args, int timeoutMs) const {
  std::vector<std::string> argv = {"adb", "-P", std::to_string(port_)};
  argv.insert(argv.end(), args.begin(), args.end());
  return jobrunner::RunProgram(argv, timeoutMs);
}

bool AdbTestServer::Start() const { return Run({"start-server"}).exitCode == 0; }

void AdbTestServer::Kill() const { Run({"kill-server"}); }

// For a length of 15 the second part gets 7 zeros: 4 + 7 + 4 characters.
std::string AdbTestServer::LongLoopbackHost(size_t length) {
  // Each part of a dotted address may carry leading zeros (octal 0 is 0).
  return "127." + std::string(length > 9 ? length - 8 : 1, '0') + ".0.1";
}

bool AdbTestServer::Connect(int devicePort, std::string* why, const std::string& host) const {
  std::string serial = host + ":" + std::to_string(devicePort);
  jobrunner::ProcessResult r = Run({"connect", serial});
  // "already connected to" contains this text as well, so a repeated connect succeeds.
  if (r.out.find("connected to " + serial) == std::string::npos) {
    if (why) *why = r.out + r.err;
    return false;
  }
  // The client reports the connection before the phone need be usable, so the state is polled.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (StateOf(serial) == "device") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (why) *why = serial + " is " + StateOf(serial);
  return false;
}

void AdbTestServer::ConnectWithoutWaiting(int devicePort) const {
  std::string serial = "127.0.0.1:" + std::to_string(devicePort);
  Run({"connect", serial}, 1000);  // the client waits; the server keeps the link
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (StateOf(serial).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::string AdbTestServer::StateOf(const std::string& serial) const {
  std::istringstream in(Run({"devices"}).out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(serial + "\t", 0) == 0) return line.substr(serial.size() + 1);
  return {};
}

}  // namespace phonesim
