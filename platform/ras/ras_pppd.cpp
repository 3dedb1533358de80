#include "platform/ras/ras_pppd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/ras/resolver.h"
#include "platform/window/window.h"

extern char** environ;

namespace velmar::ras {

struct PppdRas::Link {
  // A dial refused before pppd ran leaves only this to close.
  ~Link() {
    if (portNode >= 0) close(portNode);
  }
  HRASCONN handle = nullptr;
  std::u16string entryName;
  std::u16string deviceName;
  std::string port;
  // The port's file as it was at the dial (O_PATH: the device is not
  // opened), so that it can be told whether it went away; -1 when unknown.
  // Held until the link goes.
  int portNode = -1;
  HWND window = nullptr;
  UINT message = 0;
  // pppd, leader of the dial's process group (its connect script's too).
  // Its id names the group only while pppd is seen unreaped: -1 once it is
  // about to be reaped, or was reaped by someone else (the kernel, in a
  // process that ignores SIGCHLD), so no signal by it reaches another group.
  pid_t pid = -1;
  // pppd's pidfd (-1 where the kernel has none): a signal through it never
  // reaches a process that took pppd's id after it.
  int pidfd = -1;
  int out = -1;  // pppd's log
  std::string workDir;
  std::string optionsFile;  // holds the password until pppd has read it
  std::thread follower;

  // Guarded by the backend's lock.
  RASCONNSTATE state = RASCS_OpenPort;
  DWORD error = 0;
  DWORD cause = 0;  // what the log said went wrong, before pppd exits
  bool connected = false;
  bool ended = false;
  bool hungUp = false;
  std::string iface;
  ULONGLONG baseSent = 0, baseReceived = 0;
  ULONGLONG startTick = 0;
  std::vector<HANDLE> events;
  std::condition_variable endedCv;
  // The entry's own name servers, and the interface they were given to the
  // resolver for (0: none given).
  std::vector<IpAddress> nameServers;
  int resolverLink = 0;
  // Gives them off the path of the dial's notices (resolved may wait for the
  // user's authorization, or not answer at all); ended and joined by the
  // follower when pppd has exited.
  std::thread nameServerCall;
  std::atomic<bool> stopNameServerCall{false};
};

DWORD PppdExitError(int status) {
  switch (status) {
    case 6: return ERROR_PORT_ALREADY_OPEN;    // the port could not be locked
    case 7: return ERROR_PORT_OR_DEVICE;       // nor opened
    case 8: return ERROR_NO_ANSWER;            // the connect script failed
    case 10: case 17: return ERROR_PPP_TIMEOUT;
    case 11: case 19: return ERROR_AUTHENTICATION_FAILURE;
    case 16: return ERROR_PORT_DISCONNECTED;   // the modem hung up
    case 1: case 2: case 3: case 4: case 9: case 18: return ERROR_CANNOT_START;
    default: return ERROR_PORT_DISCONNECTED;
  }
}

namespace {

bool Dialable(const std::u16string& number) {
  if (number.empty() || number.size() > 40) return false;
  for (char16_t c : number)
    if (!((c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u'+' || c == u',' || c == u'p' || c == u'P' ||
          c == u'w' || c == u'W' || c == u't' || c == u'T'))
      return false;
  return true;
}

// Fits a single-quoted string of a chat script, sent as part of an AT
// command: no quote, no escape character of chat, no control character.
bool FitsChat(const std::u16string& text) {
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7f || c == u'\'' || c == u'"' || c == u'\\' || c == u'^' || c == u';') return false;
  return true;
}

// A word of a pppd options file: double-quoted, with backslash escapes.
std::string OptionsWord(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A word for /bin/sh, which pppd hands its connect script to.
std::string ShellWord(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool WritePrivateFile(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && ok;
}

void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// A descriptor that becomes readable when the child exits (a zombie still);
// -1 where the kernel has none. Through syscall(): this C library's header
// for it declares it without C linkage.
int PidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// waitid on pppd itself: through its pidfd where it has one (never a process
// that took its id), else by its id. 0, or -1 with errno (ECHILD: reaped).
int WaitForPppd(pid_t pid, int pidfd, siginfo_t& info, int options) {
#ifndef P_PIDFD
  constexpr idtype_t P_PIDFD = static_cast<idtype_t>(3);
#endif
  int rc;
  while ((rc = pidfd >= 0 ? waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, options)
                          : waitid(P_PID, static_cast<id_t>(pid), &info, options)) < 0 &&
         errno == EINTR) {
  }
  return rc;
}

// pidfd_send_signal's flag for the process group the pidfd's process leads
// (Linux 6.9); older headers lack it.
constexpr unsigned kPidfdSignalProcessGroup = 1u << 2;

bool SignalByPidFd(int pidfd, int sig, unsigned flags) {
  return syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, flags) == 0;
}

// Whether the kernel reaps this process's children as they exit (SIGCHLD
// ignored, or SA_NOCLDWAIT): their ids are free at once.
bool KernelReapsChildren() {
  struct sigaction now {};
  return sigaction(SIGCHLD, nullptr, &now) == 0 && (now.sa_handler == SIG_IGN || (now.sa_flags & SA_NOCLDWAIT));
}

// Whether the modem's port went away since `node` was taken (the phone
// unplugged, or the link that carried its modem closed): its file removed,
// or another in its place (a pseudo-terminal's number taken again). The
// node held keeps its inode from being given to another file meanwhile.
bool PortGone(const std::string& port, int node) {
  struct stat was {}, now {};
  if (node < 0 || fstat(node, &was) != 0) return false;
  if (was.st_nlink == 0 || stat(port.c_str(), &now) != 0) return true;
  return now.st_dev != was.st_dev || now.st_ino != was.st_ino;
}

// DTR down on the dial's modem port, and left so (its next opener sets a
// speed): pppd drops it as it ends, but one that was killed, or that ended
// as its connect script was ending, may not have, and a modem whose call is
// not hung up takes the next dial's commands as the call's bytes. Only the
// port that was dialled: another file by its name now is left alone.
void DropDtr(const std::string& port, int node) {
  struct stat was {}, now {};
  if (node < 0 || fstat(node, &was) != 0) return;
  const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  termios tio{};
  if (fstat(fd, &now) == 0 && now.st_dev == was.st_dev && now.st_ino == was.st_ino && isatty(fd) &&
      tcgetattr(fd, &tio) == 0) {
    cfsetispeed(&tio, B0);
    cfsetospeed(&tio, B0);
    tcsetattr(fd, TCSANOW, &tio);
  }
  close(fd);
}

ULONGLONG ReadCounter(const std::string& path) {
  std::ifstream in(path);
  unsigned long long v = 0;
  in >> v;
  return in ? v : 0;
}

// The registry's modems: device keys with a friendly name and a port.
void CollectModems(HKEY parent, const std::u16string& path, int depth, std::vector<std::pair<Device, std::string>>& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  WCHAR name[261] = {};
  DWORD size = sizeof name - sizeof(WCHAR);
  DWORD type = 0;
  if (RegQueryValueExW(key, u"FriendlyName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &size) == ERROR_SUCCESS &&
      type == REG_SZ && name[0]) {
    HKEY params = nullptr;
    if (RegOpenKeyExW(key, u"Device Parameters", 0, KEY_READ, &params) == ERROR_SUCCESS) {
      WCHAR port[261] = {};
      DWORD portSize = sizeof port - sizeof(WCHAR);
      if (RegQueryValueExW(params, u"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(port), &portSize) ==
              ERROR_SUCCESS &&
          type == REG_SZ && port[0])
        out.push_back({Device{RASDT_Modem, name}, Utf16ToUtf8(port)});
      RegCloseKey(params);
    }
  }
  if (depth > 0) {
    for (DWORD i = 0;; ++i) {
      WCHAR child[256];
      DWORD childSize = 255;
      if (RegEnumKeyExW(key, i, child, &childSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (std::u16string(child) == u"Device Parameters") continue;
      CollectModems(key, child, depth - 1, out);
    }
  }
  RegCloseKey(key);
}

std::vector<std::pair<Device, std::string>> Modems() {
  std::vector<std::pair<Device, std::string>> out;
  CollectModems(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Enum", 3, out);
  return out;
}

std::string AfterPrefix(const std::string& line, const char* prefix) {
  size_t n = std::strlen(prefix);
  return line.compare(0, n, prefix) == 0 ? line.substr(n) : std::string();
}

// pppd pads its address lines ("local  IP address"); one blank between words.
std::string Squeeze(const std::string& line) {
  std::string out;
  for (char c : line)
    if (!(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
  while (!out.empty() && (out.back() == ' ' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

std::vector<std::string> PppdArguments(const PppdSettings& settings, const std::string& port, const Entry& entry,
                                       const std::u16string& userName, const std::string& chatFile,
                                       const std::string& optionsFile) {
  // The port first, then the peers file: pppd takes the device from any
  // user, and noauth and replacedefaultroute from that root-owned file only.
  std::vector<std::string> args = {settings.pppd, port,  "call",    settings.peers, "115200", "nodetach", "logfd", "1",
                                   "lock",        "maxfail", "1",   "noipdefault",  "ipparam", "velmar"};
  // The peers file's replacedefaultroute makes this route replace a LAN's.
  if (entry.options & RASEO_RemoteDefaultGateway) args.push_back("defaultroute");
  if (!(entry.options & RASEO_SpecificNameServers)) args.push_back("usepeerdns");
  if ((entry.options & RASEO_SpecificIpAddr) && !(entry.ipAddress == IpAddress{}))
    args.push_back(ToText(entry.ipAddress) + ":");
  if (entry.options & RASEO_RequireCHAP) {
    for (const char* a : {"refuse-pap", "refuse-mschap", "refuse-mschap-v2", "refuse-eap"}) args.push_back(a);
  } else {
    for (const char* a : {"refuse-chap", "refuse-mschap", "refuse-mschap-v2", "refuse-eap"}) args.push_back(a);
  }
  if (!userName.empty()) {
    args.push_back("user");
    args.push_back(Utf16ToUtf8(userName));
  }
  args.push_back("connect");
  args.push_back(ShellWord(settings.chat) + " -v -s -S -f " + ShellWord(chatFile));
  args.push_back("file");
  args.push_back(optionsFile);
  return args;
}

PppdSettings PppdSettings::FromEnvironment() {
  PppdSettings s;
  if (const char* pppd = std::getenv("VELMAR_PPPD"); pppd && *pppd) s.pppd = pppd;
  if (const char* net = std::getenv("VELMAR_PPPD_NET"); net && *net) s.sysClassNet = net;
  return s;
}

PppdRas::PppdRas() : PppdRas(PppdSettings::FromEnvironment()) {}
namespace {

std::mutex g_liveLock;  // taken before a backend's own lock
std::set<PppdRas*>& Live() {
  static auto* live = new std::set<PppdRas*>();
  return *live;
}

}  // namespace

PppdRas::PppdRas(PppdSettings settings) : settings_(std::move(settings)) {
  static const bool watched = std::at_quick_exit(&PppdRas::EndEveryDialAtQuickExit) == 0;
  (void)watched;
  std::lock_guard<std::mutex> g(g_liveLock);
  Live().insert(this);
}

void PppdRas::EndEveryDialAtQuickExit() {
  std::lock_guard<std::mutex> live(g_liveLock);
  for (PppdRas* ras : Live()) {
    std::lock_guard<std::mutex> g(ras->lock_);
    for (auto& [handle, link] : ras->links_) {
      if (!link->ended) ras->SignalDial(*link, SIGTERM);
      // The password's file goes with pppd's first line, which no one reads now.
      std::error_code ignored;
      std::filesystem::remove_all(link->workDir, ignored);
    }
  }
}

PppdRas::~PppdRas() {
  {
    std::lock_guard<std::mutex> g(g_liveLock);
    Live().erase(this);
  }
  std::vector<HRASCONN> handles;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& [h, link] : links_) handles.push_back(h);
  }
  for (HRASCONN h : handles) HangUp(h);
}

std::string PppdRas::PhoneBookPath() {
  return settings_.phoneBook.empty() ? DefaultPhoneBookPath() : settings_.phoneBook;
}

DWORD PppdRas::ValidateEntryName(const std::u16string& name) { return PhoneBook(PhoneBookPath()).Validate(name); }
DWORD PppdRas::SetEntryProperties(const std::u16string& name, const Entry& entry) {
  return PhoneBook(PhoneBookPath()).Set(name, entry);
}
DWORD PppdRas::GetEntryProperties(const std::u16string& name, Entry& entry) {
  return PhoneBook(PhoneBookPath()).Get(name, entry);
}
DWORD PppdRas::DeleteEntry(const std::u16string& name) { return PhoneBook(PhoneBookPath()).Delete(name); }

DWORD PppdRas::EnumDevices(std::vector<Device>& out) {
  out.clear();
  for (auto& [device, port] : Modems()) out.push_back(device);
  return ERROR_SUCCESS;
}

std::string PppdRas::PortOf(const std::u16string& deviceName) {
  for (auto& [device, port] : Modems())
    if (device.name == deviceName) return port;
  return {};
}

DWORD PppdRas::EnumConnections(std::vector<Connection>& out) {
  out.clear();
  std::lock_guard<std::mutex> g(lock_);
  for (auto& [h, link] : links_)
    if (!link->ended) out.push_back(Connection{h, link->entryName, RASDT_Modem, link->deviceName});
  return ERROR_SUCCESS;
}

std::shared_ptr<PppdRas::Link> PppdRas::Find(HRASCONN handle) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = links_.find(handle);
  return it == links_.end() ? nullptr : it->second;
}

DWORD PppdRas::Dial(const DialParams& params, HWND window, UINT message, HRASCONN* handle) {
  if (!handle) return ERROR_INVALID_PARAMETER;
  *handle = nullptr;
  Entry entry;
  if (DWORD rc = GetEntryProperties(params.entryName, entry); rc != ERROR_SUCCESS) return rc;
  std::string port = PortOf(entry.deviceName);
  if (port.empty()) return ERROR_DEVICE_DOES_NOT_EXIST;
  const std::u16string number = params.phoneNumber.empty() ? entry.localPhoneNumber : params.phoneNumber;
  const std::u16string pdpType = entry.pdpType.empty() ? u"IP" : entry.pdpType;
  if (!Dialable(number) || !FitsChat(entry.apn) || !FitsChat(pdpType)) return ERROR_INVALID_PARAMETER;

  char dirTemplate[4096];
  std::snprintf(dirTemplate, sizeof dirTemplate, "%s/ppp-XXXXXX", TempFolder().c_str());
  if (!mkdtemp(dirTemplate)) return ERROR_CANNOT_START;
  auto link = std::make_shared<Link>();
  link->entryName = params.entryName;
  link->deviceName = entry.deviceName;
  link->port = port;
  link->portNode = open(port.c_str(), O_PATH | O_CLOEXEC);
  link->window = window;
  link->message = message;
  link->workDir = dirTemplate;
  link->optionsFile = link->workDir + "/options";
  if (entry.options & RASEO_SpecificNameServers)
    for (const IpAddress& server : {entry.dns, entry.dnsAlt})
      if (!(server == IpAddress{})) link->nameServers.push_back(server);
  const std::string chatFile = link->workDir + "/chat";

  std::string chat =
      "ABORT 'NO CARRIER'\nABORT 'NO DIALTONE'\nABORT 'BUSY'\nABORT 'NO ANSWER'\nABORT 'ERROR'\nTIMEOUT 30\n'' 'AT'\n";
  if (!entry.apn.empty())
    chat += "OK 'AT+CGDCONT=" + std::to_string(entry.contextId) + ",\"" + Utf16ToUtf8(pdpType) + "\",\"" +
            Utf16ToUtf8(entry.apn) + "\"'\n";
  chat += "OK 'ATD" + Utf16ToUtf8(number) + "'\nCONNECT ''\n";
  std::string password = Utf16ToUtf8(params.password);
  std::string options = "password " + OptionsWord(password) + "\n";
  Wipe(password);
  bool written = WritePrivateFile(chatFile, chat) && WritePrivateFile(link->optionsFile, options);
  Wipe(options);
  if (!written) {
    std::filesystem::remove_all(link->workDir);
    return ERROR_CANNOT_START;
  }

  std::vector<std::string> args =
      PppdArguments(settings_, port, entry, params.userName, chatFile, link->optionsFile);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    std::filesystem::remove_all(link->workDir);
    return ERROR_CANNOT_START;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  sigaddset(&defaults, SIGINT);
  // A process that ignores SIGCHLD would have pppd ignore it too, and the
  // kernel reap its connect script before pppd learns how chat ended.
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A process group of the dial's own: a hang-up ends pppd and whatever it
  // started (chat still waiting for the modem) together, and nothing else.
  // pppd (Debian's 2.4.9) ends its connect script on SIGTERM only so: in
  // our group chat waited out its own time-out.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, settings_.pppd.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    std::filesystem::remove_all(link->workDir);
    return ERROR_CANNOT_START;
  }
  link->pid = pid;
  link->pidfd = PidFd(pid);
  const int noPidFd = link->pidfd < 0 ? errno : 0;
  if (link->pidfd >= 0) {
    // Taken after the spawn: where the kernel reaps pppd at once, its id may
    // name another process by now, which then is no child of ours.
    siginfo_t info{};
    if (WaitForPppd(pid, link->pidfd, info, WEXITED | WNOWAIT | WNOHANG) < 0 && errno == ECHILD) {
      close(link->pidfd);
      link->pidfd = -1;
      link->pid = -1;
    }
  } else if (noPidFd == ESRCH || KernelReapsChildren()) {
    // pppd was reaped already, or may be at any moment (the kernel reaps
    // this process's children): its id may name another process by now, a
    // child of ours among them. Taken as gone, it is never waited for nor
    // signalled by that id. Only a process whose children wait for it as
    // zombies (their ids held) follows pppd by its id where there is no
    // pidfd.
    link->pid = -1;
  }
  link->out = pipeFds[0];
  {
    std::lock_guard<std::mutex> g(lock_);
    nextHandle_ += 4;
    link->handle = reinterpret_cast<HRASCONN>(nextHandle_);
    links_[link->handle] = link;
  }
  *handle = link->handle;
  if (window) PostMessageW(window, message, RASCS_OpenPort, 0);
  link->follower = std::thread([this, link] { Follow(link); });
  return ERROR_SUCCESS;
}

// Reads pppd's log to its end, then its exit status. What pppd started
// writes to the same pipe: a connect script left running when pppd has gone
// would hold the log open (and the modem's port) until its own time-out, so
// it gets a moment, then the dial's group is ended, and after as long again
// the log is given up whoever still holds it.
void PppdRas::Follow(std::shared_ptr<Link> link) {
  auto post = [&](RASCONNSTATE state, DWORD error) {
    if (link->window) PostMessageW(link->window, link->message, state, error);
  };
  // pppd reads its options before it writes anything: from its first line on
  // the password need not exist any more.
  auto forgetPassword = [&] {
    if (!link->optionsFile.empty()) {
      unlink(link->optionsFile.c_str());
      link->optionsFile.clear();
    }
  };
  auto take = [&](std::string line) {
    line = Squeeze(line);
    forgetPassword();
    std::unique_lock<std::mutex> g(lock_);
    if (link->hungUp) return;
    auto advance = [&](RASCONNSTATE s) {
      link->state = s;
      g.unlock();
      post(s, 0);
      g.lock();
    };
    if (line.find("Serial connection established") != std::string::npos) {
      advance(RASCS_DeviceConnected);
    } else if (std::string iface = AfterPrefix(line, "Using interface "); !iface.empty()) {
      link->iface = iface;
    } else if (!AfterPrefix(line, "Connect: ").empty()) {
      advance(RASCS_Authenticate);
    } else if (line.find("authentication succeeded") != std::string::npos) {
      advance(RASCS_Authenticated);
    } else if (line.find("authentication failed") != std::string::npos) {
      link->cause = ERROR_AUTHENTICATION_FAILURE;
    } else if (!AfterPrefix(line, "remote IP address ").empty() && !link->connected) {
      // pppd runs its ip-up scripts now: the link carries IP.
      link->connected = true;
      link->startTick = GetTickCount64();
      ULONGLONG sent = 0, received = 0;
      if (Counters(*link, sent, received)) {
        link->baseSent = sent;
        link->baseReceived = received;
      }
      advance(RASCS_Connected);
      if (!link->nameServers.empty()) {
        const int ifindex = InterfaceIndex(link->iface);
        try {
          link->nameServerCall = std::thread([this, link, ifindex] { GiveNameServers(link, ifindex); });
        } catch (const std::system_error&) {
          g.unlock();
          post(RASCS_NameServersNotSet, 0);
          g.lock();
        }
      }
    } else if (link->connected) {
      // The line went down by itself: the modem lost its carrier.
      if (link->cause == 0 && line.find("Modem hangup") != std::string::npos) link->cause = ERROR_NO_CARRIER;
    } else if (link->cause == 0 && line.rfind("abort on (", 0) != 0) {
      // chat names every answer it aborts on before it dials ("abort on
      // (BUSY)"): only an answer that came tells why.
      if (line.find("NO CARRIER") != std::string::npos) link->cause = ERROR_NO_CARRIER;
      else if (line.find("NO DIALTONE") != std::string::npos) link->cause = ERROR_NO_DIALTONE;
      else if (line.find("BUSY") != std::string::npos) link->cause = ERROR_LINE_BUSY;
      else if (line.find("NO ANSWER") != std::string::npos) link->cause = ERROR_NO_ANSWER;
      else if (line.find("Modem hangup") != std::string::npos) link->cause = ERROR_PORT_DISCONNECTED;
    }
  };

  // The dial's group keeps pppd's pid as its id while pppd is unreaped: it
  // is seen to exit without being reaped, so the group can still be ended.
  // A pppd that cannot be seen so (the kernel reaped it: this process
  // ignores SIGCHLD) has left its id free for any other process, a child of
  // ours among them: pppd is waited for through its pidfd where it has one.
  const pid_t pid = link->pid;
  const int pidfd = link->pidfd;
  // Neither through a pidfd nor by an id held for it: pppd counts as gone
  // from the start, and what is left of the dial gets its moments as after
  // pppd's exit.
  const bool watched = pid > 0;
  auto exited = [&](bool wait) {
    siginfo_t info{};
    if (WaitForPppd(pid, pidfd, info, WEXITED | WNOWAIT | (wait ? 0 : WNOHANG)) < 0) {
      std::lock_guard<std::mutex> g(lock_);
      link->pid = -1;
      return true;
    }
    return info.si_pid == pid;
  };
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> exitedAt;
  if (!watched) exitedAt = Clock::now();
  bool groupEnded = false;
  std::string pending;
  char buf[1024];
  for (;;) {
    const auto leftover = std::chrono::milliseconds(settings_.leftoverWaitMs);
    int timeoutMs = pidfd >= 0 ? -1 : 200;  // without a pidfd pppd's exit is looked for
    if (exitedAt) {
      const auto due = *exitedAt + (groupEnded ? 2 * leftover : leftover);
      timeoutMs = static_cast<int>(
          std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count()));
    }
    pollfd p[2] = {{link->out, POLLIN, 0}, {pidfd, POLLIN, 0}};
    const int n = poll(p, exitedAt || pidfd < 0 ? 1 : 2, timeoutMs);
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t got = read(link->out, buf, sizeof buf);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
      if (got > 0) pending.append(buf, static_cast<size_t>(got));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        take(pending.substr(0, end));
      if (pending.size() >= sizeof buf) {
        take(pending);
        pending.clear();
      }
    }
    if (!exitedAt) {
      if (exited(false)) exitedAt = Clock::now();
    } else if (Clock::now() >= *exitedAt + leftover && !groupEnded) {
      std::lock_guard<std::mutex> g(lock_);
      SignalDial(*link, SIGKILL);
      groupEnded = true;
    } else if (groupEnded && Clock::now() >= *exitedAt + 2 * leftover) {
      break;  // held open from outside the dial's group
    }
  }
  if (!pending.empty()) take(pending);
  close(link->out);
  // pppd closed its log and runs on: a hang-up may still signal its group.
  if (!exitedAt) exited(true);
  {
    std::lock_guard<std::mutex> g(lock_);
    link->pid = -1;
  }
  // pppd's exit status, unless the kernel reaped it already.
  siginfo_t reaped{};
  const bool known = watched && WaitForPppd(pid, pidfd, reaped, WEXITED) == 0 && reaped.si_pid == pid;
  const int exitCode = known && reaped.si_code == CLD_EXITED ? reaped.si_status : -1;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (link->pidfd >= 0) close(link->pidfd);
    link->pidfd = -1;
  }
  // The node stays held: the hang-up leaves the modem of this port alone
  // once another file has its name.
  const bool portGone = PortGone(link->port, link->portNode);
  forgetPassword();
  std::filesystem::remove_all(link->workDir);
  // The name servers go with the link (resolved forgets an interface that
  // is gone by itself; one that stays must not keep them). A call still
  // waiting for resolved or the user is given up.
  link->stopNameServerCall = true;
  if (link->nameServerCall.joinable()) link->nameServerCall.join();
  if (link->resolverLink > 0) RevertLinkNameServers(link->resolverLink);

  std::vector<HANDLE> events;
  bool report = false;
  DWORD error = 0;
  RASCONNSTATE state;
  {
    std::lock_guard<std::mutex> g(lock_);
    link->ended = true;
    state = link->state;
    if (!link->connected && !link->hungUp) {
      error = link->cause ? link->cause : PppdExitError(exitCode);
      report = true;
    }
    if (link->connected && !link->hungUp) error = link->cause;
    // Whatever chat or pppd made of a modem that went away (no answer, a
    // hang-up), the phone's link ended.
    if (!link->hungUp && portGone) error = ERROR_HARDWARE_FAILURE;
    link->error = link->hungUp ? ERROR_USER_DISCONNECTION : (error ? error : ERROR_PORT_DISCONNECTED);
    link->state = RASCS_Disconnected;
    events.swap(link->events);
  }
  link->endedCv.notify_all();
  if (report) post(state, error);
  for (HANDLE ev : events) SetEvent(ev);
}

void PppdRas::GiveNameServers(const std::shared_ptr<Link>& link, int ifindex) {
  const NameServerAnswer answer = SetLinkNameServers(ifindex, link->nameServers, link->stopNameServerCall);
  bool tell = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (answer == NameServerAnswer::Given) link->resolverLink = ifindex;
    else tell = !link->hungUp && !link->ended && !link->stopNameServerCall;
  }
  if (tell && link->window)
    PostMessageW(link->window, link->message,
                 answer == NameServerAnswer::NoResolver ? RASCS_NameServersNoResolver : RASCS_NameServersNotSet, 0);
}

// The dial's group, and no other: through pppd's pidfd where the kernel
// can (the group pppd led, whoever is left of it once pppd has gone), else
// by its id, which names the group only while pppd is seen unreaped; where
// the kernel reaps pppd at once (this process ignores SIGCHLD) the id may be
// another's between a look and the signal, so pppd alone is signalled then.
void PppdRas::SignalDial(Link& link, int sig) {
  if (link.pidfd >= 0) {
    if (SignalByPidFd(link.pidfd, sig, kPidfdSignalProcessGroup)) return;
    if (errno == ESRCH) return;  // nothing is left of the group
  }
  if (link.pid <= 0) return;
  if (!KernelReapsChildren()) kill(-link.pid, sig);
  else if (link.pidfd >= 0) SignalByPidFd(link.pidfd, sig, 0);
}

DWORD PppdRas::HangUp(HRASCONN handle) {
  std::shared_ptr<Link> link = Find(handle);
  if (!link) return ERROR_INVALID_HANDLE;
  {
    std::unique_lock<std::mutex> g(lock_);
    link->hungUp = true;
    // The dial's whole group: pppd ends its connect script on SIGTERM, and
    // chat hears it itself too, whatever plays pppd.
    if (!link->ended) {
      SignalDial(*link, SIGTERM);
      if (!link->endedCv.wait_for(g, std::chrono::milliseconds(settings_.hangUpWaitMs), [&] { return link->ended; }))
        SignalDial(*link, SIGKILL);
    }
  }
  // Two hang-ups of one connection may meet (the user's, and the release of
  // a connection that ended by itself): the one that takes it off the list
  // joins its follower.
  bool taken = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    taken = links_.erase(handle) > 0;
  }
  if (taken && link->follower.joinable() && link->follower.get_id() != std::this_thread::get_id())
    link->follower.join();
  // pppd and its connect script are gone: whatever they did to the modem,
  // it is left in no call, unless a dial of ours runs on it again.
  bool dropDtr = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    dropDtr = taken && link->ended &&
              std::none_of(links_.begin(), links_.end(), [&](const auto& other) {
                return other.second->port == link->port && !other.second->ended;
              });
  }
  if (dropDtr) DropDtr(link->port, link->portNode);
  return ERROR_SUCCESS;
}

DWORD PppdRas::GetConnectStatus(HRASCONN handle, ConnectionStatus& out) {
  std::shared_ptr<Link> link = Find(handle);
  if (!link) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> g(lock_);
  out.state = link->state;
  out.error = link->ended ? link->error : 0;
  out.deviceType = RASDT_Modem;
  out.deviceName = link->deviceName;
  return ERROR_SUCCESS;
}

// An interface name from pppd's log names a folder of sysClassNet only.
static bool PlainInterfaceName(const std::string& iface) {
  return !iface.empty() && iface.find('/') == std::string::npos && iface[0] != '.';
}

int PppdRas::InterfaceIndex(const std::string& iface) {
  if (!PlainInterfaceName(iface)) return 0;
  std::ifstream in(settings_.sysClassNet + "/" + iface + "/ifindex");
  int index = 0;
  in >> index;
  return in ? index : 0;
}

bool PppdRas::Counters(const Link& link, ULONGLONG& sent, ULONGLONG& received) {
  if (!PlainInterfaceName(link.iface)) return false;
  std::string dir = settings_.sysClassNet + "/" + link.iface + "/statistics/";
  if (!FileExists(dir + "tx_bytes")) return false;
  sent = ReadCounter(dir + "tx_bytes");
  received = ReadCounter(dir + "rx_bytes");
  return true;
}

DWORD PppdRas::GetConnectionStatistics(HRASCONN handle, Statistics& out) {
  std::shared_ptr<Link> link = Find(handle);
  if (!link) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> g(lock_);
  if (link->ended) return ERROR_INVALID_HANDLE;
  out = Statistics{};
  ULONGLONG sent = 0, received = 0;
  if (link->connected && Counters(*link, sent, received)) {
    // A counter below its base was reset under us (the interface came anew).
    out.bytesSent = sent >= link->baseSent ? sent - link->baseSent : sent;
    out.bytesReceived = received >= link->baseReceived ? received - link->baseReceived : received;
    out.connectDurationMs = static_cast<DWORD>(GetTickCount64() - link->startTick);
  }
  return ERROR_SUCCESS;
}

DWORD PppdRas::ClearConnectionStatistics(HRASCONN handle) {
  std::shared_ptr<Link> link = Find(handle);
  if (!link) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> g(lock_);
  if (link->ended) return ERROR_INVALID_HANDLE;
  ULONGLONG sent = 0, received = 0;
  if (Counters(*link, sent, received)) {
    link->baseSent = sent;
    link->baseReceived = received;
  }
  return ERROR_SUCCESS;
}

DWORD PppdRas::ConnectionNotification(HRASCONN handle, HANDLE event) {
  if (!event) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<Link> link = Find(handle);
  if (!link) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> g(lock_);
  if (link->ended) {
    SetEvent(event);
  } else {
    link->events.push_back(event);
  }
  return ERROR_SUCCESS;
}

}  // namespace velmar::ras
