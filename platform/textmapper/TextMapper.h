#pragma once
// TextMapper: conversions between wide text (UTF-16), 8-bit text (UTF-8, which
// is also "the ANSI code page" here) and the phone's field encodings, and the
// GSM 7-bit alphabet tests (GSM 03.38 basic table and its extension table).
//
// Load by name ("TextMapper.dll") and call by ordinal, or link the library and
// call the functions directly; the ordinal of each function is given beside it.
//
// Every conversion is bounded by the destination's capacity: the output is cut
// at a character boundary (never inside a UTF-8 sequence or a surrogate pair)
// and always terminated when the capacity is not 0. Unpaired surrogates and
// broken UTF-8 become U+FFFD. Nothing is returned for the caller to free.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/types.h"

// Modes of TextMapperConvertByMode. "8-bit" is UTF-8; "wide" and the phone's
// type-4 text are UTF-16 little-endian bytes; the phone's type-1 text is
// ISO-8859-1 (one byte per character); its type-8 text is UTF-8.
enum TextMapperMode : int {
  kTextMapperUtf8ToLatin1 = 0,   // 8-bit -> type 1 (characters above U+00FF become '?')
  kTextMapperLatin1ToUtf8 = 1,   // type 1 -> 8-bit
  kTextMapperUtf8ToWide = 4,     // 8-bit -> wide / type 4
  kTextMapperWideToUtf8 = 5,     // type 4 -> 8-bit
  kTextMapperUtf8ToPhone = 6,    // 8-bit -> type 8 (checked copy)
  kTextMapperWideToPhone = 8,    // wide -> 8-bit / type 8
  kTextMapperPhoneToUtf8 = 9,    // type 8 -> 8-bit (checked copy)
};

extern "C" {

// 1: non-zero when the zero-terminated 8-bit text is valid UTF-8 and every
// character fits one byte (U+0000..U+00FF), so that type 1 or type 2 can hold it.
int TextMapperFitsOneByte(const char* text);

// 2: converts `length` bytes of `text` (a wide source: 2 x characters; the
// conversion also stops at the source's terminator) by `mode` into `dest` of
// `capacity` bytes. Returns the converted length in bytes without the
// terminator (one zero byte, two for a wide result). An unknown mode or a null
// argument gives 0 and, when possible, an empty destination.
uint16_t TextMapperConvertByMode(int mode, const char* text, uint16_t length, char* dest, size_t capacity);

// 4: wide text (zero-terminated) into 8-bit text; returns bytes written.
size_t TextMapperWideToString(const WCHAR* text, char* dest, size_t capacity);

// 6: 1 when every character of the zero-terminated text is in the GSM 7-bit
// alphabet (basic or extension table), 0 when the text needs UCS-2, -1 for a
// null text.
int TextMapperIsGsm7Bit(const WCHAR* text);

// 7: `byteLength` bytes (2 x characters) of wide text into zero-terminated
// 8-bit text in `dest` of `capacity` bytes. A UTF-8 form may take up to three
// bytes per wide character: size destinations 3 x characters + 1 to keep the
// whole text. Returns bytes written.
int TextMapperWideToMultiByte(const WCHAR* source, int byteLength, char* dest, size_t capacity);

// 9: zero-terminated UTF-8 into zero-terminated wide text in `dest` of
// `capacity` wide characters. Reads back exactly what ordinal 13 wrote.
// Returns wide characters written.
size_t TextMapperMultiByteToWide(const char* source, WCHAR* dest, size_t capacity);

// 10: the GSM 7-bit units of `length` characters of `text` into `units`
// (room for `capacity` 16-bit units; 2 x characters always suffices). A
// character of the extension table takes two units: 27, then its code.
// Writes the unit count. 0 on success; 1 for a null argument or a negative
// length; 2 for a character outside the alphabet; 3 when the units do not fit.
int TextMapperCountGsm7Units(uint16_t* units, int capacity, const WCHAR* text, int length, int* unitCount);

// 11: `length` bytes of UTF-8 (stopping at a terminator) into zero-terminated
// wide text in `dest` of `capacity` wide characters. Returns characters written.
size_t TextMapperMultiByteToWideN(const char* source, int length, WCHAR* dest, size_t capacity);

// 12: `source` with every occurrence of `find` replaced, left to right and
// without overlap, by `replacement`, into `dest` of `capacity` bytes. An empty
// `find` leaves the text unchanged. Returns bytes written.
size_t TextMapperReplaceAll(const char* source, const char* find, const char* replacement, char* dest,
                            size_t capacity);

// 13: `length` characters of wide text into zero-terminated UTF-8 in `out` of
// `capacity` bytes. Returns bytes written.
int TextMapperWideToUtf8(const WCHAR* text, uint16_t length, char* out, size_t capacity);

}  // extern "C"

// Owned-string forms for C++ callers that link the library.
std::string TextMapperWideToString(std::u16string_view text);
std::string TextMapperReplaceAll(std::string_view source, std::string_view find, std::string_view replacement);
