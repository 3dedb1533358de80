#pragma once
// Tells when the phones the machine offers may have changed, without
// looking again and again: the kernel's device events (a USB device, a
// serial port or a disk added or removed) and the device list of the adb
// server on 127.0.0.1, which the server sends over one connection each time
// it changes. Whoever is told looks again itself.
//
// No adb server is started here: while none answers, adb's own changes
// (a phone reached over the network) are seen from the next device event or
// the next `Rearm`, which connects to the server again.
#include <functional>
#include <memory>
#include <string>

namespace jobrunner {

// A connection to the adb server on 127.0.0.1:`port` that has asked for its
// device list, which the server sends at once and again on every change; -1
// when no server takes it. The request is awaited for up to two seconds;
// later reads wait up to `readTimeoutMs` (0: for ever).
int OpenAdbDeviceTrack(int port, int readTimeoutMs);
// The next device list of such a connection ("serial<TAB>state" lines);
// false when the connection has ended or sent something else.
bool ReadAdbDeviceList(int fd, std::string* list);

class DeviceChanges {
 public:
  // `changed` runs on the watch's own thread. The first list the adb server
  // sends after each connection counts as a change (what changed while no
  // connection was open is not lost).
  DeviceChanges(int adbServerPort, std::function<void()> changed);
  // Joins the watch's thread: `changed` does not run once it has returned.
  ~DeviceChanges();
  DeviceChanges(const DeviceChanges&) = delete;
  DeviceChanges& operator=(const DeviceChanges&) = delete;

  // False when neither source can be watched (the caller must look by
  // itself).
  bool Watching() const;
  // Connects to the adb server again when no connection is open (after the
  // caller started one, or looked and found one).
  void Rearm();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace jobrunner
