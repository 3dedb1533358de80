/*
 * Simulates the phone's side of the record commands: stores of contacts, calendar entries, call
 * log and other kinds, held per pair of kind and memory. ParseRecordSections turns fixture
 * sections into a RecordFixture, building record bytes from readable fields where no raw data is
 * given, and the RecordStore constructor loads it. At run time the handlers set by
 * InstallRecordHandlers pass a frame's payload to Handle, which decodes it, runs the matching
 * method under lock_ and encodes the answer. The tests' setters change the same state under the
 * same lock.
 */
#include "tools/phonesim/RecordStore.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "device/protocol/RecordWire.h"
#include "platform/jobrunner/BkRecords.h"
#include "tools/phonesim/FixtureValues.h"
#include "tools/phonesim/PhoneModel.h"
#include "tools/phonesim/PhoneSim.h"

namespace phonesim {

using namespace recwire;

namespace {

// Indexed by the kind's number, so the order has to follow the constants from kContacts to
// kEMails. The empty first name stands for 0, which the parsers below use as "no kind given".
constexpr const char* kKindNames[] = {"",          "contacts", "groups",   "calendar",
                                      "bookmarks", "calllog",  "accounts", "emails"};
// A name's place here is its index in the masks and lengths of SimFieldSizes. TypeFieldSizes uses
// the same places by number, for example 10 for file_name, so a change of order must be made there
// too.
constexpr const char* kFieldKindNames[14] = {
    "name",  "number",     "email",        "address",   "note",          "organisation", "web",
    "other", "group_name", "message_text", "file_name", "calendar_text", "directory",    "bookmark_text"};

bool ParseKind(const std::string& s, uint32_t& out) {
  for (uint32_t k = kContacts; k <= kEMails; ++k)
    if (s == kKindNames[k]) {
      out = k;
      return true;
    }
  return false;
}

bool IsAscii(const std::string& s) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and would
  // pass as ASCII.
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One property line; texts beyond ASCII say they are UTF-8.
void CardLine(std::string& out, const std::string& name, const std::string& value) {
  out += name;
  if (!IsAscii(value)) out += ";CHARSET=UTF-8";
  out += ":" + value + "\r\n";
}

// The fields of one [record] section, gathered before the record is built.
struct RecordFields {
  // A key given several times keeps all its values in file order. Keys such as "tel" use the whole
  // list, while One takes the last value, so a later line overrides an earlier one.
  std::map<std::string, std::vector<std::string>> values;
  const std::string* One(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() || it->second.empty() ? nullptr : &it->second.back();
  }
};

// The record bytes of a section's fields; false with the reason.
bool BuildRecord(uint32_t kind, const RecordFields& f, const std::string& baseDir, std::string& out, std::string& why) {
  // Static, so that the text lambda can return a reference for an absent key that stays valid
  // after it returns.
  static const std::string empty;
  auto text = [&](const char* key) -> const std::string& {
    const std::string* v = f.One(key);
    return v ? *v : empty;
  };
  unsigned long long n = 0;
  auto number = [&](const char* key, uint32_t& v) {
    const std::string* s = f.One(key);
    // An absent key is no error: the target keeps the default it had, and the record is built with
    // that. The time lambda below does the same.
    if (!s) return true;
    if (!ParseNumber(*s, 0xFFFFFFFF, n)) {
      why = std::string(key) + " must be a number";
      return false;
    }
    v = static_cast<uint32_t>(n);
    return true;
  };
  auto time = [&](const char* key, Time& t) {
    const std::string* s = f.One(key);
    if (!s || ParseTime(*s, t.f)) return true;
    why = std::string(key) + " must be YYYY-MM-DD HH:MM:SS";
    return false;
  };
  switch (kind) {
    case kContacts: {
      auto tels = f.values.count("tel") ? f.values.at("tel") : std::vector<std::string>{};
      auto emails = f.values.count("email") ? f.values.at("email") : std::vector<std::string>{};
      auto lines = f.values.count("field") ? f.values.at("field") : std::vector<std::string>{};
      // These lines go into the card as they stand, so they are checked for the colon between
      // property and value before the card is built.
      for (const auto& line : lines) {
        if (line.find(':') == std::string::npos) {
          why = "field must be PROPERTY:value";
          return false;
        }
      }
      out = ContactCard(text("name"), tels, emails, lines);
      return true;
    }
    case kGroups:
      out = Encode(Group{text("name")});
      return true;
    case kCalendar: {
      // Optional properties are left out when their key is absent, but SUMMARY is written in any
      // case, with an empty value if need be.
      out = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n";
      if (f.One("start")) out += "DTSTART:" + text("start") + "\r\n";
      if (f.One("end")) out += "DTEND:" + text("end") + "\r\n";
      if (f.One("location")) CardLine(out, "LOCATION", text("location"));
      if (f.One("description")) CardLine(out, "DESCRIPTION", text("description"));
      CardLine(out, "SUMMARY", text("summary"));
      if (f.One("repeat")) out += "RRULE:" + text("repeat") + "\r\n";
      if (const std::string* allDay = f.One("allday")) {
        if (*allDay != "0" && *allDay != "1") {
          why = "allday must be 0 or 1";
          return false;
        }
        // A value of 0 is accepted and writes nothing, so it gives the same record as leaving the
        // key out.
        if (*allDay == "1") out += "X-VELMAR-ALLDAY:1\r\n";
      }
      const auto alarms = f.values.count("alarm") ? f.values.at("alarm") : std::vector<std::string>{};
      if (alarms.size() > 5) {
        why = "alarm may be given up to five times";
        return false;
      }
      for (const auto& minutes : alarms) {
        if (!ParseNumber(minutes, 0xFFFFFFFF, n)) {
          why = "alarm must be a number of minutes";
          return false;
        }
        out += "X-VELMAR-ALARM:" + std::to_string(n) + "\r\n";
      }
      out += "END:VEVENT\r\nEND:VCALENDAR\r\n";
      return true;
    }
    case kBookmarks: {
      Bookmark b{text("title"), text("url"), text("notes")};
      uint32_t flag = 0;
      // The chain stops at the first key that fails, so the reason reported is that key's.
      if (!number("visits", b.visits) || !number("flag", flag) || !time("created", b.created) ||
          !time("last", b.lastVisit))
        return false;
      // The number is read as unsigned and then converted, so 4294967295 is stored as -1.
      b.flag = static_cast<int32_t>(flag);
      out = Encode(b);
      return true;
    }
    case kCallLog: {
      CallEntry c{text("number"), text("name")};
      if (!number("type", c.type) || !number("seconds", c.seconds) || !time("time", c.time)) return false;
      out = Encode(c);
      return true;
    }
    case kAccounts: {
      Account a;
      a.name = text("name");
      a.address = text("address");
      uint32_t def = 0;
      if (!number("default", def)) return false;
      a.isDefault = static_cast<int32_t>(def);
      std::istringstream ids(text("mailboxes"));
      std::string id;
      // An empty text gives no mailboxes, and a comma at the very end adds no empty piece: "4,7,"
      // gives the ids 4 and 7. The size is tested before the push, so the eleventh id is the one
      // refused.
      while (std::getline(ids, id, ',')) {
        long long v = 0;
        if (!ParseInt(id, INT32_MIN, INT32_MAX, v) || v == 0 || a.mailboxes.size() == 10) {
          why = "mailboxes is a list of up to 10 non-zero ids";
          return false;
        }
        a.mailboxes.push_back(static_cast<int32_t>(v));
      }
      out = Encode(a);
      return true;
    }
    case kEMails: {
      Mail m;
      uint32_t v[5] = {};
      // The order of the keys must match the assignments from v below, which go by index.
      const char* keys[5] = {"account", "mailbox", "box", "priority", "read"};
      for (int i = 0; i < 5; ++i)
        if (!number(keys[i], v[i])) return false;
      m.account = static_cast<int32_t>(v[0]);
      m.mailbox = static_cast<int32_t>(v[1]);
      m.box = static_cast<int32_t>(v[2]);
      m.priority = static_cast<int32_t>(v[3]);
      m.read = static_cast<int32_t>(v[4]);
      // Without a vmail key the mail keeps its default content. A file:NAME value is looked up
      // with baseDir.
      if (const std::string* vm = f.One("vmail"); vm && !ParseFileValue(*vm, baseDir, m.vmail)) {
        why = "vmail must be line:, text:, hex:, zeros:N or file:NAME (readable)";
        return false;
      }
      out = Encode(m);
      return true;
    }
    default:
      why = "unknown kind";
      return false;
  }
}

// Fills z entry by entry and stops at the first bad one, with its line number in error. By then z
// may be partly filled, so the caller must not use it after a failure.
bool ParseFieldSizes(const Section& s, uint32_t& memory, SimFieldSizes& z, std::string& error) {
  memory = 0;
  for (size_t e = 0; e < s.entries.size(); ++e) {
    const auto& [k, v] = s.entries[e];
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(s.entryLines[e]) + ": " + why;
      return false;
    };
    unsigned long long n = 0;
    // Points at the count that the key names, or is null when the key is not a count. This lets
    // one branch below parse all seven of them.
    uint32_t* capacity = k == "contacts"    ? &z.contacts
                         : k == "messages"  ? &z.messages
                         : k == "groups"    ? &z.groups
                         : k == "calendar"  ? &z.calendar
                         : k == "bookmarks" ? &z.bookmarks
                         : k == "calllog"   ? &z.callLog
                         : k == "numbers"   ? &z.numbersPerContact
                                            : nullptr;
    auto kindIt = std::find(std::begin(kFieldKindNames), std::end(kFieldKindNames), k);
    if (k == "memory") {
      if (!ParseMemory(v, memory)) return fail("memory is phone, sim or sim2");
    } else if (capacity) {
      if (!ParseNumber(v, 0xFFFFFFFF, n)) return fail(k + " must be a number");
      *capacity = static_cast<uint32_t>(n);
    } else if (k == "language") {
      long long language = 0;
      if (!ParseInt(v, INT32_MIN, INT32_MAX, language)) return fail("language must be a number");
      z.language = static_cast<int32_t>(language);
    } else if (kindIt != std::end(kFieldKindNames)) {
      size_t slash = v.find('/');
      size_t i = static_cast<size_t>(kindIt - std::begin(kFieldKindNames));
      unsigned long long mask = 0, length = 0;
      // For example "5/40" for the key "name" sets masks[0] to 5 and lengths[0] to 40. The mask
      // must fit one byte and the length two, as the casts below would cut off anything larger.
      if (slash == std::string::npos || !ParseNumber(v.substr(0, slash), 0xFF, mask) ||
          !ParseNumber(v.substr(slash + 1), 0xFFFF, length))
        return fail(k + " is mask/length");
      z.masks[i] = static_cast<uint8_t>(mask);
      z.lengths[i] = static_cast<uint16_t>(length);
    } else {
      return fail("bad entry '" + k + "' in [field_sizes]");
    }
  }
  // Still 0 when no memory entry was parsed. Without it the caller would have no key to file the
  // sizes under.
  if (!memory) {
    error = "line " + std::to_string(s.line) + ": [field_sizes] needs its memory";
    return false;
  }
  return true;
}

// The request decoded, and the reply the store gives it encoded; nullopt for
// a request shorter than its fields.
template <class Request, class Answer>
std::optional<std::vector<uint8_t>> Answered(const std::vector<uint8_t>& payload, Answer answer) {
  if (payload.size() < Request::kSize) return std::nullopt;
  return EncodePayload(answer(DecodePayload<Request>(payload)));
}

}  // namespace

// Names, numbers and addresses go through CardLine, which marks the ones beyond ASCII. The extra
// lines are copied unchanged, so they have to bring any CHARSET parameter themselves.
std::string ContactCard(const std::string& name, const std::vector<std::string>& tels,
                        const std::vector<std::string>& emails, const std::vector<std::string>& lines) {
  std::string out = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  CardLine(out, "N", name);
  for (const auto& t : tels) CardLine(out, "TEL;CELL", t);
  for (const auto& e : emails) CardLine(out, "EMAIL;INTERNET", e);
  for (const auto& l : lines) out += l + "\r\n";
  out += "END:VCARD\r\n";
  return out;
}

bool ParseRecordSections(const std::vector<Section>& sections, const std::string& baseDir, RecordFixture& out,
                         std::string& error) {
  // Starts from an empty fixture, so nothing of an earlier parse stays. After a failure it holds
  // the sections read before the bad one. Sections with names not handled here are passed over
  // without an error, which leaves them to other parsers.
  out = RecordFixture{};
  for (const Section& s : sections) {
    auto failAt = [&](size_t e, const std::string& why) {
      error = "line " + std::to_string(s.entryLines[e]) + ": " + why;
      return false;
    };
    unsigned long long n = 0;
    if (s.name == "records") {
      for (size_t e = 0; e < s.entries.size(); ++e) {
        const auto& [k, v] = s.entries[e];
        if (k == "batch" && ParseNumber(v, 100000, n))
          out.batch = static_cast<size_t>(n);
        else if (k == "drop_on_list" && ParseNumber(v, 1000000, n))
          out.dropOnList = static_cast<int>(n);
        else
          return failAt(e, "[records] takes batch and drop_on_list (numbers)");
      }
    } else if (s.name == "record_store") {
      uint32_t kind = 0, memory = 0, capacity = 0;
      for (size_t e = 0; e < s.entries.size(); ++e) {
        const auto& [k, v] = s.entries[e];
        // The work is done inside the conditions: a good value is stored by the parser and the
        // body stays empty, while a bad value falls through to the error at the end of the chain.
        if (k == "kind" && ParseKind(v, kind)) {
        } else if (k == "memory" && ParseMemory(v, memory)) {
        } else if (k == "capacity" && ParseNumber(v, 0xFFFFFFFF, n))
          capacity = static_cast<uint32_t>(n);
        else
          return failAt(e, "bad entry '" + k + "' in [record_store]");
      }
      if (!kind || !memory) {
        error = "line " + std::to_string(s.line) + ": [record_store] needs its kind and memory";
        return false;
      }
      // A later section for the same kind and memory replaces the earlier capacity, while [record]
      // sections add up.
      out.capacities[{kind, memory}] = capacity;
    } else if (s.name == "record") {
      SimRecord r;
      // Cleared so that a section without a kind can be told from one that names it.
      r.kind = 0;
      RecordFields fields;
      bool hasData = false;
      for (size_t e = 0; e < s.entries.size(); ++e) {
        const auto& [k, v] = s.entries[e];
        if (k == "kind") {
          if (!ParseKind(v, r.kind)) return failAt(e, "unknown kind '" + v + "'");
        } else if (k == "memory") {
          if (!ParseMemory(v, r.memory)) return failAt(e, "memory is phone, sim or sim2");
        } else if (k == "id") {
          // Zero is refused because AddLocked reads it as "choose an id". A record without an id
          // line relies on that.
          if (!ParseNumber(v, 0xFFFFFFFE, n) || n == 0) return failAt(e, "id is a number from 1");
          r.id = static_cast<uint32_t>(n);
        } else if (k == "data") {
          if (!ParseFileValue(v, baseDir, r.data))
            return failAt(e, "data must be line:, text:, hex:, zeros:N or file:NAME (readable)");
          hasData = true;
        } else {
          // Any other key is kept as a field and not checked here, since the kind may come later
          // in the section. BuildRecord then looks up the keys that belong to the kind.
          fields.values[k].push_back(v);
        }
      }
      if (!r.kind) {
        error = "line " + std::to_string(s.line) + ": [record] needs its kind";
        return false;
      }
      std::string why;
      // Raw data wins: with a data entry the gathered fields are not looked at, even if they would
      // not make a valid record.
      if (!hasData && !BuildRecord(r.kind, fields, baseDir, r.data, why)) {
        error = "line " + std::to_string(s.line) + ": " + why;
        return false;
      }
      out.records.push_back(std::move(r));
    } else if (s.name == "field_sizes") {
      uint32_t memory = 0;
      SimFieldSizes z;
      if (!ParseFieldSizes(s, memory, z, error)) return false;
      out.fieldSizes[memory] = z;
    }
  }
  return true;
}

RecordStore::RecordStore(const RecordFixture& fixture)
    : capacities_(fixture.capacities),
      fieldSizes_(fixture.fieldSizes),
      ownFieldSizes_(fixture.ownFieldSizes),
      batch_(fixture.batch) {
  // Goes past the capacity check, which is in Write, so a fixture may start with a store that is
  // full or over its capacity.
  for (const auto& r : fixture.records) AddLocked(r);
}

// Appends to the store and returns the record's id. The caller must hold lock_, except in the
// constructor. A given id is taken as it is, without a look for duplicates.
uint32_t RecordStore::AddLocked(SimRecord record) {
  auto& store = stores_[{record.kind, record.memory}];
  if (record.id == 0) {
    uint32_t highest = 0;
    // The new id is one above the highest present: ids 3 and 7 give 8, and an empty store gives 1.
    // After the highest record is deleted, its id is handed out again.
    for (const auto& r : store) highest = std::max(highest, r.id);
    record.id = highest + 1;
  }
  uint32_t id = record.id;
  store.push_back(std::move(record));
  return id;
}

uint32_t RecordStore::Add(SimRecord record) {
  std::lock_guard<std::mutex> g(lock_);
  return AddLocked(std::move(record));
}

// The phone's own field sizes, the batch limit and the endless list setting stay. Sizes can
// therefore still answer from ownFieldSizes_ after a clear.
void RecordStore::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  stores_.clear();
  capacities_.clear();
  fieldSizes_.clear();
}

// A capacity of 0 sets no limit for Write, though the capacity command then reports 0. Lowering it
// below the present count removes no records.
void RecordStore::SetCapacity(uint32_t kind, uint32_t memory, uint32_t capacity) {
  std::lock_guard<std::mutex> g(lock_);
  capacities_[{kind, memory}] = capacity;
}

void RecordStore::SetFieldSizes(uint32_t memory, const SimFieldSizes& sizes) {
  std::lock_guard<std::mutex> g(lock_);
  fieldSizes_[memory] = sizes;
}

// With 0 there is no limit on the number of entries, and just the size of the reply ends a batch.
void RecordStore::SetBatch(size_t entries) {
  std::lock_guard<std::mutex> g(lock_);
  batch_ = entries;
}

void RecordStore::SetEndlessList(size_t extra) {
  std::lock_guard<std::mutex> g(lock_);
  endlessExtra_ = extra;
}

// Returns a copy, so the caller can go through the records without the lock while commands change
// the store.
std::vector<SimRecord> RecordStore::Records(uint32_t kind, uint32_t memory) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = stores_.find({kind, memory});
  return it == stores_.end() ? std::vector<SimRecord>{} : it->second;
}

std::optional<SimRecord> RecordStore::Find(uint32_t kind, uint32_t memory, uint32_t id) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = stores_.find({kind, memory});
  if (it == stores_.end()) return std::nullopt;
  for (const auto& r : it->second)
    if (r.id == id) return r;
  return std::nullopt;
}

// Holds the lock for the whole command, since Capacity, List, Read, Write, Delete and Sizes take
// none themselves and must be called from here. A result of nullopt means that the payload does
// not fit or the id is unknown; a refused request still gives a reply, with its status set.
std::optional<std::vector<uint8_t>> RecordStore::Handle(uint16_t id, const std::vector<uint8_t>& payload) {
  std::lock_guard<std::mutex> g(lock_);
  switch (id) {
    case kCmdCapacity:
      return Answered<CapacityRequest>(payload, [this](const CapacityRequest& r) { return Capacity(r); });
    case kCmdList:
      return Answered<ListRequest>(payload, [this](const ListRequest& r) { return List(r); });
    case kCmdRead:
      return Answered<ReadRequest>(payload, [this](const ReadRequest& r) { return Read(r); });
    case kCmdWrite: {
      // The record must be exactly as long as the request says.
      if (payload.size() < WriteRequest::kSize) return std::nullopt;
      WriteRequest request = DecodePayload<WriteRequest>(payload);
      if (request.length != request.record.size()) return std::nullopt;
      return EncodePayload(Write(std::move(request)));
    }
    case kCmdDelete:
      return Answered<DeleteRequest>(payload, [this](const DeleteRequest& r) { return Delete(r); });
    case kCmdFieldSizes:
      return Answered<FieldSizesRequest>(payload, [this](const FieldSizesRequest& r) { return Sizes(r); });
    default:
      return std::nullopt;
  }
}

CapacityReply RecordStore::Capacity(const CapacityRequest& request) {
  CapacityReply out;
  const uint32_t kind = request.kind, memory = request.memory;
  if (!IsStoreKind(kind) || !IsMemory(memory)) {
    out.status = kStatusBadRequest;
    return out;
  }
  // Looked up with find, so that asking about a store that does not exist does not create it.
  auto cap = capacities_.find({kind, memory});
  auto store = stores_.find({kind, memory});
  out.capacity = cap == capacities_.end() ? 0 : cap->second;
  out.used = store == stores_.end() ? 0 : static_cast<uint32_t>(store->second.size());
  return out;
}

// Gives one batch of a list. The position counts entries of the filtered selection, not ids, so a
// client goes on by adding the count it received. The mailbox filter applies to e-mails alone, and
// 0 there selects all of them.
ListReply RecordStore::List(const ListRequest& request) {
  ListReply out;
  const uint32_t kind = request.kind, memory = request.memory, filter = request.filter, position = request.position;
  if (!IsStoreKind(kind) || !IsMemory(memory)) {
    out.status = kStatusBadRequest;
    return out;
  }
  // Pointers into the store avoid copying the records. They stay valid because the lock is held
  // and nothing here changes the store.
  std::vector<const SimRecord*> selected;
  if (auto it = stores_.find({kind, memory}); it != stores_.end())
    for (const auto& r : it->second)
      if (kind != kEMails || filter == 0 || MailboxOf(r.data) == filter) selected.push_back(&r);
  // Past the store, an endless list gives copies of its entries (a byte
  // when it has none) under ids of their own.
  const size_t length = selected.size() + std::min(endlessExtra_, SIZE_MAX - selected.size());
  static const std::string kFiller = "x";
  uint16_t count = 0;
  size_t i = position;
  for (; i < length; ++i) {
    const bool copy = i >= selected.size();
    // Copies go round the selection: with 3 entries and 2 extra, index 3 repeats entry 0 under id
    // 4 and index 4 repeats entry 1 under id 5.
    const std::string& data =
        !copy ? selected[i]->data : selected.empty() ? kFiller : selected[(i - selected.size()) % selected.size()]->data;
    size_t bytes = ListReply::kEntryHeader + data.size();
    // The first entry is let in whatever its size. Otherwise a record larger than kListReplyBytes
    // would give an empty batch with more set, and a client would ask for the same position
    // forever.
    if (count > 0 && (out.entries.size() + bytes > kListReplyBytes || (batch_ && count >= batch_))) break;
    AppendListEntry(out.entries, copy ? static_cast<uint32_t>(i + 1) : selected[i]->id, data);
    ++count;
  }
  const bool more = i < length;
  // While an endless list goes on, the total stays one ahead of what was given: a batch that stops
  // at index 10 reports 11. A normal list reports the full size of the selection from the first
  // batch on.
  size_t total = endlessExtra_ == 0 ? selected.size() : more ? i + 1 : length;
  out.total = static_cast<uint32_t>(std::min<size_t>(total, 0xFFFFFFFF));
  out.count = count;
  out.more = more ? 1 : 0;
  return out;
}

ReadReply RecordStore::Read(const ReadRequest& request) {
  ReadReply out;
  const uint32_t kind = request.kind, memory = request.memory, id = request.id;
  if (!IsStoreKind(kind) || !IsMemory(memory)) {
    out.status = kStatusBadRequest;
    return out;
  }
  auto it = stores_.find({kind, memory});
  if (it != stores_.end())
    for (const auto& r : it->second)
      if (r.id == id) {
        out.id = id;
        out.length = static_cast<uint32_t>(r.data.size());
        out.record = r.data;
        return out;
      }
  // Reached both for a store that does not exist and for an id that is not in it.
  out.status = kStatusNoEntry;
  return out;
}

// An id of 0 adds a record, any other id replaces the data of an existing one. The request is
// taken by value so that the record's bytes can be moved into the store.
WriteReply RecordStore::Write(WriteRequest request) {
  WriteReply out;
  const uint32_t kind = request.kind, memory = request.memory, id = request.id;
  std::string& data = request.record;
  // kEveryEntry is the wildcard of Delete, so it cannot be the id of a single record here.
  if (!IsStoreKind(kind) || !IsMemory(memory) || data.size() > kMaxRecordBytes || id == kEveryEntry) {
    out.status = kStatusBadRequest;
    return out;
  }
  auto& store = stores_[{kind, memory}];
  // Replacing is handled before the capacity check, as it does not make the store grow: records in
  // a full store can still be changed.
  if (id != 0) {
    for (auto& r : store)
      if (r.id == id) {
        r.data = std::move(data);
        out.id = id;
        return out;
      }
    out.status = kStatusNoEntry;
    return out;
  }
  auto cap = capacities_.find({kind, memory});
  // With a capacity of 2 and 2 records stored, the next new record gets kStatusFull. A store with
  // no capacity set, or with 0, takes records without limit.
  if (cap != capacities_.end() && cap->second != 0 && store.size() >= cap->second) {
    out.status = kStatusFull;
    return out;
  }
  // The id 0 makes AddLocked choose the new one, which the reply returns to the client.
  out.id = AddLocked(SimRecord{kind, memory, 0, std::move(data)});
  return out;
}

DeleteReply RecordStore::Delete(const DeleteRequest& request) {
  DeleteReply out;
  const uint32_t kind = request.kind, memory = request.memory, id = request.id, filter = request.filter;
  if (!IsStoreKind(kind) || !IsMemory(memory)) {
    out.status = kStatusBadRequest;
    return out;
  }
  auto& store = stores_[{kind, memory}];
  size_t before = store.size();
  store.erase(std::remove_if(store.begin(), store.end(),
                             [&](const SimRecord& r) {
                               // A plain id removes the record that has it and ignores the filter.
                               // With kEveryEntry the whole store goes, except that a call log
                               // with a non-zero filter loses just the calls of that type.
                               if (id != kEveryEntry) return r.id == id;
                               return kind != kCallLog || filter == 0 || CallTypeOf(r.data) == filter;
                             }),
              store.end());
  // Deleting every entry is not refused when nothing matched, so clearing an empty store does not
  // report kStatusNoEntry.
  if (id != kEveryEntry && store.size() == before) out.status = kStatusNoEntry;
  return out;
}

FieldSizes RecordStore::Sizes(const FieldSizesRequest& request) {
  // Sizes set by the fixture or SetFieldSizes come before the phone's own. They are taken as a
  // whole, so a field left out there is not filled in from the own sizes.
  auto named = fieldSizes_.find(request.memory);
  auto own = ownFieldSizes_.find(request.memory);
  if (named == fieldSizes_.end() && own == ownFieldSizes_.end()) {
    // A refusal carries its status and zeros, the language too.
    FieldSizes out;
    out.language = 0;
    out.status = kStatusBadRequest;
    return out;
  }
  FieldSizes out = named != fieldSizes_.end() ? named->second : own->second;
  // Set last, because the copy brings along whatever status the stored sizes had.
  out.status = kStatusDone;
  return out;
}

// The figures follow what phones of each type hold: an Android phone keeps
// every text as UTF-8 without a length limit; a diagnostic-port phone keeps
// its texts in one byte or UCS-2 per character with short names, its file
// names and folders in UTF-8; a SIM card names in the GSM alphabet or UCS-2
// and numbers in one byte per character, and no e-mail.
std::map<uint32_t, SimFieldSizes> TypeFieldSizes(int deviceType, bool sim1, bool sim2) {
  // The masks are bits that can be combined: one-byte and wide texts together give 0x05.
  constexpr uint8_t kOneByte = 0x01, kWide = 0x04, kMultiByte = 0x08;
  // Places in kFieldKindNames, which must stay in step with it.
  constexpr size_t kName = 0, kNumber = 1, kEmail = 2, kFileName = 10, kDirectory = 12;
  std::map<uint32_t, SimFieldSizes> out;
  SimFieldSizes phone;
  if (deviceType == 5) {
    std::fill(std::begin(phone.masks), std::end(phone.masks), kMultiByte);
    phone.contacts = 5000;
    phone.messages = 5000;
    phone.groups = 100;
    phone.calendar = 2000;
    phone.bookmarks = 500;
    phone.callLog = 500;
  } else {
    // The fill has to come first, as the lines after it replace the masks of single fields.
    std::fill(std::begin(phone.masks), std::end(phone.masks), static_cast<uint8_t>(kOneByte | kWide));
    phone.masks[kNumber] = kOneByte;
    phone.masks[kFileName] = phone.masks[kDirectory] = kMultiByte;
    phone.lengths[kName] = phone.lengths[kNumber] = 40;
    phone.lengths[kEmail] = 60;
    phone.contacts = 1000;
    phone.messages = 1000;
    phone.groups = 10;
    phone.calendar = 500;
    phone.bookmarks = 100;
    phone.callLog = 60;
    phone.numbersPerContact = 5;
  }
  out[kMemoryPhone] = phone;
  // Just the name and number fields and three counts are set. The rest keeps the defaults of
  // SimFieldSizes.
  SimFieldSizes sim;
  sim.masks[kName] = kOneByte | kWide;
  sim.lengths[kName] = 14;
  sim.masks[kNumber] = kOneByte;
  sim.lengths[kNumber] = 20;
  sim.contacts = 250;
  sim.messages = 50;
  sim.numbersPerContact = 1;
  // A card that is not there gets no entry in the map, so a lookup can tell it from a card with
  // zeros.
  if (sim1) out[kMemorySim] = sim;
  if (sim2) out[kMemorySim2] = sim;
  return out;
}

void PhoneSim::InstallRecordHandlers() {
  // Registers a shape and a handler under each command id. A new command needs both an entry in
  // this list and a case in RecordStore::Handle.
  for (uint16_t id : {kCmdCapacity, kCmdList, kCmdRead, kCmdWrite, kCmdDelete, kCmdFieldSizes}) {
    shapes_[id] = {BK_KIND_DIAG, BK_CLASS_COMMAND};
    // The id is captured by value because the loop variable is gone when the handler runs.
    // Capturing this means that the handlers must not be called after the PhoneSim is destroyed.
    handlers_[id] = [this, id](const phoneproto::Frame& f) -> std::optional<Reply> {
      auto payload = records_.Handle(id, f.payload);
      // A payload that Handle cannot use is logged with its size and answered with 0 and no data.
      // A refusal inside a well-formed request takes the other path and carries its status in the
      // payload.
      if (!payload) {
        modem_.Complain("record command " + std::to_string(id) + ": payload of " + std::to_string(f.payload.size()) +
                        " bytes");
        return Reply{0, {}};
      }
      return Reply{1, std::move(*payload)};
    };
  }
  // The fixture's drop setting is applied here, since the RecordStore constructor does not take it
  // over. At 0 no entry is made for the list command.
  if (model_.recordStore.dropOnList > 0) dropOn_[kCmdList] = model_.recordStore.dropOnList;
}

}  // namespace phonesim
