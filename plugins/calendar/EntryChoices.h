#pragma once
// The entry editor's repeat and alarm choices: which repeat kinds its list
// offers for a start date and their texts, and how a place in the repeat
// or an alarm list maps to the numbers an entry stores (RepeatType,
// AlarmType1..5). Without a window; the editor fills its lists from these.
#include <vector>

#include "platform/core/cstring.h"

class CResManager;

namespace calendar {

// 0 Sunday .. 6 Saturday.
int WeekdayNumber(int year, int month, int day);

// The repeat kinds (0 none, 1 daily, 2 working days, 3 weekly, 4 monthly on
// the weekday of the week, 5 monthly on the day, 6 yearly) the list holds
// for a start date (yyyymmdd), in list order: working days only for a start
// from Monday to Friday.
std::vector<int> RepeatKinds(int startDate);
// The kind at a place of that list and the reverse; -1 for none (a place
// out of the list, a kind it does not hold).
int RepeatKindAt(const std::vector<int>& kinds, int place);
int RepeatPlaceOf(const std::vector<int>& kinds, int kind);
// The texts of the list's items, in the same order, from the language file.
std::vector<CString> RepeatTexts(const CResManager& texts, int startDate);
// RepeatType saved for the selected place: with nothing selected, a new
// entry repeats not at all and a changed one keeps the kind it had.
int SavedRepeatType(const std::vector<int>& kinds, int place, bool changing, int previousKind);

// The alarm lists: with the one-minute flag (newer phones) 15 lead times
// from one minute, else 14 from five minutes. Type = place + 1 or + 2.
int AlarmItemCount(bool oneMinute);
int AlarmTypeAt(int place, bool oneMinute);
// The place of a stored type; type 0 (no alarm) shows ten minutes; -1 when
// the list has no such item (one minute without the flag).
int AlarmPlaceOf(int type, bool oneMinute);
std::vector<CString> AlarmTexts(const CResManager& texts, bool oneMinute);

}  // namespace calendar
