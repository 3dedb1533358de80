// StartHelper: the launcher the options window starts with the desktop. It
// stays running and starts the suite of its own program folder once each
// time a phone appears on the suite's adb server (the port of [ADB_SECTION]
// ADB_SERVER_PORT in the folder's "App.Config.ini"), unless the suite runs
// already. It follows the server's own list of devices
// ("host:track-devices"), so it waits on the server and polls nothing while
// the server is up; while no server answers, it starts one as the suite
// does, at growing intervals. One launcher per program folder: a second
// one ends at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRunner.h"

namespace {

constexpr int kStartServerTimeoutMs = 20000;

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, std::string& into, size_t size) {
  into.resize(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::recv(fd, into.data() + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// A connection to the adb server that has asked for its device list; -1
// when no server answers.
int TrackDevices(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string status;
  const std::string request = "host:track-devices";
  char length[8];
  std::snprintf(length, sizeof length, "%04zx", request.size());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !SendAll(fd, length + request) ||
      !ReadAll(fd, status, 4) || status != "OKAY") {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The next device list the server sends: the serials of the devices ready
// for use ("device"). False when the connection ended or sent garbage.
bool NextDeviceList(int fd, std::set<std::string>& ready) {
  std::string length, list;
  if (!ReadAll(fd, length, 4)) return false;
  size_t size = 0;
  for (char c : length) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    size = size * 16 + static_cast<size_t>(digit);
  }
  if (!ReadAll(fd, list, size)) return false;
  ready.clear();
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos && line.substr(tab + 1) == "device") ready.insert(line.substr(0, tab));
  }
  return true;
}

}  // namespace

int main() {
  const std::string folder = velmar::ProgramFolder();
  const std::u16string name = velmar::Utf8ToUtf16("VelmarStartHelper " + folder);
  HANDLE single = CreateMutexW(nullptr, TRUE, name.c_str());
  if (!single || GetLastError() == ERROR_ALREADY_EXISTS) return 0;

  const std::string suite = folder + "/Velmar";
  const jobrunner::AdbSettings adb = jobrunner::ReadAdbSettings();
  // Phones seen ready before: one that stays is no new phone, also across a
  // restart of the server.
  std::set<std::string> known;
  int waitSeconds = 1;
  for (;;) {
    const int fd = TrackDevices(adb.serverPort);
    if (fd < 0) {
      jobrunner::RunAdb(adb, {}, {"start-server"}, kStartServerTimeoutMs);
      ::sleep(static_cast<unsigned>(waitSeconds));
      waitSeconds = std::min(waitSeconds * 2, 60);
      continue;
    }
    waitSeconds = 1;
    std::set<std::string> ready;
    while (NextDeviceList(fd, ready)) {
      // A phone already there when the launcher starts counts as new: the
      // user logged in with it connected.
      bool appeared = false;
      for (const std::string& serial : ready) appeared = appeared || !known.count(serial);
      known = ready;
      if (appeared && velmar::launch::ProcessesRunning(suite).empty()) velmar::launch::Start({suite}, folder);
    }
    ::close(fd);
  }
}
