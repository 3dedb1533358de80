/*
 * Converts text between UTF-8, UTF-16 and iconv code pages, and folds and compares UTF-16 without
 * regard to case. The Unicode conversions go one code point at a time: a decoder reads one and
 * moves the index, and an appender writes it in the other encoding. The bounded forms use the same
 * pair but stop before a character that would not fit. The decoders move forward on broken input
 * too, so the loops around them end.
 */
#include "platform/core/utf.h"
#include "platform/core/textfile.h"

#include <iconv.h>
#include <cerrno>
#include <cwctype>
#include <locale.h>
#include <vector>

namespace velmar {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]; advances i. Rejects overlongs, surrogates
// and values above U+10FFFF.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // A failed sequence gives up its lead byte only, here and in the checks below, so decoding
  // resumes at the very next byte: E2 41 gives U+FFFD and then "A".
  if (i + len > s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // The smallest value that needs each length, indexed by len; the first two entries are fillers,
  // as len is at least 2 here. C0 80 decodes to 0, which is below 0x80, and is refused as
  // overlong.
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    // The pair carries the value less 0x10000 in two halves of ten bits: U+1F600 leaves 0xF600,
    // whose halves 0x3D and 0x200 give D83D DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Surrogate values are not checked here; callers pass what NextCodePoint returns, which is never
// one. U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// The caller must keep i below s.size(), since the first unit is read unchecked.
char32_t NextCodePoint(std::u16string_view s, size_t& i) {
  char16_t c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF) {
    if (i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i] - 0xDC00);
      ++i;
      return cp;
    }
    // Only the high surrogate has been consumed, so the unit after it is read afresh by the next
    // call and is not lost.
    return kReplacement;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) return kReplacement;
  return c;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input: a sequence of one to three bytes gives one unit, four bytes give two,
  // and a broken byte gives one.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // Runs of ASCII (most of every settings, skin and language file) are
    // copied as they are.
    size_t ascii = i;
    while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      out.append(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(ascii));
      i = ascii;
      continue;
    }
    AppendUtf16(out, DecodeUtf8(s, i));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 3 / 2);
  for (size_t i = 0; i < s.size();) {
    if (s[i] < 0x80) {
      out.push_back(static_cast<char>(s[i++]));
      continue;
    }
    AppendUtf8(out, NextCodePoint(s, i));
  }
  return out;
}

size_t Utf8ToUtf16Bounded(std::string_view s, WCHAR* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  std::u16string unit;
  for (size_t i = 0; i < s.size();) {
    unit.clear();
    AppendUtf16(unit, DecodeUtf8(s, i));
    // The extra 1 keeps room for the terminator. With capacity 3, "a" followed by U+1F600 stops
    // here at 1 + 2 + 1 = 4, so only "a" is written and 1 is returned.
    if (n + unit.size() + 1 > capacity) break;
    for (char16_t u : unit) out[n++] = u;
  }
  out[n] = 0;
  return n;
}

size_t Utf16ToUtf8Bounded(std::u16string_view s, char* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  std::string unit;
  for (size_t i = 0; i < s.size();) {
    unit.clear();
    AppendUtf8(unit, NextCodePoint(s, i));
    if (n + unit.size() + 1 > capacity) break;
    for (char u : unit) out[n++] = u;
  }
  out[n] = 0;
  return n;
}

size_t Utf8CutPoint(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s.size();
  size_t cut = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

size_t Utf16CutPoint(std::u16string_view s, size_t maxUnits) {
  if (s.size() <= maxUnits) return s.size();
  size_t cut = maxUnits;
  // s[cut] exists because cut is below the size here. The cut moves back only when it would part a
  // high surrogate from its low one; an unpaired half stays where it is.
  if (cut > 0 && s[cut] >= 0xDC00 && s[cut] <= 0xDFFF && s[cut - 1] >= 0xD800 && s[cut - 1] <= 0xDBFF) --cut;
  return cut;
}

namespace {
// Runs the whole input through one converter and replaces `out`. False means that iconv does not
// know the pair of encodings or failed for a reason other than its input or a full buffer; the
// converter is closed on both ways out.
bool IconvAll(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  std::vector<char> buf(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (true) {
    // The output buffer is reused from its start on each pass, so what a pass produced is appended
    // to `out` before the error is looked at. After E2BIG, iconv has already moved src and srcLeft
    // past what it converted, and the next pass goes on from there.
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    size_t r = iconv(cd, srcLeft ? &src : nullptr, &srcLeft, &dst, &dstLeft);
    out.append(buf.data(), buf.size() - dstLeft);
    if (r != static_cast<size_t>(-1)) {
      if (srcLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) continue;
    if (errno == EILSEQ || errno == EINVAL) {
      // Skip one undecodable byte and mark it.
      ++src;
      --srcLeft;
      // The mark has to be in the target encoding: FD FF is U+FFFD as little-endian UTF-16.
      if (std::string_view(to).rfind("UTF-16LE", 0) == 0) {
        out.append("\xFD\xFF", 2);
      } else {
        out.push_back('?');
      }
      if (srcLeft == 0) break;
      continue;
    }
    iconv_close(cd);
    return false;
  }
  iconv_close(cd);
  return true;
}
}  // namespace

bool CodePageToUtf16(std::string_view bytes, const char* codePage, std::u16string& out) {
  std::string raw;
  if (!IconvAll("UTF-16LE", codePage, bytes, raw)) return false;
  out = Utf16LeText(raw);
  return true;
}

bool Utf16ToCodePage(std::u16string_view text, const char* codePage, std::string& out) {
  return IconvAll(codePage, "UTF-16LE", Utf16LeBytes(text), out);
}

// Widens each char by itself without decoding, so it suits 7-bit text only; UTF-8 belongs in
// Utf8ToUtf16.
std::u16string WFromAscii(std::string_view s) {
  return std::u16string(s.begin(), s.end());
}

namespace {
// Made once, on first use, and kept for the life of the process. It is null when the system lacks
// C.UTF-8, and the case functions then follow the current C locale.
locale_t Utf8Locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}
}  // namespace

char16_t WToUpper(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
  // Half of a pair is not a character by itself, so letters beyond U+FFFF keep their case here and
  // in WToLower.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  locale_t l = Utf8Locale();
  wint_t r = l ? towupper_l(c, l) : towupper(c);
  // A result that does not fit one unit is dropped in favour of the character as it was.
  return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

char16_t WToLower(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  locale_t l = Utf8Locale();
  wint_t r = l ? towlower_l(c, l) : towlower(c);
  return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

// Orders by the values of the lower-cased units, not by any language's rules: "_" (0x5F) comes
// before "A", which is compared as 0x61. When one text begins the other, the shorter comes first.
int WCompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = WToLower(a[i]), y = WToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace velmar
