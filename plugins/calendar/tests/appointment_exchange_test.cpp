// The exchange with a desktop calendar over a calendar held in memory: the
// entry <-> appointment tables both ways, the export of the selection and
// its errors, the import with its room checks, cancel, refused repeats and
// failed saves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/AgendaViews.h"
#include "plugins/calendar/AppointmentExchange.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/tests/CalendarTestSupport.h"
#include "plugins/calendar/tests/MemoryAppointments.h"
#include "ui/toolkit/CountLabel.h"

using namespace calendar;
using namespace calendar::test;

namespace {

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }
std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

std::string Text(const AppointmentTime& t) {
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return out;
}

// Dates are numbers like 20240131 and times are hour * 100 + minute, so 930 is 09:30 and 45 is
// 00:45. Entry sets the end date to the start's, so it is overwritten here, and a 0 stays in for a
// missing end.
_MEC_CALENDAR Timed(int date, int start, int endDate, int end) {
  _MEC_CALENDAR e = Entry(1, kLocationPc, date, u"Meeting");
  e.StartTime = static_cast<uint16_t>(start);
  e.EndDate = endDate;
  e.EndTime = static_cast<uint16_t>(end);
  return e;
}

// Gives the appointment's own fields after the write. No save is needed for that, and the data is
// copied out before the local calendar goes.
AppointmentData Written(const _MEC_CALENDAR& entry) {
  MemoryCalendar calendar;
  MemoryAppointment item(calendar, {}, true);
  WriteAppointment(entry, item);
  return item.Data();
}

// A recurrence below 0 makes a single appointment and ignores the interval and mask; any other
// value is taken as the pattern's type and sets the recurrence state to 1.
AppointmentData Item(const std::u16string& subject, int recurrence = -1, int interval = 1, int mask = 0) {
  AppointmentData d;
  d.subject = subject;
  d.start = {2024, 1, 31, 9, 30, 0};
  d.end = {2024, 1, 31, 10, 30, 0};
  if (recurrence >= 0) {
    d.recurrenceState = 1;
    d.pattern = {recurrence, interval, mask};
  }
  return d;
}

}  // namespace

// ------------------------------------------------------------ the tables

TEST(AppointmentTables, EntriesBecomeAppointments) {
  struct {
    _MEC_CALENDAR entry;
    const char* start;
    const char* end;
  } times[] = {
      {Timed(20240131, 930, 20240131, 1030), "2024-01-31 09:30:00", "2024-01-31 10:30:00"},
      // No end date: the start's day; no end time: the start's time.
      {Timed(20240131, 930, 0, 1030), "2024-01-31 09:30:00", "2024-01-31 10:30:00"},
      {Timed(20240131, 930, 20240202, 0), "2024-01-31 09:30:00", "2024-02-02 09:30:00"},
      {Timed(20240131, 0, 20240131, 45), "2024-01-31 00:00:00", "2024-01-31 00:45:00"},
  };
  for (const auto& c : times) {
    const AppointmentData d = Written(c.entry);
    EXPECT_EQ(Text(d.start), c.start);
    EXPECT_EQ(Text(d.end), c.end);
    EXPECT_EQ(U8(d.subject), "Meeting");
    EXPECT_FALSE(d.allDay);
  }
  // Entry hands out a zeroed record, so the texts copied in below without a terminator still end
  // in one.
  _MEC_CALENDAR e = Timed(20240131, 0, 20240131, 0);
  e.AllDay = 1;
  std::u16string place = u"Room 4", notes = u"Bring the plan";
  std::copy(place.begin(), place.end(), e.Local);
  std::copy(notes.begin(), notes.end(), e.Description);
  AppointmentData d = Written(e);
  EXPECT_TRUE(d.allDay);
  EXPECT_EQ(U8(d.location), "Room 4");
  EXPECT_EQ(U8(d.body), "Bring the plan");

  // The first alarm that is set becomes the reminder; none set: no reminder.
  struct {
    // The count and the five alarm types are set apart, to show how they work together. In the
    // second row the first type that is not 0 is 3, which gives 10 minutes, and the later 9 is
    // ignored. In the last row a count of 0 wins over type 4, and the 15 minutes are just the
    // default of AppointmentData.
    uint16_t number;
    int types[5];
    bool set;
    int minutes;
  } alarms[] = {
      {1, {4, 0, 0, 0, 0}, true, 15},
      {2, {0, 0, 3, 9, 0}, true, 10},
      {1, {15, 0, 0, 0, 0}, true, 10080},
      {0, {4, 0, 0, 0, 0}, false, 15},
  };
  for (const auto& a : alarms) {
    e = Timed(20240131, 930, 20240131, 1030);
    e.AlarmNum = a.number;
    e.AlarmType1 = a.types[0], e.AlarmType2 = a.types[1], e.AlarmType3 = a.types[2];
    e.AlarmType4 = a.types[3], e.AlarmType5 = a.types[4];
    d = Written(e);
    EXPECT_EQ(d.reminderSet, a.set) << a.types[0];
    EXPECT_EQ(d.reminderMinutes, a.minutes) << a.types[0];
  }
  // Alarms counted but none set: the reminder is left as it was.
  e.AlarmNum = 1;
  e.AlarmType1 = e.AlarmType2 = e.AlarmType3 = e.AlarmType4 = e.AlarmType5 = 0;
  // Written keeps its calendar to itself, so this case uses its own to count calls: in the data
  // alone, a reminder set to false looks the same as one never touched.
  MemoryCalendar calendar;
  MemoryAppointment item(calendar, {}, true);
  WriteAppointment(e, item);
  EXPECT_EQ(calendar.CallsOf("SetReminderSet"), 0);
  EXPECT_EQ(calendar.CallsOf("SetRecurrencePattern"), 0);
}

TEST(AppointmentTables, RepeatsBothWays) {
  // Each repeat number of an entry with the pattern it must be written as; 2 and 3 are both weekly
  // and differ only in the day mask.
  struct {
    int repeat;
    RecurrencePattern pattern;
  } kinds[] = {
      {1, {kRecursDaily, 1, 0}},   {2, {kRecursWeekly, 1, kMondayToFriday}}, {3, {kRecursWeekly, 1, 0}},
      {4, {kRecursMonthNth, 1, 0}}, {5, {kRecursMonthly, 1, 0}},             {6, {kRecursYearly, 1, 0}},
  };
  for (const auto& k : kinds) {
    _MEC_CALENDAR e = Timed(20240131, 930, 20240131, 1030);
    e.RepeatType = k.repeat;
    const AppointmentData d = Written(e);
    EXPECT_EQ(d.recurrenceState, 1);
    EXPECT_EQ(d.pattern, k.pattern) << k.repeat;
    // And back, as the calendar tells it (a weekly pattern names its day).
    RecurrencePattern told = d.pattern;
    // The written pattern has a mask of 0, but a calendar that reads it back names the day. 8 is
    // the bit for Wednesday, the weekday of 31 January 2024.
    if (k.repeat == 3) told.dayOfWeekMask = 8;
    EXPECT_EQ(RepeatOfPattern(told), k.repeat) << k.repeat;
  }
  _MEC_CALENDAR e = Timed(20240131, 930, 20240131, 1030);
  // A repeat number outside 1 to 6 is written as a plain daily rule rather than dropped.
  e.RepeatType = 9;
  EXPECT_EQ(Written(e).pattern, (RecurrencePattern{kRecursDaily, 1, 0}));

  // Patterns as a calendar may tell them. Only those with an exact counterpart among the six
  // repeat numbers pass: a weekly mask of 64 has one day bit and becomes 3, while 6 is 2 + 4, two
  // days, and is refused.
  struct {
    RecurrencePattern pattern;
    int repeat;  // 0: refused
  } told[] = {
      {{kRecursWeekly, 0, 0}, 2},   // working days as some calendars tell them
      {{kRecursWeekly, 1, 64}, 3},  // Saturdays
      {{kRecursYearly, 12, 0}, 6},  // yearly with any interval
      {{kRecursWeekly, 2, 2}, 0},   // every second week
      {{kRecursWeekly, 2, kMondayToFriday}, 0},
      {{kRecursWeekly, 1, 6}, 0},  // two days a week
      {{kRecursDaily, 2, 0}, 0},    {{kRecursMonthly, 3, 0}, 0}, {{kRecursMonthNth, 2, 0}, 0},
      {{kRecursYearNth, 1, 0}, 0},  {{-1, 1, 0}, 0},
      // A daily rule on Monday to Friday is every working day; other days
      // are no kind.
      {{kRecursDaily, 1, kMondayToFriday}, 2}, {{kRecursDaily, 1, 2}, 0},
      // A rule that ends, or says more than the numbers do, is refused.
      {{kRecursDaily, 1, 0, false}, 0},        {{kRecursWeekly, 1, kMondayToFriday, false}, 0},
      {{kRecursYearly, 1, 0, true, true}, 0},
  };
  // A refused pattern comes back as an empty optional; value_or turns it into 0, which is none of
  // the repeat numbers.
  for (const auto& t : told)
    EXPECT_EQ(RepeatOfPattern(t.pattern).value_or(0), t.repeat) << t.pattern.type << "/" << t.pattern.interval;
}

TEST(AppointmentTables, AppointmentsBecomeEntries) {
  MemoryCalendar calendar;
  // The entry is cleared first so that a value left from the read before cannot satisfy a check.
  // The data is taken by value, so the tests can change one field and read again.
  auto read = [&](AppointmentData d, _MEC_CALENDAR& e) {
    e = {};
    MemoryAppointment item(calendar, std::move(d), false);
    return ReadAppointment(item, e) == AppointmentRead::Read;
  };
  _MEC_CALENDAR e;
  AppointmentData d = Item(u"Review");
  d.location = u"Room 4";
  d.allDay = true;
  d.reminderSet = true;
  d.reminderMinutes = 15;
  ASSERT_TRUE(read(d, e));
  EXPECT_EQ(U8(std::u16string(e.Subject)), "Review");
  EXPECT_EQ(U8(std::u16string(e.Local)), "Room 4");
  EXPECT_EQ(e.StartDate, 20240131);
  EXPECT_EQ(e.StartTime, 930);
  EXPECT_EQ(e.EndDate, 20240131);
  EXPECT_EQ(e.EndTime, 1030);
  EXPECT_EQ(e.AllDay, 1);
  EXPECT_EQ(e.AlarmNum, 1);
  // Type 4 is the same alarm that the export table above turns into 15 minutes.
  EXPECT_EQ(e.AlarmType1, 4);
  EXPECT_EQ(e.RepeatType, 0);
  // A lead time the alarms do not have is ten minutes.
  d.reminderMinutes = 7;
  ASSERT_TRUE(read(d, e));
  // Type 3 is written as 10 minutes, so a lead time of 7 minutes comes back as 10 after an import
  // and an export.
  EXPECT_EQ(e.AlarmType1, 3);
  // The lead time is still 7 here; with the reminder off it must not produce an alarm.
  d.reminderSet = false;
  ASSERT_TRUE(read(d, e));
  EXPECT_EQ(e.AlarmNum, 0);
  EXPECT_EQ(e.AlarmType1, 0);
  // Day 0 of the desktop calendars and before it is no start, and an
  // appointment without one no entry; nor is one whose start or end names
  // no day of the calendar (a month 38, a year past 9999 that would
  // overflow the date's number).
  struct {
    // One bad end is enough to refuse an appointment with a good start: year 1918558 would give
    // the date number 19185581124, far above the 2147483647 of a 32-bit int. An end left all zero
    // is no reason by itself, as the case after the loop shows.
    AppointmentTime start, end;
  } noTimes[] = {
      {{1899, 12, 30, 0, 0, 0}, {}},
      {{}, {2024, 1, 31, 10, 30, 0}},
      {{2024, 38, 5, 9, 0, 0}, {}},
      {{2024, 1, 31, 9, 30, 0}, {1918558, 11, 24, 9, 30, 0}},
      {{2024, 1, 31, 24, 0, 0}, {}},
      {{2024, 1, 0, 9, 0, 0}, {}},
  };
  for (const auto& t : noTimes) {
    d.start = t.start;
    d.end = t.end;
    e = {};
    // The read helper only tells success from failure, so the reason for the refusal is checked on
    // a direct call.
    MemoryAppointment item(calendar, d, false);
    EXPECT_EQ(ReadAppointment(item, e), AppointmentRead::NoTime) << t.start.year << "-" << t.start.month;
  }
  // One minute after the refused midnight counts as a start, and the missing end is kept as a date
  // of 0.
  d.start = {1899, 12, 30, 0, 1, 0};
  d.end = {};
  ASSERT_TRUE(read(d, e));
  EXPECT_EQ(e.StartDate, 18991230);
  EXPECT_EQ(e.StartTime, 1);
  EXPECT_EQ(e.EndDate, 0);
  {
    MemoryAppointment item(calendar, Item(u"Fortnightly", kRecursWeekly, 2, 2), false);
    e = {};
    EXPECT_EQ(ReadAppointment(item, e), AppointmentRead::RepeatNotHeld);
  }
  // The subject is filled in even when the repeat is refused, because the import's notice names
  // the appointment by it.
  EXPECT_EQ(U8(std::u16string(e.Subject)), "Fortnightly");

  // Texts are cut to the 1000 characters a field holds, never inside a
  // character.
  d = Item(std::u16string(1200, u'a'));
  // The emoji takes two UTF-16 units, the 1000th and 1001st of this text. A cut at 1000 would keep
  // half of it, so the whole character goes and 999 units remain.
  d.body = std::u16string(999, u'b') + u"\U0001F600" + u"c";
  ASSERT_TRUE(read(d, e));
  EXPECT_EQ(std::u16string(e.Subject), std::u16string(1000, u'a'));
  EXPECT_EQ(std::u16string(e.Description), std::u16string(999, u'b'));
}

TEST(AppointmentTables, TextsTakeTheSubjectWithoutPrintf) {
  // The subject itself holds a "%d" to prove that it is never read as a format. A text with
  // exactly one %s and no other directive gets the subject in its place, and %% becomes %. With a
  // second %s, a %n or a %d the text stays as it is and the subject follows in brackets; with no
  // directive at all it is returned unchanged.
  struct {
    const char16_t* text;
    const char* out;
  } cases[] = {
      {u"\"%s\" was not imported.", "\"Dentist %d\" was not imported."},
      {u"100%% sure: %s", "100% sure: Dentist %d"},
      {u"No place for it", "No place for it"},
      {u"%s and %s", "%s and %s (Dentist %d)"},
      {u"%n%s", "%n%s (Dentist %d)"},
      {u"%d", "%d (Dentist %d)"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(toolkit::FormatText(c.text, u"Dentist %d")), c.out) << U8(std::u16string(c.text));
}

// ------------------------------------------------------------ the window

namespace {

// The window with its boxes told to the test, one line each.
using ExchangeWindow = ToldWindow<>;

// Saves fail from the `failFrom`th on (0: none), as a phone that went away.
class ScriptedDevice : public FakeDevice {
 public:
  int failFrom = 0;
  // The one attempt that fails; 0 matches none, since attempts is already 1 at the first
  // comparison.
  int failOnly = 0;
  int attempts = 0;
  _MEC_ERROR SaveEntry(_MEC_CALENDAR& entry) override {
    ++attempts;
    // A refused save returns before the base class sees it, so it counts in attempts but never
    // appears in saved.
    if ((failFrom && attempts >= failFrom) || attempts == failOnly) return MEC_ERROR_COMM_FAILURE;
    return FakeDevice::SaveEntry(entry);
  }
};

class AppointmentExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs once for each export or import command and notes which of the two asked. The stores it
    // makes all work on the same calendar_, so items and call counts carry over from one command
    // to the next. A null store means that the user chose no file.
    SetAppointmentStoreFactory([this](CWnd*, bool exporting) -> std::unique_ptr<AppointmentStore> {
      asked_.push_back(exporting);
      if (chooseNone_) return nullptr;
      return std::make_unique<MemoryStore>(calendar_);
    });
  }
  void TearDown() override {
    // The factory holds this fixture's address, so it is taken back before the fixture goes. The
    // window may be missing if a test ended before Open.
    SetAppointmentStoreFactory({});
    if (dlg_) dlg_->ReleaseTreeData();
  }
  // Entries of the device have to be in place before this call, as the window reads them here. For
  // a connected phone the model is filled straight from the fake's entries, without waiting for a
  // load. The last steps show the whole list of one store, which List and Command rely on.
  void Open(int location = kLocationPc, bool connected = false) {
    dlg_ = std::make_unique<ExchangeWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    SendMessageW(W(), kMsgActivate, 1, 0);
    if (connected) {
      SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
      dlg_->Model().Phone() = device_.entries[kLocationPhone];
    }
    SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdViewAll, BN_CLICKED), 0);
    dlg_->Model().SetShownLocation(location);
    dlg_->ShowStore(location, kViewAll);
  }
  HWND W() { return dlg_->GetSafeHwnd(); }
  CUICalView& List() { return *dlg_->CurrentList(); }
  // As the list's context menu sends it.
  void Command(UINT id) { SendMessageW(List().GetSafeHwnd(), WM_COMMAND, id, 0); }
  std::vector<std::string> Subjects(const std::vector<_MEC_CALENDAR>& list) {
    std::vector<std::string> out;
    for (const _MEC_CALENDAR& e : list) out.push_back(velmar::Utf16ToUtf8(e.Subject));
    return out;
  }
  std::vector<std::string> Subjects(const std::vector<AppointmentData>& list) {
    std::vector<std::string> out;
    for (const AppointmentData& d : list) out.push_back(U8(d.subject));
    return out;
  }
  using Lines = std::vector<std::string>;

  // Members are destroyed in reverse order, so the window goes first, while the calendar, the
  // device and the program folder it uses still exist.
  ProgramWithSkin program_;
  ScriptedDevice device_;
  MemoryCalendar calendar_;
  // One value for each time the factory was asked: true for an export, false for an import.
  std::vector<bool> asked_;
  bool chooseNone_ = false;
  std::unique_ptr<ExchangeWindow> dlg_;
};

}  // namespace

TEST_F(AppointmentExchangeTest, TheExportWritesTheSelectedEntries) {
  device_.entries[kLocationPc] = {Entry(1, kLocationPc, 20240131, u"A"), Entry(2, kLocationPc, 20240201, u"B"),
                                  Entry(3, kLocationPc, 20240202, u"C")};
  Open();
  // The rows picked have a gap between them, so an export that took a range or the whole list
  // would also write B.
  List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  List().UpdateSelection();
  Command(kCmdExportOutlook);
  EXPECT_EQ(asked_, std::vector<bool>{true});
  EXPECT_EQ(Subjects(calendar_.items), (Lines{"A", "C"}));
  EXPECT_EQ(calendar_.CallsOf("Save"), 2);
  EXPECT_EQ(dlg_->told, Lines{"tell 2 entries were exported."});
  // The export collects its entries in a list of its own and leaves the clipboard as it was.
  EXPECT_EQ(Subjects(dlg_->Model().Exports()), (Lines{"A", "C"}));
  EXPECT_TRUE(dlg_->Model().Clipboard().empty());

  // Nothing selected: nothing to write.
  dlg_->told.clear();
  List().SelectAllRows(false);
  Command(kCmdExportOutlook);
  EXPECT_EQ(dlg_->told, Lines{"tell The entries could not be exported."});
  // The two items are those of the first export; the calendar is not reset in between.
  EXPECT_EQ(calendar_.items.size(), 2u);
}

TEST_F(AppointmentExchangeTest, AnErrorEndsTheExportAndKeepsWhatWasSaved) {
  for (uint32_t i = 1; i <= 4; ++i)
    device_.entries[kLocationPc].push_back(Entry(i, kLocationPc, 20240131, (u"E" + std::u16string(1, u'0' + i)).c_str()));
  Open();
  List().SelectAllRows(true);
  // Each entry takes one Add, so the third throws when E1 and E2 are already saved. They are not
  // taken back, and E4 is not tried.
  calendar_.failAt = "Add#3";
  calendar_.failure = u"The calendar is read-only.";
  Command(kCmdExportOutlook);
  EXPECT_EQ(Subjects(calendar_.items), (Lines{"E1", "E2"}));
  // Two boxes follow: the export's own titled notice, then the calendar's error text without a
  // title.
  EXPECT_EQ(dlg_->told, (Lines{"tell The entries could not be exported.", "plain The calendar is read-only."}));
  // An error in the middle of an appointment, and at its save.
  for (const char* at : {"SetEnd#4", "Save#4"}) {
    // A new calendar drops the items and also restarts the call counts, without which "SetEnd#4"
    // would be reached at a different entry. All four rows are still selected, so in both cases
    // the fourth entry fails with three saved.
    calendar_ = MemoryCalendar{};
    calendar_.failAt = at;
    dlg_->told.clear();
    Command(kCmdExportOutlook);
    EXPECT_EQ(calendar_.items.size(), 3u) << at;
    EXPECT_EQ(dlg_->told.size(), 2u) << at;
  }
}

TEST_F(AppointmentExchangeTest, AStoreThatCannotBeUsedIsToldAndNothingIsDone) {
  device_.entries[kLocationPc] = {Entry(1, kLocationPc, 20240131, u"A")};
  Open();
  List().SelectAllRows(true);
  struct {
    StoreOpened outcome;
    const char* told;
  } cases[] = {
      {StoreOpened::NoApplication, "tell The desktop calendar or mail folder cannot be opened."},
      {StoreOpened::NoCalendarFolder, "tell The file holds no calendar: it is not an iCalendar file."},
      {StoreOpened::NoItems, "tell The appointments of the calendar file cannot be read."},
  };
  for (const auto& c : cases) {
    // Export and import open the store in the same way and must stop at the same point.
    for (UINT command : {kCmdExportOutlook, kCmdImportOutlook}) {
      calendar_ = MemoryCalendar{};
      calendar_.outcome = c.outcome;
      // With an item present, an import that went on after the failed Open would show up as
      // further calls.
      calendar_.items = {Item(u"X")};
      dlg_->told.clear();
      Command(command);
      EXPECT_EQ(dlg_->told, Lines{c.told}) << command;
      EXPECT_EQ(calendar_.calls, Lines{"Open"}) << command;
    }
  }
  EXPECT_EQ(device_.saved.size(), 0u);
  // The user chose no file.
  chooseNone_ = true;
  dlg_->told.clear();
  Command(kCmdExportOutlook);
  Command(kCmdImportOutlook);
  // Choosing no file is the user's decision and not an error, so neither command shows a box.
  EXPECT_TRUE(dlg_->told.empty());
}

TEST_F(AppointmentExchangeTest, TheImportAddsToTheCurrentStoreAndRefusesRepeatsItCannotKeep) {
  // Two appointments the calendar can keep, around one that repeats every second week; the last
  // loses its start below and so has no time to be stored under.
  calendar_.items = {Item(u"One"), Item(u"Fortnightly", kRecursWeekly, 2, 2), Item(u"Weekly", kRecursWeekly, 1, 8),
                     Item(u"Undated")};
  calendar_.items[0].reminderSet = true;
  calendar_.items[0].reminderMinutes = 15;
  // The store names the rule it could not give as a pattern.
  calendar_.items[1].pattern.text = u"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO";
  calendar_.items[3].start = {};
  Open();
  Command(kCmdImportOutlook);
  EXPECT_EQ(asked_, std::vector<bool>{false});
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), (Lines{"One", "Weekly"}));
  ASSERT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(device_.saved[0].Location, kLocationPc);
  EXPECT_EQ(device_.saved[0].AlarmType1, 4);
  EXPECT_EQ(device_.saved[1].RepeatType, 3);
  // The step is told after an appointment is dealt with, whether it was kept or not, so each
  // refusal comes just before its own step. The refused pattern's rule text follows on a second
  // line of the notice. Undated has no such line. The summary then counts only the two that were
  // saved.
  EXPECT_EQ(dlg_->told,
            (Lines{"progress 12/4", "step 1",
                   "tell \"Fortnightly\" repeats in a way the calendar cannot keep; it was not imported.\n"
                   "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO",
                   "step 2", "step 3",
                   "tell \"Undated\" has no start the calendar can hold (no date, or none of the calendar); it was not "
                   "imported.",
                   "step 4", "tell Not every entry of the file could be imported.\r\n2 entries were imported."}));
  EXPECT_EQ(List().GetItemCount(), 2);

  // All of them kept; one appointment needs no progress box.
  calendar_.items = {Item(u"Two")};
  dlg_->told.clear();
  Command(kCmdImportOutlook);
  EXPECT_EQ(dlg_->told, Lines{"tell 1 entry was imported."});
  EXPECT_EQ(List().GetItemCount(), 3);
}

TEST_F(AppointmentExchangeTest, TheImportStopsWhereTheStoreIsFullOrTheUserCancels) {
  calendar_.items = {Item(u"A"), Item(u"B"), Item(u"C")};
  // Of 10 places 8 are taken, which leaves room for A and B. The fake's counts do not move as
  // entries are saved, so the import has to count its own additions to stop at C.
  device_.phone = {10, 8};
  Open(kLocationPhone, true);
  Command(kCmdImportOutlook);
  EXPECT_EQ(Subjects(device_.saved), (Lines{"A", "B"}));
  EXPECT_EQ(device_.saved[0].Location, kLocationPhone);
  EXPECT_EQ(Subjects(dlg_->Model().Phone()), (Lines{"A", "B"}));
  // No step 3 is told, because the import breaks off before C is stored; the progress box is
  // closed before the notice about the full phone.
  EXPECT_EQ(dlg_->told, (Lines{"progress 15/3", "step 1", "step 2", "close", "tell The phone's calendar is full.",
                               "tell Not every entry of the file could be imported.\r\n2 entries were imported."}));

  // The PC store holds 1000.
  device_.saved.clear();
  device_.pcCount = 999;
  dlg_->told.clear();
  // The store shown decides where an import goes, so this alone turns it from the phone to the PC.
  dlg_->Model().SetShownLocation(kLocationPc);
  Command(kCmdImportOutlook);
  EXPECT_EQ(Subjects(device_.saved), Lines{"A"});
  // With one place left only A fits. The lines before this one are the progress, step 1 and the
  // close, which puts the notice at index 3.
  EXPECT_EQ(dlg_->told[3], "tell The PC's calendar is full (1000 entries).");

  // Cancel after the first step.
  device_.saved.clear();
  device_.pcCount = 0;
  dlg_->told.clear();
  // The earlier run left this at 1, which together with cancelAfter would read as cancelled from
  // the start.
  dlg_->steps = 0;
  dlg_->cancelAfter = 1;
  Command(kCmdImportOutlook);
  // The cancel is seen after an appointment is saved and before its step is told: after A the
  // steps are still 0, so the import goes on; after B they are 1, so it ends without a step 2. B
  // is kept and counted.
  EXPECT_EQ(Subjects(device_.saved), (Lines{"A", "B"}));
  EXPECT_EQ(dlg_->told, (Lines{"progress 12/3", "step 1", "tell Not every entry of the file could be imported.\r\n2 entries were imported."}));
}

TEST_F(AppointmentExchangeTest, FailedSavesAndErrorsAreNoImport) {
  calendar_.items = {Item(u"A"), Item(u"B"), Item(u"C")};
  Open();
  // A single refused save costs only that appointment: B is left out and C is still imported.
  device_.failOnly = 2;
  Command(kCmdImportOutlook);
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), (Lines{"A", "C"}));
  EXPECT_EQ(dlg_->told.back(), "tell Not every entry of the file could be imported.\r\n2 entries were imported.");

  // An error while the third is read: the box closes, the two stay.
  device_.failOnly = 0;
  device_.attempts = 0;
  calendar_ = MemoryCalendar{};
  calendar_.items = {Item(u"A"), Item(u"B"), Item(u"C")};
  // The subject is read once for each appointment, so the third read belongs to C. The new
  // calendar above makes the count start at 1 again.
  calendar_.failAt = "Subject#3";
  dlg_->told.clear();
  Command(kCmdImportOutlook);
  // The first import's A and C are still in the model. The second adds its own A after them, so
  // equal appointments are not merged.
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), (Lines{"A", "C", "A", "B"}));
  // Unlike the export, the import does not show the calendar's own error text; the summary is all
  // the user gets.
  EXPECT_EQ(dlg_->told, (Lines{"progress 12/3", "step 1", "step 2", "close",
                               "tell Not every entry of the file could be imported.\r\n2 entries were imported."}));
}

TEST_F(AppointmentExchangeTest, AnImportIntoAPhoneThatIsGoneImportsNothing) {
  calendar_.items = {Item(u"A"), Item(u"B")};
  // From the first attempt on every save fails, for as long as the test runs.
  device_.failFrom = 1;
  Open(kLocationPhone);
  Command(kCmdImportOutlook);
  EXPECT_TRUE(dlg_->Model().Phone().empty());
  // The first failure does not end the import: B is tried too, and both steps are told. With
  // nothing saved, the summary has no second line with a count.
  EXPECT_EQ(dlg_->told, (Lines{"progress 15/2", "step 1", "step 2", "tell Not every entry of the file could be imported."}));
}
