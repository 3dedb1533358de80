/*
 * Plays the phone's USB side: each mode is shown as registry keys, and the diagnostic mode also
 * gets a pseudo-terminal served by its own thread. Enable, SetMode and Switch change modes under
 * lock_ by calling Leave for the old mode and then Enter for the new one. Two threads run beside
 * the callers: FlashLoop answers frames on the terminal, and the acceptor passes control
 * connections to Serve, which answers each line through Answer. Enable has to come before SetMode
 * or Switch can succeed, and Stop ends both threads and removes the current mode's keys.
 */
#include "tools/phonesim/UsbModes.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/utf.h"
#include "tools/phonesim/Listener.h"

namespace phonesim {

namespace {

std::string Upper(std::string s) {
  // The cast matters because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The first id of a list such as "1782,12D1" ("" when there is none).
std::string FirstId(const std::string& list) {
  // Skips anything before the first hex digit and stops at the first other character after it, so
  // "1782,12D1" gives "1782". The result is upper case, which Switch relies on when it compares
  // ids.
  std::string id;
  for (char c : list) {
    if (std::isxdigit(static_cast<unsigned char>(c))) id.push_back(c);
    else if (!id.empty()) break;
  }
  return Upper(id);
}

std::string IniText(const std::string& file, const char* section, const char* key) {
  char buffer[520] = {};
  // A missing file, section or key gives "", and a value longer than 519 characters is cut to fit
  // the buffer.
  GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file.c_str());
  return buffer;
}

std::u16string W(const std::string& s) { return velmar::Utf8ToUtf16(s); }

bool SetText(HKEY key, const char16_t* name, const std::string& text) {
  const std::u16string w = W(text);
  // REG_SZ data is measured in bytes and includes the closing null: a 10-character port name is
  // stored as (10 + 1) * 2 = 22 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                        static_cast<DWORD>((w.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

// Opens the key if it is there already, so repeated calls do no harm. With `out` the caller owns
// the handle and must close it; without it the handle is closed here.
bool MakeKey(const std::string& path, HKEY* out = nullptr) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  if (out) *out = key;
  else RegCloseKey(key);
  return true;
}

// An Enum key that lists `instance` alone.
bool ListInstance(const std::string& service, const std::string& instance) {
  HKEY key = nullptr;
  if (!MakeKey(service + "\\Enum", &key)) return false;
  const DWORD one = 1;
  bool ok = SetText(key, u"0", instance) &&
            RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one) ==
                ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// The result is ignored, so deleting a key that is not there passes silently. RegDeleteKeyW
// refuses a key that still has subkeys, so children have to go first.
void DeleteKey(const std::string& path) { RegDeleteKeyW(HKEY_LOCAL_MACHINE, W(path).c_str()); }

// A line without its line end, blanks around it and control characters.
std::string Clean(std::string s) {
  // Control characters are removed before the blanks are trimmed, so the "\r" of a "\r\n" line end
  // cannot shield a blank in front of it.
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }), s.end());
  const size_t start = s.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return s.substr(start, s.find_last_not_of(' ') - start + 1);
}

constexpr char kEnumRoot[] = "SYSTEM\\CurrentControlSet\\Enum\\";
constexpr char kStorageService[] = "SYSTEM\\CurrentControlSet\\Services\\USBSTOR";

}  // namespace

UsbIds ReadUsbIds(const std::string& programFolder) {
  UsbIds ids;
  const std::string update = programFolder + "/UpdateCfg.ini";
  const std::string app = programFolder + "/App.Config.ini";
  // An id replaces its default only when it has exactly four hex digits; a missing or odd entry
  // leaves the default of UsbIds in place.
  if (std::string v = FirstId(IniText(update, "UPDATE", "DEVICE_VID")); v.size() == 4) ids.vid = v;
  if (std::string v = FirstId(IniText(update, "UPDATE", "DEVICE_PID")); v.size() == 4) ids.diagPid = v;
  if (std::string v = FirstId(IniText(update, "UPDATE", "EJECT_DEVICE_PID")); v.size() == 4) ids.storagePid = v;
  if (std::string v = IniText(app, "BI_DEV_SECTION", "BI_DEV_DIAG_SERVICE"); !v.empty()) ids.diagService = v;
  return ids;
}

const char* UsbModeName(UsbMode mode) {
  switch (mode) {
    case UsbMode::None: return "none";
    case UsbMode::Normal: return "normal";
    case UsbMode::Storage: return "storage";
    case UsbMode::Diag: return "diag";
  }
  // Reached only by a value outside the enumeration.
  return "none";
}

// Compares with the names UsbModeName gives, case included, so both directions stay in step.
// `mode` is left untouched when nothing matches.
bool ParseUsbMode(const std::string& name, UsbMode& mode) {
  for (UsbMode m : {UsbMode::None, UsbMode::Normal, UsbMode::Storage, UsbMode::Diag})
    if (name == UsbModeName(m)) {
      mode = m;
      return true;
    }
  return false;
}

UsbModes::UsbModes(InfoSource info) : info_(std::move(info)) {}

// Stop joins both threads; destroying a std::thread that is still joinable would end the process.
UsbModes::~UsbModes() { Stop(); }

std::string UsbModes::StorageInstance() const {
  return "USB\\VID_" + ids_.vid + "&PID_" + ids_.storagePid + "\\VELMARSIM";
}

// Takes no lock, because Enter and Leave call it while they hold lock_, which is not recursive.
std::string UsbModes::DiagInstance() const {
  return "USB\\VID_" + ids_.vid + "&PID_" + ids_.diagPid + "&MI_00\\VELMARSIM";
}

void UsbModes::Enable(const UsbIds& ids) {
  std::lock_guard<std::mutex> g(lock_);
  // Must run before ids_ is replaced: Leave builds the key paths from ids_, and with the new ids
  // it would miss the keys written under the old ones.
  if (enabled_) Leave(mode_);
  ids_ = ids;
  enabled_ = true;
  // Both drivers are installed: their service keys are there, with or
  // without a device.
  MakeKey(kStorageService);
  MakeKey(ids_.diagService);
  Enter(mode_);
}

bool UsbModes::Enabled() const {
  std::lock_guard<std::mutex> g(lock_);
  return enabled_;
}

UsbMode UsbModes::Mode() const {
  std::lock_guard<std::mutex> g(lock_);
  return mode_;
}

std::string UsbModes::DiagPort() const {
  std::lock_guard<std::mutex> g(lock_);
  return port_;
}

// The descriptor stays owned by this object and is closed by Leave. FlashLoop reads from it as
// well, so bytes a caller reads here never reach the flashing exchange.
int UsbModes::DiagMasterFd() const {
  std::lock_guard<std::mutex> g(lock_);
  return master_;
}

int UsbModes::SwitchRequests() const {
  std::lock_guard<std::mutex> g(lock_);
  return switches_;
}

bool UsbModes::SetMode(UsbMode mode) {
  std::lock_guard<std::mutex> g(lock_);
  if (!enabled_) return false;
  if (mode == mode_) return true;
  Leave(mode_);
  mode_ = mode;
  // The old mode's keys are already gone at this point, so a failed Enter ends in None rather than
  // in the previous mode.
  if (Enter(mode)) return true;
  mode_ = UsbMode::None;
  return false;
}

bool UsbModes::Switch(const std::string& pid) {
  std::lock_guard<std::mutex> g(lock_);
  // Counted before the checks, so refused requests count too.
  ++switches_;
  if (!enabled_ || mode_ != UsbMode::Storage || Upper(pid) != ids_.storagePid) return false;
  // The disk goes, and the phone comes back with its flashing port.
  Leave(mode_);
  mode_ = UsbMode::Diag;
  if (Enter(mode_)) return true;
  mode_ = UsbMode::None;
  return false;
}

// Expects lock_ to be held. Joining the flasher under the lock cannot deadlock, because FlashLoop
// never takes lock_.
void UsbModes::Leave(UsbMode mode) {
  if (mode == UsbMode::Storage) DeleteKey(std::string(kStorageService) + "\\Enum");
  if (mode == UsbMode::Diag) {
    DeleteKey(ids_.diagService + "\\Enum");
    // The subkey goes first, since its parent cannot be deleted while it exists.
    DeleteKey(kEnumRoot + DiagInstance() + "\\Device Parameters");
    DeleteKey(kEnumRoot + DiagInstance());
    // The byte wakes FlashLoop from its poll. The pipe and the terminal are closed only after the
    // join, so the thread never works on a closed or reused descriptor.
    if (flashWake_[1] >= 0 && write(flashWake_[1], "x", 1) < 0) {
    }
    if (flasher_.joinable()) flasher_.join();
    for (int& fd : flashWake_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
    port_.clear();
  }
}

// Expects lock_ to be held and the previous mode to have been left. None and Normal have nothing
// to register and succeed at once.
bool UsbModes::Enter(UsbMode mode) {
  if (mode == UsbMode::Storage) return ListInstance(kStorageService, StorageInstance());
  if (mode != UsbMode::Diag) return true;
  char name[256] = {};
  termios tio{};
  // Raw mode keeps the terminal from echoing or translating bytes, which would corrupt the binary
  // frames.
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  if (openpty(&master_, &slave_, name, &tio, nullptr) != 0) return false;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // FlashLoop depends on this: its reads and writes expect EAGAIN instead of blocking, so that it
  // can still notice the wake pipe.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  port_ = name;
  if (pipe2(flashWake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // The descriptors are passed by value, so the thread does not read members that lock_ guards.
  flasher_ = std::thread([this, master = master_, wake = flashWake_[0]] { FlashLoop(master, wake); });
  HKEY params = nullptr;
  if (!MakeKey(kEnumRoot + DiagInstance() + "\\Device Parameters", &params)) return false;
  const bool named = SetText(params, u"PortName", port_);
  RegCloseKey(params);
  // The port is named before the driver lists the instance.
  return named && ListInstance(ids_.diagService, DiagInstance());
}

// Frames both ways: 0x7E, command, payload length, payload, and the sum of
// command, length and payload bytes (mod 256).
void UsbModes::FlashLoop(int master, int wake) {
  std::vector<uint8_t> in;
  auto reply = [&](uint8_t command, std::vector<uint8_t> payload) {
    // The length travels in one byte, so a payload may hold 255 bytes at most.
    std::vector<uint8_t> frame{0x7E, command, static_cast<uint8_t>(payload.size())};
    uint8_t sum = static_cast<uint8_t>(command + payload.size());
    for (uint8_t b : payload) sum = static_cast<uint8_t>(sum + b);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(sum);
    size_t sent = 0;
    // Writes may be partial. When the terminal takes nothing for a second the rest of the frame is
    // dropped, and only the reply is given up, not the loop.
    while (sent < frame.size()) {
      const ssize_t n = write(master, frame.data() + sent, frame.size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
      else {
        pollfd p{master, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) return;
      }
    }
  };
  // Once set, stays set for the rest of the run; only command 0x01 clears it.
  bool failed = false;
  while (true) {
    pollfd fds[2] = {{master, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    uint8_t buffer[512];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      // Nobody has the terminal open: wait for the next opener.
      if (n < 0 && errno != EAGAIN && errno != EIO) return;
      pollfd w{wake, POLLIN, 0};
      // Waits 20 ms on the wake pipe instead of sleeping, so the loop neither spins on a closed
      // terminal nor delays Leave.
      if (poll(&w, 1, 20) > 0) return;
      continue;
    }
    in.insert(in.end(), buffer, buffer + n);
    while (true) {
      // Drops bytes ahead of a frame start, then waits until the whole frame is in. 7E 02 01 05 08
      // is complete at 4 + 1 bytes, and its sum fits: 02 + 01 + 05 = 08. A frame with a wrong sum
      // is discarded whole and gets no reply.
      const auto start = std::find(in.begin(), in.end(), uint8_t{0x7E});
      in.erase(in.begin(), start);
      if (in.size() < 4 || in.size() < 4u + in[2]) break;
      const uint8_t command = in[1], length = in[2];
      uint8_t sum = static_cast<uint8_t>(command + length);
      for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + in[3 + i]);
      const std::vector<uint8_t> payload(in.begin() + 3, in.begin() + 3 + length);
      const bool good = sum == in[3u + length];
      in.erase(in.begin(), in.begin() + 4 + length);
      if (!good) continue;
      if (command == 0x01) {
        failed = false;
        reply(0x81, {'V', 'E', 'L', 'M', 'A', 'R'});
      } else if (command == 0x02 && length == 1) {
        // Read once, so the decision and the code sent agree even if SetFlashOutcome runs
        // meanwhile. With outcome 7, step 14 is answered {14, 0xFF} and step 15 {15, 7}; later
        // steps fail too.
        const int code = outcome_;
        if (failed || (code >= 0 && payload[0] >= kFailStep)) {
          failed = true;
          reply(0x82, {payload[0], static_cast<uint8_t>(code < 0 ? 0 : code)});
        } else {
          ++steps_;
          reply(0x82, {payload[0], 0xFF});
        }
      } else if (command == 0x03) {
        if (!failed) ++runs_;
        reply(0x83, {static_cast<uint8_t>(failed ? 0 : 1)});
      }
    }
  }
}

std::string UsbModes::Answer(const std::string& request) {
  const std::string line = Clean(request);
  if (line == "state") return std::string("state ") + UsbModeName(Mode());
  if (line == "info") {
    std::string answer = "info";
    for (const std::string& field : info_ ? info_() : std::vector<std::string>{}) {
      std::string f = field;
      // Tabs separate the fields and a newline ends the answer, so control characters inside a
      // field become blanks.
      std::replace_if(f.begin(), f.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
      answer += "\t" + f;
    }
    return answer;
  }
  // Clean has already cut trailing blanks, so "switch " without an id does not match and is
  // answered "unknown", without counting as a request.
  if (line.rfind("switch ", 0) == 0) return Switch(Clean(line.substr(7))) ? "ok" : "refused";
  return "unknown";
}

int UsbModes::ListenControl(uint16_t port) {
  int bound = 0;
  std::lock_guard<std::mutex> g(lock_);
  // One listener at a time; after Stop it can be opened again.
  if (listen_ >= 0) return -1;
  listen_ = ListenTcpOn("127.0.0.1", port, bound);
  if (listen_ < 0) return -1;
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(listen_);
    listen_ = -1;
    return -1;
  }
  acceptor_ = std::thread([this] {
    AcceptUntilWoken(listen_, wake_[0], [this](int fd) {
      Serve(fd);
      return true;
    });
  });
  return bound;
}

void UsbModes::Serve(int fd) {
  // One client at a time, each for as long as it sends within a second.
  std::string pending;
  char buffer[512];
  while (true) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // Ends the connection on a second of silence or on the wake byte. The byte is left unread, so
    // the pipe stays readable after Serve returns.
    if (poll(fds, 2, 1000) <= 0 || fds[1].revents) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    // Complete lines are taken out after each read, so this bounds how long an unfinished line can
    // grow.
    if (pending.size() > 4096) break;
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      const std::string answer = Answer(pending.substr(0, nl)) + "\n";
      pending.erase(0, nl + 1);
      // MSG_NOSIGNAL turns a client that has gone away into an error here instead of a SIGPIPE
      // that would end the process.
      if (send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) {
        close(fd);
        return;
      }
    }
  }
  close(fd);
}

void UsbModes::Stop() {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (wake_[1] >= 0 && write(wake_[1], "x", 1) < 0) {
    }
  }
  // Joined without lock_, because the acceptor may be inside Answer, whose Mode and Switch calls
  // need it.
  if (acceptor_.joinable()) acceptor_.join();
  std::lock_guard<std::mutex> g(lock_);
  if (listen_ >= 0) close(listen_);
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  listen_ = -1;
  // mode_ keeps its value, so a later Enable enters the same mode again. A second Stop finds
  // nothing left to close.
  if (enabled_) Leave(mode_);
  enabled_ = false;
}

}  // namespace phonesim
