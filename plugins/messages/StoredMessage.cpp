#include "plugins/messages/StoredMessage.h"

#include <algorithm>
#include <iterator>

namespace messages {

namespace {

// A text is read up to its terminator. The size the device layer declares
// is the text's length in UTF-8 bytes (the PC store's rows), which is at
// least its length in UTF-16 units: as a bound in units it never cuts a text
// and keeps a read of an unterminated buffer within what the row held.
std::u16string TextOf(const WCHAR* text, uint32_t declaredSize) {
  if (!text) return {};
  size_t limit = declaredSize ? declaredSize : static_cast<size_t>(-1);
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return std::u16string(text, n);
}

}  // namespace

std::u16string FieldText(const WCHAR* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::u16string(field, n);
}

namespace {

void PutField(const std::u16string& text, WCHAR* field, size_t width) {
  const size_t n = std::min(text.size(), width);
  std::copy_n(text.begin(), n, field);
  if (n < width) field[n] = 0;
}

}  // namespace

StoredMessage StoredMessage::FromFacade(const _MEC_MSG_MESSAGE& record) {
  StoredMessage m;
  Fields& f = m.fields;
  f.uSize = record.uSize;
  f.uIndex = record.uIndex;
  f.uBoxID = record.uBoxID;
  f.eType = record.eType;
  f.eStatus = record.eStatus;
  f.uSizeofMsgTitle = record.uSizeofMsgTitle;
  f.time = record.time;
  f.eLocation = record.eLocation;
  f.uIsConcat = record.uIsConcat;
  f.uConcatSum = record.uConcatSum;
  f.uSizeofMsgData = record.uSizeofMsgData;
  f.uMmsOffset = record.uMmsOffset;
  f.eSendKind = record.eSendKind;
  m.from = FieldText(record.szFromNumber, std::size(record.szFromNumber));
  m.to = FieldText(record.szToNumber, std::size(record.szToNumber));
  m.sca = FieldText(record.szScaNumber, std::size(record.szScaNumber));
  m.hasTitle = record.pTitle != nullptr;
  m.title = TextOf(record.pTitle, record.uSizeofMsgTitle);
  m.hasData = record.pMsgData != nullptr;
  m.data = TextOf(record.pMsgData, record.uSizeofMsgData);
  return m;
}

_MEC_MSG_MESSAGE StoredMessage::ToFacade() {
  _MEC_MSG_MESSAGE record{};
  record.uSize = fields.uSize;
  record.uIndex = fields.uIndex;
  record.uBoxID = fields.uBoxID;
  record.eType = fields.eType;
  record.eStatus = fields.eStatus;
  record.uSizeofMsgTitle = fields.uSizeofMsgTitle;
  record.time = fields.time;
  record.eLocation = fields.eLocation;
  record.uIsConcat = fields.uIsConcat;
  record.uConcatSum = fields.uConcatSum;
  record.uSizeofMsgData = fields.uSizeofMsgData;
  record.uMmsOffset = fields.uMmsOffset;
  record.eSendKind = fields.eSendKind;
  PutField(from, record.szFromNumber, std::size(record.szFromNumber));
  PutField(to, record.szToNumber, std::size(record.szToNumber));
  PutField(sca, record.szScaNumber, std::size(record.szScaNumber));
  record.pTitle = hasTitle ? title.data() : nullptr;
  record.pMsgData = hasData ? data.data() : nullptr;
  return record;
}

}  // namespace messages
