#pragma once
// The simulated phone's message store: the messages and boxes of its phone
// memory and its SIM cards, answering the message-service commands 0x0E20
// to 0x0E27 (device/protocol/MessageWire.h).
//
// A fixture describes the store in sections of its own:
//
//   [messages]
//   chunk = 3600                 bytes of message data per read reply (1 to 3600)
//
//   [box]                        one box of one memory
//   memory = phone               phone, sim or sim2
//   id = 15
//   name = Inbox
//   types = 0x03                 supported message types (8-bit set)
//   statuses = 0x03              supported statuses (8-bit set)
//   type = 1                     box type
//
//   [message]                    one message, listed in the order of the file
//   memory = phone               phone, sim or sim2
//   box = 15
//   index = 1
//   status = 0                   wire status (0 read, 1 unread, 2 sent, 3 unsent, 4 draft)
//   kind = 1                     wire kind (0 MMS, 1 SMS, 2 and 3 push, 4 vCard, 5 vCalendar)
//   time = 2012-03-05 14:07:09
//   address = +8613800138000
//   subject = Holiday            8-bit text (an MMS's subject)
//   text = Hello there           the data as text (UTF-8) ...
//   data = hex:00 01             ... or as bytes: hex:... or file:NAME beside the fixture
//
// Statuses the store answers with: 0 done, 1 a request it cannot take
// (memory, offsets), 2 no such message.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/MessageWire.h"

namespace phonesim {

struct Section;

struct SimMessage {
  uint32_t memory = 6;  // 5 SIM, 6 phone, 7 second SIM
  uint32_t box = 0;
  uint32_t index = 0;
  uint32_t status = 0;  // wire status
  uint32_t kind = 1;    // wire kind
  uint16_t time[6] = {};
  std::string address;  // 8-bit
  std::string subject;  // 8-bit
  std::string data;     // UTF-8 text, or an MMS body
};

struct SimBox {
  uint32_t memory = 6;
  uint32_t id = 0;
  std::u16string name;
  uint8_t types = 0;
  uint8_t statuses = 0;
  uint32_t boxType = 0;
};

// A message the phone sent (0x0E24 without the save flag).
struct SentMessage {
  uint32_t memory = 0;  // 4 from the PC, 5 first SIM, 7 second SIM, 6 phone
  uint32_t kind = 1;
  uint8_t dataKind = 0;  // 3 MMS file bytes, 4 UTF-8 text
  std::string address;   // as it came, at most 60 bytes
  uint16_t addressLength = 0;  // what the request said the address holds
  std::string subject;
  std::string data;
};

struct MessageFixture {
  std::vector<SimMessage> messages;
  std::vector<SimBox> boxes;
  size_t chunkBytes = 3600;
};

// Reads the [messages], [box] and [message] sections. False with the reason
// (naming the line) for a malformed one.
bool ParseMessageSections(const std::vector<Section>& sections, const std::string& baseDir, MessageFixture& out,
                          std::string& error);

class MessageStore {
 public:
  explicit MessageStore(const MessageFixture& fixture = {});

  void Add(SimMessage message);
  // A text message that just came in: stored unread in the memory's inbox
  // (its first box of box type 1, else its first box) at the next free
  // index, with the time of now; the stored message.
  SimMessage Receive(uint32_t memory, const std::string& address, const std::string& text);
  // The phone's clock: the machine's local time moved `seconds` ahead
  // (negative: behind). The phone stamps by it what it sends, saves without
  // a time or receives, and tells it when asked (0x4102).
  void SetClockAhead(int64_t seconds);
  // The phone's local date and time now, by its clock.
  void ClockNow(uint16_t t[6]) const;
  void AddBox(SimBox box);
  void Clear();
  // Bytes of message data the phone puts in one read reply (1 to 3600).
  void SetChunkBytes(size_t bytes);
  // A list that does not end where a memory's messages do: the next `extra`
  // positions (SIZE_MAX: every one) give its last message again, or an SMS
  // it does not hold when it has none. 0: the list ends as usual.
  void SetEndlessList(size_t extra);
  // The messages of one memory, in list order.
  std::vector<SimMessage> Messages(uint32_t memory) const;
  std::optional<SimMessage> Find(uint32_t memory, uint32_t index) const;
  std::vector<SentMessage> Sent() const;

  // The reply payload of a message-service command; nullopt when its payload
  // does not have the command's size (the phone refuses it).
  std::optional<std::vector<uint8_t>> Handle(uint16_t id, const std::vector<uint8_t>& payload);

 private:
  msgwire::BoxReply BoxList(const msgwire::BoxRequest& request);
  msgwire::ListEntry List(const msgwire::ListRequest& request);
  msgwire::ReadReply Read(const msgwire::ReadRequest& request);
  msgwire::WriteReply Write(const msgwire::WriteRequest& request);
  msgwire::StatusReply Status(const msgwire::StatusRequest& request);
  msgwire::DeleteReply Delete(const msgwire::DeleteRequest& request);
  msgwire::DeleteReply DeleteBox(const msgwire::DeleteBoxRequest& request);
  std::vector<SimMessage>::iterator FindLocked(uint32_t memory, uint32_t index);
  uint32_t NextIndexLocked(uint32_t memory) const;
  // The positions of each memory's messages and of each message, rebuilt
  // after a change, so a store of thousands answers without a walk.
  void IndexLocked();

  // A write of several chunks, gathered until its last one.
  struct PendingWrite {
    bool active = false;
    msgwire::WriteRequest first;  // the first chunk's request (fields other than the data)
    std::string data;
  };

  mutable std::mutex lock_;
  std::vector<SimMessage> messages_;
  bool indexed_ = false;  // false after every change of messages_
  std::map<uint32_t, std::vector<size_t>> byMemory_;
  std::map<std::pair<uint32_t, uint32_t>, size_t> byKey_;
  std::vector<SimBox> boxes_;
  size_t chunkBytes_ = 3600;
  size_t endlessExtra_ = 0;
  PendingWrite pending_;
  std::vector<SentMessage> sent_;
  std::atomic<int64_t> clockAhead_{0};
};

}  // namespace phonesim
