// Text, number and date conventions shared by every table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/store/localstore/LocalStoreInternal.h"
#include "platform/core/utf.h"
#include "platform/textmapper/TextMapper.h"

namespace localstore {

std::string WideToUtf8(const WCHAR* text, size_t bufferBytes) {
  if (!text || bufferBytes == 0) return {};
  size_t length = velmar::WLen(text);
  // The cast below keeps 16 bits: without this cap a text of 65536 units would be converted with
  // length 0.
  if (length > 0xFFFF) length = 0xFFFF;  // no record field comes near this
  std::string out(bufferBytes, '\0');
  int written = TextMapperWideToUtf8(text, static_cast<uint16_t>(length), out.data(), bufferBytes);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

void Utf8ToWide(const char* text, WCHAR* field, size_t capacity) {
  if (!field || capacity == 0) return;
  std::memset(field, 0, capacity * sizeof(WCHAR));
  if (text && *text) TextMapperMultiByteToWide(text, field, capacity);
}

void CopyText(char* field, size_t capacity, const char* text) {
  if (!field || capacity == 0) return;
  std::memset(field, 0, capacity);
  if (!text) return;
  std::string_view s(text);
  size_t n = velmar::Utf8CutPoint(s, capacity - 1);
  std::memcpy(field, s.data(), n);
}

std::string DateTimeText(const _MEC_DATE_TIME& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute,
                t.uSecond);
  return buf;
}

namespace {
// `width` must stay below the 8 bytes of `buf`, whose zero fill ends the digits for atoi. A part
// that starts past the end of the text is 0.
uint16_t Part(const char* text, size_t length, size_t from, size_t width) {
  if (from >= length) return 0;
  char buf[8] = {};
  std::memcpy(buf, text + from, std::min(width, length - from));
  return static_cast<uint16_t>(std::atoi(buf));
}
}  // namespace

// Null or empty text leaves `t` as it was. A short one fills what it has: "20100616" sets the date
// and zeroes the time.
void ParseDateTimeText(const char* text, _MEC_DATE_TIME& t) {
  if (!text || !*text) return;
  size_t n = std::strlen(text);
  t.uYear = Part(text, n, 0, 4);
  t.uMonth = Part(text, n, 4, 2);
  t.uDay = Part(text, n, 6, 2);
  t.uHour = Part(text, n, 8, 2);
  t.uMinute = Part(text, n, 10, 2);
  t.uSecond = Part(text, n, 12, 2);
}

long long TextToInt64(const char* text) {
  if (!text) return 0;
  return std::strtoll(text, nullptr, 10);
}

// A field filled to capacity has no terminator, so the search stops at `capacity`. Without a given
// size the buffer allows three UTF-8 bytes for a UTF-16 unit: 128 units get 385 bytes.
std::string WideFieldText(const WCHAR* field, size_t capacity, size_t bufferBytes) {
  std::u16string text(field, std::find(field, field + capacity, u'\0'));
  return WideToUtf8(text.c_str(), bufferBytes ? bufferBytes : 3 * capacity + 1);
}

// The clause opens with "and", so it must follow a condition. Other locations get an empty
// statement and thus no user filter.
SqlStatement PcUserClause(_MEC_LOCATION location) {
  if (location != MEC_LOCATION_PC) return {};
  return SqlStatement("and (UserName = ? or UserName = '')", {CurrentUser()});
}

SqlValue CurrentUser() { return SqlValue(CBI_DBOP::GetName().str()); }

}  // namespace localstore
