#pragma once
// The phone's record stores: contacts, contact groups, calendar entries,
// bookmarks, call-log entries, e-mail accounts and e-mails, each kept per
// memory (phone, SIM, second SIM), and the phone's field capacities. The
// commands 0x2A01 to 0x2A06 (kind 2, class 9) read and change them; the
// device layer's domain services and the simulated phone are both built from
// this header (docs/phone-protocol.md has the tables).
//
// Payloads are little-endian and written field by field. Contacts travel as
// vCard 2.1 text, calendar entries as vCalendar 1.0 text, the other kinds as
// the records below, field by field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jobrunner/MessageWire.h"

namespace recwire {

using msgwire::Get16;
using msgwire::Get32;
using msgwire::Get8;
using msgwire::Put16;
using msgwire::Put32;

constexpr uint16_t kCmdCapacity = 0x2A01;
constexpr uint16_t kCmdList = 0x2A02;
constexpr uint16_t kCmdRead = 0x2A03;
constexpr uint16_t kCmdWrite = 0x2A04;
constexpr uint16_t kCmdDelete = 0x2A05;
constexpr uint16_t kCmdFieldSizes = 0x2A06;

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
constexpr bool IsMemory(uint32_t m) { return m == kMemorySim || m == kMemoryPhone || m == kMemorySim2; }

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

// 0x2A01 capacity: u32 0, u32 kind, u32 memory.
namespace capreq {
constexpr size_t kKind = 4, kMemory = 8, kSize = 12;
}
// reply: u32 0, u16 status, u16 0, u32 capacity (0: no limit), u32 entries in use.
namespace caprsp {
constexpr size_t kStatus = 4, kCapacity = 8, kUsed = 12, kSize = 16;
}

// 0x2A02 list: u32 0, u32 kind, u32 memory, u32 filter, u32 position from 0.
// The filter selects e-mails by mailbox id (0: every mailbox); other kinds
// take 0.
namespace listreq {
constexpr size_t kKind = 4, kMemory = 8, kFilter = 12, kPosition = 16, kSize = 20;
}
// reply: u32 0, u16 status, u16 entries in this reply, u32 entries in all,
// u8 more (entries follow this reply's), 3 zero bytes, then the entries:
// u32 id, u32 length, the record.
namespace listrsp {
constexpr size_t kStatus = 4, kCount = 6, kTotal = 8, kMore = 12, kEntries = 16;
constexpr size_t kEntryHeader = 8;
}  // namespace listrsp

// 0x2A03 read one entry: u32 0, u32 kind, u32 memory, u32 id.
namespace readreq {
constexpr size_t kKind = 4, kMemory = 8, kId = 12, kSize = 16;
}
// reply: u32 0, u16 status, u16 0, u32 id, u32 length, the record.
namespace readrsp {
constexpr size_t kStatus = 4, kId = 8, kLength = 12, kRecord = 16;
}

// 0x2A04 write: u32 0, u32 kind, u32 memory, u32 id (0: a new entry), u32
// length, the record. A write to an id the store does not hold is status 2;
// a new entry in a full store status 12.
namespace writereq {
constexpr size_t kKind = 4, kMemory = 8, kId = 12, kLength = 16, kRecord = 20;
}
// reply: u32 0, u16 status, u16 0, u32 the entry's id.
namespace writersp {
constexpr size_t kStatus = 4, kId = 8, kSize = 12;
}

// 0x2A05 delete: u32 0, u32 kind, u32 memory, u32 id (kEveryEntry: all that
// the filter selects), u32 filter (call log: the call type, 0 every type;
// other kinds 0).
namespace deletereq {
constexpr size_t kKind = 4, kMemory = 8, kId = 12, kFilter = 16, kSize = 20;
}
// reply: u32 0, u16 status, u16 0.
namespace deletersp {
constexpr size_t kStatus = 4, kSize = 8;
}

// 0x2A06 field sizes: u32 0, u32 memory.
namespace sizesreq {
constexpr size_t kMemory = 4, kSize = 8;
}
// reply: u32 0, u16 status, u16 0, then u32 capacities of contacts, messages,
// groups, calendar entries, bookmarks and call-log entries (0: no limit),
// u32 numbers per contact, i32 the phone's language (-1 unknown), then per
// field kind 0 to 13: u8 encoding mask, u8 0, u16 the most characters (0:
// no limit).
namespace sizesrsp {
constexpr size_t kStatus = 4, kContacts = 8, kMessages = 12, kGroups = 16, kCalendar = 20, kBookmarks = 24,
                 kCallLog = 28, kNumbersPerContact = 32, kLanguage = 36, kKinds = 40, kKindBytes = 4, kKindCount = 14,
                 kSize = 40 + 14 * 4;
}

// ---- records, field by field

// Year, month, day, hour, minute, second.
struct Time {
  uint16_t f[6] = {};
};

struct Group {
  std::string name;  // UTF-8
};

struct Bookmark {
  std::string title, url, notes;  // UTF-8
  uint32_t visits = 0;
  Time lastVisit, created;
  int32_t flag = 0;
};

struct CallEntry {
  std::string number, name;  // UTF-8
  Time time;
  uint32_t type = 0;  // 1 incoming, 2 outgoing, 3 missed incoming, 4 missed outgoing
  uint32_t seconds = 0;
};

struct Account {
  int32_t isDefault = 0;
  std::string name, address;       // UTF-8
  std::vector<int32_t> mailboxes;  // at most 10, none 0
};

struct Mail {
  int32_t account = 0, mailbox = 0, box = 0, priority = 0, read = 0;
  std::string vmail;  // the mail as vEmail text
};

// Texts are u16 byte length + bytes (at most 65535); integers u32; a time
// six u16; a list of ids u16 count + u32 each.
class RecordWriter {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Text(std::string_view s) {
    size_t n = s.size() < 0xFFFF ? s.size() : 0xFFFF;
    out_.push_back(static_cast<char>(n));
    out_.push_back(static_cast<char>(n >> 8));
    out_.append(s.data(), n);
  }
  void At(const Time& t) {
    for (uint16_t v : t.f) {
      out_.push_back(static_cast<char>(v));
      out_.push_back(static_cast<char>(v >> 8));
    }
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads what RecordWriter wrote; once a field runs past the end every later
// read fails, and Ok() tells.
class RecordReader {
 public:
  explicit RecordReader(std::string_view in) : in_(in) {}
  uint32_t U32() {
    if (!Need(4)) return 0;
    auto p = reinterpret_cast<const uint8_t*>(in_.data() + pos_);
    pos_ += 4;
    return Get32(p, 4, 0);
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint16_t U16() {
    if (!Need(2)) return 0;
    auto p = reinterpret_cast<const uint8_t*>(in_.data() + pos_);
    pos_ += 2;
    return Get16(p, 2, 0);
  }
  std::string Text() {
    uint16_t n = U16();
    if (!Need(n)) return {};
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  Time At() {
    Time t;
    for (uint16_t& v : t.f) v = U16();
    return t;
  }
  // True when every field was there and nothing is left over.
  bool Ok() const { return ok_ && pos_ == in_.size(); }

 private:
  bool Need(size_t n) {
    if (!ok_ || in_.size() - pos_ < n) ok_ = false;
    return ok_;
  }
  std::string_view in_;
  size_t pos_ = 0;
  bool ok_ = true;
};

inline std::string Encode(const Group& g) {
  RecordWriter w;
  w.Text(g.name);
  return w.Take();
}
inline bool Decode(std::string_view in, Group& g) {
  RecordReader r(in);
  g.name = r.Text();
  return r.Ok();
}

inline std::string Encode(const Bookmark& b) {
  RecordWriter w;
  w.Text(b.title);
  w.Text(b.url);
  w.U32(b.visits);
  w.At(b.lastVisit);
  w.At(b.created);
  w.I32(b.flag);
  w.Text(b.notes);
  return w.Take();
}
inline bool Decode(std::string_view in, Bookmark& b) {
  RecordReader r(in);
  b.title = r.Text();
  b.url = r.Text();
  b.visits = r.U32();
  b.lastVisit = r.At();
  b.created = r.At();
  b.flag = r.I32();
  b.notes = r.Text();
  return r.Ok();
}

inline std::string Encode(const CallEntry& c) {
  RecordWriter w;
  w.Text(c.number);
  w.At(c.time);
  w.U32(c.type);
  w.U32(c.seconds);
  w.Text(c.name);
  return w.Take();
}
inline bool Decode(std::string_view in, CallEntry& c) {
  RecordReader r(in);
  c.number = r.Text();
  c.time = r.At();
  c.type = r.U32();
  c.seconds = r.U32();
  c.name = r.Text();
  return r.Ok();
}

inline std::string Encode(const Account& a) {
  RecordWriter w;
  w.I32(a.isDefault);
  w.Text(a.name);
  w.Text(a.address);
  size_t n = a.mailboxes.size() < 10 ? a.mailboxes.size() : 10;
  w.U32(static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) w.I32(a.mailboxes[i]);
  return w.Take();
}
inline bool Decode(std::string_view in, Account& a) {
  RecordReader r(in);
  a.isDefault = r.I32();
  a.name = r.Text();
  a.address = r.Text();
  uint32_t n = r.U32();
  if (n > 10) return false;
  a.mailboxes.clear();
  for (uint32_t i = 0; i < n; ++i) a.mailboxes.push_back(r.I32());
  return r.Ok();
}

// The vEmail text is the rest of the record (it may exceed a text field).
inline std::string Encode(const Mail& m) {
  RecordWriter w;
  w.I32(m.account);
  w.I32(m.mailbox);
  w.I32(m.box);
  w.I32(m.priority);
  w.I32(m.read);
  return w.Take() + m.vmail;
}
inline bool Decode(std::string_view in, Mail& m) {
  constexpr size_t kHead = 20;
  if (in.size() < kHead) return false;
  RecordReader r(in.substr(0, kHead));
  m.account = r.I32();
  m.mailbox = r.I32();
  m.box = r.I32();
  m.priority = r.I32();
  m.read = r.I32();
  m.vmail = std::string(in.substr(kHead));
  return r.Ok();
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
