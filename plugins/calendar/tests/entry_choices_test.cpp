// The entry editor's repeat and alarm choices (against the real language files) and its time rules.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "plugins/calendar/EntryChoices.h"
#include "plugins/calendar/EntryTimes.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/ResManager.h"

using namespace calendar;

namespace {
std::vector<std::string> U8(const std::vector<CString>& texts) {
  std::vector<std::string> out;
  for (const CString& t : texts) out.push_back(velmar::Utf16ToUtf8(t.GetString()));
  return out;
}
}  // namespace

TEST(EntryChoices, TheWeekdayOfEveryDayFrom1970To2100) {
  using namespace std::chrono;
  for (sys_days day = sys_days{year{1970} / January / 1}; day <= sys_days{year{2100} / December / 31}; day += days{1}) {
    const year_month_day ymd{day};
    const int got = WeekdayNumber(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
    ASSERT_EQ(got, int(weekday{day}.c_encoding())) << int(ymd.year()) << "-" << unsigned(ymd.month()) << "-"
                                                   << unsigned(ymd.day());
  }
  EXPECT_EQ(WeekdayNumber(2000, 3, 1), 3);
}

TEST(EntryChoices, TheRepeatListFollowsTheStartDate) {
  struct {
    int start;
    size_t items;
    int weeklyPlace;    // where kind 3 (weekly) stands
    int workdayPlace;   // where kind 2 stands, -1 when the list lacks it
  } cases[] = {
      {20240302, 6, 2, -1},  // a Saturday: no working-day item
      {20120304, 6, 2, -1},  // a Sunday
      {20120305, 7, 3, 2},   // a Monday
      {20120309, 7, 3, 2},   // a Friday
  };
  for (const auto& c : cases) {
    const std::vector<int> kinds = RepeatKinds(c.start);
    EXPECT_EQ(kinds.size(), c.items) << c.start;
    EXPECT_EQ(RepeatPlaceOf(kinds, 3), c.weeklyPlace) << c.start;
    EXPECT_EQ(RepeatKindAt(kinds, c.weeklyPlace), 3) << c.start;
    EXPECT_EQ(RepeatPlaceOf(kinds, 2), c.workdayPlace) << c.start;
    EXPECT_EQ(RepeatKindAt(kinds, static_cast<int>(c.items)), -1);
    EXPECT_EQ(RepeatPlaceOf(kinds, 7), -1);
  }

  // Nothing chosen: a new entry does not repeat, a changed one keeps its
  // kind; never a kind outside 0..6.
  const std::vector<int> saturday = RepeatKinds(20240302);
  struct {
    int place;
    bool changing;
    int previous, saved;
  } saves[] = {{2, false, 0, 3}, {-1, false, 4, 0}, {-1, true, 4, 4}, {-1, true, 2, 2}, {-1, true, -1, 0}, {-1, true, 9, 0}};
  for (const auto& s : saves)
    EXPECT_EQ(SavedRepeatType(saturday, s.place, s.changing, s.previous), s.saved) << s.place << " " << s.previous;
}

TEST(EntryChoices, RepeatTextsFromTheLanguageFile) {
  velmar::test::ProgramFolder program({"App.Config.ini", "Resource/Language/English.ini"});
  CResManager texts;
  EXPECT_EQ(U8(RepeatTexts(texts, 20120305)),
            (std::vector<std::string>{"No repeat", "Every day", "Every working day (Monday to Friday)",
                                      "Every week on Monday", "Every month on the first Monday", "Every month on day 5",
                                      "Every year on March 5"}));
  // The 29th to the 31st are in the fifth week of their month; a Saturday has no working days.
  EXPECT_EQ(U8(RepeatTexts(texts, 20120331)),
            (std::vector<std::string>{"No repeat", "Every day", "Every week on Saturday",
                                      "Every month on the fifth Saturday", "Every month on day 31",
                                      "Every year on March 31"}));
  // A translation whose directive wants a text reads no wrong argument.
  const CString file(velmar::Utf8ToUtf16(program.File("Resource/Language/English.ini")).c_str());
  WritePrivateProfileStringW(u"StringTable", u"CAL_REPEATTYPE_MONTH", u"Monthly: %s", file);
  const std::string monthly = U8(RepeatTexts(texts, 20120305))[5];
  EXPECT_EQ(monthly.rfind("Monthly: ", 0), 0u) << monthly;
  EXPECT_NE(monthly.find('5'), std::string::npos) << monthly;
}

TEST(EntryChoices, AlarmPlacesAndTypes) {
  EXPECT_EQ(AlarmItemCount(false), 14);
  EXPECT_EQ(AlarmItemCount(true), 15);
  struct {
    bool oneMinute;
    int type, place;
  } places[] = {
      {false, 3, 1}, {true, 3, 2},    // ten minutes
      {false, 0, 1}, {true, 0, 2},    // no alarm shows ten minutes
      {true, 15, 14}, {false, 15, 13},
      {true, 1, 0}, {false, 1, -1},   // one minute only with the flag
      {false, 16, -1},
  };
  for (const auto& p : places) EXPECT_EQ(AlarmPlaceOf(p.type, p.oneMinute), p.place) << p.type << " " << p.oneMinute;
  struct {
    bool oneMinute;
    int place, type;
  } types[] = {{false, 0, 2}, {true, 0, 1}, {false, 1, 3}, {true, 14, 15}, {false, -1, 1}};
  for (const auto& t : types) EXPECT_EQ(AlarmTypeAt(t.place, t.oneMinute), t.type) << t.place << " " << t.oneMinute;

  velmar::test::ProgramFolder program({"App.Config.ini", "Resource/Language/English.ini"});
  CResManager texts;
  const std::vector<std::string> withFlag = U8(AlarmTexts(texts, true)), without = U8(AlarmTexts(texts, false));
  ASSERT_EQ(withFlag.size(), 15u);
  ASSERT_EQ(without.size(), 14u);
  EXPECT_EQ(withFlag[0], "1 minute before");
  EXPECT_EQ(without[0], "5 minutes before");
  EXPECT_EQ(without[AlarmPlaceOf(0, false)], "10 minutes before");
  EXPECT_EQ(withFlag.back(), "1 week before");
}

TEST(EntryTimes, ANewEntryLastsAnHourAndTheEndFollowsTheStart) {
  struct {
    int date, now;
    EntrySpan span;
  } news[] = {
      {20120305, 1000, {20120305, 1000, 20120305, 1100}},
      {20120305, 2330, {20120305, 2330, 20120306, 30}},   // past midnight: the next day
      {20121231, 2300, {20121231, 2300, 20130101, 0}},
      {20120228, 2359, {20120228, 2359, 20120229, 59}},  // a leap year
  };
  for (const auto& n : news) EXPECT_EQ(NewEntrySpan(n.date, n.now), n.span) << n.date << " " << n.now;

  struct {
    EntrySpan span;
    bool before;
    EntrySpan followed;
  } moves[] = {
      {{20120306, 1000, 20120305, 1100}, true, {20120306, 1000, 20120306, 1000}},  // start moved past the end's day
      {{20120305, 1000, 20120305, 900}, true, {20120305, 1000, 20120305, 1000}},   // same day, end earlier
      {{20120305, 1000, 20120305, 1000}, false, {20120305, 1000, 20120305, 1000}},
      {{20120305, 2330, 20120306, 30}, false, {20120305, 2330, 20120306, 30}},     // a later day at an earlier hour
  };
  for (const auto& m : moves) {
    EXPECT_EQ(EndBeforeStart(m.span), m.before) << m.span.startDate << " " << m.span.startTime;
    EXPECT_EQ(EndFollowsStart(m.span), m.followed) << m.span.startDate << " " << m.span.startTime;
  }

  const CString long1001(std::u16string(1001, u'x').c_str());
  EXPECT_EQ(LimitEntryText(long1001).GetLength(), kEntryTextLimit);
  EXPECT_EQ(LimitEntryText(CString(u"Dentist")), CString(u"Dentist"));
  // A character of two units across the limit goes whole, not half.
  const CString across((std::u16string(999, u'x') + u"\U0001F600").c_str());
  EXPECT_EQ(LimitEntryText(across), CString(std::u16string(999, u'x').c_str()));
}
