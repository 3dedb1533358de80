// The calendar table: numbering of PC entries, insert and update, reading
// back, the current-user filter of counts, reads and deletes, and failures.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "device/store/cardformats/VcalendarCodec.h"
#include "device/store/localstore/tests/store_fixture.h"

namespace {

// Builds a string from the field so that EXPECT_EQ compares characters; two bare WCHAR arrays
// would be compared by address.
std::u16string Text(const WCHAR* field) { return std::u16string(field, velmar::WLen(field)); }

// The record starts zeroed, so a field a test doesn't set is 0. That includes nSaveMode, where 0
// means insert. The index matters only away from the PC, because a PC save overwrites it with its
// own number.
_MEC_CALENDAR Entry(_MEC_LOCATION location, std::u16string_view subject, uint32_t index = 0) {
  _MEC_CALENDAR e{};
  e.Location = location;
  e.CalendarIndex = index;
  SetText(e.Subject, subject);
  return e;
}

struct BerlinTime : velmar::test::ScopedTimeZone {
  BerlinTime() : ScopedTimeZone("Europe/Berlin") {}
};

class CalendarTable : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // database that did not open. TearDown still runs.
    ASSERT_EQ(store_->OpenDB(MEC_MODULE_CALENDAR), MEC_ERROR_SUCCESS);
  }
  void TearDown() override {
    // The store goes before the base fixture is torn down, the reverse of SetUp. Resetting an
    // empty pointer is harmless, so this also holds when SetUp stopped early.
    store_.reset();
    StoreTest::TearDown();
  }

  // Takes the entry by value, so the number the store writes into it is lost to the caller. Tests
  // that need the number call SaveCalendarToDataBase themselves. The ASSERT leaves only this
  // helper; the test goes on after a failed save.
  void Save(_MEC_CALENDAR e) { ASSERT_EQ(store_->SaveCalendarToDataBase(&e), MEC_ERROR_SUCCESS); }

  // Every entry of a location as "index:subject", in row order.
  std::vector<std::string> List(_MEC_LOCATION location) {
    // GetNextCalendar is given no location: the store remembers the walk that GetFirstCalendar
    // began, so the two calls must run in this order on the same store. A code other than success
    // ends the loop, which means an engine error shows up as a short list.
    std::vector<std::string> out;
    _MEC_CALENDAR e{};
    for (_MEC_ERROR rc = store_->GetFirstCalendar(location, &e); rc == MEC_ERROR_SUCCESS;
         rc = store_->GetNextCalendar(&e))
      out.push_back(std::to_string(e.CalendarIndex) + ":" + velmar::Utf16ToUtf8(Text(e.Subject)));
    return out;
  }

  int Count(_MEC_LOCATION location) {
    // No count can be -7, so this value coming back would show that the store answered success
    // without writing the result.
    int n = -7;
    EXPECT_EQ(store_->GetCalendarCount(location, n), MEC_ERROR_SUCCESS);
    return n;
  }

  std::unique_ptr<TestStore> store_;
};

TEST_F(CalendarTable, PcEntriesAreNumberedAfterTheNewestRowOfTheLocation) {
  // Phone rows take the first row keys and keep the phone's numbers.
  Save(Entry(MEC_LOCATION_PHONE, u"phone a", 50));
  Save(Entry(MEC_LOCATION_PHONE, u"phone b", 51));

  // The 99 must be ignored: the PC hands out its own numbers and writes them back into the
  // caller's record.
  _MEC_CALENDAR first = Entry(MEC_LOCATION_PC, u"first", 99);
  ASSERT_EQ(store_->SaveCalendarToDataBase(&first), MEC_ERROR_SUCCESS);
  EXPECT_EQ(first.CalendarIndex, 1u) << "an empty location starts at 1";
  // The first PC row has row key 3: the next number is 3 + 1.
  _MEC_CALENDAR second = Entry(MEC_LOCATION_PC, u"second");
  ASSERT_EQ(store_->SaveCalendarToDataBase(&second), MEC_ERROR_SUCCESS);
  EXPECT_EQ(second.CalendarIndex, 4u);
  Save(Entry(MEC_LOCATION_PHONE, u"phone c", 52));
  _MEC_CALENDAR third = Entry(MEC_LOCATION_PC, u"third");
  ASSERT_EQ(store_->SaveCalendarToDataBase(&third), MEC_ERROR_SUCCESS);
  // The second PC entry has row key 4, so this one gets 4 + 1 = 5. The phone row saved in between
  // took row key 5; if it counted, the number here would be 6.
  EXPECT_EQ(third.CalendarIndex, 5u);

  EXPECT_EQ(List(MEC_LOCATION_PC), (std::vector<std::string>{"1:first", "4:second", "5:third"}));
  EXPECT_EQ(List(MEC_LOCATION_PHONE), (std::vector<std::string>{"50:phone a", "51:phone b", "52:phone c"}));
}

TEST_F(CalendarTable, EveryFieldReadsBackButTheEntryKind) {
  _MEC_CALENDAR e = Entry(MEC_LOCATION_PC, u"Bob's \"party\" \U0001F389");
  // Text that reads as SQL must be stored as plain text. If the quote ended the literal, the save
  // would fail or the table would be gone.
  SetText(e.Local, u"O'Hare; drop table Calendar; --");
  SetText(e.Description, std::u16string(1000, u'\u4e2d'));  // 3000 bytes of UTF-8
  e.StartDate = 20110315;
  e.EndDate = 20110316;
  e.StartTime = 930;
  e.EndTime = 2359;
  e.AllDay = 1;
  e.AlarmType1 = 5;
  e.AlarmType2 = 10;
  e.AlarmType3 = 15;
  e.AlarmType4 = 30;
  e.AlarmType5 = 60;
  e.AlarmNum = 5;
  e.RepeatType = 6;
  e.nEntryKind = 2;
  e.nReserved = 77;
  ASSERT_EQ(store_->SaveCalendarToDataBase(&e), MEC_ERROR_SUCCESS);

  _MEC_CALENDAR r;
  // Fills the record with a non-zero pattern, so that a byte the reader leaves alone shows up in
  // the memcmp below.
  std::memset(&r, 0x5A, sizeof r);
  ASSERT_EQ(store_->GetFirstCalendar(MEC_LOCATION_PC, &r), MEC_ERROR_SUCCESS);
  // Copied after the save, so it already holds the number the store wrote into e.
  _MEC_CALENDAR expected = e;
  expected.nEntryKind = 0;  // not a column
  expected.nReserved = 0;
  EXPECT_EQ(Text(r.Subject), Text(e.Subject));
  EXPECT_EQ(Text(r.Local), Text(e.Local));
  EXPECT_EQ(Text(r.Description), Text(e.Description));
  // Compares whole records, including what follows each text's terminator. This works because e
  // began zeroed. The three text checks above come first only to give a readable failure.
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0) << "the rest of the record is zeroed";

  // GetNext after the last row leaves the record as it was.
  _MEC_CALENDAR before = r;
  EXPECT_EQ(store_->GetNextCalendar(&r), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST_F(CalendarTable, SaveModesInsertUpdateOrRefuse) {
  Save(Entry(MEC_LOCATION_PC, u"original"));
  _MEC_CALENDAR r{};
  ASSERT_EQ(store_->GetFirstCalendar(MEC_LOCATION_PC, &r), MEC_ERROR_SUCCESS);
  // Reading hands back mode 0, the insert mode, so a caller who wants to change a read entry must
  // set mode 1 itself.
  EXPECT_EQ(r.nSaveMode, 0);
  // A read entry saved again as it is becomes a second row.
  ASSERT_EQ(store_->SaveCalendarToDataBase(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(List(MEC_LOCATION_PC), (std::vector<std::string>{"1:original", "2:original"}));

  // Mode 1 updates the row with the record's own number. The insert above wrote 2 into r, so the
  // second row changes and the first keeps its subject.
  r.nSaveMode = 1;
  SetText(r.Subject, u"changed");
  r.StartDate = 20120229;
  ASSERT_EQ(store_->SaveCalendarToDataBase(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(List(MEC_LOCATION_PC), (std::vector<std::string>{"1:original", "2:changed"}));

  _MEC_CALENDAR missing = Entry(MEC_LOCATION_PC, u"nowhere", 77);
  missing.nSaveMode = 1;
  EXPECT_EQ(store_->SaveCalendarToDataBase(&missing), MEC_ERROR_SUCCESS) << "an update of no row";
  // Only 0 and 1 are accepted as modes. Others are refused before a row is written, as the count
  // of 2 at the end confirms.
  for (int mode : {2, -1}) {
    _MEC_CALENDAR bad = Entry(MEC_LOCATION_PC, u"bad");
    bad.nSaveMode = mode;
    EXPECT_EQ(store_->SaveCalendarToDataBase(&bad), MEC_ERROR_NO_MORE_RECORDS);
  }
  EXPECT_EQ(Count(MEC_LOCATION_PC), 2);
}

TEST_F(CalendarTable, LocationTwoSeesTheCurrentUserAndRowsOfNoUser) {
  Save(Entry(MEC_LOCATION_PC, u"nobody's"));
  Save(Entry(MEC_LOCATION_PHONE, u"phone of nobody", 1));
  // The apostrophe is deliberate: the user's name goes into the filter as well as into the row,
  // and both must treat it as text.
  CBI_DBOP::SetName("o'neil");
  Save(Entry(MEC_LOCATION_PC, u"o'neil's"));
  Save(Entry(MEC_LOCATION_PHONE, u"phone of o'neil", 2));
  CBI_DBOP::SetName("alice");
  // Numbering looks past the user filter. The newest PC row is o'neil's with row key 3, so alice's
  // entry becomes 4; counting only the rows she can see would give 1 + 1 = 2.
  Save(Entry(MEC_LOCATION_PC, u"alice's"));
  Save(Entry(MEC_LOCATION_PHONE, u"phone of alice", 3));

  CBI_DBOP::SetName("o'neil");
  EXPECT_EQ(Count(MEC_LOCATION_PC), 2);
  EXPECT_EQ(Count(MEC_LOCATION_PHONE), 3) << "other locations ignore the user";
  EXPECT_EQ(List(MEC_LOCATION_PC), (std::vector<std::string>{"1:nobody's", "2:o'neil's"}));
  EXPECT_EQ(Count(MEC_LOCATION_SIM), 0);

  // One entry at a time: rows of no user go as well, other users' rows stay.
  EXPECT_EQ(store_->DeleteCalendar(MEC_LOCATION_PC, 1), MEC_ERROR_SUCCESS);
  // Success does not mean that a row went: the filter hides alice's entry from o'neil, and the
  // delete matches nothing.
  EXPECT_EQ(store_->DeleteCalendar(MEC_LOCATION_PC, 4), MEC_ERROR_SUCCESS);  // alice's
  EXPECT_EQ(List(MEC_LOCATION_PC), (std::vector<std::string>{"2:o'neil's"}));
  CBI_DBOP::SetName("alice");
  // The entry of no user is missing here too, because o'neil's delete removed it for everyone.
  EXPECT_EQ(List(MEC_LOCATION_PC), (std::vector<std::string>{"4:alice's"}));
  // A phone entry is deleted by its number, whoever wrote it.
  EXPECT_EQ(store_->DeleteCalendar(MEC_LOCATION_PHONE, 2), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Count(MEC_LOCATION_PHONE), 2);

  Save(Entry(MEC_LOCATION_PC, u"alice's second"));
  CBI_DBOP::SetName("");
  Save(Entry(MEC_LOCATION_PC, u"nobody's second"));
  CBI_DBOP::SetName("alice");
  // Removes alice's two entries and the new one of no user. o'neil's entry is outside her filter
  // and must still be listed afterwards.
  EXPECT_EQ(store_->DeleteALLCalendar(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Count(MEC_LOCATION_PC), 0);
  CBI_DBOP::SetName("o'neil");
  EXPECT_EQ(List(MEC_LOCATION_PC), (std::vector<std::string>{"2:o'neil's"}));
  // Away from the PC the user does not count: the rows left are nobody's and alice's, and both go
  // while o'neil is current.
  EXPECT_EQ(store_->DeleteALLCalendar(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Count(MEC_LOCATION_PHONE), 0);
}

// The calendar window's backup and restore: a stored entry written to a file,
// and a file read into a new PC entry.
TEST_F(CalendarTable, BackupFileRestoresAsANewPcEntry) {
  // The file holds UTC times: the zone is set so the test means the same everywhere.
  BerlinTime zone;
  // The line break and the quotes test the encoding, since vCalendar is a line-based format and a
  // raw break would end the property.
  _MEC_CALENDAR e = Entry(MEC_LOCATION_PHONE, u"Quarterly 'review'\nwith notes", 12);
  SetText(e.Local, u"Room 4");
  e.StartDate = e.EndDate = 20110315;
  e.StartTime = 930;
  e.EndTime = 1000;
  e.RepeatType = 5;
  Save(e);
  _MEC_CALENDAR stored{};
  ASSERT_EQ(store_->GetFirstCalendar(MEC_LOCATION_PHONE, &stored), MEC_ERROR_SUCCESS);
  std::u16string file = velmar::Utf8ToUtf16((root_ / "12.vcs").string());
  ASSERT_EQ(EncodeCalendarTovCalendarFile(&stored, file.c_str()), 0);

  _MEC_CALENDAR restored{};
  ASSERT_EQ(DecodeCalendarFromvCalendarFile(file.c_str(), &restored), 0);
  // The decoded record is aimed at the PC by hand: mode 0 makes the save an insert, and the
  // location decides that the store numbers it.
  restored.nSaveMode = 0;
  restored.Location = MEC_LOCATION_PC;
  ASSERT_EQ(store_->SaveCalendarToDataBase(&restored), MEC_ERROR_SUCCESS);

  _MEC_CALENDAR r{};
  ASSERT_EQ(store_->GetFirstCalendar(MEC_LOCATION_PC, &r), MEC_ERROR_SUCCESS);
  // The number is 1 and not the phone entry's 12, because no PC row existed before.
  EXPECT_EQ(r.CalendarIndex, 1u);
  EXPECT_EQ(Text(r.Subject), Text(e.Subject));
  EXPECT_EQ(Text(r.Local), u"Room 4");
  EXPECT_EQ(r.StartDate, 20110315);
  EXPECT_EQ(r.StartTime, 930);
  EXPECT_EQ(r.EndTime, 1000);
  EXPECT_EQ(r.RepeatType, 5);
  // On 15 March Berlin is still on winter time, one hour ahead of UTC, so 09:30 local is written
  // as 08:30Z.
  EXPECT_NE(ReadFile(root_ / "12.vcs").find("DTSTART:20110315T083000Z"), std::string::npos);
}

TEST_F(CalendarTable, ClosedDatabaseAndMissingRecord) {
  _MEC_CALENDAR e = Entry(MEC_LOCATION_PC, u"x");
  // The database is still open for these three calls, so the code comes from the null record
  // alone.
  EXPECT_EQ(store_->SaveCalendarToDataBase(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetFirstCalendar(MEC_LOCATION_PC, nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetNextCalendar(nullptr), MEC_ERROR_MISSING_ARGUMENT);

  store_->CloseDB(MEC_MODULE_CALENDAR);
  int n = -7;
  // The count answers a closed database with a different code from the other calls and leaves the
  // caller's variable alone.
  EXPECT_EQ(store_->GetCalendarCount(MEC_LOCATION_PC, n), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(n, -7);
  EXPECT_EQ(store_->GetFirstCalendar(MEC_LOCATION_PC, &e), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetNextCalendar(&e), MEC_ERROR_MISSING_ARGUMENT);
  for (int mode : {0, 1}) {
    e.nSaveMode = mode;
    EXPECT_EQ(store_->SaveCalendarToDataBase(&e), MEC_ERROR_MISSING_ARGUMENT) << mode;
  }
  EXPECT_EQ(store_->DeleteCalendar(MEC_LOCATION_PC, 1), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteALLCalendar(MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
}

TEST_F(CalendarTable, EngineErrorsAnswerEachOperationsCode) {
  Save(Entry(MEC_LOCATION_PC, u"x"));
  // Dropping the table keeps the handle open, so the calls below get past the closed-database
  // check and fail inside the engine.
  ASSERT_EQ(store_->ExecSql(store_->Handle(MEC_MODULE_CALENDAR), "drop table Calendar;"), 0);
  _MEC_CALENDAR e = Entry(MEC_LOCATION_PC, u"y");
  int n = -7;
  EXPECT_EQ(store_->GetCalendarCount(MEC_LOCATION_PC, n), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(n, -7);
  EXPECT_EQ(store_->GetFirstCalendar(MEC_LOCATION_PC, &e), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->GetNextCalendar(&e), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->SaveCalendarToDataBase(&e), MEC_ERROR_DATABASE);  // the numbering fails
  // A phone entry keeps its own number, so no numbering query runs first and the save gets as far
  // as the insert.
  e.Location = MEC_LOCATION_PHONE;
  EXPECT_EQ(store_->SaveCalendarToDataBase(&e), MEC_ERROR_DATABASE);  // the insert fails
  e.nSaveMode = 1;
  EXPECT_EQ(store_->SaveCalendarToDataBase(&e), MEC_ERROR_DATABASE);
  // Deletes report an engine error with this code, unlike reads and saves, which answer
  // MEC_ERROR_DATABASE.
  EXPECT_EQ(store_->DeleteCalendar(MEC_LOCATION_PC, 1), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->DeleteALLCalendar(MEC_LOCATION_PHONE), MEC_ERROR_NOT_SUPPORTED);
}

}  // namespace
