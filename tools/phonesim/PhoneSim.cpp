// The simulator is a test tool, not part of the suite: it talks POSIX
// directly (sockets, openpty) instead of going through platform/.
#include "tools/phonesim/PhoneSim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "device/protocol/DiagWire.h"
#include "device/protocol/MessageWire.h"
#include "device/protocol/RecordWire.h"
#include "platform/jobrunner/BkRecords.h"
#include "tools/phonesim/Listener.h"
#include "tools/phonesim/PhoneSimConn.h"

namespace phonesim {

namespace {

// The deadline is fixed once per WriteAllTo call, and it is looked at only when a write took
// nothing.
constexpr int kWriteTimeoutMs = 2000;

// Adds the flag to those already set. WriteAllTo's deadline and ConnLoop's EAGAIN test both need
// it: a blocking descriptor could hold a write, and the connection's write lock with it, for as
// long as the peer does not read.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

PhoneSim::PhoneSim(PhoneModel model) : model_(std::move(model)) {
  // -1 marks a pipe that could not be made; Stop tests for it before it writes or closes.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  InstallDefaultHandlers();
  // Started last: the default handlers and shapes above go into their maps without lock_, which
  // holds only while no other thread runs.
  threads_.emplace_back([this] { TimerLoop(); });
}

PhoneSim::~PhoneSim() { Stop(); }

// The order is fixed: model, software version, baseband, then the first line of the device id
// file. Without that file the fourth entry is empty; without a line end in it the whole content
// counts, since substr takes npos as "to the end". The first call may create the Android side
// through Adb().
std::vector<std::string> PhoneSim::UsbInfo() {
  PhoneState& state = Adb().State();
  std::string did;
  if (auto file = state.ReadFile("/data/oma/did")) did = file->bytes.substr(0, file->bytes.find('\n'));
  return {state.Property("ro.product.model"), state.Property("ro.build.software_version"),
          state.Property("gsm.version.baseband"), did};
}

// Shuts down in an order that matters: first the USB and adb sides, which can still hand in
// streams, then the flag that turns new work away, then a wake-up for each kind of waiting thread,
// then the joins, and the shared descriptors last.
void PhoneSim::Stop() {
  usb_.Stop();
  {
    std::lock_guard<std::mutex> g(adbLock_);
    if (adb_) adb_->Stop();
  }
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<Conn>> conns;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The destructor calls Stop too, so a second call is normal; it leaves the joining to the
    // first.
    if (stopping_) return;
    stopping_ = true;
    // The threads are taken out so that the joins run with lock_ free: each ConnLoop needs it on
    // its way out to remove itself from conns_. Nothing is added afterwards, because ListenTcp,
    // OpenPty and AttachStream test stopping_ under this same lock before they add a thread.
    threads.swap(threads_);
    conns = conns_;
  }
  changed_.notify_all();
  timerWake_.notify_all();
  callWake_.notify_all();
  // The accept loops were given the read end of this pipe to wake them; the condition variables
  // above do not reach them.
  if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
  for (auto& c : conns) CloseConn(c);
  for (auto& t : threads)
    if (t.joinable()) t.join();
  // Closed only after the joins, because each accept thread holds its descriptor by number, and
  // the system may give a closed number to something else.
  for (int fd : listenFds_) close(fd);
  listenFds_.clear();
  for (int& w : wake_) {
    if (w >= 0) close(w);
    w = -1;
  }
}

// Fills the two tables OnFrame works from: shapes_, the kind and class a command must carry, and
// handlers_, what answers it. OnFrame tests the shape first, so a handler here sees only
// well-formed headers, but it must still check the payload. Result 0 with no payload is a refusal;
// result 1 can still carry an error status inside the payload.
void PhoneSim::InstallDefaultHandlers() {
  InstallMessageHandlers();
  InstallRecordHandlers();
  shapes_[BK_CMD_MODEL_QUERY] = {BK_KIND_DIAG, BK_CLASS_COMMAND};
  shapes_[BK_CMD_NV_ITEM_READ] = {BK_KIND_DIAG, BK_CLASS_NV_ITEM};
  shapes_[BK_CMD_MODEM_SETTINGS_READ] = {BK_KIND_DIAG, BK_CLASS_COMMAND};
  shapes_[BK_CMD_MODEM_SETTINGS_WRITE] = {BK_KIND_DIAG, BK_CLASS_COMMAND};
  // The modem-settings block: the reply carries u32 0 and u32 status (0).
  handlers_[BK_CMD_MODEM_SETTINGS_READ] = [this](const phoneproto::Frame& f) -> std::optional<Reply> {
    auto payload = modem_.ReadSettings(f.payload);
    if (!payload) return Reply{0, {}};
    return Reply{1, std::move(*payload)};
  };
  handlers_[BK_CMD_MODEM_SETTINGS_WRITE] = [this](const phoneproto::Frame& f) -> std::optional<Reply> {
    auto payload = modem_.WriteSettings(f.payload);
    if (!payload) return Reply{0, {}};
    return Reply{1, std::move(*payload)};
  };
  // The file commands, answered over the phone memory's folder.
  for (uint16_t id : PhoneFileSystem::CommandIds()) {
    shapes_[id] = {BK_KIND_DIAG, BK_CLASS_COMMAND};
    // The id is captured by value, so each file command keeps its own while all of them share
    // files_.Answer.
    handlers_[id] = [this, id](const phoneproto::Frame& f) -> std::optional<Reply> {
      auto payload = files_.Answer(id, f.payload);
      if (!payload) return Reply{0, {}};
      return Reply{1, std::move(*payload)};
    };
  }
  // Model query: u32 status, then the model text.
  handlers_[BK_CMD_MODEL_QUERY] = [this](const phoneproto::Frame&) -> std::optional<Reply> {
    diagwire::TextReply answer;
    // The terminating zero is made part of the string, so its length counts it: "AB" becomes three
    // bytes.
    answer.text = model_.model + '\0';
    return Reply{1, diagwire::EncodePayload(answer)};
  };
  // The phone-side server's device id: u32 status (0, or 2 when the phone
  // has none), then the first line of the phone's "/data/oma/did".
  shapes_[BK_CMD_DEVICE_ID_QUERY] = {BK_KIND_DIAG, BK_CLASS_COMMAND};
  handlers_[BK_CMD_DEVICE_ID_QUERY] = [this](const phoneproto::Frame&) -> std::optional<Reply> {
    diagwire::TextReply answer;
    std::optional<PhoneFile> file = Adb().State().ReadFile(kDeviceIdPath);
    // Having no id is an answer, not a refusal: the success flag stays 1 and the status in the
    // payload tells the host.
    if (!file) {
      answer.status = BK_DEVICE_ID_NONE;
      return Reply{1, diagwire::EncodePayload(answer)};
    }
    // Takes the first line whichever way it ends: for "A1\r\nB" the cut at the line feed leaves
    // "A1\r", and the next step drops the carriage return. An empty file gives just the
    // terminating zero, with the status left at its default.
    std::string line = file->bytes.substr(0, file->bytes.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    answer.text = line + '\0';
    return Reply{1, diagwire::EncodePayload(answer)};
  };
  // The phone's clock: u32 status 0, then its local date and time.
  shapes_[BK_CMD_CLOCK_QUERY] = {BK_KIND_DIAG, BK_CLASS_COMMAND};
  handlers_[BK_CMD_CLOCK_QUERY] = [this](const phoneproto::Frame&) -> std::optional<Reply> {
    diagwire::ClockReply answer;
    messages_.ClockNow(answer.time.f);
    return Reply{1, diagwire::EncodePayload(answer)};
  };
  // Non-volatile item read: the request comes back with the item's 128 data
  // bytes and a u16 status at 131 (0 read, 5 no such item).
  handlers_[BK_CMD_NV_ITEM_READ] = [this](const phoneproto::Frame& f) -> std::optional<Reply> {
    // A request too short to name its item is refused.
    if (f.payload.size() < phonewire::EndOf(&diagwire::NvItem::item)) return Reply{0, {}};
    diagwire::NvItem answer;
    answer.item = diagwire::DecodePayload<diagwire::NvItem>(f.payload).item;
    // An unknown item is also answered with the success flag set; only the status inside the
    // payload tells it from one that was read.
    auto it = model_.nvItems.find(answer.item);
    if (it == model_.nvItems.end()) answer.status = diagwire::NvItem::kStatusNoItem;
    else answer.data.assign(it->second.begin(), it->second.end());
    return Reply{1, diagwire::EncodePayload(answer)};
  };
}

// OnFrame copies the handler under lock_ and runs the copy afterwards, so the replaced handler may
// still be running when this returns. What it captured must live that long.
void PhoneSim::SetHandler(uint16_t id, Handler handler) {
  std::lock_guard<std::mutex> g(lock_);
  handlers_[id] = std::move(handler);
}

// An id without an entry here has only its destination checked.
void PhoneSim::ExpectShape(uint16_t id, uint32_t kind, uint8_t cls) {
  std::lock_guard<std::mutex> g(lock_);
  shapes_[id] = {kind, cls};
}

std::vector<std::string> PhoneSim::Complaints() const { return modem_.Complaints(); }

// Looks at the three kinds of refusal in turn, and the first that applies ends the search: a
// standing Refuse uses up neither count, and a hit in refuseOn_ leaves refuseNext_ as it was. With
// RefuseOnCommand(id, 3) the first command leaves 2, the second 1, and the third reaches 0, is
// refused and removes the entry.
bool PhoneSim::TakeRefusal(uint16_t id) {
  if (refused_.count(id)) return true;
  if (auto on = refuseOn_.find(id); on != refuseOn_.end() && --on->second <= 0) {
    refuseOn_.erase(on);
    return true;
  }
  auto it = refuseNext_.find(id);
  if (it == refuseNext_.end()) return false;
  if (--it->second <= 0) refuseNext_.erase(it);
  return true;
}

int PhoneSim::ListenTcp(uint16_t port, const std::string& host) {
  int bound = -1;
  int fd = ListenTcpOn(host, port, bound);
  if (fd < 0) return -1;
  std::lock_guard<std::mutex> g(lock_);
  // Stop has already taken the lists of threads and descriptors, so what was added now would be
  // neither joined nor closed by it.
  if (stopping_) {
    close(fd);
    return -1;
  }
  listenFds_.push_back(fd);
  threads_.emplace_back([this, fd] { AcceptUntilWoken(fd, wake_[0], [this](int c) { return AttachStream(c); }); });
  return bound;
}

// Sets the pair up so that binary frames pass unchanged: raw mode turns off echo, line editing and
// the translation of line ends. The master end is served by a ConnLoop like any socket, and the
// caller gets the path of the other end.
std::string PhoneSim::OpenPty() {
  int master = -1, slave = -1;
  char name[256] = {};
  termios tio{};
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  // A modem's DTR is up until a host drops it (speed 0).
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  if (openpty(&master, &slave, name, &tio, nullptr) != 0) return {};
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(master);
  auto c = std::make_shared<Conn>();
  c->fd = master;
  // On Linux a read of the master fails with EIO while nobody has the other end open, and ConnLoop
  // ends the link on such an error.
  c->keeper = slave;  // keeps the terminal alive between the channel's opens
  c->serial = true;
  if (pipe2(c->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(master);
    close(slave);
    return {};
  }
  std::lock_guard<std::mutex> g(lock_);
  if (stopping_) {
    close(master);
    close(slave);
    return {};
  }
  conns_.push_back(c);
  threads_.emplace_back([this, c] { ConnLoop(c); });
  changed_.notify_all();
  return name;
}

// Made on first use under a lock of its own, not lock_, since the stop handler set here leads to
// CloseRelayedStreams, which takes lock_. The reference stays valid after the guard ends because
// adb_ is not replaced once made.
AdbDevice& PhoneSim::Adb() {
  std::lock_guard<std::mutex> g(adbLock_);
  if (!adb_) {
    adb_ = std::make_unique<AdbDevice>(model_, [this](int fd) { return AttachStream(fd, true); });
    // A stopped server ends the streams it served.
    adb_->State().Server().SetStopHandler([this] { CloseRelayedStreams(); });
  }
  return *adb_;
}

int PhoneSim::ListenAdb(uint16_t port) { return Adb().Listen(port); }

bool PhoneSim::AttachStream(int fd, bool relayed) {
  SetNonBlocking(fd);
  auto c = std::make_shared<Conn>();
  c->fd = fd;
  c->relayed = relayed;
  if (pipe2(c->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(fd);
    return true;  // this stream ends at once; others may do better
  }
  // The server greets every stream first; nothing else is on it yet.
  Write(c, phoneproto::EncodeFrame(phoneproto::ServerHello()));
  std::lock_guard<std::mutex> g(lock_);
  // Stop has already copied conns_ and would not see this link, so its descriptors are closed
  // here.
  if (stopping_) {
    close(fd);
    for (int w : c->wake) close(w);
    return false;
  }
  conns_.push_back(c);
  threads_.emplace_back([this, c] { ConnLoop(c); });
  changed_.notify_all();
  return true;
}

// Collects under lock_ and closes afterwards: CloseConn flushes, Flush takes lock_, and a
// std::mutex must not be locked twice by one thread.
void PhoneSim::CloseRelayedStreams() {
  std::vector<std::shared_ptr<Conn>> relayed;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& c : conns_)
      if (c->relayed) relayed.push_back(c);
  }
  for (const auto& c : relayed) CloseConn(c);
}

// Only marks and wakes the link; its descriptors are closed by its own ConnLoop as that ends. This
// may therefore be called from the link's own thread, as a drop on a command does, and the link
// stays in conns_ for a moment after the return.
void PhoneSim::CloseConn(const std::shared_ptr<Conn>& c) {
  // What was answered before the link goes still goes first.
  Flush(c);
  std::lock_guard<std::mutex> g(c->writeLock);
  // The loop also sets this flag before it resets the descriptors to -1, so nothing below touches
  // a descriptor that is gone.
  if (c->closed) return;
  c->closed = true;
  // shutdown works on sockets only; a pseudo-terminal's loop is ended by the wake byte alone.
  if (!c->serial) shutdown(c->fd, SHUT_RDWR);
  (void)!write(c->wake[1], "x", 1);
}

// Each link has one thread running this. A read goes either to the running data call or through
// the decoder, which yields frames and, on a serial link, text; finished text lines are answered
// first, then the frames. The loop ends when the link is closed from here, the peer goes, or a
// stream's bytes do not decode.
void PhoneSim::ConnLoop(std::shared_ptr<Conn> c) {
  phoneproto::StreamDecoder stream;
  phoneproto::SerialDecoder serial;
  std::vector<uint8_t> buf(64 * 1024);
  while (true) {
    pollfd fds[2] = {{c->fd, POLLIN, 0}, {c->wake[0], POLLIN, 0}};
    // An interrupted poll leaves both revents at 0, so the tests below send the loop round again.
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    // Tested before the data, so that a closed link ends even if its peer keeps sending.
    if (fds[1].revents) break;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = read(c->fd, buf.data(), buf.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    if (c->serial) {
      bool ended = false;
      {
        std::lock_guard<std::mutex> g(lock_);
        // Read and cleared in one step under the lock, so the end of a call resets the decoder and
        // the line just once.
        ended = c->callEnded;
        c->callEnded = false;
      }
      // The call's last bytes are no text and no frame of what follows.
      if (ended) {
        // A fresh decoder forgets a frame half gathered from the bytes before.
        serial = phoneproto::SerialDecoder();
        c->atBuf.clear();
        std::lock_guard<std::mutex> g(lock_);
        c->partialLine.clear();
      }
      if (InCallData(c)) {
        OnCallData(c, buf.data(), static_cast<size_t>(n));
        continue;
      }
    }
    std::vector<phoneproto::Frame> frames;
    std::string text;
    if (c->serial) {
      serial.Feed(buf.data(), static_cast<size_t>(n), frames, text);
    } else if (!stream.Feed(buf.data(), static_cast<size_t>(n), frames)) {
      break;
    }
    for (char ch : text) {
      // Either character ends a line, and an empty line is skipped, so "ATI\r\n" is answered once.
      // With the editing character, "AX\bT\r" arrives as "AT". Beyond 1024 characters the rest of
      // a line is dropped until its end.
      if (ch == '\r' || ch == '\n') {
        if (!c->atBuf.empty()) OnAtLine(c, c->atBuf);
        c->atBuf.clear();
      } else if (ch == '\b') {
        // The command line's editing character deletes what came before it.
        if (!c->atBuf.empty()) c->atBuf.pop_back();
      } else if (c->atBuf.size() < 1024) {
        c->atBuf.push_back(ch);
      }
    }
    if (c->serial) {
      std::lock_guard<std::mutex> g(lock_);
      // A copy for WaitForPartialAtLine, which runs on other threads and reads it under lock_;
      // atBuf itself is used here without that lock.
      c->partialLine = c->atBuf;
      changed_.notify_all();
    }
    // While this is set, SendBytes collects replies instead of writing them. Three commands
    // arriving in one read are thus answered by one write, and Flush then adds 3 to the count of
    // replies.
    c->gathering = true;
    for (const auto& f : frames) OnFrame(c, f);
    c->gathering = false;
    Flush(c);
  }
  {
    // The write lock keeps another thread from being in the middle of a write while the descriptor
    // closes. Held or delayed replies may still own this connection; they find it closed and are
    // not sent.
    std::lock_guard<std::mutex> g(c->writeLock);
    c->closed = true;
    close(c->fd);
    if (c->keeper >= 0) close(c->keeper);
    for (int w : c->wake) close(w);
    c->fd = c->keeper = c->wake[0] = c->wake[1] = -1;
  }
  std::lock_guard<std::mutex> g(lock_);
  conns_.erase(std::remove(conns_.begin(), conns_.end(), c), conns_.end());
  changed_.notify_all();
}

std::vector<uint8_t> PhoneSim::Encode(const Conn& conn, const phoneproto::Frame& f) const {
  return conn.serial ? phoneproto::EncodeSerialFrame(f) : phoneproto::EncodeFrame(f);
}

namespace {

// Writes all of `size` bytes to a connection's descriptor; false when the
// peer went or took nothing for kWriteTimeoutMs.
bool WriteAllTo(int fd, bool serial, const uint8_t* data, size_t size) {
  size_t done = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  while (done < size) {
    // A peer that went away must not end this process with SIGPIPE.
    ssize_t n = serial ? write(fd, data + done, size - done) : send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // Only a full buffer or an interruption is worth another try; a write that returned 0 also
    // goes on to the wait.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Waits in slices of 50 ms, so the deadline is looked at again even if the peer never makes
    // room.
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 50);
  }
  return true;
}

}  // namespace

// Sends what SendBytes gathered as one piece. The bytes are discarded even when the write fails,
// and only written replies are counted. The write lock is let go before lock_ is taken, so a slow
// peer does not hold up the rest of the simulator.
void PhoneSim::Flush(const std::shared_ptr<Conn>& c) {
  size_t replies = 0;
  bool ok = false;
  {
    std::lock_guard<std::mutex> g(c->writeLock);
    if (c->gathered.empty()) return;
    ok = !c->closed && WriteAllTo(c->fd, c->serial, c->gathered.data(), c->gathered.size());
    replies = c->gatheredReplies;
    c->gathered.clear();
    c->gatheredReplies = 0;
  }
  std::lock_guard<std::mutex> g(lock_);
  if (ok) repliesSent_ += replies;
  changed_.notify_all();
}

bool PhoneSim::Write(const std::shared_ptr<Conn>& c, const std::vector<uint8_t>& bytes) {
  return WriteWhile(c, bytes, [] { return true; });
}

bool PhoneSim::WriteWhile(const std::shared_ptr<Conn>& c, const std::vector<uint8_t>& bytes,
                          const std::function<bool()>& holds) {
  // Gathered replies are older than these bytes and must reach the peer first.
  Flush(c);
  std::lock_guard<std::mutex> g(c->writeLock);
  // `holds` is asked last, with the write lock held, so it must not write to this connection
  // itself. A closed link is not asked about at all.
  if (c->closed || !holds()) return false;
  return WriteAllTo(c->fd, c->serial, bytes.data(), bytes.size());
}

// Decides when a reply leaves: kept until ReleaseHeld, queued for the timer, gathered for the
// current read, or written at once. Hold comes before delay, so a reply to a held id is not
// delayed as well.
void PhoneSim::SendBytes(const std::shared_ptr<Conn>& conn, uint16_t id, std::vector<uint8_t> bytes) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (held_.count(id)) {
      heldReplies_.emplace_back(conn, std::move(bytes));
      return;
    }
    auto d = delays_.find(id);
    if (d != delays_.end() && d->second > 0) {
      delayed_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(d->second), conn, std::move(bytes)});
      // The new reply may be due before the one the timer is waiting for.
      timerWake_.notify_all();
      return;
    }
    // Reached only by replies that are neither held nor delayed, so the noise waits for the first
    // one that goes out directly.
    if (!noise_.empty()) {
      bytes.insert(bytes.begin(), noise_.begin(), noise_.end());
      noise_.clear();
    }
  }
  if (conn->gathering) {
    // Written with the other replies to the same read, in order.
    std::lock_guard<std::mutex> g(conn->writeLock);
    if (conn->closed) return;
    conn->gathered.insert(conn->gathered.end(), bytes.begin(), bytes.end());
    ++conn->gatheredReplies;
    return;
  }
  bool ok = Write(conn, bytes);
  std::lock_guard<std::mutex> g(lock_);
  if (ok) ++repliesSent_;
  changed_.notify_all();
}

// Records the command and takes every decision in one hold of lock_, then acts with the lock free.
// The order of precedence is: drop the links, stay silent, refuse, canned reply, handler; an id
// with none of these is refused. A dropped or silenced command still counts as received and still
// uses up the refusal counts.
void PhoneSim::OnFrame(const std::shared_ptr<Conn>& conn, const phoneproto::Frame& f) {
  uint16_t id = f.header.id;
  Handler handler;
  std::optional<Reply> canned;
  bool silenced = false, refused = false, misshapen = false, drop = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    ++received_[id];
    lastCommand_[id] = f;
    if (keepCommands_) commands_[id].push_back(f);
    // Counts down per command: with nth 2 the first command leaves 1 and is answered, the second
    // reaches 0 and drops the links.
    if (auto d = dropOn_.find(id); d != dropOn_.end() && --d->second <= 0) {
      dropOn_.erase(d);
      drop = true;
    }
    if (auto h = holdOn_.find(id); h != holdOn_.end() && --h->second <= 0) {
      holdOn_.erase(h);
      // Done before the reply is made, so the reply to this very command is already kept by
      // SendBytes, as are the later ones until the hold is lifted.
      held_.insert(id);
    }
    auto h = handlers_.find(id);
    // Copied so that it runs without lock_: a handler may take long or call back into the
    // simulator, whose control methods take that lock.
    if (h != handlers_.end()) handler = h->second;
    auto c = canned_.find(id);
    if (c != canned_.end()) canned = c->second;
    silenced = silenced_.count(id) > 0;
    refused = TakeRefusal(id);
    auto shape = shapes_.find(id);
    misshapen = f.header.dest != BK_DEST_PHONE ||
                (shape != shapes_.end() && (f.header.kind != shape->second.first || f.header.cls != shape->second.second));
    changed_.notify_all();
  }
  // CloseConn flushes first, so commands answered earlier in the same read still get their
  // replies.
  if (drop) return DropLinks();
  if (silenced) return;
  if (misshapen) {
    modem_.Complain("command " + std::to_string(id) + ": kind " + std::to_string(f.header.kind) + ", destination " +
                    std::to_string(f.header.dest) + ", class " + std::to_string(f.header.cls));
    refused = true;
  }
  std::optional<Reply> reply;
  if (refused || f.version != model_.commandSet) {
    // A phone that does not speak the frame's command set, or will not do
    // what it asks, answers with the success flag clear.
    reply = Reply{0, {}};
  } else if (canned) {
    reply = canned;
  } else if (handler) {
    reply = handler(f);
  } else {
    reply = Reply{0, {}};
  }
  // A handler that returns nothing leaves the command unanswered, though it was counted above.
  if (!reply) return;
  phoneproto::Frame r;
  r.version = f.version;
  // The token goes back unchanged, and the header keeps the command's id, kind and class, so the
  // reply can be matched to its command.
  r.token = f.token;
  r.header = f.header;
  r.header.arg = 0;
  r.header.result = reply->result;
  r.payload = std::move(reply->payload);
  SendBytes(conn, id, Encode(*conn, r));
}

void PhoneSim::OnAtLine(const std::shared_ptr<Conn>& conn, const std::string& received) {
  // A modem's command line begins at its "AT": what came before it (a data
  // call's last bytes, line noise) is not part of it.
  std::string line = received;
  // For "~xAT+X" the line becomes "AT+X". Writing the bound as i + 1 < size also keeps a
  // one-character line from being read past its end. Without an "AT" the whole line goes to the
  // parser.
  for (size_t i = 0; i + 1 < received.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(received[i])) == 'A' &&
        std::toupper(static_cast<unsigned char>(received[i + 1])) == 'T') {
      line = received.substr(i);
      break;
    }
  std::string name, params;
  uint8_t form = 0;
  if (!phoneproto::ParseAtCommandLine(line, name, form, params)) return;  // noise
  const phoneproto::AtCommandDef* def = phoneproto::FindAtCommandByName(name);
  // Commands with unknown names share id 0, so the counts and controls for id 0 cover all of them
  // together.
  uint16_t id = def ? def->id : 0;
  bool silenced = false, refused = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    atLines_.push_back(line);
    ++received_[id];
    silenced = silenced_.count(id) > 0;
    refused = TakeRefusal(id);
    changed_.notify_all();
  }
  if (silenced) return;
  // A true result means the call code has dealt with the command and no other answer is due. A
  // refused command skips it and gets ERROR like any other.
  if (form == BK_AT_FORM_ACTION && !refused && OnCallCommand(conn, name)) return;
  std::string answer = refused ? std::string("\r\nERROR\r\n") : modem_.Answer(name, form, params);
  SendBytes(conn, id, std::vector<uint8_t>(answer.begin(), answer.end()));
}

// Sends delayed replies in the order they fall due, not the order they were queued: one delayed 50
// ms overtakes an earlier one delayed 200 ms, while equal times keep their queue order. Replies
// still waiting when the simulator stops are not sent.
void PhoneSim::TimerLoop() {
  std::unique_lock<std::mutex> g(lock_);
  while (!stopping_) {
    if (delayed_.empty()) {
      timerWake_.wait(g);
      continue;
    }
    auto next = std::min_element(delayed_.begin(), delayed_.end(),
                                 [](const Delayed& a, const Delayed& b) { return a.when < b.when; });
    if (std::chrono::steady_clock::now() < next->when) {
      // A copy: a reply delayed meanwhile may move the list's elements.
      const auto when = next->when;
      // May wake early for a sooner reply, so the loop picks the earliest again instead of sending
      // this one.
      timerWake_.wait_until(g, when);
      continue;
    }
    // Taken out of the list before the lock is released, because the iterator is good only while
    // no one else can change the list.
    Delayed d = std::move(*next);
    delayed_.erase(next);
    g.unlock();
    bool ok = Write(d.conn, d.bytes);
    g.lock();
    if (ok) ++repliesSent_;
    changed_.notify_all();
  }
}

// Goes to every link in that link's own framing. It bypasses SendBytes, so hold, delay and noise
// do not touch notices, and RepliesSent does not count them.
void PhoneSim::SendNotice(uint16_t id, const std::vector<uint8_t>& payload, uint8_t result) {
  phoneproto::Frame f;
  f.version = static_cast<uint8_t>(model_.commandSet);
  f.header.kind = BK_KIND_DIAG;
  f.header.dest = BK_DEST_PHONE;
  f.header.cls = BK_CLASS_COMMAND;
  f.header.id = id;
  f.header.result = result;
  f.payload = payload;
  std::vector<std::shared_ptr<Conn>> conns;
  {
    std::lock_guard<std::mutex> g(lock_);
    conns = conns_;
  }
  for (auto& c : conns) Write(c, Encode(*c, f));
}

void PhoneSim::SendNewMessageNotice(uint32_t memory, uint32_t wireKind, uint32_t boxId, uint32_t index,
                                    const std::string& subject, uint16_t errorCode) {
  msgwire::NewMessageNotice notice;
  notice.error = errorCode;
  notice.memory = memory;
  notice.kind = wireKind;
  notice.boxId = boxId;
  notice.index = index;
  notice.subject = phonewire::Terminated(subject, msgwire::NewMessageNotice::kSubjectBytes);
  SendNotice(BK_NOTICE_NEW_MESSAGE, msgwire::EncodePayload(notice), 1);
}

uint32_t PhoneSim::ReceiveSms(const std::string& address, const std::string& text) {
  constexpr uint32_t kPhoneMemory = 6;
  // Stored before it is announced, so a host that reads the message as soon as the notice arrives
  // finds it.
  SimMessage m = messages_.Receive(kPhoneMemory, address, text);
  SendNewMessageNotice(kPhoneMemory, m.kind, m.box, m.index);
  return m.index;
}

// Returns once the links are told to close; LinkCount falls only as each ConnLoop ends.
void PhoneSim::DropLinks() {
  std::vector<std::shared_ptr<Conn>> conns;
  {
    std::lock_guard<std::mutex> g(lock_);
    conns = conns_;
  }
  for (auto& c : conns) CloseConn(c);
}

void PhoneSim::DropLinksOnCommand(uint16_t id, int nth) {
  std::lock_guard<std::mutex> g(lock_);
  if (nth > 0) dropOn_[id] = nth;
  else dropOn_.erase(id);
}

// Applies to replies made from now on; those already queued keep their time.
void PhoneSim::SetReplyDelay(uint16_t id, int ms) {
  std::lock_guard<std::mutex> g(lock_);
  delays_[id] = ms;
}

void PhoneSim::Refuse(uint16_t id, bool on) {
  std::lock_guard<std::mutex> g(lock_);
  if (on) refused_.insert(id);
  else refused_.erase(id);
}

void PhoneSim::RefuseNext(uint16_t id, int count) {
  std::lock_guard<std::mutex> g(lock_);
  if (count > 0) refuseNext_[id] = count;
  else refuseNext_.erase(id);
}

void PhoneSim::RefuseOnCommand(uint16_t id, int nth) {
  std::lock_guard<std::mutex> g(lock_);
  if (nth > 0) refuseOn_[id] = nth;
  else refuseOn_.erase(id);
}

void PhoneSim::Silence(uint16_t id, bool on) {
  std::lock_guard<std::mutex> g(lock_);
  if (on) silenced_.insert(id);
  else silenced_.erase(id);
}

// Turning this off lets new replies through but does not send the ones already kept; that takes
// ReleaseHeld.
void PhoneSim::Hold(uint16_t id, bool on) {
  std::lock_guard<std::mutex> g(lock_);
  if (on) held_.insert(id);
  else held_.erase(id);
}

void PhoneSim::HoldOnCommand(uint16_t id, int nth) {
  std::lock_guard<std::mutex> g(lock_);
  if (nth > 0) holdOn_[id] = nth;
  else holdOn_.erase(id);
}

// Lifts every hold and takes the kept replies in one step, then writes them in the order they were
// made. They go straight to Write, so neither a delay nor pending noise applies. A countdown set
// by HoldOnCommand stays in force.
void PhoneSim::ReleaseHeld() {
  std::vector<std::pair<std::shared_ptr<Conn>, std::vector<uint8_t>>> held;
  {
    std::lock_guard<std::mutex> g(lock_);
    held.swap(heldReplies_);
    held_.clear();
  }
  for (auto& [conn, bytes] : held) {
    bool ok = Write(conn, bytes);
    std::lock_guard<std::mutex> g(lock_);
    if (ok) ++repliesSent_;
    changed_.notify_all();
  }
}

// Takes the handler's place for every later command of this id, until ClearBehaviour; a refusal
// still comes before it.
void PhoneSim::SetCannedReply(uint16_t id, Reply reply) {
  std::lock_guard<std::mutex> g(lock_);
  canned_[id] = std::move(reply);
}

void PhoneSim::InjectNoiseBeforeNextReply(std::vector<uint8_t> noise) {
  std::lock_guard<std::mutex> g(lock_);
  noise_ = std::move(noise);
}

// The setting lives in the store or file system concerned, so ClearBehaviour does not end it;
// calling this again with 0 does.
bool PhoneSim::PlayEndlessList(uint16_t id, size_t answers) {
  switch (id) {
    case BK_CMD_MSG_LIST:
      messages_.SetEndlessList(answers);
      return true;
    case recwire::kCmdList:
      records_.SetEndlessList(answers);
      return true;
    case BK_CMD_LOGIC_DIR:
      files_.SetSkipStorm(answers);
      return true;
    default:
      return false;
  }
}

// Resets the rules for commands to come. Replies already held or delayed stay queued, and
// handlers, shapes, counts and recorded commands are kept.
void PhoneSim::ClearBehaviour() {
  std::lock_guard<std::mutex> g(lock_);
  delays_.clear();
  refused_.clear();
  refuseNext_.clear();
  refuseOn_.clear();
  silenced_.clear();
  held_.clear();
  canned_.clear();
  noise_.clear();
  dropOn_.clear();
  holdOn_.clear();
}

size_t PhoneSim::CommandsReceived(uint16_t id) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = received_.find(id);
  return it == received_.end() ? 0 : it->second;
}

size_t PhoneSim::RepliesSent() const {
  std::lock_guard<std::mutex> g(lock_);
  return repliesSent_;
}

// `count` is the total since the simulator was made, not since this call: with two received,
// waiting for 3 needs one more. Returns false if the time runs out first.
bool PhoneSim::WaitForCommands(uint16_t id, size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
    auto it = received_.find(id);
    return it != received_.end() && it->second >= count;
  });
}

bool PhoneSim::WaitForReplies(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return repliesSent_ >= count; });
}

// Waits for at least this many links, so it cannot be used to wait for links to go.
bool PhoneSim::WaitForLinks(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return conns_.size() >= count; });
}

size_t PhoneSim::LinkCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return conns_.size();
}

std::optional<phoneproto::Frame> PhoneSim::LastCommand(uint16_t id) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = lastCommand_.find(id);
  if (it == lastCommand_.end()) return std::nullopt;
  return it->second;
}

std::vector<phoneproto::Frame> PhoneSim::Commands(uint16_t id) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = commands_.find(id);
  return it == commands_.end() ? std::vector<phoneproto::Frame>{} : it->second;
}

// Turning it off keeps the frames already stored, and LastCommand and the counts go on as before.
void PhoneSim::KeepCommands(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  keepCommands_ = on;
}

std::vector<std::string> PhoneSim::AtLines() const {
  std::lock_guard<std::mutex> g(lock_);
  return atLines_;
}

// Sees the line as it stood after a whole read, so text that arrived together with its line end is
// not found. Only serial links fill partialLine, and an empty `text` matches as soon as there is
// any link.
bool PhoneSim::WaitForPartialAtLine(const std::string& text, int timeoutMs) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
    return std::any_of(conns_.begin(), conns_.end(),
                       [&](const auto& c) { return c->partialLine.find(text) != std::string::npos; });
  });
}

}  // namespace phonesim
