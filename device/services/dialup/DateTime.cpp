/*
 * Converts between UTC seconds, local calendar fields and day counts. The two calendar functions
 * work in 400-year cycles whose years begin on 1 March, so that a leap day is the last day of its
 * year. Both constructors settle time_ first and then call Break, which derives the other fields
 * from it through the PC's time zone. Comparisons use time_ alone, while the text comes from the
 * derived fields.
 */
#include "device/services/dialup/DateTime.h"

#include <cstdio>

#include "platform/core/timezone.h"

namespace Datetime {

// A month out of range moves the year first: month 14 of 2010 becomes February 2011, month 0
// becomes December 2009. The day is added last as a plain offset, so it may be zero, negative or
// past the month's end.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Months carry into years first; the day then counts from the 1st.
  y += (m - 1) >= 0 ? (m - 1) / 12 : -((12 - m) / 12);
  m = ((m - 1) % 12 + 12) % 12 + 1;
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days from 1 March to the first of the month; April gives (153 * 1 + 2) / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (d - 1);
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take the leap days out before the division by 365. On a cycle's last day,
  // 146096, they keep the year at 399, where it would otherwise reach 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

namespace {

// Rounds down where C++ rounds towards zero: second -1 belongs to day -1 at 23:59:59, not to day 0
// with a negative rest.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

SYSTEMTIME FromSeconds(int64_t t) {
  int64_t days = FloorDiv(t, 86400), rest = t - days * 86400;
  int y, m, d;
  CivilFromDays(days, y, m, d);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(rest / 3600);
  st.wMinute = static_cast<WORD>(rest % 3600 / 60);
  st.wSecond = static_cast<WORD>(rest % 60);
  return st;
}

int64_t ToSeconds(const SYSTEMTIME& st) {
  return DaysFromCivil(st.wYear, st.wMonth, st.wDay) * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
}

}  // namespace

DateTime::DateTime(int64_t timeValue) : time_(timeValue) { Break(); }

DateTime::DateTime(int year, int month, int day) {
  int y, m, d;
  CivilFromDays(DaysFromCivil(year, month, day), y, m, d);
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(y);
  local.wMonth = static_cast<WORD>(m);
  local.wDay = static_cast<WORD>(d);
  SYSTEMTIME utc{};
  // The conversion needs a real calendar date, hence the carrying over above. If it fails, the
  // local time is taken as UTC.
  time_ = TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ? ToSeconds(utc) : ToSeconds(local);
  Break();
}

void DateTime::Break() {
  SYSTEMTIME utc = FromSeconds(time_), local{};
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  year_ = local.wYear;
  month_ = local.wMonth;
  day_ = local.wDay;
  hour_ = local.wHour;
  minute_ = local.wMinute;
  second_ = local.wSecond;
  const int64_t days = DaysFromCivil(year_, month_, day_);
  // Day 0 was a Thursday, hence the 4; the second modulo keeps days before 1970 within 0 to 6.
  dayOfWeek_ = static_cast<int>(((days + 4) % 7 + 7) % 7);
  dayOfYear_ = static_cast<int>(days - DaysFromCivil(year_, 1, 1));
}

bool DateTime::Equals(const Object& other) const {
  auto* o = dynamic_cast<const DateTime*>(&other);
  return o && o->time_ == time_;
}

int DateTime::CompareTo(const Object& other) const {
  auto* o = dynamic_cast<const DateTime*>(&other);
  if (!o || o->time_ == time_) return 0;
  return time_ > o->time_ ? 1 : -1;
}

std::string DateTime::ToString() const { return Format("%Y-%m-%d %H:%M:%S"); }

std::string DateTime::Format(const std::string& format) const {
  std::string out;
  char buf[16];
  for (size_t i = 0; i < format.size() && out.size() < 255; ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    switch (format[++i]) {
      case 'Y': std::snprintf(buf, sizeof buf, "%04d", year_); break;
      case 'y': std::snprintf(buf, sizeof buf, "%02d", year_ % 100); break;
      case 'm': std::snprintf(buf, sizeof buf, "%02d", month_); break;
      case 'd': std::snprintf(buf, sizeof buf, "%02d", day_); break;
      case 'H': std::snprintf(buf, sizeof buf, "%02d", hour_); break;
      case 'M': std::snprintf(buf, sizeof buf, "%02d", minute_); break;
      case 'S': std::snprintf(buf, sizeof buf, "%02d", second_); break;
      case 'j': std::snprintf(buf, sizeof buf, "%03d", dayOfYear_ + 1); break;
      case 'w': std::snprintf(buf, sizeof buf, "%d", dayOfWeek_); break;
      case '%': std::snprintf(buf, sizeof buf, "%%"); break;
      default: std::snprintf(buf, sizeof buf, "%%%c", format[i]); break;
    }
    out += buf;
  }
  // The loop tests the length only before each step, so the last directive can run past 255.
  return out.substr(0, 255);
}

}  // namespace Datetime
