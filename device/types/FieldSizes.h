#pragma once
// The phone's field capacities for one store: which encodings each kind of
// text field accepts, and how many contacts and messages the store holds.
// The caller sets uSize and eLocation; the phone-settings object fills the
// rest. Its bytes are fixed (5268); the bytes not named here belong to the
// phone-settings object.
#include <cstddef>
#include <cstdint>

#include "device/types/ContactEntry.h"
#include "device/types/MecTypes.h"

// Encoding types: bits of a field kind's mask and the type code of a
// converted text.
constexpr uint8_t MEC_TEXT_ONE_BYTE = 0x01;  // one byte per character
constexpr uint8_t MEC_TEXT_PLAIN = 0x02;     // the 8-bit text as it stands
constexpr uint8_t MEC_TEXT_WIDE = 0x04;      // two bytes per character
constexpr uint8_t MEC_TEXT_MULTIBYTE = 0x08;

// Field kinds 0 to 13: which phone field each one stands for. The
// phone-settings object fills the record; the file service converts
// directory paths as kind 12 and file names as kind 10.
constexpr int MEC_FIELD_KIND_COUNT = 14;
enum _MEC_FIELD_KIND : int32_t {
  MEC_FIELD_KIND_NAME = 0,          // a contact's name parts
  MEC_FIELD_KIND_NUMBER = 1,        // telephone numbers
  MEC_FIELD_KIND_EMAIL = 2,         // e-mail addresses (0 mask: the store keeps none)
  MEC_FIELD_KIND_ADDRESS = 3,       // postal address parts
  MEC_FIELD_KIND_NOTE = 4,          // a contact's note
  MEC_FIELD_KIND_ORGANISATION = 5,  // organisation, unit and title
  MEC_FIELD_KIND_WEB = 6,           // web addresses
  MEC_FIELD_KIND_OTHER = 7,         // instant-messaging names, nickname, birthday
  MEC_FIELD_KIND_GROUP = 8,         // contact group names
  MEC_FIELD_KIND_MESSAGE = 9,       // message texts
  MEC_FIELD_KIND_FILE_NAME = 10,    // file names
  MEC_FIELD_KIND_CALENDAR = 11,     // calendar subjects, places and notes
  MEC_FIELD_KIND_DIRECTORY = 12,    // directory paths
  MEC_FIELD_KIND_BOOKMARK = 13,     // bookmark titles, addresses and notes
};

struct _MEC_FIELD_SIZES {
  uint32_t uSize;  // 5268
  uint8_t byReserved4[3];
  uint8_t byMaskKind0;  // 7
  uint8_t byReserved8[35];
  uint8_t byMaskKind1;  // 43
  uint8_t byReserved44[3];
  uint8_t byMaskKind2;  // 47
  uint8_t byReserved48[5];
  uint8_t byMaskKind4;  // 53
  uint8_t byReserved54[3];
  uint8_t byMaskKind5;  // 57
  uint8_t byReserved58[3];
  uint8_t byMaskKind6;  // 61
  uint8_t byReserved62[3];
  uint8_t byMaskKind7;  // 65
  uint8_t byReserved66[3];
  uint8_t byMaskKind3;  // 69
  uint8_t byReserved70[6];
  // Contacts the store holds; the contacts view treats the store as full
  // when its count reaches it. 0: no limit.
  uint32_t uContactCapacity;  // 76
  // The most characters a field of each kind holds on the store (0: no
  // limit); a longer text is cut when it is written there.
  uint16_t uFieldLength[MEC_FIELD_KIND_COUNT];  // 80
  uint32_t uGroupCapacity;     // 108: contact groups; 0 no limit
  uint32_t uCalendarCapacity;  // 112: calendar entries; 0 no limit
  uint32_t uBookmarkCapacity;  // 116: bookmarks; 0 no limit
  uint32_t uCallLogCapacity;   // 120: call-log entries the phone keeps; 0 no limit
  uint32_t uNumbersPerContact; // 124: numbers one contact holds; 0 no limit
  int32_t nLanguage;           // 128: the phone's language number; -1 unknown
  uint8_t byReserved132[5072];
  uint32_t uMessageCapacity;  // 5204
  uint8_t byReserved5208[5];
  uint8_t byMaskKind8;  // 5213
  uint8_t byReserved5214[7];
  uint8_t byMaskKind9;  // 5221
  uint8_t byReserved5222[7];
  uint8_t byMaskKind10;  // 5229
  uint8_t byReserved5230[7];
  uint8_t byMaskKind11;  // 5237
  uint8_t byReserved5238[7];
  uint8_t byMaskKind12;  // 5245
  uint8_t byReserved5246[7];
  uint8_t byMaskKind13;  // 5253
  uint8_t byReserved5254[2];
  int32_t eLocation;  // 5256: _MEC_LOCATION the capacities are asked for
  uint8_t byReserved5260[8];
};
static_assert(sizeof(_MEC_FIELD_SIZES) == 5268);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind0) == 7);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind1) == 43);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind2) == 47);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind4) == 53);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind5) == 57);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind6) == 61);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind7) == 65);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind3) == 69);
static_assert(offsetof(_MEC_FIELD_SIZES, uContactCapacity) == 76);
static_assert(offsetof(_MEC_FIELD_SIZES, uFieldLength) == 80);
static_assert(offsetof(_MEC_FIELD_SIZES, uGroupCapacity) == 108);
static_assert(offsetof(_MEC_FIELD_SIZES, nLanguage) == 128);
static_assert(offsetof(_MEC_FIELD_SIZES, uMessageCapacity) == 5204);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind8) == 5213);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind9) == 5221);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind10) == 5229);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind11) == 5237);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind12) == 5245);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind13) == 5253);
static_assert(offsetof(_MEC_FIELD_SIZES, eLocation) == 5256);

// Where the encoding mask of field kind 0 to 13 lies (null for any other kind).
inline uint8_t _MEC_FIELD_SIZES::*FieldKindMaskMember(int kind) {
  static constexpr uint8_t _MEC_FIELD_SIZES::*masks[MEC_FIELD_KIND_COUNT] = {
      &_MEC_FIELD_SIZES::byMaskKind0,  &_MEC_FIELD_SIZES::byMaskKind1,  &_MEC_FIELD_SIZES::byMaskKind2,
      &_MEC_FIELD_SIZES::byMaskKind3,  &_MEC_FIELD_SIZES::byMaskKind4,  &_MEC_FIELD_SIZES::byMaskKind5,
      &_MEC_FIELD_SIZES::byMaskKind6,  &_MEC_FIELD_SIZES::byMaskKind7,  &_MEC_FIELD_SIZES::byMaskKind8,
      &_MEC_FIELD_SIZES::byMaskKind9,  &_MEC_FIELD_SIZES::byMaskKind10, &_MEC_FIELD_SIZES::byMaskKind11,
      &_MEC_FIELD_SIZES::byMaskKind12, &_MEC_FIELD_SIZES::byMaskKind13};
  return kind >= 0 && kind < MEC_FIELD_KIND_COUNT ? masks[kind] : nullptr;
}

// The encoding mask of field kind 0 to 13 (0 for any other kind).
inline uint8_t FieldKindMask(const _MEC_FIELD_SIZES& sizes, int kind) {
  uint8_t _MEC_FIELD_SIZES::*member = FieldKindMaskMember(kind);
  return member ? sizes.*member : 0;
}
inline void SetFieldKindMask(_MEC_FIELD_SIZES& sizes, int kind, uint8_t mask) {
  if (uint8_t _MEC_FIELD_SIZES::*member = FieldKindMaskMember(kind)) sizes.*member = mask;
}

// The field kind whose mask and length a contact field takes on a store, by
// the card formats' field id (ContactEntry.h): the name's parts, numbers,
// e-mail, address, the note, organisation and title, web, and the rest.
inline int ContactFieldKind(uint32_t fieldId) {
  if (fieldId == FIELD_ID_NOTE) return MEC_FIELD_KIND_NOTE;
  if (fieldId >= 0xFF01 && fieldId <= 0xFF03) return MEC_FIELD_KIND_NAME;
  if (fieldId >= 0xFF05 && fieldId <= 0xFF20) return MEC_FIELD_KIND_NUMBER;
  if (fieldId >= 0xFF21 && fieldId <= 0xFF30) return MEC_FIELD_KIND_ADDRESS;
  if (fieldId >= 0xFF31 && fieldId <= 0xFF34) return MEC_FIELD_KIND_EMAIL;
  if (fieldId >= 0xFF35 && fieldId <= 0xFF38) return MEC_FIELD_KIND_ORGANISATION;
  if (fieldId >= 0xFF39 && fieldId <= 0xFF41) return MEC_FIELD_KIND_WEB;
  return MEC_FIELD_KIND_OTHER;
}
