// Bookmarks and the call log: numbering of PC entries, every field read back
// (quotes, long CJK texts), an edit's effect on visits and times, counts and
// sums by type, location and user, the delete scopes, and failures.
#include <cstring>
#include <string>
#include <vector>

#include "device/store/localstore/tests/store_fixture.h"
#include "platform/core/utf.h"

using localstore::QueryTable;

namespace {

std::string Text(const WCHAR* field) { return velmar::Utf16ToUtf8(std::u16string(field)); }

bool SameTime(const _MEC_DATE_TIME& a, const _MEC_DATE_TIME& b) {
  return a.uYear == b.uYear && a.uMonth == b.uMonth && a.uDay == b.uDay && a.uHour == b.uHour &&
         a.uMinute == b.uMinute && a.uSecond == b.uSecond;
}

_MEC_BOOKMARK_RECORD Bookmark(_MEC_LOCATION location, std::u16string_view title, UINT index = 0) {
  _MEC_BOOKMARK_RECORD b{};
  b.eLocation = location;
  b.bmIndex = index;
  SetText(b.Title, title);
  SetText(b.Url, u"http://example.org/");
  return b;
}

// `index` matters for phone calls only, since the store numbers PC calls itself. `uSize` is filled
// in because one test compares a whole record byte by byte.
_MEC_CALLLOG_RECORD Call(_MEC_LOCATION location, _MEC_CALLLOG_TYPE type, UINT seconds,
                         std::u16string_view number = u"+4930123", UINT index = 0) {
  _MEC_CALLLOG_RECORD c{};
  c.uSize = sizeof c;
  c.eLocation = location;
  c.clIndex = index;
  c.Type = type;
  c.Duration = seconds;
  SetText(c.Number, number);
  return c;
}

class BookmarkTable : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    ASSERT_EQ(store_->OpenDB(MEC_MODULE_BOOKMARKS), MEC_ERROR_SUCCESS);
  }
  void TearDown() override {
    // The store goes before the base fixture is torn down, the reverse of the order in SetUp.
    store_.reset();
    StoreTest::TearDown();
  }

  // The record is a copy, so the number the store assigns reaches the caller only as the return
  // value. A test that checks the write-back calls SaveBookMark on its own record instead.
  UINT Save(_MEC_BOOKMARK_RECORD b) {
    EXPECT_EQ(store_->SaveBookMark(&b), MEC_ERROR_SUCCESS);
    return b.bmIndex;
  }

  // "index:title" of every bookmark a location shows, in row order.
  std::vector<std::string> List(_MEC_LOCATION location) {
    std::vector<std::string> out;
    _MEC_BOOKMARK_RECORD b{};
    b.eLocation = location;
    // One record serves the whole walk: `eLocation` picks the rows and each step overwrites the
    // rest. Any code but success ends the loop, so a failed query looks like an empty list here.
    for (_MEC_ERROR rc = store_->GetFirstBookMark(&b); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextBookMark(&b))
      out.push_back(std::to_string(b.bmIndex) + ":" + Text(b.Title));
    return out;
  }

  std::unique_ptr<TestStore> store_;
};

TEST_F(BookmarkTable, PcBookmarksAreNumberedPhoneBookmarksKeepTheirIndex) {
  // The phone's 50 is saved first to show that numbering looks at one location only: the PC's
  // first bookmark still becomes 1, not 51, and the 99 it came with is ignored.
  EXPECT_EQ(Save(Bookmark(MEC_LOCATION_PHONE, u"phone", 50)), 50u);
  _MEC_BOOKMARK_RECORD first = Bookmark(MEC_LOCATION_PC, u"first", 99);
  ASSERT_EQ(store_->SaveBookMark(&first), MEC_ERROR_SUCCESS);
  EXPECT_EQ(first.bmIndex, 1u) << "written back into the record";
  EXPECT_EQ(Save(Bookmark(MEC_LOCATION_PC, u"second")), 2u);
  CBI_DBOP::SetName("bob");  // the numbers run over every user of the location
  EXPECT_EQ(Save(Bookmark(MEC_LOCATION_PC, u"third")), 3u);
  EXPECT_EQ(List(MEC_LOCATION_PHONE), (std::vector<std::string>{"50:phone"}));
}

TEST_F(BookmarkTable, EveryFieldReadsBackAndTheReaderLeavesTheRestOfTheRecord) {
  // 300 of these characters take 900 bytes in UTF-8, so a limit that mistook bytes for characters
  // would show up as a shortened title.
  _MEC_BOOKMARK_RECORD b = Bookmark(MEC_LOCATION_PC, std::u16string(300, u'\u4e2d'));
  // The quote would end a literal pasted into the SQL, and the rest would run as a statement of
  // its own. Bound as a value, it has to come back unchanged.
  SetText(b.Url, u"http://o'reilly.example/?q='; drop table BM; --");
  SetText(b.Notes, std::u16string(500, u'\u00e9'));
  b.AccessTimes = 5;
  b.LastTime = At(2010, 6, 16, 10, 5, 7);
  b.CreateTime = At(2009, 1, 2, 3, 4, 5);
  b.BookMark = -3;
  ASSERT_EQ(store_->SaveBookMark(&b), MEC_ERROR_SUCCESS);

  _MEC_BOOKMARK_RECORD r{};
  // An arbitrary marker: the reader must leave the caller's `uSize` alone, while `eLocation` is
  // the input that selects the rows.
  r.uSize = 777;
  r.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstBookMark(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.uSize, 777u);
  EXPECT_EQ(std::u16string(r.Title), std::u16string(b.Title));
  EXPECT_EQ(std::u16string(r.Url), std::u16string(b.Url));
  EXPECT_EQ(std::u16string(r.Notes), std::u16string(b.Notes));
  EXPECT_EQ(r.bmIndex, 1u);
  EXPECT_EQ(r.AccessTimes, 5u);
  EXPECT_EQ(r.BookMark, -3);
  EXPECT_EQ(r.eLocation, MEC_LOCATION_PC);
  EXPECT_TRUE(SameTime(r.LastTime, b.LastTime));
  EXPECT_TRUE(SameTime(r.CreateTime, b.CreateTime));
}

TEST_F(BookmarkTable, AnEditKeepsVisitsAndCreationAndClearsTheLastVisit) {
  _MEC_BOOKMARK_RECORD b = Bookmark(MEC_LOCATION_PC, u"old");
  b.AccessTimes = 5;
  b.LastTime = At(2010, 6, 16, 10, 5, 7);
  b.CreateTime = At(2009, 1, 2, 3, 4, 5);
  ASSERT_EQ(store_->SaveBookMark(&b), MEC_ERROR_SUCCESS);

  CBI_DBOP::SetName("alice");
  // Only the index and location tie this record to the saved row. Its creation time is zero, so
  // finding the old one afterwards proves that an edit does not write that column.
  _MEC_BOOKMARK_RECORD edit = Bookmark(MEC_LOCATION_PC, u"new 'title'", b.bmIndex);
  edit.AccessTimes = 99;  // not written by an edit
  edit.BookMark = 1;
  ASSERT_EQ(store_->SetBookMark(&edit), MEC_ERROR_SUCCESS);

  _MEC_BOOKMARK_RECORD r{};
  r.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstBookMark(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Text(r.Title), "new 'title'");
  EXPECT_EQ(r.AccessTimes, 5u);
  EXPECT_EQ(r.BookMark, 1);
  EXPECT_TRUE(SameTime(r.CreateTime, b.CreateTime));
  EXPECT_TRUE(SameTime(r.LastTime, _MEC_DATE_TIME{}));
  CBI_DBOP::SetName("bob");
  EXPECT_EQ(store_->GetBookMarkCount(MEC_LOCATION_PC), 0) << "the edit gave the row to alice";

  // No row has index 42. An edit or a delete that matches nothing still succeeds, so success means
  // that the statement ran, not that a row changed.
  _MEC_BOOKMARK_RECORD missing = Bookmark(MEC_LOCATION_PC, u"none", 42);
  EXPECT_EQ(store_->SetBookMark(&missing), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->DeleteBookMark(42, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
}

TEST_F(BookmarkTable, CountsAndDeletesFollowTheCurrentUserOnThePcOnly) {
  // SetName is static: the current user belongs to the class, not to `store_`, and stays until the
  // next call. The PC rows below get the indexes 1, 2 and 3 across their owners.
  CBI_DBOP::SetName("alice");
  Save(Bookmark(MEC_LOCATION_PC, u"a1"));
  CBI_DBOP::SetName("bob");
  Save(Bookmark(MEC_LOCATION_PC, u"b2"));
  Save(Bookmark(MEC_LOCATION_PHONE, u"phone of bob", 7));
  CBI_DBOP::SetName("");
  Save(Bookmark(MEC_LOCATION_PC, u"none3"));

  CBI_DBOP::SetName("alice");
  EXPECT_EQ(store_->GetBookMarkCount(MEC_LOCATION_PC), 2);
  EXPECT_EQ(List(MEC_LOCATION_PC), (std::vector<std::string>{"1:a1", "3:none3"}));
  EXPECT_EQ(store_->GetBookMarkCount(MEC_LOCATION_PHONE), 1) << "phone rows belong to no filter";

  // Index 2 is bob's row, and alice can delete it because a delete by index has no user filter.
  // After it bob counts only the unowned row.
  EXPECT_EQ(store_->DeleteBookMark(2, MEC_LOCATION_PC), MEC_ERROR_SUCCESS) << "one index, whoever wrote it";
  CBI_DBOP::SetName("bob");
  EXPECT_EQ(store_->GetBookMarkCount(MEC_LOCATION_PC), 1);

  CBI_DBOP::SetName("alice");
  // Unlike the delete by index, this one follows the user filter. It takes alice's row 1 and the
  // unowned row 3. Bob's row 2 went above, so the PC holds nothing, while the phone's row stays.
  EXPECT_EQ(store_->DeleteAllBookMark(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  CBI_DBOP::SetName("");
  EXPECT_EQ(store_->GetBookMarkCount(MEC_LOCATION_PC), 0);
  EXPECT_EQ(List(MEC_LOCATION_PHONE), (std::vector<std::string>{"7:phone of bob"}));
}

TEST_F(BookmarkTable, ClosedDatabaseAndEngineErrors) {
  _MEC_BOOKMARK_RECORD b = Bookmark(MEC_LOCATION_PC, u"x");
  // An empty table is no error: the query runs and finds no row. The same call gives a database
  // error once the table is dropped.
  EXPECT_EQ(store_->GetFirstBookMark(&b), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->SaveBookMark(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  // Dropping the table keeps the handle valid, so the calls below reach the engine and fail there.
  // CloseDB further down tests the other case, in which there is no handle to use.
  ASSERT_EQ(store_->ExecSql(store_->Handle(MEC_MODULE_BOOKMARKS), "drop table BM;"), 0);
  // A failed count is -1, which keeps it apart from the 0 of an empty table.
  EXPECT_EQ(store_->GetBookMarkCount(MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetFirstBookMark(&b), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SaveBookMark(&b), MEC_ERROR_DATABASE);
  b.eLocation = MEC_LOCATION_PHONE;  // no numbering query: the insert itself fails
  EXPECT_EQ(store_->SaveBookMark(&b), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SetBookMark(&b), MEC_ERROR_DATABASE);
  // Deletes report an engine error with a different code from the reads and saves above. Callers
  // that test for MEC_ERROR_DATABASE alone would miss it.
  EXPECT_EQ(store_->DeleteBookMark(1, MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->DeleteAllBookMark(MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);

  store_->CloseDB(MEC_MODULE_BOOKMARKS);
  EXPECT_EQ(store_->GetBookMarkCount(MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetFirstBookMark(&b), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SaveBookMark(&b), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SetBookMark(&b), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteBookMark(1, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteAllBookMark(MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
}

class CallLogTable : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    ASSERT_EQ(store_->OpenDB(MEC_MODULE_CALLLOG), MEC_ERROR_SUCCESS);
  }
  void TearDown() override {
    store_.reset();
    StoreTest::TearDown();
  }

  // The user stays set after the call, so a test has to choose its own before it reads. The ASSERT
  // leaves only this helper: after a failed save the test itself goes on.
  void Save(_MEC_CALLLOG_RECORD c, const char* user) {
    CBI_DBOP::SetName(user);
    ASSERT_EQ(store_->SaveCallLog(&c), MEC_ERROR_SUCCESS);
  }

  // A mix of users, types and locations: alice, bob and no user on the PC,
  // and the phone copy written while bob was logged in.
  void SaveMix() {
    // PC calls get the indexes 1 to 5 in this order, and the phone's keep 11 to 13. The tests
    // below name rows by these numbers, so a call added in between shifts their expected lists.
    Save(Call(MEC_LOCATION_PC, MEC_CALLLOG_INCOMING, 10), "alice");
    Save(Call(MEC_LOCATION_PC, MEC_CALLLOG_MISSED_INCOMING, 0), "alice");
    Save(Call(MEC_LOCATION_PC, MEC_CALLLOG_OUTGOING, 20), "bob");
    Save(Call(MEC_LOCATION_PC, MEC_CALLLOG_MISSED_INCOMING, 0), "");
    Save(Call(MEC_LOCATION_PC, MEC_CALLLOG_OUTGOING, 40), "");
    Save(Call(MEC_LOCATION_PHONE, MEC_CALLLOG_OUTGOING, 100, u"1", 11), "bob");
    Save(Call(MEC_LOCATION_PHONE, MEC_CALLLOG_OUTGOING, 200, u"2", 12), "alice");
    Save(Call(MEC_LOCATION_PHONE, MEC_CALLLOG_MISSED_OUTGOING, 0, u"3", 13), "alice");
  }

  std::vector<UINT> Indexes(_MEC_LOCATION location) {
    std::vector<UINT> out;
    _MEC_CALLLOG_RECORD c{};
    c.eLocation = location;
    for (_MEC_ERROR rc = store_->GetFirstCallLog(&c); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextCallLog(&c))
      out.push_back(c.clIndex);
    return out;
  }

  std::unique_ptr<TestStore> store_;
};

TEST_F(CallLogTable, CountsAndDurationsByTypeLocationAndUser) {
  SaveMix();
  CBI_DBOP::SetName("alice");
  struct Case {
    _MEC_CALLLOG_TYPE type;
    _MEC_LOCATION location;
    int count, seconds;
  } cases[] = {
      {MEC_CALLLOG_ALL, MEC_LOCATION_PC, 4, 50},              // alice's and no user's, every type
      {MEC_CALLLOG_MISSED_INCOMING, MEC_LOCATION_PC, 2, 0},   //
      {MEC_CALLLOG_OUTGOING, MEC_LOCATION_PC, 1, 40},         // bob's call is not seen
      {MEC_CALLLOG_MISSED_OUTGOING, MEC_LOCATION_PC, 0, 0},   // no such call: a sum of 0
      {MEC_CALLLOG_ALL, MEC_LOCATION_PHONE, 3, 300},          // the phone copy of every user
      {MEC_CALLLOG_OUTGOING, MEC_LOCATION_PHONE, 2, 300},     //
      {MEC_CALLLOG_INCOMING, MEC_LOCATION_SIM, 0, 0},         //
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store_->GetCallLogCount(c.type, c.location), c.count) << c.type << "@" << c.location;
    EXPECT_EQ(store_->GetCallDuration(c.type, c.location), c.seconds) << c.type << "@" << c.location;
  }
  // The gap at 3 is bob's call, hidden from alice.
  EXPECT_EQ(Indexes(MEC_LOCATION_PC), (std::vector<UINT>{1, 2, 4, 5})) << "every type is listed";
  EXPECT_EQ(Indexes(MEC_LOCATION_PHONE), (std::vector<UINT>{11, 12, 13}));
}

TEST_F(CallLogTable, DeleteAllRemovesTheCurrentUsersAndUnownedCallsOfTheType) {
  SaveMix();
  CBI_DBOP::SetName("alice");
  EXPECT_EQ(store_->DeleteAllCallLog(MEC_CALLLOG_MISSED_OUTGOING, MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Indexes(MEC_LOCATION_PHONE), (std::vector<UINT>{11, 12}));

  // Calls 1 and 2 are alice's, 4 and 5 have no owner, and all four go. Bob's call 3 survives,
  // which the list read under his name shows.
  EXPECT_EQ(store_->DeleteAllCallLog(MEC_CALLLOG_ALL, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->GetCallLogCount(MEC_CALLLOG_ALL, MEC_LOCATION_PC), 0);
  CBI_DBOP::SetName("bob");
  EXPECT_EQ(Indexes(MEC_LOCATION_PC), (std::vector<UINT>{3}));
  EXPECT_EQ(store_->GetCallLogCount(MEC_CALLLOG_ALL, MEC_LOCATION_PHONE), 2);

  // Alice saved call 12 and bob deletes it: as with bookmarks, the index and location decide, not
  // the user.
  EXPECT_EQ(store_->DeleteCallLog(12, MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(store_->DeleteCallLog(12, MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS) << "already gone: nothing changes";
  EXPECT_EQ(Indexes(MEC_LOCATION_PHONE), (std::vector<UINT>{11}));
}

TEST_F(CallLogTable, ACallReadsBackWithQuotesAndIsNumberedOnThePc) {
  _MEC_CALLLOG_RECORD c = Call(MEC_LOCATION_PC, MEC_CALLLOG_INCOMING, 61, u"+49 (30) 'x' 123", 77);
  SetText(c.Name, std::u16string(128, u'\u5f20'));
  c.DataTime = At(2010, 6, 16, 10, 5, 7);
  ASSERT_EQ(store_->SaveCallLog(&c), MEC_ERROR_SUCCESS);
  EXPECT_EQ(c.clIndex, 1u);
  _MEC_CALLLOG_RECORD second = Call(MEC_LOCATION_PC, MEC_CALLLOG_OUTGOING, 1);
  ASSERT_EQ(store_->SaveCallLog(&second), MEC_ERROR_SUCCESS);
  EXPECT_EQ(second.clIndex, 2u);

  _MEC_CALLLOG_RECORD r{};
  // The comparison below includes `uSize`, which Call set to the size of the record, so this
  // number has to change whenever the layout of _MEC_CALLLOG_RECORD does.
  r.uSize = 544;
  r.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstCallLog(&r), MEC_ERROR_SUCCESS);
  // This compares every byte, also those behind the end of each text, so the reader must leave
  // them zero. It works with `c` because the save wrote the assigned index back into it.
  EXPECT_EQ(std::memcmp(&r, &c, sizeof r), 0);
}

TEST_F(CallLogTable, ClosedDatabaseAndEngineErrors) {
  _MEC_CALLLOG_RECORD c = Call(MEC_LOCATION_PC, MEC_CALLLOG_INCOMING, 1);
  EXPECT_EQ(store_->GetFirstCallLog(&c), MEC_ERROR_NO_MORE_RECORDS);
  // The database is open here, so the code comes from the null record alone.
  EXPECT_EQ(store_->GetNextCallLog(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  ASSERT_EQ(store_->ExecSql(store_->Handle(MEC_MODULE_CALLLOG), "drop table CL;"), 0);
  EXPECT_EQ(store_->GetCallLogCount(MEC_CALLLOG_ALL, MEC_LOCATION_PC), -1);
  // As with counts, -1 marks a failure, while a type without calls sums to 0.
  EXPECT_EQ(store_->GetCallDuration(MEC_CALLLOG_ALL, MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetFirstCallLog(&c), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SaveCallLog(&c), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->DeleteCallLog(1, MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->DeleteAllCallLog(MEC_CALLLOG_ALL, MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);

  store_->CloseDB(MEC_MODULE_CALLLOG);
  EXPECT_EQ(store_->GetCallLogCount(MEC_CALLLOG_ALL, MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetCallDuration(MEC_CALLLOG_ALL, MEC_LOCATION_PC), -1);
  EXPECT_EQ(store_->GetFirstCallLog(&c), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SaveCallLog(&c), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteCallLog(1, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteAllCallLog(MEC_CALLLOG_ALL, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
}

}  // namespace
