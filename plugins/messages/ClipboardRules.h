#pragma once
// ClipboardRules: what a paste of messages into another store decides,
// without a window: which records a SIM store takes, the box a record pasted
// onto a store's root goes to, how many characters of receivers a store
// keeps, and from these the whole paste planned before anything is written
// (PlanPaste) and the notice that sums it up.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "plugins/messages/StoredMessage.h"

namespace messages {

// The standard boxes of the PC (0 to 3) and the phone (4 to 7): inbox,
// drafts, sent, outbox; the window's m_boxIds.
inline constexpr int kStandardBoxCount = 8;

// SIM stores take single-part received SMS only.
bool SimTakes(const StoredMessage& m);

// The box a message of `status` goes to when it is pasted onto the root of
// `location`; none where that store has no box for it.
std::optional<uint32_t> RootBoxFor(int status, int location, const uint32_t (&boxIds)[kStandardBoxCount]);

// The receivers text a store keeps: the PC's record holds 999 characters;
// the phone's message address field holds 60.
size_t ReceiversLimit(int location);

// Cuts `to` (";"-separated receivers) to whole receivers, each followed by
// ";", within `limit` characters, stopping at the first that does not fit.
// A text within the limit is left as it is. True when it was cut.
bool TrimReceivers(std::u16string& to, size_t limit);

// What the window knows of a paste when the user asks for it.
struct PasteRequest {
  _MEC_MSG_BOX folder{};  // the folder pasted into (a root: kWholeStore)
  bool connected = false;
  bool cut = false;   // the collected messages came from a cut: a move
  int freeSlots = 0;  // of the folder's store
  bool full = false;  // the store cannot take one more message
  uint32_t boxIds[kStandardBoxCount] = {};
};

// One record of a paste as it is saved, and the message it came from.
struct PasteItem {
  StoredMessage record;
  StoredMessage::Fields source{};
  // Receivers were cut to what the store keeps: a move keeps its source.
  bool trimmed = false;
};

// A notice of a count format ("SMS_SEND_SUCCESS_STR", "SMS_SEND_RESULT_STR":
// done, not done, in total) or of a plain text (no counts).
struct PasteNotice {
  const char16_t* key = nullptr;
  int first = 0, second = 0, third = 0;
};

struct PastePlan {
  enum class Gate {
    Nothing,  // the folder cannot be reached or takes none of the messages
    Full,     // the store has no room: only `fullKey` is told
    Go,
  };
  Gate gate = Gate::Nothing;
  const char16_t* fullKey = nullptr;
  int location = MEC_LOCATION_PC;  // the folder's store
  uint32_t shownBox = 0;           // what the folder shows afterwards
  // The records that are saved one after the other, in the collected
  // order: those the folder takes, as many as the free slots allow, up to
  // the first whose status has no box on a root.
  std::vector<PasteItem> items;
  int total = 0;       // messages collected
  int candidates = 0;  // of them, those the folder could take
  int considered = 0;  // of them, those the store could take (a SIM's)
  int freeSlots = 0;
  bool refused = false;  // a status without a box ended the plan
  size_t receiversLimit = 0;
};

// Plans the paste of `collected` for `request`.
PastePlan PlanPaste(const PasteRequest& request, const std::vector<MessageRef>& collected);

// After the plan ran: `attempted` records were tried, `saved` of them are
// stored, and the run ended without a failed save. The summary the user is
// told; none when nothing was tried and nothing refused.
std::optional<PasteNotice> PasteSummary(const PastePlan& plan, int attempted, int saved);
// The summary when the save of record `attempted` (from 1) failed.
PasteNotice PasteFailureNotice(const PastePlan& plan, int attempted);

}  // namespace messages
