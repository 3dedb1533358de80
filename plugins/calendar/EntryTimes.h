#pragma once
// The entry editor's rules for an entry's times, over dates as yyyymmdd and
// times of day as hhmm: where a new entry starts and ends, how the end
// follows a start moved past it, when a save is refused, and how long a
// text may be. Without a window or a clock; the editor applies them.
#include "platform/core/cstring.h"

namespace calendar {

struct EntrySpan {
  int startDate = 0, startTime = 0;  // yyyymmdd, hhmm
  int endDate = 0, endTime = 0;
  bool operator==(const EntrySpan&) const = default;
};

// A new entry on `date` made at the time of day `now`: it starts then and
// ends one hour later, on the next day when that hour passes midnight.
EntrySpan NewEntrySpan(int date, int now);
// The end before the start: on another day, or on the same day earlier.
bool EndBeforeStart(const EntrySpan& span);
// After the start changed: an end before it jumps to the start.
EntrySpan EndFollowsStart(EntrySpan span);
// The day after a yyyymmdd date.
int NextDay(int date);

// Subject, place and remark hold at most this many characters.
inline constexpr int kEntryTextLimit = 1000;
CString LimitEntryText(const CString& text);

}  // namespace calendar
