#pragma once
// CardFormats: contact entries and their field nodes, vCard 2.1 files and the
// display text of contact fields. Every function is exported by name (C
// linkage); importers that load the library bind them by the ordinals below.
#include <cstdint>

#include "device/store/cardformats/ContactEntry.h"
#include "platform/core/types.h"

// Ordinals of the library's exports; 4 and 5 belong to the calendar codec.
enum CardFormatsOrdinal : unsigned {
  CARDFORMATS_ORDINAL_STRING_TO_WIDE = 6,            // stringToLPCWSTR
  CARDFORMATS_ORDINAL_EMIT_VCARD_CONTENT = 8,        // emit_vcard_content
  CARDFORMATS_ORDINAL_MAP_FIELD_NAME_TO_ID = 9,      // map_field_name_to_id
  CARDFORMATS_ORDINAL_FREE_FIELD_LIST = 11,          // free_field_list
};

// A new wide copy of an 8-bit (UTF-8) text, allocated with malloc: the caller
// releases it with free. Null for a null text or when memory ran out.
extern "C" LPWSTR stringToLPCWSTR(const char* text);

// Signatures for importers binding by ordinal.
using PFN_stringToLPCWSTR = LPWSTR (*)(const char*);
using PFN_emit_vcard_content = int32_t (*)(int32_t, uint32_t, const char*, TC_PBK_FIELD**);
using PFN_map_field_name_to_id = uint32_t (*)(const char*);
using PFN_free_field_list = void (*)(TC_PBK_FIELD*);
