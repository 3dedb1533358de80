/*
 * Drives a terminal device through one non-blocking descriptor, where -1 means closed. Open stores
 * the descriptor only once the exclusive hold and the raw settings have succeeded; the other port
 * calls test it first, so on a closed port they do nothing and any count they return is 0. The
 * node class keeps a path-only descriptor and compares it with what the path names now.
 */
#include "platform/core/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace velmar {

namespace {

// Any rate not listed, 115200 among them, is set as 115200 without an error.
speed_t Speed(int baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B115200;
  }
}

}  // namespace

bool SerialPort::Open(const std::string& path, int baud, int dataBits, int stopBits) {
  // A port already open keeps its device and settings; the arguments take effect only after Close.
  if (fd_ >= 0) return true;
  if (dataBits < 5 || dataBits > 8 || (stopBits != 1 && stopBits != 2)) return false;
  // O_NONBLOCK lets Read return at once and gives Write its EAGAIN; O_NOCTTY keeps the device from
  // becoming the controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios tio{};
  // Not shared: a second opener is refused while this one holds it.
  bool ok = isatty(fd) && ioctl(fd, TIOCEXCL) == 0 && tcgetattr(fd, &tio) == 0;
  if (ok) {
    cfmakeraw(&tio);
    // cfmakeraw sets CS8 and the size codes share bits, so CSIZE is cleared before a smaller size
    // is or-ed in.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB);
    tio.c_cflag |= CLOCAL | CREAD | (dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8);
    if (stopBits == 2) tio.c_cflag |= CSTOPB;
    cfsetispeed(&tio, Speed(baud));
    cfsetospeed(&tio, Speed(baud));
    ok = tcsetattr(fd, TCSANOW, &tio) == 0;
  }
  if (!ok) {
    close(fd);
    return false;
  }
  fd_ = fd;
  tcflush(fd_, TCIOFLUSH);
  return true;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  // Output still queued is dropped here, not sent.
  tcflush(fd_, TCIOFLUSH);
  // The terminal may outlive this opener (a pseudo-terminal held by its
  // other side): the next opener is let in again.
  ioctl(fd_, TIOCNXCL);
  close(fd_);
  fd_ = -1;
}

int SerialPort::InQueue() const {
  int n = 0;
  if (fd_ < 0 || ioctl(fd_, FIONREAD, &n) != 0) return 0;
  return n;
}

int SerialPort::Read(unsigned char* buffer, int size) {
  if (fd_ < 0 || !buffer || size <= 0) return 0;
  const ssize_t n = read(fd_, buffer, static_cast<size_t>(size));
  return n > 0 ? static_cast<int>(n) : 0;
}

int SerialPort::Write(const unsigned char* data, int size, int timeoutMs) {
  if (fd_ < 0 || !data || size <= 0) return 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int written = 0;
  while (written < size) {
    const ssize_t n = write(fd_, data + written, static_cast<size_t>(size - written));
    if (n > 0) {
      written += static_cast<int>(n);
      continue;
    }
    // The deadline counts only once the device takes nothing, so a time-out of 0 still gets one
    // attempt. With 60 of 100 bytes taken, the next pass offers 40 from offset 60.
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
  }
  return written;
}

void SerialPort::FlushInput() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void SerialPort::FlushOutput() {
  if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

SerialPortNode::SerialPortNode(const std::string& path)
    : path_(path), node_(open(path.c_str(), O_PATH | O_CLOEXEC)) {}

SerialPortNode::~SerialPortNode() {
  if (node_ >= 0) close(node_);
}

bool SerialPortNode::Gone() const {
  struct stat held {}, now {};
  if (node_ < 0 || fstat(node_, &held) != 0) return false;
  if (held.st_nlink == 0 || stat(path_.c_str(), &now) != 0) return true;
  // Inode numbers are unique only within one file system, so the device is compared too.
  return now.st_dev != held.st_dev || now.st_ino != held.st_ino;
}

}  // namespace velmar
