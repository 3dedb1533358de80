// Result tables, counts, numbering and the current-user filter.
#include <atomic>
#include <thread>

#include "device/store/localstore/tests/store_fixture.h"

using localstore::Row;

namespace {
// Tests against an open call log database. The fixture keeps the engine handle beside the store
// that gave it, so a test that replaces the store has to fetch the handle again.
class WalkTest : public StoreTest {
 protected:
  void SetUp() override {
    // The base class sets the program folder first, because the store is opened under it.
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    // A failed assertion here skips the test body, but TearDown still runs.
    ASSERT_EQ(store_->OpenDB(MEC_MODULE_CALLLOG), MEC_ERROR_SUCCESS);
    db_ = store_->Handle(MEC_MODULE_CALLLOG);
  }
  void TearDown() override {
    // The store goes first, so it does not outlive the folder override it was opened under.
    store_.reset();
    StoreTest::TearDown();
  }
  std::unique_ptr<TestStore> store_;
  RecordEngineHandle db_ = nullptr;
};
}  // namespace

TEST_F(WalkTest, FirstAndNextAnswerTheListCodes) {
  EXPECT_EQ(store_->QueryNext(), MEC_ERROR_NO_MORE_RECORDS);  // no table yet on this thread
  EXPECT_EQ(store_->QueryFirst(db_, "select * from CL;"), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->QueryNext(), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->QueryFirst(db_, "select * from NoSuchTable;"), MEC_ERROR_DATABASE);
  // A failed query leaves nothing to walk: the next call reports the end of the list and does not
  // repeat the error.
  EXPECT_EQ(store_->QueryNext(), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->QueryFirst(nullptr, "select 1;"), MEC_ERROR_DATABASE);

  ASSERT_EQ(store_->ExecSql(db_, "insert into CL(clIndex, Number) values(1, '100'), (2, NULL);"), 0);
  ASSERT_EQ(store_->QueryFirst(db_, "select clIndex, Number from CL order by clIndex;"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Row().Int(0), 1);
  EXPECT_STREQ(Row().Text(1), "100");
  ASSERT_EQ(store_->QueryNext(), MEC_ERROR_SUCCESS);
  // Text() gives "" for NULL as well, so only IsNull() tells a NULL column from an empty text.
  EXPECT_TRUE(Row().IsNull(1));
  EXPECT_STREQ(Row().Text(1), "");
  // A reader asking for a position the statement did not select reads nothing.
  EXPECT_EQ(Row().Columns(), 2);
  EXPECT_STREQ(Row().Text(7), "");
  EXPECT_EQ(Row().Int(7), 0);
  EXPECT_EQ(store_->QueryNext(), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->QueryNext(), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(Row().Columns(), 0);  // past the end there is no current row
}

// NextNumber answers the maximum plus one: 7 at location 2 gives 8, while no rows or a maximum of
// 0 gives 1.
TEST_F(WalkTest, CountsValuesAndNextNumbers) {
  UINT n = 0;
  ASSERT_EQ(store_->NextNumber(db_, "select max(clIndex) from CL where Location = 2;", n), MEC_ERROR_SUCCESS);
  EXPECT_EQ(n, 1u);  // max() of no rows is NULL
  // 3000000000 is above 2147483647, the largest signed 32-bit number, so a reader that narrowed it
  // would spoil the sum checked below.
  ASSERT_EQ(store_->ExecSql(db_, "insert into CL(clIndex, Location, Duration) values(7, 2, 3000000000), (0, 1, 5);"), 0);
  ASSERT_EQ(store_->NextNumber(db_, "select max(clIndex) from CL where Location = 2;", n), MEC_ERROR_SUCCESS);
  EXPECT_EQ(n, 8u);
  ASSERT_EQ(store_->NextNumber(db_, "select max(clIndex) from CL where Location = 1;", n), MEC_ERROR_SUCCESS);
  EXPECT_EQ(n, 1u);  // a maximum of 0 starts at 1
  EXPECT_EQ(store_->NextNumber(db_, "select max(x) from NoSuchTable;", n), MEC_ERROR_DATABASE);

  EXPECT_EQ(store_->QueryCount(db_, "select count(*) from CL;"), 2);
  // A count that cannot be taken is -1, which keeps it apart from a true count of 0.
  EXPECT_EQ(store_->QueryCount(db_, "select count(*) from NoSuchTable;"), -1);
  EXPECT_EQ(store_->QueryCount(nullptr, "select count(*) from CL;"), -1);
  long long sum = 0;
  ASSERT_TRUE(store_->QueryValue(db_, "select sum(Duration) from CL;", sum));
  EXPECT_EQ(sum, 3000000005LL);  // unsigned 32-bit values keep their value
}

TEST_F(WalkTest, CurrentUserFilterWithQuotesAndWithoutUser) {
  ASSERT_EQ(store_->ExecSql(db_, "insert into CL(clIndex, Location, UserName) values"
                                 "(1, 2, 'O''Brien'), (2, 2, ''), (3, 2, 'other'), (4, 1, 'other');"),
            0);
  // Joins the visible indexes into one string. The clause is built anew on each call, so a changed
  // user name takes effect in the next walk.
  auto visible = [&]() {
    std::string seen;
    localstore::SqlStatement sql("select clIndex from CL where Location = ? ", {2});
    if (store_->QueryFirst(db_, sql.Add(localstore::PcUserClause(MEC_LOCATION_PC)).Add(";")) == MEC_ERROR_SUCCESS) do
        seen += Row().Text(0);
      while (store_->QueryNext() == MEC_ERROR_SUCCESS);
    return seen;
  };
  CBI_DBOP::SetName("O'Brien");
  EXPECT_EQ(CBI_DBOP::GetName(), CStringA("O'Brien"));
  // Row 1 is his own and row 2 has no user; row 3 belongs to another user and row 4 fails the
  // location condition.
  EXPECT_EQ(visible(), "12");
  CBI_DBOP::SetName("");
  EXPECT_EQ(visible(), "2");
}


TEST_F(WalkTest, TwoThreadsWalkTwoTablesWithoutMixingRows) {
  TestStore second;
  ASSERT_EQ(second.OpenDB(MEC_MODULE_BOOKMARKS), MEC_ERROR_SUCCESS);
  constexpr int kRows = 300;
  // The two number ranges, 1 to 300 and 1001 to 1300, do not overlap, so a row from the other
  // thread's table can never count as good.
  std::string calls = "insert into CL(clIndex) values(1)", marks = "insert into BM(bmIndex) values(1001)";
  for (int i = 2; i <= kRows; ++i) {
    calls += ",(" + std::to_string(i) + ")";
    marks += ",(" + std::to_string(1000 + i) + ")";
  }
  ASSERT_EQ(store_->ExecSql(db_, (calls + ";").c_str()), 0);
  ASSERT_EQ(second.ExecSql(second.Handle(MEC_MODULE_BOOKMARKS), (marks + ";").c_str()), 0);

  std::atomic<int> turn{0};
  auto walk = [&](TestStore& s, RecordEngineHandle db, const char* sql, int base, int me, int* good) {
    *good = 0;
    int expected = base + 1;
    _MEC_ERROR rc = s.QueryFirst(db, sql);
    while (rc == MEC_ERROR_SUCCESS) {
      if (Row().Int(0) == expected) ++*good;
      ++expected;
      // Take turns row by row so that the two walks really interleave.
      turn.store(1 - me);
      // The wait is bounded, so a walk whose partner has stopped goes on alone and does not hang.
      // The turns only force interleaving; the rows must be right without them.
      for (int spin = 0; turn.load() != me && spin < 100000; ++spin) std::this_thread::yield();
      rc = s.QueryNext();
    }
    // Hands over the turn for good, or the other thread would wait out its whole limit on its last
    // row.
    turn.store(1 - me);
  };
  // Each counter is written by one thread and read after both joins, so it need not be atomic.
  int goodCalls = 0, goodMarks = 0;
  std::thread a(walk, std::ref(*store_), db_, "select clIndex from CL order by clIndex;", 0, 0, &goodCalls);
  std::thread b(walk, std::ref(second), second.Handle(MEC_MODULE_BOOKMARKS), "select bmIndex from BM order by bmIndex;",
                1000, 1, &goodMarks);
  a.join();
  b.join();
  EXPECT_EQ(goodCalls, kRows);
  EXPECT_EQ(goodMarks, kRows);
  second.CloseDB(MEC_MODULE_BOOKMARKS);
}
