#pragma once
// A mock Bluetooth daemon on a private system bus for the tests
// (bluezmock.py beside this file: dbus-daemon and python-dbusmock). While
// the object lives, DBUS_SYSTEM_BUS_ADDRESS of this process names its bus,
// so the Bluetooth library finds the mock and never the machine's daemon.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace velmar::test {
class ScopedEnv;

class BluezMock {
 public:
  BluezMock();
  ~BluezMock();
  BluezMock(const BluezMock&) = delete;
  BluezMock& operator=(const BluezMock&) = delete;

  // False when the mock could not start (its packages are missing, its bus
  // did not come up): a test asserts it. Commands to a mock that has ended
  // give false.
  bool up() const { return up_; }
  const std::string& address() const { return address_; }

  bool AddAdapter(const std::string& name = "hci0");
  bool RemoveAdapter(const std::string& name = "hci0");
  // A visible device: its class of device and the code it pairs with.
  bool AddDevice(const std::string& address, const std::string& name, uint32_t classOfDevice = 0x5a020c,
                 const std::string& code = "0000", const std::string& adapter = "hci0");
  // One line of bluezmock.py's commands; true when it answered "ok".
  bool Command(const std::string& line);

 private:
  bool ReadLine(std::string& line);
  bool Send(const std::string& text);
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
  std::string address_;
  bool up_ = false;
  std::unique_ptr<ScopedEnv> env_;
};

}  // namespace velmar::test
