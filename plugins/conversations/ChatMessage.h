#pragma once
// A message as the conversations window keeps it: the fields the list and
// the conversation windows look at, and the numbers and the text as texts of
// their own that the message owns. Conversation heads are copies of these,
// so a refill of the cache never leaves a head pointing at a freed text.
#include <cstdint>
#include <optional>
#include <string>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace conversations {

// A number longer than this is cut to it (the record's fields end there).
inline constexpr size_t kMaxNumberChars = 649;

struct ChatMessage {
  uint32_t index = 0;
  uint32_t boxId = 0;
  int32_t type = 0;
  int32_t status = 0;
  _MEC_DATE_TIME time{};
  int32_t location = 0;
  uint32_t isConcat = 0;
  uint32_t concatSum = 0;
  std::u16string from, to, sca;
  std::u16string text;
  bool hasText = false;
  // The PC's copy of a message the PC sent through the phone: the phone's
  // own stamp of that send, the time its copy on the phone carries. None
  // for every other message, and for copies stored before it was kept.
  std::optional<_MEC_DATE_TIME> phoneTime;

  // The other party: the to-number followed by the from-number (a received
  // message has no to-number, a sent one no from-number).
  std::u16string PeerKey() const { return to + from; }

  // A copy of what the facade handed over; the facade's buffers stay its own.
  static ChatMessage FromFacade(const _MEC_MSG_MESSAGE& record);
};

}  // namespace conversations
