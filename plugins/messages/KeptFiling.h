#pragma once
// Filing the hand-overs a run before left (KeptHandOvers.h), without a
// window: whether a store holds each one's message already, and the draft
// it becomes where none does. The work runs on the window's hand-over job,
// from what the window knew of its stores when it began (the phone's as the
// window's own load read it: a filing never loads the phone beside it); the
// window takes the outcome on its thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugins/messages/KeptHandOvers.h"
#include "plugins/messages/MessagesModel.h"
#include "plugins/messages/StoredMessage.h"

namespace messages {

// A store's list as the device layer holds it, read for a hand-over on a
// job's thread (the PC's, which has nothing to load; the phone's list comes
// from the window's load only).
MessagesModel::ReadList ReadStoreForHandOver(int location);

// What the window knows of its stores when the filing begins.
struct FilingStores {
  std::vector<MessageRef> pc, phone;
  uint32_t boxIds[kStandardBoxCount] = {};
  // The phone is linked, and its list and folders are known (the window
  // loaded them).
  bool phoneKnown = false;
};

// Whether a store holds the message of `kept` already (texts `texts`):
// the PC's when a message there names its copy; the phone's when a draft
// or a sent message there is that message, its receivers, subject and body
// (each such message stands for one record: `matchedOnPhone`); where it
// cannot be known (a send from the PC, the phone's store not known, a
// content the phone did not hand over) Unknown. Fetches contents from the
// phone: on a job's thread.
// `stopping` ends it between fetches (Unknown).
enum class Held { Yes, No, Unknown };
Held HeldAlready(const KeptHandOver& kept, const KeptTexts& texts, const FilingStores& stores,
                 std::set<uint32_t>& matchedOnPhone, const std::function<bool()>& stopping);

// Whether two receivers texts name the same numbers, in the same order.
bool SameReceivers(const std::u16string& a, const std::u16string& b);

// What became of one record.
struct FiledHandOver {
  enum class Outcome {
    Held,        // a store holds its message: the record went
    Filed,       // stored as a draft (`held` says whether it may be twice)
    Kept,        // no store took it: its copy stays, named
    Unreadable,  // its copy does not read as a message: left as it is
  };
  Outcome outcome = Outcome::Kept;
  Held held = Held::No;
  std::string file, copy;
  KeptTexts texts;
  // Filed: the draft as stored, and the draft it replaced.
  std::optional<StoredMessage> stored, replaced;
};

struct Filing {
  std::vector<FiledHandOver> records;
};

// Files `kept` in order, each where it was meant to go (the phone's drafts
// when it was meant for the phone and the phone is known, else the PC's),
// over the draft it was edited from when that is still there; the record
// of a message a store holds goes. On a job's thread; `stopping` ends it
// between records and between the phone's contents fetched to judge one.
Filing FileKept(const std::vector<KeptHandOver>& kept, const FilingStores& stores,
                const std::function<bool()>& stopping);

// Whether filing `kept` needs the phone's store: a record meant for the
// phone, or edited from a phone message.
bool NeedsPhone(const std::vector<KeptHandOver>& kept);

}  // namespace messages
