#pragma once
// UTF-8 <-> UTF-16 conversion and small wide-string helpers.
// Invalid input (broken UTF-8, unpaired surrogates) becomes U+FFFD.
#include <string>
#include <string_view>

#include "platform/core/types.h"

namespace velmar {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// Converts and cuts so that the result plus a terminator fits `capacity` units,
// never inside a UTF-8 sequence or a surrogate pair. Returns units written
// (without the terminator); the output is always terminated when capacity > 0.
size_t Utf8ToUtf16Bounded(std::string_view s, WCHAR* out, size_t capacity);
size_t Utf16ToUtf8Bounded(std::u16string_view s, char* out, size_t capacity);
// One code point of UTF-16 at s[i], advancing i; an unpaired surrogate
// gives U+FFFD.
char32_t NextCodePoint(std::u16string_view s, size_t& i);
// Longest prefix of `s` no longer than `maxBytes` that ends on a character boundary.
size_t Utf8CutPoint(std::string_view s, size_t maxBytes);
size_t Utf16CutPoint(std::u16string_view s, size_t maxUnits);

// Other code pages ("GBK", "ISO-8859-1", ...) go through iconv; false when
// the code page is unknown. Undecodable bytes become U+FFFD.
bool CodePageToUtf16(std::string_view bytes, const char* codePage, std::u16string& out);
bool Utf16ToCodePage(std::u16string_view text, const char* codePage, std::string& out);

inline size_t WLen(const WCHAR* s) { return s ? std::char_traits<WCHAR>::length(s) : 0; }
std::u16string WFromAscii(std::string_view s);
char16_t WToUpper(char16_t c);
char16_t WToLower(char16_t c);
int WCompareNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace velmar
