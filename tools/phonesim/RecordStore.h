#pragma once
// The simulated phone's record stores: contacts, groups, calendar entries,
// bookmarks, call-log entries, e-mail accounts and e-mails of its phone
// memory and SIM cards, with a capacity each, and the field capacities of
// each memory; they answer the commands 0x2A01 to 0x2A06
// (device/protocol/RecordWire.h).
//
// A fixture describes them in sections of their own:
//
//   [records]
//   batch = 50                  entries per list reply at most (0: as many as fit)
//   drop_on_list = 3            the link drops instead of answering the 3rd list command
//
//   [record_store]              the capacity of one store (no section: no limit)
//   kind = contacts             contacts, groups, calendar, bookmarks, calllog, accounts, emails
//   memory = sim                phone, sim or sim2
//   capacity = 250              0: no limit
//
//   [record]                    one entry, listed in the order of the file
//   kind = contacts
//   memory = phone
//   id = 4                      the phone's id (default: one above the store's highest)
//   name = Doe;John             contacts: the N value; tel and email may repeat
//   tel = +8613800138000
//   email = john@example.com
//   field = TEL;WORK:+4930555  contacts: one card line as it stands; may repeat
//   data = file:john.vcf        any kind: the record's bytes as they travel
//                               (line:, text:, hex:, zeros:N or file:NAME)
//
//   Other kinds take the fields of their record: groups name; calendar
//   summary, location, description, start and end (vCalendar values,
//   20120305T140000), repeat (the RRULE value, W1), allday (0 or 1) and
//   alarm (a lead time in minutes; up to five); bookmarks title, url, notes, visits, flag, created and
//   last (2012-03-05 14:07:09); calllog number, name, type (1 to 4),
//   seconds and time; accounts name, address, default and mailboxes (1,2);
//   emails account, mailbox, box, priority, read and vmail (text:, file:).
//
//   [field_sizes]               what GetFieldSizes of one memory reads
//   memory = sim
//   contacts = 250              capacities: contacts, messages, groups,
//   messages = 50               calendar, bookmarks, calllog (0: no limit)
//   numbers = 1                 numbers per contact
//   language = 1
//   name = 0x05/14              a field kind's encoding mask / most characters:
//   number = 0x01/20            name, number, email, address, note, organisation,
//   email = 0/0                 web, other, group_name, message_text, file_name,
//                               calendar_text, directory, bookmark_text
//
// A memory without a [field_sizes] section answers what a phone of its
// device type holds (TypeFieldSizes); a SIM slot without a card answers
// status 1.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/protocol/RecordWire.h"

namespace phonesim {

struct Section;

struct SimRecord {
  uint32_t kind = 1;    // recwire::StoreKind
  uint32_t memory = 6;  // 5 SIM, 6 phone, 7 second SIM
  uint32_t id = 0;      // 0: the store numbers it
  std::string data;     // the record as it travels
};

// The field capacities of one memory as the phone answers them.
using SimFieldSizes = recwire::FieldSizes;

struct RecordFixture {
  std::vector<SimRecord> records;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> capacities;  // (kind, memory) -> capacity
  std::map<uint32_t, SimFieldSizes> fieldSizes;                  // memory -> sizes
  // What the phone answers for a memory the fixture names no sizes for.
  std::map<uint32_t, SimFieldSizes> ownFieldSizes;
  size_t batch = 0;
  int dropOnList = 0;
};

// Reads the [records], [record_store], [record] and [field_sizes] sections.
// False with the reason (naming the line) for a malformed one.
bool ParseRecordSections(const std::vector<Section>& sections, const std::string& baseDir, RecordFixture& out,
                         std::string& error);

// The field sizes a phone of this device type (PhoneModel.h DeviceType)
// holds in its phone memory and in each SIM slot that holds a card.
std::map<uint32_t, SimFieldSizes> TypeFieldSizes(int deviceType, bool sim1, bool sim2);

// The vCard 2.1 text of a contact with these fields, as a phone sends it.
std::string ContactCard(const std::string& name, const std::vector<std::string>& tels,
                        const std::vector<std::string>& emails = {}, const std::vector<std::string>& lines = {});

class RecordStore {
 public:
  explicit RecordStore(const RecordFixture& fixture = {});

  // Adds an entry (numbered when its id is 0); returns its id.
  uint32_t Add(SimRecord record);
  // Empties every store, capacity and field-size table the fixture or a
  // test set; the phone's own field sizes stay.
  void Clear();
  void SetCapacity(uint32_t kind, uint32_t memory, uint32_t capacity);
  void SetFieldSizes(uint32_t memory, const SimFieldSizes& sizes);
  // Entries per list reply at most (0: as many as fit).
  void SetBatch(size_t entries);
  // A list that does not end where a store does: `extra` more entries
  // (SIZE_MAX: without end), copies of the store's own under ids of their
  // own, each reply saying more follows and counting one entry more in all
  // than it has sent. 0: lists end as usual.
  void SetEndlessList(size_t extra);
  // The entries of one store, in list order.
  std::vector<SimRecord> Records(uint32_t kind, uint32_t memory) const;
  std::optional<SimRecord> Find(uint32_t kind, uint32_t memory, uint32_t id) const;

  // The reply payload of a record command; nullopt when its payload is
  // shorter than the command's fields (the phone refuses it).
  std::optional<std::vector<uint8_t>> Handle(uint16_t id, const std::vector<uint8_t>& payload);

 private:
  using Key = std::pair<uint32_t, uint32_t>;
  recwire::CapacityReply Capacity(const recwire::CapacityRequest& request);
  recwire::ListReply List(const recwire::ListRequest& request);
  recwire::ReadReply Read(const recwire::ReadRequest& request);
  recwire::WriteReply Write(recwire::WriteRequest request);
  recwire::DeleteReply Delete(const recwire::DeleteRequest& request);
  recwire::FieldSizes Sizes(const recwire::FieldSizesRequest& request);
  uint32_t AddLocked(SimRecord record);

  mutable std::mutex lock_;
  std::map<Key, std::vector<SimRecord>> stores_;
  std::map<Key, uint32_t> capacities_;
  std::map<uint32_t, SimFieldSizes> fieldSizes_;
  std::map<uint32_t, SimFieldSizes> ownFieldSizes_;
  size_t batch_ = 0;
  size_t endlessExtra_ = 0;
};

}  // namespace phonesim
