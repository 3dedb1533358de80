#pragma once
// Name tables shared inside CardFormats: the field-id table (with each id's
// category), the property names of the field kinds and the parameter names
// of the type bits.
#include <cstdint>
#include <string_view>

#include "device/types/ContactEntry.h"
#include "device/store/cardformats/FieldText.h"

namespace velmar::cards {

struct FieldIdRow {
  uint32_t id;
  const char* name;  // null: an empty slot
  FieldCategory category;
};

// The fixed table: 65 rows in a table with room for 128.
constexpr int kFieldIdSlots = 128;
extern const FieldIdRow kFieldIdTable[kFieldIdSlots];

// The row of a field id; null for 0 and unknown ids.
const FieldIdRow* FieldIdRowOf(uint32_t id);
// The constant name of a field id (never freed); null for 0 and unknown ids.
const char* FieldIdName(uint32_t id);

// Names that nodes get although the id table does not hold them.
extern const char kNameEmail[];        // "EMAIL"
extern const char kNameIm[];           // "IM"
extern const char kNameTelWorkHome[];  // "TEL;WORK;HOME"

// The kind of an upper-cased property name ("N", "TEL", ... "NICKNAME"); 0
// when the name is not one of the fifteen.
int32_t KindOfPropertyName(std::string_view upperName);
// The type bit of an upper-cased parameter ("HOME", "CHARSET=UTF-8", ...); 0
// when the parameter is not one of the twenty-nine.
uint32_t TypeBitOfParameter(std::string_view upperParameter);

}  // namespace velmar::cards
