// StartHelper: the launcher the options window starts with the desktop. It
// stays running and starts the suite of its own program folder once each
// time a phone appears on the suite's adb server (the port of [ADB_SECTION]
// ADB_SERVER_PORT in the folder's "App.Config.ini"), unless the suite runs
// already. It follows the server's own list of devices
// ("host:track-devices"), so it waits on the server and polls nothing while
// the server is up; while no server answers, it starts one as the suite
// does, at growing intervals. One launcher per program folder: a second
// one ends at once.
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRunner.h"
#include "platform/jobrunner/DeviceChanges.h"

namespace {

constexpr int kStartServerTimeoutMs = 20000;

// The next device list of the server: the serials of the devices ready for
// use ("device"). False when the connection ended or sent garbage.
bool NextDeviceList(int fd, std::set<std::string>& ready) {
  std::string list;
  if (!jobrunner::ReadAdbDeviceList(fd, &list)) return false;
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
    const int fd = jobrunner::OpenAdbDeviceTrack(adb.serverPort, 0);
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
