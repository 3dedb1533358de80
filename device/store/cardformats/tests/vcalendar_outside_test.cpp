// vCalendar files from outside: every corpus file read (one test each), and
// our files as an outside reader (python3-vobject) sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "tools/testsupport/Corpus.h"
#include "tools/testsupport/TestSupport.h"
#include "device/store/cardformats/tests/vcalendar_test_util.h"

namespace {

using caltest::Field;
using caltest::ScopedTimeZone;
using caltest::SetField;
using caltest::TempDir;
using caltest::Wide;

const std::filesystem::path kCorpus = velmar::test::CorpusDir().string() + "/vcal";

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(kCorpus, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".vcs")
      files.push_back(std::filesystem::relative(it->path(), kCorpus).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The files one test each; a stand-in when there are none, which skips.
std::vector<std::string> CorpusCases() {
  std::vector<std::string> files = CorpusFiles();
  if (files.empty()) files.push_back("missing");
  return files;
}

// Files whose first two lines are not "BEGIN:VCALENDAR" and "VERSION:1.0"
// (a version 2.0 calendar, and one with its product id before the version),
// and one whose repeat ends after nine times, which no repeat kind means.
const std::map<std::string, int32_t> kRefused = {{"gammu/date-time.vcs", -1},
                                                 {"gammu/outlook.vcs", -1},
                                                 {"gammu/rrule-1.0.vcs", CARDFORMATS_CALENDAR_REPEAT_NOT_HELD}};

struct Expected {
  std::u16string subject;
  std::u16string place;
  std::u16string notesStart;  // the notes begin with this
  size_t notesUnits;
  int32_t startDate;
  uint16_t startTime;
  int32_t endDate;
  uint16_t endTime;
  int32_t repeat;
};

// As read in Europe/Oslo (CET, CEST in summer).
const std::map<std::string, Expected> kExpected = {
    // A task: only its title is read.
    {"gammu/02.vcs", {u"Gorusme", u"", u"", 0, 0, 0, 0, 0, 0}},
    // Two calendars in one file: reading stops at the first one's end.
    {"gammu/k770.vcs", {u"John Doe", u"", u"1981", 4, 19811228, 0, 19811228, 2359, 6}},
    // "APPOINTMENT" is entry kind 0, the sound alarm changes nothing, and the
    // rule "MP1 1+ TH" up to 2100 is monthly on the first Thursday, the
    // start's (its end lies past every day the calendar holds).
    {"gammu/p990.vcs",
     {u"Test appointment", u"Ortopedisk poliklinikk", u"Notes for test", 14, 20061005, 1000, 20061005, 1100, 4}},
    // Times without "Z" are taken as local times; "W1 FR #9" is refused but
    // the rest is read.
    {"gammu/rrule-1.0.vcs", {u"Tester", u"C/S/007", u"", 0, 20040123, 1200, 20040123, 1230, 0}},
};

class VcalendarCorpus : public testing::TestWithParam<std::string> {};

TEST_P(VcalendarCorpus, ReadsAndRoundTrips) {
  if (auto why = velmar::test::CorpusMissing("vcal")) GTEST_SKIP() << *why;
  ScopedTimeZone zone("Europe/Oslo");
  const std::string& name = GetParam();
  _MEC_CALENDAR r;
  std::memset(&r, 0x5A, sizeof r);
  auto refused = kRefused.find(name);
  int32_t result = DecodeCalendarFromvCalendarFile(Wide((kCorpus / name).string()).c_str(), &r);
  ASSERT_EQ(result, refused == kRefused.end() ? 0 : refused->second);
  EXPECT_EQ(r.CalendarIndex, 0u);
  EXPECT_EQ(r.Location, 0);
  EXPECT_EQ(r.nEntryKind, 0);
  if (result == -1) return;

  auto expected = kExpected.find(name);
  if (expected != kExpected.end()) {
    const Expected& x = expected->second;
    EXPECT_EQ(Field(r.Subject), x.subject);
    EXPECT_EQ(Field(r.Local), x.place);
    EXPECT_EQ(Field(r.Description).substr(0, x.notesStart.size()), x.notesStart);
    EXPECT_EQ(Field(r.Description).size(), x.notesUnits);
    EXPECT_EQ(r.StartDate, x.startDate);
    EXPECT_EQ(r.StartTime, x.startTime);
    EXPECT_EQ(r.EndDate, x.endDate);
    EXPECT_EQ(r.EndTime, x.endTime);
    EXPECT_EQ(r.RepeatType, x.repeat);
  }

  // What we write of it reads back to the same entry.
  TempDir dir;
  std::u16string path = Wide(dir.File("copy.vcs"));
  ASSERT_EQ(EncodeCalendarTovCalendarFile(&r, path.c_str()), 0);
  _MEC_CALENDAR back;
  ASSERT_EQ(DecodeCalendarFromvCalendarFile(path.c_str(), &back), 0);
  EXPECT_EQ(std::memcmp(&r, &back, sizeof r), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, VcalendarCorpus, testing::ValuesIn(CorpusCases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(VcalendarCorpusList, HoldsTheKnownFiles) {
  if (auto why = velmar::test::CorpusMissing("vcal")) GTEST_SKIP() << *why;
  auto files = CorpusFiles();
  for (const auto& [name, expected] : kExpected)
    EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
}

// Corpus files cut, flipped and spliced at seeded random places: the reader
// answers 0 or -1 and leaves terminated texts (the sanitizers watch the rest).
// Without the corpus the built-in seed alone is damaged, and the test shows
// as skipped.
TEST(VcalendarCorpusMutations, ReaderSurvivesDamagedFiles) {
  const auto missing = velmar::test::CorpusMissing("vcal");
  ScopedTimeZone zone("Europe/Berlin");
  std::vector<std::string> seeds;
  for (const std::string& name : CorpusFiles()) seeds.push_back(caltest::ReadFile((kCorpus / name).string()));
  seeds.push_back("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nSUMMARY;ENCODING=QUOTED-PRINTABLE:a=\r\n=\r\n=C3=\r\n"
                  "DTSTART:99999999T999999Z\r\nDTEND:T\r\nRRULE:\r\n");
  if (!missing) ASSERT_GT(seeds.size(), 1u);
  const char pieces[] = {'\0', '\r', '\n', ':', ';', '=', 'T', 'Z', ' ', '\xC3', '\xFF'};
  std::mt19937 random(20110315);
  TempDir dir;
  for (int round = 0; round < 1500; ++round) {
    std::string text = seeds[random() % seeds.size()];
    for (int edits = 1 + random() % 4; edits > 0 && !text.empty(); --edits) {
      size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text[at] = pieces[random() % sizeof pieces]; break;
        case 1: text.erase(at, random() % 40); break;
        case 2: text.insert(at, std::string(random() % 3 == 0 ? 3100 : 1 + random() % 8, '=')); break;
        default: text.resize(at); break;
      }
    }
    _MEC_CALENDAR r;
    int32_t result = caltest::Decode(text, r, dir);
    ASSERT_TRUE(result == 0 || result == -1 || result == CARDFORMATS_CALENDAR_REPEAT_NOT_HELD ||
                result == CARDFORMATS_CALENDAR_NO_DAY)
        << round;
    for (const WCHAR* field : {r.Subject, r.Local, r.Description})
      ASSERT_LE(velmar::WLen(field), 1000u) << round;
  }
  if (missing) GTEST_SKIP() << "damaged the built-in seed only: " << *missing;
}

std::string ReadWithVobject(const std::string& file, const TempDir& dir, int& status) {
  std::string json;
  status = velmar::test::RunProgram(
      {"/usr/bin/python3", (velmar::test::SourceDir() / "device/store/cardformats/tests/vcalendar_read.py").string(), file},
      json);
  return json;
}

TEST(VcalendarVobject, OutsideReaderGetsTimesTextsAndRule) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  ScopedTimeZone zone("Europe/Berlin");
  TempDir dir;
  struct Case {
    int32_t kind;
    int32_t repeat;
    std::u16string notes;
    std::string json;
  } cases[] = {
      {0, 4, u"",
       "{\"description\": null, \"dtend\": \"2011-07-15T08:00:00+00:00\", \"dtstart\": "
       "\"2011-07-15T07:30:00+00:00\", \"location\": \"Caf\\u00e9 M\\u00fcller\", \"rrule\": \"MP1 3+ FR #0\", "
       "\"summary\": \"Planning = review\"}\n"},
      // Line breaks and a long text go quoted-printable over several lines.
      {0, 1, u"first\r\nDTSTART:19990101T000000Z\r\n" + std::u16string(100, u'\u00e4') + u" ",
       "{\"description\": \"first\\r\\nDTSTART:19990101T000000Z\\r\\n" + [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "\\u00e4";
         return s;
       }() + " \", \"dtend\": \"2011-07-15T08:00:00+00:00\", \"dtstart\": \"2011-07-15T07:30:00+00:00\", "
             "\"location\": \"Caf\\u00e9 M\\u00fcller\", \"rrule\": \"D1 #0\", \"summary\": \"Planning = review\"}\n"},
      // An anniversary: dates without time, as local dates.
      {2, 6, u"",
       "{\"description\": null, \"dtend\": \"2011-07-16T00:00:00\", \"dtstart\": \"2011-07-15T00:00:00\", "
       "\"location\": \"Caf\\u00e9 M\\u00fcller\", \"rrule\": \"YM1 #0\", \"summary\": \"Planning = review\"}\n"},
  };
  for (const Case& c : cases) {
    _MEC_CALENDAR e{};
    e.StartDate = 20110715;
    e.EndDate = c.kind ? 20110716 : 20110715;
    e.StartTime = 930;
    e.EndTime = 1000;
    e.nEntryKind = c.kind;
    e.RepeatType = c.repeat;
    SetField(e.Subject, u"Planning = review");
    SetField(e.Local, u"Caf\u00e9 M\u00fcller");
    SetField(e.Description, c.notes);
    std::string file = dir.File("entry.vcs");
    ASSERT_EQ(EncodeCalendarTovCalendarFile(&e, Wide(file).c_str()), 0);
    int status = 0;
    std::string json = ReadWithVobject(file, dir, status);
    ASSERT_EQ(status, 0) << json;
    EXPECT_EQ(json, c.json);
  }
}

// Files another program wrote (python3-vobject): folded descriptions read
// whole, each rule the repeat that means the same or refused.
TEST(VcalendarVobject, FilesOfAnotherWriterReadByTheirRules) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  TempDir dir;
  std::string out;
  ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/python3",
                                      (velmar::test::SourceDir() / "device/store/cardformats/tests/vcalendar_write.py").string(),
                                      dir.File("")},
                                     out),
            0)
      << out;
  std::u16string notes;
  for (int i = 0; i < 3; ++i) notes += u"Bring the minutes of the last meeting and the figures of the quarter ";
  ASSERT_GT(caltest::ReadFile(dir.File("workdays.vcs")).find("\r\n "), 0u) << "not folded";
  struct Case {
    const char* file;
    int32_t result;
    int32_t repeat;
    int32_t startDate;
  } cases[] = {
      {"workdays.vcs", 0, 2, 20260310},
      {"second-tuesday.vcs", 0, 4, 20260310},
      {"every-other-monday.vcs", CARDFORMATS_CALENDAR_REPEAT_NOT_HELD, 0, 20260309},
      {"five-days.vcs", CARDFORMATS_CALENDAR_REPEAT_NOT_HELD, 0, 20260310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    _MEC_CALENDAR r{};
    EXPECT_EQ(DecodeCalendarFromvCalendarFile(Wide(dir.File(c.file)).c_str(), &r), c.result);
    EXPECT_EQ(r.RepeatType, c.repeat);
    EXPECT_EQ(r.StartDate, c.startDate);
    EXPECT_EQ(Field(r.Description), notes);
  }
}

}  // namespace
