// Windows of other processes of the same user.
//
// The per-user runtime folder holds a folder "windows" (mode 0700) with, per
// process that has windows, three files named after an instance name
// "<pid>-<random>": ".alive" (locked by the process for its life, so a dead
// process is told by a free lock), ".win" (its handle blocks and its
// top-level windows with thread, visibility, class and title) and ".sock"
// (a Unix-domain socket that takes posted and sent messages). Handles come
// from a shared counter file in blocks, so a handle value names one window in
// every process. Registered message names live in one shared file.
//
// A request is a fixed header, for WM_COPYDATA the bytes, then a fixed
// reply; a connection carries one request at a time and stays open for the
// sender's next (each sending process keeps a few per receiver). One
// listener thread per process serves every connection: it hands posts to
// the window's queue and sends to the window's thread, and writes each
// reply when it is there, so a message costs no thread and no connection of
// its own. The receiver learns the sender's process from the kernel
// (SO_PEERCRED) and refuses peers of another user.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/internal.h"

namespace velmar::wm::ipc {

namespace {

constexpr uint32_t kFirstHandle = 0x00020000;
constexpr uint32_t kLastHandle = 0x7FFF0000;
constexpr uint32_t kBlockSpan = 2048;  // 1024 handles, step 2
constexpr uint32_t kMagic = 0x314D5756;
constexpr uint32_t kMaxCopyData = 64u << 20;
enum Kind : uint32_t { kPost = 1, kSend = 2 };
enum ReplyStatus : uint32_t { kOk = 0, kNoWindow = 1, kRefused = 2 };

struct RequestHeader {
  uint32_t magic;
  uint32_t kind;
  uint32_t hwnd;
  uint32_t msg;
  int64_t wParam;
  int64_t lParam;
  uint64_t dwData;
  uint32_t cbData;
  uint32_t reserved;
};
static_assert(sizeof(RequestHeader) == 48);

struct ReplyRecord {
  uint32_t magic;
  uint32_t status;
  int64_t result;
};
static_assert(sizeof(ReplyRecord) == 16);

std::mutex g_lock;  // start-up, handle blocks, the registry file
bool g_started = false;
pid_t g_ownerPid = 0;
std::string g_dir;
std::string g_instance;
int g_aliveFd = -1;
int g_listenFd = -1;
std::vector<std::pair<uint32_t, uint32_t>> g_blocks;
uint32_t g_next = 0;
uint32_t g_end = 0;

// The sockets and the files of every process's windows: a short folder when
// the runtime folder's path leaves no room for the sockets' names. Settled
// once per process (every lookup, connection and registered message asks),
// and again only once the folder kept is gone or no longer private; a
// folder that cannot be used is asked for again at the next call.
std::mutex g_folderLock;
std::string g_folder;
pid_t g_folderPid = 0;

std::string Folder() {
  std::lock_guard<std::mutex> g(g_folderLock);
  const auto self = static_cast<pid_t>(GetCurrentProcessId());
  if (g_folderPid == self && !g_folder.empty()) return g_folder;
  std::string dir = SocketFolder("windows");
  if (IsPrivateFolder(dir)) {
    g_folder = dir;
    g_folderPid = self;
  }
  return dir;
}

// The folder kept is gone (removed, replaced, opened to others): the next
// call settles it again.
void ForgetFolder(const std::string& dir) {
  std::lock_guard<std::mutex> g(g_folderLock);
  if (g_folder == dir) g_folder.clear();
}

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out.empty() ? "-" : out;
}

// A text field of a window file: pairs of hex digits, or "-" for an empty
// text. Another process wrote it, so it is read as outside input: anything
// else is no text at all.
std::optional<std::string> Unhex(std::string_view s) {
  if (s == "-") return std::string();
  if (s.empty() || s.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size() / 2);
  for (size_t i = 0; i < s.size(); i += 2) {
    const int high = digit(s[i]), low = digit(s[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high << 4 | low));
  }
  return out;
}

bool ReadAll(int fd, void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n) {
    ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const void* buf, size_t n) {
  auto* p = static_cast<const char*>(buf);
  while (n) {
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool SocketAddress(const std::string& path, sockaddr_un& addr) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Removes the files of this process when it ends normally (not in a child
// made by fork, which shares them).
struct Cleanup {
  ~Cleanup() {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_started || static_cast<pid_t>(GetCurrentProcessId()) != g_ownerPid) return;
    unlink((g_dir + "/" + g_instance + ".win").c_str());
    unlink((g_dir + "/" + g_instance + ".sock").c_str());
    unlink((g_dir + "/" + g_instance + ".alive").c_str());
  }
};

// --- receiving

// What peers' WM_COPYDATA make this process hold at once, in the listener's
// connections and with the windows' threads together: a peer may declare at
// most kMaxCopyData a request, but open as many connections as it likes.
constexpr size_t kMaxCopyDataHeld = 2 * size_t{kMaxCopyData};
using CopyBytes = BasicCopyBytes<>;

class Listener {
 public:
  // Takes the listening socket; serves it on a thread of its own.
  explicit Listener(int listenFd)
      : listenFd_(listenFd),
        wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        reserveFd_(open("/dev/null", O_RDONLY | O_CLOEXEC)) {
    std::thread thread([this] { Run(); });
    pthread_setname_np(thread.native_handle(), "velmar-ipc");
    thread.detach();
  }

  // In a child made by fork, where the thread is gone: the descriptors go.
  void Abandon() {
    for (auto& [id, c] : conns_) close(c.fd);
    conns_.clear();
    if (wakeFd_ >= 0) close(wakeFd_);
    wakeFd_ = -1;
    if (reserveFd_ >= 0) close(reserveFd_);
    reserveFd_ = -1;
  }

 private:
  struct Conn {
    int fd = -1;
    pid_t peer = 0;
    RequestHeader header{};
    size_t haveHeader = 0;
    CopyBytes data;  // the WM_COPYDATA bytes read so far
    bool waiting = false;  // a send is with the window's thread
    std::shared_ptr<SentMessage> sent;  // that send, while the thread has not answered it
    std::string out;       // reply bytes not yet written
  };

  void Run() {
    while (true) {
      const bool paused = acceptPaused_;
      std::vector<pollfd> fds{{listenFd_, static_cast<short>(paused ? 0 : POLLIN), 0}, {wakeFd_, POLLIN, 0}};
      std::vector<uint64_t> ids;
      for (auto& [id, c] : conns_) {
        short events = 0;
        if (!c.waiting && c.out.empty()) events |= POLLIN;
        if (!c.out.empty()) events |= POLLOUT;
        fds.push_back({c.fd, events, 0});
        ids.push_back(id);
      }
      const int ready = poll(fds.data(), fds.size(), paused ? kAcceptRetryMs : -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (ready == 0) {
        ResumeAccepting();
        continue;
      }
      if (fds[1].revents & POLLIN) TakeAnswers();
      for (size_t i = 0; i < ids.size(); ++i) {
        auto it = conns_.find(ids[i]);
        if (it == conns_.end() || !fds[i + 2].revents) continue;
        if (!Serve(it->first, it->second, fds[i + 2].revents)) Close(it);
      }
      if (fds[0].revents & POLLIN) Accept();
    }
  }

  void Close(std::map<uint64_t, Conn>::iterator it) {
    close(it->second.fd);
    conns_.erase(it);
    // A descriptor is free again.
    ResumeAccepting();
  }

  void ResumeAccepting() {
    acceptPaused_ = false;
    if (reserveFd_ < 0) reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  }

  void Accept() {
    while (true) {
      int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // With no descriptor left, a connection stays waiting and the
        // listening socket stays readable: polled again, it would wake this
        // thread at once, for ever. The waiting one is taken with the
        // descriptor kept in reserve and closed (its sender hears it was not
        // taken); without a reserve the socket is left alone for a while.
        // The connections already open are served meanwhile.
        if (errno == EMFILE || errno == ENFILE) {
          if (reserveFd_ >= 0) {
            close(reserveFd_);
            const int waiting = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            const int why = errno;
            if (waiting >= 0) close(waiting);
            reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (waiting >= 0) continue;
            if (why == EAGAIN || why == EWOULDBLOCK) return;
          }
          acceptPaused_ = true;
        } else if (errno == ENOBUFS || errno == ENOMEM) {
          acceptPaused_ = true;
        }
        return;
      }
      ucred peer{};
      socklen_t len = sizeof peer;
      if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != getuid()) {
        close(fd);
        continue;
      }
      Conn c;
      c.fd = fd;
      c.peer = peer.pid;
      conns_.emplace(nextId_++, std::move(c));
    }
  }

  // Reads what arrived and writes what is due; false when the connection is
  // over (the peer closed it, or sent what is not a request).
  bool Serve(uint64_t id, Conn& c, short revents) {
    // A sender that gave up waiting (a time-out) has closed its end: its
    // answer, when it comes, goes nowhere, and a send the window's thread
    // has not taken yet is taken back, so nothing the sender was told had
    // not arrived in time is handled after all.
    const bool hungUp = revents & (POLLHUP | POLLERR);
    if (hungUp && (c.waiting || !(revents & POLLIN))) {
      if (c.waiting) WithdrawSent(c.sent);
      return false;
    }
    if (revents & POLLOUT) {
      if (!Flush(c)) return false;
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR)) || c.waiting || !c.out.empty()) return true;
    while (true) {
      ssize_t n;
      if (c.haveHeader < sizeof c.header) {
        n = recv(c.fd, reinterpret_cast<char*>(&c.header) + c.haveHeader, sizeof c.header - c.haveHeader, 0);
      } else {
        n = recv(c.fd, chunk_.data(), std::min(chunk_.size(), c.header.cbData - c.data.size()), 0);
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;
      if (c.haveHeader < sizeof c.header) {
        c.haveHeader += static_cast<size_t>(n);
        if (c.haveHeader < sizeof c.header) continue;
        if (c.header.magic != kMagic || c.header.cbData > kMaxCopyData) return false;
        c.data = CopyBytes();
      } else {
        // Kept as it arrives: the size a peer declares sets nothing aside
        // before its bytes come (a peer that declares the most and sends
        // nothing costs nothing), no connection holds more than it
        // declared, at most kMaxCopyData, and all of them together at most
        // kMaxCopyDataHeld.
        const size_t have = c.data.size() + static_cast<size_t>(n);
        if (have > c.data.capacity() &&
            !Grow(id, c, std::min<size_t>(c.header.cbData, std::max(have, c.data.capacity() * 2))))
          return false;
        c.data.Append(chunk_.data(), static_cast<size_t>(n));
      }
      if (c.data.size() < c.header.cbData) continue;
      // A send whose sender has gone meanwhile (this process was stopped
      // past its time-out) is not handled; a post still is, as posts are.
      if (hungUp && c.header.kind == kSend) return false;
      Dispatch(id, c);
      // One request at a time: the next is read once this one is answered.
      return c.waiting || c.out.empty() || Flush(c);
    }
  }

  // Room for connection `id`'s bytes to grow to `capacity`. While all that
  // is held would pass the total, the connections that hold more than that
  // are closed, the largest first (their senders hear that the request was
  // not taken), so a peer that holds much and sends slowly never keeps a
  // smaller request out; false when that is not enough: this request is
  // refused.
  bool Grow(uint64_t id, Conn& c, size_t capacity) {
    // The new block is counted with the old one, which it replaces once the
    // bytes have moved.
    while (CopyDataHeld().load() + capacity > kMaxCopyDataHeld) {
      auto largest = conns_.end();
      for (auto it = conns_.begin(); it != conns_.end(); ++it) {
        const size_t held = it->second.data.capacity();
        if (it->first != id && held > capacity && (largest == conns_.end() || held > largest->second.data.capacity()))
          largest = it;
      }
      if (largest == conns_.end()) return false;
      Close(largest);
    }
    try {
      c.data.Grow(capacity);
    } catch (const std::bad_alloc&) {
      // No block to be had: the request is refused as one past the bound.
      return false;
    }
    return true;
  }

  void Dispatch(uint64_t id, Conn& c) {
    const RequestHeader h = c.header;
    CopyBytes data = std::move(c.data);
    c.haveHeader = 0;
    auto wParam = static_cast<WPARAM>(h.wParam);
    auto lParam = static_cast<LPARAM>(h.lParam);
    // The sender is not trusted to have checked.
    const bool copy = h.msg == WM_COPYDATA;
    if ((copy && h.kind != kSend) || (!copy && (h.cbData || !CrossProcessAllowed(h.msg, wParam, lParam)))) {
      Answer(c, kRefused, 0);
      return;
    }
    const auto sender = static_cast<DWORD>(c.peer);
    if (h.kind == kPost) {
      Answer(c, PostLocal(h.hwnd, h.msg, wParam, lParam, sender) ? kOk : kNoWindow, 0);
      return;
    }
    // What a WM_COPYDATA points to lives until the window's thread is done.
    struct Copied {
      COPYDATASTRUCT cds{};
      CopyBytes data;
    };
    auto copied = std::make_shared<Copied>();
    if (copy) {
      copied->data = std::move(data);
      copied->cds = COPYDATASTRUCT{static_cast<ULONG_PTR>(h.dwData), h.cbData, copied->data.data()};
      lParam = reinterpret_cast<LPARAM>(&copied->cds);
    }
    // The window's thread asks the connection itself whether the sender
    // still waits, through a descriptor of its own: the listener may close
    // the connection's meanwhile.
    std::shared_ptr<const int> own(new int(fcntl(c.fd, F_DUPFD_CLOEXEC, 0)), [](const int* fd) {
      if (*fd >= 0) close(*fd);
      delete fd;
    });
    auto gaveUp = [own] {
      if (*own < 0) return false;
      pollfd p{*own, POLLRDHUP, 0};
      return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR));
    };
    c.waiting = true;
    c.sent = SendFromOtherProcess(h.hwnd, h.msg, wParam, lParam, sender,
                                  [this, id, copied](LRESULT result, bool delivered) {
                                    {
                                      std::lock_guard<std::mutex> g(answersLock_);
                                      answers_.push_back({id, delivered ? kOk : kNoWindow, result});
                                    }
                                    uint64_t one = 1;
                                    (void)!write(wakeFd_, &one, sizeof one);
                                  },
                                  std::move(gaveUp));
    if (!c.sent) {
      c.waiting = false;
      Answer(c, kNoWindow, 0);
    }
  }

  // The answers the windows' threads gave, to their connections.
  void TakeAnswers() {
    uint64_t count;
    (void)!read(wakeFd_, &count, sizeof count);
    std::deque<Pending> answers;
    {
      std::lock_guard<std::mutex> g(answersLock_);
      answers.swap(answers_);
    }
    for (const Pending& a : answers) {
      auto it = conns_.find(a.id);
      // The sender gave up (a time-out) and closed the connection.
      if (it == conns_.end()) continue;
      it->second.waiting = false;
      it->second.sent.reset();
      Answer(it->second, a.status, a.result);
      if (!it->second.out.empty() && !Flush(it->second)) Close(it);
    }
  }

  static void Answer(Conn& c, uint32_t status, LRESULT result) {
    ReplyRecord r{kMagic, status, static_cast<int64_t>(result)};
    c.out.append(reinterpret_cast<const char*>(&r), sizeof r);
  }

  // Writes what the socket takes now; false when the peer is gone.
  static bool Flush(Conn& c) {
    while (!c.out.empty()) {
      ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;
      c.out.erase(0, static_cast<size_t>(n));
    }
    return true;
  }

  struct Pending {
    uint64_t id;
    uint32_t status;
    LRESULT result;
  };

  // Without a descriptor in reserve, how long the listening socket is left
  // alone before the next try.
  static constexpr int kAcceptRetryMs = 1000;

  int listenFd_;
  int wakeFd_;
  int reserveFd_;  // given up to take a connection when no descriptor is left
  bool acceptPaused_ = false;
  std::array<uint8_t, 64 * 1024> chunk_{};  // a read of WM_COPYDATA bytes
  std::map<uint64_t, Conn> conns_;  // the listener thread's alone
  uint64_t nextId_ = 1;
  std::mutex answersLock_;
  std::deque<Pending> answers_;
};

// Never destroyed: window threads may still answer while the process ends.
Listener* g_listener = nullptr;

// --- sending

// Connections to other processes' listeners, kept open between requests:
// an idle one is taken for a request and given back once it is answered.
class Connections {
 public:
  // A connection to the listener of `instance`; -1 when there is none.
  int Take(const std::string& instance, bool& reused) {
    {
      std::lock_guard<std::mutex> g(lock_);
      Forget();
      auto& idle = idle_[instance];
      while (!idle.empty()) {
        int fd = idle.back();
        idle.pop_back();
        // An idle connection has nothing to read: anything there (its end)
        // means the listener went.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) == 0) {
          reused = true;
          return fd;
        }
        close(fd);
      }
    }
    reused = false;
    return Connect(instance);
  }

  void GiveBack(const std::string& instance, int fd) {
    std::lock_guard<std::mutex> g(lock_);
    Forget();
    auto& idle = idle_[instance];
    if (idle.size() < kIdlePerProcess) idle.push_back(fd);
    else close(fd);
  }

 private:
  static constexpr size_t kIdlePerProcess = 4;

  static int Connect(const std::string& instance) {
    sockaddr_un addr;
    if (!SocketAddress(Folder() + "/" + instance + ".sock", addr)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The listener must be of this user too: the copied data goes to it.
    ucred peer{};
    socklen_t len = sizeof peer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != getuid()) {
      close(fd);
      return -1;
    }
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
  }

  // A child made by fork shares the parent's connections: it makes its own.
  void Forget() {
    if (owner_ == static_cast<pid_t>(GetCurrentProcessId())) return;
    for (auto& [instance, fds] : idle_)
      for (int fd : fds) close(fd);
    idle_.clear();
    owner_ = static_cast<pid_t>(GetCurrentProcessId());
  }

  std::mutex lock_;
  pid_t owner_ = static_cast<pid_t>(GetCurrentProcessId());
  std::map<std::string, std::vector<int>> idle_;
};

Connections& Outgoing() {
  static auto* c = new Connections;
  return *c;
}

// --- registry

// What a peer's window file says.
struct Entry {
  std::string instance;
  DWORD pid = 0;
  std::vector<std::pair<uint32_t, uint32_t>> blocks;
  std::vector<ForeignWindow> windows;
  std::unordered_map<uint32_t, size_t> byHandle;  // handle -> its place in windows
};
using EntryRef = std::shared_ptr<const Entry>;

// The most a window file is read of: thousands of top-level windows with
// long titles. A larger one is passed over as one that does not read.
constexpr off_t kMaxWindowFile = 4 << 20;

enum class Liveness { kLives, kEnded, kUnknown };

// A descriptor, closed with its holder.
class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~Descriptor() { Reset(); }
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
 private:
  int fd_ = -1;
};

// Whether the process of `instance` still lives. Only a lock this process
// can take says it has ended (the system lets a lock go when its holder
// ends, however it ends), and so does a lock file that is gone (a process
// makes it before its other files and removes it after them); the ended
// process's files are then removed, the lock file last, as the process
// removes them itself. Any other failure (no descriptor left, a file that
// will not open) tells nothing: the files stay, and the process counts as
// alive until a later look can tell. `lock` is the lock file's descriptor
// kept from an earlier look, opened now when it has none; the caller may
// keep it.
Liveness Alive(const std::string& dir, const std::string& instance, Descriptor& lock) {
  std::string path = dir + "/" + instance;
  const size_t base = path.size();
  path += ".alive";
  for (int look = 0;; ++look) {
    const bool kept = lock.get() >= 0;
    if (!kept) {
      lock.Reset(OpenOwnFile(path, O_RDONLY));
      if (lock.get() < 0 && errno != ENOENT) return Liveness::kUnknown;
    }
    if (lock.get() < 0) break;
    int rc;
    do {
      rc = flock(lock.get(), LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return errno == EWOULDBLOCK ? Liveness::kLives : Liveness::kUnknown;
    // The lock taken must be that of the file under the name now: a kept
    // descriptor of a file removed since, whose name another file took, is
    // looked at again through the name.
    if (!kept || look > 0) break;
    struct stat held {}, named {};
    const bool looked = fstat(lock.get(), &held) == 0;
    const bool gone = lstat(path.c_str(), &named) != 0 && errno == ENOENT;
    if (gone) break;
    if (!looked || named.st_nlink == 0) {
      flock(lock.get(), LOCK_UN);
      return Liveness::kUnknown;
    }
    if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) break;
    lock.Reset();
  }
  for (const char* suffix : {".win", ".sock", ".alive"}) {
    path.replace(base, std::string::npos, suffix);
    unlink(path.c_str());
  }
  lock.Reset();
  return Liveness::kEnded;
}

// The next field of `line` from `at`, fields being parted by blanks; empty
// at the line's end.
std::string_view Field(std::string_view line, size_t& at) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (at < line.size() && blank(line[at])) ++at;
  const size_t start = at;
  while (at < line.size() && !blank(line[at])) ++at;
  return line.substr(start, at - start);
}

// A field that is a decimal number, whole.
template <class T>
bool Number(std::string_view field, T& out) {
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, out);
  return !field.empty() && error == std::errc() && stop == end;
}

// Reads a window file. It is read field by field, without a stream per
// line: a file within the bound may list 167,000 windows.
bool Parse(std::string_view text, Entry& e) {
  bool header = false;
  e.windows.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  for (size_t next = 0; next < text.size();) {
    size_t end = text.find('\n', next);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(next, end - next);
    next = end + 1;
    if (!header) {
      if (line != "velmar-windows 1") return false;
      header = true;
      continue;
    }
    size_t at = 0;
    const std::string_view tag = Field(line, at);
    if (tag == "pid") {
      DWORD pid = 0;
      if (Number(Field(line, at), pid)) e.pid = pid;
    } else if (tag == "block") {
      uint32_t a = 0, b = 0;
      if (Number(Field(line, at), a) && Number(Field(line, at), b)) e.blocks.emplace_back(a, b);
    } else if (tag == "window") {
      ForeignWindow w;
      int visible = 0;
      // A file this process did not write may say anything: one whose
      // windows do not read is passed over whole, as if that process had
      // no windows, and never ends the process reading it.
      if (!Number(Field(line, at), w.handle) || !Number(Field(line, at), w.tid) || !Number(Field(line, at), visible))
        return false;
      const std::string_view cls = Field(line, at), title = Field(line, at);
      if (title.empty()) return false;
      const std::optional<std::string> className = Unhex(cls), text = Unhex(title);
      if (!className || !text) return false;
      w.visible = visible != 0;
      w.className = Utf8ToUtf16(*className);
      w.title = Utf8ToUtf16(*text);
      e.windows.push_back(std::move(w));
    }
  }
  if (!header) return false;
  // A window's process (its id may come after the windows) is given with
  // it by a lookup.
  e.byHandle.reserve(e.windows.size());
  for (size_t i = 0; i < e.windows.size(); ++i) e.byHandle.emplace(e.windows[i].handle, i);
  return true;
}

// The peers' window files as last read, each kept until it changes: a
// program that asks about every window a peer lists (a screen that starts,
// a broadcast, a walk with FindWindowEx) reads that peer's file once, not
// once per window, and asks the file system nothing per window.
//
// The system reports what changes in the folder (inotify): a look that
// finds no report costs one read of the reports. A window file replaced
// or written is read again at the next look; a new one is a new process,
// whose lock is looked at before its file is read; a lock file closed
// after a write or removed (its process ending) has its lock looked at
// again. Without reports (none can be had, or the folder went) every look
// asks the file system: the folder's and each window file's kind, size and
// times, and each process's lock.
class WindowFiles {
 public:
  // The entries of the live processes in `dir` other than `self`.
  std::vector<EntryRef> Live(const std::string& dir, const std::string& self) {
    std::lock_guard<std::mutex> g(lock_);
    const auto me = static_cast<pid_t>(GetCurrentProcessId());
    if (dir != dir_ || me != owner_) {
      // Another folder, or a child made by fork: the reports read from the
      // same descriptor as the parent's would take the parent's.
      if (notify_ >= 0) close(notify_);
      notify_ = -1;
      retryAt_ = {};
      peers_.clear();
      listed_ = Stamp{};
      relist_ = true;
      dir_ = dir;
      owner_ = me;
    }
    self_ = self;
    Watch();
    const bool watched = notify_ >= 0;
    Stamp listing;
    if (!watched) {
      struct stat st {};
      if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ForgetFolder(dir);
        return {};
      }
      listing = Stamp::Of(st);
      if (!listed_.Current(st)) relist_ = true;
    }
    // A listing that fails (no descriptor left) is not kept: the processes
    // known stay as they were, and the next look lists the folder again.
    if (relist_ && List(dir)) {
      relist_ = false;
      if (!watched) listed_ = listing;
    }
    std::vector<EntryRef> out;
    out.reserve(peers_.size());
    std::string path;
    const auto now = std::chrono::steady_clock::now();
    for (auto it = peers_.begin(); it != peers_.end();) {
      const std::string& instance = it->first;
      Peer& p = it->second;
      if (instance == self) {
        it = peers_.erase(it);
        continue;
      }
      if (!watched) p.lookAtLock = true;
      const bool hinted = p.lookAtLockUntil != std::chrono::steady_clock::time_point{};
      if (p.lookAtLock || hinted) {
        // The first look past the while is the last one for that report:
        // an ending process has let its lock go by then.
        if (hinted && now >= p.lookAtLockUntil) p.lookAtLockUntil = {};
        const Liveness l = Alive(dir, instance, p.lock);
        if (l == Liveness::kEnded) {
          it = peers_.erase(it);
          continue;
        }
        if (l == Liveness::kLives) p.lookAtLock = false;
        // The peers' lock files are kept open, so a look at a lock opens
        // nothing; not in a folder of hundreds of processes, whose every
        // look opens the file again.
        if (peers_.size() > kKeptLocks) p.lock.Reset();
      }
      path.assign(dir).append("/").append(instance).append(".win");
      if (!watched && p.read) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
          if (st.st_nlink != 1 || !p.stamp.Current(st)) p.changed = true;
        } else if (errno == ENOENT) {
          it = peers_.erase(it);
          continue;
        }
      }
      if (!p.read || (p.changed && Due(p, now))) {
        Reading r = Read(path, instance);
        if (r.outcome == Reading::kGone) {
          it = peers_.erase(it);
          continue;
        }
        if (r.outcome == Reading::kRead) {
          p.read = true;
          p.changed = false;
          p.stamp = r.stamp;
          p.entry = std::move(r.entry);
          p.readAt = now;
          p.readCost = r.cost;
        }
        // Failed (no descriptor left): the reading before stays, and the
        // file is read at the next look.
      }
      if (p.entry) out.push_back(p.entry);
      ++it;
    }
    return out;
  }

 private:
  // What tells whether a file or folder is still the one looked at: one
  // replaced by rename is another inode, one changed in place has another
  // size or time.
  struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    // Its last change was long enough before it was looked at that a later
    // one shows as another time: the file system's clock moves in steps, so
    // a file written twice within a step (in place, at one size) looks the
    // same. What was looked at too soon after a change is looked at once
    // more when the step has passed (not at every look until then: a peer
    // that writes its file every few milliseconds would have it read at
    // every lookup).
    bool settled = false;
    static constexpr int64_t kStepNs = 100'000'000;
    bool known = false;

    static Stamp Of(const struct stat& st) {
      Stamp s;
      s.known = true;
      s.dev = st.st_dev;
      s.ino = st.st_ino;
      s.size = st.st_size;
      s.mtime = st.st_mtim;
      s.ctime = st.st_ctim;
      s.settled = SinceChangeNs(st) > kStepNs;
      return s;
    }
    static int64_t SinceChangeNs(const struct stat& st) {
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      return (static_cast<int64_t>(now.tv_sec) - st.st_ctim.tv_sec) * 1'000'000'000 +
             (now.tv_nsec - st.st_ctim.tv_nsec);
    }
    // Still what `st` says, as far as can be told now.
    bool Current(const struct stat& st) const {
      auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
      if (!known || st.st_dev != dev || st.st_ino != ino || st.st_size != size || !same(st.st_mtim, mtime) ||
          !same(st.st_ctim, ctime))
        return false;
      return settled || SinceChangeNs(st) <= kStepNs;
    }
  };

  // One reading of a window file.
  struct Reading {
    enum Outcome { kRead, kGone, kFailed } outcome = kFailed;
    Stamp stamp;
    EntryRef entry;  // null: it does not read
    std::chrono::nanoseconds cost{0};  // the processor time the reading took
  };

  // What is known of one peer.
  struct Peer {
    bool read = false;  // read once at least (a null entry: it does not read)
    EntryRef entry;
    Stamp stamp;
    bool changed = true;  // its window file may have changed since it was read
    std::chrono::steady_clock::time_point readAt{};
    std::chrono::nanoseconds readCost{0};
    Descriptor lock;  // its lock file, kept open
    bool lookAtLock = true;  // its lock is to be looked at
    // Its lock file was closed after a write: looked at at every look until
    // then and once after, as the system reports the close of an ending
    // process just before it lets the lock go.
    std::chrono::steady_clock::time_point lookAtLockUntil{};
  };

  // A file that took long to read (a peer of thousands of windows) is read
  // again at most once in four times as long, however often it changes: a
  // peer that rewrites it without pause never keeps every lookup reading it.
  static constexpr std::chrono::milliseconds kSlowReading{5};
  static bool Due(const Peer& p, std::chrono::steady_clock::time_point now) {
    return p.readCost < kSlowReading || now - p.readAt >= 4 * p.readCost;
  }

  static constexpr size_t kKeptLocks = 256;

  static constexpr uint32_t kReported = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                        IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

  // Starts the reports of the folder's changes when there are none; takes
  // those that came since the last look.
  void Watch() {
    if (notify_ >= 0) {
      Take();
      if (!lost_) return;
      // The folder went, or is no longer private: settled again.
      close(notify_);
      notify_ = -1;
      lost_ = false;
      ForgetFolder(dir_);
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < retryAt_) return;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0 && inotify_add_watch(fd, dir_.c_str(), kReported | IN_ONLYDIR | IN_DONT_FOLLOW) >= 0) {
      notify_ = fd;
      // What changed before the reports began is not known.
      relist_ = true;
      for (auto& [instance, p] : peers_) p.changed = p.lookAtLock = true;
      return;
    }
    if (fd >= 0) close(fd);
    // The user's limit of watches reached, or no descriptor left: a second
    // later at the soonest.
    retryAt_ = now + std::chrono::seconds(1);
  }

  void Take() {
    alignas(inotify_event) char reports[4096];
    while (true) {
      const ssize_t n = read(notify_, reports, sizeof reports);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(reports + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        TakeOne(*e);
      }
    }
  }

  void TakeOne(const inotify_event& e) {
    if (e.mask & IN_Q_OVERFLOW) {
      // Reports were lost: everything is looked at again.
      relist_ = true;
      for (auto& [instance, p] : peers_) p.changed = p.lookAtLock = true;
      return;
    }
    if (e.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
      lost_ = true;
      return;
    }
    if (e.len == 0) {
      // The folder itself: its owner or mode changed.
      if ((e.mask & IN_ATTRIB) && !IsPrivateFolder(dir_)) lost_ = true;
      return;
    }
    const std::string_view name(e.name);
    auto instanceOf = [&](std::string_view suffix) {
      return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix
                 ? name.substr(0, name.size() - suffix.size())
                 : std::string_view();
    };
    if (const std::string_view instance = instanceOf(".win"); !instance.empty()) {
      if (instance == self_) return;
      if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
        // Its process removed it as it ended (or a reader that found it ended).
        if (auto it = peers_.find(std::string(instance)); it != peers_.end()) peers_.erase(it);
      } else {
        // A new process's, or one replaced or written: its lock is looked
        // at before a new one is read.
        auto [it, added] = peers_.try_emplace(std::string(instance));
        it->second.changed = true;
      }
    } else if (const std::string_view instance = instanceOf(".alive"); !instance.empty()) {
      if (!(e.mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM))) return;
      if (auto it = peers_.find(std::string(instance)); it != peers_.end()) {
        it->second.lookAtLock = true;
        it->second.lookAtLockUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      }
    }
  }

  // The instances that have a window file in `dir`, kept with what is known
  // of them; false when the folder cannot be listed now.
  bool List(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    std::vector<std::string> names;
    errno = 0;
    while (dirent* de = readdir(d)) {
      const std::string_view n = de->d_name;
      if (n.size() > 4 && n.substr(n.size() - 4) == ".win") names.emplace_back(n.substr(0, n.size() - 4));
    }
    const bool whole = errno == 0;
    closedir(d);
    if (!whole) return false;
    std::sort(names.begin(), names.end());
    std::erase_if(peers_, [&](const auto& p) { return !std::binary_search(names.begin(), names.end(), p.first); });
    for (std::string& n : names)
      if (n != self_) peers_.try_emplace(std::move(n));
    return true;
  }

  static Reading Read(const std::string& path, const std::string& instance) {
    Reading r;
    timespec startCpu{}, endCpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &startCpu);
    const int fd = OpenOwnFile(path, O_RDONLY);
    struct stat st {};
    if (fd < 0) {
      // Gone with its process; or a moment without descriptors, which
      // tells nothing of the file; else (a link, a FIFO, another's file)
      // a file that does not read.
      if (errno == ENOENT) r.outcome = Reading::kGone;
      else if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == EINTR) r.outcome = Reading::kFailed;
      else if (lstat(path.c_str(), &st) == 0) r.outcome = Reading::kRead, r.stamp = Stamp::Of(st);
      return r;
    }
    if (fstat(fd, &st) != 0) {
      close(fd);
      return r;
    }
    r.outcome = Reading::kRead;
    r.stamp = Stamp::Of(st);
    std::string text;
    bool whole = st.st_size <= kMaxWindowFile;
    if (whole) {
      // Stops at the bound however the file grows meanwhile.
      text.reserve(static_cast<size_t>(st.st_size));
      char buf[65536];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxWindowFile)) {
          whole = false;
          break;
        }
        text.append(buf, static_cast<size_t>(n));
      }
    }
    close(fd);
    auto e = std::make_shared<Entry>();
    e->instance = instance;
    if (whole && Parse(text, *e)) r.entry = std::move(e);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &endCpu);
    r.cost = std::chrono::seconds(endCpu.tv_sec - startCpu.tv_sec) + std::chrono::nanoseconds(endCpu.tv_nsec - startCpu.tv_nsec);
    return r;
  }

  std::mutex lock_;
  std::string dir_;
  std::string self_;
  pid_t owner_ = 0;
  int notify_ = -1;  // the folder's change reports; -1 without
  bool lost_ = false;  // the reports' folder went
  std::chrono::steady_clock::time_point retryAt_{};
  bool relist_ = true;
  Stamp listed_;  // without reports: the folder as last listed
  std::map<std::string, Peer> peers_;  // by instance: those with a window file
};

std::vector<EntryRef> OtherProcesses() {
  static auto* files = new WindowFiles();
  std::string self;
  {
    std::lock_guard<std::mutex> g(g_lock);
    self = g_started ? g_instance : std::string();
  }
  return files->Live(Folder(), self);
}

void WriteRegistryLocked() {
  std::vector<ForeignWindow> mine;
  {
    std::lock_guard<std::mutex> g(S().m);
    for (auto h : S().topLevel) {
      auto w = FindLocked(h);
      if (!w || w->destroying) continue;
      ForeignWindow f;
      f.handle = h;
      f.tid = w->threadId;
      f.visible = (w->style & WS_VISIBLE) != 0;
      f.className = w->cls->name;
      f.title = w->text;
      mine.push_back(std::move(f));
    }
  }
  std::ostringstream out;
  out << "velmar-windows 1\npid " << static_cast<pid_t>(GetCurrentProcessId()) << "\n";
  for (auto& [a, b] : g_blocks) out << "block " << a << " " << b << "\n";
  for (auto& f : mine)
    out << "window " << f.handle << " " << f.tid << " " << (f.visible ? 1 : 0) << " " << Hex(Utf16ToUtf8(f.className))
        << " " << Hex(Utf16ToUtf8(f.title)) << "\n";
  std::string path = g_dir + "/" + g_instance + ".win";
  std::string tmp = path + ".tmp";
  std::string text = out.str();
  int fd = OpenOwnFile(tmp, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (ok) rename(tmp.c_str(), path.c_str());
  else unlink(tmp.c_str());
}

// Takes the next block of handles from the counter shared by every process.
bool NewBlockLocked() {
  std::string path = g_dir + "/handles";
  int fd = OpenOwnFile(path, O_RDWR | O_CREAT);
  if (fd < 0) return false;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  char buf[32] = {0};
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  uint64_t start = n > 0 ? std::strtoull(buf, nullptr, 10) : 0;
  if (start < kFirstHandle || start + kBlockSpan > kLastHandle) start = kFirstHandle;
  std::string next = std::to_string(start + kBlockSpan) + "\n";
  bool ok = ftruncate(fd, 0) == 0 && pwrite(fd, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size());
  flock(fd, LOCK_UN);
  close(fd);
  if (!ok) return false;
  g_next = static_cast<uint32_t>(start);
  g_end = static_cast<uint32_t>(start + kBlockSpan);
  g_blocks.emplace_back(g_next, g_end);
  return true;
}

bool Fits32(uint64_t v) { return v <= 0xFFFFFFFFull || v >= 0xFFFFFFFF80000000ull; }

}  // namespace

void EnsureStarted() {
  static Cleanup cleanup;
  std::lock_guard<std::mutex> g(g_lock);
  if (g_started && g_ownerPid == static_cast<pid_t>(GetCurrentProcessId())) return;
  if (g_started) {
    // A child made by fork: it gets an entry and handles of its own.
    if (g_aliveFd >= 0) close(g_aliveFd);
    if (g_listenFd >= 0) close(g_listenFd);
    if (g_listener) g_listener->Abandon();
    g_listener = nullptr;
    g_aliveFd = g_listenFd = -1;
    g_blocks.clear();
    g_next = g_end = 0;
  }
  g_dir = Folder();
  std::random_device rd;
  char inst[64];
  snprintf(inst, sizeof inst, "%d-%08x%08x", static_cast<int>(GetCurrentProcessId()), rd(), rd());
  g_instance = inst;
  g_aliveFd = OpenOwnFile(g_dir + "/" + g_instance + ".alive", O_RDWR | O_CREAT);
  if (g_aliveFd >= 0) flock(g_aliveFd, LOCK_EX);
  sockaddr_un addr;
  std::string sock = g_dir + "/" + g_instance + ".sock";
  // The name with the largest process id the kernel gives.
  static_assert(sizeof "4194304-0123456789abcdef.sock" - 1 <= kSocketNameMax);
  if (!SocketAddress(sock, addr)) {
    // Other processes could not reach this one's windows.
    std::fprintf(stderr, "velmar: no socket for the windows of this process: %s is too long\n", sock.c_str());
  } else {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 64) == 0) {
      g_listenFd = fd;
      g_listener = new Listener(fd);
    } else if (fd >= 0) {
      close(fd);
    }
  }
  g_ownerPid = static_cast<pid_t>(GetCurrentProcessId());
  g_started = true;
  WriteRegistryLocked();
}

uint32_t AllocateHandle() {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_next >= g_end) {
    if (!NewBlockLocked()) {
      // No shared counter: a block of its own, unique within this process only.
      static uint32_t local = kLastHandle;
      g_next = local;
      g_end = local += kBlockSpan;
    }
    if (g_started) WriteRegistryLocked();
  }
  uint32_t h = g_next;
  g_next += 2;
  return h;
}

void PublishTopLevel() {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_started) WriteRegistryLocked();
}

std::atomic<size_t>& CopyDataHeld() {
  static std::atomic<size_t> held{0};
  return held;
}

namespace {

// A listed window as a lookup gives it: with its process.
ForeignWindow Listed(const Entry& e, size_t i) {
  ForeignWindow w = e.windows[i];
  w.pid = e.pid;
  w.instance = e.instance;
  return w;
}

std::optional<ForeignWindow> Find(const std::vector<EntryRef>& entries, uint32_t handle, bool anyOfProcess) {
  for (const EntryRef& e : entries) {
    if (auto it = e->byHandle.find(handle); it != e->byHandle.end()) return Listed(*e, it->second);
    if (!anyOfProcess) continue;
    for (auto& [a, b] : e->blocks) {
      if (handle >= a && handle < b) {
        ForeignWindow w;
        w.handle = handle;
        w.pid = e->pid;
        w.instance = e->instance;
        return w;
      }
    }
  }
  return std::nullopt;
}

// The listing of this thread's innermost enumeration, while it runs.
thread_local const ForeignListing* g_listing = nullptr;

}  // namespace

struct ForeignListing::Entries {
  std::vector<EntryRef> entries;
};

ForeignListing::ForeignListing() : entries_(std::make_unique<Entries>()), outer_(g_listing) {
  entries_->entries = OtherProcesses();
  for (const EntryRef& e : entries_->entries)
    for (const ForeignWindow& w : e->windows) handles_.push_back(w.handle);
  g_listing = this;
}

ForeignListing::~ForeignListing() { g_listing = outer_; }

std::optional<ForeignWindow> NextForeign(std::optional<uint32_t> after,
                                         const std::function<bool(const ForeignWindow&)>& match) {
  const std::vector<EntryRef> entries = OtherProcesses();
  size_t e = 0, i = 0;
  if (after) {
    // Found by its handle, so a walk window by window costs no more than
    // the windows it passes.
    for (; e < entries.size(); ++e) {
      if (auto it = entries[e]->byHandle.find(*after); it != entries[e]->byHandle.end()) {
        i = it->second + 1;
        break;
      }
    }
  }
  for (; e < entries.size(); ++e, i = 0)
    for (; i < entries[e]->windows.size(); ++i)
      if (match(entries[e]->windows[i])) return Listed(*entries[e], i);
  return std::nullopt;
}

std::optional<ForeignWindow> LookupForeign(uint32_t handle, bool anyOfProcess) {
  if (!handle) return std::nullopt;
  // A window the enumeration that runs on this thread listed is answered as
  // it listed it.
  if (g_listing)
    if (auto w = Find(g_listing->entries_->entries, handle, false)) return w;
  return Find(OtherProcesses(), handle, anyOfProcess);
}

namespace {

// The programs' own messages below WM_USER that they declared plain.
std::array<std::atomic<bool>, WM_USER>& DeclaredPlain() {
  static std::array<std::atomic<bool>, WM_USER> declared{};
  return declared;
}

}  // namespace

bool CrossProcessAllowed(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Its data is copied; wParam is the sender's window.
  if (msg == WM_COPYDATA) return Fits32(wParam);
  // A parameter beyond 32 bits can only be an address of this process.
  if (!Fits32(wParam) || !Fits32(static_cast<uint64_t>(lParam))) return false;
  if (msg >= WM_USER) return true;
  if (DeclaredPlain()[msg].load()) return true;
  switch (msg) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_QUIT:
    case WM_SHOWWINDOW:
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETREDRAW:
    case WM_CANCELMODE:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case BM_GETCHECK:
    case BM_SETCHECK:
    case BM_GETSTATE:
    case BM_SETSTATE:
    case BM_CLICK:
      return true;
    default:
      // Everything else below WM_USER carries or may carry addresses.
      return false;
  }
}

namespace {

// Writes a request on a connection taken for it. A connection kept from an
// earlier request that fails before the request is out is replaced by a new
// one: the listener had closed it, and nothing of this request was taken.
int SendRequest(const ForeignWindow& w, const RequestHeader& h, const uint8_t* data) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool reused = false;
    int fd = Outgoing().Take(w.instance, reused);
    if (fd < 0) return -1;
    if (WriteAll(fd, &h, sizeof h) && (!h.cbData || WriteAll(fd, data, h.cbData))) return fd;
    close(fd);
    if (!reused) break;
  }
  return -2;
}

}  // namespace

Status RemotePost(const ForeignWindow& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  RequestHeader h{kMagic, kPost, w.handle, msg, static_cast<int64_t>(wParam), static_cast<int64_t>(lParam), 0, 0, 0};
  int fd = SendRequest(w, h, nullptr);
  if (fd == -1) return Status::NoWindow;
  if (fd < 0) return Status::Failed;
  ReplyRecord r{};
  if (!ReadAll(fd, &r, sizeof r) || r.magic != kMagic) {
    close(fd);
    return Status::Failed;
  }
  Outgoing().GiveBack(w.instance, fd);
  return r.status == kOk ? Status::Ok : (r.status == kRefused ? Status::Refused : Status::NoWindow);
}

Status RemoteSend(const ForeignWindow& w, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT* result) {
  *result = 0;
  RequestHeader h{kMagic, kSend, w.handle, msg, static_cast<int64_t>(wParam), static_cast<int64_t>(lParam), 0, 0, 0};
  const uint8_t* data = nullptr;
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!cds || (cds->cbData && !cds->lpData) || cds->cbData > kMaxCopyData) return Status::Refused;
    h.lParam = 0;
    h.dwData = cds->dwData;
    h.cbData = cds->cbData;
    data = static_cast<const uint8_t*>(cds->lpData);
  }
  int fd = SendRequest(w, h, data);
  if (fd == -1) return Status::NoWindow;
  if (fd < 0) return Status::Failed;
  // Wait for the answer while handling what is sent to this thread, so the
  // receiver may send back to us before it answers.
  auto me = MyQueue();
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) break;
    if (DeliverOneSent(*me)) continue;
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        // The answer may still come: the connection is not used again.
        close(fd);
        return Status::Timeout;
      }
      wait = static_cast<int>(left);
    }
    me->Wait(wait, fd);
  }
  ReplyRecord r{};
  if (!ReadAll(fd, &r, sizeof r) || r.magic != kMagic) {
    close(fd);
    return Status::Failed;  // the receiver ended before it answered
  }
  Outgoing().GiveBack(w.instance, fd);
  if (r.status == kRefused) return Status::Refused;
  if (r.status != kOk) return Status::NoWindow;
  *result = static_cast<LRESULT>(r.result);
  return Status::Ok;
}

UINT RegisterMessage(std::u16string_view name) {
  static std::mutex cacheLock;
  static auto* cache = new std::map<std::string, UINT>();
  std::string key = Hex(Utf16ToUtf8(Lower(name)));
  {
    std::lock_guard<std::mutex> g(cacheLock);
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
  }
  std::string path = Folder() + "/messages";
  int fd = OpenOwnFile(path, O_RDWR | O_CREAT);
  if (fd < 0) return 0;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  UINT found = 0, last = 0xBFFF;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    UINT number = 0;
    std::string k;
    if (!(ls >> number >> k)) continue;
    last = std::max(last, number);
    if (k == key) found = number;
  }
  if (!found && last < 0xFFFF) {
    found = last + 1;
    std::string add = std::to_string(found) + " " + key + "\n";
    if (write(fd, add.data(), add.size()) != static_cast<ssize_t>(add.size())) found = 0;
  }
  flock(fd, LOCK_UN);
  close(fd);
  if (found) {
    std::lock_guard<std::mutex> g(cacheLock);
    (*cache)[key] = found;
  }
  return found;
}

}  // namespace velmar::wm::ipc

namespace velmar {

void AllowMessageAcrossProcesses(UINT msg) {
  // The system's own numbers keep their rule: only a program's number may be
  // declared, never one the fixed list refuses for its addresses.
  if (msg < kFirstProgramMessage || msg >= WM_USER) return;
  wm::ipc::DeclaredPlain()[msg] = true;
}

}  // namespace velmar
