#include "platform/core/timezone.h"

#include <ctime>

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsValid(const SYSTEMTIME& t) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.wYear < 1 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12) return false;
  int days = kDays[t.wMonth - 1] + (t.wMonth == 2 && IsLeapYear(t.wYear) ? 1 : 0);
  return t.wDay >= 1 && t.wDay <= days && t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59;
}

// The fields read as a UTC instant (no zone involved).
time_t AsUtcInstant(const SYSTEMTIME& t) {
  std::tm fields{};
  fields.tm_year = t.wYear - 1900;
  fields.tm_mon = t.wMonth - 1;
  fields.tm_mday = t.wDay;
  fields.tm_hour = t.wHour;
  fields.tm_min = t.wMinute;
  fields.tm_sec = t.wSecond;
  return timegm(&fields);
}

void FromFields(const std::tm& fields, WORD milliseconds, SYSTEMTIME& out) {
  out.wYear = static_cast<WORD>(fields.tm_year + 1900);
  out.wMonth = static_cast<WORD>(fields.tm_mon + 1);
  out.wDayOfWeek = static_cast<WORD>(fields.tm_wday);
  out.wDay = static_cast<WORD>(fields.tm_mday);
  out.wHour = static_cast<WORD>(fields.tm_hour);
  out.wMinute = static_cast<WORD>(fields.tm_min);
  out.wSecond = static_cast<WORD>(fields.tm_sec);
  out.wMilliseconds = milliseconds;
}

// Seconds east of UTC in force at `instant`.
long OffsetAt(time_t instant) {
  std::tm fields{};
  if (!localtime_r(&instant, &fields)) return 0;
  return fields.tm_gmtoff;
}

}  // namespace

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc, SYSTEMTIME* local) {
  if (zone || !utc || !local || !IsValid(*utc)) return FALSE;
  tzset();  // the zone may have changed since the last call
  time_t instant = AsUtcInstant(*utc);
  std::tm fields{};
  if (!localtime_r(&instant, &fields)) return FALSE;
  FromFields(fields, utc->wMilliseconds, *local);
  return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local, SYSTEMTIME* utc) {
  if (zone || !local || !utc || !IsValid(*local)) return FALSE;
  tzset();
  const time_t clock = AsUtcInstant(*local);
  // Offsets a day either side: a clock time lies at most next to one change.
  // An offset fits when the instant it gives shows that same offset.
  const long before = OffsetAt(clock - 86400);
  const long after = OffsetAt(clock + 86400);
  long offset = before;  // also for a skipped clock time
  if (OffsetAt(clock - before) != before && OffsetAt(clock - after) == after) offset = after;
  time_t instant = clock - offset;
  std::tm fields{};
  if (!gmtime_r(&instant, &fields)) return FALSE;
  FromFields(fields, local->wMilliseconds, *utc);
  return TRUE;
}
