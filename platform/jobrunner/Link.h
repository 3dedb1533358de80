#pragma once
// One open link of a command-channel object: a serial port (byte-stuffed
// frames and AT text) or a socket (length-prefixed frames), with the reader
// thread that turns what arrives into reply records.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/jobrunner/BkRecords.h"
#include "platform/jobrunner/CTMTxRxProcess.h"
#include "platform/jobrunner/PhoneProtocol.h"

namespace jobrunner {

// Where replies go; shared with the threads that may outlive a stop.
struct Delivery {
  std::atomic<BI_RES_PROC_CALLBACK> callback{nullptr};
  std::atomic<BI_RES_BURST_CALLBACK> burst{nullptr};
  std::atomic<bool> silenced{false};
  void Deliver(const _BK_RES_T& record) const {
    if (silenced.load()) return;
    if (auto cb = callback.load()) cb(&record);
  }
  // Brackets the records of one read; every begin is followed by its end
  // on the same thread.
  void Burst(bool ended) const {
    if (auto cb = burst.load()) cb(ended);
  }
};

// Fills a reply or notice record from a frame. The payload area holds at most
// BK_RES_DATA_MAX bytes, and uDataLen counts what it holds; the bytes after
// it are zero. `dirty`: how much of the payload area may hold bytes other
// than zero before the call (a record reused frame after frame).
void FrameToReply(const phoneproto::Frame& frame, _BK_RES_T& reply, size_t dirty = BK_RES_DATA_MAX);
phoneproto::Frame CommandToFrame(const _BK_CMD_T& cmd, uint8_t version);

// Serial port names are confined to /dev: "ttyUSB0" means "/dev/ttyUSB0".
// Empty when the name leaves /dev or holds "..".
std::string SerialPortPath(const std::string& name);

class Link : public std::enable_shared_from_this<Link> {
 public:
  ~Link();
  static std::shared_ptr<Link> OpenSerial(const std::string& path, std::shared_ptr<Delivery> delivery);
  // Connects and waits for the server's hello (phoneproto::ServerHello),
  // each within `timeoutMs`; null when either does not come.
  static std::shared_ptr<Link> OpenSocket(const std::string& host, uint16_t port, int timeoutMs,
                                          std::shared_ptr<Delivery> delivery);

  bool IsSerial() const { return serial_; }
  JR_RESULT SendFrame(const phoneproto::Frame& frame);
  // The frames one after another in a single write.
  JR_RESULT SendFrames(const std::vector<phoneproto::Frame>& frames);
  // Sends an AT command line; its answer becomes a reply with the given
  // header and token. A new AT command takes the place of an unanswered one.
  JR_RESULT SendAt(const std::string& line, const phoneproto::RecordHeader& header, uint64_t token);
  // A serial link's DTR, as a modem's host drops it to end a call: down is
  // the terminal's speed 0, up the speed the link was opened with.
  JR_RESULT SetDtr(bool up);
  // Stops the reader (no notice is delivered for a stop) and closes the link.
  // Safe from the reader thread itself, e.g. inside a response function.
  void Stop();

 private:
  Link(int fd, bool serial, std::shared_ptr<Delivery> delivery);
  void Start();
  void Run();
  void OnText(const std::string& text);
  JR_RESULT WriteAll(const uint8_t* data, size_t size);

  int fd_;
  int wake_[2] = {-1, -1};
  bool serial_;
  std::shared_ptr<Delivery> delivery_;
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> lost_{false};  // the link broke: nothing more is sent on it
  std::mutex writeLock_;
  std::mutex atLock_;
  bool atPending_ = false;
  uint64_t atToken_ = 0;
  phoneproto::RecordHeader atHeader_;
  phoneproto::AtAnswer atAnswer_;
};

}  // namespace jobrunner
