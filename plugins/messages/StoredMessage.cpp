#include "plugins/messages/StoredMessage.h"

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

StoredMessage StoredMessage::FromFacade(const _MEC_MSG_MESSAGE& record) {
  StoredMessage m;
  m.fields = record;
  m.fields.pTitle = nullptr;
  m.fields.pMsgData = nullptr;
  m.hasTitle = record.pTitle != nullptr;
  m.title = TextOf(record.pTitle, record.uSizeofMsgTitle);
  m.hasData = record.pMsgData != nullptr;
  m.data = TextOf(record.pMsgData, record.uSizeofMsgData);
  return m;
}

_MEC_MSG_MESSAGE StoredMessage::ToFacade() {
  _MEC_MSG_MESSAGE record = fields;
  record.pTitle = hasTitle ? title.data() : nullptr;
  record.pMsgData = hasData ? data.data() : nullptr;
  return record;
}

}  // namespace messages
