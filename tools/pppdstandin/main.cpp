// PppdStandIn: plays pppd on a kernel without PPP (no /dev/ppp, as on this
// machine and in CI). It takes pppd's arguments (the port first, then the
// options the dial-up backend passes: "connect", "file", "user", ...),
// writes to its log (standard output, pppd's "logfd 1") what pppd writes, and
// exits with pppd's exit status.
//
// On a terminal (the phone's modem, or phonesim's on a pseudo-terminal) it
// does what pppd does up to the link: opens the port raw, runs the connect
// command with the port as its standard input and output and the log as its
// standard error (so chat's AT dialogue and the dial are real; a SIGTERM,
// SIGHUP or SIGINT meanwhile ends the script, as pppd's does), then prints
// the link's lines (authentication, addresses, ip-up) and plays the data
// phase: it sends bytes to the modem at a steady rate, takes what the modem
// sends, and keeps both counts as the interface's counters in
// VELMAR_PPPD_NET/<interface>/statistics/{tx_bytes,rx_bytes}, where the
// dial-up backend reads them. The link ends on SIGTERM, SIGHUP or SIGINT (the
// hang-up) or when the modem reports NO CARRIER ("Modem hangup"). Every end
// after the port was set up, a connect script that failed or was ended
// included, drops DTR (the port's speed set to 0), as pppd's modem option
// does.
//
// On any other file (the backend's tests) it plays a scenario instead:
//   VELMAR_PPPD_SCENARIO  connect (default), auth-fail, no-carrier, busy,
//                         drop (connects, then the modem hangs up), no-ppp
//
// Both ways:
//   VELMAR_PPPD_RECORD    file to write the arguments, the options file (its
//                         mode and text) and the chat script into
//   VELMAR_PPPD_IFACE     interface name (default ppp7)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The signal that ends it (SIGTERM, SIGHUP or SIGINT), or 0. The three are
// blocked and waited for, as pppd waits for them between its steps.
int g_signal = 0;
sigset_t g_ending;

// The data phase: a frame of this many bytes every tick.
constexpr size_t kFrameBytes = 64;
constexpr int kTickMs = 100;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A descriptor that becomes readable when the child exits (a zombie still);
// -1 where the kernel has none. Through syscall(): this C library's header
// for it declares it without C linkage.
int PidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The script file of the connect command: the last word, single-quoted.
std::string ChatFileOf(const std::string& connect) {
  size_t end = connect.rfind('\'');
  if (end == std::string::npos || end == 0) return {};
  size_t begin = connect.rfind('\'', end - 1);
  return begin == std::string::npos ? std::string() : connect.substr(begin + 1, end - begin - 1);
}

int Terminated(const std::string& iface, unsigned long long sent = 1200, unsigned long long received = 3400) {
  Say("Terminating on signal " + std::to_string(g_signal));
  Say("Connect time 0.1 minutes.");
  Say("Sent " + std::to_string(sent) + " bytes, received " + std::to_string(received) + " bytes.");
  if (!iface.empty()) Say("Script /etc/ppp/ip-down started (pid 4242)");
  Say("Connection terminated.");
  return 5;
}

// Waits `ms`, or until a signal came; true when one came.
bool Wait(int ms) {
  if (g_signal) return true;
  timespec limit{ms / 1000, (ms % 1000) * 1000000L};
  int sig;
  while ((sig = sigtimedwait(&g_ending, nullptr, &limit)) < 0 && errno == EINTR) {
  }
  if (sig > 0) g_signal = sig;
  return g_signal != 0;
}

bool Has(const std::vector<std::string>& args, const char* word) {
  for (const std::string& a : args)
    if (a == word) return true;
  return false;
}

// The link's lines from the connection to ip-up.
void LinkUp(const std::vector<std::string>& args, const std::string& iface, const std::string& port) {
  Say("Serial connection established.");
  Say("Using interface " + iface);
  Say("Connect: " + iface + " <--> " + port);
}

void AddressesAndIpUp(const std::vector<std::string>& args) {
  Say(std::string(Has(args, "refuse-pap") ? "CHAP" : "PAP") + " authentication succeeded");
  Say("local  IP address 10.64.64.64");
  Say("remote IP address 10.112.112.112");
  if (Has(args, "usepeerdns")) {
    Say("primary   DNS address 10.11.12.13");
    Say("secondary DNS address 10.11.12.14");
  }
  Say("Script /etc/ppp/ip-up started (pid 4241)");
}

// ---- the scenarios of a port that is no terminal

int PlayScenario(const std::vector<std::string>& args, const std::string& port, const std::string& iface) {
  const char* scenarioEnv = std::getenv("VELMAR_PPPD_SCENARIO");
  const std::string scenario = scenarioEnv ? scenarioEnv : "connect";
  if (scenario == "no-ppp") {
    Say("This system lacks kernel support for PPP.  This could be because");
    Say("the PPP kernel module could not be loaded, or because PPP was not");
    Say("included in the kernel configuration.");
    return 4;
  }
  // chat names every answer it aborts on before it sends anything.
  for (const char* answer : {"NO CARRIER", "NO DIALTONE", "BUSY", "NO ANSWER", "ERROR"})
    Say(std::string("abort on (") + answer + ")");
  Say("send (AT^M)");
  Say("expect (OK)");
  Say("AT^M^M");
  Say("OK");
  Say(" -- got it");
  Say("send (ATD*99#^M)");
  Say("expect (CONNECT)");
  if (Wait(50)) return Terminated({});
  if (scenario == "no-carrier" || scenario == "busy") {
    const std::string answer = scenario == "busy" ? "BUSY" : "NO CARRIER";
    Say("^M");
    Say(answer);
    Say(" -- failed");
    Say("Failed (" + answer + ")");
    Say("Connect script failed");
    return 8;
  }
  Say("CONNECT");
  Say(" -- got it");
  LinkUp(args, iface, port);
  if (Wait(50)) return Terminated({});
  if (scenario == "auth-fail") {
    Say("PAP authentication failed");
    Say("Connection terminated.");
    return 19;
  }
  Say("PAP authentication succeeded");
  Say("local  IP address 10.64.64.64");
  Say("remote IP address 10.112.112.112");
  Say("primary   DNS address 10.11.12.13");
  Say("secondary DNS address 10.11.12.14");
  Say("Script /etc/ppp/ip-up started (pid 4241)");
  if (scenario == "drop") {
    if (Wait(300)) return Terminated(iface);
    Say("Modem hangup");
    Say("Script /etc/ppp/ip-down started (pid 4243)");
    Say("Connection terminated.");
    return 16;
  }
  while (!Wait(1000)) {
  }
  return Terminated(iface);
}

// ---- a real modem

// The interface's counters where the backend reads them; nothing without
// VELMAR_PPPD_NET (the system's own folder is the kernel's).
class Counters {
 public:
  explicit Counters(const std::string& iface) {
    const char* net = std::getenv("VELMAR_PPPD_NET");
    // The name is the backend's: one path component.
    if (!net || !*net || iface.empty() || iface.find('/') != std::string::npos || iface[0] == '.') return;
    dir_ = std::string(net) + "/" + iface;
    std::error_code ec;
    std::filesystem::create_directories(dir_ + "/statistics", ec);
    if (ec) dir_.clear();
  }
  ~Counters() {
    // The interface goes with the link.
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  void Write(unsigned long long sent, unsigned long long received) {
    if (dir_.empty()) return;
    WriteOne("tx_bytes", sent);
    WriteOne("rx_bytes", received);
  }

 private:
  // A reader sees the old number or the new one, never a part.
  void WriteOne(const char* name, unsigned long long value) {
    const std::string path = dir_ + "/statistics/" + name;
    const std::string temp = path + ".new";
    {
      std::ofstream out(temp, std::ios::trunc);
      out << value << "\n";
    }
    std::rename(temp.c_str(), path.c_str());
  }
  std::string dir_;
};

// The stand-in's children now: what its connect script left as its shell
// ended (a child subreaper adopts them).
std::vector<pid_t> Children() {
  std::vector<pid_t> out;
  std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
  for (long pid; list >> pid;) out.push_back(static_cast<pid_t>(pid));
  return out;
}

// Ended by a signal, the shell may go before what it started: chat, still
// ending, puts back the port's settings it found as it ends, and may hang
// in its signal handler for good (that handler is not async-signal-safe).
// What is left is waited for until `deadline`, then killed, so that nothing
// of the script holds the port or touches it after the stand-in's own end.
void EndWhatIsLeft(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
    if (reaped > 0 || (reaped < 0 && errno == EINTR)) continue;
    if (reaped < 0) return;  // none left
    if (std::chrono::steady_clock::now() >= deadline)
      for (pid_t child : Children()) kill(child, SIGKILL);
    timespec pause{0, 10 * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

// Runs the connect command as pppd does: through /bin/sh, standard input and
// output on the port, standard error on the log, in the stand-in's own
// process group, so whatever ends that group (the backend's hang-up, its
// SIGKILL once pppd is gone) ends chat too. A signal that ends pppd ends the
// script too, as pppd passes it on: to the group, so chat hears it and not
// only the shell, and SIGKILL to the shell after two seconds. Its exit
// status, or -1 (ended by a signal, or not run).
int RunConnectScript(const std::string& connect, int port) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The log first: standard output becomes the port next.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, 2);
  posix_spawn_file_actions_adddup2(&actions, port, 0);
  posix_spawn_file_actions_adddup2(&actions, port, 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults = g_ending;
  // Ignored by whoever started the stand-in, SIGCHLD would have the kernel
  // reap what the script starts before the script learns how it ended.
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string shell = "/bin/sh", dashC = "-c", command = connect;
  char* argv[] = {shell.data(), dashC.data(), command.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, shell.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;
  // The script's end and the ending signals, whichever comes first.
  const int pidfd = PidFd(pid);
  const int sigfd = signalfd(-1, &g_ending, SFD_CLOEXEC);
  bool passedOn = false;
  std::chrono::steady_clock::time_point passedAt;
  while (pidfd >= 0 && sigfd >= 0) {
    pollfd p[2] = {{pidfd, POLLIN, 0}, {sigfd, POLLIN, 0}};
    const int n = poll(p, passedOn ? 1 : 2, passedOn ? 2000 : -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      kill(pid, SIGKILL);
      continue;
    }
    if (p[0].revents & POLLIN) break;
    signalfd_siginfo info{};
    if (read(sigfd, &info, sizeof info) == sizeof info) {
      g_signal = static_cast<int>(info.ssi_signo);
      // The stand-in's own copy stays blocked and is never read again.
      kill(0, g_signal);
      passedOn = true;
      passedAt = std::chrono::steady_clock::now();
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (sigfd >= 0) close(sigfd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (passedOn) EndWhatIsLeft(passedAt + std::chrono::seconds(2));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A PPP frame's look: flag, address, control, protocol (IP), payload, flag.
std::vector<unsigned char> Frame(unsigned long long number) {
  std::vector<unsigned char> f(kFrameBytes, 0);
  f[0] = 0x7E;
  f[1] = 0xFF;
  f[2] = 0x03;
  f[3] = 0x00;
  f[4] = 0x21;
  for (size_t i = 5; i + 1 < f.size(); ++i) f[i] = static_cast<unsigned char>((number + i) % 0x5E + 0x20);
  f.back() = 0x7E;
  return f;
}

// DTR down (speed 0), as pppd's modem option drops it on every end before it
// closes the port: a modem that was dialled hangs up, whatever moment the
// link ended at. It stays down until the next opener sets a speed.
void DropDtr(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfsetispeed(&tio, B0);
  cfsetospeed(&tio, B0);
  tcsetattr(fd, TCSADRAIN, &tio);
}

int PlayModem(const std::vector<std::string>& args, const std::string& port, int fd, const std::string& connect,
              const std::string& iface) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    Say("tcgetattr: " + std::string(std::strerror(errno)));
    return 7;
  }
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  tcsetattr(fd, TCSANOW, &tio);
  tcflush(fd, TCIOFLUSH);
  if (!connect.empty()) {
    int rc = RunConnectScript(connect, fd);
    if (g_signal) Say("Terminating on signal " + std::to_string(g_signal));
    if (rc != 0 || g_signal) {
      Say("Connect script failed");
      // The modem may have answered CONNECT as the script ended.
      DropDtr(fd);
      return g_signal ? 5 : 8;
    }
  }
  LinkUp(args, iface, port);
  AddressesAndIpUp(args);

  // The data phase, until a signal or the modem's NO CARRIER.
  int sigfd = signalfd(-1, &g_ending, SFD_CLOEXEC);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  Counters counters(iface);
  unsigned long long sent = 0, received = 0, frames = 0;
  counters.Write(sent, received);
  std::string tail;  // the last bytes read, for a NO CARRIER split between reads
  bool hangup = false;
  using Clock = std::chrono::steady_clock;
  Clock::time_point nextFrame = Clock::now() + std::chrono::milliseconds(kTickMs);
  while (!g_signal && !hangup) {
    pollfd p[2] = {{fd, POLLIN, 0}, {sigfd, POLLIN, 0}};
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - Clock::now()).count();
    int n = poll(p, 2, wait > 0 ? static_cast<int>(wait) : 0);
    if (n < 0 && errno != EINTR) break;
    if (p[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(sigfd, &info, sizeof info) == sizeof info) g_signal = static_cast<int>(info.ssi_signo);
      break;
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) {
        received += static_cast<unsigned long long>(got);
        tail.append(buf, static_cast<size_t>(got));
        if (tail.find("NO CARRIER") != std::string::npos) hangup = true;
        if (tail.size() > 16) tail.erase(0, tail.size() - 16);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        hangup = true;
      }
    }
    // A frame every tick, however busy the modem's side is.
    if (!hangup && Clock::now() >= nextFrame) {
      nextFrame += std::chrono::milliseconds(kTickMs);
      std::vector<unsigned char> f = Frame(frames++);
      ssize_t put = write(fd, f.data(), f.size());
      if (put > 0) sent += static_cast<unsigned long long>(put);
    }
    counters.Write(sent, received);
  }
  if (sigfd >= 0) close(sigfd);
  DropDtr(fd);
  if (hangup) {
    Say("Modem hangup");
    Say("Script /etc/ppp/ip-down started (pid 4243)");
    Say("Connection terminated.");
    return 16;
  }
  return Terminated(iface, sent, received);
}

}  // namespace

int main(int argc, char** argv) {
  // The backend starts pppd as the leader of a process group of its own;
  // started otherwise, the stand-in makes one, so a signal it passes on to
  // its group reaches nobody else.
  if (getpgrp() != getpid()) setpgid(0, 0);
  // What the connect script leaves behind as its shell ends becomes ours to
  // wait for, as a child.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  sigemptyset(&g_ending);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&g_ending, sig);
  sigprocmask(SIG_BLOCK, &g_ending, nullptr);
  std::vector<std::string> args(argv, argv + argc);
  std::string options, connect, port = argc > 1 ? argv[1] : "";
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "file") options = args[i + 1];
    if (args[i] == "connect") connect = args[i + 1];
  }
  const char* ifaceEnv = std::getenv("VELMAR_PPPD_IFACE");
  const std::string iface = ifaceEnv ? ifaceEnv : "ppp7";

  // pppd reads every option, its files included, before it writes anything.
  if (const char* record = std::getenv("VELMAR_PPPD_RECORD")) {
    std::ofstream out(record, std::ios::app);
    for (size_t i = 1; i < args.size(); ++i) out << "arg " << args[i] << "\n";
    struct stat st {};
    if (!options.empty() && stat(options.c_str(), &st) == 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%03o", st.st_mode & 0777);
      out << "options-mode " << mode << "\n" << "options " << ReadAll(options);
    }
    out << "chat-file " << ChatFileOf(connect) << "\n" << "chat " << ReadAll(ChatFileOf(connect));
  }

  int fd = port.empty() ? -1 : open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && isatty(fd)) {
    int rc = PlayModem(args, port, fd, connect, iface);
    close(fd);
    return rc;
  }
  if (fd >= 0) close(fd);
  return PlayScenario(args, port, iface);
}
