#pragma once
// The payloads of the message-service commands 0x0E20 to 0x0E27 and of the
// new-message notice 0x0E28, as the device layer's SMS service and the
// simulated phone both read and write them: little-endian, packed, written
// field by field at these offsets (docs/phone-protocol.md has the tables).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace msgwire {

// Memory codes on the wire.
constexpr uint32_t kMemoryPcSend = 4;  // a send of a message kept on the PC
constexpr uint32_t kMemorySim = 5;
constexpr uint32_t kMemoryPhone = 6;
constexpr uint32_t kMemorySim2 = 7;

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

// Six 16-bit fields: year, month, day, hour, minute, second.
constexpr size_t kTimeBytes = 12;

// 0x0E20 request (76 bytes): u32 0, u32 memory, u32 sequence number, 64 zero bytes.
namespace boxreq {
constexpr size_t kMemory = 4, kSequence = 8, kSize = 76;
}
// 0x0E20 reply (276 bytes).
namespace boxrsp {
constexpr size_t kStatus = 4, kBoxId = 10, kName = 14, kNameBytes = 128, kTypes = 142, kStatuses = 143,
                 kBoxType = 144, kSize = 276;
}

// 0x0E21 request (16 bytes): u32 0, u32 memory, u32 0, u32 position.
namespace listreq {
constexpr size_t kMemory = 4, kPosition = 12, kSize = 16;
}
// 0x0E21 reply: one list entry (364 bytes).
namespace listrsp {
constexpr size_t kStatus = 4, kBoxId = 10, kIndex = 14, kStatusCode = 18, kKind = 22, kTime = 30,
                 kAddressLength = 46, kAddress = 48, kSubject = 108, kSize = 364;
}

// 0x0E23 request (29 bytes).
namespace readreq {
constexpr size_t kMemory = 5, kBoxId = 9, kIndex = 13, kOffset = 17, kChunkSize = 21, kKind = 25, kSize = 29;
}
// 0x0E23 reply (3716 bytes).
namespace readrsp {
constexpr size_t kStatus = 4, kMemory = 6, kBoxId = 10, kIndex = 14, kTotal = 18, kStatusCode = 22, kKind = 26,
                 kTime = 32, kMore = 44, kChunkLength = 50, kAddressLength = 54, kAddress = 56, kData = 116,
                 kSize = 3716;
}

// 0x0E24 request (3970 bytes), shared by sending and saving.
namespace writereq {
constexpr size_t kSave = 4, kReplace = 5, kMemory = 6, kBoxId = 10, kIndex = 14, kMore = 18, kDataKind = 19,
                 kStatusCode = 20, kKind = 24, kTime = 28, kTotal = 40, kOffset = 44, kChunkLength = 48,
                 kAddressLength = 52, kAddress = 54, kData = 114, kSubject = 3714, kSubjectBytes = 121,
                 kSize = 3970;
constexpr uint8_t kDataMmsFile = 3;
constexpr uint8_t kDataUtf8Text = 4;
}
// 0x0E24 reply (170 bytes).
namespace writersp {
constexpr size_t kStatus = 4, kBoxId = 14, kIndex = 18, kTime = 22, kSize = 170;
}

// 0x0E25 request (24 bytes): u32 0, memory, box id, index, unread flag, SMS flag.
namespace statusreq {
constexpr size_t kMemory = 4, kBoxId = 8, kIndex = 12, kUnread = 16, kSms = 20, kSize = 24;
}
// 0x0E25 reply: u16 status at 4.
constexpr size_t kStatusReplyStatus = 4;

// 0x0E26 request (20 bytes): u32 0, memory, box id, index, SMS flag.
namespace deletereq {
constexpr size_t kMemory = 4, kBoxId = 8, kIndex = 12, kSms = 16, kSize = 20;
}
// 0x0E27 request (16 bytes): u32 0, memory, box id, kind selector (2 all, 1 SMS, 0 MMS).
namespace deleteboxreq {
constexpr size_t kMemory = 4, kBoxId = 8, kSelector = 12, kSize = 16;
}
// 0x0E26 and 0x0E27 replies: u16 status at 6.
constexpr size_t kDeleteReplyStatus = 6;
constexpr size_t kDeleteReplySize = 8;

// 0x0E28 notice (310 bytes).
namespace notice {
constexpr size_t kError = 4, kMemory = 6, kKind = 10, kBoxId = 14, kIndex = 18, kSubject = 22, kSubjectBytes = 288,
                 kSize = 310;
}

// Little-endian fields of a payload. The readers take the payload's size and
// read 0 past its end, so a short reply never reads beyond what arrived.
inline void Put16(uint8_t* p, size_t off, uint16_t v) {
  p[off] = static_cast<uint8_t>(v);
  p[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint8_t Get8(const uint8_t* p, size_t size, size_t off) { return off < size ? p[off] : 0; }
inline uint16_t Get16(const uint8_t* p, size_t size, size_t off) {
  return off + 2 <= size ? static_cast<uint16_t>(p[off] | (p[off + 1] << 8)) : 0;
}
inline uint32_t Get32(const uint8_t* p, size_t size, size_t off) {
  if (off + 4 > size) return 0;
  return static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
         (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}
// The six time fields at `off`.
inline void PutTime(uint8_t* p, size_t off, const uint16_t t[6]) {
  for (int i = 0; i < 6; ++i) Put16(p, off + 2 * i, t[i]);
}
inline void GetTime(const uint8_t* p, size_t size, size_t off, uint16_t t[6]) {
  for (int i = 0; i < 6; ++i) t[i] = Get16(p, size, off + 2 * i);
}
// A zero-terminated 8-bit text in a field of `width` bytes: its bytes up to
// the first zero or the field's end, whichever comes first.
inline size_t FieldTextLength(const uint8_t* p, size_t size, size_t off, size_t width) {
  if (off >= size) return 0;
  size_t limit = size - off < width ? size - off : width;
  const void* zero = std::memchr(p + off, 0, limit);
  return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - (p + off)) : limit;
}

}  // namespace msgwire
