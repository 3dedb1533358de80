// The calendar's CSV and text files and the Export and Import buttons'
// menus: the cells as the files hold them, the two files byte for byte and
// as outside readers see them, export and import through the window with its
// limits and messages, the menus' state, and a round through the simulated
// phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/AgendaViews.h"
#include "plugins/calendar/CalendarCsv.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarStores.h"
#include "plugins/calendar/ExchangeMenus.h"
#include "plugins/calendar/tests/CalendarTestSupport.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace calendar;
using namespace calendar::test;
using calendar::files::Format;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

namespace {

std::string U8(std::u16string_view s) { return velmar::Utf16ToUtf8(s); }
std::u16string U16(const std::string& s) { return velmar::Utf8ToUtf16(s); }

void SetText(WCHAR* field, const char16_t* text) {
  std::u16string s(text);
  std::copy(s.begin(), s.end(), field);
  field[s.size()] = 0;
}

_MEC_CALENDAR Make(int location, int start, int startTime, int end, int endTime, const char16_t* subject,
                   const char16_t* place = u"", const char16_t* remark = u"") {
  _MEC_CALENDAR e{};
  e.CalendarIndex = 7;
  e.nSaveMode = 1;
  e.Location = location;
  e.StartDate = start;
  e.StartTime = static_cast<uint16_t>(startTime);
  e.EndDate = end;
  e.EndTime = static_cast<uint16_t>(endTime);
  SetText(e.Subject, subject);
  SetText(e.Local, place);
  SetText(e.Description, remark);
  return e;
}

// The three entries of the golden files.
std::vector<_MEC_CALENDAR> GoldenEntries() {
  _MEC_CALENDAR meeting =
      Make(kLocationPc, 20081231, 930, 20081231, 1030, u"Meeting, team", u"Room 1", u"Agenda:\r\n1. budget\t2. plan");
  meeting.RepeatType = 3;
  meeting.AlarmType1 = 3;
  _MEC_CALENDAR holiday = Make(kLocationPhone, 20240105, 900, 20240105, 1700, u"Holiday");
  holiday.AllDay = 1;
  holiday.RepeatType = 6;
  holiday.AlarmType1 = 13;
  // A store of neither kind, an all-day value and a repeat out of range.
  _MEC_CALENDAR call = Make(3, 20240131, 5, 0, 0, u"Call", u"Desk");
  call.AllDay = 2;
  call.RepeatType = -1;
  return {meeting, holiday, call};
}

std::string FileText(const std::u16string& text) { return files::FileBytes(text); }

// The window with its boxes told to the test, each as a line; questions
// answered with `answer`.
// The steps are not told, the close says after how many.
struct FilesNotices : ToldNotices {
  void StepProgress(int step) override { steps = step; }
  void CloseProgress() override { told.push_back("close after " + std::to_string(steps)); }
};

class FilesWindow : public ToldWindow<FilesNotices> {
 public:
  int& cancelAt = cancelAfter;
  std::vector<UINT> exchange;
  void RunExchangeCommand(UINT command) override {
    exchange.push_back(command);
    if (!onlyRecord) CAgendaPaneDlg::RunExchangeCommand(command);
  }
  // Set where a test checks only which command arrives: the backups and
  // the iCalendar exchange would open their file dialogs.
  bool onlyRecord = false;
  std::string Told() const {
    std::string out;
    for (const std::string& line : told) out += line + "; ";
    return out;
  }
};

class CalendarFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = std::make_unique<FilesWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    SendMessageW(W(), kMsgActivate, 1, 0);
  }
  void TearDown() override {
    vt::ClearAnswers();
    dlg_->ReleaseTreeData();
  }
  HWND W() { return dlg_->GetSafeHwnd(); }
  void Show(int location, int view) {
    SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdViewMonth + view, BN_CLICKED), 0);
    dlg_->Model().SetShownLocation(location);
    dlg_->ShowStore(location, view);
  }
  std::string File(const std::string& name) { return (program_.path() / name).string(); }
  CString Path(const std::string& name) { return CString(U16(File(name)).c_str()); }
  // A file of lines as the import reads it: FF FE, UTF-16LE.
  std::string Write(const std::string& name, const std::u16string& text) {
    velmar::test::WriteFile(File(name), FileText(text));
    return File(name);
  }
  std::string Import(Format format, const std::string& name) {
    dlg_->told.clear();
    dlg_->steps = 0;
    if (format == Format::Csv) dlg_->Files().ReadCsvFile(Path(name));
    else dlg_->Files().ReadTextFile(Path(name));
    return dlg_->Told();
  }
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<FilesWindow> dlg_;
};

// The CSV file's line of an entry of the store `store` (the PC's unless
// told) on 2024-01-05, 9:00 to 10:00, with `subject`.
std::u16string CsvLine(const std::u16string& subject, const std::u16string& date = u"2024-01-05",
                       const std::u16string& store = u"2") {
  return subject + u"\t \t \t " + date + u"\t 9:00\t " + date + u"\t 10:00\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t " + store +
         u"\t \n";
}
std::u16string PhoneLine(const std::u16string& subject) { return CsvLine(subject, u"2024-01-05", u"1"); }
const std::u16string kCsvHeader = u"S\t P\t R\t SD\t ST\t ED\t ET\t A\t R\t 1\t 2\t 3\t 4\t 5\t L\t \t\n";

}  // namespace

// ------------------------------------------------------------------ cells

TEST(CalendarFileCells, DatesAndTimesAsTheFilesHoldThem) {
  // Written: yyyy-mm-dd, and h:mm without a leading zero in the hour.
  EXPECT_EQ(U8(files::DateCell(20081231)), "2008-12-31");
  EXPECT_EQ(U8(files::DateCell(0)), "");
  struct {
    int hhmm;
    const char* text;
  } times[] = {{930, "9:30"}, {1430, "14:30"}, {5, "0:05"}, {0, "0:00"}};
  for (const auto& t : times) EXPECT_EQ(U8(files::TimeCell(t.hhmm)), t.text);
  // Read: the date's separators may be any and the month and day short;
  // without separators, or naming no day, it is no date.
  struct {
    const char16_t* cell;
    int value;
    bool real;
  } dates[] = {
      {u"2008-12-31", 20081231, true}, {u"2024/1/5", 20240105, true},    {u"2024-1-31", 20240131, true},
      {u"2024-02-29", 20240229, true}, {u"2023-02-29", 20230229, false}, {u"2024-13-45", 20241345, false},
      {u"20240131", 20240300, false},  {u"", 0, false},
  };
  for (const auto& d : dates) {
    EXPECT_EQ(files::ReadDate(d.cell), d.value) << U8(d.cell);
    EXPECT_EQ(files::IsDate(files::ReadDate(d.cell)), d.real) << U8(d.cell);
  }
  struct {
    const char16_t* cell;
    int value;
    bool real;
  } readTimes[] = {{u"9:30", 930, true}, {u"14:30", 1430, true}, {u"0:05", 5, true}, {u"25:99", 2599, false}, {u"", 0, true}};
  for (const auto& t : readTimes) {
    EXPECT_EQ(files::ReadTime(t.cell), t.value) << U8(t.cell);
    EXPECT_EQ(files::IsTime(files::ReadTime(t.cell)), t.real) << U8(t.cell);
  }
  // Texts stand as they are, quoted when a reader would split or trim them.
  struct {
    const char16_t* text;
    char16_t separator;
    const char* cell;
  } texts[] = {{u"plain text", u'\t', "plain text"},
               {u"a,b\tc\r\nd", u'\t', "\"a,b\tc\r\nd\""},
               {u"say \"hi\"", u'\t', "\"say \"\"hi\"\"\""},
               {u" leading", u',', "\" leading\""},
               {u"trailing ", u',', "trailing "},
               {u"", u'\t', ""}};
  for (const auto& t : texts) EXPECT_EQ(U8(files::CellText(t.text, t.separator)), t.cell) << U8(t.text);
}

TEST(CalendarFileCells, ALineTakesOnlyWhatItsOwnCellsSay) {
  _MEC_CALENDAR e{};
  // Out-of-range numbers leave their fields as zeroed; the alarms set are
  // counted.
  ASSERT_TRUE(files::DecodeLine(Format::Csv, u"S\t P\t R\t 2024-01-05\t 9:00\t 2024-01-05\t 10:00\t 7\t 9\t 2\t 99\t 0\t 15\t 0\t 1\t ", e));
  EXPECT_EQ(e.AllDay, 0);
  EXPECT_EQ(e.RepeatType, 0);
  EXPECT_EQ(e.AlarmType1, 2);
  EXPECT_EQ(e.AlarmType2, 0);
  EXPECT_EQ(e.AlarmType4, 15);
  EXPECT_EQ(e.AlarmNum, 2);
  EXPECT_EQ(e.Location, kLocationPhone);
  EXPECT_EQ(e.StartTime, 900);
  // A subject of blanks keeps them; one blank alone is an empty cell.
  e = {};
  ASSERT_TRUE(files::DecodeLine(Format::Csv, u"  x\t \t \t \t \t \t \t \t \t \t \t \t \t \t 2\t ", e));
  EXPECT_EQ(U8(e.Subject), "  x");
  e = {};
  ASSERT_TRUE(files::DecodeLine(Format::Csv, u" \t \t \t \t \t \t \t \t \t \t \t \t \t \t 2\t ", e));
  EXPECT_EQ(U8(e.Subject), "");
  // An impossible date or time is no entry.
  for (const char16_t* line : {u"S\t \t \t 2024-13-45\t \t \t \t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 2\t ",
                               u"S\t \t \t 2024-01-05\t 25:99\t 2024-01-05\t 10:00\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 2\t ",
                               u"S\t \t \t 20240131\t \t \t \t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 2\t "}) {
    e = {};
    EXPECT_FALSE(files::DecodeLine(Format::Csv, line, e)) << U8(line);
  }
  // Fourteen cells (the store missing, not the fifth alarm's) or an empty
  // store cell leave the store unread: the import picks it. A store the
  // calendar does not have makes the line no entry.
  const std::u16string head = u"S\t \t \t 2024-01-05\t \t \t \t 0\t 0\t 0\t 0\t 0\t 0\t ";
  struct {
    std::u16string rest;
    bool entry;
    int location;
  } stores[] = {{u"2\t ", true, 0},        {u"0\t  \t ", true, 0},      {u"0\t 1\t ", true, kLocationPhone},
                {u"0\t 2\t ", true, kLocationPc}, {u"0\t 4\t ", false, 0}, {u"0\t 0\t ", false, 0},
                {u"0\t x\t ", false, 0},     {u"0\t -1\t ", false, 0}};
  for (const auto& c : stores) {
    e = {};
    EXPECT_EQ(files::DecodeLine(Format::Csv, head + c.rest, e), c.entry) << U8(c.rest);
    EXPECT_EQ(e.Location, c.location) << U8(c.rest);
  }
  // The text file: a date's padding goes, the texts follow the numbers.
  e = {};
  ASSERT_TRUE(files::DecodeLine(
      Format::Text,
      u"      2024-01-05,            9:00,      2024-01-05,           10:00,               0,               3,"
      u"               5,               0,               0,               0,               0,               2, Lunch, Cafe, Soup,",
      e));
  EXPECT_EQ(e.StartDate, 20240105);
  EXPECT_EQ(e.EndTime, 1000);
  EXPECT_EQ(e.RepeatType, 3);
  EXPECT_EQ(e.AlarmType1, 5);
  EXPECT_EQ(U8(e.Subject) + "|" + U8(e.Local) + "|" + U8(e.Description), "Lunch|Cafe|Soup");
}

// Quoted cells hold separators and line breaks; an unquoted double quote,
// as older files and other writers have it, stands as it is.
TEST(CalendarFileCells, RecordsSpanTheLinesTheirQuotedCellsHold) {
  const std::u16string text =
      u"titles\t \t\n"
      u"\"Meeting, \"\"team\"\"\"\t \"Room\t1\"\t \"Agenda:\r\n1. budget\n2. plan\"  \t 2008-12-31\t \n"
      u"\r\n"
      u"\"Quoted\" by hand\t 12\" disc\t \"open\t 2024-01-05\t \n"
      u" \"x\"\t \n";
  files::RecordReader records(text, Format::Csv);
  std::vector<std::u16string> cells;
  bool blank = false;
  std::vector<std::string> seen;
  while (records.Next(cells, blank)) {
    std::string row = std::to_string(records.Line()) + (blank ? " blank" : "") + ":";
    for (size_t i = 0; i < 4; ++i) row += U8(cells[i]) + "|";
    seen.push_back(row);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1:titles||||",
                                            "2:Meeting, \"team\"|Room\t1|Agenda:\r\n1. budget\n2. plan|2008-12-31|",
                                            "5 blank:||||",
                                            "6:\"Quoted\" by hand|12\" disc|\"open|2024-01-05|",
                                            "7: \"x\"||||"}));
  EXPECT_EQ(cells.size(), files::kTitleKeys.size());
}

// -------------------------------------------------------------- the files

TEST_F(CalendarFilesTest, TheTwoFilesByteForByteAndAsOutsideReadersSeeThem) {
  dlg_->Model().Exports() = GoldenEntries();
  const fs::path data = velmar::test::SourceDir() / "plugins/calendar/tests/data";
  ASSERT_TRUE(dlg_->Files().WriteCsvFile(Path("out.csv")));
  ASSERT_TRUE(dlg_->Files().WriteTextFile(Path("out.txt")));
  EXPECT_EQ(dlg_->Told(), "tell 3 entries were exported.; tell 3 entries were exported.; ");
  EXPECT_EQ(velmar::test::ReadFile(File("out.csv")), velmar::test::ReadFile(data / "calendar-export.csv"));
  EXPECT_EQ(velmar::test::ReadFile(File("out.txt")), velmar::test::ReadFile(data / "calendar-export.txt"));

  // `file` sees UTF-16 text (its guess of "CSV" for the text file's commas
  // left out), its lines ended by LF in the CSV file (a remark's own CR LF
  // inside its quotes) and by CR LF in the text file.
  std::string out;
  ASSERT_EQ(velmar::test::RunProgram({"file", "-b", "-e", "csv", File("out.csv")}, out), 0);
  EXPECT_NE(out.find("UTF-16, little-endian"), std::string::npos) << out;
  EXPECT_EQ(out.find("with CRLF line terminators"), std::string::npos) << out;
  ASSERT_EQ(velmar::test::RunProgram({"file", "-b", "-e", "csv", File("out.txt")}, out), 0);
  EXPECT_NE(out.find("UTF-16, little-endian"), std::string::npos) << out;
  EXPECT_NE(out.find("with CRLF line terminators"), std::string::npos) << out;

  // iconv and Python's csv module split every row into its fields.
  std::string utf8;
  ASSERT_EQ(velmar::test::RunProgram({"iconv", "-f", "UTF-16", "-t", "UTF-8", File("out.csv")}, utf8), 0);
  const std::string script = (velmar::test::SourceDir() / "plugins/calendar/tests/calendar_csv_cells.py").string();
  ASSERT_EQ(velmar::test::RunProgram({"python3", script}, out, &utf8), 0) << out;
  EXPECT_EQ(out,
            "17:Subject:|Place:|Remark:|Start:|Start time:|End:|End time:|All day|Repeat:|Alarm 1:|Alarm 2:|Alarm 3:|"
            "Alarm 4:|Alarm 5:|Save to:\n"
            "16:Meeting, team|Room 1|Agenda:\\r\\n1. budget\\t2. plan|2008-12-31|9:30|2008-12-31|10:30|0|3|3|0|0|0|0|2\n"
            "16:Holiday|||2024-01-05||2024-01-05||1|6|13|0|0|0|0|1\n"
            "15:Call|Desk||2024-01-31||||2|-1|0|0|0|0|0|\n");
}

TEST_F(CalendarFilesTest, ARoundTripGivesTheEntriesBack) {
  device_.phone = {100, 0};
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  Show(kLocationPc, kViewAll);
  for (Format format : {Format::Csv, Format::Text}) {
    SCOPED_TRACE(format == Format::Csv ? "CSV" : "text");
    std::vector<_MEC_CALENDAR> entries = GoldenEntries();
    entries[2].Location = kLocationPc;
    _MEC_CALENDAR late = Make(kLocationPhone, 20240229, 2359, 20240301, 5, u"Night, shift", u"Gate 4", u"Bring keys");
    for (int32_t* alarm : {&late.AlarmType1, &late.AlarmType2, &late.AlarmType3, &late.AlarmType4, &late.AlarmType5})
      *alarm = 15;
    late.AlarmNum = 5;
    late.RepeatType = 4;
    entries.push_back(late);
    entries[0].AlarmNum = 1;
    entries[1].AlarmNum = 1;
    dlg_->Model().Exports() = entries;
    device_.saved.clear();
    const std::string name = format == Format::Csv ? "trip.csv" : "trip.txt";
    ASSERT_TRUE(format == Format::Csv ? dlg_->Files().WriteCsvFile(Path(name)) : dlg_->Files().WriteTextFile(Path(name)));
    // Each entry into the store its line names, the PC shown.
    EXPECT_EQ(Import(format, name),
              "progress 12/4; tell 2 entries were imported into the PC. 2 entries were imported into the phone.; ");
    ASSERT_EQ(device_.saved.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      _MEC_CALENDAR want = entries[i];
      const _MEC_CALENDAR& got = device_.saved[i];
      // What the files do not keep: the index and the save mode; the times
      // of an all-day entry or of one without an end date; an all-day or
      // repeat value out of range. Texts come back whole.
      want.CalendarIndex = got.CalendarIndex;
      want.nSaveMode = 0;
      if (want.AllDay != 0 || want.EndDate == 0) want.StartTime = want.EndTime = 0;
      if (want.AllDay != 0 && want.AllDay != 1) want.AllDay = 0;
      if (want.RepeatType < 0 || want.RepeatType > 6) want.RepeatType = 0;
      EXPECT_EQ(U8(got.Subject), U8(want.Subject)) << i;
      EXPECT_EQ(U8(got.Local), U8(want.Local)) << i;
      EXPECT_EQ(U8(got.Description), U8(want.Description)) << i;
      EXPECT_EQ(memcmp(&got, &want, sizeof want), 0) << i << ": " << got.StartDate << " " << got.StartTime << "-"
                                                     << got.EndDate << " " << got.EndTime << " all day " << got.AllDay
                                                     << " repeat " << got.RepeatType << " alarms " << got.AlarmNum;
    }
    // Each entry joined its store's list.
    EXPECT_EQ(dlg_->Model().Pc().size(), format == Format::Csv ? 2u : 4u);
    EXPECT_EQ(dlg_->Model().Phone().size(), format == Format::Csv ? 2u : 4u);
  }
  // The held form: without an end date the start time is not written.
  dlg_->Model().Exports() = {Make(kLocationPc, 20081231, 930, 0, 0, u"Open end")};
  ASSERT_TRUE(dlg_->Files().WriteCsvFile(Path("open.csv")));
  const std::vector<std::u16string> lines = files::Lines(velmar::test::ReadFile(File("open.csv")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(U8(lines[1]), "Open end\t \t \t 2008-12-31\t \t \t \t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 2\t ");
}

// A line whose repeat is out of range kept its cell, so the alarms and the
// place stay where they were; a line lacking cells takes nothing from the
// line before it.
TEST_F(CalendarFilesTest, OneLineNeverShiftsOrFillsAnother) {
  _MEC_CALENDAR odd = Make(kLocationPc, 20240105, 900, 20240105, 1000, u"Odd", u"Hall");
  odd.RepeatType = -1;
  odd.AllDay = 5;
  odd.AlarmType1 = 4;
  dlg_->Model().Exports() = {odd};
  ASSERT_TRUE(dlg_->Files().WriteTextFile(Path("odd.txt")));
  EXPECT_EQ(Import(Format::Text, "odd.txt"), "tell 1 entry was imported into the PC.; ");
  ASSERT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.saved[0].AlarmType1, 4);
  EXPECT_EQ(device_.saved[0].Location, kLocationPc);
  EXPECT_EQ(U8(device_.saved[0].Local), "Hall");
  EXPECT_EQ(U8(device_.saved[0].Subject), "Odd");

  device_.saved.clear();
  const std::u16string full =
      u"      2024-01-05,            9:00,      2024-01-05,           10:00,               1,               3,"
      u"               5,               5,               0,               0,               0,               2, Lunch, Cafe, Soup,\r\n";
  // Its all-day, repeat and first alarm cells out of range, its place and
  // remark cells missing.
  const std::u16string shortLine =
      u"      2024-01-06,                ,      2024-01-06,                ,               7,               9,"
      u"              99,               0,               0,               0,               0,               2, Walk,\r\n";
  Write("cells.txt", u"titles\r\n" + full + shortLine);
  EXPECT_EQ(Import(Format::Text, "cells.txt"), "progress 12/2; tell 2 entries were imported into the PC.; ");
  ASSERT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(U8(device_.saved[1].Subject), "Walk");
  EXPECT_EQ(U8(device_.saved[1].Local), "");
  EXPECT_EQ(U8(device_.saved[1].Description), "");
  EXPECT_EQ(device_.saved[1].AllDay, 0);
  EXPECT_EQ(device_.saved[1].RepeatType, 0);
  EXPECT_EQ(device_.saved[1].AlarmNum, 0);
}

// ------------------------------------------------------ import, its limits

// A line that is no entry refuses the whole file, named by its line; a
// save that fails, or a Cancel, takes out what came in: the store is, byte
// for byte, what it was.
TEST_F(CalendarFilesTest, AnImportIsWholeOrNothing) {
  device_.keeps = true;
  device_.entries[kLocationPc] = {Make(kLocationPc, 20120305, 905, 20120305, 1000, u"Kept")};
  const std::string before = device_.Dump();
  // A quoted remark of two lines moves the bad line down to line 5.
  Write("dates.csv", kCsvHeader + CsvLine(u"One") + u"Two\t \t \"a\nb\"\t 2024-01-05\t \t \t \t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 2\t \n" +
                         u"\n" + CsvLine(u"Bad", u"2024-13-45") + CsvLine(u"Three"));
  EXPECT_EQ(Import(Format::Csv, "dates.csv"),
            "tell Nothing was imported; the calendar is as it was. Line 6: Start: \"2024-13-45\" is no date.; ");
  Write("times.txt", u"titles\r\n      2024-01-05,           25:99,      2024-01-05,           10:00,               0,"
                     u"               0,               0,               0,               0,               0,               0,"
                     u"               2, T, , ,\r\n");
  EXPECT_EQ(Import(Format::Text, "times.txt"),
            "tell Nothing was imported; the calendar is as it was. Line 2: Start time: \"25:99\" is no time of "
            "day.; ");
  // A line for a store the calendar does not have.
  Write("store.csv", kCsvHeader + CsvLine(u"One") + CsvLine(u"Two", u"2024-01-05", u"4"));
  EXPECT_EQ(Import(Format::Csv, "store.csv"),
            "tell Nothing was imported; the calendar is as it was. Line 3: Save to: \"4\" names no store of the "
            "calendar.; ");
  EXPECT_TRUE(device_.saved.empty());

  Write("three.csv", kCsvHeader + CsvLine(u"A") + CsvLine(u"B") + CsvLine(u"C"));
  // The second save fails (a phone gone, a store that refuses).
  device_.failSave = 2;
  EXPECT_EQ(Import(Format::Csv, "three.csv"),
            "progress 12/3; close after 1; tell The import could not be finished; the calendar is as it was.; ");
  EXPECT_TRUE(device_.Dump() == before);
  // Cancelled after the second entry.
  dlg_->cancelAt = 2;
  EXPECT_EQ(Import(Format::Csv, "three.csv"),
            "progress 12/3; close after 2; tell The import could not be finished; the calendar is as it was.; ");
  EXPECT_TRUE(device_.Dump() == before);
  EXPECT_EQ(device_.deleted.size(), 4u);
  EXPECT_EQ(dlg_->Model().Pc().size(), 0u);
  // Lines for both stores: what came into either goes again.
  device_.phone = {10, 0};
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  Show(kLocationPc, kViewAll);
  device_.entries[kLocationPhone] = {Make(kLocationPhone, 20120306, 905, 20120306, 1000, u"Kept too")};
  const std::string both = device_.Dump();
  device_.deleted.clear();
  Write("both.csv", kCsvHeader + CsvLine(u"A") + PhoneLine(u"P") + CsvLine(u"C"));
  dlg_->cancelAt = 0;
  device_.failSave = 3;
  EXPECT_EQ(Import(Format::Csv, "both.csv"),
            "progress 12/3; close after 2; tell The import could not be finished; the calendar is as it was.; ");
  EXPECT_TRUE(device_.Dump() == both);
  ASSERT_EQ(device_.deleted.size(), 2u);
  EXPECT_EQ(device_.deleted[0].substr(0, 2) + device_.deleted[1].substr(0, 2), "2:1:");
  // A file that is not there.
  EXPECT_EQ(Import(Format::Csv, "missing.csv"), "tell Not every entry of the file could be imported.; ");
}

TEST_F(CalendarFilesTest, TheLimitsOfTheFilesAndTheStores) {
  // More than 1000 entries, in either file, bring nothing in; 1000 come in
  // whole.
  const std::string tooMany = "tell Nothing was imported; the calendar is as it was. The file holds more than the "
                              "calendar can.; ";
  std::u16string csv = kCsvHeader;
  for (int i = 0; i < 1001; ++i) csv += CsvLine(u"E" + U16(std::to_string(i)));
  Write("many.csv", csv);
  EXPECT_EQ(Import(Format::Csv, "many.csv"), tooMany);
  EXPECT_TRUE(device_.saved.empty());
  const std::u16string line =
      u"      2024-01-05,            9:00,      2024-01-05,           10:00,               0,               0,"
      u"               0,               0,               0,               0,               0,               2, T, , ,\r\n";
  std::u16string text = u"titles\r\n";
  for (int i = 0; i < 1000; ++i) text += line;
  Write("full.txt", text);
  Write("over.txt", text + line);
  EXPECT_EQ(Import(Format::Text, "over.txt"), tooMany);
  EXPECT_TRUE(device_.saved.empty());
  EXPECT_EQ(Import(Format::Text, "full.txt"), "progress 12/1000; tell 1000 entries were imported into the PC.; ");
  EXPECT_EQ(device_.saved.size(), 1000u);
  // A file past the size of any export is not read (64 MB).
  Write("huge.csv", kCsvHeader);
  fs::resize_file(File("huge.csv"), 64u << 20);
  EXPECT_EQ(Import(Format::Csv, "huge.csv"), tooMany);

  // A PC store without room for every entry: told at once, nothing saved.
  device_.saved.clear();
  Write("two.csv", kCsvHeader + CsvLine(u"A") + CsvLine(u"B"));
  for (int count : {1000, 999}) {
    device_.pcCount = count;
    EXPECT_EQ(Import(Format::Csv, "two.csv"), "tell The PC's calendar is full (1000 entries).; ");
    EXPECT_TRUE(device_.saved.empty());
  }

  // A phone's line needs the phone and its room, a line that names no store
  // goes to the store shown, and a PC's line to the PC whatever is shown.
  device_.pcCount = 0;
  Write("phone.csv", kCsvHeader + PhoneLine(u"A") + PhoneLine(u"B"));
  Write("nostore.csv", kCsvHeader + CsvLine(u"A", u"2024-01-05", u"") + CsvLine(u"B", u"2024-01-05", u""));
  Show(kLocationPhone, kViewAll);
  const std::string noPhone = "tell The phone is not connected: nothing was imported.; ";
  EXPECT_EQ(Import(Format::Csv, "phone.csv"), noPhone);
  EXPECT_EQ(Import(Format::Csv, "nostore.csv"), noPhone);
  Write("mixed.csv", kCsvHeader + CsvLine(u"A") + PhoneLine(u"B"));
  EXPECT_EQ(Import(Format::Csv, "mixed.csv"), noPhone);
  EXPECT_TRUE(device_.saved.empty());
  EXPECT_EQ(Import(Format::Csv, "two.csv"), "progress 15/2; tell 2 entries were imported into the PC.; ");
  ASSERT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(device_.saved[1].Location, kLocationPc);
  device_.saved.clear();
  device_.phone = {5, 4};
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  Show(kLocationPhone, kViewAll);
  EXPECT_EQ(Import(Format::Csv, "phone.csv"), "tell The phone's calendar is full.; ");
  EXPECT_EQ(Import(Format::Csv, "nostore.csv"), "tell The phone's calendar is full.; ");
  EXPECT_TRUE(device_.saved.empty());
  device_.phone = {6, 4};
  EXPECT_EQ(Import(Format::Csv, "nostore.csv"), "progress 15/2; tell 2 entries were imported into the phone.; ");
  ASSERT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(device_.saved[0].Location, kLocationPhone);
  EXPECT_EQ(dlg_->Model().Phone().size(), 2u);
  // Each store is held to its own room: a full PC keeps no phone line out.
  device_.pcCount = 1000;
  device_.phone = {10, 6};
  EXPECT_EQ(Import(Format::Csv, "mixed.csv"), "tell The PC's calendar is full (1000 entries).; ");
  EXPECT_EQ(Import(Format::Csv, "phone.csv"), "progress 15/2; tell 2 entries were imported into the phone.; ");
  EXPECT_EQ(dlg_->Model().Phone().size(), 4u);
}

// ------------------------------------------------- the menus and commands

TEST_F(CalendarFilesTest, TheMenusFollowStoreViewAndSelection) {
  device_.entries[kLocationPc] = {Make(kLocationPc, 20120305, 905, 20120305, 1000, u"A"),
                                  Make(kLocationPc, 20120305, 1100, 20120305, 1200, u"B")};
  device_.entries[kLocationPc][1].CalendarIndex = 8;
  device_.entries[kLocationPhone] = device_.entries[kLocationPc];
  for (auto& e : device_.entries[kLocationPhone]) e.Location = kLocationPhone;
  dlg_->Model().Pc() = device_.entries[kLocationPc];
  dlg_->Model().Phone() = device_.entries[kLocationPhone];
  dlg_->m_nCurDate = 20120305;
  // Enabled items as their ids' last two digits.
  auto enabled = [&](HMENU menu) {
    std::string out;
    HMENU popup = GetSubMenu(menu, 0);
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      const UINT id = GetMenuItemID(popup, i);
      out += std::to_string(id % 100) + ((GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) ? "- " : "+ ");
    }
    return out;
  };
  struct {
    int location, view;
    std::vector<int> rows;  // selected, by entry (-1: an hour row)
    const char* exportItems;
    const char* importItems;
  } cases[] = {
      {kLocationPhone, kViewAll, {0}, "73+ 85+ 74+ 79- 80+ 81+ ", "75+ 86+ 76+ 82- 83+ 84+ "},
      {kLocationPc, kViewAll, {}, "73- 85- 74- 79+ 80- 81+ ", "75+ 86+ 76+ 82+ 83- 84+ "},
      {kLocationPc, kViewAll, {0, 1}, "73+ 85+ 74+ 79+ 80- 81+ ", "75+ 86+ 76+ 82+ 83- 84+ "},
      {kLocationPc, kViewDay, {-1}, "73- 85- 74- 79+ 80- 81+ ", "75+ 86+ 76+ 82+ 83- 84+ "},
      {kLocationPc, kViewDay, {-1, 1}, "73+ 85+ 74+ 79+ 80- 81+ ", "75+ 86+ 76+ 82+ 83- 84+ "},
      {kLocationPc, kViewMonth, {}, "73- 85- 74- 79+ 80- 81+ ", "75+ 86+ 76+ 82+ 83- 84+ "},
      {kLocationPhone, kViewWeek, {}, "73- 85- 74- 79- 80+ 81+ ", "75+ 86+ 76+ 82- 83+ 84+ "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("location " + std::to_string(c.location) + ", view " + std::to_string(c.view));
    Show(c.location, c.view);
    if (CUICalView* list = dlg_->CurrentList()) {
      list->SetItemState(-1, 0, LVIS_SELECTED);
      for (int entry : c.rows) {
        // The entry's row, or the hour row above the first entry.
        int row = -1, seen = 0;
        for (int r = 0; r < list->GetItemCount(); ++r)
          if (list->IsEntryRow(r) && seen++ == std::max(entry, 0)) row = entry < 0 ? r - 1 : r;
        ASSERT_GE(row, 0);
        list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
      }
    }
    // The Export button's click: the menus are made anew before it opens
    // its menu, and the ones made before go.
    const HMENU before = dlg_->ExportMenu();
    SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdExport, BN_CLICKED), 0);
    EXPECT_NE(dlg_->ExportMenu(), before);
    EXPECT_FALSE(IsMenu(before));
    EXPECT_EQ(enabled(dlg_->ExportMenu()), c.exportItems);
    EXPECT_EQ(enabled(dlg_->ImportMenu()), c.importItems);
  }
  // The texts are the language file's.
  EXPECT_EQ(U8(velmar::MenuText(dlg_->ImportMenu())),
            "Import\n  From a CSV file\n  From a text file\n  From an iCalendar file\n  PC entries from an XML "
            "file\n  Phone entries from an XML file\n  From vCalendar files\n");
  // A notification is no command: the menus stay.
  const HMENU kept = dlg_->ExportMenu();
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdDetail, EN_CHANGE), 0);
  EXPECT_EQ(dlg_->ExportMenu(), kept);
  // Each menu command runs as the list views' command of the same name.
  dlg_->exchange.clear();
  dlg_->onlyRecord = true;
  for (UINT id : {kMenuExportOutlook, kMenuBackupPc, kMenuBackupPhone, kMenuBackupVcs, kMenuImportOutlook,
                  kMenuRestorePc, kMenuRestorePhone, kMenuRestoreVcs})
    SendMessageW(W(), WM_COMMAND, id, 0);
  EXPECT_EQ(dlg_->exchange, (std::vector<UINT>{kCmdExportOutlook, kCmdBackupPc, kCmdBackupPhone, kCmdBackupVcs,
                                               kCmdImportOutlook, kCmdRestorePc, kCmdRestorePhone, kCmdRestoreVcs}));
}

TEST_F(CalendarFilesTest, ExportAndImportThroughTheButtonsMenus) {
  device_.entries[kLocationPc] = {Make(kLocationPc, 20120305, 905, 20120305, 1000, u"A, first"),
                                  Make(kLocationPc, 20120306, 905, 20120306, 1000, u"B")};
  device_.entries[kLocationPc][1].CalendarIndex = 8;
  dlg_->Model().Pc() = device_.entries[kLocationPc];
  Show(kLocationPc, kViewAll);
  CUICalView* list = dlg_->CurrentList();
  list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  // Export > CSV, as clicked: the button opens the menu just made.
  const std::string path = File("picked.csv");
  vt::AnswerNext({vt::ModalKind::Menu, 0, u"", static_cast<int>(kMenuExportCsv)});
  vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, U16(path)});
  ASSERT_TRUE(vt::ClickButton(W(), kIdExport));
  ASSERT_TRUE(vt::WaitUntil([&] { return !dlg_->told.empty(); }));
  EXPECT_EQ(dlg_->Told(), "tell 1 entry was exported.; ");
  EXPECT_EQ(dlg_->exchange, std::vector<UINT>{kCmdExportCsv});
  const std::string written = velmar::test::ReadFile(path);
  // The file is there: the next export to it asks first, and Cancel keeps it.
  dlg_->told.clear();
  dlg_->answer = 2;
  list->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
  vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, U16(path)});
  SendMessageW(W(), WM_COMMAND, kMenuExportCsv, 0);
  EXPECT_EQ(dlg_->Told(), "ask The file " + path + " exists already. Replace it?; ");
  EXPECT_EQ(velmar::test::ReadFile(path), written);
  // OK writes both.
  dlg_->told.clear();
  dlg_->answer = 1;
  vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, U16(path)});
  SendMessageW(W(), WM_COMMAND, kMenuExportText, 0);
  // A text file under a .csv name: the user's choice.
  EXPECT_EQ(dlg_->Told(), "ask The file " + path + " exists already. Replace it?; tell 2 entries were exported.; ");
  // Nothing selected: no file is asked for.
  list->SetItemState(-1, 0, LVIS_SELECTED);
  dlg_->told.clear();
  SendMessageW(W(), WM_COMMAND, kMenuExportCsv, 0);
  EXPECT_TRUE(dlg_->told.empty());

  // Import > CSV of a name typed in capitals.
  dlg_->Model().Exports() = device_.entries[kLocationPc];
  ASSERT_TRUE(dlg_->Files().WriteCsvFile(Path("UPPER.CSV")));
  dlg_->told.clear();
  vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, U16(File("UPPER.CSV"))});
  SendMessageW(W(), WM_COMMAND, kMenuImportCsv, 0);
  EXPECT_EQ(dlg_->Told(), "progress 12/2; tell 2 entries were imported into the PC.; ");
  EXPECT_EQ(U8(dlg_->Model().Pc().back().Subject), "B");
  EXPECT_EQ(list->GetItemCount(), 4);
  // The text import of a file of another kind does nothing.
  dlg_->told.clear();
  vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, U16(File("picked.csv"))});
  SendMessageW(W(), WM_COMMAND, kMenuImportText, 0);
  EXPECT_TRUE(dlg_->told.empty());
}

// ------------------------------------------------------ the simulated phone

// The phone's entries to a CSV file, half of its lines then made the PC's:
// with the PC shown, each line goes to the store it names, as the PC's
// store and the phone read anew hold them.
TEST(CalendarFilesWithThePhone, APhoneExportsLinesGoToTheStoresTheyName) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForTheCalendar(link);
  {
    FilesWindow dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    ASSERT_TRUE(ConnectAndActivate(dlg, link));
    ASSERT_GE(dlg.Model().Phone().size(), 2u);
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(kIdViewAll, BN_CLICKED), 0);
    dlg.SelectDropNode(dlg.PhoneNode());
    dlg.ShowStore(kLocationPhone, kViewAll);
    CUICalView* list = dlg.CurrentList();
    list->SelectAllRows(true);
    const int count = list->GetItemCount();
    auto texts = [](const std::vector<_MEC_CALENDAR>& entries) {
      std::vector<std::string> out;
      for (const _MEC_CALENDAR& e : entries)
        out.push_back(U8(e.Subject) + "|" + U8(e.Local) + "|" + std::to_string(e.StartDate) + " " +
                      std::to_string(e.StartTime) + "-" + std::to_string(e.EndDate) + " " + std::to_string(e.EndTime));
      std::sort(out.begin(), out.end());
      return out;
    };
    const std::vector<std::string> phoneBefore = texts(ReadStore(kLocationPhone));
    ASSERT_EQ(static_cast<int>(phoneBefore.size()), count);

    const std::string csv = (link.Folder().path() / "phone.csv").string();
    vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, U16(csv)});
    SendMessageW(w, WM_COMMAND, kMenuExportCsv, 0);
    EXPECT_EQ(dlg.Told(), "tell " + std::to_string(count) + " entries were exported.; ");
    // The first half of the entry lines made the PC's.
    std::vector<std::u16string> lines = files::Lines(velmar::test::ReadFile(csv));
    ASSERT_EQ(static_cast<int>(lines.size()), count + 1);
    const int toPc = count / 2;
    std::u16string text;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      std::u16string& line = lines[static_cast<size_t>(i)];
      if (i >= 1 && i <= toPc) {
        ASSERT_EQ(U8(line.substr(line.size() - 5)), "\t 1\t ");
        line.replace(line.size() - 3, 1, u"2");
      }
      text += line + u"\n";
    }
    velmar::test::WriteFile(csv, files::FileBytes(text));

    dlg.SelectDropNode(dlg.PcNode());
    dlg.ShowStore(kLocationPc, kViewAll);
    dlg.told.clear();
    vt::AnswerNext({vt::ModalKind::FilePicker, 0, u"", IDOK, U16(csv)});
    SendMessageW(w, WM_COMMAND, kMenuImportCsv, 0);
    EXPECT_NE(dlg.Told().find("tell " + std::to_string(toPc) + " entries were imported into the PC. " +
                              std::to_string(count - toPc) + " entries were imported into the phone."),
              std::string::npos)
        << dlg.Told();
    // The stores read anew: the PC holds the first half, the phone what it
    // held and the second half once more.
    const std::vector<_MEC_CALENDAR> pc = ReadStore(kLocationPc), phone = ReadStore(kLocationPhone);
    ASSERT_EQ(static_cast<int>(pc.size()), toPc);
    ASSERT_EQ(static_cast<int>(phone.size()), count + count - toPc);
    std::vector<std::string> both = texts(pc), again = texts(phone);
    both.insert(both.end(), again.begin(), again.end());
    std::sort(both.begin(), both.end());
    std::vector<std::string> want = phoneBefore;
    want.insert(want.end(), phoneBefore.begin(), phoneBefore.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(both, want);
    // The window's copies follow the stores, and the PC list shows its half.
    EXPECT_EQ(texts(dlg.Model().Pc()), texts(pc));
    EXPECT_EQ(texts(dlg.Model().Phone()), texts(phone));
    EXPECT_EQ(Label(dlg.Tree(), dlg.PcNode()), "PC(" + std::to_string(toPc) + "/1000)");
    EXPECT_EQ(list->GetItemCount(), toPc);
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
