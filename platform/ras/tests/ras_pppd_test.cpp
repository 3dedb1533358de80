// The pppd backend against a stand-in that prints what pppd prints and exits
// as pppd exits (this machine's kernel has no PPP): its argument vector,
// chat script and password file for an entry, the dial's notices from the
// log, hang-up, a line that drops, and traffic from the interface counters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/ras/ras_pppd.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "tools/bluezmock/BluezMock.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using velmar::ras::PppdRas;
using velmar::ras::PppdSettings;

namespace {

const std::string kStandIn = (velmar::test::BuildBinDir() / "PppdStandIn").string();
const char16_t kModem[] = u"Phone Modem (ttyACM0)";

using Notice = std::pair<WPARAM, LPARAM>;

// Run as root with `unshare -m`: a private mount namespace whose /dev (a
// tmpfs) holds the machine's devices and /dev/null as /dev/ppp, so that pppd
// on this kernel without PPP goes on past its check for one. $1: where the
// machine's /dev stays reachable; $2: a file laid over the peers file ("-":
// none); then the command.
const char kPrivateDevScript[] =
    "set -e\n"
    "mount --rbind /dev \"$1\"\n"
    "mount -t tmpfs -o mode=0755 velmar-dev /dev\n"
    "for n in null zero urandom random tty ptmx; do touch /dev/$n; mount --bind \"$1/$n\" /dev/$n; done\n"
    "touch /dev/ppp\nmount --bind \"$1/null\" /dev/ppp\n"
    "mkdir /dev/pts\nmount --rbind \"$1/pts\" /dev/pts\n"
    "[ \"$2\" = - ] || mount --bind \"$2\" /etc/ppp/peers/velmar\n"
    "shift 2\nexec \"$@\"\n";

// A program started with its argument vector, its standard output and
// error on a pipe of ours; with `ownGroup` as the leader of a process group
// of its own, as the dial-up backend starts pppd.
struct Started {
  pid_t pid = -1;
  int out = -1;
};
Started Start(std::vector<std::string> args, bool ownGroup = false) {
  Started started;
  int out[2];
  if (pipe(out) != 0) return started;
  started.pid = fork();
  if (started.pid == 0) {
    if (ownGroup) setpgid(0, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  if (started.pid < 0) close(out[0]);
  else started.out = out[0];
  return started;
}
// Everything it said until the end of its output, and its exit code (-1: it
// did not exit).
std::pair<int, std::string> Finish(Started& started) {
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(started.out, buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  close(started.out);
  int status = 0;
  waitpid(started.pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// The speed of a pseudo-terminal's terminal side, read through its other
// side (B0: its host dropped DTR).
speed_t PortSpeed(int master) {
  termios tio{};
  return tcgetattr(master, &tio) == 0 ? cfgetospeed(&tio) : static_cast<speed_t>(-1);
}

// A pseudo-terminal whose terminal side runs at 115200 (DTR up); -1 when
// none can be had.
int OpenModemPty() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  termios tio{};
  tcgetattr(master, &tio);
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  tcsetattr(master, TCSANOW, &tio);
  return master;
}

// Whether a process runs (a zombie has ended).
bool Runs(int pid) {
  const std::string stat = velmar::test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z';
}

// The window a dial posts its notices to, keeping them in order.
class Window {
 public:
  Window() {
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Keep;
      wc.lpszClassName = u"VelmarRasTestWindow";
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    hwnd = CreateWindowExW(0, u"VelmarRasTestWindow", u"ras", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Window() { DestroyWindow(hwnd); }
  // The notices so far, once `last` (or a notice with an error) has come.
  std::vector<Notice> Until(WPARAM last) {
    auto reached = [last](const Notice& n) { return n.first == last || n.second != 0; };
    velmar::testing::WaitUntil([&] { return std::any_of(notices.begin(), notices.end(), reached); });
    // A notice that follows closely (a resolver that is not there answers at
    // once) may have been handled in the same turn: it is not part of the answer.
    auto end = std::find_if(notices.begin(), notices.end(), reached);
    return std::vector<Notice>(notices.begin(), end == notices.end() ? end : end + 1);
  }
  // Every notice so far, those waiting now included: after a hang-up, or
  // once the line's end was signalled, no other can come.
  std::vector<Notice> Settle() {
    velmar::testing::WaitUntil([] { return true; });
    return notices;
  }
  static constexpr UINT kMessage = 0xC123;
  HWND hwnd = nullptr;
  std::vector<Notice> notices;

 private:
  static LRESULT Keep(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == kMessage && self) self->notices.push_back({wParam, lParam});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
};

class PppdDial : public ::testing::Test {
 protected:
  void SetUp() override {
    velmar::registry::SetSerialPortSource(dir_.File("no-by-id"), dir_.File("no-tty"));
    port_ = dir_.File("ttyACM0");
    velmar::test::WriteFile(port_, "");
    RegisterModem(port_);
    settings_.pppd = kStandIn;
    settings_.phoneBook = dir_.File("rasphone.pbk");
    settings_.sysClassNet = dir_.File("net");
    record_ = dir_.File("record");
  }
  void TearDown() override { velmar::registry::SetSerialPortSource("/dev/serial/by-id", "/sys/class/tty"); }

  // A shell script of `body` in pppd's place.
  void PlayPppd(const std::string& body) {
    settings_.pppd = dir_.File("pppd.sh");
    fs::remove(settings_.pppd);
    velmar::test::WriteFile(settings_.pppd, "#!/bin/sh\n" + body);
    fs::permissions(settings_.pppd, fs::perms::owner_all);
  }
  // The registry names `port` as the phone modem's.
  void RegisterModem(const std::string& port) {
    fs::create_directories(velmar::ProgramFolder() + "/Data");
    velmar::test::WriteFile(velmar::registry::FilePath(),
                            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1782&PID_4D00&"
                            "MI_02\\AB12]\n\"FriendlyName\"=\"Phone Modem (ttyACM0)\"\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\"
                            "CurrentControlSet\\Enum\\USB\\VID_1782&PID_4D00&MI_02\\AB12\\Device Parameters]\n"
                            "\"PortName\"=\"" + port + "\"\n");
  }

  velmar::ras::Entry PapEntry() {
    velmar::ras::Entry e;
    e.options = RASEO_RemoteDefaultGateway | RASEO_RequirePAP;
    e.localPhoneNumber = u"*99#";
    e.deviceType = RASDT_Modem;
    e.deviceName = kModem;
    e.netProtocols = RASNP_Ip;
    e.framingProtocol = RASFP_Ppp;
    e.type = RASET_Phone;
    e.apn = u"internet";
    e.pdpType = u"IP";
    e.contextId = 1;
    return e;
  }
  // PapEntry with its own name servers.
  velmar::ras::Entry OwnNameServers(velmar::ras::IpAddress dns, velmar::ras::IpAddress alt = {}) {
    velmar::ras::Entry e = PapEntry();
    e.options |= RASEO_SpecificNameServers;
    e.dns = dns;
    e.dnsAlt = alt;
    return e;
  }
  // A mock resolved on the private bus; the link's interface has index 42.
  void StartResolved(velmar::test::BluezMock& bus) {
    ASSERT_TRUE(bus.up()) << "dbus-daemon and python3-dbusmock (tools/packages.txt)";
    ASSERT_TRUE(bus.Command("resolved"));
    velmar::test::WriteFile(settings_.sysClassNet + "/ppp7/ifindex", "42\n");
  }
  // A dial of the PAP entry by `ras`, its notices going to `w`; null when
  // it did not start.
  HRASCONN DialPap(PppdRas& ras, Window& w) {
    HRASCONN h = nullptr;
    EXPECT_EQ(ras.SetEntryProperties(u"Velmar", PapEntry()), ERROR_SUCCESS);
    EXPECT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
    return h;
  }
  // A dial of the PAP entry, once it has connected (or failed).
  HRASCONN Connected(PppdRas& ras, Window& w) {
    const HRASCONN h = DialPap(ras, w);
    EXPECT_EQ(w.Until(RASCS_Connected).back(), Notice(RASCS_Connected, 0));
    return h;
  }
  velmar::ras::DialParams Params() {
    velmar::ras::DialParams p;
    p.entryName = u"Velmar";
    p.userName = u"alice";
    p.password = u"se\"cr\\et 1";
    return p;
  }
  // The lines of the record that start with `prefix`, without it.
  std::vector<std::string> Recorded(const std::string& prefix) {
    std::vector<std::string> out;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
  }

  velmar::test::TempDir dir_;
  std::string port_;
  std::string record_;
  PppdSettings settings_;
};

TEST_F(PppdDial, ArgumentVectorChatScriptAndPasswordFile) {
  velmar::test::ScopedEnv rec("VELMAR_PPPD_RECORD", record_.c_str());
  PppdRas ras(settings_);
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", PapEntry()), ERROR_SUCCESS);
  Window w;
  HRASCONN h = nullptr;
  ASSERT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(w.Until(RASCS_Connected).back(), Notice(RASCS_Connected, 0));

  std::string chatFile = Recorded("chat-file ").at(0);
  std::string dir = chatFile.substr(0, chatFile.rfind('/'));
  EXPECT_EQ(Recorded("arg "),
            (std::vector<std::string>{port_, "call", "velmar", "115200", "nodetach", "logfd", "1", "lock", "maxfail", "1",
                                      "noipdefault", "ipparam", "velmar", "defaultroute", "usepeerdns", "refuse-chap",
                                      "refuse-mschap", "refuse-mschap-v2", "refuse-eap", "user", "alice", "connect",
                                      "'/usr/sbin/chat' -v -s -S -f '" + chatFile + "'", "file", dir + "/options"}));
  EXPECT_EQ(Recorded("options-mode "), std::vector<std::string>{"600"});
  EXPECT_EQ(Recorded("options "), std::vector<std::string>{"password \"se\\\"cr\\\\et 1\""});
  std::ifstream chat(record_);
  std::string all((std::istreambuf_iterator<char>(chat)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("chat ABORT 'NO CARRIER'\nABORT 'NO DIALTONE'\nABORT 'BUSY'\nABORT 'NO ANSWER'\nABORT 'ERROR'\n"
                     "TIMEOUT 30\n'' 'AT'\nOK 'AT+CGDCONT=1,\"IP\",\"internet\"'\nOK 'ATD*99#'\nCONNECT ''\n"),
            std::string::npos)
      << all;
  // The password's tail holds a blank, which no folder name made for the test
  // holds, so this looks for the password however it might have been quoted.
  for (const std::string& a : Recorded("arg ")) EXPECT_EQ(a.find("et 1"), std::string::npos) << "password in " << a;
  EXPECT_FALSE(velmar::FileExists(dir + "/options")) << "the password outlived the dial";

  EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(dir));
  velmar::ras::ConnectionStatus status;
  EXPECT_EQ(ras.GetConnectStatus(h, status), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ras.HangUp(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(w.Settle(), (std::vector<Notice>{{RASCS_OpenPort, 0}, {RASCS_DeviceConnected, 0}, {RASCS_Authenticate, 0},
                                                   {RASCS_Authenticated, 0}, {RASCS_Connected, 0}}))
      << "nothing after the hang-up";
}

// CHAP, a fixed address, the entry's own name servers, no user: the options
// that follow from them, and no APN line when the entry names none.
TEST_F(PppdDial, EntryOptionsChooseTheArguments) {
  velmar::test::ScopedEnv rec("VELMAR_PPPD_RECORD", record_.c_str());
  velmar::test::ScopedEnv scenario("VELMAR_PPPD_SCENARIO", "no-carrier");
  PppdRas ras(settings_);
  velmar::ras::Entry e = PapEntry();
  e.options = RASEO_RequireCHAP | RASEO_SpecificIpAddr | RASEO_SpecificNameServers;
  e.ipAddress = {10, 1, 2, 3};
  e.apn.clear();
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", e), ERROR_SUCCESS);
  velmar::ras::DialParams p = Params();
  p.userName.clear();
  Window w;
  HRASCONN h = nullptr;
  ASSERT_EQ(ras.Dial(p, w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
  w.Until(RASCS_Connected);
  std::vector<std::string> args = Recorded("arg ");
  ASSERT_GE(args.size(), 19u);
  EXPECT_EQ(std::vector<std::string>(args.begin() + 13, args.begin() + 19),
            (std::vector<std::string>{"10.1.2.3:", "refuse-pap", "refuse-mschap", "refuse-mschap-v2", "refuse-eap",
                                      "connect"}));
  std::ifstream in(record_);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.find("CGDCONT"), std::string::npos);
  EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
}

// The notices a dial posts, read from what pppd and chat write and from
// pppd's exit status; every way out removes the password file.
TEST_F(PppdDial, NoticesFromTheLogAndTheExitStatus) {
  struct Case {
    const char* scenario;
    std::vector<Notice> notices;
  };
  const Case cases[] = {
      {"connect", {{RASCS_OpenPort, 0}, {RASCS_DeviceConnected, 0}, {RASCS_Authenticate, 0}, {RASCS_Authenticated, 0},
                   {RASCS_Connected, 0}}},
      {"auth-fail", {{RASCS_OpenPort, 0}, {RASCS_DeviceConnected, 0}, {RASCS_Authenticate, 0},
                     {RASCS_Authenticate, ERROR_AUTHENTICATION_FAILURE}}},
      {"no-carrier", {{RASCS_OpenPort, 0}, {RASCS_OpenPort, ERROR_NO_CARRIER}}},
      // chat lists every answer it aborts on first: the one that came counts.
      {"busy", {{RASCS_OpenPort, 0}, {RASCS_OpenPort, ERROR_LINE_BUSY}}},
      {"no-ppp", {{RASCS_OpenPort, 0}, {RASCS_OpenPort, ERROR_CANNOT_START}}},
  };
  PppdRas ras(settings_);
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", PapEntry()), ERROR_SUCCESS);
  for (const Case& c : cases) {
    velmar::test::ScopedEnv scenario("VELMAR_PPPD_SCENARIO", c.scenario);
    fs::remove(record_);
    velmar::test::ScopedEnv rec("VELMAR_PPPD_RECORD", record_.c_str());
    Window w;
    HRASCONN h = nullptr;
    ASSERT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS) << c.scenario;
    EXPECT_EQ(w.Until(RASCS_Connected), c.notices) << c.scenario;
    std::string chatFile = Recorded("chat-file ").at(0);
    EXPECT_FALSE(velmar::FileExists(chatFile.substr(0, chatFile.rfind('/')) + "/options")) << c.scenario;
    velmar::ras::ConnectionStatus status;
    ASSERT_EQ(ras.GetConnectStatus(h, status), ERROR_SUCCESS) << c.scenario;
    if (c.notices.back().second) {
      EXPECT_EQ(status.state, RASCS_Disconnected) << c.scenario;
      EXPECT_EQ(status.error, static_cast<DWORD>(c.notices.back().second)) << c.scenario;
      std::vector<velmar::ras::Connection> up;
      ras.EnumConnections(up);
      EXPECT_TRUE(up.empty()) << c.scenario;
    } else {
      EXPECT_EQ(status.state, RASCS_Connected);
      std::vector<velmar::ras::Connection> up;
      ras.EnumConnections(up);
      ASSERT_EQ(up.size(), 1u);
      EXPECT_EQ(up[0].deviceName, kModem);
      EXPECT_EQ(up[0].entryName, u"Velmar");
    }
    EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS) << c.scenario;
    EXPECT_EQ(w.Settle(), c.notices) << c.scenario << ": nothing after the last notice";
  }
}

// The modem hangs up while connected: the notice event is set, the status
// tells it, and no dial notice follows.
TEST_F(PppdDial, LineThatDropsSetsTheNoticeEvent) {
  velmar::test::ScopedEnv scenario("VELMAR_PPPD_SCENARIO", "drop");
  PppdRas ras(settings_);
  Window w;
  const HRASCONN h = Connected(ras, w);
  ASSERT_FALSE(HasFailure());
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_EQ(ras.ConnectionNotification(h, ev), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(ev, 5000), WAIT_OBJECT_0);
  velmar::ras::ConnectionStatus status;
  ASSERT_EQ(ras.GetConnectStatus(h, status), ERROR_SUCCESS);
  EXPECT_EQ(status.state, RASCS_Disconnected);
  EXPECT_EQ(status.error, ERROR_NO_CARRIER) << "the modem lost its carrier";
  velmar::ras::Statistics stats;
  EXPECT_EQ(ras.GetConnectionStatistics(h, stats), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ras.ConnectionNotification(h, ev), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0) << "an ended connection signals at once";
  EXPECT_EQ(w.Settle().size(), 5u);
  EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
  CloseHandle(ev);
}

// A process that ends through quick_exit, as one whose display is lost
// does, runs no destructor: its dial ends all the same (pppd would go on
// holding the modem and the link) and the dial's folder goes. The process
// is this program started again in the role of QuickExitRole.
constexpr const char* kQuickExitRole = "VELMAR_RAS_TEST_QUICK_EXIT";

TEST_F(PppdDial, QuickExitRole) {
  const char* report = std::getenv(kQuickExitRole);
  if (!report) GTEST_SKIP() << "the dialling process of another test";
  velmar::test::ScopedEnv rec("VELMAR_PPPD_RECORD", record_.c_str());
  PppdRas ras(settings_);
  Window w;
  Connected(ras, w);
  ASSERT_FALSE(HasFailure());
  const std::string chatFile = Recorded("chat-file ").at(0);
  velmar::test::WriteFile(std::string(report) + ".part", port_ + "\n" + chatFile.substr(0, chatFile.rfind('/')) + "\n");
  fs::rename(std::string(report) + ".part", report);
  std::quick_exit(0);
}

TEST_F(PppdDial, ADialEndsWithAProcessThatEndsAtOnce) {
  const std::string report = dir_.File("report");
  std::optional<velmar::test::StartedProgram> dialler;
  {
    velmar::test::ScopedEnv role(kQuickExitRole, report);
    dialler.emplace(std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(),
                                             "--gtest_filter=PppdDial.QuickExitRole"},
                    dir_.File("dialler-errors"));
  }
  const std::optional<int> status = dialler->Ended(120000);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << velmar::test::ReadFile(dir_.File("dialler-errors"));
  std::istringstream said(velmar::test::ReadFile(report));
  std::string port, folder;
  ASSERT_TRUE(std::getline(said, port) && std::getline(said, folder));
  const bool ended =
      velmar::testing::WaitUntil([&] { return velmar::test::RunningProcessesWith(port).empty(); }, 60000);
  EXPECT_TRUE(ended) << "the dial outlived its process";
  EXPECT_FALSE(fs::exists(folder));
  for (int pid : velmar::test::RunningProcessesWith(port)) kill(pid, SIGKILL);
}

// What is left of a dial holds nothing: a hang-up ends the dial's whole
// process group (here pppd and its connect script both deaf to SIGTERM),
// and a pppd that exits leaving its script's child running is told as it
// ended, the child ended with it. Either would otherwise wait for the child
// (chat waiting 30 s for a modem that does not answer) before anything.
TEST_F(PppdDial, WhatIsLeftOfADialHoldsNothing) {
  const std::string childPid = dir_.File("child.pid");
  const std::string leaveChild = "sleep 60 &\necho $! > '" + childPid + "'\n";
  const struct {
    const char* what;
    std::string pppd;
    bool hangUp;
    std::vector<Notice> notices;
  } cases[] = {
      {"hung up while pppd and its script take no SIGTERM",
       "trap '' TERM\n" + leaveChild + "echo 'send (ATD*99#^M)'\nwait\n", true, {{RASCS_OpenPort, 0}}},
      {"pppd gone, its script's child left running", leaveChild + "echo 'Connect script failed'\nexit 8\n", false,
       {{RASCS_OpenPort, 0}, {RASCS_OpenPort, ERROR_NO_ANSWER}}},
  };
  settings_.hangUpWaitMs = 300;
  settings_.leftoverWaitMs = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(childPid);
    PlayPppd(c.pppd);
    PppdRas ras(settings_);
    ASSERT_EQ(ras.SetEntryProperties(u"Velmar", PapEntry()), ERROR_SUCCESS);
    Window w;
    HRASCONN h = nullptr;
    ASSERT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
    int child = 0;
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return (child = std::atoi(velmar::test::ReadFile(childPid).c_str())) > 0; }));
    const auto start = std::chrono::steady_clock::now();
    if (c.hangUp) {
      EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
    } else {
      EXPECT_EQ(w.Until(RASCS_Connected), c.notices);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(velmar::testing::WaitUntil([&] { return !Runs(child); }, 3000)) << "the script's child runs on";
    if (!c.hangUp) EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
    EXPECT_EQ(w.Settle(), c.notices);
  }
}

// A hang-up leaves the modem in no call whatever pppd did: here a pppd deaf
// to SIGTERM, killed (it dropped nothing), leaves DTR down on the dial's
// port; a port whose name another terminal has taken meanwhile is left
// alone.
TEST_F(PppdDial, AHangUpDropsDtrOnTheDialsPort) {
  settings_.hangUpWaitMs = 300;
  settings_.leftoverWaitMs = 300;
  const std::string ready = dir_.File("ready");
  PlayPppd("trap '' TERM\nsleep 60 &\necho $! > '" + ready + "'\nwait\n");
  for (bool renamed : {false, true}) {
    SCOPED_TRACE(renamed);
    fs::remove(ready);
    const int dialled = OpenModemPty(), other = OpenModemPty();
    ASSERT_GE(dialled, 0);
    ASSERT_GE(other, 0);
    const std::string link = dir_.File("modem");
    fs::remove(link);
    fs::create_symlink(ptsname(dialled), link);
    RegisterModem(link);
    PppdRas ras(settings_);
    Window w;
    const HRASCONN h = DialPap(ras, w);
    ASSERT_NE(h, nullptr);
    // pppd is deaf to SIGTERM by now.
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return std::atoi(velmar::test::ReadFile(ready).c_str()) > 0; }));
    if (renamed) {
      fs::remove(link);
      fs::create_symlink(ptsname(other), link);
    }
    EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
    EXPECT_EQ(PortSpeed(dialled), renamed ? B115200 : B0);
    EXPECT_EQ(PortSpeed(other), B115200);
    close(dialled);
    close(other);
  }
}

// The stand-in, told to end while its connect script runs (chat waiting for
// a modem that does not answer), ends the script as pppd does, drops DTR as
// pppd does on every end (a modem that had answered CONNECT as the script
// ended would otherwise stay in its call) and exits at once, for each
// signal that ends pppd; and chat runs in the stand-in's process group, as
// pppd leaves it, so the SIGKILL the backend sends to the dial's group ends
// chat with the stand-in (chat would otherwise hold the modem's port until
// its own time-out).
TEST(PppdStandIn, AnEndingSignalEndsTheConnectScript) {
  velmar::test::TempDir dir;
  const std::string chatFile = dir.File("chat");
  velmar::test::WriteFile(chatFile, "TIMEOUT 30\n'' 'AT'\nOK 'ATD*99#'\nCONNECT ''\n");
  const struct {
    int sig;
    bool toTheGroup;  // as the backend's hang-up and leftover kill send it
  } rows[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGKILL, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.sig);
    const int modem = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(modem, 0);
    ASSERT_EQ(grantpt(modem), 0);
    ASSERT_EQ(unlockpt(modem), 0);
    Started standIn =
        Start({kStandIn, ptsname(modem), "connect", "/usr/sbin/chat -v -f '" + chatFile + "'"}, r.toTheGroup);
    ASSERT_GE(standIn.pid, 0);
    // chat has sent its first line: the modem holds it unanswered.
    char said[64];
    ASSERT_GT(read(modem, said, sizeof said), 0);
    ASSERT_EQ(kill(r.toTheGroup ? -standIn.pid : standIn.pid, r.sig), 0);
    const auto start = std::chrono::steady_clock::now();
    const auto [exitCode, log] = Finish(standIn);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    if (r.sig != SIGKILL) {
      EXPECT_EQ(exitCode, 5) << log;
      EXPECT_NE(log.find("Terminating on signal " + std::to_string(r.sig)), std::string::npos) << log;
      EXPECT_EQ(PortSpeed(modem), B0) << "DTR left up";
    }
    // Bounds chat's 30 s time-out.
    EXPECT_TRUE(velmar::testing::WaitUntil([&] { return velmar::test::RunningProcessesWith(chatFile).empty(); }, 5000))
        << "chat runs on";
    close(modem);
  }
}

// What a connect script leaves behind as its shell ends, deaf to the signal
// (as chat is when it hangs in its own signal handler), is ended within the
// script's two seconds: it holds neither the stand-in, nor its log, nor the
// port, and DTR is dropped after it.
TEST(PppdStandIn, WhatTheConnectScriptLeftIsEndedBeforeDtrDrops) {
  velmar::test::TempDir dir;
  const std::string marker = "31.0" + std::to_string(getpid());
  const int modem = OpenModemPty();
  ASSERT_GE(modem, 0);
  Started standIn = Start({kStandIn, ptsname(modem), "connect",
                           "printf 'AT\\r'; ( trap '' TERM HUP INT; exec sleep " + marker + " ) & wait"});
  ASSERT_GE(standIn.pid, 0);
  char said[64];
  ASSERT_GT(read(modem, said, sizeof said), 0);
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return !velmar::test::RunningProcessesWith(marker).empty(); }));
  ASSERT_EQ(kill(standIn.pid, SIGTERM), 0);
  const auto start = std::chrono::steady_clock::now();
  const auto [exitCode, log] = Finish(standIn);
  // Bounds the leftover's 31 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(exitCode, 5) << log;
  EXPECT_TRUE(velmar::test::RunningProcessesWith(marker).empty()) << "the leftover runs on";
  EXPECT_EQ(PortSpeed(modem), B0) << "DTR left up";
  for (int pid : velmar::test::RunningProcessesWith(marker)) kill(pid, SIGKILL);
  close(modem);
}

// A modem port that went away during the dial (the phone unplugged, the link
// that carried its modem closed) is told as the phone's link that ended,
// whatever chat and pppd made of it (here pppd's exit status 8, a connect
// script that failed, which otherwise reads as no answer); so is a port
// whose name another file has taken by now, and a line that goes down while
// connected. A port that is still there keeps the exit status's reason.
TEST_F(PppdDial, AModemPortGoneEndsTheDialAsThePhonesLink) {
  const std::string upLines =
      "echo 'Serial connection established.'\necho 'Using interface ppp7'\necho 'Connect: ppp7 <--> port'\n"
      "echo 'PAP authentication succeeded'\necho 'remote IP address 10.112.112.112'\nsleep 0.3\n";
  const std::string gone = "rm -f '" + port_ + "'\n";
  const std::string replaced = gone + "echo > '" + port_ + "'\n";
  const std::string failed = "echo 'Connect script failed'\nexit 8\n";
  const struct {
    const char* what;
    std::string pppd;
    bool connects;
    DWORD error;
  } rows[] = {
      {"port gone before chat gave up", gone + failed, false, ERROR_HARDWARE_FAILURE},
      {"another file in its place", replaced + failed, false, ERROR_HARDWARE_FAILURE},
      {"port still there", failed, false, ERROR_NO_ANSWER},
      {"port gone while connected", upLines + gone + "echo 'Modem hangup'\nexit 16\n", true, ERROR_HARDWARE_FAILURE},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    velmar::test::WriteFile(port_, "");
    PlayPppd(r.pppd);
    PppdRas ras(settings_);
    Window w;
    const HRASCONN h = DialPap(ras, w);
    ASSERT_NE(h, nullptr);
    HANDLE ended = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(ras.ConnectionNotification(h, ended), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(ended, 10000), WAIT_OBJECT_0);
    CloseHandle(ended);
    const std::vector<Notice> notices = w.Settle();
    ASSERT_FALSE(notices.empty());
    if (r.connects) EXPECT_EQ(notices.back(), Notice(RASCS_Connected, 0));
    else EXPECT_EQ(notices.back().second, static_cast<LPARAM>(r.error));
    velmar::ras::ConnectionStatus status;
    ASSERT_EQ(ras.GetConnectStatus(h, status), ERROR_SUCCESS);
    EXPECT_EQ(status.error, r.error);
    EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
  }
}

namespace {

// SIGCHLD ignored (the kernel reaps this process's children at once) for
// the life of the object.
class SigchldIgnored {
 public:
  SigchldIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &old_);
  }
  ~SigchldIgnored() { sigaction(SIGCHLD, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// Whether the process ignores SIGCHLD, by its status file's mask.
bool IgnoresSigchld(const std::string& status) {
  const size_t at = status.find("SigIgn:");
  if (at == std::string::npos) return false;
  return (std::stoull(status.substr(at + 7), nullptr, 16) >> (SIGCHLD - 1)) & 1;
}

// From now on every pidfd_open of this process and of what it starts fails
// as it does for a child the kernel has reaped already (ESRCH).
bool RefusePidfdOpen() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ESRCH),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

// Started by a process that ignores SIGCHLD, pppd and what it starts take
// the default (ignored, the kernel would reap pppd's connect script before
// pppd learns how chat ended).
TEST_F(PppdDial, StartedWithSigchldIgnoredPppdTakesTheDefault) {
  const std::string status = dir_.File("status");
  // No shell plays pppd here: the shell sets SIGCHLD back itself.
  settings_.pppd = dir_.File("pppd.py");
  velmar::test::WriteFile(settings_.pppd, "#!/usr/bin/python3\nimport shutil, sys\nshutil.copy('/proc/self/status', '" +
                                              status + "')\nprint('Connect script failed', flush=True)\nsys.exit(8)\n");
  fs::permissions(settings_.pppd, fs::perms::owner_all);
  SigchldIgnored ignored;
  PppdRas ras(settings_);
  Window w;
  const HRASCONN h = DialPap(ras, w);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(w.Until(RASCS_Connected).back().first, static_cast<WPARAM>(RASCS_OpenPort));
  ASSERT_TRUE(IgnoresSigchld(velmar::test::ReadFile("/proc/self/status")));
  const std::string pppds = velmar::test::ReadFile(status);
  ASSERT_NE(pppds.find("SigIgn:"), std::string::npos) << pppds;
  EXPECT_FALSE(IgnoresSigchld(pppds)) << pppds;
  EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
}

// A dial started with SIGCHLD ignored: the kernel reaps pppd as it exits, and
// its id is free at once. pppd here leaves behind a process in a group of its
// own that holds its log (as the stand-in's chat once did), so the backend
// ends what is left of the dial and then a hang-up comes; meanwhile a
// process of ours, leader of a group of its own, takes pppd's id. Neither
// the leftover's end nor the hang-up may reach that group, nor wait for that
// process: the hang-up returns. So with pppd's pidfd, and where no pidfd can
// be had for it (the kernel reaped pppd before it was asked, here played by
// a filter that refuses every pidfd_open). Forcing the id needs a private
// pid namespace: run as root, or in a user namespace where the kernel gives
// one; the test runs itself again inside it, bounded: a hang-up that waits
// for the other process never returns.
TEST_F(PppdDial, WithSigchldIgnoredNoOtherGroupIsSignalled) {
  const char* inside = std::getenv("VELMAR_TEST_PID_NAMESPACE");
  if (!inside) {
    if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare (util-linux)";
    for (const char* pidfd : {"given", "refused"}) {
      SCOPED_TRACE(std::string("pppd's pidfd ") + pidfd);
      const std::string started = dir_.File(std::string("started-") + pidfd);
      std::vector<std::string> run = {"/usr/bin/timeout", "-s", "KILL", "120", "/usr/bin/unshare"};
      if (geteuid() != 0) run.insert(run.end(), {"--user", "--map-root-user"});
      run.insert(run.end(), {"--pid", "--fork", "--kill-child", "--mount-proc",
                             fs::read_symlink("/proc/self/exe").string(),
                             "--gtest_filter=PppdDial.WithSigchldIgnoredNoOtherGroupIsSignalled"});
      velmar::test::ScopedEnv marker("VELMAR_TEST_PID_NAMESPACE", started);
      velmar::test::ScopedEnv refuse("VELMAR_TEST_REFUSE_PIDFD", std::string(pidfd) == "refused" ? "1" : "0");
      Started test = Start(run);
      ASSERT_GE(test.pid, 0);
      const auto [exitCode, said] = Finish(test);
      if (!velmar::FileExists(started)) {
        if (geteuid() == 0) FAIL() << "no private pid namespace: " << said;
        GTEST_SKIP() << "not root, and no user namespace with a pid namespace here: " << said;
      }
      EXPECT_EQ(exitCode, 0) << "(-1: ended by the bound, a hang-up that never returned) " << said;
      EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
    }
    return;
  }
  velmar::test::WriteFile(inside, "");
  const char* refuse = std::getenv("VELMAR_TEST_REFUSE_PIDFD");
  const bool refused = refuse && std::string(refuse) == "1";
  if (refused) ASSERT_TRUE(RefusePidfdOpen()) << std::strerror(errno);
  const std::string pppdPid = dir_.File("pppd.pid");
  // What is left runs in a session of its own before pppd exits: in pppd's
  // group still, it would hold pppd's id from being taken.
  const std::string left = dir_.File("left");
  PlayPppd("echo $$ > '" + pppdPid + "'\nsetsid sh -c 'echo > \"$0\"; exec sleep 60' '" + left +
           "' &\nwhile [ ! -e '" + left + "' ]; do sleep 0.01; done\necho 'Connect script failed'\nexit 8\n");
  settings_.hangUpWaitMs = 300;
  settings_.leftoverWaitMs = 2000;  // time enough to take pppd's id first
  SigchldIgnored ignored;
  PppdRas ras(settings_);
  Window w;
  const HRASCONN h = DialPap(ras, w);
  ASSERT_NE(h, nullptr);
  pid_t pppd = 0;
  ASSERT_TRUE(velmar::testing::WaitUntil([&] {
    pppd = std::atoi(velmar::test::ReadFile(pppdPid).c_str());
    return pppd > 0 && !velmar::FileExists("/proc/" + std::to_string(pppd));
  })) << "pppd was not reaped";

  // Our process takes the id: the next one handed out follows the last.
  pid_t other = -1;
  for (int attempt = 0; attempt < 5 && other != pppd; ++attempt) {
    if (other > 0) kill(other, SIGKILL);
    velmar::test::WriteFile("/proc/sys/kernel/ns_last_pid", std::to_string(pppd - 1));
    other = fork();
    if (other == 0) {
      setpgid(0, 0);
      for (;;) pause();
    }
    ASSERT_GT(other, 0);
  }
  ASSERT_EQ(other, pppd) << "pppd's id not taken";
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return getpgid(other) == other; }));

  // The hang-up comes while the leftover holds the log; it returns once the
  // backend has ended what is left of the dial.
  EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
  // Any signal of the hang-up's ends it (and the kernel reaps it at once).
  EXPECT_TRUE(Runs(other)) << "the group that took pppd's id was signalled";
  kill(other, SIGKILL);
}

// The real pppd, hung up while chat waits for a modem that does not answer:
// pppd and chat end within seconds (pppd in the caller's process group
// waited for chat's 30 s), and nothing follows the dial's first notice.
// Root runs it in a private mount namespace that gives it a /dev/ppp, as
// root: as a user it would stop before the connect script on this kernel
// without PPP.
TEST_F(PppdDial, TheRealPppdHungUpDuringItsConnectScript) {
  if (geteuid() != 0) GTEST_SKIP() << "not root: no private mount namespace for a /dev/ppp";
  if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare (util-linux)";
  if (!velmar::FileExists("/etc/ppp/peers/velmar"))
    ASSERT_EQ(std::system(((velmar::test::SourceDir() / "tools" / "install-ppp-peers.sh").string() + " >/dev/null").c_str()), 0);
  const int modem = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(modem, 0);
  ASSERT_EQ(grantpt(modem), 0);
  ASSERT_EQ(unlockpt(modem), 0);
  RegisterModem(ptsname(modem));
  const std::string dev = dir_.File("dev"), inNamespace = dir_.File("private-dev.sh");
  fs::create_directories(dev);
  velmar::test::WriteFile(inNamespace, kPrivateDevScript);
  PlayPppd("exec /usr/bin/unshare -m --propagation private /bin/sh '" + inNamespace + "' '" + dev +
           "' - /usr/sbin/pppd \"$@\"\n");
  PppdRas ras(settings_);
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", PapEntry()), ERROR_SUCCESS);
  Window w;
  HRASCONN h = nullptr;
  ASSERT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
  std::string said;
  ASSERT_TRUE(velmar::testing::WaitUntil([&] {
    char buf[64];
    const ssize_t n = read(modem, buf, sizeof buf);
    if (n > 0) said.append(buf, static_cast<size_t>(n));
    return said.find("AT") != std::string::npos;
  })) << "chat sent nothing";
  const std::string dial = velmar::TempFolder() + "/ppp-";
  ASSERT_FALSE(velmar::test::RunningProcessesWith(dial).empty());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_TRUE(velmar::test::RunningProcessesWith(dial).empty()) << "pppd or chat runs on";
  EXPECT_EQ(w.Settle(), (std::vector<Notice>{{RASCS_OpenPort, 0}}));
  close(modem);
}

TEST_F(PppdDial, TrafficFromTheInterfaceCounters) {
  fs::create_directories(settings_.sysClassNet + "/ppp7/statistics");
  auto counters = [&](unsigned long long tx, unsigned long long rx) {
    velmar::test::WriteFile(settings_.sysClassNet + "/ppp7/statistics/tx_bytes", std::to_string(tx) + "\n");
    velmar::test::WriteFile(settings_.sysClassNet + "/ppp7/statistics/rx_bytes", std::to_string(rx) + "\n");
  };
  counters(100, 200);  // the interface counted before the link was up
  PppdRas ras(settings_);
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", PapEntry()), ERROR_SUCCESS);
  Window w;
  HRASCONN h = nullptr;
  ASSERT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
  ASSERT_EQ(w.Until(RASCS_Connected).back(), Notice(RASCS_Connected, 0));
  velmar::ras::Statistics s;
  ASSERT_EQ(ras.GetConnectionStatistics(h, s), ERROR_SUCCESS);
  EXPECT_EQ(s.bytesSent, 0u);
  EXPECT_EQ(s.bytesReceived, 0u);
  counters(100 + 5000000000ull, 200 + 7);
  ASSERT_EQ(ras.GetConnectionStatistics(h, s), ERROR_SUCCESS);
  EXPECT_EQ(s.bytesSent, 5000000000ull);
  EXPECT_EQ(s.bytesReceived, 7u);
  ASSERT_EQ(ras.ClearConnectionStatistics(h), ERROR_SUCCESS);
  counters(100 + 5000000010ull, 200 + 9);
  ASSERT_EQ(ras.GetConnectionStatistics(h, s), ERROR_SUCCESS);
  EXPECT_EQ(s.bytesSent, 10u);
  EXPECT_EQ(s.bytesReceived, 2u);
  EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
}

// An entry's own name servers reach the system's resolver (a mock
// systemd-resolved on a private system bus) for the link's interface when the
// link is up, and go when it ends: hung up, or dropped by the network. The
// network's own (usepeerdns) are pppd's business: nothing is given then.
TEST_F(PppdDial, OwnNameServersReachTheResolverWhileTheLinkIsUp) {
  velmar::test::BluezMock bus;
  ASSERT_NO_FATAL_FAILURE(StartResolved(bus));
  PppdRas ras(settings_);
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", OwnNameServers({9, 9, 9, 9}, {1, 1, 1, 1})), ERROR_SUCCESS);
  for (const char* scenario : {"connect", "drop"}) {
    SCOPED_TRACE(scenario);
    velmar::test::ScopedEnv play("VELMAR_PPPD_SCENARIO", scenario);
    Window w;
    HRASCONN h = nullptr;
    ASSERT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
    ASSERT_EQ(w.Until(RASCS_Connected).back(), Notice(RASCS_Connected, 0));
    EXPECT_TRUE(bus.Command("link-dns 42 9.9.9.9,1.1.1.1"));
    if (std::string(scenario) == "drop") {
      HANDLE ended = CreateEventW(nullptr, FALSE, FALSE, nullptr);
      ASSERT_EQ(ras.ConnectionNotification(h, ended), ERROR_SUCCESS);
      EXPECT_EQ(WaitForSingleObject(ended, 5000), WAIT_OBJECT_0);
      CloseHandle(ended);
      EXPECT_TRUE(bus.Command("link-dns 42 -"));
    }
    EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
    EXPECT_TRUE(bus.Command("link-dns 42 -"));
  }
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", PapEntry()), ERROR_SUCCESS);
  Window w;
  HRASCONN h = nullptr;
  ASSERT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
  ASSERT_EQ(w.Until(RASCS_Connected).back(), Notice(RASCS_Connected, 0));
  EXPECT_TRUE(bus.Command("link-dns 42 -"));
  EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
}

// A desktop's resolved lets only an administrator set a link's servers: the
// call allows interactive authorization (the user is asked), so they arrive.
// One refused is told once after the link is up, and the link stays. One
// that never answers holds neither the connected notice nor the hang-up.
TEST_F(PppdDial, NameServersAskForAuthorizationAndARefusalIsToldOnce) {
  velmar::test::BluezMock bus;
  ASSERT_NO_FATAL_FAILURE(StartResolved(bus));
  PppdRas ras(settings_);
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", OwnNameServers({9, 9, 9, 9})), ERROR_SUCCESS);
  const Notice refused(RASCS_NameServersNotSet, 0);
  for (const char* policy : {"admin", "refuse", "silent"}) {
    SCOPED_TRACE(policy);
    ASSERT_TRUE(bus.Command(std::string("resolved-policy ") + policy));
    Window w;
    HRASCONN h = nullptr;
    ASSERT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
    ASSERT_EQ(w.Until(RASCS_Connected).back(), Notice(RASCS_Connected, 0));
    const std::string policyName = policy;
    if (policyName == "admin") EXPECT_TRUE(bus.Command("link-dns 42 9.9.9.9"));
    if (policyName == "refuse") {
      ASSERT_TRUE(w.Until(RASCS_NameServersNotSet).back() == refused);
      velmar::ras::ConnectionStatus status;
      ASSERT_EQ(ras.GetConnectStatus(h, status), ERROR_SUCCESS);
      EXPECT_EQ(status.state, RASCS_Connected);
    }
    // Bounds only a hang-up held by the resolver's 25-second default.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    const std::vector<Notice> all = w.Settle();
    EXPECT_EQ(std::count(all.begin(), all.end(), refused), policyName == "refuse" ? 1 : 0);
    if (policyName == "admin") EXPECT_TRUE(bus.Command("link-dns 42 -"));
  }
}

// Where no resolver answers at all (a system bus without one, or no system
// bus), the notice says so, not that an administrator may allow it: once,
// and the link stays.
TEST_F(PppdDial, WithoutAResolverTheNoticeSaysNoneAnswered) {
  velmar::test::BluezMock bus;
  ASSERT_TRUE(bus.up()) << "dbus-daemon and python3-dbusmock (tools/packages.txt)";
  velmar::test::WriteFile(settings_.sysClassNet + "/ppp7/ifindex", "42\n");
  PppdRas ras(settings_);
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", OwnNameServers({9, 9, 9, 9})), ERROR_SUCCESS);
  const Notice none(RASCS_NameServersNoResolver, 0);
  for (bool withBus : {true, false}) {
    SCOPED_TRACE(withBus ? "a system bus without a resolver" : "no system bus");
    std::unique_ptr<velmar::test::ScopedEnv> noBus;
    if (!withBus)
      noBus = std::make_unique<velmar::test::ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir_.File("no-bus"));
    Window w;
    HRASCONN h = nullptr;
    ASSERT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_SUCCESS);
    ASSERT_EQ(w.Until(RASCS_Connected).back(), Notice(RASCS_Connected, 0));
    ASSERT_TRUE(w.Until(RASCS_NameServersNoResolver).back() == none);
    velmar::ras::ConnectionStatus status;
    ASSERT_EQ(ras.GetConnectStatus(h, status), ERROR_SUCCESS);
    EXPECT_EQ(status.state, RASCS_Connected);
    EXPECT_EQ(ras.HangUp(h), ERROR_SUCCESS);
    const std::vector<Notice> all = w.Settle();
    EXPECT_EQ(std::count(all.begin(), all.end(), none), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), Notice(RASCS_NameServersNotSet, 0)), 0);
  }
}

// Nothing that could change the chat script or the modem's commands is
// dialled, and a dial that cannot start says why at once.
TEST_F(PppdDial, RefusedBeforePppdRuns) {
  velmar::test::ScopedEnv rec("VELMAR_PPPD_RECORD", record_.c_str());
  PppdRas ras(settings_);
  struct Case {
    const char* what;
    velmar::ras::Entry entry;
    DWORD rc;
  };
  velmar::ras::Entry quoteApn = PapEntry(), badNumber = PapEntry(), noModem = PapEntry(), escape = PapEntry();
  quoteApn.apn = u"inter'net";
  badNumber.localPhoneNumber = u"*99#;ATH";
  escape.apn = u"a\\c";
  noModem.deviceName = u"Other Modem";
  const Case cases[] = {{"quote in the APN", quoteApn, ERROR_INVALID_PARAMETER},
                        {"command in the number", badNumber, ERROR_INVALID_PARAMETER},
                        {"chat escape in the APN", escape, ERROR_INVALID_PARAMETER},
                        {"no such modem", noModem, ERROR_DEVICE_DOES_NOT_EXIST}};
  Window w;
  for (const Case& c : cases) {
    ASSERT_EQ(ras.SetEntryProperties(u"Velmar", c.entry), ERROR_SUCCESS);
    HRASCONN h = reinterpret_cast<HRASCONN>(1);
    EXPECT_EQ(ras.Dial(Params(), w.hwnd, Window::kMessage, &h), c.rc) << c.what;
    EXPECT_EQ(h, nullptr) << c.what;
  }
  HRASCONN h = nullptr;
  velmar::ras::DialParams unknown = Params();
  unknown.entryName = u"Nowhere";
  EXPECT_EQ(ras.Dial(unknown, w.hwnd, Window::kMessage, &h), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  EXPECT_FALSE(velmar::FileExists(record_)) << "pppd ran";

  settings_.pppd = dir_.File("no-pppd");
  PppdRas missing(settings_);
  ASSERT_EQ(missing.SetEntryProperties(u"Velmar", PapEntry()), ERROR_SUCCESS);
  EXPECT_EQ(missing.Dial(Params(), w.hwnd, Window::kMessage, &h), ERROR_CANNOT_START);
  EXPECT_EQ(w.Settle(), std::vector<Notice>{});
}

// Every code the layer gives has its text in English and in German (the
// dial-up window shows it in its language); any other language reads
// English, an unknown code nothing.
TEST(RasErrorText, EveryCodeInEnglishAndGerman) {
  const LANGID english = 0x0409, german = 0x0407, swissGerman = 0x0807, french = 0x040c;
  for (DWORD code : std::initializer_list<DWORD>{ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ERROR_INVALID_NAME, ERROR_ALREADY_EXISTS,
                     ERROR_PORT_DISCONNECTED, ERROR_CANNOT_WRITE_PHONEBOOK, ERROR_CANNOT_FIND_PHONEBOOK_ENTRY,
                     ERROR_USER_DISCONNECTION, ERROR_PORT_ALREADY_OPEN, ERROR_LINE_BUSY, ERROR_NO_ANSWER,
                     ERROR_NO_CARRIER, ERROR_NO_DIALTONE, ERROR_AUTHENTICATION_FAILURE, ERROR_PORT_OR_DEVICE,
                     ERROR_CANNOT_START, ERROR_PPP_TIMEOUT, ERROR_DEVICE_DOES_NOT_EXIST, ERROR_HARDWARE_FAILURE}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(velmar::ras::ErrorText(code, english).empty());
    EXPECT_NE(velmar::ras::ErrorText(code, german), velmar::ras::ErrorText(code, english));
    EXPECT_EQ(velmar::ras::ErrorText(code, swissGerman), velmar::ras::ErrorText(code, german));
    EXPECT_EQ(velmar::ras::ErrorText(code, french), velmar::ras::ErrorText(code, english));
  }
  EXPECT_EQ(velmar::ras::ErrorText(ERROR_AUTHENTICATION_FAILURE, german),
            u"Der Benutzername oder das Kennwort wurde nicht angenommen.");
  EXPECT_TRUE(velmar::ras::ErrorText(4711, german).empty());
}

// The phone book: names, a new entry's bindings, entries read back.
TEST_F(PppdDial, PhoneBookEntries) {
  PppdRas ras(settings_);
  EXPECT_EQ(ras.ValidateEntryName(u"Velmar"), ERROR_SUCCESS);
  for (const char16_t* bad : {u"", u".hidden", u"a]b", u"a\nb"}) EXPECT_EQ(ras.ValidateEntryName(bad), ERROR_INVALID_NAME);
  ASSERT_EQ(ras.SetEntryProperties(u"Velmar", PapEntry()), ERROR_SUCCESS);
  EXPECT_EQ(ras.ValidateEntryName(u"velmar"), ERROR_ALREADY_EXISTS);
  velmar::ras::Entry back;
  ASSERT_EQ(ras.GetEntryProperties(u"Velmar", back), ERROR_SUCCESS);
  EXPECT_EQ(back.deviceName, kModem);
  EXPECT_EQ(back.options, PapEntry().options);
  EXPECT_EQ(back.apn, u"internet");
  EXPECT_EQ(GetPrivateProfileIntW(u"Velmar", u"ms_msclient", -1, velmar::Utf8ToUtf16(settings_.phoneBook).c_str()), 1u);
  EXPECT_EQ(velmar::test::ReadFile(settings_.phoneBook).find("cr\\et"), std::string::npos);
  EXPECT_EQ(ras.DeleteEntry(u"Velmar"), ERROR_SUCCESS);
  EXPECT_EQ(ras.DeleteEntry(u"Velmar"), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
}

// The real pppd, run by a user of group dip who is not root (as root: user
// nobody with dip), on a pseudo-terminal, with "dryrun": it parses and
// checks every option and stops before the link. The user's files lie where
// that user can reach them (the test's own temporary folder is root's).
class RealPppd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(velmar::FileExists(kPppd)) << "tools/packages.txt installs ppp";
    if (!velmar::FileExists(kPeers) && root_)
      ASSERT_EQ(std::system(((velmar::test::SourceDir() / "tools" / "install-ppp-peers.sh").string() + " >/dev/null").c_str()), 0);
    const group* dip = getgrnam("dip");
    ASSERT_NE(dip, nullptr);
    dip_ = dip->gr_gid;
    if (!root_) {
      if (access(kPppd, X_OK) != 0) GTEST_SKIP() << "this user may not run pppd (not in group dip)";
      if (!velmar::FileExists(kPeers)) GTEST_SKIP() << kPeers << " is missing: run tools/install-deps.sh";
    }
    ASSERT_NE(mkdtemp(folder_), nullptr);
    work_ = folder_;
    chatFile_ = work_ + "/chat";
    optionsFile_ = work_ + "/options";
    velmar::test::WriteFile(chatFile_, "'' 'AT'\n");
    velmar::test::WriteFile(optionsFile_, "password \"x\"\n");
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    port_ = ptsname(master_);
    for (const std::string& path : {work_, chatFile_, optionsFile_, port_})
      ASSERT_EQ(chown(path.c_str(), user_, userGroup_), 0) << path;
    chmod(optionsFile_.c_str(), 0600);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (!work_.empty()) fs::remove_all(work_);
  }
  std::vector<std::string> Arguments(const velmar::ras::Entry& entry, const std::u16string& userName) {
    PppdSettings settings;
    settings.pppd = kPppd;
    std::vector<std::string> args =
        velmar::ras::PppdArguments(settings, port_, entry, userName, chatFile_, optionsFile_);
    args.push_back("dryrun");
    return args;
  }
  // `args` run as the user, after `prefix`; pppd's exit code (-1: no exit)
  // and everything it said.
  std::pair<int, std::string> Run(std::vector<std::string> prefix, const std::vector<std::string>& args) {
    if (root_)
      for (const std::string& a : {std::string("/usr/bin/setpriv"), "--reuid=" + std::to_string(user_),
                                   "--regid=" + std::to_string(userGroup_), "--groups=" + std::to_string(dip_),
                                   std::string("--inh-caps=-all"), std::string("--")})
        prefix.push_back(a);
    prefix.insert(prefix.end(), args.begin(), args.end());
    Started started = Start(std::move(prefix));
    if (started.pid < 0) return {-1, "not started"};
    return Finish(started);
  }

  static constexpr const char* kPppd = "/usr/sbin/pppd";
  static constexpr const char* kPeers = "/etc/ppp/peers/velmar";
  const bool root_ = geteuid() == 0;
  const uid_t user_ = root_ ? 65534 : getuid();
  const gid_t userGroup_ = root_ ? 65534 : getgid();
  gid_t dip_ = 0;
  char folder_[32] = "/tmp/velmar-pppd-XXXXXX";
  std::string work_, chatFile_, optionsFile_, port_;
  int master_ = -1;
};

// pppd takes the argument vector from a user who is not root: what only
// root may ask of it comes from the peers file that the install step writes
// (an options file of the user's own, "file", would not do: pppd refuses
// privileged options from it as from the command line). A kernel without
// PPP stops pppd once the options were taken (exit 4); an option refused
// for want of root exits 2.
TEST_F(RealPppd, TakesTheArgumentsFromAUserWhoIsNotRoot) {
  velmar::ras::Entry pap;
  pap.options = RASEO_RemoteDefaultGateway | RASEO_RequirePAP;
  velmar::ras::Entry chap;
  chap.options = RASEO_RequireCHAP | RASEO_SpecificIpAddr | RASEO_SpecificNameServers;
  chap.ipAddress = {10, 1, 2, 3};
  const struct {
    const char* name;
    velmar::ras::Entry entry;
    std::u16string user;
  } rows[] = {{"PAP, the default route, the network's name servers", pap, u"alice"},
              {"CHAP, a fixed address, own name servers, no user", chap, u""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [exitCode, said] = Run({}, Arguments(r.entry, r.user));
    EXPECT_TRUE(exitCode == 0 || exitCode == 4) << "pppd exited " << exitCode << ": " << said;
    EXPECT_EQ(said.find("privilege"), std::string::npos) << said;
  }
}

// With a PPP device pppd goes on to check that the peer need not
// authenticate itself, which only the peers file's noauth allows a user: a
// peers file missing or without it fails here. This kernel has no PPP, so
// root gives pppd a private mount namespace whose /dev (a tmpfs) has
// /dev/null as /dev/ppp; the same namespace hides the peers file to see
// that pppd then refuses.
TEST_F(RealPppd, TakesTheRootOnlyOptionsFromThePeersFile) {
  if (!root_) GTEST_SKIP() << "not root: no private mount namespace for a /dev/ppp, so pppd stops before it "
                              "checks the peers file's options";
  if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare (util-linux)";
  const std::string oldDev = work_ + "/dev", empty = work_ + "/empty";
  fs::create_directories(oldDev);
  velmar::test::WriteFile(empty, "");
  velmar::ras::Entry pap;
  pap.options = RASEO_RemoteDefaultGateway | RASEO_RequirePAP;
  const std::vector<std::string> args = Arguments(pap, u"alice");
  for (const char* over : {"-", "empty"}) {
    SCOPED_TRACE(over);
    const bool withPeers = std::string(over) == "-";
    const auto [exitCode, said] = Run({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                                       kPrivateDevScript, "sh", oldDev, withPeers ? "-" : empty},
                                      args);
    if (withPeers) {
      EXPECT_EQ(exitCode, 0) << said;
      EXPECT_NE(said.find("noauth\t\t# (from /etc/ppp/peers/velmar)"), std::string::npos) << said;
    } else {
      EXPECT_NE(exitCode, 0) << said;
      EXPECT_EQ(said.find("noauth"), std::string::npos) << said;
    }
  }
}

}  // namespace
