/*
 * Opens a serial port or a socket, writes commands to it and turns the bytes that come back into
 * reply records. Both openers set up the descriptor completely before Start launches the reader
 * thread, which runs Run until a stop or a loss. Senders work on their own threads and meet in
 * WriteAll under writeLock_, while the state of the one waiting AT command is shared between
 * SendAt and OnText under atLock_. Replies leave through the shared Delivery. The descriptor is
 * closed in the destructor, not in Stop, so it stays valid while somebody still holds the link.
 */
#include "platform/jobrunner/Link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

namespace jobrunner {

namespace {

constexpr int kWriteTimeoutMs = 5000;
// The speed of every serial link.
constexpr speed_t kSerialSpeed = B115200;

// Reads exactly `size` bytes from a non-blocking socket before `deadline`.
bool ReadExactly(int fd, uint8_t* out, size_t size, std::chrono::steady_clock::time_point deadline) {
  // The result of poll is not looked at: after a timeout the next recv reports EAGAIN and the
  // check of the time left ends the loop. An orderly close by the peer (0 bytes) fails at once.
  size_t done = 0;
  while (done < size) {
    ssize_t n = recv(fd, out + done, size - done, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
  return true;
}

// Waits for the phone-side server's first frame. Exactly its bytes are read,
// so whatever the server sends after it stays for the reader.
bool AwaitServerHello(int fd, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  uint8_t bytes[phoneproto::kLengthFieldSize + phoneproto::kFrameHeaderSize];
  if (!ReadExactly(fd, bytes, sizeof bytes, deadline)) return false;
  // Little-endian: the bytes 02 01 00 00 give 0x0102 = 258. The top byte is widened to unsigned
  // first, since shifting it as an int could reach the sign bit.
  uint32_t len = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  // A hello has no payload, so any other length is refused before the body is parsed, and the
  // fixed buffer is enough.
  if (len != phoneproto::kFrameHeaderSize) return false;
  auto f = phoneproto::ParseFrameBody(bytes + phoneproto::kLengthFieldSize, len);
  return f && phoneproto::IsServerHello(*f);
}

}  // namespace

void FrameToReply(const phoneproto::Frame& frame, _BK_RES_T& reply, size_t dirty) {
  // Clears only the fields ahead of the payload; the payload area is dealt with at the end, so
  // that a short frame does not cost a clearing of the whole record.
  std::memset(&reply, 0, offsetof(_BK_RES_T, byData));
  const auto& h = frame.header;
  reply.uKind = h.kind;
  reply.byDest = h.dest;
  reply.byClass = h.cls;
  reply.uCmdId = h.id;
  reply.byInfo = h.arg;
  reply.byResult = h.result;
  reply.byReserved[0] = h.reserved10;
  reply.byReserved[1] = h.reserved11;
  reply.uToken = frame.token;
  // The count says what the record holds: a phone's count above the payload
  // area (a notice of 65,535 bytes) never reaches a callback.
  size_t n = std::min({frame.payload.size(), static_cast<size_t>(h.payloadLength), BK_RES_DATA_MAX});
  reply.uDataLen = static_cast<uint16_t>(n);
  if (n) std::memcpy(reply.byData, frame.payload.data(), n);
  dirty = std::min(dirty, BK_RES_DATA_MAX);
  // Wipes what an earlier, longer frame left behind. With 100 bytes from the last frame and 30
  // now, bytes 30 to 99 are zeroed; with 30 before and 100 now, nothing is left to wipe. Too small
  // a value for dirty would let old bytes show after the payload.
  if (n < dirty) std::memset(reply.byData + n, 0, dirty - n);
}

phoneproto::Frame CommandToFrame(const _BK_CMD_T& cmd, uint8_t version) {
  phoneproto::Frame f;
  f.version = version;
  f.token = cmd.uToken;
  f.header.kind = cmd.uKind;
  f.header.dest = cmd.byDest;
  f.header.cls = cmd.byClass;
  f.header.id = cmd.uCmdId;
  f.header.arg = cmd.byArg;
  f.header.payloadLength = cmd.uDataLen;
  size_t n = std::min<size_t>(cmd.uDataLen, BK_CMD_DATA_MAX);
  f.payload.assign(cmd.byData, cmd.byData + n);
  return f;
}

std::string SerialPortPath(const std::string& name) {
  // An embedded zero is refused because open would see the path only up to it, and so a different
  // name from the one checked here.
  if (name.empty() || name.find("..") != std::string::npos || name.find('\0') != std::string::npos) return {};
  std::string path = name[0] == '/' ? name : "/dev/" + name;
  // "/tmp/x" fails the prefix test, and "/dev/" alone fails the length test, as it names no port.
  if (path.rfind("/dev/", 0) != 0 || path.size() <= 5) return {};
  return path;
}

Link::Link(int fd, bool serial, std::shared_ptr<Delivery> delivery)
    : fd_(fd), serial_(serial), delivery_(std::move(delivery)) {}

Link::~Link() {
  stopping_ = true;
  if (reader_.joinable()) {
    // The thread's own reference may be the last one, and then this destructor runs on the reader
    // thread, which cannot join itself. Destroying a thread object that is still joinable would
    // end the process, hence the detach.
    if (reader_.get_id() == std::this_thread::get_id()) reader_.detach();
    else reader_.join();
  }
  if (fd_ >= 0) close(fd_);
  for (int w : wake_)
    if (w >= 0) close(w);
}

std::shared_ptr<Link> Link::OpenSerial(const std::string& path, std::shared_ptr<Delivery> delivery) {
  // O_NONBLOCK keeps the open from waiting for a carrier and lets WriteAll keep its deadline;
  // O_NOCTTY keeps the port from becoming the process's controlling terminal.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios tio{};
  if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
    close(fd);
    return nullptr;
  }
  cfmakeraw(&tio);
  // CLOCAL ignores the modem's carrier line, and CREAD enables the receiver.
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, kSerialSpeed);
  cfsetospeed(&tio, kSerialSpeed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    close(fd);
    return nullptr;
  }
  // What the port held before we opened it belongs to nobody.
  tcflush(fd, TCIOFLUSH);
  // The shared_ptr must exist before Start, which calls shared_from_this.
  std::shared_ptr<Link> link(new Link(fd, true, std::move(delivery)));
  link->Start();
  return link->wake_[0] >= 0 ? link : nullptr;
}

std::shared_ptr<Link> Link::OpenSocket(const std::string& host, uint16_t port, int timeoutMs,
                                       std::shared_ptr<Delivery> delivery) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) return nullptr;
  int fd = -1;
  // The addresses are tried in order until one connects. Each gets the full timeoutMs, so a host
  // with several addresses can take a multiple of it.
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (s < 0) continue;
    int rc = connect(s, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{s, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      // A socket becomes writable when the connection fails as well as when it succeeds; only
      // SO_ERROR tells the two apart.
      if (poll(&p, 1, timeoutMs) == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) rc = 0;
    }
    if (rc == 0) fd = s;
    else close(s);
  }
  freeaddrinfo(list);
  if (fd < 0) return nullptr;
  // Done before the reader thread exists, so the two never compete for the same bytes.
  if (!AwaitServerHello(fd, timeoutMs)) {
    close(fd);
    return nullptr;
  }
  // Small command frames go out at once instead of being held back to be joined with later ones.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::shared_ptr<Link> link(new Link(fd, false, std::move(delivery)));
  link->Start();
  return link->wake_[0] >= 0 ? link : nullptr;
}

void Link::Start() {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_[0] = wake_[1] = -1;
    return;
  }
  // The thread keeps the link alive until it has ended.
  try {
    reader_ = std::thread([self = shared_from_this()] { self->Run(); });
  } catch (const std::system_error&) {
    // No thread, no link: the caller sees the open fail.
    close(wake_[0]);
    close(wake_[1]);
    // The -1 tells the openers that the start failed, and keeps the destructor from closing these
    // descriptors a second time.
    wake_[0] = wake_[1] = -1;
  }
}

void Link::Stop() {
  // Only the first call does the work; a later one returns at once, even if the reader has not
  // ended yet.
  if (stopping_.exchange(true)) return;
  // The reader polls without a time limit, so on a serial link this byte is what wakes it when the
  // line is quiet.
  if (wake_[1] >= 0) {
    char c = 1;
    (void)!write(wake_[1], &c, 1);
  }
  if (!serial_) shutdown(fd_, SHUT_RDWR);
  if (reader_.joinable()) {
    if (reader_.get_id() == std::this_thread::get_id()) reader_.detach();
    else reader_.join();
  }
}

JR_RESULT Link::WriteAll(const uint8_t* data, size_t size) {
  // Held for the whole buffer, so frames from two senders cannot mix on the line. The deadline too
  // covers the whole buffer, not each partial write.
  std::lock_guard<std::mutex> g(writeLock_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  size_t done = 0;
  while (done < size) {
    if (stopping_ || lost_) return JR_ERR_NOT_OPEN;
    // A phone-side server that went away must not end the process with SIGPIPE.
    ssize_t n = serial_ ? write(fd_, data + done, size - done) : send(fd_, data + done, size - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return JR_ERR_IO;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return JR_ERR_IO;
    pollfd p{fd_, POLLOUT, 0};
    // Waits in slices of at most 200 ms, so that a stop or a lost link is noticed long before the
    // five seconds are over.
    poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 200)));
  }
  return JR_OK;
}

JR_RESULT Link::SendFrame(const phoneproto::Frame& frame) {
  std::vector<uint8_t> bytes = serial_ ? phoneproto::EncodeSerialFrame(frame) : phoneproto::EncodeFrame(frame);
  return WriteAll(bytes.data(), bytes.size());
}

JR_RESULT Link::SendFrames(const std::vector<phoneproto::Frame>& frames) {
  // Everything is joined first so that it goes through one WriteAll, and no other sender's frame
  // can fall between these.
  std::vector<uint8_t> bytes;
  for (const auto& f : frames) {
    std::vector<uint8_t> one = serial_ ? phoneproto::EncodeSerialFrame(f) : phoneproto::EncodeFrame(f);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return WriteAll(bytes.data(), bytes.size());
}

JR_RESULT Link::SendAt(const std::string& line, const phoneproto::RecordHeader& header, uint64_t token) {
  if (!serial_) return JR_ERR_NOT_OPEN;
  {
    // Registered before the line is written, because the answer can reach the reader thread before
    // WriteAll returns. The fresh AtAnswer also drops any partial text of an earlier command.
    std::lock_guard<std::mutex> g(atLock_);
    atPending_ = true;
    atToken_ = token;
    atHeader_ = header;
    atAnswer_ = phoneproto::AtAnswer(line);
  }
  const std::string text = phoneproto::AtLineText(header.id, line);
  JR_RESULT rc = WriteAll(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (rc != JR_OK) {
    std::lock_guard<std::mutex> g(atLock_);
    // Another SendAt may have taken the slot meanwhile; its command must stay pending, so only the
    // one with this token is withdrawn.
    if (atToken_ == token) atPending_ = false;
  }
  return rc;
}

JR_RESULT Link::SetDtr(bool up) {
  if (!serial_) return JR_ERR_NOT_OPEN;
  // Never between the bytes of a write.
  std::lock_guard<std::mutex> g(writeLock_);
  if (stopping_ || lost_) return JR_ERR_NOT_OPEN;
  // The current settings are read back so that only the speed changes and raw mode stays. Speed B0
  // makes the terminal driver drop the modem control lines.
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return JR_ERR_IO;
  const speed_t speed = up ? kSerialSpeed : B0;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  return tcsetattr(fd_, TCSANOW, &tio) == 0 ? JR_OK : JR_ERR_IO;
}

void Link::OnText(const std::string& text) {
  // Built under atLock_ but delivered after its release: a response function may send the next AT
  // command, and SendAt takes the same lock.
  std::unique_ptr<_BK_RES_T> reply;
  {
    std::lock_guard<std::mutex> g(atLock_);
    // Text while no AT command waits is line noise.
    if (!atPending_ || !atAnswer_.Feed(text)) return;
    atPending_ = false;
    uint8_t success = 0;
    std::string payload;
    phoneproto::InterpretAtAnswer(atHeader_.id, atAnswer_, success, payload);
    phoneproto::Frame f;
    f.token = atToken_;
    // The reply repeats the command's kind, class and id, so that it looks like the reply to a
    // frame; the argument is cleared and the result filled in.
    f.header = atHeader_;
    f.header.arg = 0;
    f.header.result = success;
    f.header.payloadLength = static_cast<uint16_t>(std::min(payload.size(), phoneproto::kMaxPayload));
    f.payload.assign(payload.begin(), payload.begin() + f.header.payloadLength);
    reply = std::make_unique<_BK_RES_T>();
    FrameToReply(f, *reply);
  }
  delivery_->Deliver(*reply);
}

void Link::Run() {
  auto reply = std::make_unique<_BK_RES_T>();  // zeroed
  size_t dirty = 0;  // payload bytes of the record that may not be zero
  phoneproto::StreamDecoder stream;
  phoneproto::SerialDecoder serial;
  std::vector<uint8_t> buf(64 * 1024);
  bool lost = false;
  while (!stopping_) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int rc = poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      lost = true;
      break;
    }
    if (stopping_ || (fds[1].revents & POLLIN)) break;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    // Also reached on a hang-up or error: data still buffered is read first, and the end shows as
    // a read of 0 bytes or a failure.
    ssize_t n = read(fd_, buf.data(), buf.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      lost = true;
      break;
    }
    std::vector<phoneproto::Frame> frames;
    std::string text;
    if (serial_) {
      serial.Feed(buf.data(), static_cast<size_t>(n), frames, text);
    } else if (!stream.Feed(buf.data(), static_cast<size_t>(n), frames)) {
      lost = true;  // a broken stream cannot be resynchronised
    }
    // The senders waiting for these records are woken once they are all
    // handed over, not at each: a sender woken at the first would take the
    // processor from this thread for each record that follows.
    delivery_->Burst(false);
    if (!text.empty()) OnText(text);
    for (const auto& f : frames) {
      // A response function may stop the link in the middle of a batch; the remaining frames are
      // dropped, but the closing Burst still runs.
      if (stopping_) break;
      FrameToReply(f, *reply, dirty);
      dirty = reply->uDataLen;
      delivery_->Deliver(*reply);
    }
    delivery_->Burst(true);
    // Checked only here, so frames decoded before the stream broke are still delivered ahead of
    // the link-closed notice.
    if (lost) break;
  }
  if (lost && !stopping_) {
    // Set before the notice goes out, so a sender that reacts to it gets JR_ERR_NOT_OPEN instead
    // of writing to a dead link.
    lost_ = true;
    // The whole record this time, as the payload may still hold the last frame; the zero token
    // marks it as a notice.
    std::memset(reply.get(), 0, sizeof(_BK_RES_T));
    reply->uKind = BK_KIND_DIAG;
    reply->byDest = BK_DEST_PHONE;
    reply->byClass = BK_CLASS_COMMAND;
    reply->uCmdId = BK_NOTICE_LINK_CLOSED;
    reply->byInfo = BK_INFO_LINK_LOST;
    reply->byResult = 1;
    delivery_->Deliver(*reply);
  }
}

}  // namespace jobrunner
