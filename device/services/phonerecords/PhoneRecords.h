#pragma once
// The phone side of the domain services (contacts, groups, calendar,
// bookmarks, call log, e-mail, field capacities): the record commands
// 0x2A01-0x2A06 (device/protocol/RecordWire.h) through PhoneTransport's
// SendCmdToBack with its send lock, one at a time, and the PC store's
// records in the form they travel in. Compiled into each domain library.
//
// Results: MEC_ERROR_SUCCESS; MEC_ERROR_COMM_FAILURE when the command was not
// answered or the answer does not make sense; MEC_ERROR_BUSY and
// MEC_ERROR_NOT_STARTED from the transport; MecPhoneStatus(n) for status n of
// the phone (MecPhoneStatus(kStatusFull): the store is full);
// MEC_ERROR_NOT_SUPPORTED for a location that has no phone store (the PC
// store, an unknown code).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/protocol/RecordWire.h"
#include "device/types/ContactEntry.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace phonerecords {

using recwire::StoreKind;

// Every record command waits this long for its reply.
constexpr int kCommandTimeoutMs = 30000;

// The memory code of a phone-side location (0 SIM 5, 1 phone 6, 4 second
// SIM 7); 0 for any other.
using recwire::MemoryOf;

// One entry of a phone store, as it travelled.
struct Entry {
  uint32_t id = 0;
  std::string record;
};

// No phone store holds more than this: a listing that goes past either
// bound (a phone that says more follows for ever, or reports more entries
// in all) is no answer (MEC_ERROR_COMM_FAILURE), and what came is dropped.
constexpr size_t kMaxListEntries = 100000;
constexpr size_t kMaxListBytes = 256u * 1024 * 1024;

// A listing that has not ended after this long is no answer
// (MEC_ERROR_COMM_FAILURE): a phone that drips its entries out, each reply
// just within the command's time-out, would otherwise hold a load for
// hours within the bounds above.
constexpr std::chrono::milliseconds kMaxListTime = std::chrono::minutes(10);

// Called once per entry as it arrives: its position from 0 and the number
// of entries the phone reported; setting `cancel` stops the listing.
using ListProgress = std::function<void(int index, int total, bool& cancel)>;

// Every entry of the store (e-mails: of mailbox `filter`, 0 every mailbox),
// in the phone's order, read in as few replies as the phone packs them in,
// within `limit`. On a cancel: MEC_ERROR_SUCCESS, `cancelled` set and `out`
// holding the entries before the one whose progress cancelled. On any
// failure `out` is emptied.
_MEC_ERROR ListAll(StoreKind kind, int location, uint32_t filter, std::vector<Entry>& out,
                   const ListProgress& progress = {}, bool* cancelled = nullptr,
                   std::chrono::milliseconds limit = kMaxListTime);
// A load of a mirror: every entry of the store is read first (`progress`
// once per entry, which may cancel), then `replace` puts all of it into
// the PC store's mirror; its result is the load's. A listing that fails or
// is cancelled leaves the mirror as it was and answers the listing's
// failure (MEC_ERROR_FAILURE for a cancel), so a link lost half way, a
// closing window or a new load never leaves part of the phone in the
// mirror. A `replace` that finds a record it cannot read answers
// MEC_ERROR_COMM_FAILURE from inside its group of writes (RunWrites), so
// that too leaves the mirror as it was.
_MEC_ERROR LoadMirror(StoreKind kind, int location, uint32_t filter, const ListProgress& progress,
                      const std::function<_MEC_ERROR(const std::vector<Entry>&)>& replace);
// One entry by its id (4098: the phone has none of that id).
_MEC_ERROR ReadEntry(StoreKind kind, int location, uint32_t id, std::string& record);
// Writes an entry: `id` 0 adds one and receives the phone's id for it,
// another id replaces that entry (4098 when the phone has none).
_MEC_ERROR WriteEntry(StoreKind kind, int location, uint32_t& id, std::string_view record);
// Deletes one entry, or with recwire::kEveryEntry every entry the filter
// selects (call log: the call type, 0 every type).
_MEC_ERROR DeleteEntry(StoreKind kind, int location, uint32_t id, uint32_t filter = 0);
// The store's capacity (0: no limit) and the entries it holds.
_MEC_ERROR ReadCapacity(StoreKind kind, int location, uint32_t& capacity, uint32_t& used);

// The field capacities of one memory, as the phone reports them.
using FieldSizes = recwire::FieldSizes;
_MEC_ERROR ReadFieldSizes(int location, FieldSizes& sizes);

// ---- the PC store's records as they travel

// A contact as vCard 2.1 text (a SIM contact keeps what a SIM keeps).
std::string ContactRecord(const TC_PBK_ENTRY& entry);
// A new field list from vCard text into `entry` (a list it held is
// released); false when the text is no vCard.
bool ContactFromRecord(std::string_view record, TC_PBK_ENTRY& entry);
// The contact's text fields cut to the lengths `sizes` gives their field
// kinds (the name's parts together, one at a time after the other); fields
// of a kind the memory keeps none of (mask 0) are dropped. The entry's own
// list is not touched: the result is vCard text.
std::string CutContactRecord(const TC_PBK_ENTRY& entry, const FieldSizes& sizes);

std::string CalendarRecord(const _MEC_CALENDAR& entry);
// False when the record is no calendar entry; `unheld` (when given) then
// tells an entry the calendar cannot hold (a repeat rule no repeat of the
// calendar means, a date that names no day, a repeat without a start) from a
// record that is no vCalendar entry at all.
bool CalendarFromRecord(std::string_view record, _MEC_CALENDAR& entry, bool* unheld = nullptr);

std::string GroupRecord(const _MEC_GROUP& group);
bool GroupFromRecord(std::string_view record, _MEC_GROUP& group);

std::string BookmarkRecord(const _MEC_BOOKMARK_RECORD& bookmark);
bool BookmarkFromRecord(std::string_view record, _MEC_BOOKMARK_RECORD& bookmark);

std::string CallLogRecord(const _MEC_CALLLOG_RECORD& call);
bool CallLogFromRecord(std::string_view record, _MEC_CALLLOG_RECORD& call);

std::string AccountRecord(const _MEC_EMAIL_ACCOUNT& account);
bool AccountFromRecord(std::string_view record, _MEC_EMAIL_ACCOUNT& account);

// An e-mail's fields into the record (vMailPath is left to the caller) and
// its vEmail text into `vmail`.
bool EMailFromRecord(std::string_view record, _MEC_EMAIL_RECORD& email, std::string& vmail);

}  // namespace phonerecords
