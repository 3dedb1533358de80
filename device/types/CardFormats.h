#pragma once
// CardFormats: contact entries and their field nodes, vCard 2.1 files and the
// display text of contact fields. Every function is exported by name (C
// linkage); importers that load the library bind them by the ordinals below.
// 8-bit texts and paths are UTF-8; paths may be written with "\" or "/".
#include <atomic>
#include <cstdint>

#include "device/types/ContactEntry.h"
#include "device/types/MecRecords.h"
#include "platform/core/cstring.h"
#include "platform/core/module.h"
#include "platform/core/types.h"

// Ordinals of the library's exports, the one list every importer binds by;
// 4 and 5 are the calendar codec's (device/store/cardformats/VcalendarCodec.h).
enum CardFormatsOrdinal : unsigned {
  CARDFORMATS_ORDINAL_DECODE_CONTACT = 1,         // DecodeContactFromVcardFile
  CARDFORMATS_ORDINAL_ENCODE_CONTACT = 2,         // EncodeContactToVcardFile
  CARDFORMATS_ORDINAL_BUILD_VCARD_FILE_NAME = 3,  // BuildVcardFileName
  CARDFORMATS_ORDINAL_ENCODE_CALENDAR = 4,        // EncodeCalendarTovCalendarFile
  CARDFORMATS_ORDINAL_DECODE_CALENDAR = 5,        // DecodeCalendarFromvCalendarFile
  CARDFORMATS_ORDINAL_STRING_TO_WIDE = 6,         // stringToLPCWSTR
  CARDFORMATS_ORDINAL_COPY_VCARD = 7,             // WriteVcardToAnother
  CARDFORMATS_ORDINAL_EMIT_VCARD_CONTENT = 8,     // emit_vcard_content
  CARDFORMATS_ORDINAL_MAP_FIELD_NAME_TO_ID = 9,   // map_field_name_to_id
  CARDFORMATS_ORDINAL_FIELD_TEXT = 10,            // decode_link_note
  CARDFORMATS_ORDINAL_FREE_FIELD_LIST = 11,       // free_field_list
};

// The calendar codec's reader (ordinal 5) answers this for an entry whose
// repeat rule no repeat kind of an entry means (one that ends, skips
// periods, or falls on other days than the start's); the rest of the entry
// is read and its repeat left at 0.
inline constexpr int32_t CARDFORMATS_CALENDAR_REPEAT_NOT_HELD = -2;
// It answers this for a damaged entry: a start or an end that names no day
// of the calendar (20250231), or a repeat with no start to repeat from. The
// entry is zeroed; nothing of it is read.
inline constexpr int32_t CARDFORMATS_CALENDAR_NO_DAY = -3;

// Reads the first contact of a vCard 2.1 file into entry->pFieldList (in
// the order of the file's lines; a list the entry held before is released
// when fields were read). Returns 0, also when nothing usable was found; 1 when
// an argument is null, the file cannot be read, or its first line does not
// begin with "BEGIN:VCARD".
extern "C" int32_t DecodeContactFromVcardFile(const char* path, TC_PBK_ENTRY* entry);

// Writes one contact as a vCard 2.1 file (CR LF line ends). SIM contacts keep
// only the name, the basic numbers and EMAIL;CELL. Returns 0 when written; 1
// when an argument is null or the file cannot be created or fully written.
extern "C" int32_t EncodeContactToVcardFile(const TC_PBK_ENTRY* entry, const char* path);

// These two take or return string objects, so they are C++ functions; their
// exported names are given plainly (no C++ name decoration), so a lookup by
// name finds them like the others.

// Creates a new empty scratch ".vcf" file in the per-user temporary folder and
// returns its path (the caller removes it); empty when none could be created.
CStringA BuildVcardFileName() __asm__("BuildVcardFileName");

// Copies a vCard file line by line, dropping empty lines and ending every line
// with CR LF. False when a path is empty, the source cannot be read (the
// target is then left untouched) or the target cannot be written.
bool WriteVcardToAnother(CStringA source, CStringA target) __asm__("WriteVcardToAnother");

// A new wide copy of an 8-bit (UTF-8) text, allocated with malloc: the caller
// releases it with free. Null for a null text or when memory ran out.
extern "C" LPWSTR stringToLPCWSTR(const char* text);

// The display text of one field (the text its vCard line carries after the
// colon) as wide text, cut to fit `capacity` characters with the terminator.
// Returns 1 when the node has no value (nothing written; also for a null
// buffer or a capacity below 1); 0 otherwise, leaving the buffer as it was
// when the field id has no text.
extern "C" int32_t decode_link_note(uint32_t fieldId, const TC_PBK_FIELD* node, LPWSTR out, int32_t capacity);

// Signatures for importers binding by ordinal.
using PFN_DecodeContactFromVcardFile = int32_t (*)(const char*, TC_PBK_ENTRY*);
using PFN_EncodeContactToVcardFile = int32_t (*)(const TC_PBK_ENTRY*, const char*);
using PFN_BuildVcardFileName = CStringA (*)();
using PFN_WriteVcardToAnother = bool (*)(CStringA, CStringA);
using PFN_stringToLPCWSTR = LPWSTR (*)(const char*);
using PFN_emit_vcard_content = int32_t (*)(int32_t, uint32_t, const char*, TC_PBK_FIELD**);
using PFN_map_field_name_to_id = uint32_t (*)(const char*);
using PFN_decode_link_note = int32_t (*)(uint32_t, const TC_PBK_FIELD*, LPWSTR, int32_t);
using PFN_free_field_list = void (*)(TC_PBK_FIELD*);
// The calendar codec's two: an entry written as a vCalendar file (wide
// path), and a file read into an entry.
using PFN_EncodeCalendarTovCalendarFile = int32_t (*)(const _MEC_CALENDAR*, LPCWSTR);
using PFN_DecodeCalendarFromvCalendarFile = int32_t (*)(LPCWSTR, _MEC_CALENDAR*);

// The signature of each ordinal, so that an importer binds a function typed
// by its ordinal alone and the export table is checked against the same list.
template <CardFormatsOrdinal ordinal>
struct CardFormatsSignature;
#define VELMAR_CARDFORMATS_SIGNATURE(ordinal, type) \
  template <>                                       \
  struct CardFormatsSignature<ordinal> {            \
    using Type = type;                              \
  }
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_DECODE_CONTACT, PFN_DecodeContactFromVcardFile);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_ENCODE_CONTACT, PFN_EncodeContactToVcardFile);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_BUILD_VCARD_FILE_NAME, PFN_BuildVcardFileName);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_ENCODE_CALENDAR, PFN_EncodeCalendarTovCalendarFile);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_DECODE_CALENDAR, PFN_DecodeCalendarFromvCalendarFile);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_STRING_TO_WIDE, PFN_stringToLPCWSTR);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_COPY_VCARD, PFN_WriteVcardToAnother);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_EMIT_VCARD_CONTENT, PFN_emit_vcard_content);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_MAP_FIELD_NAME_TO_ID, PFN_map_field_name_to_id);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_FIELD_TEXT, PFN_decode_link_note);
VELMAR_CARDFORMATS_SIGNATURE(CARDFORMATS_ORDINAL_FREE_FIELD_LIST, PFN_free_field_list);
#undef VELMAR_CARDFORMATS_SIGNATURE

template <CardFormatsOrdinal ordinal>
using CardFormatsFunction = typename CardFormatsSignature<ordinal>::Type;

// The function of `ordinal` of the card formats the suite ships
// ("CardFormats.dll" beside the program), typed, bound at the first call
// that finds it; null while the library or the ordinal is missing, and a
// later call looks again.
template <CardFormatsOrdinal ordinal>
CardFormatsFunction<ordinal> BindCardFormats() {
  static std::atomic<void*> bound{nullptr};
  void* function = bound.load(std::memory_order_acquire);
  if (!function) {
    if (HMODULE library = LoadLibraryW(u"CardFormats.dll")) function = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
    if (function) bound.store(function, std::memory_order_release);
  }
  return reinterpret_cast<CardFormatsFunction<ordinal>>(function);
}
