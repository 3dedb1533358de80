#pragma once
// The phone's field capacities for one store: which encodings each kind of
// text field accepts, and how many contacts and messages the store holds.
// The caller sets uSize and eLocation; the phone-settings object fills the
// rest. Its bytes are fixed (5268); the bytes not named here belong to the
// phone-settings object.
#include <cstddef>
#include <cstdint>

#include "device/types/MecTypes.h"

// Encoding types: bits of a field kind's mask and the type code of a
// converted text.
constexpr uint8_t MEC_TEXT_ONE_BYTE = 0x01;  // one byte per character
constexpr uint8_t MEC_TEXT_PLAIN = 0x02;     // the 8-bit text as it stands
constexpr uint8_t MEC_TEXT_WIDE = 0x04;      // two bytes per character
constexpr uint8_t MEC_TEXT_MULTIBYTE = 0x08;

// Field kinds 0 to 13 (which phone field each stands for is the
// phone-settings object's business; the file service converts directory
// paths as kind 12 and file names as kind 10).
constexpr int MEC_FIELD_KIND_COUNT = 14;
constexpr int MEC_FIELD_KIND_FILE_NAME = 10;
constexpr int MEC_FIELD_KIND_DIRECTORY = 12;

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
  uint8_t byReserved80[5124];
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
static_assert(offsetof(_MEC_FIELD_SIZES, uMessageCapacity) == 5204);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind8) == 5213);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind9) == 5221);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind10) == 5229);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind11) == 5237);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind12) == 5245);
static_assert(offsetof(_MEC_FIELD_SIZES, byMaskKind13) == 5253);
static_assert(offsetof(_MEC_FIELD_SIZES, eLocation) == 5256);

// The encoding mask of field kind 0 to 13 (0 for any other kind).
inline uint8_t FieldKindMask(const _MEC_FIELD_SIZES& sizes, int kind) {
  const uint8_t _MEC_FIELD_SIZES::*const masks[MEC_FIELD_KIND_COUNT] = {
      &_MEC_FIELD_SIZES::byMaskKind0,  &_MEC_FIELD_SIZES::byMaskKind1,  &_MEC_FIELD_SIZES::byMaskKind2,
      &_MEC_FIELD_SIZES::byMaskKind3,  &_MEC_FIELD_SIZES::byMaskKind4,  &_MEC_FIELD_SIZES::byMaskKind5,
      &_MEC_FIELD_SIZES::byMaskKind6,  &_MEC_FIELD_SIZES::byMaskKind7,  &_MEC_FIELD_SIZES::byMaskKind8,
      &_MEC_FIELD_SIZES::byMaskKind9,  &_MEC_FIELD_SIZES::byMaskKind10, &_MEC_FIELD_SIZES::byMaskKind11,
      &_MEC_FIELD_SIZES::byMaskKind12, &_MEC_FIELD_SIZES::byMaskKind13};
  return kind >= 0 && kind < MEC_FIELD_KIND_COUNT ? sizes.*masks[kind] : 0;
}
