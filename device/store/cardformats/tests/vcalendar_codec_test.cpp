// The vCalendar writer and reader: lines written, times in UTC and back,
// repeat rules, entry kinds, quoted-printable texts and what the reader skips.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "device/types/CardFormats.h"
#include "device/store/cardformats/CardStrings.h"
#include "device/store/cardformats/tests/vcalendar_test_util.h"

namespace {

using caltest::Decode;
using caltest::Encode;
using caltest::Field;
using caltest::ScopedTimeZone;
using caltest::SetField;
using caltest::TempDir;
using caltest::Wide;

// Eight hours east of UTC, no daylight saving time.
constexpr const char* kUtcPlus8 = "XST-8";

// Dates are decimal year, month and day, times are hours times 100 plus minutes, so 930 is 09:30.
// What is not set stays zero, which makes the entry an appointment without repeat; tests that need
// more than one day overwrite EndDate.
_MEC_CALENDAR Appointment(int32_t date, uint16_t start, uint16_t end) {
  _MEC_CALENDAR e{};
  e.StartDate = date;
  e.EndDate = date;
  e.StartTime = start;
  e.EndTime = end;
  return e;
}

// getline cuts at LF and leaves the CR, which is checked and then removed. A test that goes
// through here therefore checks the CR LF line ends as well.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "line without CR LF: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Gives the first line that starts with the prefix, or "" if there is none, so comparing with ""
// states that a property was not written.
std::string Line(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

// The body must bring its own line ends, or END:VCALENDAR would be joined to its last line. It may
// leave out BEGIN:VEVENT, since the reader takes properties outside an event too.
std::string Calendar(const std::string& body) { return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n" + body + "END:VCALENDAR\r\n"; }

TEST(VcalendarWriter, AppointmentIsWrittenInUtcAndReadBackInLocalTime) {
  // POSIX zone strings count hours west of UTC as positive, so "XST-8" lies east: 09:30 local time
  // is written as 01:30Z.
  ScopedTimeZone zone(kUtcPlus8);
  TempDir dir;
  _MEC_CALENDAR e = Appointment(20110315, 930, 1000);
  // The index goes out as the UID but is not read back. AllDay and Location do not reach the file,
  // so the three show which values a round trip loses.
  e.CalendarIndex = 7;
  e.RepeatType = 3;
  e.AllDay = 1;
  e.Location = MEC_LOCATION_PC;
  SetField(e.Subject, u"R\u00e9union");
  SetField(e.Local, u"Room 4");
  SetField(e.Description, u"Agenda");
  _MEC_CALENDAR before = e;

  EXPECT_EQ(Encode(e, dir),
            "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nUID:7\r\n"
            "DTSTART:20110315T013000Z\r\nDTEND:20110315T020000Z\r\nCLASS:PRIVATE\r\n"
            "LOCATION;CHARSET=UTF-8:Room 4\r\nDESCRIPTION;CHARSET=UTF-8:Agenda\r\n"
            "SUMMARY;CHARSET=UTF-8:R\xC3\xA9union\r\nRRULE:W1 #0\r\nX-EPOCAGENDAENTRYTYPE:APPOINTMENT\r\n"
            "PRIORITY:0\r\nSTATUS:NEEDS ACTION\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n");
  EXPECT_EQ(std::memcmp(&before, &e, sizeof e), 0) << "the writer changed the caller's entry";

  _MEC_CALENDAR r;
  // Filled with a pattern so that a field the reader forgets to clear does not pass as zero by
  // chance.
  std::memset(&r, 0x5A, sizeof r);
  ASSERT_EQ(DecodeCalendarFromvCalendarFile(Wide(dir.File("entry.vcs")).c_str(), &r), 0);
  EXPECT_EQ(r.StartDate, 20110315);
  EXPECT_EQ(r.EndDate, 20110315);
  EXPECT_EQ(r.StartTime, 930);
  EXPECT_EQ(r.EndTime, 1000);
  EXPECT_EQ(Field(r.Subject), u"R\u00e9union");
  EXPECT_EQ(Field(r.Local), u"Room 4");
  EXPECT_EQ(Field(r.Description), u"Agenda");
  EXPECT_EQ(r.RepeatType, 3);
  // Nothing else is carried by the file: the rest of the record is zero.
  for (auto v : {r.CalendarIndex, static_cast<uint32_t>(r.nSaveMode), static_cast<uint32_t>(r.Location),
                 static_cast<uint32_t>(r.AllDay), static_cast<uint32_t>(r.AlarmNum),
                 static_cast<uint32_t>(r.AlarmType1), static_cast<uint32_t>(r.nEntryKind)})
    EXPECT_EQ(v, 0u);
}

TEST(VcalendarWriter, UtcDateFollowsTheCalendarBackwards) {
  ScopedTimeZone zone(kUtcPlus8);
  TempDir dir;
  struct Case {
    int32_t date;
    // 07:59 less eight hours is 23:59 of the day before, while 08:00 gives exactly midnight and
    // stays on its day. 01:00 on 1 March goes back to 17:00 on the last day of February, the 29th
    // in 2012 and the 28th in 2011.
    uint16_t time;
    const char* start;
  } cases[] = {
      {20120301, 100, "DTSTART:20120229T170000Z"},  // leap year
      {20110301, 100, "DTSTART:20110228T170000Z"},
      {20110101, 759, "DTSTART:20101231T235900Z"},  // the year goes back too
      {20110101, 800, "DTSTART:20110101T000000Z"},
  };
  for (const Case& c : cases) {
    auto lines = Lines(Encode(Appointment(c.date, c.time, c.time), dir));
    EXPECT_EQ(Line(lines, "DTSTART"), c.start);
    _MEC_CALENDAR r{};
    ASSERT_EQ(DecodeCalendarFromvCalendarFile(Wide(dir.File("entry.vcs")).c_str(), &r), 0);
    EXPECT_EQ(r.StartDate, c.date) << c.start;
    EXPECT_EQ(r.StartTime, c.time) << c.start;
  }
}

TEST(VcalendarWriter, EachKindOfEntryComesBackAsItsKindWithItsDatesAndTimes) {
  ScopedTimeZone zone(kUtcPlus8);
  TempDir dir;
  struct Case {
    int32_t kind;
    const char* kindLine;
    const char* start;
    const char* end;
    // Kinds 1 and 2 lose their clock times, because their lines carry T000000. The missing Z
    // matters: taken as local time and turned into UTC, midnight at UTC+8 would be 16:00 of the
    // previous day, and the date would move.
    uint16_t startTime, endTime;  // read back
  } cases[] = {
      {0, "X-EPOCAGENDAENTRYTYPE:APPOINTMENT", "DTSTART:20110315T013000Z", "DTEND:20110316T020000Z", 930, 1000},
      // Events and anniversaries keep their dates without a time.
      {1, "X-EPOCAGENDAENTRYTYPE:EVENT", "DTSTART:20110315T000000", "DTEND:20110316T000000", 0, 0},
      {2, "X-EPOCAGENDAENTRYTYPE:ANNIVERSARY", "DTSTART:20110315T000000", "DTEND:20110316T000000", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    _MEC_CALENDAR e = Appointment(20110315, 930, 1000);
    // Different start and end dates let a mix-up of the two show.
    e.EndDate = 20110316;
    e.nEntryKind = c.kind;
    auto lines = Lines(Encode(e, dir));
    EXPECT_EQ(Line(lines, "DTSTART"), c.start);
    EXPECT_EQ(Line(lines, "DTEND"), c.end);
    EXPECT_EQ(Line(lines, "X-"), c.kindLine);
    _MEC_CALENDAR r{};
    ASSERT_EQ(DecodeCalendarFromvCalendarFile(Wide(dir.File("entry.vcs")).c_str(), &r), 0);
    EXPECT_EQ(r.nEntryKind, c.kind);
    EXPECT_EQ(r.StartDate, 20110315);
    EXPECT_EQ(r.EndDate, 20110316);
    EXPECT_EQ(r.StartTime, c.startTime);
    EXPECT_EQ(r.EndTime, c.endTime);
    // The phone's records carry the same text.
    _MEC_CALENDAR fromText{};
    // Repeats the round trip through strings, without a file, to show that the kind survives there
    // too.
    ASSERT_EQ(DecodeCalendarFromvCalendarText(EncodeCalendarTovCalendarText(e), &fromText), 0);
    EXPECT_EQ(fromText.nEntryKind, c.kind);
  }
}

TEST(VcalendarWriter, OnlyTextsThatHoldSomethingAreWritten) {
  TempDir dir;
  // No time zone is set, so the two time lines depend on the machine. The expected list takes them
  // from the output itself and checks just their place; a missing one would come back as "" and
  // break the comparison. LOCATION, DESCRIPTION, SUMMARY and RRULE must be absent.
  auto lines = Lines(Encode(Appointment(20110315, 0, 0), dir));
  EXPECT_EQ(lines, (std::vector<std::string>{"BEGIN:VCALENDAR", "VERSION:1.0", "BEGIN:VEVENT", "UID:0",
                                             Line(lines, "DTSTART"), Line(lines, "DTEND"), "CLASS:PRIVATE",
                                             "X-EPOCAGENDAENTRYTYPE:APPOINTMENT", "PRIORITY:0",
                                             "STATUS:NEEDS ACTION", "END:VEVENT", "END:VCALENDAR"}));
}

TEST(VcalendarRepeatRule, FilesTakeTheStandardRuleAndThePhoneItsDialect) {
  TempDir dir;
  // 2011-03-15 is the third Tuesday of March.
  struct Written {
    // The file form ends in "#0", meaning without end. Day 15 gives (15 - 1) / 7 + 1 = 3, hence
    // "3+ TU" for type 4.
    const char* file;
    // The phone's form is one word and leaves the days to be understood, so "D2" stands for Monday
    // to Friday and not for every second day.
    const char* phone;
  } written[] = {{nullptr, nullptr},   {"D1 #0", "D1"},  {"W1 MO TU WE TH FR #0", "D2"}, {"W1 #0", "W1"},
                 {"MP1 3+ TU #0", "MD2"}, {"MD1 #0", "MD1"}, {"YM1 #0", "YM1"},             {nullptr, nullptr}};
  for (int32_t type = 0; type <= 7; ++type) {
    SCOPED_TRACE(type);
    _MEC_CALENDAR e = Appointment(20110315, 930, 1000);
    e.RepeatType = type;
    const std::string file = Encode(e, dir), phone = EncodeCalendarTovCalendarText(e);
    EXPECT_EQ(Line(Lines(file), "RRULE"), written[type].file ? std::string("RRULE:") + written[type].file : "");
    EXPECT_EQ(Line(Lines(phone), "RRULE"), written[type].phone ? std::string("RRULE:") + written[type].phone : "");
    // Both come back as the kind they were.
    for (const std::string& text : {file, phone}) {
      _MEC_CALENDAR r{};
      ASSERT_EQ(DecodeCalendarFromvCalendarText(text, &r), 0);
      // Type 7 is written without a rule and so comes back as 0, not as 7.
      EXPECT_EQ(r.RepeatType, written[type].file ? type : 0);
    }
  }
}

TEST(VcalendarRepeatRule, EachRuleIsTheKindThatMeansTheSameOrRefused) {
  TempDir dir;
  // Only a marker for this table. It is translated below into the reader's own result code.
  constexpr int32_t kRefused = -1;
  struct Case {
    // A rule that repeats what the start already says is accepted: 2011-03-15 is a Tuesday, the
    // third of its month, day 15, and day 31 + 28 + 15 = 74 of the year. "W1 FR", "MD1 16" or "YM1
    // 4" name something else and are refused. The form matters as well: "D2" alone means working
    // days, but "D2 #0" is every second day, which no repeat type can hold.
    const char* rule;
    int32_t type;
  } cases[] = {
      // One word that never ends: the phone's dialect and the suite's older files.
      {"D1", 1}, {"D2", 2}, {"W1", 3}, {"MD2", 4}, {"MD1", 5}, {"YM1", 6},
      // vCalendar 1.0, for an entry starting on Tuesday 2011-03-15.
      {"D1 #0", 1}, {"d1 #0", 1}, {"D1 20390101T000000", 1}, {"W1 MO TU WE TH FR #0", 2}, {"W1 TU #0", 3},
      {"W1 #0", 3}, {"W1 TU", 3}, {"MP1 3+ TU #0", 4}, {"MP1 #0", 4}, {"MD1 15 #0", 5}, {"YM1 3 #0", 6},
      {"YD1 74 #0", 6},
      // An end, another interval, other days, or no rule known.
      {"D1 #5", kRefused}, {"D1 20110401T000000Z", kRefused}, {"D2 #0", kRefused}, {"W2 MO #0", kRefused},
      {"W2", kRefused}, {"W1 FR #0", kRefused}, {"W1 MO WE #0", kRefused}, {"W1 XX #0", kRefused},
      {"MP1 2+ TU #0", kRefused}, {"MP1 1- TU #0", kRefused}, {"MD1 16 #0", kRefused}, {"MD1 LD #0", kRefused},
      {"YM1 4 #0", kRefused}, {"YM2 #0", kRefused}, {"X1", kRefused}, {"D #0", kRefused}, {"D1 #x", kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    _MEC_CALENDAR r{};
    // The rule stands before the start: it is read against the start all the same.
    const int32_t result =
        Decode(Calendar(std::string("RRULE:") + c.rule + "\r\nSUMMARY:Kept\r\nDTSTART:20110315T093000\r\n"), r, dir);
    // A repeat that cannot be held has its own code, so a caller can tell it from a damaged file
    // and still use the entry, now without a repeat.
    EXPECT_EQ(result, c.type == kRefused ? CARDFORMATS_CALENDAR_REPEAT_NOT_HELD : 0);
    EXPECT_EQ(r.RepeatType, c.type == kRefused ? 0 : c.type);
    // The rest of a refused entry is read all the same.
    EXPECT_EQ(Field(r.Subject), u"Kept");
    EXPECT_EQ(r.StartDate, 20110315);
  }
}

// The phone's one-word repeats and the standard forms, with no start, with
// a start that is no day and with a real one: each entry read is written
// back to a file (and to the phone's text) that reads as the same entry,
// or it is refused as damaged, zeroed. Before, "RRULE:W1" without a start
// read as weekly from day 0, was written as "W1 #0" from 00000000, and that
// file was refused as a repeat not held; impossible days were taken as
// starts.
TEST(VcalendarReader, AnEntryIsReadAndWrittenBackAsItselfOrRefusedAsDamaged) {
  // Berlin is one hour ahead of UTC in mid-March, so the rows starting at 083000Z begin at 09:30
  // local time.
  ScopedTimeZone zone("Europe/Berlin");
  TempDir dir;
  const struct {
    const char* name;
    // Only the lines inside the event; the loop adds the frame and a subject. The subject makes a
    // refused entry that was not cleared differ from zero.
    std::string body;
    // A start of day 0 counts as no start. That is fine for a task, but a repeat needs a day to
    // count from, so the same zero start with an RRULE is refused. A date that names no day is
    // refused with or without a repeat, and for the end as well as the start.
    int32_t result;
    int32_t repeat;
  } cases[] = {
      {"one word, no start", "RRULE:W1\r\n", CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"working days, no start", "RRULE:D2\r\nDTEND:20110315T100000Z\r\n", CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"one word from the zero start written before", "DTSTART:00000000T000000Z\r\nRRULE:W1\r\n",
       CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"standard form, no start", "DTSTART:00000000T000000Z\r\nRRULE:W1 MO TU WE TH FR #0\r\n",
       CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"a date without a time is no start", "DTSTART:20110315\r\nRRULE:D1\r\n", CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"one word, a start of no day", "DTSTART:200610450T093000Z\r\nRRULE:W1\r\n", CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"31 February", "DTSTART:20250231T093000Z\r\n", CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"month 13", "DTSTART:20251301T093000\r\nRRULE:D1 #0\r\n", CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"29 February of no leap year", "DTSTART:20110229T093000\r\n", CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"an end of no day", "DTSTART:20110315T093000\r\nDTEND:20110332T100000\r\n", CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"a later start of no day", "DTSTART:20110315T093000\r\nDTSTART:20110230T093000\r\n",
       CARDFORMATS_CALENDAR_NO_DAY, 0},
      {"one word, a real start", "DTSTART:20110315T083000Z\r\nRRULE:W1\r\n", 0, 3},
      {"working days, a real start", "DTSTART:20110315T083000Z\r\nRRULE:D2\r\n", 0, 2},
      {"monthly on the weekday, a real start", "DTSTART:20110315T083000Z\r\nRRULE:MD2\r\n", 0, 4},
      {"standard working days", "DTSTART:20110315T083000Z\r\nRRULE:W1 MO TU WE TH FR #0\r\n", 0, 2},
      {"standard third Tuesday", "DTSTART:20110315T083000Z\r\nRRULE:MP1 3+ TU #0\r\n", 0, 4},
      {"standard yearly, an event", "DTSTART:20120229T000000\r\nRRULE:YM1 2 #0\r\nX-EPOCAGENDAENTRYTYPE:EVENT\r\n", 0, 6},
      {"29 February of a leap year", "DTSTART:20120229T093000\r\nDTEND:20120229T100000\r\n", 0, 0},
      {"a task: no start, no repeat", "SUMMARY:Call back\r\n", 0, 0},
      {"a task with the zero start the suite writes", "DTSTART:00000000T000000Z\r\nSUMMARY:Call back\r\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    _MEC_CALENDAR r;
    const int32_t result = Decode(Calendar("BEGIN:VEVENT\r\nSUMMARY:Kept\r\n" + c.body + "END:VEVENT\r\n"), r, dir);
    EXPECT_EQ(result, c.result);
    if (result != 0) {
      const _MEC_CALENDAR zero{};
      // Unlike a repeat that cannot be held, which leaves the other fields readable, a date that
      // is no day clears the whole record.
      EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0) << "nothing of a damaged entry is read";
      continue;
    }
    EXPECT_EQ(r.RepeatType, c.repeat);
    // Written to a file and to the phone's text, each reads back as itself.
    const std::string path = dir.File("back.vcs");
    ASSERT_EQ(EncodeCalendarTovCalendarFile(&r, Wide(path).c_str()), 0);
    _MEC_CALENDAR back;
    ASSERT_EQ(DecodeCalendarFromvCalendarFile(Wide(path).c_str(), &back), 0) << caltest::ReadFile(path);
    // Comparing whole records works because r was itself read from a text. An entry made by hand
    // could hold values the format does not carry, such as AllDay, and would differ here.
    EXPECT_EQ(std::memcmp(&r, &back, sizeof r), 0) << caltest::ReadFile(path);
    _MEC_CALENDAR phone;
    ASSERT_EQ(DecodeCalendarFromvCalendarText(EncodeCalendarTovCalendarText(r), &phone), 0);
    EXPECT_EQ(std::memcmp(&r, &phone, sizeof r), 0) << EncodeCalendarTovCalendarText(r);
  }
}

TEST(VcalendarReader, FoldedLinesAreReadWhole) {
  TempDir dir;
  _MEC_CALENDAR r{};
  // Unfolding removes the line end and exactly one blank or tab. The line with two blanks
  // therefore keeps one, while the text after the tab is joined without a gap. A fold may also
  // fall inside a property name, a time or a rule.
  ASSERT_EQ(Decode(Calendar("BEGIN:VEVENT\r\nDESCRIPTION:first part\r\n  and the second\r\n\tand the third\r\n"
                            "SUMM\r\n ARY;CHARSET=UTF-8:Fol\r\n ded\r\nDTSTART:20110315T0930\r\n 00\r\n"
                            "RRULE:W1 MO TU WE TH FR\r\n  #0\r\nEND:VEVENT\r\n"),
                   r, dir),
            0);
  EXPECT_EQ(Field(r.Description), u"first part and the secondand the third");
  EXPECT_EQ(Field(r.Subject), u"Folded");
  EXPECT_EQ(r.StartTime, 930);
  EXPECT_EQ(r.RepeatType, 2);
  // A quoted-printable soft break still takes the next line as it stands.
  ASSERT_EQ(Decode(Calendar("SUMMARY;ENCODING=QUOTED-PRINTABLE:a=\r\n b=\r\nc\r\n d\r\n"), r, dir), 0);
  EXPECT_EQ(Field(r.Subject), u"a bcd");
  // A fold of many lines is kept to what the fields can hold and read past.
  std::string many = "DESCRIPTION:x\r\n";
  // 30000 folds of ten characters make 300000, far beyond the 1000 the field keeps. The length
  // limit that ends the reading applies to one line as it stands in the text, not to the unfolded
  // whole, so the subject after it must still arrive.
  for (int i = 0; i < 30000; ++i) many += " 0123456789\r\n";
  ASSERT_EQ(Decode(Calendar(many + "SUMMARY:after\r\n"), r, dir), 0);
  EXPECT_EQ(Field(r.Description).size(), 1000u);
  EXPECT_EQ(Field(r.Subject), u"after");
}

TEST(VcalendarReader, PropertyForms) {
  TempDir dir;
  // Values a row does not set in its body are expected as zero or empty.
  struct Case {
    const char* name;
    std::string body;
    std::u16string subject;
    // A date without T is not a start and puts an earlier one back to 0, whereas an empty text
    // leaves the earlier text in place.
    int32_t startDate;
    // The last two digits after the T are dropped as seconds: 093000 gives 930 and 235959 gives
    // 2359. A shorter time is cut the same way, so 1200 gives 12 and 9 gives 0.
    uint16_t startTime;
    // The property name matches in either case, but its value has to be in capitals. A later
    // unknown value puts the kind back to 0 and does not keep the one before.
    int32_t kind;
  } cases[] = {
      {"quoted-printable soft break joined",
       "SUMMARY;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9 =\r\nmeet=\r\ning\r\n", u"Caf\u00e9 meeting", 0, 0,
       0},
      {"quoted-printable without charset, lower-case hex", "SUMMARY;ENCODING=QUOTED-PRINTABLE:Societies=e2=80=99\r\n",
       u"Societies\u2019", 0, 0, 0},
      {"parameters in any case and order", "summary;encoding=quoted-printable;charset=utf-8:a=3Db\r\n", u"a=b", 0, 0, 0},
      {"lower-case names", "summary:hello\r\ndtstart:20110315T093000\r\n", u"hello", 20110315, 930, 0},
      {"time without Z is not converted", "DTSTART:20110315T235959\r\n", u"", 20110315, 2359, 0},
      {"date without T", "DTSTART:20110315T093000\r\nDTSTART:20110315\r\n", u"", 0, 0, 0},
      {"short time", "DTSTART:20110315T9\r\n", u"", 20110315, 0, 0},
      {"unknown parameters ignored", "SUMMARY;LANGUAGE=de;X-FOO=1:Hallo\r\n", u"Hallo", 0, 0, 0},
      {"empty value keeps the earlier one", "SUMMARY:first\r\nSUMMARY:\r\n", u"first", 0, 0, 0},
      {"line without colon skipped", "SUMMARY:first\r\nSUMMARY;CHARSET=UTF-8\r\n", u"first", 0, 0, 0},
      {"last of several events wins",
       "BEGIN:VEVENT\r\nSUMMARY:one\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nSUMMARY:two\r\nEND:VEVENT\r\n", u"two", 0, 0, 0},
      {"lines before the event count", "SUMMARY:outside\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\n", u"outside", 0, 0, 0},
      {"LF line ends", "SUMMARY:lf\nDTSTART:20110315T1200\n", u"lf", 20110315, 12, 0},
      {"UID, CLASS and unknown names ignored", "UID:5\r\nCLASS:PUBLIC\r\nX-FOO:bar\r\nATTENDEE;ROLE=X\r\n", u"", 0, 0,
       0},
      {"entry kind EVENT", "X-EPOCAGENDAENTRYTYPE:EVENT\r\n", u"", 0, 0, 1},
      {"entry kind ANNIVERSARY", "X-EPOCAGENDAENTRYTYPE:ANNIVERSARY\r\n", u"", 0, 0, 2},
      {"entry kind in lower case", "X-EPOCAGENDAENTRYTYPE:event\r\n", u"", 0, 0, 0},
      {"entry kind unknown after a known one", "X-EPOCAGENDAENTRYTYPE:EVENT\r\nx-epocagendaentrytype:TODO\r\n", u"",
       0, 0, 0},
  };
  for (const Case& c : cases) {
    _MEC_CALENDAR r{};
    ASSERT_EQ(Decode(Calendar(c.body), r, dir), 0) << c.name;
    EXPECT_EQ(Field(r.Subject), c.subject) << c.name;
    EXPECT_EQ(r.StartDate, c.startDate) << c.name;
    EXPECT_EQ(r.StartTime, c.startTime) << c.name;
    EXPECT_EQ(r.nEntryKind, c.kind) << c.name;
  }
}

TEST(VcalendarReader, FirstTwoLinesMustBeExact) {
  TempDir dir;
  struct Case {
    std::string text;
    // -1 is for a first or second line that is there but differs. A text that ends before that
    // point is no error: it gives 0 and an empty record, so 0 alone does not prove that an entry
    // was found.
    int32_t result;
  } cases[] = {
      {"BEGIN:VCALENDAR \r\nVERSION:1.0\r\nSUMMARY:x\r\n", -1},  // trailing blank
      {"begin:vcalendar\r\nVERSION:1.0\r\n", -1},
      {"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nSUMMARY:x\r\n", -1},
      {"\r\nBEGIN:VCALENDAR\r\nVERSION:1.0\r\n", -1},
      {"", 0},                    // no entry
      {"BEGIN:VCALENDAR\r\n", 0},  // ends before the version
      {"BEGIN:VCALENDAR\r\nVERSION:1.0", 0},
  };
  for (const Case& c : cases) {
    _MEC_CALENDAR r;
    // The pattern shows that the record is cleared for a refused text as well as for an empty one.
    std::memset(&r, 0x5A, sizeof r);
    EXPECT_EQ(Decode(c.text, r, dir), c.result) << c.text;
    EXPECT_EQ(Field(r.Subject), u"") << "the record is zeroed: " << c.text;
    EXPECT_EQ(r.RepeatType, 0);
  }
}

TEST(VcalendarReader, ReadingEndsAtEndOfCalendarOrAnOverlongLine) {
  TempDir dir;
  _MEC_CALENDAR r{};
  // What follows END:VCALENDAR is ignored, so a second calendar in the same file cannot overwrite
  // the first.
  ASSERT_EQ(Decode(Calendar("SUMMARY:kept\r\n") + "SUMMARY:second calendar\r\n", r, dir), 0);
  EXPECT_EQ(Field(r.Subject), u"kept");

  // 3071 characters still count; a longer line ends the reading.
  std::string fits = "DESCRIPTION:" + std::string(3071 - 12, 'd');
  // "DESCRIPTION:" has 12 characters, so the padded line is exactly 3071 long without its CR LF.
  ASSERT_EQ(Decode(Calendar(fits + "\r\nSUMMARY:after\r\n"), r, dir), 0);
  EXPECT_EQ(Field(r.Subject), u"after");
  EXPECT_EQ(Field(r.Description).size(), 1000u) << "texts are cut to the field";
  // The extra "d" makes 3072. Reading stops at that line: the subject before it stays, the line
  // itself is dropped, the subject after it is not reached, and the result is still 0.
  ASSERT_EQ(Decode(Calendar("SUMMARY:before\r\n" + fits + "d\r\nSUMMARY:after\r\n"), r, dir), 0);
  EXPECT_EQ(Field(r.Subject), u"before");
  EXPECT_EQ(Field(r.Description), u"");
}

TEST(VcalendarReader, OverlongTextIsCutAtACharacterBoundary) {
  TempDir dir;
  _MEC_CALENDAR r{};
  std::string many;
  for (int i = 0; i < 999; ++i) many += "x";
  many += "\xF0\x9F\x98\x80";  // a character of two UTF-16 units that no longer fits
  ASSERT_EQ(Decode(Calendar("SUMMARY:" + many + "\r\n"), r, dir), 0);
  // 999 + 2 units would need 1001 where the field takes 1000. Filling the last unit would leave
  // half a surrogate pair, so the character is left out whole.
  EXPECT_EQ(Field(r.Subject), std::u16string(999, u'x'));
}

TEST(VcalendarCodec, TextsWithLineBreaksRoundTripAsQuotedPrintable) {
  TempDir dir;
  _MEC_CALENDAR e = Appointment(20110315, 930, 1000);
  // Written as it stands, the second line of this subject would read as another DTSTART and
  // replace the real start.
  std::u16string subject = u"first line\r\nDTSTART:19990101T000000Z";
  // The trailing blank is on purpose: blanks at the end of a line are easily lost, so it has to be
  // written as =20.
  std::u16string place = u"tab\there = ";
  // Starts with a blank, which could be taken for a fold, and holds a line that would end the
  // reading early if it were written raw.
  std::u16string notes = u" lead\nEND:VCALENDAR\n";
  // Each round adds two characters of 2 and 3 UTF-8 bytes, which is 15 characters as
  // quoted-printable. 300 rounds make 4500, so the writer must use many soft breaks.
  for (int i = 0; i < 300; ++i) notes += u"\u00e4\u4e2d";  // long, and far beyond ASCII
  SetField(e.Subject, subject);
  SetField(e.Local, place);
  SetField(e.Description, notes);
  std::string text = Encode(e, dir);
  for (const std::string& line : Lines(text)) {
    // 76 characters is the limit quoted-printable sets for a line, with the "=" of the soft break
    // included.
    EXPECT_LE(line.size(), 76u) << line;
    EXPECT_NE(line.rfind("DTSTART:1999", 0), 0u) << "a text line became a property";
  }
  EXPECT_NE(text.find("SUMMARY;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:first line=0D=0ADTSTART"), std::string::npos);
  EXPECT_NE(text.find("LOCATION;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:tab=09here =3D=20\r\n"), std::string::npos);

  _MEC_CALENDAR r{};
  // The soft breaks and escapes must come off without a trace, and the start must still be the
  // real one.
  ASSERT_EQ(DecodeCalendarFromvCalendarFile(Wide(dir.File("entry.vcs")).c_str(), &r), 0);
  EXPECT_EQ(Field(r.Subject), subject);
  EXPECT_EQ(Field(r.Local), place);
  EXPECT_EQ(Field(r.Description), notes);
  EXPECT_EQ(r.StartDate, 20110315);
  EXPECT_EQ(r.StartTime, 930);
}

TEST(VcalendarCodec, FullFieldsRoundTrip) {
  TempDir dir;
  _MEC_CALENDAR e = Appointment(20110315, 930, 1000);
  std::u16string full;
  for (int i = 0; i < 500; ++i) full += u"\U0001F600";  // 1000 units as surrogate pairs
  SetField(e.Subject, full);
  // As one plain line this would take 26 + 3000 = 3026 bytes with its property name and charset,
  // close below the 3071 the reader accepts.
  SetField(e.Description, std::u16string(1000, u'\u4e2d'));  // 3000 UTF-8 bytes
  Encode(e, dir);
  _MEC_CALENDAR r{};
  ASSERT_EQ(DecodeCalendarFromvCalendarFile(Wide(dir.File("entry.vcs")).c_str(), &r), 0);
  EXPECT_EQ(Field(r.Subject), full);
  EXPECT_EQ(Field(r.Description), std::u16string(1000, u'\u4e2d'));
}

TEST(VcalendarCodec, BadArgumentsAndFiles) {
  TempDir dir;
  _MEC_CALENDAR e = Appointment(20110315, 930, 1000);
  std::u16string path = Wide(dir.File("x.vcs"));
  EXPECT_EQ(EncodeCalendarTovCalendarFile(nullptr, path.c_str()), -1);
  EXPECT_EQ(EncodeCalendarTovCalendarFile(&e, nullptr), -1);
  EXPECT_EQ(EncodeCalendarTovCalendarFile(&e, Wide(dir.File("missing/x.vcs")).c_str()), -1);
  // An empty name gives the path of the folder itself, which cannot be opened as a file for
  // writing.
  EXPECT_EQ(EncodeCalendarTovCalendarFile(&e, Wide(dir.File("")).c_str()), -1) << "a folder";

  _MEC_CALENDAR r;
  std::memset(&r, 0x5A, sizeof r);
  EXPECT_EQ(DecodeCalendarFromvCalendarFile(nullptr, &r), -1);
  // A null path is refused before the record is cleared, while a path that cannot be read clears
  // it first. A caller must not count on old contents after the second kind of failure.
  EXPECT_EQ(r.StartDate, 0x5A5A5A5A) << "nothing is touched for a null argument";
  EXPECT_EQ(DecodeCalendarFromvCalendarFile(path.c_str(), nullptr), -1);
  EXPECT_EQ(DecodeCalendarFromvCalendarFile(Wide(dir.File("missing.vcs")).c_str(), &r), -1);
  EXPECT_EQ(r.StartDate, 0) << "the record is zeroed";
  std::memset(&r, 0x5A, sizeof r);
  EXPECT_EQ(DecodeCalendarFromvCalendarFile(Wide(dir.File("")).c_str(), &r), -1) << "a folder";
  // What is no regular file would never end: a FIFO waits for a writer.
  ASSERT_EQ(mkfifo(dir.File("pipe.vcs").c_str(), 0600), 0);
  EXPECT_EQ(DecodeCalendarFromvCalendarFile(Wide(dir.File("pipe.vcs")).c_str(), &r), -1);
  // A device delivers data without end, so it has to be refused by its type and not by reading it.
  EXPECT_EQ(DecodeCalendarFromvCalendarFile(u"/dev/zero", &r), -1);

  // The writer empties what the file held; "\" separators are accepted.
  caltest::WriteFile(dir.File("x.vcs"), std::string(10000, 'z'));
  // Only the form of the path changes; it must lead to the same file, which is then read back by
  // its "/" name.
  std::string back = dir.File("x.vcs");
  std::replace(back.begin(), back.end(), '/', '\\');
  ASSERT_EQ(EncodeCalendarTovCalendarFile(&e, Wide(back).c_str()), 0);
  EXPECT_EQ(caltest::ReadFile(dir.File("x.vcs")).rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  // The old contents were much longer than one calendar, so anything not emptied would remain
  // behind END:VCALENDAR. No line of this entry holds a small z.
  EXPECT_EQ(caltest::ReadFile(dir.File("x.vcs")).find('z'), std::string::npos);
}

// The writer writes no file the reader would refuse: dates that name no
// day (as written: an appointment's in UTC), or a repeat without a start.
// Before, such entries were written as they stood and their backups could
// not be restored. What reads back is written as it stands.
TEST(VcalendarCodec, EntriesTheReaderWouldRefuseAreNotWritten) {
  ScopedTimeZone zone(kUtcPlus8);
  TempDir dir;
  struct Case {
    int32_t date;
    // 2400 is no clock time but does not stop the writing: only the date must name a day. The
    // value goes out unconverted, as T240000Z.
    uint16_t time;
    int32_t repeat;
    // Kind 1 is written without conversion to UTC, so its date is judged as it stands.
    int32_t kind;
    const char* start;  // null: refused
  } cases[] = {
      {0, 0, 0, 0, "DTSTART:00000000T000000Z"},
      {20110315, 2400, 0, 0, "DTSTART:20110315T240000Z"},
      {20110315, 930, 3, 0, "DTSTART:20110315T013000Z"},
      {20110230, 930, 0, 0, nullptr},
      {20111315, 930, 0, 0, nullptr},
      {200610450, 930, 0, 1, nullptr},
      {0, 0, 3, 0, nullptr},
      {0, 0, 2, 1, nullptr},
      // 00:30 on 1 January of the year 1 is in the year 0 in UTC.
      {10101, 30, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date) + " repeat " + std::to_string(c.repeat));
    _MEC_CALENDAR e = Appointment(c.date, c.time, 0);
    e.RepeatType = c.repeat;
    e.nEntryKind = c.kind;
    // Date and repeat together give each row a file of its own. Two rows with the same pair would
    // share one, and the check that a refused entry leaves no file could then see the other row's.
    const std::string path = dir.File(std::to_string(c.date) + "-" + std::to_string(c.repeat) + ".vcs");
    const int32_t written = EncodeCalendarTovCalendarFile(&e, Wide(path).c_str());
    EXPECT_EQ(written, c.start ? 0 : -1);
    // A refusal must come before the file is created, or an empty backup would be left behind.
    EXPECT_EQ(std::filesystem::exists(path), c.start != nullptr);
    if (c.start) {
      EXPECT_EQ(Line(Lines(caltest::ReadFile(path)), "DTSTART"), c.start);
    }
  }
  // The end too.
  _MEC_CALENDAR e = Appointment(20110315, 930, 1000);
  // The start is valid here, so only the end date can cause the refusal.
  e.EndDate = 20110332;
  EXPECT_EQ(EncodeCalendarTovCalendarFile(&e, Wide(dir.File("end.vcs")).c_str()), -1);
}

// Local clock times around both daylight-saving changes of 2011 in Berlin
// (27 March 02:00 -> 03:00, 30 October 03:00 -> 02:00), and one southern zone.
TEST(VcalendarTimeZone, WrittenAroundDaylightSavingChanges) {
  TempDir dir;
  struct Case {
    const char* zone;
    int32_t date;
    // Berlin is UTC+1 in winter and UTC+2 in summer. 02:30 on 27 March does not exist and is taken
    // with the winter offset, giving 01:30Z, which is 03:30 on the summer clock. 02:30 on 30
    // October comes twice, and the first, still in summer time, gives 00:30Z.
    uint16_t time;
    const char* start;
  } cases[] = {
      {"Europe/Berlin", 20110327, 130, "DTSTART:20110327T003000Z"},
      {"Europe/Berlin", 20110327, 159, "DTSTART:20110327T005900Z"},
      {"Europe/Berlin", 20110327, 230, "DTSTART:20110327T013000Z"},  // skipped: read back as 03:30
      {"Europe/Berlin", 20110327, 300, "DTSTART:20110327T010000Z"},
      {"Europe/Berlin", 20111030, 159, "DTSTART:20111029T235900Z"},
      {"Europe/Berlin", 20111030, 230, "DTSTART:20111030T003000Z"},  // twice: the first one
      {"Europe/Berlin", 20111030, 300, "DTSTART:20111030T020000Z"},
      {"Europe/Berlin", 20110701, 1200, "DTSTART:20110701T100000Z"},
      {"Europe/Berlin", 20110101, 30, "DTSTART:20101231T233000Z"},
      {"Australia/Sydney", 20110115, 1000, "DTSTART:20110114T230000Z"},
      {"Australia/Sydney", 20110715, 1000, "DTSTART:20110715T000000Z"},
  };
  for (const Case& c : cases) {
    // Set inside the loop because the zone differs from row to row.
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(Line(Lines(Encode(Appointment(c.date, c.time, c.time), dir)), "DTSTART"), c.start);
  }
}

// A start or end in the hour the clocks skip keeps the entry's length, so an
// appointment never ends before it starts (Berlin, 31 March 2024, 02:00 -> 03:00).
TEST(VcalendarTimeZone, AppointmentsAroundTheSkippedHourKeepTheirLength) {
  ScopedTimeZone zone("Europe/Berlin");
  TempDir dir;
  struct Case {
    const char* what;
    int32_t startDate, endDate;
    // 02:30 is skipped and becomes 01:30Z. Converted on its own, the end at 03:00 would be 01:00Z,
    // half an hour before the start. The end is therefore the start plus the 30 minutes on the
    // clock, 02:00Z.
    uint16_t start, end;
    const char* dtstart;
    // Without a skipped time both ends are converted on their own: 01:30 to 03:30 across the
    // change is two hours on the clock but one real hour, 00:30Z to 01:30Z.
    const char* dtend;
  } cases[] = {
      {"start skipped", 20240331, 20240331, 230, 300, "DTSTART:20240331T013000Z", "DTEND:20240331T020000Z"},
      {"start on the lost hour", 20240331, 20240331, 200, 300, "DTSTART:20240331T010000Z", "DTEND:20240331T020000Z"},
      {"end skipped", 20240331, 20240331, 130, 230, "DTSTART:20240331T003000Z", "DTEND:20240331T013000Z"},
      {"both skipped", 20240331, 20240331, 215, 245, "DTSTART:20240331T011500Z", "DTEND:20240331T014500Z"},
      {"end skipped, from the day before", 20240330, 20240331, 2330, 230, "DTSTART:20240330T223000Z",
       "DTEND:20240331T013000Z"},
      {"across the change, neither skipped", 20240331, 20240331, 130, 330, "DTSTART:20240331T003000Z",
       "DTEND:20240331T013000Z"},
      {"an ordinary day", 20240401, 20240401, 230, 300, "DTSTART:20240401T003000Z", "DTEND:20240401T010000Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _MEC_CALENDAR e = Appointment(c.startDate, c.start, c.end);
    // Needed for the row that starts on the evening before; the helper sets both dates to the
    // start.
    e.EndDate = c.endDate;
    auto lines = Lines(Encode(e, dir));
    EXPECT_EQ(Line(lines, "DTSTART"), c.dtstart);
    EXPECT_EQ(Line(lines, "DTEND"), c.dtend);
  }
}

TEST(VcalendarTimeZone, ReadAroundDaylightSavingChanges) {
  ScopedTimeZone zone("Europe/Berlin");
  TempDir dir;
  struct Case {
    const char* start;
    int32_t date;
    // 00:30Z and 01:30Z on 30 October both read as 02:30, because the record holds no offset.
    // Written again, both become the first one. In spring the local time jumps from 01:59 to 03:00
    // between 00:59Z and 01:00Z.
    uint16_t time;
  } cases[] = {
      {"20110327T005900Z", 20110327, 159},  {"20110327T010000Z", 20110327, 300},
      {"20111030T003000Z", 20111030, 230},  {"20111030T005900Z", 20111030, 259},
      {"20111030T010000Z", 20111030, 200},  {"20111030T013000Z", 20111030, 230},
      {"20111030T020000Z", 20111030, 300},  {"20101231T233000Z", 20110101, 30},
      {"20110701T100000Z", 20110701, 1200}, {"00000000T093000Z", 0, 930},  // date 0: no conversion
  };
  for (const Case& c : cases) {
    _MEC_CALENDAR r{};
    ASSERT_EQ(Decode(Calendar(std::string("DTSTART:") + c.start + "\r\n"), r, dir), 0);
    EXPECT_EQ(r.StartDate, c.date) << c.start;
    EXPECT_EQ(r.StartTime, c.time) << c.start;
  }
}

}  // namespace

namespace {

// The text forms are the files' contents, both ways, for contacts and
// calendar entries alike.
TEST(CardStrings, TextFormsAreTheFilesContents) {
  ScopedTimeZone zone(kUtcPlus8);
  TempDir dir;
  _MEC_CALENDAR e = Appointment(20120305, 1400, 1530);
  // The line break makes this text quoted-printable and the umlaut needs UTF-8, so the comparison
  // covers more than plain lines.
  SetField(e.Subject, u"Zahnarzt: Füllung\nzweiter Termin");
  std::string text = EncodeCalendarTovCalendarText(e);
  EXPECT_EQ(text, Encode(e, dir));
  _MEC_CALENDAR fromText{}, fromFile{};
  // Set in one record only, so the comparison below fails unless reading clears it.
  fromText.Location = 9;
  EXPECT_EQ(DecodeCalendarFromvCalendarText(text, &fromText), 0);
  EXPECT_EQ(Decode(text, fromFile, dir), 0);
  EXPECT_EQ(std::memcmp(&fromText, &fromFile, sizeof fromText), 0);
  // A contact's first line is not that of a calendar and is refused.
  EXPECT_EQ(DecodeCalendarFromvCalendarText("BEGIN:VCARD\r\n", &fromText), -1);
  EXPECT_EQ(DecodeCalendarFromvCalendarText(text, nullptr), -1);

  // Starts with an empty field list, which the decoder fills. The list then belongs to the test
  // and is released at its end.
  TC_PBK_ENTRY contact{MEC_LOCATION_PHONE, nullptr, 0, 0};
  std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:Müller;Anna\r\nTEL;CELL:+4930123\r\nEND:VCARD\r\n";
  ASSERT_EQ(DecodeContactFromVcardText(card, &contact), 0);
  std::string path = dir.File("c.vcf");
  ASSERT_EQ(EncodeContactToVcardFile(&contact, path.c_str()), 0);
  EXPECT_EQ(EncodeContactToVcardText(contact), caltest::ReadFile(path));
  // Two equal but empty texts would pass the comparison above, so the name is looked for as well.
  EXPECT_NE(EncodeContactToVcardText(contact).find("Müller;Anna"), std::string::npos);
  // Contacts report a bad text with 1, where calendar entries use -1, so a caller cannot test both
  // for the same value.
  EXPECT_EQ(DecodeContactFromVcardText("VERSION:2.1\r\n", &contact), 1);
  free_field_list(contact.pFieldList);
}

}  // namespace
