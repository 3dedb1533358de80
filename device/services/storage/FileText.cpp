/*
 * Converts names, paths and times between the phone's forms and the program's UTF-8 text and Unix
 * seconds. The functions keep no state between calls. Entry names are decoded whole first, and
 * shortening waits until a name goes into a fixed field. Times pass through a UTC instant:
 * LocalInstant turns local clock values into one, and PhoneEpoch uses it to anchor the phone's
 * second count, so results depend on the PC's time zone.
 */
#include "device/services/storage/FileText.h"

#include "device/protocol/FileWire.h"
#include <chrono>
#include <cstring>

#include "device/services/transport/PhoneTransport.h"
#include "platform/core/timezone.h"
#include "platform/core/utf.h"
#include "platform/textmapper/TextMapper.h"

namespace storage {

namespace {

// The bytes of `data` up to its first zero byte (or all `size` of them).
std::string_view UpToZero(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  return std::string_view(text, strnlen(text, size));
}

}  // namespace

std::string WideNameToText(const uint8_t* data, size_t size) {
  return TextMapperWideToString(filewire::WideNameText(data, size));
}

std::string EightBitNameToText(const uint8_t* data, size_t size) { return std::string(UpToZero(data, size)); }

std::string PhoneNameToText(const uint8_t* data, size_t size) {
  std::string_view text = UpToZero(data, size);
  // Room for every character of the name in its longest UTF-8 form.
  std::string out(std::min<size_t>(text.size(), 0xFFFF) * 3 + 1, '\0');
  // Lengths are 16-bit here, so a name beyond 65535 bytes is cut to that instead of wrapping to a
  // small count.
  uint16_t n = TextMapperConvertByMode(kTextMapperPhoneToUtf8, text.data(),
                                       static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF)), out.data(), out.size());
  // Drops the unused part of the worst-case buffer, terminator room included.
  out.resize(n);
  return out;
}

bool NameIntoField(std::string_view name, char* field, size_t size) {
  std::memset(field, 0, size);
  // `size` must be at least 1, as the subtraction is unsigned. With a 128-byte field, a 130-byte
  // name keeps at most 127 bytes, and the zeroed last byte serves as terminator.
  const size_t kept = velmar::Utf8CutPoint(name, std::min(size - 1, kNameMax));
  std::memcpy(field, name.data(), kept);
  return kept == name.size();
}

_MEC_ERROR ConvertForField(const char* text, int fieldKind, std::string& field) {
  size_t length = std::strlen(text);
  // No text longer than this can fit the field in any encoding.
  if (length > 0xFFFF) return MEC_ERROR_FAILURE;
  char converted[256];
  // The check above makes this narrowing lossless.
  _MEC_FIELD_TEXT source{text, static_cast<uint16_t>(length), fieldKind, MEC_LOCATION_PHONE};
  _MEC_PHONE_TEXT output{converted, 0, 0, sizeof converted};
  _MEC_ERROR result = ConvertFieldText(&source, &output);
  if (result != MEC_ERROR_SUCCESS) return result;
  // Takes the reported length instead of looking for a terminator; on failure `field` keeps its
  // old content.
  field.assign(converted, output.uLength);
  return MEC_ERROR_SUCCESS;
}

size_t CountCharacters(std::string_view text) {
  size_t n = 0;
  // Counts every byte except continuation bytes (binary 10xxxxxx): C3 A9 is two bytes but one
  // character.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Independent of the locale: bytes outside A to Z must match exactly, so accented letters differ
  // by case.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

namespace {

// The instant of a local date and clock, in seconds since 1970 UTC.
std::optional<std::chrono::sys_seconds> LocalInstant(const SYSTEMTIME& local) {
  using namespace std::chrono;
  SYSTEMTIME utc{};
  // A null zone means the PC's current one, with the daylight saving rule for the given date.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return std::nullopt;
  return sys_days{year{utc.wYear} / month{utc.wMonth} / day{utc.wDay}} + hours{utc.wHour} + minutes{utc.wMinute} +
         std::chrono::seconds{utc.wSecond};
}

// The phone counts from 1980-01-06 00:00:00 local time.
std::optional<std::chrono::sys_seconds> PhoneEpoch() {
  SYSTEMTIME epoch{};
  epoch.wYear = 1980;
  epoch.wMonth = 1;
  epoch.wDay = 6;
  return LocalInstant(epoch);
}

}  // namespace

std::optional<int64_t> StampToUnixTime(const _MEC_DATE_TIME& stamp) {
  // Only ranges are checked, so a stamp with year, month or day zero gives no time.
  if (stamp.uYear == 0 || stamp.uMonth < 1 || stamp.uMonth > 12 || stamp.uDay < 1 || stamp.uDay > 31) return std::nullopt;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(stamp.uYear);
  local.wMonth = static_cast<WORD>(stamp.uMonth);
  local.wDay = static_cast<WORD>(stamp.uDay);
  local.wHour = static_cast<WORD>(stamp.uHour);
  local.wMinute = static_cast<WORD>(stamp.uMinute);
  local.wSecond = static_cast<WORD>(stamp.uSecond);
  const auto instant = LocalInstant(local);
  if (!instant) return std::nullopt;
  return instant->time_since_epoch().count();
}

uint32_t UnixTimeToPhoneTime(int64_t unixSeconds) {
  const auto epoch = PhoneEpoch();
  if (!epoch) return 0;
  const int64_t t = unixSeconds - epoch->time_since_epoch().count();
  // Clamped, not wrapped: one second before the epoch is -1 and gives 0. Zero also stands for a
  // failed epoch conversion.
  return t < 0 ? 0 : t > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(t);
}

void PhoneTimeToStamp(int64_t seconds, _MEC_DATE_TIME& stamp) {
  using namespace std::chrono;
  // The phone counts from its epoch in local time: find that instant, add
  // the seconds, and read the sum as local time again.
  const auto epoch = PhoneEpoch();
  // On failure the stamp stays untouched, so the caller's earlier values remain.
  if (!epoch) return;
  // In a UTC+1 zone the epoch is 1980-01-05 23:00 UTC; adding 86400 gives 23:00 the next day, read
  // back as 1980-01-07 00:00 local.
  sys_seconds instant = *epoch + std::chrono::seconds{seconds};
  // Rounds down, not toward zero, so the clock part stays non-negative even before 1970.
  sys_days date = floor<days>(instant);
  year_month_day ymd{date};
  hh_mm_ss<std::chrono::seconds> clock{instant - date};
  SYSTEMTIME sum{};
  sum.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
  sum.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
  sum.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
  sum.wHour = static_cast<WORD>(clock.hours().count());
  sum.wMinute = static_cast<WORD>(clock.minutes().count());
  sum.wSecond = static_cast<WORD>(clock.seconds().count());
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &sum, &local)) return;
  stamp.uYear = local.wYear;
  stamp.uMonth = local.wMonth;
  stamp.uDay = local.wDay;
  stamp.uHour = local.wHour;
  stamp.uMinute = local.wMinute;
  stamp.uSecond = local.wSecond;
  stamp.uMillisecond = 0;
}

}  // namespace storage
