// The simulator is a test tool, not part of the suite: it talks POSIX
// directly (sockets, poll) instead of going through platform/.
#include "tools/phonesim/AdbDevice.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "tools/phonesim/Listener.h"

namespace phonesim {

namespace {

// The commands are their four ASCII letters read as a little-endian word: 0x4e584e43 goes out as
// the bytes 43 4e 58 4e, which spell "CNXN".
constexpr uint32_t A_CNXN = 0x4e584e43;
constexpr uint32_t A_OPEN = 0x4e45504f;
constexpr uint32_t A_OKAY = 0x59414b4f;
constexpr uint32_t A_CLSE = 0x45534c43;
constexpr uint32_t A_WRTE = 0x45545257;
constexpr uint32_t A_AUTH = 0x48545541;

// From this version on, the payload checksum is neither sent nor checked.
constexpr uint32_t kVersionNoChecksum = 0x01000001;
// Told to the host in our CNXN as the largest payload taken. It also caps the WRTE pieces we send
// and the length of a sync DATA request.
constexpr uint32_t kMaxData = 256 * 1024;
// A header announcing more than this cannot be a message of a sane host.
constexpr uint32_t kLargestMessage = 16 * 1024 * 1024;

constexpr uint16_t kPhoneServerPort = 14913;
// RECV cuts a file into DATA pieces of this size: 150000 bytes go as 65536, 65536 and 18928.
constexpr size_t kSyncChunk = 64 * 1024;
constexpr size_t kSyncMaxPath = 1024;
// A pushed file is gathered in memory until its DONE, so its total size needs a bound.
constexpr size_t kSyncMaxFile = 64 * 1024 * 1024;

// The caller makes sure that four bytes are there. The casts to uint8_t keep a char of 0x80 or
// more from being sign-extended into the higher bytes, and the top byte is widened before the
// shift so that it cannot run into an int's sign bit.
uint32_t Get32(const char* p) {
  return static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8) | (static_cast<uint8_t>(p[2]) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24);
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
// The head of a sync answer: four letters and one little-endian word, which is a length, a file
// mode or 0 depending on the letters.
std::string Id(const char* four, uint32_t n) {
  std::string s(four, 4);
  Put32(s, n);
  return s;
}
uint32_t Checksum(const std::string& data) {
  uint32_t sum = 0;
  for (char c : data) sum += static_cast<uint8_t>(c);
  return sum;
}

// Sends the whole buffer or fails. A send may take just a part, so it goes on from `done`; a full
// socket is waited for in steps of 50 ms, and the 10 s limit is looked at when a send made no
// progress. MSG_NOSIGNAL turns a peer that has gone into an error instead of a SIGPIPE that would
// end the process.
bool WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (done < size) {
    ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 50);
  }
  return true;
}

enum class Kind { Shell, Sync, Relay };

// One open stream of a connection, kept under the id we gave it; `remote` is the host's id for the
// same stream. It belongs to the connection's Serve thread alone, so it needs no lock.
struct Stream {
  Kind kind = Kind::Shell;
  uint32_t remote = 0;
  std::string out;  // waiting to go to the host
  // Set when a WRTE goes out and cleared by the host's OKAY. While it is set, `out` may grow but
  // nothing of it is sent.
  bool waitingOkay = false;
  // Asks for a CLSE once `out` is empty and the last WRTE has been acknowledged, so the host gets
  // the data before the close.
  bool closeWhenDone = false;
  std::string in;  // sync requests not yet whole
  bool sending = false;
  std::string sendPath;
  uint32_t sendMode = 0644;
  std::string sendData;
  int relayFd = -1;  // closed by the connection when the stream goes
};

}  // namespace

// Shared by the Serve thread and Stop. Serve closes `fd` when it ends; the wake pipe lives until
// the last reference goes.
struct AdbDevice::Conn {
  int fd = -1;
  int wake[2] = {-1, -1};
  // Stop may still write to the wake pipe after Serve has ended.
  ~Conn() {
    for (int w : wake)
      if (w >= 0) close(w);
  }
};

AdbDevice::AdbDevice(const PhoneModel& model, std::function<bool(int fd)> attachServer)
    : state_(model), attachServer_(std::move(attachServer)) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

AdbDevice::~AdbDevice() { Stop(); }

int AdbDevice::Listen(uint16_t port) {
  int bound = -1;
  int fd = ListenTcpOn("127.0.0.1", port, bound);
  if (fd < 0) return -1;
  std::lock_guard<std::mutex> g(lock_);
  // One object listens once. After Stop a new accept thread would never be joined, so a late call
  // is refused as well.
  if (stopping_ || listenFd_ >= 0) {
    close(fd);
    return -1;
  }
  listenFd_ = fd;
  threads_.emplace_back([this] { AcceptUntilWoken(listenFd_, wake_[0], [this](int c) { return Take(c); }); });
  return bound;
}

// Wakes the accept thread and the connections' threads, then joins them; a second call returns at
// once. The threads are moved out under the lock but joined without it, because Take and the end
// of Serve need the lock and a join that held it would deadlock.
void AdbDevice::Stop() {
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<Conn>> conns;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (stopping_) return;
    stopping_ = true;
    threads.swap(threads_);
    conns = conns_;
  }
  if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
  // `conns` holds references of its own, so these pipes are still open even if a Serve thread has
  // just finished and taken itself off the list.
  for (auto& c : conns) (void)!write(c->wake[1], "x", 1);
  for (auto& t : threads)
    if (t.joinable()) t.join();
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
  for (int& w : wake_) {
    if (w >= 0) close(w);
    w = -1;
  }
}

std::vector<std::string> AdbDevice::ShellCommands() const {
  std::lock_guard<std::mutex> g(lock_);
  return shellCommands_;
}

// Counts the connections still being served: Serve removes its own entry as its last step.
size_t AdbDevice::Connections() const {
  std::lock_guard<std::mutex> g(lock_);
  return conns_.size();
}

// Takes over the descriptor: it is closed here on failure, or handed to a new Serve thread that
// closes it.
bool AdbDevice::Take(int fd) {
  auto c = std::make_shared<Conn>();
  c->fd = fd;
  if (pipe2(c->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(fd);
    return true;
  }
  // The check of `stopping_` and the adding of the thread share one lock. Either Stop finds the
  // thread in its list, or the connection is refused here; no thread can slip in after Stop has
  // taken the list.
  std::lock_guard<std::mutex> g(lock_);
  if (stopping_) {
    close(fd);
    return false;
  }
  conns_.push_back(c);
  threads_.emplace_back([this, c] { Serve(c); });
  return true;
}

// Runs one host connection on one thread. The loop at the end polls the host's socket, the wake
// pipe and the relay sockets, cuts the input into messages and gives them to `handle`, which
// opens, feeds and closes streams through the lambdas above it. The streams are local, so the lock
// is needed just for the command list and the connection list.
void AdbDevice::Serve(std::shared_ptr<Conn> conn) {
  std::string inbuf;
  bool online = false;
  // Holds until the host's CNXN names its version, so the checksum of that first message is not
  // compared.
  uint32_t hostVersion = kVersionNoChecksum;
  size_t chunk = 4096;
  std::map<uint32_t, Stream> streams;
  // Ids start at 1 because a CLSE with 0 as our id is how an OPEN is refused.
  uint32_t nextId = 1;
  bool alive = true;
  // Closes our end of a relay, which the phone-side server sees as the end of its stream. Returns
  // the next iterator, so a loop can drop streams while it walks the map.
  auto drop = [&](std::map<uint32_t, Stream>::iterator it) {
    if (it->second.relayFd >= 0) close(it->second.relayFd);
    return streams.erase(it);
  };

  auto sendMsg = [&](uint32_t cmd, uint32_t a0, uint32_t a1, const std::string& data = {}) {
    std::string m;
    Put32(m, cmd);
    Put32(m, a0);
    Put32(m, a1);
    Put32(m, static_cast<uint32_t>(data.size()));
    Put32(m, Checksum(data));
    Put32(m, cmd ^ 0xffffffffu);
    m += data;
    if (!WriteAll(conn->fd, m.data(), m.size())) alive = false;
  };
  // Sends what the stream has waiting, one WRTE per OKAY; closes it when
  // it is done and everything went.
  auto flush = [&](uint32_t id) {
    auto it = streams.find(id);
    if (it == streams.end()) return;
    Stream& s = it->second;
    if (s.waitingOkay) return;
    if (!s.out.empty()) {
      // With a chunk of 4096, 10000 waiting bytes go as 4096, 4096 and 1808, the later two each
      // sent when the OKAY for the one before has come.
      size_t n = std::min(chunk, s.out.size());
      sendMsg(A_WRTE, id, s.remote, s.out.substr(0, n));
      s.out.erase(0, n);
      s.waitingOkay = true;
      return;
    }
    // Reached with nothing left to send and no OKAY outstanding. The drop destroys the stream, so
    // neither `s` nor `it` may be used after it.
    if (s.closeWhenDone) {
      sendMsg(A_CLSE, id, s.remote);
      drop(it);
    }
  };

  // Queues the failure without closing: after a missing file the host may go on with another
  // request, while callers that can no longer follow the request stream set `closeWhenDone`
  // themselves.
  auto syncFail = [](Stream& s, const std::string& why) {
    s.out += Id("FAIL", static_cast<uint32_t>(why.size())) + why;
  };
  // Answers every whole sync request the stream holds.
  auto processSync = [&](Stream& s) {
    // A request has at least eight bytes, its id and one word. A part of a request stays in `in`
    // until a later WRTE completes it, and several requests in one WRTE are answered in order.
    while (!s.closeWhenDone && s.in.size() >= 8) {
      std::string id = s.in.substr(0, 4);
      uint32_t len = Get32(s.in.data() + 4);
      if (s.sending) {
        if (id == "DATA") {
          // The length is judged before the data is waited for, so an oversized piece is refused
          // from its head instead of being gathered first.
          if (len > kMaxData || s.sendData.size() + len > kSyncMaxFile) {
            syncFail(s, "file too large");
            s.closeWhenDone = true;
            return;
          }
          if (s.in.size() < 8 + len) return;
          s.sendData += s.in.substr(8, len);
          s.in.erase(0, 8 + len);
        } else if (id == "DONE") {
          // The word of a DONE is the file's modification time in the sync protocol, not a length,
          // so no data follows and eight bytes are consumed. The file is written here in one go;
          // an aborted push leaves nothing behind.
          std::string why;
          if (state_.WriteFile(s.sendPath, s.sendData, s.sendMode, len, true, why)) s.out += Id("OKAY", 0);
          else syncFail(s, "couldn't create file: " + why);
          s.sending = false;
          s.sendData.clear();
          s.in.erase(0, 8);
        } else {
          syncFail(s, "invalid data message");
          s.closeWhenDone = true;
          return;
        }
        continue;
      }
      if (id == "QUIT") {
        s.closeWhenDone = true;
        return;
      }
      if (len > kSyncMaxPath) {
        syncFail(s, "path too long");
        s.closeWhenDone = true;
        return;
      }
      if (s.in.size() < 8 + len) return;
      std::string path = s.in.substr(8, len);
      s.in.erase(0, 8 + len);
      if (id == "STAT") {
        // A path that does not exist is no failure for STAT: all three words stay 0, and the
        // client reads mode 0 as "not there".
        uint32_t mode = 0, size = 0, mtime = 0;
        if (auto f = state_.ReadFile(path)) {
          mode = S_IFREG | f->mode;
          size = static_cast<uint32_t>(f->bytes.size());
          mtime = f->mtime;
        } else if (state_.IsDir(path)) {
          mode = S_IFDIR | 0755;
          mtime = kFixtureFileTime;
        }
        std::string r = Id("STAT", mode);
        Put32(r, size);
        Put32(r, mtime);
        s.out += r;
      } else if (id == "LIST") {
        if (auto entries = state_.List(path))
          for (const auto& e : *entries) {
            std::string r = Id("DENT", e.isDir ? (S_IFDIR | 0755) : (S_IFREG | e.file.mode));
            Put32(r, e.isDir ? 0 : static_cast<uint32_t>(e.file.bytes.size()));
            Put32(r, e.isDir ? kFixtureFileTime : e.file.mtime);
            Put32(r, static_cast<uint32_t>(e.name.size()));
            s.out += r + e.name;
          }
        // The closing DONE must be as long as the fixed part of a DENT, 20 bytes: 8 from Id and 12
        // zeros. A path that cannot be listed gives just this, an empty listing.
        s.out += Id("DONE", 0) + std::string(12, '\0');
      } else if (id == "RECV") {
        auto f = state_.ReadFile(path);
        if (!f) {
          syncFail(s, state_.IsDir(path) ? "Is a directory" : "No such file or directory");
          continue;
        }
        for (size_t off = 0; off < f->bytes.size(); off += kSyncChunk) {
          std::string part = f->bytes.substr(off, kSyncChunk);
          s.out += Id("DATA", static_cast<uint32_t>(part.size())) + part;
        }
        s.out += Id("DONE", 0);
      } else if (id == "SEND") {
        // The request is "path,mode" with a decimal mode. The last comma is the separator, so a
        // path may hold commas itself: "/sdcard/a,b.txt,33188" gives the path "/sdcard/a,b.txt"
        // and mode 33188, octal 100644.
        size_t comma = path.rfind(',');
        s.sendPath = comma == std::string::npos ? path : path.substr(0, comma);
        s.sendMode = comma == std::string::npos ? 0644 : static_cast<uint32_t>(strtoul(path.c_str() + comma + 1, nullptr, 10));
        s.sending = true;
      } else {
        syncFail(s, "unknown sync request");
        s.closeWhenDone = true;
      }
    }
  };

  // Opens a service for the host's stream `remote`. An accepted one gets an id, an OKAY and then
  // whatever output is already waiting; a refused one gets a CLSE and leaves no stream behind.
  // Trailing zero bytes are cut first, since adb ends the name with one.
  auto open = [&](uint32_t remote, std::string name) {
    while (!name.empty() && name.back() == '\0') name.pop_back();
    Stream s;
    s.remote = remote;
    if (name.rfind("shell:", 0) == 0 && name.size() > 6) {
      std::string command = name.substr(6);
      {
        std::lock_guard<std::mutex> g(lock_);
        shellCommands_.push_back(command);
      }
      s.kind = Kind::Shell;
      // The command runs to its end on this thread before the OKAY goes out, so the connection's
      // other streams wait meanwhile. An empty output gives OKAY and CLSE with no WRTE between
      // them.
      s.out = PhoneShell(state_).Run(command).output;
      s.closeWhenDone = true;
    } else if (name == "sync:") {
      s.kind = Kind::Sync;
    } else if (name == "tcp:" + std::to_string(kPhoneServerPort) ||
               name == "tcp:localhost:" + std::to_string(kPhoneServerPort) ||
               name == "tcp:127.0.0.1:" + std::to_string(kPhoneServerPort)) {
      // Nothing listens on the phone before the suite's application has
      // started its server.
      bool running = state_.Server().Running();
      state_.Server().CountStream(running);
      int sv[2];
      // One end goes to the phone-side server, the other is polled by the loop below, which passes
      // bytes on without looking at the frames in them.
      if (!running || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        sendMsg(A_CLSE, 0, remote);
        return;
      }
      if (!attachServer_ || !attachServer_(sv[1])) {  // it takes sv[1] in every case
        close(sv[0]);
        sendMsg(A_CLSE, 0, remote);
        return;
      }
      // A full or empty socket must not block this thread, which serves the other streams too.
      // WriteAll waits for room itself, with its time limit.
      fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
      s.kind = Kind::Relay;
      s.relayFd = sv[0];
    } else {
      sendMsg(A_CLSE, 0, remote);
      return;
    }
    uint32_t id = nextId++;
    streams.emplace(id, std::move(s));
    // The OKAY has to come before the first WRTE, because the host learns our id for the stream
    // from it.
    sendMsg(A_OKAY, id, remote);
    flush(id);
  };

  auto handle = [&](uint32_t cmd, uint32_t a0, uint32_t a1, const std::string& data) {
    if (cmd == A_CNXN) {
      hostVersion = a0;
      // A host that announces 1 MB gets pieces of 256 KB; one that announces 0 gets 4096 bytes.
      chunk = std::min<size_t>(a1 ? a1 : 4096, kMaxData);
      // A CNXN begins the session anew, so streams of an earlier handshake go.
      for (auto i = streams.begin(); i != streams.end();) i = drop(i);
      // `online` is left as it was, so on a new connection the host's further messages are ignored
      // too.
      if (silent_) return;
      const auto props = state_.Properties();
      auto prop = [&](const char* k) {
        auto it = props.find(k);
        return it == props.end() ? std::string() : it->second;
      };
      std::string banner = "device::ro.product.name=" + prop("ro.product.name") + ";ro.product.model=" +
                           prop("ro.product.model") + ";ro.product.device=" + prop("ro.product.device") + ";";
      sendMsg(A_CNXN, kVersionNoChecksum, kMaxData, banner);
      online = true;
      return;
    }
    if (!online) return;  // nothing counts before the handshake
    // For OKAY, WRTE and CLSE the second argument is our stream id. A message for a stream already
    // dropped is normal when both sides close at once, and is passed over.
    auto it = streams.find(a1);
    switch (cmd) {
      case A_OPEN:
        open(a0, data);
        break;
      case A_OKAY:
        if (it != streams.end()) {
          it->second.waitingOkay = false;
          flush(a1);
        }
        break;
      case A_WRTE:
        if (it == streams.end()) break;
        if (it->second.kind == Kind::Sync) {
          it->second.in += data;
          processSync(it->second);
        } else if (it->second.kind == Kind::Relay) {
          // The server's end is gone: output already waiting still goes to the host before the
          // CLSE.
          if (!WriteAll(it->second.relayFd, data.data(), data.size())) it->second.closeWhenDone = true;
        }
        // The host may not send its next WRTE before this OKAY, so it comes before our answer.
        // Input to a shell stream is acknowledged and dropped.
        sendMsg(A_OKAY, a1, a0);
        flush(a1);
        break;
      case A_CLSE:
        if (it != streams.end()) drop(it);
        break;
      case A_AUTH:
        break;  // never asked for
      default:
        alive = false;  // an unknown command: the stream of messages cannot be trusted
    }
  };

  std::vector<char> buf(64 * 1024);
  while (alive) {
    std::vector<pollfd> fds = {{conn->fd, POLLIN, 0}, {conn->wake[0], POLLIN, 0}};
    std::vector<uint32_t> relayIds;
    // A relay is read when its last piece has been sent and acknowledged. A slow host thus holds
    // the server back through the socket buffer, and `out` holds no more than one piece. The
    // entries from fds[2] on match `relayIds` by position.
    for (auto& [id, s] : streams)
      if (s.kind == Kind::Relay && s.relayFd >= 0 && !s.waitingOkay && s.out.empty() && !s.closeWhenDone) {
        fds.push_back({s.relayFd, POLLIN, 0});
        relayIds.push_back(id);
      }
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    if (fds[1].revents) break;
    for (size_t i = 0; i < relayIds.size(); ++i) {
      if (!fds[i + 2].revents) continue;
      auto it = streams.find(relayIds[i]);
      if (it == streams.end()) continue;
      // Reading at most `chunk` bytes lets one read go out as one WRTE.
      ssize_t n = read(it->second.relayFd, buf.data(), std::min(buf.size(), chunk));
      if (n > 0) {
        it->second.out.assign(buf.data(), static_cast<size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // The server has closed its end. Nothing is waiting at this point, so the flush below
        // sends the CLSE at once.
        close(it->second.relayFd);
        it->second.relayFd = -1;
        it->second.closeWhenDone = true;
      }
      flush(relayIds[i]);
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = recv(conn->fd, buf.data(), buf.size(), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    inbuf.append(buf.data(), static_cast<size_t>(n));
    // One recv may bring several messages or a part of one. With a payload of 100 bytes and 60
    // bytes received, the loop stops and waits for the other 64 of the 124.
    while (alive && inbuf.size() >= 24) {
      uint32_t cmd = Get32(inbuf.data()), a0 = Get32(inbuf.data() + 4), a1 = Get32(inbuf.data() + 8);
      uint32_t len = Get32(inbuf.data() + 12), sum = Get32(inbuf.data() + 16), magic = Get32(inbuf.data() + 20);
      // A wrong header means the place in the byte stream is lost, and there is no mark to find it
      // again, so the connection ends.
      if (magic != (cmd ^ 0xffffffffu) || len > kLargestMessage) {
        alive = false;
        break;
      }
      if (inbuf.size() < 24 + len) break;
      std::string data = inbuf.substr(24, len);
      inbuf.erase(0, 24 + len);
      if (hostVersion < kVersionNoChecksum && Checksum(data) != sum) {
        alive = false;
        break;
      }
      handle(cmd, a0, a1, data);
    }
  }
  // Reached on the host's close, an error or Stop. The thread object itself stays in `threads_`
  // until Stop joins it.
  for (auto i = streams.begin(); i != streams.end();) i = drop(i);
  close(conn->fd);
  std::lock_guard<std::mutex> g(lock_);
  conns_.erase(std::remove(conns_.begin(), conns_.end(), conn), conns_.end());
}

}  // namespace phonesim
