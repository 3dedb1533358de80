#pragma once
// The card formats as the suite ships them ("CardFormats.dll" beside the
// program), loaded by name and bound by ordinal at first use: field ids and
// display texts of a contact's field nodes, and the nodes the contact
// editor builds. Without the library every answer is empty.
#include <cstdint>
#include <mutex>
#include <string>

#include "device/types/CardFormats.h"

namespace cards {

class CardLibrary {
 public:
  static CardLibrary& Get();
  // The field id of a property name; 0 for an unknown one.
  uint32_t FieldId(const char* name);
  // The display text of one field node.
  std::u16string Text(uint32_t id, const TC_PBK_FIELD* node);
  // A new node (to be freed with FreeFields); null when none was built.
  TC_PBK_FIELD* Emit(int32_t kind, uint32_t typeBits, const char* text);
  // Frees a whole field list.
  void FreeFields(TC_PBK_FIELD* list);
  // A copy of one node and what hangs under it (its pNext null), made of
  // blocks the card formats' free releases; null when memory ran out.
  TC_PBK_FIELD* CopyNode(const TC_PBK_FIELD* node);
  // The first contact of a vCard file (UTF-8 path) into the entry's field
  // list: 0 read, 1 not a vCard file or not readable (also without the
  // library).
  int32_t DecodeFile(const char* path, TC_PBK_ENTRY& entry);

 private:
  void Bind();
  std::mutex mutex_;
  PFN_map_field_name_to_id map_ = nullptr;
  PFN_decode_link_note decode_ = nullptr;
  PFN_emit_vcard_content emit_ = nullptr;
  PFN_free_field_list free_ = nullptr;
  PFN_DecodeContactFromVcardFile decodeFile_ = nullptr;
};

}  // namespace cards
