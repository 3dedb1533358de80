// The ordinal table through which importers bind CardFormats.
#include "device/types/CardFormats.h"
#include "device/store/cardformats/VcalendarCodec.h"
#include "platform/core/module.h"

#include <type_traits>

// Each export has the signature its importers bind it by.
#define VELMAR_CARDFORMATS_EXPORT(ordinal, function)                                  \
  static_assert(std::is_same_v<CardFormatsFunction<ordinal>, decltype(&function)>, \
                #function " differs from the signature importers bind by")
// Ties each exported card function to a fixed ordinal, first checking its type at compile time and
// then listing it in the table importers bind through. The checks produce no code. A mismatch
// stops the build, because an importer calling through a stale pointer type would pass the wrong
// arguments with no error of its own.
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_DECODE_CONTACT, DecodeContactFromVcardFile);
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_ENCODE_CONTACT, EncodeContactToVcardFile);
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_BUILD_VCARD_FILE_NAME, BuildVcardFileName);
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_ENCODE_CALENDAR, EncodeCalendarTovCalendarFile);
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_DECODE_CALENDAR, DecodeCalendarFromvCalendarFile);
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_STRING_TO_WIDE, stringToLPCWSTR);
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_COPY_VCARD, WriteVcardToAnother);
// The match is exact, with no conversions: changing the uint32_t parameter to int32_t would fail
// here, although ordinary callers would still compile.
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_EMIT_VCARD_CONTENT, emit_vcard_content);
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_MAP_FIELD_NAME_TO_ID, map_field_name_to_id);
// The ordinal and the function have unrelated names here, so only this pairing and its twin in the
// table link them.
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_FIELD_TEXT, decode_link_note);
VELMAR_CARDFORMATS_EXPORT(CARDFORMATS_ORDINAL_FREE_FIELD_LIST, free_field_list);
#undef VELMAR_CARDFORMATS_EXPORT

// The checks above do not read this table, so a new export needs a line in both places, with the
// same ordinal and function in each.
VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(CARDFORMATS_ORDINAL_DECODE_CONTACT, DecodeContactFromVcardFile),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_ENCODE_CONTACT, EncodeContactToVcardFile),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_BUILD_VCARD_FILE_NAME, BuildVcardFileName),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_ENCODE_CALENDAR, EncodeCalendarTovCalendarFile),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_DECODE_CALENDAR, DecodeCalendarFromvCalendarFile),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_STRING_TO_WIDE, stringToLPCWSTR),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_COPY_VCARD, WriteVcardToAnother),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_EMIT_VCARD_CONTENT, emit_vcard_content),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_MAP_FIELD_NAME_TO_ID, map_field_name_to_id),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_FIELD_TEXT, decode_link_note),
                     VELMAR_ORDINAL(CARDFORMATS_ORDINAL_FREE_FIELD_LIST, free_field_list));
