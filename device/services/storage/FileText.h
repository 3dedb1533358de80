#pragma once
// Texts and times as the phone's file commands carry them: entry names in
// the phone's encodings, paths converted for a field, the phone's clock.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/types/MecTypes.h"

namespace storage {

// Bytes of a record's name field, without its terminator.
constexpr size_t kNameMax = 127;

// A directory entry's name (`size` bytes from `data`, up to its terminator)
// as 8-bit text, whole: from UTF-16, from 8-bit text as it stands, or from
// the phone's type-8 text. A record's field takes kNameMax bytes of it
// (NameIntoField).
std::string WideNameToText(const uint8_t* data, size_t size);
std::string EightBitNameToText(const uint8_t* data, size_t size);
std::string PhoneNameToText(const uint8_t* data, size_t size);

// `text` converted for a field of the phone memory by PhoneTransport's field
// conversion, as it goes into a 256-byte path field. MEC_ERROR_SUCCESS; the
// conversion's code (MEC_ERROR_FAILURE when it does not fit the field with
// its terminator).
_MEC_ERROR ConvertForField(const char* text, int fieldKind, std::string& field);

// Characters of 8-bit (UTF-8) text.
size_t CountCharacters(std::string_view text);
// `name` into a record's name field of `size` bytes (zeroed first): whole
// when it fits with its terminator, else cut at a character boundary.
// False when it was cut: the field then names no file of the phone.
bool NameIntoField(std::string_view name, char* field, size_t size);
// Equal when the letters A to Z are taken as a to z.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// A phone time (seconds from 1980-01-06 00:00:00 local time; negative
// before it) into the stamp's date and clock fields, millisecond 0.
void PhoneTimeToStamp(int64_t seconds, _MEC_DATE_TIME& stamp);
// The instant a stamp in local time names, in seconds since 1970-01-01 UTC;
// none for a stamp that names no date.
std::optional<int64_t> StampToUnixTime(const _MEC_DATE_TIME& stamp);
// An instant as a phone time; 0 for anything before the phone's epoch.
uint32_t UnixTimeToPhoneTime(int64_t unixSeconds);

}  // namespace storage
