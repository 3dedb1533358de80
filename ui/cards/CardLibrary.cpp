#include "ui/cards/CardLibrary.h"

#include <cstdlib>
#include <cstring>


namespace cards {

CardLibrary& CardLibrary::Get() {
  static CardLibrary library;
  return library;
}

void CardLibrary::Bind() {
  std::lock_guard lock(mutex_);
  if (map_) return;
  map_ = BindCardFormats<CARDFORMATS_ORDINAL_MAP_FIELD_NAME_TO_ID>();
  decode_ = BindCardFormats<CARDFORMATS_ORDINAL_FIELD_TEXT>();
  emit_ = BindCardFormats<CARDFORMATS_ORDINAL_EMIT_VCARD_CONTENT>();
  free_ = BindCardFormats<CARDFORMATS_ORDINAL_FREE_FIELD_LIST>();
  decodeFile_ = BindCardFormats<CARDFORMATS_ORDINAL_DECODE_CONTACT>();
}

int32_t CardLibrary::DecodeFile(const char* path, TC_PBK_ENTRY& entry) {
  Bind();
  return decodeFile_ && path ? decodeFile_(path, &entry) : 1;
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
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  return buffer;
}

TC_PBK_FIELD* CardLibrary::Emit(int32_t kind, uint32_t typeBits, const char* text) {
  Bind();
  TC_PBK_FIELD* node = nullptr;
  if (!emit_ || emit_(kind, typeBits, text, &node) != 1) return nullptr;
  return node;
}

void CardLibrary::FreeFields(TC_PBK_FIELD* list) {
  Bind();
  if (free_) {
    if (list) free_(list);
    return;
  }
  // Without the library only copies made here exist: the same blocks.
  while (list) {
    TC_PBK_FIELD* next = list->pNext;
    if (TC_PBK_VALUE* value = list->pValue) {
      if (list->bComposite) FreeFields(static_cast<TC_PBK_FIELD*>(value->pData));
      else std::free(value->pData);
      std::free(value);
    }
    std::free(list);
    list = next;
  }
}

}  // namespace cards

namespace cards {

// The card formats allocate every block of a field list with malloc and
// release it with free; a copy follows the same rule so that the one free
// releases either. The property name is a constant of the card formats,
// which stay loaded: it is shared, never copied.
TC_PBK_FIELD* CardLibrary::CopyNode(const TC_PBK_FIELD* node) {
  if (!node) return nullptr;
  auto* copy = static_cast<TC_PBK_FIELD*>(std::calloc(1, sizeof(TC_PBK_FIELD)));
  if (!copy) return nullptr;
  copy->pszName = node->pszName;
  copy->bComposite = node->bComposite;
  if (!node->pValue) return copy;
  auto* value = static_cast<TC_PBK_VALUE*>(std::calloc(1, sizeof(TC_PBK_VALUE)));
  if (!value) {
    std::free(copy);
    return nullptr;
  }
  *value = *node->pValue;
  value->pData = nullptr;
  copy->pValue = value;
  if (node->bComposite) {
    TC_PBK_FIELD** tail = reinterpret_cast<TC_PBK_FIELD**>(&value->pData);
    for (auto* child = static_cast<const TC_PBK_FIELD*>(node->pValue->pData); child; child = child->pNext) {
      TC_PBK_FIELD* part = CopyNode(child);
      if (!part) {
        FreeFields(copy);
        return nullptr;
      }
      *tail = part;
      tail = &part->pNext;
    }
  } else if (node->pValue->pData) {
    const size_t size = static_cast<size_t>(node->pValue->nLength) + 1;
    void* data = std::malloc(size);
    if (!data) {
      FreeFields(copy);
      return nullptr;
    }
    std::memcpy(data, node->pValue->pData, size);
    value->pData = data;
  }
  return copy;
}

}  // namespace cards
