/*
 * Converts text between UTF-8, UTF-16 and Latin-1 into buffers supplied by the caller, and tests
 * or encodes text in the GSM 7-bit alphabet. The exported functions screen null and zero-capacity
 * arguments first, then bound the source, convert it through the velmar helpers and leave a cut,
 * terminated result. ConvertByMode works on raw bytes and finishes in a Put function; the
 * functions typed on WCHAR mostly hand over to a Bounded helper. No state survives a call, so
 * calls may come in any order. The table at the end publishes the C functions by ordinal.
 */
#include "platform/textmapper/TextMapper.h"

#include <cstring>
#include <string>

#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "platform/textmapper/Gsm7.h"

namespace {

// Source bytes up to `length` or the first zero byte.
std::string_view Bytes(const char* text, size_t length) {
  // The view borrows the source and copies nothing. For "ab\0cd" with length 5 the zero is found
  // at offset 2, so the view covers "ab".
  const void* zero = std::memchr(text, 0, length);
  return {text, zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length};
}

// Wide source units up to `units` or the first zero unit. Bytes arrive in
// little-endian order whatever the host.
std::u16string WideFromLeBytes(const char* text, size_t length) {
  std::u16string out;
  out.reserve(length / 2);
  // The test on i + 1 leaves out an odd last byte: with length 5 the pairs at 0 and 2 are read and
  // byte 4 is ignored.
  for (size_t i = 0; i + 1 < length; i += 2) {
    // Without the unsigned casts a signed char such as 0xAC would sign-extend and spoil the high
    // byte. The bytes AC 20 give 0x20AC.
    char16_t u = static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                       (static_cast<unsigned char>(text[i + 1]) << 8));
    if (u == 0) break;
    out.push_back(u);
  }
  return out;
}

std::u16string_view WideView(const WCHAR* text, size_t units) {
  size_t n = 0;
  while (n < units && text[n] != 0) ++n;
  return {text, n};
}

// Writes 8-bit text cut at a character boundary; returns bytes written.
size_t PutUtf8(std::string_view text, char* dest, size_t capacity) {
  if (!dest || capacity == 0) return 0;
  // One byte is kept back for the terminator. Two euro signs (6 bytes) into capacity 6 leave a
  // limit of 5, so the cut falls at 3.
  size_t n = velmar::Utf8CutPoint(text, capacity - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = 0;
  return n;
}

// Writes wide text as little-endian bytes with a two-byte terminator.
size_t PutWideLe(std::u16string_view text, char* dest, size_t capacity) {
  if (!dest || capacity == 0) return 0;
  if (capacity < 2) {
    dest[0] = 0;
    return 0;
  }
  // Two bytes are kept for the terminator and an odd spare byte is never used: capacity 7 gives (7
  // - 2) / 2 = 2 units, with zeros at bytes 4 and 5 and byte 6 untouched.
  size_t units = velmar::Utf16CutPoint(text, (capacity - 2) / 2);
  for (size_t i = 0; i < units; ++i) {
    dest[2 * i] = static_cast<char>(text[i] & 0xFF);
    dest[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  dest[2 * units] = 0;
  dest[2 * units + 1] = 0;
  return 2 * units;
}

std::string Latin1FromUtf8(std::string_view text) {
  std::u16string wide = velmar::Utf8ToUtf16(text);
  std::string out;
  out.reserve(wide.size());
  // The loop has no step of its own: NextCodePoint moves i past the character it returns, so a
  // surrogate pair yields one '?' and not two.
  for (size_t i = 0; i < wide.size();) {
    char32_t c = velmar::NextCodePoint(wide, i);
    out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  }
  return out;
}

std::string Utf8FromLatin1(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  // Latin-1 byte values equal their code points. The cast keeps 0xE9 as U+00E9; a signed char
  // would widen to 0xFFE9.
  for (char c : text) wide.push_back(static_cast<unsigned char>(c));
  return velmar::Utf16ToUtf8(wide);
}

// A one-byte result may hold a zero byte only as its terminator, so it is cut
// byte-wise (every byte is a character).
size_t PutBytes(std::string_view text, char* dest, size_t capacity) {
  if (!dest || capacity == 0) return 0;
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(dest, text.data(), n);
  dest[n] = 0;
  return n;
}

}  // namespace

extern "C" {

int TextMapperFitsOneByte(const char* text) {
  if (!text) return 0;
  std::string_view s(text);
  std::u16string wide = velmar::Utf8ToUtf16(s);
  // A round trip that changes the bytes means broken UTF-8.
  if (velmar::Utf16ToUtf8(wide) != s) return 0;
  // A valid U+FFFD in the source survives the round trip above but is rejected here, being above
  // 0xFF. Empty text passes both tests and gives 1.
  for (char16_t u : wide)
    if (u > 0xFF) return 0;
  return 1;
}

uint16_t TextMapperConvertByMode(int mode, const char* text, uint16_t length, char* dest, size_t capacity) {
  // With no room for even a terminator, nothing may be written. The capacity limit that follows
  // leaves at most 0xFFFF bytes before a one-byte terminator, so the final cast to uint16_t cannot
  // wrap.
  if (!dest || capacity == 0) return 0;
  // Results are reported in 16 bits; a longer destination is never filled further.
  if (capacity > 0x10000) capacity = 0x10000;
  if (!text) {
    dest[0] = 0;
    // A second zero byte makes the result read as empty for a wide reader too.
    if (capacity > 1) dest[1] = 0;
    return 0;
  }
  size_t n = 0;
  switch (mode) {
    case kTextMapperUtf8ToLatin1:
      // The temporary string lives until the end of this statement, so the view passed to PutBytes
      // stays valid during the copy.
      n = PutBytes(Latin1FromUtf8(Bytes(text, length)), dest, capacity);
      break;
    case kTextMapperLatin1ToUtf8:
      n = PutUtf8(Utf8FromLatin1(Bytes(text, length)), dest, capacity);
      break;
    case kTextMapperUtf8ToWide:
      n = PutWideLe(velmar::Utf8ToUtf16(Bytes(text, length)), dest, capacity);
      break;
    case kTextMapperWideToUtf8:
    case kTextMapperWideToPhone:
      n = PutUtf8(velmar::Utf16ToUtf8(WideFromLeBytes(text, length)), dest, capacity);
      break;
    case kTextMapperUtf8ToPhone:
    case kTextMapperPhoneToUtf8:
      // Going through UTF-16 is what mends broken input, and it can lengthen the text: "ok"
      // followed by the byte FF is 3 bytes in and 5 out.
      n = PutUtf8(velmar::Utf16ToUtf8(velmar::Utf8ToUtf16(Bytes(text, length))), dest, capacity);
      break;
    default:
      dest[0] = 0;
      if (capacity > 1) dest[1] = 0;
      return 0;
  }
  return static_cast<uint16_t>(n);
}

size_t TextMapperWideToString(const WCHAR* text, char* dest, size_t capacity) {
  if (!dest || capacity == 0) return 0;
  if (!text) {
    dest[0] = 0;
    return 0;
  }
  return velmar::Utf16ToUtf8Bounded(std::u16string_view(text), dest, capacity);
}

int TextMapperIsGsm7Bit(const WCHAR* text) {
  if (!text) return -1;
  std::u16string_view s(text);
  // Stops at the first character found in neither table. Empty text never enters the loop and
  // counts as GSM.
  for (size_t i = 0; i < s.size();) {
    char32_t c = velmar::NextCodePoint(s, i);
    if (textmapper::GsmBasicCode(c) < 0 && textmapper::GsmExtensionCode(c) < 0) return 0;
  }
  return 1;
}

int TextMapperWideToMultiByte(const WCHAR* source, int byteLength, char* dest, size_t capacity) {
  if (!dest || capacity == 0) return 0;
  if (!source || byteLength <= 0) {
    dest[0] = 0;
    return 0;
  }
  return static_cast<int>(
      velmar::Utf16ToUtf8Bounded(WideView(source, static_cast<size_t>(byteLength) / 2), dest, capacity));
}

size_t TextMapperMultiByteToWide(const char* source, WCHAR* dest, size_t capacity) {
  if (!dest || capacity == 0) return 0;
  if (!source) {
    dest[0] = 0;
    return 0;
  }
  return velmar::Utf8ToUtf16Bounded(std::string_view(source), dest, capacity);
}

// The length alone bounds this text: a zero unit inside it is no terminator but a character in
// neither table, which gives 2. On failure unitCount keeps its old value, though units may already
// be partly filled.
int TextMapperCountGsm7Units(uint16_t* units, int capacity, const WCHAR* text, int length, int* unitCount) {
  if (!units || !text || !unitCount || length < 0 || capacity < 0) return 1;
  std::u16string_view s(text, static_cast<size_t>(length));
  int n = 0;
  for (size_t i = 0; i < s.size();) {
    char32_t c = velmar::NextCodePoint(s, i);
    int code = textmapper::GsmBasicCode(c);
    if (code >= 0) {
      if (n + 1 > capacity) return 3;
      units[n++] = static_cast<uint16_t>(code);
      continue;
    }
    code = textmapper::GsmExtensionCode(c);
    if (code < 0) return 2;
    // Room for both units is checked before either is written, so an escape is never left without
    // its code. Two euro signs with capacity 3: the first takes 2, then 2 + 2 > 3 returns 3.
    if (n + 2 > capacity) return 3;
    units[n++] = textmapper::kGsmEscape;
    units[n++] = static_cast<uint16_t>(code);
  }
  *unitCount = n;
  return 0;
}

size_t TextMapperMultiByteToWideN(const char* source, int length, WCHAR* dest, size_t capacity) {
  if (!dest || capacity == 0) return 0;
  if (!source || length <= 0) {
    dest[0] = 0;
    return 0;
  }
  return velmar::Utf8ToUtf16Bounded(Bytes(source, static_cast<size_t>(length)), dest, capacity);
}

size_t TextMapperReplaceAll(const char* source, const char* find, const char* replacement, char* dest,
                            size_t capacity) {
  if (!dest || capacity == 0) return 0;
  // The explicit string_view arguments select the std::string overload defined below instead of
  // this function. Null arguments count as empty, so a null find leaves the text unchanged.
  std::string all = TextMapperReplaceAll(std::string_view(source ? source : ""), std::string_view(find ? find : ""),
                                         std::string_view(replacement ? replacement : ""));
  return PutUtf8(all, dest, capacity);
}

int TextMapperWideToUtf8(const WCHAR* text, uint16_t length, char* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  if (!text) {
    out[0] = 0;
    return 0;
  }
  return static_cast<int>(velmar::Utf16ToUtf8Bounded(WideView(text, length), out, capacity));
}

}  // extern "C"

std::string TextMapperWideToString(std::u16string_view text) { return velmar::Utf16ToUtf8(text); }

std::string TextMapperReplaceAll(std::string_view source, std::string_view find, std::string_view replacement) {
  // An empty find would match at pos each time and never advance it, so the loop below would not
  // end.
  if (find.empty()) return std::string(source);
  std::string out;
  out.reserve(source.size());
  size_t pos = 0;
  // The search resumes after the match in the source, so inserted text is not searched again.
  // Replacing "aa" by "X" in "aaa" hits at 0, moves pos to 2 and appends the tail "a", giving
  // "Xa".
  for (size_t hit; (hit = source.find(find, pos)) != std::string_view::npos; pos = hit + find.size()) {
    out.append(source, pos, hit - pos);
    out.append(replacement);
  }
  out.append(source, pos);
  return out;
}

using WideToStringFn = size_t (*)(const WCHAR*, char*, size_t);
using ReplaceAllFn = size_t (*)(const char*, const char*, const char*, char*, size_t);
// The name is overloaded, so the typed pointer is needed to pick the C form before the cast to
// void* in the table.
constexpr WideToStringFn kWideToString = &TextMapperWideToString;
constexpr ReplaceAllFn kReplaceAll = &TextMapperReplaceAll;

// Callers that load the library find functions by these numbers, so an existing number must keep
// its function and signature. Ordinals 3, 5 and 8 have no entry.
VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(1, TextMapperFitsOneByte), VELMAR_ORDINAL(2, TextMapperConvertByMode),
                     VelmarOrdinalEntry{4, reinterpret_cast<void*>(kWideToString)},
                     VELMAR_ORDINAL(6, TextMapperIsGsm7Bit), VELMAR_ORDINAL(7, TextMapperWideToMultiByte),
                     VELMAR_ORDINAL(9, TextMapperMultiByteToWide), VELMAR_ORDINAL(10, TextMapperCountGsm7Units),
                     VELMAR_ORDINAL(11, TextMapperMultiByteToWideN),
                     VelmarOrdinalEntry{12, reinterpret_cast<void*>(kReplaceAll)},
                     VELMAR_ORDINAL(13, TextMapperWideToUtf8));
