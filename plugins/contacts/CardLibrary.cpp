/*
 * Binds four CardFormats.dll functions by ordinal on first use and wraps them for contact fields.
 * The other methods each call Bind first; while the library or an export is absent they give 0, an
 * empty text, null or do nothing.
 */
#include "plugins/contacts/CardLibrary.h"

#include "platform/core/module.h"

namespace contacts {

CardLibrary& CardLibrary::Get() {
  static CardLibrary library;
  return library;
}

void CardLibrary::Bind() {
  std::lock_guard lock(mutex_);
  // A failed load leaves library_ null, so the next call tries again; after a load that worked
  // nothing is bound twice.
  if (library_) return;
  library_ = LoadLibraryW(u"CardFormats.dll");
  if (!library_) return;
  auto bind = [&](unsigned ordinal) { return GetProcAddress(library_, MAKEINTRESOURCEA(ordinal)); };
  map_ = reinterpret_cast<PFN_map_field_name_to_id>(bind(CARDFORMATS_ORDINAL_MAP_FIELD_NAME_TO_ID));
  decode_ = reinterpret_cast<PFN_decode_link_note>(bind(CARDFORMATS_ORDINAL_FIELD_TEXT));
  emit_ = reinterpret_cast<PFN_emit_vcard_content>(bind(CARDFORMATS_ORDINAL_EMIT_VCARD_CONTENT));
  free_ = reinterpret_cast<PFN_free_field_list>(bind(CARDFORMATS_ORDINAL_FREE_FIELD_LIST));
}

uint32_t CardLibrary::FieldId(const char* name) {
  Bind();
  return map_ && name ? map_(name) : 0;
}

std::u16string CardLibrary::Text(uint32_t id, const TC_PBK_FIELD* node) {
  Bind();
  if (!decode_ || !node) return {};
  // The largest text a field of a contact carries fits; a longer one is cut.
  std::u16string buffer(4096, u'\0');
  if (decode_(id, node, buffer.data(), static_cast<int32_t>(buffer.size())) != 0) return {};
  // Shrinks the 4096 units to the text before the first NUL.
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  return buffer;
}

TC_PBK_FIELD* CardLibrary::Emit(int32_t kind, uint32_t typeBits, const char* text) {
  Bind();
  TC_PBK_FIELD* node = nullptr;
  // Success is 1 here, but 0 in Text.
  if (!emit_ || emit_(kind, typeBits, text, &node) != 1) return nullptr;
  return node;
}

void CardLibrary::FreeFields(TC_PBK_FIELD* list) {
  Bind();
  if (free_ && list) free_(list);
}

}  // namespace contacts
