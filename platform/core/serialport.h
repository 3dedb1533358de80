#pragma once
// A serial port (a terminal device: a USB serial port, a pseudo-terminal) in
// raw mode: the platform's side of a COM port. Reads take only what is there;
// writes wait for the device with a time-out; the input count and the
// flushing of either queue are the terminal's own.
#include <cstddef>
#include <string>

namespace velmar {

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { Close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens `path` for reading and writing, exclusively, in raw mode with the
  // speed, data bits (5 to 8) and stop bits (1 or 2), no parity. False when
  // it cannot be opened or set.
  bool Open(const std::string& path, int baud, int dataBits, int stopBits);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes waiting to be read; 0 when closed.
  int InQueue() const;
  // Up to `size` bytes of what waits now (no wait); 0 when none or closed.
  int Read(unsigned char* buffer, int size);
  // Writes all of `data` within `timeoutMs`; the bytes written (fewer when
  // the device took no more in time or failed).
  int Write(const unsigned char* data, int size, int timeoutMs);
  // Drops what waits in the input queue, the output queue, or both.
  void FlushInput();
  void FlushOutput();

 private:
  int fd_ = -1;
};

// A serial port's device node, held from now on without opening the device:
// whether the port went away since (the phone unplugged, or the link that
// carried its port closed): its node removed, or another in its place (a
// pseudo-terminal's number taken again). Holding it keeps its node from
// being given to another file meanwhile.
class SerialPortNode {
 public:
  explicit SerialPortNode(const std::string& path);
  ~SerialPortNode();
  SerialPortNode(const SerialPortNode&) = delete;
  SerialPortNode& operator=(const SerialPortNode&) = delete;
  // False while the path names the node held, and for a node that could not
  // be held.
  bool Gone() const;

 private:
  std::string path_;
  int node_ = -1;
};

}  // namespace velmar
