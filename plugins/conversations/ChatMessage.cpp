/*
 * Copies a facade message record into a ChatMessage that owns its texts.
 */
#include "plugins/conversations/ChatMessage.h"

#include <algorithm>

namespace conversations {

namespace {

// A fixed-width field up to its terminator, its width or the number limit.
std::u16string NumberOf(const WCHAR* field, size_t width) {
  const size_t limit = std::min(width, kMaxNumberChars);
  // The width is tested before the character is read, so a field filled to its end without a
  // terminator is not overrun.
  size_t n = 0;
  while (n < limit && field[n]) ++n;
  return std::u16string(field, n);
}

}  // namespace

ChatMessage ChatMessage::FromFacade(const _MEC_MSG_MESSAGE& record) {
  ChatMessage m;
  m.index = record.uIndex;
  m.boxId = record.uBoxID;
  m.type = record.eType;
  m.status = record.eStatus;
  m.time = record.time;
  m.time.uMillisecond = 0;
  m.location = record.eLocation;
  m.isConcat = record.uIsConcat;
  m.concatSum = record.uConcatSum;
  m.from = NumberOf(record.szFromNumber, std::size(record.szFromNumber));
  m.to = NumberOf(record.szToNumber, std::size(record.szToNumber));
  m.sca = NumberOf(record.szScaNumber, std::size(record.szScaNumber));
  // hasText tells an absent text from an empty one: both leave text empty, but only a null pointer
  // leaves hasText false.
  if (record.pMsgData) {
    m.text = record.pMsgData;
    m.hasText = true;
  }
  return m;
}

}  // namespace conversations
