// Dial-up connection records: the stored texts of a save, the record list of
// the current user, day, week and month totals over every user, totals over
// a range, unsigned byte counts beyond 2^31, delete and clear scopes, and
// failures.
#include <cstring>
#include <string>
#include <vector>

#include "device/store/localstore/tests/store_fixture.h"
#include "platform/core/utf.h"

using localstore::QueryTable;

namespace {

// Builds a record from zeroed memory, so fields not set here read 0 and RecordName ends in a zero
// that std::copy doesn't write; the name must be shorter than the field. The week text is copied
// up to one character short of its field, which keeps its last byte zero. The defaults give an
// Internet connection on the PC location in the week of 13 June 2010, so a row in another week
// must pass its own range.
_MEC_CALL_ENTRY Record(UINT index, _MEC_DATE_TIME start, UINT seconds, UINT sent = 0, UINT received = 0,
                       std::u16string_view name = u"Internet", const char* week = "2010.06.13~2010.06.19",
                       _MEC_LOCATION location = MEC_LOCATION_PC) {
  _MEC_CALL_ENTRY r{};
  r.uSize = sizeof r;
  r.indexID = index;
  std::copy(name.begin(), name.end(), r.RecordName);
  r.RecordTime = start;
  r.DurationActive = seconds;
  r.TXBytes = sent;
  r.RXBytes = received;
  std::strncpy(r.WeekRange, week, sizeof r.WeekRange - 1);
  r.eLocation = location;
  return r;
}

// Opens a fresh dial-up database for each test. store_ owns the connection and db_ is the raw
// handle taken from it, used to look at or alter the table behind the store's back; db_ must not
// be used once the test has closed the database.
class DialRecords : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    ASSERT_EQ(store_->OpenDB(MEC_MODULE_DIALUP), MEC_ERROR_SUCCESS);
    db_ = store_->Handle(MEC_MODULE_DIALUP);
  }
  void TearDown() override {
    // The store goes away before the base fixture's teardown, the reverse of the order in SetUp.
    store_.reset();
    StoreTest::TearDown();
  }

  // Takes the record by value because SaveDialRecord wants a writable pointer. A null user keeps
  // the current name, while "" sets the empty name. The name is static state: it stays in force
  // after the call, so the last Save that names a user also decides whose rows later reads see.
  void Save(_MEC_CALL_ENTRY r, const char* user = nullptr) {
    if (user) CBI_DBOP::SetName(user);
    ASSERT_EQ(store_->SaveDialRecord(&r), MEC_ERROR_SUCCESS);
  }

  // The indexes the current user's record list shows, in row order.
  std::vector<UINT> Indexes(_MEC_LOCATION location = MEC_LOCATION_PC) {
    std::vector<UINT> out;
    _MEC_CALL_ENTRY r{};
    // The location is an input to the first call only. Each successful read clears the record,
    // location included, so the next calls go on with the walk the store already holds.
    r.eLocation = location;
    // The loop stops at the first code other than success, so an engine error looks like the end
    // of the list here.
    for (_MEC_ERROR rc = store_->GetFirstDialRecord(&r); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextDialRecord(&r))
      out.push_back(r.indexID);
    return out;
  }

  // With all set, the two times don't limit the sum; otherwise they are its bounds. The check is
  // an EXPECT because an ASSERT can't be used in a function that returns a value.
  _MEC_CONNECT_TOTAL Totals(bool all, _MEC_DATE_TIME from = {}, _MEC_DATE_TIME to = {},
                            _MEC_LOCATION location = MEC_LOCATION_PC) {
    _MEC_CONNECT_TOTAL t;
    std::memset(&t, 0x5A, sizeof t);  // the outputs must be written, not left
    t.bAll = all ? 1 : 0;
    t.FromTime = from;
    t.ToTime = to;
    EXPECT_EQ(store_->GetDataConnectRecordsTotal(&t, location), MEC_ERROR_SUCCESS);
    return t;
  }

  std::unique_ptr<TestStore> store_;
  RecordEngineHandle db_ = nullptr;
};

TEST_F(DialRecords, SaveWritesTheTimeTextsAndTheListReadsTheRecordBack) {
  Save(Record(4, At(2010, 6, 16, 10, 5, 7), 125, 1000, 2000, u"Tom's \u00dcbernet"), "alice");

  QueryTable t(db_, "select RecordTime, Day, Month, WeekRange, UserName, Location from net;");
  ASSERT_EQ(t.Rows(), 1);
  // Fourteen digits of local date and time, then two characters for the offset from UTC, "00" for
  // this start. Day and Month below are the first eight and six digits of the same text.
  EXPECT_STREQ(t.Text(1, 0), "2010061610050700");
  EXPECT_STREQ(t.Text(1, 1), "20100616");
  EXPECT_STREQ(t.Text(1, 2), "201006");
  EXPECT_STREQ(t.Text(1, 3), "2010.06.13~2010.06.19");
  EXPECT_STREQ(t.Text(1, 4), "alice");
  // MEC_LOCATION_PC is stored as 2 and MEC_LOCATION_PHONE as 1; the raw SQL in later tests relies
  // on these numbers.
  EXPECT_STREQ(t.Text(1, 5), "2");

  _MEC_CALL_ENTRY r;
  // Filling the record with a non-zero byte makes any field the reader skips show up in the byte
  // comparison below. The location is set after the fill because it is the one input.
  std::memset(&r, 0x5A, sizeof r);
  r.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstDialRecord(&r), MEC_ERROR_SUCCESS);
  _MEC_CALL_ENTRY expected = Record(4, At(2010, 6, 16, 10, 5, 7), 125, 1000, 2000, u"Tom's \u00dcbernet", "");
  expected.uSize = 0;  // the reader clears the record: size, week and location read back empty
  expected.eLocation = 0;
  EXPECT_EQ(std::u16string(r.RecordName), u"Tom's \u00dcbernet");
  // Compares the whole struct, including the part of RecordName after its terminator, so the
  // reader has to clear the record and not just write the fields it knows.
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);

  // Running off the end of the list must leave the caller's last record as it was, byte for byte.
  _MEC_CALL_ENTRY before = r;
  EXPECT_EQ(store_->GetNextDialRecord(&r), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST_F(DialRecords, AnOffsetFromUtcReadsBackFromTheLastTwoCharacters) {
  _MEC_DATE_TIME start = At(2010, 6, 16, 23, 59, 59);
  // The seconds sit right before the offset in the stored text, so 59 is checked too: reading the
  // offset must not disturb its neighbour.
  start.nMinutesFromUTC = 60;
  Save(Record(1, start, 10));
  _MEC_CALL_ENTRY r{};
  r.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstDialRecord(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.RecordTime.nMinutesFromUTC, 60);
  EXPECT_EQ(r.RecordTime.uSecond, 59);
}

// Each local user's summaries sum that user's own rows of the location asked
// for, as the record list shows them: another user's traffic is never in them.
TEST_F(DialRecords, DayWeekAndMonthTotalsSumTheCurrentUsersRowsOfTheLocation) {
  Save(Record(1, At(2010, 6, 16, 9), 60, 100, 1000), "alice");
  Save(Record(1, At(2010, 6, 16, 18), 30, 50, 500), "bob");
  // A phone row on a day of its own: if the location filter failed, bob's days would gain a
  // 20100620 group.
  Save(Record(2, At(2010, 6, 20, 8), 5, 1, 2, u"Internet", "2010.06.20~2010.06.26", MEC_LOCATION_PHONE), "bob");
  Save(Record(3, At(2010, 7, 1, 8), 7, 3, 4, u"Internet", "2010.06.27~2010.07.03"), "");
  Save(Record(4, At(2010, 6, 16, 20), 11, 5, 6), "bob");
  Save(Record(5, At(2010, 6, 22, 20), 13, 7, 8, u"Internet", "2010.06.20~2010.06.26"), "bob");

  struct Group {
    std::string key;
    UINT seconds, sent, received;
    bool operator==(const Group&) const = default;
  };
  // Runs a First/Next pair of summary calls and collects each group. A summary stands for several
  // rows, so its indexID must read 0, even though the record was filled with other bytes before
  // the first call.
  auto walk = [&](auto first, auto next, auto key) {
    std::vector<Group> out;
    _MEC_CALL_ENTRY r;
    std::memset(&r, 0x5A, sizeof r);
    r.eLocation = MEC_LOCATION_PC;
    for (_MEC_ERROR rc = (store_.get()->*first)(&r); rc == MEC_ERROR_SUCCESS; rc = (store_.get()->*next)(&r)) {
      EXPECT_EQ(std::u16string(r.RecordName), u"Internet");
      EXPECT_EQ(r.indexID, 0u);
      out.push_back({key(r), r.DurationActive, r.TXBytes, r.RXBytes});
    }
    return out;
  };
  // Turns the date into one number, e.g. 2010, 6, 16 into 20100616; a month summary has day 0 and
  // gives 20100600. An hour or week range left in the record adds "!" and fails the comparison.
  auto day = [](const _MEC_CALL_ENTRY& r) {
    return std::to_string(r.RecordTime.uYear * 10000 + r.RecordTime.uMonth * 100 + r.RecordTime.uDay) +
           (r.RecordTime.uHour || r.WeekRange[0] ? "!" : "");
  };
  // A week summary is known by its range text alone, so a year in the record adds "!" here.
  auto week = [](const _MEC_CALL_ENTRY& r) { return std::string(r.WeekRange) + (r.RecordTime.uYear ? "!" : ""); };

  CBI_DBOP::SetName("bob");
  // Bob's two PC rows of 16 June add up to 30+11=41 seconds, 50+5=55 sent and 500+6=506 received.
  // Alice's row of the same day and index stays out.
  EXPECT_EQ(walk(&CBI_DBOP::ListFirstDayRecord, &CBI_DBOP::ListNextDayRecord, day),
            (std::vector<Group>{{"20100616", 41, 55, 506}, {"20100622", 13, 7, 8}}));
  // June joins both of bob's days: 41+13=54 seconds, 55+7=62 sent, 506+8=514 received.
  EXPECT_EQ(walk(&CBI_DBOP::ListFirstMonthRecord, &CBI_DBOP::ListNextMonthRecord, day),
            (std::vector<Group>{{"20100600", 54, 62, 514}}));
  EXPECT_EQ(walk(&CBI_DBOP::ListFirstWeekRecord, &CBI_DBOP::ListNextWeekRecord, week),
            (std::vector<Group>{{"2010.06.13~2010.06.19", 41, 55, 506}, {"2010.06.20~2010.06.26", 13, 7, 8}}));
  CBI_DBOP::SetName("alice");
  EXPECT_EQ(walk(&CBI_DBOP::ListFirstDayRecord, &CBI_DBOP::ListNextDayRecord, day),
            (std::vector<Group>{{"20100616", 60, 100, 1000}}));
  // The empty name is a user like the others, not a wildcard: only the July row saved under it is
  // summed.
  CBI_DBOP::SetName("");
  EXPECT_EQ(walk(&CBI_DBOP::ListFirstMonthRecord, &CBI_DBOP::ListNextMonthRecord, day),
            (std::vector<Group>{{"20100700", 7, 3, 4}}));
}

TEST_F(DialRecords, CountAndListSeeOnlyTheCurrentUsersRows) {
  Save(Record(1, At(2010, 6, 16), 1), "alice");
  Save(Record(2, At(2010, 6, 16), 1), "alice");
  // An apostrophe in the name would end a quoted SQL text early, so both saving and filtering must
  // cope with it. The index repeats alice's, which is allowed because rows belong to a user.
  Save(Record(1, At(2010, 6, 16), 1), "o'brien");
  Save(Record(7, At(2010, 6, 16), 1), "");
  Save(Record(9, At(2010, 6, 16), 1, 0, 0, u"x", "", MEC_LOCATION_PHONE), "alice");

  struct Case {
    const char* user;
    int count;
    std::vector<UINT> indexes;
  } cases[] = {{"alice", 2, {1, 2}}, {"o'brien", 1, {1}}, {"", 1, {7}}, {"carol", 0, {}}};
  for (const auto& c : cases) {
    CBI_DBOP::SetName(c.user);
    EXPECT_EQ(store_->GetDialRecordCount(MEC_LOCATION_PC), c.count) << c.user;
    EXPECT_EQ(Indexes(), c.indexes) << c.user;
  }
  CBI_DBOP::SetName("alice");
  EXPECT_EQ(store_->GetDialRecordCount(MEC_LOCATION_PHONE), 1);
}

TEST_F(DialRecords, TheNextIndexIsOverEveryUserOfTheLocationAndReadFromTheIndexNotAScan) {
  // An empty table starts numbering at 0; after that the next index is the highest one plus 1.
  EXPECT_EQ(store_->GetNextDialRecordIndex(MEC_LOCATION_PC), 0);
  Save(Record(4, At(2010, 6, 16), 1), "alice");
  Save(Record(9, At(2010, 6, 16), 1), "bob");
  Save(Record(30, At(2010, 6, 16), 1, 0, 0, u"x", "", MEC_LOCATION_PHONE), "alice");
  // Carol has no rows, yet gets 9+1=10 for the PC and 30+1=31 for the phone: the index is taken
  // per location, not per user.
  CBI_DBOP::SetName("carol");
  EXPECT_EQ(store_->GetNextDialRecordIndex(MEC_LOCATION_PC), 10);
  EXPECT_EQ(store_->GetNextDialRecordIndex(MEC_LOCATION_PHONE), 31);

  // A save asks this each time: over years of records a scan of the table
  // made every save slower than the last.
  QueryTable plan(db_, "EXPLAIN QUERY PLAN select coalesce(max(indexID) + 1, 0) from net where Location = 2;");
  std::string steps;
  // Data rows count from 1, and SQLite puts the readable step in the plan's last column.
  for (int row = 1; row <= plan.Rows(); ++row) steps += std::string(plan.Text(row, plan.Columns() - 1)) + "\n";
  EXPECT_NE(steps.find("net_location_index"), std::string::npos) << steps;
  // The line break added to each step makes this match only a bare table scan, since a step that
  // goes through an index has more text after the table name.
  EXPECT_EQ(steps.find("SCAN net\n"), std::string::npos) << steps;
}

// The passes the views read (one scan, no result table; the totals summed
// without a sort) give the walks' rows in the walks' order, field for field:
// over several users and locations, indexes out of step with the rows,
// counts an older file wrote as negative numbers, keys missing (NULL) or
// out of order, and a group whose rows carry different names.
TEST_F(DialRecords, PassesGiveTheWalksRowsInTheirOrder) {
  Save(Record(5, At(2010, 6, 16, 9), 60, 100, 1000), "alice");
  Save(Record(2, At(2010, 6, 16, 18), 30, 50, 500, u"Other"), "alice");
  Save(Record(9, At(2009, 12, 31, 23, 59, 59), 7, 3, 4, u"Internet", "2009.12.27~2010.01.02"), "alice");
  Save(Record(1, At(2010, 6, 16, 20), 11, 5, 6), "bob");
  Save(Record(3, At(2010, 7, 1, 8), 13, 7, 8, u"x", "2010.06.27~2010.07.03", MEC_LOCATION_PHONE), "alice");
  // This row and the next share a day, and together exceed 32 bits: 4,500,000,000 seconds and
  // 5,000,000,000 bytes sent. Walk and pass must agree on a total the field can't hold.
  Save(Record(4, At(2011, 1, 2, 3, 4, 5), 4000000000u, 3000000000u, 1), "alice");
  Save(Record(4, At(2011, 1, 2, 4), 500000000u, 2000000000u, 1), "alice");
  // -1294967296 is 3,000,000,000 less 2^32. Both ways must add it as the unsigned value, so
  // alice's 16 June sends 100+50+3,000,000,000 bytes. The second row has no Day, Month or
  // WeekRange and forms a NULL group of its own.
  ASSERT_EQ(store_->ExecSql(db_, "insert into net(indexID,RecordName,Location,RecordTime,DurationActive,TXBytes,"
                                 "RXBytes,UserName,Day,Month,WeekRange) values(7,'old',2,'2010061611000000',1,"
                                 "-1294967296,5,'alice','20100616','201006','2010.06.13~2010.06.19'),"
                                 "(8,'bare',2,'2008010100000000',2,3,4,'alice',NULL,NULL,NULL);"),
            0);
  CBI_DBOP::SetName("alice");

  // Copies the record with an explicit length, so the zero bytes inside it are kept and two
  // records compare byte for byte.
  auto bytes = [](const _MEC_CALL_ENTRY& e) {
    return std::string(reinterpret_cast<const char*>(&e), sizeof e);
  };
  using Walk = _MEC_ERROR (CBI_DBOP::*)(_MEC_CALL_ENTRY*);
  auto walk = [&](Walk first, Walk next, _MEC_LOCATION location) {
    std::vector<std::string> out;
    _MEC_CALL_ENTRY r{};
    r.eLocation = location;
    for (_MEC_ERROR rc = (store_.get()->*first)(&r); rc == MEC_ERROR_SUCCESS; rc = (store_.get()->*next)(&r))
      out.push_back(bytes(r));
    return out;
  };
  // Takes a callable that hands its callback to one of the List methods. Each entry is copied
  // inside the callback, so nothing depends on the entry living longer than that.
  auto pass = [&](auto list) {
    std::vector<std::string> out;
    EXPECT_EQ(list([&](const _MEC_CALL_ENTRY& e) { out.push_back(bytes(e)); }), MEC_ERROR_SUCCESS);
    return out;
  };
  for (_MEC_LOCATION location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE}) {
    const auto records = walk(&CBI_DBOP::GetFirstDialRecord, &CBI_DBOP::GetNextDialRecord, location);
    // Alice has seven PC rows, five saved and two inserted by hand, and one phone row; bob's is in
    // neither list.
    EXPECT_EQ(records.size(), location == MEC_LOCATION_PC ? 7u : 1u);
    EXPECT_EQ(pass([&](auto each) { return store_->ListDialRecords(location, each); }), records) << location;
  }
  // Expected group counts for alice on the PC: the days are 31 December 2009, 16 June 2010, 2
  // January 2011 and NULL. The months split the same way. There are only three weeks, because the
  // 2011 rows were saved with the default June range.
  const struct {
    CBI_DBOP::DialTotals period;
    Walk first, next;
    size_t groups;
  } periods[] = {
      {CBI_DBOP::DialTotals::Day, &CBI_DBOP::ListFirstDayRecord, &CBI_DBOP::ListNextDayRecord, 4},
      {CBI_DBOP::DialTotals::Week, &CBI_DBOP::ListFirstWeekRecord, &CBI_DBOP::ListNextWeekRecord, 3},
      {CBI_DBOP::DialTotals::Month, &CBI_DBOP::ListFirstMonthRecord, &CBI_DBOP::ListNextMonthRecord, 4},
  };
  for (const auto& p : periods) {
    std::vector<std::string> walked = walk(p.first, p.next, MEC_LOCATION_PC);
    std::vector<std::string> passed =
        pass([&](auto each) { return store_->ListDialTotals(p.period, MEC_LOCATION_PC, each); });
    ASSERT_EQ(walked.size(), p.groups);
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(passed.size(), walked.size());
    for (size_t i = 0; i < walked.size(); ++i) {
      // A group's name is one of its rows' (the walk's statement takes any):
      // everything else is the same.
      _MEC_CALL_ENTRY a, b;
      std::memcpy(&a, walked[i].data(), sizeof a);
      std::memcpy(&b, passed[i].data(), sizeof b);
      // Blanks the whole name field, not just its first character, because the comparison covers
      // every byte. The June group has rows called Internet, Other and old, so either side may
      // report a different one.
      std::memset(a.RecordName, 0, sizeof a.RecordName);
      std::memset(b.RecordName, 0, sizeof b.RecordName);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << static_cast<int>(p.period) << " row " << i;
    }
  }
}

TEST_F(DialRecords, ABatchDeleteTakesTheCurrentUsersRowsInOneTransaction) {
  Save(Record(1, At(2010, 6, 16), 1), "alice");
  Save(Record(2, At(2010, 6, 16), 1), "alice");
  Save(Record(3, At(2010, 6, 16), 1), "alice");
  Save(Record(2, At(2010, 6, 16), 1), "bob");
  Save(Record(2, At(2010, 6, 16), 1, 0, 0, u"phone", "", MEC_LOCATION_PHONE), "alice");
  CBI_DBOP::SetName("alice");
  // Index 42 matches no row and doesn't make the batch fail. Bob's row 2 and alice's phone row 2
  // share an index with a deleted row and must survive.
  EXPECT_EQ(store_->DeleteDialRecords({1, 2, 42}, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Indexes(), (std::vector<UINT>{3}));
  EXPECT_EQ(Indexes(MEC_LOCATION_PHONE), (std::vector<UINT>{2}));
  CBI_DBOP::SetName("bob");
  EXPECT_EQ(Indexes(), (std::vector<UINT>{2}));

  // A delete that fails part way keeps every row.
  CBI_DBOP::SetName("alice");
  // The trigger makes SQLite refuse to delete index 3, which gives a failure in the middle of a
  // batch.
  ASSERT_EQ(store_->ExecSql(db_, "create trigger no_three before delete on net when old.indexID = 3 "
                                 "begin select raise(abort, 'kept'); end;"),
            0);
  Save(Record(4, At(2010, 6, 16), 1), "alice");
  // If rows go in list order, 4 is already deleted when 3 is refused, so finding 4 afterwards
  // shows that the work was rolled back.
  EXPECT_EQ(store_->DeleteDialRecords({4, 3}, MEC_LOCATION_PC), MEC_ERROR_DATABASE);
  EXPECT_EQ(Indexes(), (std::vector<UINT>{3, 4}));
  store_->CloseDB(MEC_MODULE_DIALUP);
  EXPECT_EQ(store_->DeleteDialRecords({4}, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->ListDialRecords(MEC_LOCATION_PC, [](const _MEC_CALL_ENTRY&) {}), MEC_ERROR_MISSING_ARGUMENT);
}

TEST_F(DialRecords, TotalsOfAnEmptyTableAreZero) {
  // An SQL sum over no rows is NULL, which has to arrive as 0. Totals fills the struct with other
  // bytes first, so zeros can't be left over from the caller.
  _MEC_CONNECT_TOTAL all = Totals(true);
  EXPECT_EQ(all.uRecordCount, 0u);
  EXPECT_EQ(all.DurationActive, 0u);
  EXPECT_EQ(all.TXBytes, 0u);
  EXPECT_EQ(all.RXBytes, 0u);
  _MEC_CONNECT_TOTAL range = Totals(false, At(2010, 6, 16), At(2010, 6, 16, 23, 59, 59));
  EXPECT_EQ(range.uRecordCount, 0u);
  EXPECT_EQ(range.DurationActive + range.TXBytes + range.RXBytes, 0u);
}

TEST_F(DialRecords, ARangeIncludesBothBoundsToTheSecond) {
  // Each row lasts a different power of ten, so the digits of a total tell which rows were
  // counted.
  Save(Record(1, At(2010, 6, 15, 23, 59, 59), 1));
  Save(Record(2, At(2010, 6, 16, 0, 0, 0), 10));
  Save(Record(3, At(2010, 6, 16, 12, 30, 0), 100));
  Save(Record(4, At(2010, 6, 16, 23, 59, 59), 1000));
  Save(Record(5, At(2010, 6, 17, 0, 0, 0), 10000));
  Save(Record(6, At(2010, 6, 16, 12, 0, 0), 100000, 0, 0, u"phone", "", MEC_LOCATION_PHONE));
  Save(Record(7, At(2010, 6, 16, 12, 0, 0), 1000000), "bob");  // the totals are the current user's
  // Saving row 7 left bob as the current user; the other rows were saved under the empty name.
  CBI_DBOP::SetName("");

  _MEC_CONNECT_TOTAL day = Totals(false, At(2010, 6, 16), At(2010, 6, 16, 23, 59, 59));
  EXPECT_EQ(day.uRecordCount, 3u);
  // 10+100+1000: the rows at 00:00:00 and 23:59:59 both count, while those one second outside
  // either bound don't.
  EXPECT_EQ(day.DurationActive, 1110u);
  _MEC_CONNECT_TOTAL all = Totals(true);
  EXPECT_EQ(all.uRecordCount, 5u);
  EXPECT_EQ(all.DurationActive, 11111u);
  CBI_DBOP::SetName("bob");
  EXPECT_EQ(Totals(true).DurationActive, 1000000u);
  EXPECT_EQ(Totals(false, At(2010, 6, 16), At(2010, 6, 16, 23, 59, 59)).uRecordCount, 1u);
  CBI_DBOP::SetName("");
  EXPECT_EQ(Totals(true, {}, {}, MEC_LOCATION_PHONE).DurationActive, 100000u);
}

TEST_F(DialRecords, ByteCountsBeyondTwoToTheThirtyOneStayUnsigned) {
  // 3,000,000,000 is above the signed 32-bit limit of 2,147,483,647 but still fits an unsigned
  // field.
  const UINT threeGB = 3000000000u;
  Save(Record(1, At(2010, 6, 16, 9), 4000000000u, threeGB, 500000000u));
  Save(Record(2, At(2010, 6, 16, 10), 1, 500000000u, threeGB));
  // A row of an older file, where such values went in as negative numbers.
  ASSERT_EQ(store_->ExecSql(db_, "insert into net(indexID,RecordName,Location,RecordTime,DurationActive,TXBytes,"
                                 "RXBytes,UserName,Day,Month,WeekRange) values(3,'old',1,'2010061611000000',1,"
                                 "-1294967296,5,'','20100616','201006','w');"),
            0);

  _MEC_CALL_ENTRY r{};
  r.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstDialRecord(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.TXBytes, threeGB);
  EXPECT_EQ(r.DurationActive, 4000000000u);
  // The first read cleared the location, so it is set again; this call starts a new walk over the
  // phone rows, where the hand-inserted negative count must read back as 3,000,000,000.
  r.eLocation = MEC_LOCATION_PHONE;
  ASSERT_EQ(store_->GetFirstDialRecord(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.TXBytes, threeGB);

  _MEC_CONNECT_TOTAL t = Totals(true);
  // 3,000,000,000 + 500,000,000 for the two PC rows; a signed 32-bit sum would have overflowed.
  EXPECT_EQ(t.TXBytes, 3500000000u);
  EXPECT_EQ(t.RXBytes, 3500000000u);
  EXPECT_EQ(t.DurationActive, 4000000001u);
  EXPECT_EQ(Totals(true, {}, {}, MEC_LOCATION_PHONE).TXBytes, threeGB);

  // One more connection that day: 6.5 GB sent, more than the field holds.
  Save(Record(4, At(2010, 6, 16, 11), 1, threeGB, 5));
  _MEC_CALL_ENTRY day{};
  day.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->ListFirstDayRecord(&day), MEC_ERROR_SUCCESS);
  // The total stops at the field's maximum. Wrapping round would have given 6,500,000,000 -
  // 4,294,967,296 = 2,205,032,704, a believable but wrong figure.
  EXPECT_EQ(day.TXBytes, 0xFFFFFFFFu);
  EXPECT_EQ(day.RXBytes, 3500000005u);
  EXPECT_EQ(day.DurationActive, 4000000002u);
}

TEST_F(DialRecords, DeleteAndClearTouchOnlyTheCurrentUsersRowsOfTheLocation) {
  Save(Record(1, At(2010, 6, 16), 1), "alice");
  Save(Record(2, At(2010, 6, 16), 1), "alice");
  Save(Record(1, At(2010, 6, 16), 1), "bob");
  Save(Record(1, At(2010, 6, 16), 1), "");
  Save(Record(1, At(2010, 6, 16), 1, 0, 0, u"phone", "", MEC_LOCATION_PHONE), "alice");
  // Reads the table directly, without the store's user and location filters, as
  // user:index@location. That way a delete that reaches too far shows up whoever owns the row.
  auto rows = [&] {
    QueryTable t(db_, "select UserName || ':' || indexID || '@' || Location from net order by ID;");
    std::vector<std::string> out;
    for (int i = 1; i <= t.Rows(); ++i) out.push_back(t.Text(i, 0));
    return out;
  };

  CBI_DBOP::SetName("alice");
  EXPECT_EQ(store_->DeleteDialRecord(1, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(rows(), (std::vector<std::string>{"alice:2@2", "bob:1@2", ":1@2", "alice:1@1"}));
  EXPECT_EQ(store_->DeleteDialRecord(42, MEC_LOCATION_PC), MEC_ERROR_SUCCESS) << "no such row: nothing changes";

  CBI_DBOP::SetName("bob");
  EXPECT_EQ(store_->ClearDialRecord(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(rows(), (std::vector<std::string>{"alice:2@2", ":1@2", "alice:1@1"}));

  CBI_DBOP::SetName("");
  // With the empty name in force, clearing removes the rows of that name and not those of every
  // user.
  EXPECT_EQ(store_->ClearDialRecord(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(rows(), (std::vector<std::string>{"alice:2@2", "alice:1@1"}));
}

TEST_F(DialRecords, ClosedDatabaseAndEngineErrors) {
  _MEC_CALL_ENTRY r = Record(1, At(2010, 6, 16), 1);
  _MEC_CONNECT_TOTAL t{};
  // Null pointers are refused with an argument error while the database is open, before the cases
  // where the table or the connection is gone.
  EXPECT_EQ(store_->GetFirstDialRecord(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SaveDialRecord(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetDataConnectRecordsTotal(nullptr, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->ListFirstDayRecord(&r), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->GetFirstDialRecord(&r), MEC_ERROR_NO_MORE_RECORDS);

  ASSERT_EQ(store_->ExecSql(db_, "drop table net;"), 0);
  // The count has no separate error code, so -1 means failure and stays distinct from 0 for no
  // rows.
  EXPECT_EQ(store_->GetDialRecordCount(MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetFirstDialRecord(&r), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SaveDialRecord(&r), MEC_ERROR_DATABASE);
  // Clearing and deleting one row report an engine failure as not supported, unlike the batch
  // delete, which returns the database error.
  EXPECT_EQ(store_->ClearDialRecord(MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->DeleteDialRecord(1, MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->ListFirstDayRecord(&r), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->ListFirstWeekRecord(&r), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->ListFirstMonthRecord(&r), MEC_ERROR_DATABASE);
  t.bAll = 1;
  EXPECT_EQ(store_->GetDataConnectRecordsTotal(&t, MEC_LOCATION_PC), MEC_ERROR_DATABASE);
  // The failed first calls left no walk open, so a next call reports the end of the list and not
  // an error.
  EXPECT_EQ(store_->ListNextDayRecord(&r), MEC_ERROR_NO_MORE_RECORDS);

  store_->CloseDB(MEC_MODULE_DIALUP);
  EXPECT_EQ(store_->GetDialRecordCount(MEC_LOCATION_PC), -1);
  // These methods share one signature, so their pointers fit a single list. The record passed is
  // valid: the argument error here comes from the closed database.
  for (auto op : {&CBI_DBOP::GetFirstDialRecord, &CBI_DBOP::SaveDialRecord, &CBI_DBOP::ListFirstDayRecord,
                  &CBI_DBOP::ListFirstWeekRecord, &CBI_DBOP::ListFirstMonthRecord})
    EXPECT_EQ((store_.get()->*op)(&r), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->ClearDialRecord(MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteDialRecord(1, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetDataConnectRecordsTotal(&t, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
}

TEST_F(DialRecords, DateTimeToStrWritesFourteenDigitsAndNothingForMissingPointers) {
  CBI_DBOP* store = store_.get();
  char out[30];
  // The filler has no zero byte, so the text comparison below holds only if the method writes its
  // own terminator.
  std::memset(out, 'x', sizeof out);
  _MEC_DATE_TIME t = At(2010, 6, 16, 10, 5, 7);
  store->DateTimeToStr(&t, out);
  // Single-digit parts are padded to two places, and the offset that ends the stored RecordTime
  // isn't included.
  EXPECT_STREQ(out, "20100616100507");
  std::memset(out, 'x', sizeof out);
  store->DateTimeToStr(nullptr, out);
  EXPECT_EQ(out[0], 'x');
  // Nothing is left to compare with a null output; the call only has to return.
  store->DateTimeToStr(&t, nullptr);
}

}  // namespace
