#pragma once
// The phone's record stores: contacts, contact groups, calendar entries,
// bookmarks, call-log entries, e-mail accounts and e-mails, each kept per
// memory (phone, SIM, second SIM), and the phone's field capacities. The
// commands 0x2A01 to 0x2A06 (kind 2, class 9) read and change them; the
// device layer's domain services and the simulated phone are both built from
// the field lists below (docs/phone-protocol.md has the tables).
//
// Every payload begins with four zero bytes. Contacts travel as vCard 2.1
// text, calendar entries as vCalendar 1.0 text, the other kinds as the
// records at the end of this file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/protocol/Commands.h"
#include "device/protocol/MessageWire.h"
#include "device/protocol/WireFields.h"

namespace recwire {

using phonewire::At;
using phonewire::DecodePayload;
using phonewire::EachAt;
using phonewire::EncodePayload;
using phonewire::Get16;
using phonewire::Get32;
using phonewire::Get8;
using phonewire::Put16;
using phonewire::Put32;
using phonewire::TailAt;
using phonewire::Time;

// What a store holds.
enum StoreKind : uint32_t {
  kContacts = 1,
  kGroups = 2,
  kCalendar = 3,
  kBookmarks = 4,
  kCallLog = 5,
  kAccounts = 6,
  kEMails = 7,
};
constexpr bool IsStoreKind(uint32_t k) { return k >= kContacts && k <= kEMails; }

// Memory codes, as the message service's.
constexpr uint32_t kMemorySim = msgwire::kMemorySim;
constexpr uint32_t kMemoryPhone = msgwire::kMemoryPhone;
constexpr uint32_t kMemorySim2 = msgwire::kMemorySim2;
using msgwire::IsMemory;
using msgwire::MemoryOf;

// Statuses of a reply (the PC reports status n as 4096 + n).
constexpr uint16_t kStatusDone = 0;
constexpr uint16_t kStatusBadRequest = 1;  // a kind or memory the phone does not keep, a malformed record
constexpr uint16_t kStatusNoEntry = 2;     // no entry of that id
constexpr uint16_t kStatusFull = 12;       // the store holds as many entries as it can

// Entry ids are the phone's, from 1 up; a delete of kEveryEntry empties the
// store (of the entries its filter selects).
constexpr uint32_t kEveryEntry = 0xFFFFFFFF;
// The longest record the phone keeps, and what one list reply carries at
// most (it always carries at least one entry while any is left).
constexpr size_t kMaxRecordBytes = 32 * 1024;
constexpr size_t kListReplyBytes = 48 * 1024;

// ---- the commands' payloads

// 0x2A01 capacity of one store.
struct CapacityRequest {
  uint32_t kind = 0, memory = 0;
  static constexpr size_t kSize = 12;
  static constexpr auto kFields = std::tuple{At(4, &CapacityRequest::kind), At(8, &CapacityRequest::memory)};
};
struct CapacityReply {
  uint16_t status = 0;
  uint32_t capacity = 0;  // 0: no limit
  uint32_t used = 0;
  static constexpr size_t kSize = 16;
  static constexpr auto kFields = std::tuple{At(4, &CapacityReply::status), At(8, &CapacityReply::capacity),
                                             At(12, &CapacityReply::used)};
};

// 0x2A02 list from `position` (from 0) on. The filter selects e-mails by
// mailbox id (0: every mailbox); other kinds take 0.
struct ListRequest {
  uint32_t kind = 0, memory = 0, filter = 0, position = 0;
  static constexpr size_t kSize = 20;
  static constexpr auto kFields = std::tuple{At(4, &ListRequest::kind), At(8, &ListRequest::memory),
                                             At(12, &ListRequest::filter), At(16, &ListRequest::position)};
};
// The entries follow the reply's fields, each u32 id, u32 length and the
// record (AppendListEntry, NextListEntry).
struct ListReply {
  uint16_t status = 0;
  uint16_t count = 0;  // entries in this reply
  uint32_t total = 0;  // entries in all
  uint8_t more = 0;    // 1: entries follow this reply's
  std::string entries;
  static constexpr size_t kEntryHeader = 8;
  static constexpr size_t kSize = 16;
  static constexpr auto kFields = std::tuple{At(4, &ListReply::status), At(6, &ListReply::count),
                                             At(8, &ListReply::total), At(12, &ListReply::more),
                                             TailAt(16, &ListReply::entries)};
};
inline void AppendListEntry(std::string& entries, uint32_t id, std::string_view record) {
  phonewire::RecordWriter w;
  w.U32(id);
  w.U32(static_cast<uint32_t>(record.size()));
  w.Raw(record);
  entries += w.Take();
}
// The entry at `at` of a list reply's entries, `at` moved past it; false
// when its header or its record runs past their end.
inline bool NextListEntry(std::string_view entries, size_t& at, uint32_t& id, std::string_view& record) {
  if (at > entries.size() || entries.size() - at < ListReply::kEntryHeader) return false;
  auto p = reinterpret_cast<const uint8_t*>(entries.data());
  id = Get32(p, entries.size(), at);
  uint32_t length = Get32(p, entries.size(), at + 4);
  at += ListReply::kEntryHeader;
  if (length > entries.size() - at) return false;
  record = entries.substr(at, length);
  at += length;
  return true;
}

// 0x2A03 read one entry.
struct ReadRequest {
  uint32_t kind = 0, memory = 0, id = 0;
  static constexpr size_t kSize = 16;
  static constexpr auto kFields =
      std::tuple{At(4, &ReadRequest::kind), At(8, &ReadRequest::memory), At(12, &ReadRequest::id)};
};
// `length` names the record's bytes; `record` holds what followed it.
struct ReadReply {
  uint16_t status = 0;
  uint32_t id = 0, length = 0;
  std::string record;
  static constexpr size_t kSize = 16;
  static constexpr auto kFields = std::tuple{At(4, &ReadReply::status), At(8, &ReadReply::id),
                                             At(12, &ReadReply::length), TailAt(16, &ReadReply::record)};
};

// 0x2A04 write: id 0 adds an entry. A write to an id the store does not hold
// is status 2; a new entry in a full store status 12.
struct WriteRequest {
  uint32_t kind = 0, memory = 0, id = 0, length = 0;
  std::string record;
  static constexpr size_t kSize = 20;
  static constexpr auto kFields = std::tuple{At(4, &WriteRequest::kind), At(8, &WriteRequest::memory),
                                             At(12, &WriteRequest::id), At(16, &WriteRequest::length),
                                             TailAt(20, &WriteRequest::record)};
};
struct WriteReply {
  uint16_t status = 0;
  uint32_t id = 0;  // the entry's
  static constexpr size_t kSize = 12;
  static constexpr auto kFields = std::tuple{At(4, &WriteReply::status), At(8, &WriteReply::id)};
};

// 0x2A05 delete one entry, or with kEveryEntry all the filter selects (call
// log: the call type, 0 every type; other kinds 0).
struct DeleteRequest {
  uint32_t kind = 0, memory = 0, id = 0, filter = 0;
  static constexpr size_t kSize = 20;
  static constexpr auto kFields = std::tuple{At(4, &DeleteRequest::kind), At(8, &DeleteRequest::memory),
                                             At(12, &DeleteRequest::id), At(16, &DeleteRequest::filter)};
};
struct DeleteReply {
  uint16_t status = 0;
  static constexpr size_t kSize = 8;
  static constexpr auto kFields = std::tuple{At(4, &DeleteReply::status)};
};

// 0x2A06 field sizes of one memory.
struct FieldSizesRequest {
  uint32_t memory = 0;
  static constexpr size_t kSize = 8;
  static constexpr auto kFields = std::tuple{At(4, &FieldSizesRequest::memory)};
};
// The field capacities of one memory: the stores' capacities (0: no limit),
// numbers per contact, the phone's language (-1 unknown), and per field kind
// 0 to 13 its encoding mask and its most characters (0: no limit).
struct FieldSizes {
  static constexpr size_t kKindCount = 14;
  uint16_t status = 0;
  uint32_t contacts = 0, messages = 0, groups = 0, calendar = 0, bookmarks = 0, callLog = 0;
  uint32_t numbersPerContact = 0;
  int32_t language = -1;
  std::array<uint8_t, kKindCount> masks = {};
  std::array<uint16_t, kKindCount> lengths = {};
  static constexpr size_t kSize = 40 + kKindCount * 4;
  static constexpr auto kFields = std::tuple{
      At(4, &FieldSizes::status),      At(8, &FieldSizes::contacts),
      At(12, &FieldSizes::messages),   At(16, &FieldSizes::groups),
      At(20, &FieldSizes::calendar),   At(24, &FieldSizes::bookmarks),
      At(28, &FieldSizes::callLog),    At(32, &FieldSizes::numbersPerContact),
      At(36, &FieldSizes::language),   EachAt(40, 4, &FieldSizes::masks),
      EachAt(42, 4, &FieldSizes::lengths)};
};

static_assert(phonewire::WellFormed<CapacityRequest>() && phonewire::WellFormed<CapacityReply>() &&
              phonewire::WellFormed<ListRequest>() && phonewire::WellFormed<ListReply>() &&
              phonewire::WellFormed<ReadRequest>() && phonewire::WellFormed<ReadReply>() &&
              phonewire::WellFormed<WriteRequest>() && phonewire::WellFormed<WriteReply>() &&
              phonewire::WellFormed<DeleteRequest>() && phonewire::WellFormed<DeleteReply>() &&
              phonewire::WellFormed<FieldSizesRequest>() && phonewire::WellFormed<FieldSizes>());

// Offsets for payloads built or read byte by byte (tests do), taken from
// the field lists above.
namespace listrsp {
constexpr size_t kStatus = phonewire::OffsetOf(&ListReply::status), kCount = phonewire::OffsetOf(&ListReply::count),
                 kTotal = phonewire::OffsetOf(&ListReply::total), kMore = phonewire::OffsetOf(&ListReply::more),
                 kEntries = phonewire::OffsetOf(&ListReply::entries), kEntryHeader = ListReply::kEntryHeader;
}
namespace sizesreq {
constexpr size_t kMemory = phonewire::OffsetOf(&FieldSizesRequest::memory), kSize = FieldSizesRequest::kSize;
}
namespace sizesrsp {
constexpr size_t kStatus = phonewire::OffsetOf(&FieldSizes::status),
                 kContacts = phonewire::OffsetOf(&FieldSizes::contacts),
                 kMessages = phonewire::OffsetOf(&FieldSizes::messages),
                 kKinds = phonewire::OffsetOf(&FieldSizes::masks), kSize = FieldSizes::kSize;
}

// ---- records, field by field

struct Group {
  std::string name;  // UTF-8
  static constexpr auto kFields = std::tuple{&Group::name};
};

struct Bookmark {
  std::string title, url, notes;  // UTF-8
  uint32_t visits = 0;
  Time lastVisit, created;
  int32_t flag = 0;
  static constexpr auto kFields = std::tuple{&Bookmark::title,     &Bookmark::url,     &Bookmark::visits,
                                             &Bookmark::lastVisit, &Bookmark::created, &Bookmark::flag,
                                             &Bookmark::notes};
};

struct CallEntry {
  std::string number, name;  // UTF-8
  Time time;
  uint32_t type = 0;  // 1 incoming, 2 outgoing, 3 missed incoming, 4 missed outgoing
  uint32_t seconds = 0;
  static constexpr auto kFields =
      std::tuple{&CallEntry::number, &CallEntry::time, &CallEntry::type, &CallEntry::seconds, &CallEntry::name};
};

struct Account {
  int32_t isDefault = 0;
  std::string name, address;       // UTF-8
  std::vector<int32_t> mailboxes;  // at most 10, none 0
  static constexpr size_t kMaxMailboxes = 10;
  static constexpr auto kFields = std::tuple{&Account::isDefault, &Account::name, &Account::address,
                                             phonewire::ListOf<kMaxMailboxes>(&Account::mailboxes)};
};

// The vEmail text is the rest of the record (it may exceed a text field).
struct Mail {
  int32_t account = 0, mailbox = 0, box = 0, priority = 0, read = 0;
  std::string vmail;
  static constexpr auto kFields = std::tuple{&Mail::account,  &Mail::mailbox, &Mail::box,
                                             &Mail::priority, &Mail::read,    phonewire::Rest(&Mail::vmail)};
};

template <phonewire::Record R>
std::string Encode(const R& record) {
  return phonewire::EncodeRecord(record);
}
template <phonewire::Record R>
bool Decode(std::string_view in, R& record) {
  return phonewire::DecodeRecord(in, record);
}

// The mailbox an e-mail record names (0 for a record too short to name one).
inline uint32_t MailboxOf(std::string_view record) {
  return record.size() >= 8 ? Get32(reinterpret_cast<const uint8_t*>(record.data()), record.size(), 4) : 0;
}
// The call type a call-log record names (0 when it does not decode).
inline uint32_t CallTypeOf(std::string_view record) {
  CallEntry c;
  return Decode(record, c) ? c.type : 0;
}

}  // namespace recwire
