#pragma once
// The phone simulator: plays one phone from a PhoneModel on a TCP port and/or
// a pseudo-terminal, speaking the frames of platform/jobrunner/PhoneProtocol.h
// (and AT text on the pseudo-terminal) with the payloads of device/protocol/. A test drives it through the control
// calls: send notices, drop the link, delay, refuse, silence or hold replies.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/jobrunner/PhoneProtocol.h"
#include "tools/phonesim/AdbDevice.h"
#include "tools/phonesim/AtModem.h"
#include "tools/phonesim/PhoneFileSystem.h"
#include "tools/phonesim/MessageStore.h"
#include "tools/phonesim/PhoneModel.h"
#include "tools/phonesim/RecordStore.h"
#include "tools/phonesim/UsbModes.h"

namespace phonesim {

// What a handler answers: success flag and payload. nullopt: no reply.
struct Reply {
  uint8_t result = 1;
  std::vector<uint8_t> payload;
};
using Handler = std::function<std::optional<Reply>(const phoneproto::Frame& command)>;

class PhoneSim {
 public:
  explicit PhoneSim(PhoneModel model);
  ~PhoneSim();
  PhoneSim(const PhoneSim&) = delete;
  PhoneSim& operator=(const PhoneSim&) = delete;

  // Listens on host:port (0 picks a free port); returns the port or -1.
  int ListenTcp(uint16_t port = 0, const std::string& host = "127.0.0.1");
  // Opens a pseudo-terminal in raw mode; returns the path of its terminal
  // side for the command channel to open, or "" on failure.
  std::string OpenPty();
  // Plays an Android phone on the adb transport at 127.0.0.1:port (0 picks
  // one); returns the port or -1. Its "tcp:14913" streams reach this
  // simulator's phone-side server. The adb serial is "127.0.0.1:<port>".
  int ListenAdb(uint16_t port = 0);
  // The Android side (files, properties, packages, shell log); made by the
  // first call.
  AdbDevice& Adb();
  void Stop();

  const PhoneModel& Model() const { return model_; }
  // The modem: the AT side of the pseudo-terminal and the modem settings.
  AtModem& Modem() { return modem_; }
  // The phone memory behind the file commands.
  PhoneFileSystem& Files() { return files_; }
  // The message store (phone memory, SIM, second SIM) behind 0x0E20-0x0E27.
  MessageStore& Messages() { return messages_; }
  // The phone's clock, `seconds` ahead of the machine's local time (negative:
  // behind): the time its messages are stamped with and its answer to the
  // clock query 0x4102.
  void SetClockAhead(int64_t seconds) { messages_.SetClockAhead(seconds); }
  // The record stores and field capacities behind 0x2A01-0x2A06.
  RecordStore& Records() { return records_; }
  // The phone's USB modes for the updater's device detection (off until
  // Usb().Enable); what it tells the device monitor comes from the Android
  // side.
  UsbModes& Usb() { return usb_; }
  // Adds or replaces the answer to a command id.
  void SetHandler(uint16_t id, Handler handler);
  // The kind and class byte a command frame of this id must carry (the
  // destination must always be 5); any other frame of the id is refused as
  // the phone would refuse it, and kept as a complaint.
  void ExpectShape(uint16_t id, uint32_t kind, uint8_t cls);
  // What the phone refused as malformed: frames of the wrong shape, AT
  // commands, forms or parameters it does not take.
  std::vector<std::string> Complaints() const;

  // --- control
  void SendNotice(uint16_t id, const std::vector<uint8_t>& payload = {}, uint8_t result = 1);
  // The new-message notice 0x0E28 (memory code 5 SIM, 6 phone, 7 second SIM;
  // wire kind 0 = MMS; box id 0xffffffff = message store full).
  void SendNewMessageNotice(uint32_t memory, uint32_t wireKind, uint32_t boxId, uint32_t index,
                            const std::string& subject = {}, uint16_t errorCode = 0);
  // A text message comes in from `address`: stored unread in the phone
  // memory's inbox and announced with the new-message notice; its index.
  uint32_t ReceiveSms(const std::string& address, const std::string& text);
  // Closes every link; the TCP port keeps listening, a pseudo-terminal is gone.
  void DropLinks();
  // The `nth` command of this id from now on (1: the next) is not answered:
  // every link drops instead, as when a cable is pulled mid-transfer. 0
  // forgets it.
  void DropLinksOnCommand(uint16_t id, int nth);
  void SetReplyDelay(uint16_t id, int ms);  // 0: no delay
  void Refuse(uint16_t id, bool on = true);    // reply with success flag 0 (AT: ERROR)
  void RefuseNext(uint16_t id, int count);     // the same for the next `count` commands only
  // The `nth` command of this id from now on (1: the next) is refused, and
  // only that one, as when one block of a transfer fails. 0 forgets it.
  void RefuseOnCommand(uint16_t id, int nth);
  void Silence(uint16_t id, bool on = true);   // no reply at all
  void Hold(uint16_t id, bool on = true);      // keep replies until ReleaseHeld
  // From the `nth` command of this id from now on (1: the next), replies to
  // it are kept until ReleaseHeld, as Hold does: a load caught in its
  // middle whatever the machine's speed. 0 forgets it.
  void HoldOnCommand(uint16_t id, int nth);
  void ReleaseHeld();
  void SetCannedReply(uint16_t id, Reply reply);
  // A hostile phone's list that does not end where its store does: the
  // message list (0x0E21), every record list (0x2A02) or the logic
  // directories (0x1365, a storm of "skip" answers), for `answers` more
  // entries or answers (SIZE_MAX: without end; 0: as usual). False for
  // another id.
  bool PlayEndlessList(uint16_t id, size_t answers);
  // Written just before the next reply (line noise on a serial link).
  void InjectNoiseBeforeNextReply(std::vector<uint8_t> noise);
  void ClearBehaviour();

  // --- observation
  size_t CommandsReceived(uint16_t id) const;
  size_t RepliesSent() const;
  bool WaitForCommands(uint16_t id, size_t count, int timeoutMs) const;
  bool WaitForReplies(size_t count, int timeoutMs) const;
  bool WaitForLinks(size_t count, int timeoutMs) const;
  size_t LinkCount() const;
  std::optional<phoneproto::Frame> LastCommand(uint16_t id) const;
  // Every command frame of that id received so far, in order.
  std::vector<phoneproto::Frame> Commands(uint16_t id) const;
  // Whether Commands() keeps what comes from now on (it does unless told
  // otherwise): a benchmark moving megabytes measures the link, not a log
  // of every frame.
  void KeepCommands(bool on);
  std::vector<std::string> AtLines() const;
  // Until a link's command line begun and not yet ended (no CR) holds
  // `text`: a host's line caught as it is written.
  bool WaitForPartialAtLine(const std::string& text, int timeoutMs) const;

  // --- data calls on the pseudo-terminal (DataCall.cpp): ATD answers
  // CONNECT (NO CARRIER without a ready SIM or a registered network), then
  // the modem sends kCallChunkBytes every kCallTickMs and counts what comes
  // in, until the host drops DTR (the terminal's speed set to 0), sends ATH
  // after the escape "+++", or the network ends the call (EndCalls); each
  // end is NO CARRIER.
  static constexpr size_t kCallChunkBytes = 256;
  static constexpr int kCallTickMs = 100;
  // The network ends every data call.
  void EndCalls();
  size_t CallsConnected() const;
  size_t CallsRunning() const;
  // Bytes the modem took and sent in data calls so far.
  uint64_t CallBytesReceived() const;
  uint64_t CallBytesSent() const;
  bool WaitForCalls(size_t connected, size_t running, int timeoutMs) const;
  // Until at least so many bytes were taken and sent.
  bool WaitForCallBytes(uint64_t received, uint64_t sent, int timeoutMs) const;

 private:
  struct Conn;
  struct Delayed {
    std::chrono::steady_clock::time_point when;
    std::shared_ptr<Conn> conn;
    std::vector<uint8_t> bytes;
  };

  void ConnLoop(std::shared_ptr<Conn> conn);
  void TimerLoop();
  void OnFrame(const std::shared_ptr<Conn>& conn, const phoneproto::Frame& f);
  void OnAtLine(const std::shared_ptr<Conn>& conn, const std::string& line);
  // The dial, hang-up and return to the call; false for any other command.
  bool OnCallCommand(const std::shared_ptr<Conn>& conn, const std::string& name);
  // What a link in a data call read: the call's bytes, or the escape.
  void OnCallData(const std::shared_ptr<Conn>& conn, const uint8_t* data, size_t size);
  bool InCallData(const std::shared_ptr<Conn>& conn) const;
  void EndCall(const std::shared_ptr<Conn>& conn);
  void CallLoop();
  void SendBytes(const std::shared_ptr<Conn>& conn, uint16_t id, std::vector<uint8_t> bytes);
  // Writes `bytes` after the replies the connection's loop has gathered.
  bool Write(const std::shared_ptr<Conn>& conn, const std::vector<uint8_t>& bytes);
  // The same while `holds` answers true under the connection's write lock:
  // what another writer writes meanwhile comes before the look or after the
  // bytes, never in between.
  bool WriteWhile(const std::shared_ptr<Conn>& conn, const std::vector<uint8_t>& bytes,
                  const std::function<bool()>& holds);
  // Writes the replies gathered while the frames of one read were answered.
  void Flush(const std::shared_ptr<Conn>& conn);
  std::vector<uint8_t> Encode(const Conn& conn, const phoneproto::Frame& f) const;
  bool TakeRefusal(uint16_t id);  // called with lock_ held
  void InstallDefaultHandlers();
  void InstallMessageHandlers();  // MessageStore.cpp
  void InstallRecordHandlers();   // RecordStore.cpp
  void CloseConn(const std::shared_ptr<Conn>& conn);
  // Serves the command frames on a connected stream (greeting it with the
  // server's hello); takes `fd` in every case. False once the simulator
  // stops. `relayed`: a stream of the adb transport's forwarded port.
  bool AttachStream(int fd, bool relayed = false);
  void CloseRelayedStreams();

  PhoneModel model_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  // Wakes the timer thread alone: a delayed reply to send, or the stop.
  std::condition_variable timerWake_;
  bool stopping_ = false;
  int wake_[2] = {-1, -1};
  std::vector<int> listenFds_;
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<Conn>> conns_;
  std::map<uint16_t, Handler> handlers_;
  std::map<uint16_t, std::pair<uint32_t, uint8_t>> shapes_;
  std::map<uint16_t, int> refuseNext_;
  std::map<uint16_t, int> refuseOn_;  // id -> commands of that id still to come before the refused one
  AtModem modem_{model_};
  PhoneFileSystem files_{model_};
  MessageStore messages_{model_.messageStore};
  RecordStore records_{model_.recordStore};
  std::map<uint16_t, int> dropOn_;  // id -> commands of that id still to come before the drop
  std::map<uint16_t, int> holdOn_;  // id -> commands of that id still to come before the first held
  std::map<uint16_t, int> delays_;
  std::set<uint16_t> refused_, silenced_, held_;
  std::map<uint16_t, Reply> canned_;
  std::vector<uint8_t> noise_;
  std::vector<std::pair<std::shared_ptr<Conn>, std::vector<uint8_t>>> heldReplies_;
  std::vector<Delayed> delayed_;
  std::map<uint16_t, size_t> received_;
  std::map<uint16_t, phoneproto::Frame> lastCommand_;
  std::map<uint16_t, std::vector<phoneproto::Frame>> commands_;
  bool keepCommands_ = true;
  std::vector<std::string> atLines_;
  bool callLoopStarted_ = false;
  std::condition_variable callWake_;
  size_t callsConnected_ = 0;
  uint64_t callReceived_ = 0, callSent_ = 0;
  size_t repliesSent_ = 0;
  std::mutex adbLock_;
  std::unique_ptr<AdbDevice> adb_;
  UsbModes usb_{[this] { return UsbInfo(); }};
  std::vector<std::string> UsbInfo();
};

}  // namespace phonesim
