#include "platform/jobrunner/DeviceChanges.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace jobrunner {

namespace {

// The kernel's device events, as a udev daemon receives them.
int OpenDeviceEvents() {
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) return -1;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = 1;  // the kernel's own events
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when one of the waiting events adds or removes a device that can be
// a phone (a USB device or interface, a serial port, a disk); drains them.
// A disk's media "change" events, which some drives send on a period, are
// not among them.
bool PhoneDeviceEvent(int fd) {
  bool relevant = false;
  char buffer[8192];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    bool addOrRemove = false, phoneKind = false;
    // "action@devpath\0KEY=value\0KEY=value\0..."
    for (size_t at = 0; at < static_cast<size_t>(n);) {
      const std::string_view field(buffer + at, strnlen(buffer + at, static_cast<size_t>(n) - at));
      if (field == "ACTION=add" || field == "ACTION=remove") addOrRemove = true;
      if (field == "SUBSYSTEM=usb" || field == "SUBSYSTEM=tty" || field == "SUBSYSTEM=block") phoneKind = true;
      at += field.size() + 1;
    }
    relevant = relevant || (addOrRemove && phoneKind);
  }
  return relevant;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool ReadExactly(int fd, char* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = recv(fd, out + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

void SetTimeouts(int fd, int ms) {
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace

int OpenAdbDeviceTrack(int port, int readTimeoutMs) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The request and its answer are short and local.
  SetTimeouts(fd, 2000);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string request = "host:track-devices";
  char length[5];
  std::snprintf(length, sizeof length, "%04zx", request.size());
  char status[4];
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      !SendAll(fd, length + request) || !ReadExactly(fd, status, 4) || std::memcmp(status, "OKAY", 4) != 0) {
    close(fd);
    return -1;
  }
  SetTimeouts(fd, readTimeoutMs);
  return fd;
}

// One list message of the server ("<4 hex digits><list>").
bool ReadAdbDeviceList(int fd, std::string* list) {
  char length[5] = {};
  if (!ReadExactly(fd, length, 4)) return false;
  char* end = nullptr;
  const unsigned long size = std::strtoul(length, &end, 16);
  if (end != length + 4 || size > (1u << 20)) return false;
  std::string text(size, '\0');
  if (size > 0 && !ReadExactly(fd, text.data(), size)) return false;
  if (list) *list = std::move(text);
  return true;
}

struct DeviceChanges::State {
  int port = 0;
  std::function<void()> changed;
  int events = -1;
  int wake = -1;  // eventfd: 1 rearm, a large value stop
  std::atomic<bool> stop{false};
  std::thread thread;

  void Run() {
    int adb = OpenAdbDeviceTrack(port, 2000);
    while (!stop) {
      pollfd fds[3] = {{wake, POLLIN, 0}, {events, POLLIN, 0}, {adb, POLLIN, 0}};
      if (poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[0].revents & POLLIN) {
        uint64_t value = 0;
        if (read(wake, &value, sizeof value) < 0) value = 0;
        if (stop) break;
        if (adb < 0) adb = OpenAdbDeviceTrack(port, 2000);
      }
      bool tell = false;
      if (events >= 0 && (fds[1].revents & POLLIN)) {
        tell = PhoneDeviceEvent(events);
        // A device came or went: the adb server may have come with it.
        if (tell && adb < 0) adb = OpenAdbDeviceTrack(port, 2000);
      }
      if (adb >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
        // A list, or the server's end, which takes its devices with it.
        if (!ReadAdbDeviceList(adb, nullptr)) {
          close(adb);
          adb = -1;
        }
        tell = true;
      }
      if (tell && !stop) changed();
    }
    if (adb >= 0) close(adb);
  }
};

DeviceChanges::DeviceChanges(int adbServerPort, std::function<void()> changed) : state_(std::make_unique<State>()) {
  state_->port = adbServerPort;
  state_->changed = std::move(changed);
  state_->events = OpenDeviceEvents();
  state_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state_->wake >= 0) state_->thread = std::thread([s = state_.get()] { s->Run(); });
}

DeviceChanges::~DeviceChanges() {
  state_->stop = true;
  if (state_->wake >= 0) {
    const uint64_t one = 1;
    if (write(state_->wake, &one, sizeof one) < 0) {
    }
  }
  if (state_->thread.joinable()) state_->thread.join();
  if (state_->events >= 0) close(state_->events);
  if (state_->wake >= 0) close(state_->wake);
}

bool DeviceChanges::Watching() const { return state_->wake >= 0 && state_->events >= 0; }

void DeviceChanges::Rearm() {
  if (state_->wake < 0) return;
  const uint64_t one = 1;
  if (write(state_->wake, &one, sizeof one) < 0) {
  }
}

}  // namespace jobrunner
