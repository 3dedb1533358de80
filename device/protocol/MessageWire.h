#pragma once
// The payloads of the message-service commands 0x0E20 to 0x0E27 and of the
// new-message notice 0x0E28, as the device layer's SMS service and the
// simulated phone both write and read them: one field list per payload,
// little-endian and packed (docs/phone-protocol.md has the same tables).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/protocol/Commands.h"
#include "device/protocol/WireFields.h"

namespace msgwire {

using phonewire::DecodePayload;
using phonewire::EncodePayload;
using phonewire::FieldTextLength;
using phonewire::Get16;
using phonewire::Get32;
using phonewire::Get8;
using phonewire::Put16;
using phonewire::Put32;
using phonewire::Time;
using phonewire::At;
using phonewire::BytesAt;
using phonewire::TextAt;
using phonewire::WideTextAt;

// Memory codes on the wire.
constexpr uint32_t kMemoryPcSend = 4;  // a send of a message kept on the PC
constexpr uint32_t kMemorySim = 5;
constexpr uint32_t kMemoryPhone = 6;
constexpr uint32_t kMemorySim2 = 7;
constexpr bool IsMemory(uint32_t m) { return m == kMemorySim || m == kMemoryPhone || m == kMemorySim2; }

// The device layer's locations of the phone's stores (the numbers of
// _MEC_LOCATION, which the device layer checks against these).
constexpr int kLocationSim = 0;
constexpr int kLocationPhone = 1;
constexpr int kLocationSim2 = 4;

// The memory code of a location; `otherwise` for a location that is no
// store of the phone (the PC store), which each command states.
constexpr uint32_t MemoryOf(int location, uint32_t otherwise = 0) {
  return location == kLocationSim     ? kMemorySim
         : location == kLocationPhone ? kMemoryPhone
         : location == kLocationSim2  ? kMemorySim2
                                      : otherwise;
}

// Message kinds on the wire.
constexpr uint32_t kKindMms = 0;
constexpr uint32_t kKindSms = 1;
constexpr uint32_t kKindPush = 2;
constexpr uint32_t kKindPushOther = 3;
constexpr uint32_t kKindVcard = 4;
constexpr uint32_t kKindVcalendar = 5;

// No message (list) or no box (box list) at this position.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Bytes of message data in one read reply or write request.
constexpr size_t kChunkBytes = 3600;
constexpr size_t kAddressBytes = 60;
constexpr size_t kListSubjectBytes = 256;

// The six time fields, as the tests and hand-built payloads use them.
inline void PutTime(uint8_t* p, size_t off, const uint16_t t[6]) {
  for (int i = 0; i < 6; ++i) Put16(p, off + 2 * i, t[i]);
}
inline void GetTime(const uint8_t* p, size_t size, size_t off, uint16_t t[6]) {
  for (int i = 0; i < 6; ++i) t[i] = Get16(p, size, off + 2 * i);
}

// 0x0E20 request: u32 0, the memory, the box's sequence number from 0, 64 zero bytes.
struct BoxRequest {
  uint32_t memory = 0, sequence = 0;
  static constexpr size_t kSize = 76;
  static constexpr auto kFields = std::tuple{At(4, &BoxRequest::memory), At(8, &BoxRequest::sequence)};
};
// 0x0E20 reply: box id kNone when the memory has no box at that sequence.
struct BoxReply {
  uint16_t status = 0;
  uint32_t boxId = 0;
  std::u16string name;  // up to 64 units
  uint8_t types = 0, statuses = 0;  // bit n: the box takes wire kind (status) n
  uint32_t boxType = 0;
  static constexpr size_t kSize = 276;
  static constexpr size_t kNameBytes = 128;
  static constexpr auto kFields =
      std::tuple{At(4, &BoxReply::status),           At(10, &BoxReply::boxId),
                 WideTextAt(14, kNameBytes, &BoxReply::name), At(142, &BoxReply::types),
                 At(143, &BoxReply::statuses),       At(144, &BoxReply::boxType)};
};

// 0x0E21 request: u32 0, the memory, u32 0, the position from 0.
struct ListRequest {
  uint32_t memory = 0, position = 0;
  static constexpr size_t kSize = 16;
  static constexpr auto kFields = std::tuple{At(4, &ListRequest::memory), At(12, &ListRequest::position)};
};
// 0x0E21 reply: one list entry; index kNone ends the list.
struct ListEntry {
  uint16_t status = 0;
  uint32_t boxId = 0, index = 0, statusCode = 0, kind = 0;
  Time time;
  uint16_t addressLength = 0;
  std::string address, subject;  // 8-bit
  static constexpr size_t kSize = 364;
  static constexpr auto kFields = std::tuple{
      At(4, &ListEntry::status),        At(10, &ListEntry::boxId),
      At(14, &ListEntry::index),        At(18, &ListEntry::statusCode),
      At(22, &ListEntry::kind),         At(30, &ListEntry::time),
      At(46, &ListEntry::addressLength), TextAt(48, kAddressBytes, &ListEntry::address),
      TextAt(108, kListSubjectBytes, &ListEntry::subject)};
};

// 0x0E23 request: a piece of a message from `offset` on.
struct ReadRequest {
  uint32_t memory = 0, boxId = 0, index = 0, offset = 0, chunkSize = 0, kind = 0;
  static constexpr size_t kSize = 29;
  static constexpr auto kFields =
      std::tuple{At(5, &ReadRequest::memory),  At(9, &ReadRequest::boxId),      At(13, &ReadRequest::index),
                 At(17, &ReadRequest::offset), At(21, &ReadRequest::chunkSize), At(25, &ReadRequest::kind)};
};
// 0x0E23 reply: the message's fields and one piece of its data.
struct ReadReply {
  uint16_t status = 0;
  uint32_t memory = 0, boxId = 0, index = 0, total = 0, statusCode = 0, kind = 0;
  Time time;
  uint8_t more = 0;  // 1: another piece follows
  uint32_t chunkLength = 0;
  uint16_t addressLength = 0;
  std::string address;
  std::string piece;  // the piece's field, as many of its bytes as arrived
  static constexpr size_t kSize = 3716;
  static constexpr auto kFields = std::tuple{
      At(4, &ReadReply::status),         At(6, &ReadReply::memory),
      At(10, &ReadReply::boxId),         At(14, &ReadReply::index),
      At(18, &ReadReply::total),         At(22, &ReadReply::statusCode),
      At(26, &ReadReply::kind),          At(32, &ReadReply::time),
      At(44, &ReadReply::more),          At(50, &ReadReply::chunkLength),
      At(54, &ReadReply::addressLength), TextAt(56, kAddressBytes, &ReadReply::address),
      BytesAt(116, kChunkBytes, &ReadReply::piece)};
};

// 0x0E24 request, shared by sending and saving: one piece of the message.
struct WriteRequest {
  uint8_t save = 0, replace = 0;  // save 0: a send
  uint32_t memory = 0, boxId = 0, index = 0;
  uint8_t more = 0;  // 1: another piece follows
  uint8_t dataKind = 0;
  uint32_t statusCode = 0, kind = 0;
  Time time;
  uint32_t total = 0, offset = 0, chunkLength = 0;
  uint16_t addressLength = 0;
  std::string address;
  std::string piece;
  std::string subject;  // an MMS's
  static constexpr uint8_t kDataMmsFile = 3;
  static constexpr uint8_t kDataUtf8Text = 4;
  static constexpr size_t kSubjectBytes = 121;
  // The 135 bytes after the subject are always 0.
  static constexpr size_t kSize = 3970;
  static constexpr auto kFields = std::tuple{
      At(4, &WriteRequest::save),           At(5, &WriteRequest::replace),
      At(6, &WriteRequest::memory),         At(10, &WriteRequest::boxId),
      At(14, &WriteRequest::index),         At(18, &WriteRequest::more),
      At(19, &WriteRequest::dataKind),      At(20, &WriteRequest::statusCode),
      At(24, &WriteRequest::kind),          At(28, &WriteRequest::time),
      At(40, &WriteRequest::total),         At(44, &WriteRequest::offset),
      At(48, &WriteRequest::chunkLength),   At(52, &WriteRequest::addressLength),
      TextAt(54, kAddressBytes, &WriteRequest::address), BytesAt(114, kChunkBytes, &WriteRequest::piece),
      TextAt(3714, kSubjectBytes, &WriteRequest::subject)};
};
// 0x0E24 reply: where the phone filed the message, and its time.
struct WriteReply {
  uint16_t status = 0;
  uint32_t boxId = 0, index = 0;
  Time time;
  static constexpr size_t kSize = 170;
  static constexpr auto kFields = std::tuple{At(4, &WriteReply::status), At(14, &WriteReply::boxId),
                                             At(18, &WriteReply::index), At(22, &WriteReply::time)};
};

// 0x0E25 request: u32 0, memory, box id, index, unread flag, SMS flag.
struct StatusRequest {
  uint32_t memory = 0, boxId = 0, index = 0, unread = 0, sms = 0;
  static constexpr size_t kSize = 24;
  static constexpr auto kFields =
      std::tuple{At(4, &StatusRequest::memory), At(8, &StatusRequest::boxId), At(12, &StatusRequest::index),
                 At(16, &StatusRequest::unread), At(20, &StatusRequest::sms)};
};
// 0x0E25 reply.
struct StatusReply {
  uint16_t status = 0;
  static constexpr size_t kSize = 8;
  static constexpr auto kFields = std::tuple{At(4, &StatusReply::status)};
};

// 0x0E26 request: u32 0, memory, box id, index, SMS flag.
struct DeleteRequest {
  uint32_t memory = 0, boxId = 0, index = 0, sms = 0;
  static constexpr size_t kSize = 20;
  static constexpr auto kFields = std::tuple{At(4, &DeleteRequest::memory), At(8, &DeleteRequest::boxId),
                                             At(12, &DeleteRequest::index), At(16, &DeleteRequest::sms)};
};
// 0x0E27 request: u32 0, memory, box id (kNone: every box), kind selector
// (2 all, 1 SMS, 0 MMS).
struct DeleteBoxRequest {
  uint32_t memory = 0, boxId = 0, selector = 0;
  static constexpr size_t kSize = 16;
  static constexpr auto kFields = std::tuple{At(4, &DeleteBoxRequest::memory), At(8, &DeleteBoxRequest::boxId),
                                             At(12, &DeleteBoxRequest::selector)};
};
// 0x0E26 and 0x0E27 reply.
struct DeleteReply {
  uint16_t status = 0;
  static constexpr size_t kSize = 8;
  static constexpr auto kFields = std::tuple{At(6, &DeleteReply::status)};
};

// 0x0E28 notice: box id kNone says the phone's message store is full.
struct NewMessageNotice {
  uint16_t error = 0;
  uint32_t memory = 0, kind = 0, boxId = 0, index = 0;
  std::string subject;  // an MMS's
  static constexpr size_t kSubjectBytes = 288;
  static constexpr size_t kSize = 310;
  static constexpr auto kFields =
      std::tuple{At(4, &NewMessageNotice::error),  At(6, &NewMessageNotice::memory),
                 At(10, &NewMessageNotice::kind),  At(14, &NewMessageNotice::boxId),
                 At(18, &NewMessageNotice::index), TextAt(22, kSubjectBytes, &NewMessageNotice::subject)};
};

static_assert(phonewire::WellFormed<BoxRequest>() && phonewire::WellFormed<BoxReply>() &&
              phonewire::WellFormed<ListRequest>() && phonewire::WellFormed<ListEntry>() &&
              phonewire::WellFormed<ReadRequest>() && phonewire::WellFormed<ReadReply>() &&
              phonewire::WellFormed<WriteRequest>() && phonewire::WellFormed<WriteReply>() &&
              phonewire::WellFormed<StatusRequest>() && phonewire::WellFormed<StatusReply>() &&
              phonewire::WellFormed<DeleteRequest>() && phonewire::WellFormed<DeleteBoxRequest>() &&
              phonewire::WellFormed<DeleteReply>() && phonewire::WellFormed<NewMessageNotice>());

// Offsets for payloads built or read byte by byte (tests do), taken from
// the field lists above.
namespace boxrsp {
constexpr size_t kStatus = phonewire::OffsetOf(&BoxReply::status), kBoxId = phonewire::OffsetOf(&BoxReply::boxId),
                 kSize = BoxReply::kSize;
}
namespace listreq {
constexpr size_t kMemory = phonewire::OffsetOf(&ListRequest::memory),
                 kPosition = phonewire::OffsetOf(&ListRequest::position), kSize = ListRequest::kSize;
}
namespace readreq {
constexpr size_t kMemory = phonewire::OffsetOf(&ReadRequest::memory),
                 kBoxId = phonewire::OffsetOf(&ReadRequest::boxId), kIndex = phonewire::OffsetOf(&ReadRequest::index),
                 kChunkSize = phonewire::OffsetOf(&ReadRequest::chunkSize),
                 kKind = phonewire::OffsetOf(&ReadRequest::kind), kSize = ReadRequest::kSize;
}
namespace readrsp {
constexpr size_t kStatus = phonewire::OffsetOf(&ReadReply::status), kBoxId = phonewire::OffsetOf(&ReadReply::boxId);
}

}  // namespace msgwire
