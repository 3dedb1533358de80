#pragma once
// The device side of the adb transport on a loopback TCP port, so that the
// real adb client reaches the simulated phone with
// "adb -P <server port> connect 127.0.0.1:<port>".
//
// Messages: a 24-byte header of six little-endian 32-bit words (command,
// arg0, arg1, payload length, payload checksum, command ^ 0xffffffff) and the
// payload. The device answers the host's CNXN with its own (protocol version
// 0x01000001, so checksums are neither needed nor checked, unless the host
// speaks an older version), without AUTH, with the banner
// "device::ro.product.name=..;ro.product.model=..;ro.product.device=..;"
// and no features: the client then uses the legacy shell and sync services.
// Streams: OPEN / OKAY / WRTE / CLSE, one WRTE in flight per direction until
// the other side's OKAY.
//
// Services:
//   shell:<command>   the phone's shell (PhoneShell); its output, then CLSE
//   sync:             STAT, LIST, RECV, SEND (with DATA and DONE), QUIT
//   tcp:14913         a stream to the simulator's phone-side server (the
//                     command frames of docs/phone-protocol.md), while the
//                     suite's application has it running (PcSuiteServer)
// Anything else is refused with CLSE.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/phonesim/PhoneShell.h"
#include "tools/phonesim/PhoneState.h"

namespace phonesim {

class AdbDevice {
 public:
  // `attachServer` serves the phone-side server on a connected stream; it
  // takes the descriptor in every case, and answers false when it cannot.
  AdbDevice(const PhoneModel& model, std::function<bool(int fd)> attachServer);
  ~AdbDevice();
  AdbDevice(const AdbDevice&) = delete;
  AdbDevice& operator=(const AdbDevice&) = delete;

  // Listens on 127.0.0.1:port (0 picks one); the port, or -1.
  int Listen(uint16_t port = 0);
  void Stop();

  PhoneState& State() { return state_; }
  // Leaves the host's CNXN unanswered, so the host never sees the phone
  // come online.
  void SetSilent(bool on) { silent_ = on; }
  // Shell command lines received, in order.
  std::vector<std::string> ShellCommands() const;
  size_t Connections() const;

 private:
  struct Conn;
  bool Take(int fd);
  void Serve(std::shared_ptr<Conn> conn);

  PhoneState state_;
  std::function<bool(int)> attachServer_;
  std::atomic<bool> silent_{false};
  mutable std::mutex lock_;
  bool stopping_ = false;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<Conn>> conns_;
  std::vector<std::string> shellCommands_;
};

}  // namespace phonesim
