/*
 * Does its date and time arithmetic on plain yyyymmdd and hhmm numbers, which compare in time
 * order as they stand.
 */
#include "plugins/calendar/EntryTimes.h"

#include <chrono>

namespace calendar {

// Calendar arithmetic carries over month and year ends: 20241231 gives 20250101.
int NextDay(int date) {
  using namespace std::chrono;
  const year_month_day day{sys_days{year{date / 10000} / month{unsigned(date / 100 % 100)} / unsigned(date % 100)} +
                           days{1}};
  return int(day.year()) * 10000 + int(unsigned(day.month())) * 100 + int(unsigned(day.day()));
}

EntrySpan NewEntrySpan(int date, int now) {
  EntrySpan span{date, now, date, now};
  // Counted in minutes because hhmm does not carry at 60: 2330 becomes 1470, less 1440 is 30, so
  // the end is 0030 on the next day.
  int minutes = now / 100 * 60 + now % 100 + 60;
  if (minutes >= 24 * 60) {
    minutes -= 24 * 60;
    span.endDate = NextDay(date);
  }
  span.endTime = minutes / 60 * 100 + minutes % 60;
  return span;
}

bool EndBeforeStart(const EntrySpan& span) {
  return span.endDate < span.startDate || (span.endDate == span.startDate && span.endTime < span.startTime);
}

EntrySpan EndFollowsStart(EntrySpan span) {
  if (EndBeforeStart(span)) {
    span.endDate = span.startDate;
    span.endTime = span.startTime;
  }
  return span;
}

CString LimitEntryText(const CString& text) {
  if (text.GetLength() <= kEntryTextLimit) return text;
  // Half of a character of two units would be no character at all.
  const char16_t last = text[kEntryTextLimit - 1];
  return text.Left(last >= 0xD800 && last <= 0xDBFF ? kEntryTextLimit - 1 : kEntryTextLimit);
}

}  // namespace calendar
