/*
 * Turns amounts, dates, week ranges and durations into the texts the views show. Amounts come in
 * as kilobytes; the unit is chosen by size, and the number is then padded by a pattern and
 * trimmed. Dates are ordered by a flag that DayFirst derives from the language's style text. The
 * functions keep no state, so the order of calls does not matter.
 */
#include "dialer/TrafficFormat.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/core/utf.h"
#include "platform/textmapper/TextMapper.h"

namespace dialer {

namespace {

constexpr double kKbPerMb = 1024.0;
constexpr double kKbPerGb = 1024.0 * 1024.0;

// The value with a ten-wide pattern, the blanks it pads with taken off.
std::u16string Trimmed(const char* pattern, double value) {
  // snprintf cuts a longer text to 63 characters and ends it with a zero.
  char text[64] = {};
  std::snprintf(text, sizeof text, pattern, value);
  std::string s = text;
  const size_t first = s.find_first_not_of(' ');
  const size_t last = s.find_last_not_of(' ');
  // Just the outer blanks go; the one between number and unit stays. The npos case keeps substr
  // from starting past the end.
  return first == std::string::npos ? std::u16string() : velmar::Utf8ToUtf16(s.substr(first, last - first + 1));
}

}  // namespace

std::u16string FormatTraffic(double kilobytes, bool neverKb) {
  if (kilobytes >= kKbPerGb) return Trimmed("%10.2f GB", kilobytes / kKbPerGb);
  if (neverKb || kilobytes >= kKbPerMb) return Trimmed("%10.2f MB", kilobytes / kKbPerMb);
  return Trimmed("%10.2f KB", kilobytes);
}

std::u16string FormatRecordSize(double kilobytes, bool neverKb) {
  if (kilobytes >= kKbPerGb) return Trimmed("%10.3f(GB)", kilobytes / kKbPerGb);
  if (neverKb || kilobytes >= kKbPerMb) return Trimmed("%10.3f(MB)", kilobytes / kKbPerMb);
  return Trimmed("%10.3f(KB)", kilobytes);
}

bool DayFirst(const std::u16string& style) {
  // The length check comes first, so the loop stays inside both texts and a longer style that
  // merely begins with DDMMYYYY is refused.
  if (style.size() != 8) return false;
  for (size_t i = 0; i < 8; ++i) {
    char16_t c = style[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != u"DDMMYYYY"[i]) return false;
  }
  return true;
}

std::u16string FormatDate(int year, int month, int day, bool dayFirst) {
  char text[48] = {};
  if (dayFirst) std::snprintf(text, sizeof text, "%02d-%02d-%04d", day, month, year);
  else std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return velmar::Utf8ToUtf16(text);
}

std::u16string FormatMonth(int year, int month, bool dayFirst) {
  char text[32] = {};
  if (dayFirst) std::snprintf(text, sizeof text, "%02d-%04d", month, year);
  else std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return velmar::Utf8ToUtf16(text);
}

std::u16string FormatWeekRange(const char* week, size_t size, bool dayFirst) {
  WCHAR wide[160] = {};
  // strnlen stops at the given size, so a field without a terminating zero is not read past its
  // end. A null week leaves the text empty.
  if (week) TextMapperMultiByteToWideN(week, static_cast<int>(strnlen(week, size)), wide, std::size(wide));
  const std::u16string w = wide;
  const std::u16string first = w.substr(0, 10);
  // "2024.03.04~2024.03.10" has 21 characters: the first ten and the last ten are the dates,
  // whatever separates them. A text of ten or fewer serves as both.
  const std::u16string last = w.size() > 10 ? w.substr(w.size() - 10) : w;
  // yyyy.mm.dd by character positions; a short text keeps what it has.
  auto rewrite = [dayFirst](const std::u16string& d) {
    // The check is needed because substr throws when it starts past the end. An empty text
    // therefore comes out as "..~..".
    auto part = [&d](size_t from, size_t n) { return from < d.size() ? d.substr(from, n) : std::u16string(); };
    return dayFirst ? part(8, 2) + u"." + part(5, 2) + u"." + part(0, 4)
                    : part(0, 4) + u"." + part(5, 2) + u"." + part(8, 2);
  };
  return rewrite(first) + u"~" + rewrite(last);
}

std::u16string FormatDuration(uint64_t seconds) {
  const uint64_t hours = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
  char text[64] = {};
  // Tens and units are written apart, which gives the leading zero: 3725 s is "01:02:05". The tens
  // of the hours may have several digits, so 360000 s writes 10 and 0 for "100:00:00".
  std::snprintf(text, sizeof text, "%llu%llu:%llu%llu:%llu%llu", static_cast<unsigned long long>(hours / 10),
                static_cast<unsigned long long>(hours % 10), static_cast<unsigned long long>(minutes / 10),
                static_cast<unsigned long long>(minutes % 10), static_cast<unsigned long long>(rest / 10),
                static_cast<unsigned long long>(rest % 10));
  return velmar::Utf8ToUtf16(text);
}

}  // namespace dialer
