#include "plugins/messages/StoredMessage.h"

namespace messages {

namespace {

// The facade gives each text's size in bytes with its terminator; a text is
// read up to its terminator but never beyond the size it declares, so a
// record that declares less than it holds cannot make us read past it.
std::u16string TextOf(const WCHAR* text, uint32_t sizeInBytes) {
  if (!text) return {};
  size_t limit = sizeInBytes ? sizeInBytes / sizeof(WCHAR) : static_cast<size_t>(-1);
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
