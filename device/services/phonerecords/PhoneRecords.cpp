/*
 * Moves records between the PC's structures and the phone's stores. Each store call turns its
 * location into a memory code, allocates an Exchange and passes a typed request through Send,
 * which frames it, waits for the answer and gives back a decoded reply or an error code. The
 * converters further down do no I/O: contacts and calendar entries travel as card text, the other
 * kinds through Encode and Decode of a wire struct. No state outlives a call, and the store calls
 * fill their record, id and size outputs only once an answer has passed its checks.
 */
#include "device/services/phonerecords/PhoneRecords.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "device/services/transport/PhoneTransport.h"
#include "device/store/cardformats/CardStrings.h"
#include "device/types/CardFormats.h"
#include "device/types/FieldSizes.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/BkRecords.h"

namespace phonerecords {

using namespace recwire;

namespace {

// One command record and its reply, on the heap (21 KB and 51 KB).
struct Exchange {
  _BK_CMD_T cmd;
  _BK_RES_T reply;
  const uint8_t* Payload() const { return reply.byData; }
  // The length arrives with the reply, so it is clamped to the buffer; decoding would otherwise
  // run past the end of byData.
  size_t Size() const { return reply.uDataLen < BK_RES_DATA_MAX ? reply.uDataLen : BK_RES_DATA_MAX; }
};

// Nothing here asks for the two buffers to be zeroed, so they hold no meaningful bytes until Send
// has run. Null when memory is short, which the callers answer with MEC_ERROR_NOTHING_OBTAINED.
std::unique_ptr<Exchange> NewExchange() { return std::unique_ptr<Exchange>(new (std::nothrow) Exchange); }

// Sends one record command and waits for its reply, read into `reply`; 7 for
// a reply the phone refused or one shorter than its fields, 4096 + n for a
// status n.
template <class Request, class Reply>
_MEC_ERROR Send(Exchange& x, uint16_t id, const Request& request, Reply& reply) {
  const std::vector<uint8_t> payload = EncodePayload(request);
  const size_t size = payload.size();
  // Must come before the copy into the fixed byData and before the cast of the size to 16 bits.
  if (size > BK_CMD_DATA_MAX) return MEC_ERROR_FAILURE;
  // Clears just the header in front of byData. The bytes after the payload stay as they were, and
  // uDataLen tells where the payload ends.
  std::memset(&x.cmd, 0, offsetof(_BK_CMD_T, byData));
  x.cmd.uKind = BK_KIND_DIAG;
  x.cmd.byDest = BK_DEST_PHONE;
  x.cmd.byClass = BK_CLASS_COMMAND;
  x.cmd.uCmdId = id;
  x.cmd.uDataLen = static_cast<uint16_t>(size);
  if (size) std::memcpy(x.cmd.byData, payload.data(), size);
  // ListAll sends many commands through one Exchange; without this reset, the result and length of
  // the previous reply would still be standing when the next one is judged.
  x.reply.byResult = 0;
  x.reply.uDataLen = 0;
  _MEC_ERROR rc = SendCmdToBack(&x.cmd, &x.reply, kCommandTimeoutMs, true);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // The id must match the command just sent, and the payload must cover the fixed fields before
  // DecodePayload is run on it.
  if (x.reply.byResult != 1 || x.reply.uCmdId != id || x.Size() < Reply::kSize) return MEC_ERROR_COMM_FAILURE;
  Reply decoded = DecodePayload<Reply>(x.Payload(), x.Size());
  if (decoded.status) return static_cast<_MEC_ERROR>(MecPhoneStatus(decoded.status));
  // The caller's `reply` is assigned only here, so any failure leaves it as it was. ReadFieldSizes
  // relies on this, since it passes its caller's own struct.
  reply = std::move(decoded);
  return MEC_ERROR_SUCCESS;
}

std::string Utf8(const WCHAR* text, size_t capacity) {
  // A field filled to its last element has no terminator, so the scan is bounded by the capacity
  // as well.
  size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return velmar::Utf16ToUtf8(std::u16string_view(text, n));
}

// N is deduced from the array itself, so the bound cannot disagree with the field; a plain pointer
// does not compile here.
template <size_t N>
void SetWide(WCHAR (&field)[N], std::string_view utf8) {
  velmar::Utf8ToUtf16Bounded(utf8, field, N);
}

// The order year, month, day, hour, minute, second is what PcTime reads back by index, so the two
// must change together.
Time WireTime(const _MEC_DATE_TIME& t) { return Time{{t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond}}; }

_MEC_DATE_TIME PcTime(const Time& t) {
  _MEC_DATE_TIME out{};
  out.uYear = t.f[0];
  out.uMonth = t.f[1];
  out.uDay = t.f[2];
  out.uHour = t.f[3];
  out.uMinute = t.f[4];
  out.uSecond = t.f[5];
  return out;
}

// Cuts a plain node's text to at most `chars` characters; returns the
// characters it keeps.
size_t CutNode(TC_PBK_FIELD& node, size_t chars) {
  // A composite or empty node reports 0 characters kept, so it takes nothing from the length that
  // a name's parts share.
  if (node.bComposite || !node.pValue || !node.pValue->pData) return 0;
  auto* text = static_cast<char*>(node.pValue->pData);
  std::string_view s(text, static_cast<size_t>(std::max(node.pValue->nLength, 0)));
  size_t bytes = 0, kept = 0;
  while (bytes < s.size() && kept < chars) {
    unsigned char c = static_cast<unsigned char>(s[bytes]);
    // The lead byte gives the length of the UTF-8 sequence, and each sequence counts as one
    // character. With `chars` 2, the 4-byte text "aéb" advances by 1 and then 2 bytes, so the cut
    // falls at byte 3 and leaves "aé".
    size_t step = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence that would run past the end stops the count, and the cut below then drops its
    // incomplete bytes.
    if (bytes + step > s.size()) break;
    bytes += step;
    ++kept;
  }
  // The text only ever shrinks, so the terminator overwrites a byte of the old text and no new
  // buffer is needed.
  if (bytes < s.size()) {
    text[bytes] = 0;
    node.pValue->nLength = static_cast<int32_t>(bytes);
  }
  return kept;
}

}  // namespace

_MEC_ERROR ListAll(StoreKind kind, int location, uint32_t filter, std::vector<Entry>& out, const ListProgress& progress,
                   bool* cancelled, std::chrono::milliseconds limit) {
  // A steady clock keeps the limit independent of changes to the system time. It is tested only
  // before each command, so a command already waiting can carry the listing past the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  out.clear();
  if (cancelled) *cancelled = false;
  uint32_t memory = MemoryOf(location);
  if (!memory) return MEC_ERROR_NOT_SUPPORTED;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  ListRequest request;
  request.kind = kind;
  request.memory = memory;
  request.filter = filter;
  // From here on, every error return goes through this, so a caller never sees part of a store
  // together with an error.
  auto fail = [&out](_MEC_ERROR rc) {
    out.clear();
    return rc;
  };
  // Adds up record bytes over all replies, not per reply, to hold the whole listing to
  // kMaxListBytes.
  size_t bytes = 0;
  ListReply reply;
  while (true) {
    if (std::chrono::steady_clock::now() >= deadline) return fail(MEC_ERROR_COMM_FAILURE);
    // The number of entries held is also the next position to ask for: after replies of 40 and 35
    // entries the third request asks for position 75.
    request.position = static_cast<uint32_t>(out.size());
    _MEC_ERROR rc = Send(*x, kCmdList, request, reply);
    if (rc != MEC_ERROR_SUCCESS) return fail(rc);
    const uint16_t count = reply.count;
    const uint32_t total = reply.total;
    const bool more = reply.more == 1;
    // A phone that says more follows but sends nothing would be asked for
    // the same position for ever; one that sends past its own total is lying.
    if ((more && count == 0) || out.size() + count > total) return fail(MEC_ERROR_COMM_FAILURE);
    // A phone that always says more follows, or counts more than any store
    // holds, is not followed to the end of memory.
    if (total > kMaxListEntries) return fail(MEC_ERROR_COMM_FAILURE);
    size_t at = 0;
    for (uint16_t i = 0; i < count; ++i) {
      Entry e;
      std::string_view record;
      if (!NextListEntry(reply.entries, at, e.id, record) || record.size() > kMaxRecordBytes)
        return fail(MEC_ERROR_COMM_FAILURE);
      bytes += record.size();
      if (bytes > kMaxListBytes) return fail(MEC_ERROR_COMM_FAILURE);
      e.record.assign(record);
      bool cancel = false;
      // Called before the entry is stored, so out.size() is this entry's position from 0, and a
      // cancel leaves this entry out.
      if (progress) progress(static_cast<int>(out.size()), static_cast<int>(total), cancel);
      if (cancel) {
        if (cancelled) *cancelled = true;
        return MEC_ERROR_SUCCESS;
      }
      try {
        out.push_back(std::move(e));
      } catch (const std::bad_alloc&) {
        return fail(MEC_ERROR_NOTHING_OBTAINED);
      }
    }
    // The phone's flag ends the listing, not the total. An empty store answers count 0 with no
    // more to follow, which is a success with an empty `out`.
    if (!more) return MEC_ERROR_SUCCESS;
  }
}

_MEC_ERROR LoadMirror(StoreKind kind, int location, uint32_t filter, const ListProgress& progress,
                      const std::function<_MEC_ERROR(const std::vector<Entry>&)>& replace) {
  std::vector<Entry> entries;
  bool cancelled = false;
  _MEC_ERROR rc = ListAll(kind, location, filter, entries, progress, &cancelled);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // What came before a cancel is part of the phone, not its store.
  if (cancelled) return MEC_ERROR_FAILURE;
  // Reached only with a complete listing. An empty store is passed on too, as an empty vector.
  return replace(entries);
}

_MEC_ERROR ReadEntry(StoreKind kind, int location, uint32_t id, std::string& record) {
  uint32_t memory = MemoryOf(location);
  if (!memory) return MEC_ERROR_NOT_SUPPORTED;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  ReadRequest request;
  request.kind = kind;
  request.memory = memory;
  request.id = id;
  ReadReply reply;
  _MEC_ERROR rc = Send(*x, kCmdRead, request, reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // The answer must be for the id asked for, and its stated length must be covered by the bytes
  // that came; assigning without that check would quietly yield a shorter record.
  if (reply.id != id || reply.length > kMaxRecordBytes || reply.length > reply.record.size())
    return MEC_ERROR_COMM_FAILURE;
  record.assign(reply.record, 0, reply.length);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR WriteEntry(StoreKind kind, int location, uint32_t& id, std::string_view record) {
  uint32_t memory = MemoryOf(location);
  if (!memory) return MEC_ERROR_NOT_SUPPORTED;
  // A record the phone cannot keep is refused here, not cut into another one.
  if (record.size() > kMaxRecordBytes || WriteRequest::kSize + record.size() > BK_CMD_DATA_MAX)
    return MEC_ERROR_FAILURE;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  WriteRequest request;
  request.kind = kind;
  request.memory = memory;
  request.id = id;
  request.length = static_cast<uint32_t>(record.size());
  request.record.assign(record);
  WriteReply reply;
  _MEC_ERROR rc = Send(*x, kCmdWrite, request, reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // 0 stands for "add" in a write and kEveryEntry for all entries in a delete, so neither can
  // serve as an entry's id. A replacement must come back under its own id: writing id 7 and
  // receiving 9 is an error, and the caller's `id` stays 7.
  uint32_t given = reply.id;
  if (given == 0 || given == kEveryEntry || (id != 0 && given != id)) return MEC_ERROR_COMM_FAILURE;
  id = given;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR DeleteEntry(StoreKind kind, int location, uint32_t id, uint32_t filter) {
  uint32_t memory = MemoryOf(location);
  if (!memory) return MEC_ERROR_NOT_SUPPORTED;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  DeleteRequest request;
  request.kind = kind;
  request.memory = memory;
  request.id = id;
  request.filter = filter;
  DeleteReply reply;
  // The reply has nothing to hand back; the phone's status, turned into the result by Send, is the
  // whole answer.
  return Send(*x, kCmdDelete, request, reply);
}

_MEC_ERROR ReadCapacity(StoreKind kind, int location, uint32_t& capacity, uint32_t& used) {
  uint32_t memory = MemoryOf(location);
  if (!memory) return MEC_ERROR_NOT_SUPPORTED;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  CapacityRequest request;
  request.kind = kind;
  request.memory = memory;
  CapacityReply reply;
  _MEC_ERROR rc = Send(*x, kCmdCapacity, request, reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // Both outputs are written together after success, so a failed call leaves the caller's earlier
  // figures in place.
  capacity = reply.capacity;
  used = reply.used;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR ReadFieldSizes(int location, FieldSizes& sizes) {
  uint32_t memory = MemoryOf(location);
  if (!memory) return MEC_ERROR_NOT_SUPPORTED;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  FieldSizesRequest request;
  request.memory = memory;
  return Send(*x, kCmdFieldSizes, request, sizes);
}

// ---- records

std::string ContactRecord(const TC_PBK_ENTRY& entry) { return EncodeContactToVcardText(entry); }

bool ContactFromRecord(std::string_view record, TC_PBK_ENTRY& entry) {
  return DecodeContactFromVcardText(record, &entry) == 0;
}

std::string CutContactRecord(const TC_PBK_ENTRY& entry, const FieldSizes& sizes) {
  // A copy of the fields, through the text the phone would get anyway.
  TC_PBK_ENTRY copy{entry.eLocation, nullptr, entry.uContactId, entry.nModeId};
  // If the contact's own text cannot be read back, there is no copy to cut, and the contact goes
  // out uncut.
  if (DecodeContactFromVcardText(EncodeContactToVcardText(entry), &copy) != 0) return ContactRecord(entry);
  // Holds the address of the pointer that leads to the current node, so the first node and a
  // middle one are unlinked in the same way.
  TC_PBK_FIELD** link = &copy.pFieldList;
  while (TC_PBK_FIELD* node = *link) {
    int kind = ContactFieldKind(map_field_name_to_id(node->pszName));
    // Kind 0 is exempt: its fields stay even when its mask is 0.
    if (sizes.masks[kind] == 0 && kind != 0) {
      // The memory keeps no field of this kind.
      *link = node->pNext;
      // Detached first, because free_field_list releases a whole list and would take the following
      // fields with it. `link` already leads to the next node, so the loop continues without
      // advancing.
      node->pNext = nullptr;
      free_field_list(node);
      continue;
    }
    // A length of 0 means no cut for this kind.
    if (size_t length = sizes.lengths[kind]) {
      if (node->bComposite && node->pValue) {
        // The name's parts share its length: the family name first, then
        // the given name, then the rest.
        std::vector<TC_PBK_FIELD*> parts;
        for (auto* part = static_cast<TC_PBK_FIELD*>(node->pValue->pData); part; part = part->pNext)
          parts.push_back(part);
        // Only the vector of pointers is sorted, so the parts keep their order in the contact. The
        // stable sort leaves parts of equal rank in list order.
        std::stable_sort(parts.begin(), parts.end(), [](const TC_PBK_FIELD* a, const TC_PBK_FIELD* b) {
          auto rank = [](const TC_PBK_FIELD* f) {
            uint32_t id = map_field_name_to_id(f->pszName);
            return id == FIELD_ID_FAMILYNAME ? 0 : id == FIELD_ID_GIVENNAME ? 1 : 2;
          };
          return rank(a) < rank(b);
        });
        // With length 10, a family name of 7 characters leaves 3, a given name of 6 is cut to 3,
        // and any further part is emptied. CutNode never returns more than `left`, so the
        // subtraction cannot wrap.
        size_t left = length;
        for (TC_PBK_FIELD* part : parts) left -= CutNode(*part, left);
      } else {
        CutNode(*node, length);
      }
    }
    link = &node->pNext;
  }
  // The text must be made before the copied list is released on the next line.
  std::string text = EncodeContactToVcardText(copy);
  free_field_list(copy.pFieldList);
  return text;
}

namespace {

// The phone's entry carries what a vCalendar file of the PC does not: all
// day and the alarms, as properties of the suite's own. An alarm is its lead
// time in minutes; these are the lead times of the alarm types 1 to 15.
constexpr int kAlarmMinutes[15] = {1, 5, 10, 15, 20, 25, 30, 45, 60, 120, 180, 720, 1440, 2880, 10080};
// Both property names must stay in upper case: CalendarFromRecord raises a line's name to upper
// case before comparing.
constexpr std::string_view kAllDayProperty = "X-VELMAR-ALLDAY";
constexpr std::string_view kAlarmProperty = "X-VELMAR-ALARM";
constexpr std::string_view kEventEnd = "END:VEVENT\r\n";

int AlarmTypeOfMinutes(std::string_view minutes) {
  int value = 0;
  // Six digits at most keep the value at or below 999999, so the sum cannot overflow an int.
  if (minutes.empty() || minutes.size() > 6) return 0;
  for (char c : minutes) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  // The match must be exact: "15" gives type 4, while "17" gives 0, as does text that is not a
  // number.
  for (int type = 1; type <= 15; ++type)
    if (kAlarmMinutes[type - 1] == value) return type;
  return 0;
}

}  // namespace

std::string CalendarRecord(const _MEC_CALENDAR& entry) {
  std::string text = EncodeCalendarTovCalendarText(entry);
  std::string own;
  if (entry.AllDay == 1) own += std::string(kAllDayProperty) + ":1\r\n";
  // Types outside 1 to 15 are left out, which also keeps the table index in range. Type 4 adds the
  // line X-VELMAR-ALARM:15, type 9 the line X-VELMAR-ALARM:60.
  for (int32_t type : {entry.AlarmType1, entry.AlarmType2, entry.AlarmType3, entry.AlarmType4, entry.AlarmType5})
    if (type >= 1 && type <= 15) own += std::string(kAlarmProperty) + ":" + std::to_string(kAlarmMinutes[type - 1]) + "\r\n";
  // The lines go in just ahead of the last event end, so they belong to the event. Without that
  // marker the text is returned unchanged.
  const size_t end = text.rfind(kEventEnd);
  if (!own.empty() && end != std::string::npos) text.insert(end, own);
  return text;
}

bool CalendarFromRecord(std::string_view record, _MEC_CALENDAR& entry, bool* unheld) {
  const int32_t decoded = DecodeCalendarFromvCalendarText(record, &entry);
  // Set on every call, so it is false after a success as well.
  if (unheld) *unheld = decoded == CARDFORMATS_CALENDAR_REPEAT_NOT_HELD || decoded == CARDFORMATS_CALENDAR_NO_DAY;
  if (decoded != 0) return false;
  // The card decoder has filled the entry by now; a second pass over the same text picks up the
  // suite's own properties. Lead times 15, 17 and 60 give AlarmType1 = 4, AlarmType2 = 9 and a
  // count of 2.
  int32_t* alarms[5] = {&entry.AlarmType1, &entry.AlarmType2, &entry.AlarmType3, &entry.AlarmType4, &entry.AlarmType5};
  int count = 0;
  while (!record.empty()) {
    const size_t lineEnd = record.find('\n');
    std::string_view line = record.substr(0, lineEnd);
    // A last line without a newline is still handled; the record then becomes empty, which ends
    // the loop.
    record = lineEnd == std::string_view::npos ? std::string_view() : record.substr(lineEnd + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // The name stops at the first ';' or ':', so parameters between the name and the value do not
    // prevent a match.
    std::string name(line.substr(0, line.find_first_of(":;")));
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string_view value = line.substr(colon + 1);
    if (name == kAllDayProperty) {
      entry.AllDay = value == "1" ? 1 : 0;
    } else if (name == kAlarmProperty && count < 5) {
      // A lead time of no alarm type is one the PC cannot show: passed over.
      if (const int type = AlarmTypeOfMinutes(value)) *alarms[count++] = type;
    }
  }
  // Counts the alarms recognised here, at most five, and replaces whatever number the decoder
  // left.
  entry.AlarmNum = static_cast<uint16_t>(count);
  return true;
}

std::string GroupRecord(const _MEC_GROUP& group) {
  // A name that fills the whole array has no terminator, so the length is bounded by the array
  // size.
  size_t n = strnlen(group.szGroupName, sizeof group.szGroupName);
  return Encode(Group{std::string(group.szGroupName, n)});
}

bool GroupFromRecord(std::string_view record, _MEC_GROUP& group) {
  Group g;
  if (!Decode(record, g)) return false;
  std::memset(group.szGroupName, 0, sizeof group.szGroupName);
  // One byte is held back for the terminator, which the memset has already put in place; the cut
  // falls between characters, so no partial UTF-8 sequence is kept.
  size_t n = velmar::Utf8CutPoint(g.name, sizeof group.szGroupName - 1);
  std::memcpy(group.szGroupName, g.name.data(), n);
  return true;
}

std::string BookmarkRecord(const _MEC_BOOKMARK_RECORD& b) {
  Bookmark w;
  w.title = Utf8(b.Title, std::size(b.Title));
  w.url = Utf8(b.Url, std::size(b.Url));
  w.notes = Utf8(b.Notes, std::size(b.Notes));
  w.visits = b.AccessTimes;
  w.lastVisit = WireTime(b.LastTime);
  w.created = WireTime(b.CreateTime);
  w.flag = b.BookMark;
  return Encode(w);
}

bool BookmarkFromRecord(std::string_view record, _MEC_BOOKMARK_RECORD& b) {
  Bookmark w;
  // Decoding goes into a local first, so a bad record leaves the caller's bookmark untouched.
  if (!Decode(record, w)) return false;
  SetWide(b.Title, w.title);
  SetWide(b.Url, w.url);
  SetWide(b.Notes, w.notes);
  b.AccessTimes = w.visits;
  b.LastTime = PcTime(w.lastVisit);
  b.CreateTime = PcTime(w.created);
  b.BookMark = w.flag;
  return true;
}

std::string CallLogRecord(const _MEC_CALLLOG_RECORD& c) {
  CallEntry w;
  w.number = Utf8(c.Number, std::size(c.Number));
  w.name = Utf8(c.Name, std::size(c.Name));
  w.time = WireTime(c.DataTime);
  // A negative type travels as its 32-bit pattern, -1 as 4294967295, and CallLogFromRecord casts
  // it back.
  w.type = static_cast<uint32_t>(c.Type);
  w.seconds = c.Duration;
  return Encode(w);
}

bool CallLogFromRecord(std::string_view record, _MEC_CALLLOG_RECORD& c) {
  CallEntry w;
  if (!Decode(record, w)) return false;
  SetWide(c.Number, w.number);
  SetWide(c.Name, w.name);
  c.DataTime = PcTime(w.time);
  c.Type = static_cast<int32_t>(w.type);
  c.Duration = w.seconds;
  return true;
}

std::string AccountRecord(const _MEC_EMAIL_ACCOUNT& a) {
  Account w;
  w.isDefault = a.isDefault;
  w.name = Utf8(a.displayName, std::size(a.displayName));
  w.address = Utf8(a.emailAddress, std::size(a.emailAddress));
  for (int32_t id : a.nMailBoxIds) {
    // The first 0 ends the list; an array without a 0 is sent in full.
    if (id == 0) break;
    w.mailboxes.push_back(id);
  }
  return Encode(w);
}

bool AccountFromRecord(std::string_view record, _MEC_EMAIL_ACCOUNT& a) {
  Account w;
  if (!Decode(record, w)) return false;
  a.isDefault = w.isDefault;
  SetWide(a.displayName, w.name);
  SetWide(a.emailAddress, w.address);
  // Cleared first, so ids from an earlier, longer list do not remain behind the new ones.
  std::fill(std::begin(a.nMailBoxIds), std::end(a.nMailBoxIds), 0);
  // The list ends at its first 0: a 0 from the phone ends it there too.
  for (size_t i = 0; i < w.mailboxes.size() && i < std::size(a.nMailBoxIds) && w.mailboxes[i] != 0; ++i)
    a.nMailBoxIds[i] = w.mailboxes[i];
  return true;
}

bool EMailFromRecord(std::string_view record, _MEC_EMAIL_RECORD& email, std::string& vmail) {
  Mail w;
  if (!Decode(record, w)) return false;
  email.accountKey = w.account;
  email.mailboxKey = w.mailbox;
  email.boxType = w.box;
  email.priority = w.priority;
  email.flagRead = w.read;
  // The size must be taken before the move below, after which w.vmail no longer has a known
  // length. It is capped so that the cast to 32 bits cannot turn negative.
  email.vMailsize = static_cast<int32_t>(std::min<size_t>(w.vmail.size(), INT32_MAX));
  vmail = std::move(w.vmail);
  return true;
}

}  // namespace phonerecords
