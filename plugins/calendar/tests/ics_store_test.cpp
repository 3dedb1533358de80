// The iCalendar file as the desktop calendar of the exchange, against an
// outside reader and writer (python3-vobject), and through the window over
// the simulated phone: its entries into a file, and that file into the PC.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/services/facade/DeviceFacade.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/AgendaViews.h"
#include "plugins/calendar/AppointmentExchange.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/IcsAppointmentStore.h"
#include "plugins/calendar/tests/CalendarTestSupport.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

using namespace calendar;
using namespace calendar::test;
namespace vt = velmar::testing;

namespace {

std::string U8(const WCHAR* s) { return velmar::Utf16ToUtf8(s); }

// Runs one of the test folder's Python scripts with `file` as its only argument and returns what
// it printed. A non-zero exit is a non-fatal failure that shows the output, so a caller that
// ignores the result still has the run checked.
std::string RunPython(const std::string& script, const std::string& file) {
  std::string out;
  const int status = velmar::test::RunProgram(
      {"/usr/bin/python3", (velmar::test::SourceDir() / "plugins/calendar/tests" / script).string(), file}, out);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// Builds a PC entry from packed decimal numbers: a date is year, month and day (20240131), a time
// is hour and minute without a leading zero (930 is 09:30). An end of 0 and 0 stands for an entry
// without an end; the tests use it to see what the store makes of that.
_MEC_CALENDAR Make(const std::u16string& subject, int date, int start, int endDate, int end) {
  _MEC_CALENDAR e = Entry(0, kLocationPc, date, subject.c_str());
  e.StartTime = static_cast<uint16_t>(start);
  e.EndDate = endDate;
  e.EndTime = static_cast<uint16_t>(end);
  return e;
}

// Adds, fills and saves the entries one by one, in order. Save reports a failed write by throwing
// AppointmentError, which is not caught here and so fails the calling test.
void Export(IcsAppointmentStore& store, const std::vector<_MEC_CALENDAR>& entries) {
  for (const _MEC_CALENDAR& e : entries) {
    std::unique_ptr<Appointment> item = store.Add();
    WriteAppointment(e, *item);
    item->Save();
  }
}

// Every appointment of the file as entries; unsupported ones by subject.
std::vector<_MEC_CALENDAR> Import(const std::string& path, std::vector<std::string>* refused = nullptr) {
  IcsAppointmentStore store(path, false);
  // A non-fatal check, because the ASSERT macros need a function that returns void. Callers assert
  // the number of entries before they index the result.
  EXPECT_EQ(store.Open(), StoreOpened::Opened);
  std::vector<_MEC_CALENDAR> out;
  const int count = store.Count();
  std::unique_ptr<Appointment> item = store.GetFirst();
  for (int i = 0; i < count; ++i, item = store.GetNext()) {
    EXPECT_TRUE(item) << i;
    if (!item) break;
    _MEC_CALENDAR e{};
    // A refused appointment must still leave its subject in `e`, since the tests name the refused
    // events by it.
    if (ReadAppointment(*item, e) == AppointmentRead::Read) out.push_back(e);
    else if (refused) refused->push_back(U8(e.Subject));
  }
  // The loop's last step has already asked once beyond the count; asking again must still give
  // nothing. For an empty calendar this is the first GetNext after GetFirst.
  EXPECT_FALSE(store.GetNext());
  return out;
}

// Puts the times, repeat and first alarm into one string, so that a mismatch shows all of them
// together. A weekly entry with one alarm reads "20240131 930 - 20240131 1030 repeat 3 alarm 1/4".
std::string Times(const _MEC_CALENDAR& e) {
  return std::to_string(e.StartDate) + " " + std::to_string(e.StartTime) + " - " + std::to_string(e.EndDate) + " " +
         std::to_string(e.EndTime) + (e.AllDay ? " all day" : "") + " repeat " + std::to_string(e.RepeatType) +
         " alarm " + std::to_string(e.AlarmNum) + "/" + std::to_string(e.AlarmType1);
}

}  // namespace

TEST(IcsStore, TheDesktopReaderSeesWhatTheExportWrote) {
  velmar::test::ScopedTimeZone zone("Europe/Oslo");
  velmar::test::TempDir dir;
  const std::string path = dir.File("calendar.ics");
  _MEC_CALENDAR review = Make(u"Weekly review", 20240131, 930, 20240131, 1030);
  review.RepeatType = 3;
  review.AlarmNum = 1;
  review.AlarmType1 = 4;
  const std::u16string place = u"Café Müller, the long room at the back of the house, first floor";
  // The copy brings no terminating zero, so the text ends properly only because the rest of the
  // field is zero already. The text is long on purpose of the format: 64 characters, two more
  // bytes for é and ü, two escaped commas and "LOCATION:" make 77 bytes, over the 75 an iCalendar
  // line should hold.
  std::copy(place.begin(), place.end(), review.Local);
  _MEC_CALENDAR standup = Make(u"Stand-up", 20240129, 800, 20240129, 815);
  standup.RepeatType = 2;
  // The entry's end day is the last day it covers, while an iCalendar end date is the day after.
  // The 5th and 6th therefore go out as 2024-02-05 to 2024-02-07 and must come back as the 6th.
  // The 5th is also the month's first Monday, which gives the rule BYDAY=1MO.
  _MEC_CALENDAR holiday = Make(u"Holiday", 20240205, 0, 20240206, 0);
  holiday.AllDay = 1;
  holiday.RepeatType = 4;
  holiday.AlarmNum = 1;
  holiday.AlarmType1 = 13;
  {
    IcsAppointmentStore store(path, true);
    ASSERT_EQ(store.Open(), StoreOpened::Opened);
    Export(store, {review, standup, holiday});
  }
  // Python prints a negative time span as whole days down plus a rest: 15 minutes before the start
  // is "-1 day, 23:45:00" and exactly one day before is "-1 day, 0:00:00". Alarm types 4 and 13
  // are checked through these two values.
  EXPECT_EQ(RunPython("ics_read.py", path),
            "Weekly review | Café Müller, the long room at the back of the house, first floor | 2024-01-31T09:30:00 | "
            "2024-01-31T10:30:00 | FREQ=WEEKLY | -1 day, 23:45:00\n"
            "Stand-up | - | 2024-01-29T08:00:00 | 2024-01-29T08:15:00 | FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR | -\n"
            "Holiday | - | 2024-02-05 | 2024-02-07 | FREQ=MONTHLY;BYDAY=1MO | -1 day, 0:00:00\n");

  // A file that exists keeps its events; the new ones go into its calendar.
  const std::string before = velmar::test::ReadFile(path);
  {
    IcsAppointmentStore store(path, true);
    ASSERT_EQ(store.Open(), StoreOpened::Opened);
    Export(store, {Make(u"Later", 20240301, 1200, 0, 0)});
  }
  const std::string after = velmar::test::ReadFile(path);
  // The last 15 bytes are "END:VCALENDAR" with its CR and LF, the one line that has to move when
  // an event is added. All that stands before it must be unchanged byte for byte.
  EXPECT_EQ(after.compare(0, before.size() - 15, before, 0, before.size() - 15), 0);
  // The new event takes seven lines, its BEGIN and END included. A second calendar wrapper or
  // repeated header lines would raise the count.
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n') + 7)
      << after;
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
      << "a temporary file was left";

  // And back: what was written.
  const std::vector<_MEC_CALENDAR> back = Import(path);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(Times(back[0]), "20240131 930 - 20240131 1030 repeat 3 alarm 1/4");
  EXPECT_EQ(U8(back[0].Local), velmar::Utf16ToUtf8(place));
  EXPECT_EQ(Times(back[1]), "20240129 800 - 20240129 815 repeat 2 alarm 0/0");
  EXPECT_EQ(Times(back[2]), "20240205 0 - 20240206 0 all day repeat 4 alarm 1/13");
  // Written without an end, the entry comes back ending at the moment it starts.
  EXPECT_EQ(Times(back[3]), "20240301 1200 - 20240301 1200 repeat 0 alarm 0/0");
}

TEST(IcsStore, TheDesktopReadersFilesImportAsTheTableSays) {
  // The UTC and Tokyo times in the file are converted to the local zone, so the expected values
  // hold only while that zone is fixed.
  velmar::test::ScopedTimeZone zone("Europe/Oslo");
  velmar::test::TempDir dir;
  const std::string path = dir.File("written.ics");
  RunPython("ics_write.py", path);
  std::vector<std::string> refused;
  const std::vector<_MEC_CALENDAR> entries = Import(path, &refused);
  // Rules that end, skip weeks or leave days out are refused, not made
  // endless.
  EXPECT_EQ(refused, (std::vector<std::string>{"Every other week", "Five times", "Until March", "Without one day"}));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(U8(entries[0].Subject), "Working days");
  EXPECT_EQ(Times(entries[0]), "20240108 800 - 20240108 830 repeat 2 alarm 1/4");
  // 12:00 UTC is 14:00 in Oslo's summer; a 7-minute reminder is ten minutes.
  EXPECT_EQ(Times(entries[1]), "20240701 1400 - 20240701 1500 repeat 0 alarm 1/3");
  // 18:00 in Tokyo (its zone given in the file) is 10:00 in Oslo's winter.
  EXPECT_EQ(Times(entries[2]), "20240131 1000 - 20240131 1130 repeat 4 alarm 0/0");
  EXPECT_EQ(Times(entries[3]), "20240201 930 - 20240201 1030 repeat 6 alarm 0/0");
  std::string lorem;
  for (int i = 0; i < 20; ++i) lorem += "Lorem ipsum ";
  // The text is 20 times 12 characters plus three non-ASCII letters, far longer than one folded
  // line. It matches only if the folded pieces are joined without a lost or extra character.
  EXPECT_EQ(U8(entries[3].Description), lorem + "äöü");
  // A daily rule on Monday to Friday is every working day.
  EXPECT_EQ(U8(entries[4].Subject), "Weekdays");
  EXPECT_EQ(Times(entries[4]), "20240108 700 - 20240108 730 repeat 2 alarm 0/0");
}

// Files no exchange should spend minutes on, and events the calendar cannot
// hold: refused, never stored with a date 0 or an overflowed one.
TEST(IcsStore, FilesPastTheBoundsAndEventsWithoutATimeAreRefused) {
  velmar::test::TempDir dir;
  auto calendar = [](const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
  };
  // The UID is made of the summary's first four characters, so events put into one file need
  // summaries that differ there, as "Long" and "Month 38" do.
  auto event = [](const std::string& summary, const std::string& lines) {
    return "BEGIN:VEVENT\r\nUID:" + summary.substr(0, 4) + "@t\r\nSUMMARY:" + summary + "\r\n" + lines + "END:VEVENT\r\n";
  };
  // Past the size of any desktop calendar's file: not read at all.
  velmar::test::WriteFile(dir.File("huge.ics"), calendar(event("Big", "DTSTART:20240105T090000\r\n")));
  // Growing the valid calendar to one byte over the limit leaves its size as the reason for the
  // refusal, not its content.
  std::filesystem::resize_file(dir.File("huge.ics"), IcsAppointmentStore::kMaxFileBytes + 1);
  EXPECT_EQ(IcsAppointmentStore(dir.File("huge.ics"), false).Open(), StoreOpened::TooLarge);
  // Exporting into an existing file has to keep that file's events, so the limit applies in this
  // direction too.
  EXPECT_EQ(IcsAppointmentStore(dir.File("huge.ics"), true).Open(), StoreOpened::TooLarge);
  // A zone whose rule changes it every day since year 1.
  velmar::test::WriteFile(
      dir.File("zone.ics"),
      calendar("BEGIN:VTIMEZONE\r\nTZID:Daily\r\nBEGIN:STANDARD\r\nDTSTART:00010101T000000\r\n"
               "RRULE:FREQ=DAILY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
               event("Zoned", "DTSTART;TZID=Daily:20240105T090000\r\n")));
  // From year 1 to January 2024 a daily rule makes about 739,000 zone changes. Open has to refuse
  // such a file as a whole instead of working through them.
  EXPECT_EQ(IcsAppointmentStore(dir.File("zone.ics"), false).Open(), StoreOpened::Unusable);
  // Events without a start or with one of no calendar day; a line of 2 MB
  // that no writer folded is read whole (and cut to the field).
  velmar::test::WriteFile(
      dir.File("events.ics"),
      calendar(event("No start", "DESCRIPTION:none\r\n") +
               event("Long", "DTSTART:20240105T090000\r\nDURATION:P99999999W\r\n") +
               event("Month 38", "DTSTART:20240038T090000\r\n") +
               event("Unfolded", "DTSTART:20240105T090000\r\nDESCRIPTION:" + std::string(2u << 20, 'x') + "\r\n")));
  std::vector<std::string> refused;
  const std::vector<_MEC_CALENDAR> entries = Import(dir.File("events.ics"), &refused);
  // "No start" lacks DTSTART, 99999999 weeks run for about 1.9 million years, and 20240038 has
  // month 00 and day 38. Each is refused on its own while being read, so Open still succeeds and
  // the fourth event is imported.
  EXPECT_EQ(refused, (std::vector<std::string>{"No start", "Long", "Month 38"}));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(U8(entries[0].Subject), "Unfolded");
  // Of the 2,097,152 characters in the line, the first 1000 are kept.
  EXPECT_EQ(U8(entries[0].Description), std::string(1000, 'x'));
}

TEST(IcsStore, FilesThatAreNoCalendarAreToldAndKept) {
  velmar::test::TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  for (const char* name : {"missing.ics", "folder"}) {
    IcsAppointmentStore store(dir.File(name), false);
    // For an import, a path with no regular file behind it gives a different answer from a file
    // that is there but holds no calendar.
    EXPECT_EQ(store.Open(), StoreOpened::NoApplication) << name;
  }
  struct {
    const char* name;
    const char* text;
  } notCalendars[] = {
      {"words.ics", "Just some words\n"},
      {"card.ics", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n"},
  };
  for (const auto& c : notCalendars) {
    const std::string path = dir.File(c.name);
    { std::ofstream(path) << c.text; }
    for (bool exporting : {false, true}) {
      IcsAppointmentStore store(path, exporting);
      EXPECT_EQ(store.Open(), StoreOpened::NoCalendarFolder) << c.name << exporting;
    }
    // Checked after both directions were tried: a refused export must not have touched the file
    // either.
    EXPECT_EQ(velmar::test::ReadFile(path), c.text);
  }
  // A calendar without events has none to import.
  const std::string empty = dir.File("empty.ics");
  { std::ofstream(empty) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nEND:VCALENDAR\r\n"; }
  IcsAppointmentStore store(empty, false);
  ASSERT_EQ(store.Open(), StoreOpened::Opened);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_FALSE(store.GetFirst());

  // A file that cannot be written is an error with the reason.
  IcsAppointmentStore nowhere(dir.File("gone/calendar.ics"), true);
  // For an export a missing file is no error yet, even when its folder is missing too. The failure
  // comes with the first Save.
  ASSERT_EQ(nowhere.Open(), StoreOpened::Opened);
  std::unique_ptr<Appointment> item = nowhere.Add();
  WriteAppointment(Make(u"X", 20240101, 900, 0, 0), *item);
  // Caught by hand rather than with EXPECT_THROW because the text of the error is checked as well,
  // not just its type.
  try {
    item->Save();
    ADD_FAILURE() << "saved into a folder that does not exist";
  } catch (const AppointmentError& error) {
    EXPECT_NE(velmar::Utf16ToUtf8(error.Description()).find("No such file or directory"), std::string::npos);
  }
}

namespace {

// Only the notices' texts are told.
struct TextNotices : ToldNotices {
  // Answers at once with 1, the value of IDOK, so the test runs on without a user.
  int Notice(const CString& text, const CString&, int) override {
    told.push_back(velmar::Utf16ToUtf8(text.GetString()));
    return 1;
  }
  // The progress calls are left empty so that they add nothing to `told`, which the test compares
  // as a whole.
  void OpenProgress(const CString&, const CString&, int, int) override {}
  void StepProgress(int) override {}
  void CloseProgress() override {}
};

// Creates a popup window without WS_VISIBLE, so it exists but is not shown. The test opens it
// after activating the calendar and before waiting for the calendar window to appear.
HWND OpenWaitWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"CalendarIcsWait";
  RegisterClassW(&wc);
  return CreateWindowExW(0, u"CalendarIcsWait", u"Velmar - please wait", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr,
                         nullptr, nullptr);
}

}  // namespace

TEST(CalendarIcsWithThePhone, ThePhonesEntriesGoIntoAFileAndFromItIntoThePc) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForTheCalendar(link);
  velmar::test::TempDir dir;
  const std::u16string file = velmar::Utf8ToUtf16(dir.File("phone.ics"));
  {
    // The window lives in an inner scope so that it is destroyed before MEC_Shutdown is called.
    ToldWindow<TextNotices> dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    _MEC_DEVICE_INFO phone = link.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    // One more entry on the phone, repeating weekly with a reminder.
    _MEC_CALENDAR weekly = Make(u"Choir", 20120307, 1900, 20120307, 2100);
    weekly.Location = kLocationPhone;
    weekly.RepeatType = 3;
    weekly.AlarmNum = 1;
    weekly.AlarmType1 = 4;
    // Saved through the device before the window hears that the link is up, so the window's own
    // load finds it. With this entry the phone holds five, the number all later counts rest on.
    ASSERT_EQ(Device().SaveEntry(weekly), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    SendMessageW(w, kMsgActivate, 1, 0);
    OpenWaitWindow();
    // The model is looked at only after the window has become visible, and the wait is bounded so
    // that a window that never shows fails the test instead of hanging it.
    ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 30000));
    ASSERT_EQ(dlg.Model().Phone().size(), 5u);
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(kIdViewAll, BN_CLICKED), 0);
    dlg.SelectDropNode(dlg.PhoneNode());
    dlg.ShowStore(kLocationPhone, kViewAll);
    CUICalView* list = dlg.CurrentList();
    list->SelectAllRows(true);
    // The picker's answer is queued first because SendMessageW returns only when the command has
    // been handled, which includes the picker.
    vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, file});
    SendMessageW(list->GetSafeHwnd(), WM_COMMAND, kCmdExportOutlook, 0);
    EXPECT_EQ(dlg.told, std::vector<std::string>{"5 entries were exported."});
    const std::string read = RunPython("ics_read.py", velmar::Utf16ToUtf8(file));
    // Searched for rather than compared whole, so the other entries and their order don't matter
    // here. The reminder again reads as 15 minutes before the start.
    EXPECT_NE(read.find("Choir | - | 2012-03-07T19:00:00 | 2012-03-07T21:00:00 | FREQ=WEEKLY | -1 day, 23:45:00"),
              std::string::npos)
        << read;
    EXPECT_NE(read.find("Dentist | Main Street 5 | 2012-03-05T14:00:00 | 2012-03-05T15:00:00 | - | -"),
              std::string::npos)
        << read;

    // Into the PC store.
    dlg.told.clear();
    // Switches both the tree and the list to the PC before the import. `list` was fetched while
    // the phone was shown and goes on being used as the view of the PC store.
    dlg.SelectDropNode(dlg.PcNode());
    dlg.ShowStore(kLocationPc, kViewAll);
    vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, file});
    SendMessageW(list->GetSafeHwnd(), WM_COMMAND, kCmdImportOutlook, 0);
    EXPECT_EQ(dlg.told, std::vector<std::string>{"5 entries were imported."});
    ASSERT_EQ(list->GetItemCount(), 5);
    EXPECT_EQ(Label(dlg.Tree(), dlg.PcNode()), "PC(5/1000)");
    // Read back from the device layer as well, so that the entries are known to be stored and not
    // merely listed.
    const std::vector<_MEC_CALENDAR> pc = Device().ReadEntries(MEC_LOCATION_PC);
    ASSERT_EQ(pc.size(), 5u);
    // Without this flag the loop would pass silently if no entry had the subject.
    bool choir = false;
    for (const _MEC_CALENDAR& e : pc) {
      if (U8(e.Subject) != "Choir") continue;
      choir = true;
      EXPECT_EQ(Times(e), "20120307 1900 - 20120307 2100 repeat 3 alarm 1/4");
    }
    EXPECT_TRUE(choir);

    // Into the phone once it is gone: nothing is imported, and it says so.
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.told.clear();
    // Makes the phone the shown location again directly in the model, so the next import is aimed
    // at the phone that has just been disconnected.
    dlg.Model().SetShownLocation(kLocationPhone);
    vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, file});
    SendMessageW(list->GetSafeHwnd(), WM_COMMAND, kCmdImportOutlook, 0);
    EXPECT_EQ(dlg.told, std::vector<std::string>{"Not every entry of the file could be imported."});
    // Has to come while the window still exists, which is until the end of this scope.
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
