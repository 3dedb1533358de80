// Plays pppd for the tests on a kernel without PPP: takes pppd's arguments,
// writes to its log (standard output) what pppd and its chat script write,
// and exits as pppd exits.
//
//   VELMAR_PPPD_SCENARIO  connect (default), auth-fail, no-carrier, drop
//                         (connects, then the modem hangs up), no-ppp
//   VELMAR_PPPD_RECORD    file to write the arguments, the options file (its
//                         mode and text) and the chat script into
//   VELMAR_PPPD_IFACE     interface name (default ppp7)
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The signal that ends it (SIGTERM, SIGHUP or SIGINT), or 0. The three are
// blocked and waited for, as pppd waits for them between its steps.
int g_signal = 0;
sigset_t g_ending;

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

// The script file of the connect command: the last word, single-quoted.
std::string ChatFileOf(const std::string& connect) {
  size_t end = connect.rfind('\'');
  if (end == std::string::npos || end == 0) return {};
  size_t begin = connect.rfind('\'', end - 1);
  return begin == std::string::npos ? std::string() : connect.substr(begin + 1, end - begin - 1);
}

int Terminated(const std::string& iface) {
  Say("Terminating on signal " + std::to_string(g_signal));
  Say("Connect time 0.1 minutes.");
  Say("Sent 1200 bytes, received 3400 bytes.");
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

}  // namespace

int main(int argc, char** argv) {
  sigemptyset(&g_ending);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&g_ending, sig);
  sigprocmask(SIG_BLOCK, &g_ending, nullptr);
  std::vector<std::string> args(argv, argv + argc);
  std::string options, connect, port = argc > 1 ? argv[1] : "";
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "file") options = args[i + 1];
    if (args[i] == "connect") connect = args[i + 1];
  }
  const char* scenarioEnv = std::getenv("VELMAR_PPPD_SCENARIO");
  const std::string scenario = scenarioEnv ? scenarioEnv : "connect";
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

  if (scenario == "no-ppp") {
    Say("This system lacks kernel support for PPP.  This could be because");
    Say("the PPP kernel module could not be loaded, or because PPP was not");
    Say("included in the kernel configuration.");
    return 4;
  }
  Say("abort on (NO CARRIER)");
  Say("send (AT^M)");
  Say("expect (OK)");
  Say("AT^M^M");
  Say("OK");
  Say(" -- got it");
  Say("send (ATD*99#^M)");
  Say("expect (CONNECT)");
  if (Wait(50)) return Terminated({});
  if (scenario == "no-carrier") {
    Say("^M");
    Say("NO CARRIER");
    Say(" -- failed");
    Say("Failed (NO CARRIER)");
    Say("Connect script failed");
    return 8;
  }
  Say("CONNECT");
  Say(" -- got it");
  Say("Serial connection established.");
  Say("Using interface " + iface);
  Say("Connect: " + iface + " <--> " + port);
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
