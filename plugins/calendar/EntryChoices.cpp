/*
 * The start date decides both the repeat kinds and their texts: its weekday is computed, a weekend
 * start loses the working-days kind, and the texts are built by walking that same kind list, so a
 * place means the same in both. Alarm lists need no such list, as place and stored type differ by
 * an offset that depends on the one-minute flag. Nothing is remembered between calls, so a place
 * must be looked up in the kinds made for the date whose texts are shown.
 */
#include "plugins/calendar/EntryChoices.h"

#include "ui/toolkit/ResManager.h"

namespace calendar {

namespace {

constexpr int kKindWorkingDays = 2;
constexpr int kTenMinutes = 3;

// Indexed by the result of WeekdayNumber, so Sunday has to stay first.
const char16_t* const kWeekdayKeys[] = {u"CAL_REPEATTYPE_WEEK_SUN", u"CAL_REPEATTYPE_WEEK_MON", u"CAL_REPEATTYPE_WEEK_TUE",
                                        u"CAL_REPEATTYPE_WEEK_WED", u"CAL_REPEATTYPE_WEEK_THU", u"CAL_REPEATTYPE_WEEK_FRI",
                                        u"CAL_REPEATTYPE_WEEK_SAT"};
const char16_t* const kWeekOfMonthKeys[] = {u"CAL_REPEATTYPE_MONTHWEEK_NUM1", u"CAL_REPEATTYPE_MONTHWEEK_NUM2",
                                            u"CAL_REPEATTYPE_MONTHWEEK_NUM3", u"CAL_REPEATTYPE_MONTHWEEK_NUM4",
                                            u"CAL_REPEATTYPE_MONTHWEEK_NUM5"};
const char16_t* const kMonthKeys[] = {
    u"CAL_REPEATTYPE_YEAR_MONTH_NUM1", u"CAL_REPEATTYPE_YEAR_MONTH_NUM2",  u"CAL_REPEATTYPE_YEAR_MONTH_NUM3",
    u"CAL_REPEATTYPE_YEAR_MONTH_NUM4", u"CAL_REPEATTYPE_YEAR_MONTH_NUM5",  u"CAL_REPEATTYPE_YEAR_MONTH_NUM6",
    u"CAL_REPEATTYPE_YEAR_MONTH_NUM7", u"CAL_REPEATTYPE_YEAR_MONTH_NUM8",  u"CAL_REPEATTYPE_YEAR_MONTH_NUM9",
    u"CAL_REPEATTYPE_YEAR_MONTH_NUM10", u"CAL_REPEATTYPE_YEAR_MONTH_NUM11", u"CAL_REPEATTYPE_YEAR_MONTH_NUM12"};
// The text of alarm type n stands at n - 1; reordering would relabel stored alarms.
const char16_t* const kAlarmKeys[] = {
    u"CAL_ALARMTYPE_ONEMIN",      u"CAL_ALARMTYPE_FIVEMIN",       u"CAL_ALARMTYPE_TENMIN",
    u"CAL_ALARMTYPE_FIFTEENMIN",  u"CAL_ALARMTYPE_TWENTYMIN",     u"CAL_ALARMTYPE_TWENTYFIVEMIN",
    u"CAL_ALARMTYPE_THIRTYMIN",   u"CAL_ALARMTYPE_FORTYFIVEMIN",  u"CAL_ALARMTYPE_ONEHOUR",
    u"CAL_ALARMTYPE_TWOHOUR",     u"CAL_ALARMTYPE_THREEHOUR",     u"CAL_ALARMTYPE_TWELVEHOUR",
    u"CAL_ALARMTYPE_TWENTYFOURHOUR", u"CAL_ALARMTYPE_TWODAY",     u"CAL_ALARMTYPE_ONEWEEK"};

int FirstAlarmType(bool oneMinute) { return oneMinute ? 1 : 2; }

}  // namespace

// Zeller's congruence, shifted by one so that Sunday is 0. For 1 March 2000, c is 20 and k is 0: 0
// + 0 + 5 - 40 + 10 + 1 - 1 = -25, raised to 3, a Wednesday.
int WeekdayNumber(int year, int month, int day) {
  int y = year, m = month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (m == 1 || m == 2) {
    m += 12;
    y -= 1;
  }
  const int c = y / 100, k = y % 100;
  // The century term can make the sum negative, and % would keep the sign and give an index below
  // the weekday table.
  int w = k + k / 4 + c / 4 - 2 * c + 13 * (m + 1) / 5 + day - 1;
  while (w < 0) w += 7;
  return w % 7;
}

std::vector<int> RepeatKinds(int startDate) {
  const int weekday = WeekdayNumber(startDate / 10000, startDate / 100 % 100, startDate % 100);
  // Whether the start falls on a weekend is a question of the day, not of
  // how the language file spells the day's name.
  const bool weekend = weekday == 0 || weekday == 6;
  std::vector<int> kinds;
  for (int kind = 0; kind <= 6; ++kind)
    if (kind != kKindWorkingDays || !weekend) kinds.push_back(kind);
  return kinds;
}

int RepeatKindAt(const std::vector<int>& kinds, int place) {
  return place >= 0 && place < static_cast<int>(kinds.size()) ? kinds[static_cast<size_t>(place)] : -1;
}

int RepeatPlaceOf(const std::vector<int>& kinds, int kind) {
  for (size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i] == kind) return static_cast<int>(i);
  return -1;
}

std::vector<CString> RepeatTexts(const CResManager& texts, int startDate) {
  const int y = startDate / 10000, m = startDate / 100 % 100, d = startDate % 100;
  const CString weekday = texts.GetString(kWeekdayKeys[WeekdayNumber(y, m, d)]);
  // Days 1 to 7 give the first key, 29 to 31 the fifth. A day or month out of range falls back to
  // the first key instead of reading past the table.
  const CString weekOfMonth = texts.GetString(kWeekOfMonthKeys[d >= 1 && d <= 31 ? (d - 1) / 7 : 0]);
  const CString month = texts.GetString(kMonthKeys[m >= 1 && m <= 12 ? m - 1 : 0]);
  std::vector<CString> out;
  for (int kind : RepeatKinds(startDate)) {
    CString text;
    switch (kind) {
      case 0: text = texts.GetString(u"CAL_REPEATTYPE_NO"); break;
      case 1: text = texts.GetString(u"CAL_REPEATTYPE_DAY"); break;
      case 2: text = texts.GetString(u"CAL_REPEATTYPE_WORKDAY"); break;
      case 3: text = texts.GetString(u"CAL_REPEATTYPE_WEEK") + weekday; break;
      case 4: text = texts.GetString(u"CAL_REPEATTYPE_MONTHWEEK") + weekOfMonth + weekday; break;
      // The language file's text is the format string here and takes the day number.
      case 5: text.Format(texts.GetString(u"CAL_REPEATTYPE_MONTH").GetString(), d); break;
      default: {
        CString day;
        day.Format(texts.GetString(u"CAL_REPEATTYPE_YEAR2").GetString(), d);
        text = texts.GetString(u"CAL_REPEATTYPE_YEAR1") + month + day;
        break;
      }
    }
    out.push_back(text);
  }
  return out;
}

int SavedRepeatType(const std::vector<int>& kinds, int place, bool changing, int previousKind) {
  const int kind = RepeatKindAt(kinds, place);
  if (kind >= 0) return kind;
  // A kind outside 0..6 would be dropped or misread by the exports later.
  return changing && previousKind >= 0 && previousKind <= 6 ? previousKind : 0;
}

int AlarmItemCount(bool oneMinute) { return 16 - FirstAlarmType(oneMinute); }

int AlarmTypeAt(int place, bool oneMinute) { return place + FirstAlarmType(oneMinute); }

// Type 3 is place 2 with the one-minute flag and place 1 without it. Type 1 without the flag comes
// to -1, and types above 15 also give -1.
int AlarmPlaceOf(int type, bool oneMinute) {
  if (type == 0) type = kTenMinutes;
  const int place = type - FirstAlarmType(oneMinute);
  return place >= 0 && place < AlarmItemCount(oneMinute) ? place : -1;
}

std::vector<CString> AlarmTexts(const CResManager& texts, bool oneMinute) {
  std::vector<CString> out;
  for (int type = FirstAlarmType(oneMinute); type <= 15; ++type) out.push_back(texts.GetString(kAlarmKeys[type - 1]));
  return out;
}

}  // namespace calendar
