#pragma once
// ClipboardRules: what a paste of messages into another store decides,
// without a window: which records a SIM store takes, the box a record pasted
// onto a store's root goes to, and how many characters of receivers a store
// keeps.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace messages
