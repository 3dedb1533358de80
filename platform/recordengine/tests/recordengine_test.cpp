/*
 * Drives the SQL library through its C interface against real database files and compares what
 * comes back with fixed expectations. The fixture supplies file paths and keyed handles, and the
 * tests close those handles themselves. Rows reach the tests either as a result table that has to
 * be freed, or through callbacks that append to a vector passed as the void* argument, so a whole
 * result is checked with one comparison. Failure paths are checked next to the good ones: a
 * refused call has to answer non-zero and leave the handle usable for the calls after it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/module.h"
#include "platform/recordengine/RecordEngine.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {
// The x and the quotes belong to the key text, so its length is strlen's 67: 64 hex digits and 3
// characters around them.
const char kKey[] = "x'000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'";
// Differs from kKey in the first byte alone, so a near miss has to be refused as well.
const char kOtherKey[] = "x'ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'";

// GoogleTest builds a new fixture object per test, so dir_ is not shared between tests. Handles
// are not tracked here; a test that opens one has to close it.
class RecordEngineTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return dir_.File(name); }
  // Null means the open failed or the key was refused. A refused key closes the handle here and
  // records no test failure, so a caller that needs the handle has to check the result.
  RecordEngineHandle OpenKeyed(const std::string& path, const char* key = kKey) {
    RecordEngineHandle h = RecordEngineOpen(path.c_str());
    EXPECT_NE(h, nullptr);
    if (h && RecordEngineKey(h, key, static_cast<int>(strlen(key))) != 0) {
      RecordEngineClose(h);
      return nullptr;
    }
    return h;
  }
  int Exec(RecordEngineHandle h, const char* sql) {
    // Starts as null so that a run which writes no error text still hands a defined value to
    // FreeText.
    char* err = nullptr;
    int rc = RecordEngineExec(h, sql, nullptr, nullptr, &err);
    RecordEngineFreeText(err);
    return rc;
  }
  velmar::test::TempDir dir_;
};

// Adds to the caller's counter without resetting it, so rows of several statements in one text add
// up.
int CountRows(void* arg, int, char**, char**) {
  ++*static_cast<int*>(arg);
  return 0;
}
}  // namespace

TEST_F(RecordEngineTest, LoadsByNameAndBindsEveryOrdinal) {
  HMODULE h = nullptr;
  {
    // Lives for the load alone; the inner scope ends it before the ordinals are looked up, while h
    // stays loaded.
    velmar::test::BuildProgramFolder build;
    h = LoadLibraryW(u"RecordEngine.dll");
  }
  ASSERT_NE(h, nullptr) << LastLoadError();
  // Relies on the ordinals running from 1 without gaps and on QUERY_VALUES being the last. An
  // ordinal added after it is not checked until this bound moves.
  for (unsigned ord = 1; ord <= RECORDENGINE_ORD_QUERY_VALUES; ++ord) EXPECT_NE(GetProcAddress(h, MAKEINTRESOURCEA(ord)), nullptr) << ord;
  auto open = reinterpret_cast<PFN_RecordEngineOpen>(GetProcAddress(h, MAKEINTRESOURCEA(RECORDENGINE_ORD_OPEN)));
  auto key = reinterpret_cast<PFN_RecordEngineKey>(GetProcAddress(h, MAKEINTRESOURCEA(RECORDENGINE_ORD_KEY)));
  auto close = reinterpret_cast<PFN_RecordEngineClose>(GetProcAddress(h, MAKEINTRESOURCEA(RECORDENGINE_ORD_CLOSE)));
  RecordEngineHandle db = open(Path("bound.db").c_str());
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(key(db, kKey, static_cast<int>(strlen(kKey))), 0);
  close(db);
  EXPECT_TRUE(fs::exists(Path("bound.db")));
}

TEST_F(RecordEngineTest, WrongOrMissingKeyFailsAtKeyNotLater) {
  RecordEngineHandle h = OpenKeyed(Path("k.db"));
  ASSERT_NE(h, nullptr);
  // Puts content on disk under kKey, which the wrong keys below are then tried against.
  ASSERT_EQ(Exec(h, "create table t(a); insert into t values(1);"), 0);
  RecordEngineClose(h);

  h = OpenKeyed(Path("k.db"));
  EXPECT_NE(h, nullptr);
  RecordEngineClose(h);
  // Opened directly and not with OpenKeyed, because Key's own result is under test. The handle is
  // still open after Key fails, so it is closed here.
  h = RecordEngineOpen(Path("k.db").c_str());
  EXPECT_NE(RecordEngineKey(h, kOtherKey, static_cast<int>(strlen(kOtherKey))), 0);
  RecordEngineClose(h);
  h = RecordEngineOpen(Path("k.db").c_str());
  EXPECT_NE(RecordEngineKey(h, "", 0), 0);  // no key: the file is not plain SQLite
  RecordEngineClose(h);
}

TEST_F(RecordEngineTest, TableCellsExecRowsErrorsAndInsertIds) {
  RecordEngineHandle h = OpenKeyed(Path("t.db"));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(Exec(h, "create table t(id integer primary key, name text, n integer);"
                    "insert into t(name, n) values('a', 7); insert into t(name, n) values(NULL, 8);"),
            0);
  // The id column is filled in by SQLite as 1 and 2, and the second insert of the text is the one
  // reported.
  EXPECT_EQ(RecordEngineLastInsertId(h), 2);

  char** cells = nullptr;
  int rows = -1, cols = -1;
  char* err = nullptr;
  ASSERT_EQ(RecordEngineGetTable(h, "select name, n from t order by id", &cells, &rows, &cols, &err), 0);
  ASSERT_EQ(rows, 2);
  ASSERT_EQ(cols, 2);
  // Cell (row, column) is at row * cols + column with the names as row 0: the names take 0 and 1,
  // the first row 2 and 3, the second 4 and 5. Integers arrive as text, and the NULL name at 4 is
  // a null pointer.
  EXPECT_STREQ(cells[0], "name");
  EXPECT_STREQ(cells[2], "a");
  EXPECT_STREQ(cells[3], "7");
  EXPECT_EQ(cells[4], nullptr);
  EXPECT_STREQ(cells[5], "8");
  RecordEngineFreeTable(cells);

  int count = 0;
  EXPECT_EQ(RecordEngineExec(h, "select * from t; select * from t;", CountRows, &count, nullptr), 0);
  EXPECT_EQ(count, 4);  // every statement of the text runs

  // cells still points at the table freed above, so the null check below proves that a failed call
  // resets it.
  ASSERT_NE(RecordEngineGetTable(h, "select * from missing", &cells, &rows, &cols, &err), 0);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(std::string(err).find("missing"), std::string::npos);
  RecordEngineFreeText(err);
  EXPECT_EQ(cells, nullptr);
  RecordEngineClose(h);
}

namespace {
// The cells are stored flat without row boundaries, so an expectation lists them row after row.
struct Rows {
  std::vector<std::string> texts;  // the cells of every row, "<null>" for NULL
  int stopAfter = -1;              // answer non-zero after this many rows
};
int CollectRows(void* arg, int columns, char** cells, char**) {
  auto* rows = static_cast<Rows*>(arg);
  for (int c = 0; c < columns; ++c) rows->texts.push_back(cells[c] ? cells[c] : "<null>");
  // Size divided by columns is the number of whole rows so far, this one included. With one column
  // and stopAfter 1, the first row gives 1 / 1 >= 1 and the answer is non-zero; the default -1
  // fails the first test and collects on.
  return rows->stopAfter >= 0 && static_cast<int>(rows->texts.size()) / columns >= rows->stopAfter;
}
}  // namespace

// A statement run again and again with other values is kept prepared: it sees
// later changes of the data and of the schema, finds its rows each time,
// and the handle closes with its kept statements (the leak check of the
// sanitizer build would show one left behind).
TEST_F(RecordEngineTest, BoundStatementsRunAgainWithOtherValues) {
  RecordEngineHandle h = OpenKeyed(Path("b.db"));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(Exec(h, "create table t(k integer, v text); insert into t values(1, 'a'), (1, NULL), (2, 'b');"), 0);
  // There is no order by, so the expected order for key 1 is that of the table scan.
  const char* sql = "select v from t where k = ?;";
  // Key 3 has no row yet, which has to count as success with nothing collected. Key 1 returns at
  // the end to show that the runs in between left no binding or position behind.
  struct Case {
    long long key;
    std::vector<std::string> want;
  } cases[] = {{1, {"a", "<null>"}}, {2, {"b"}}, {3, {}}, {1, {"a", "<null>"}}};
  for (const Case& c : cases) {
    Rows rows;
    EXPECT_EQ(RecordEngineExecBound(h, sql, &c.key, 1, CollectRows, &rows, nullptr), 0) << c.key;
    EXPECT_EQ(rows.texts, c.want) << c.key;
  }
  // Rows written after the statement was made, and a changed table.
  ASSERT_EQ(Exec(h, "insert into t values(3, 'c'); alter table t add column w text;"), 0);
  // The kept statement was prepared before the column was added; it still has to run and find the
  // new row 3.
  Rows later;
  long long three = 3;
  EXPECT_EQ(RecordEngineExecBound(h, sql, &three, 1, CollectRows, &later, nullptr), 0);
  EXPECT_EQ(later.texts, std::vector<std::string>{"c"});

  // A callback that stops ends the run; the next run starts afresh.
  Rows first;
  first.stopAfter = 1;
  long long one = 1;
  EXPECT_EQ(RecordEngineExecBound(h, sql, &one, 1, CollectRows, &first, nullptr), 4);  // aborted, as Exec answers
  EXPECT_EQ(first.texts, std::vector<std::string>{"a"});
  // Key 1 has two rows and the stopped run took one. A run that resumed there would collect one
  // cell, not two.
  Rows again;
  EXPECT_EQ(RecordEngineExecBound(h, sql, &one, 1, CollectRows, &again, nullptr), 0);
  EXPECT_EQ(again.texts.size(), 2u);

  // Wrong use fails with a text and leaves the handle working.
  long long two[] = {1, 2};
  // In order: two values for one parameter, no value for it, two statements in one text, and a
  // table that does not exist.
  const struct {
    const char* sql;
    const long long* values;
    int count;
  } wrong[] = {{sql, two, 2}, {sql, nullptr, 0}, {"select 1; select 2;", nullptr, 0}, {"select * from nothing where a = ?", &one, 1}};
  for (const auto& w : wrong) {
    char* err = nullptr;
    EXPECT_NE(RecordEngineExecBound(h, w.sql, w.values, w.count, nullptr, nullptr, &err), 0) << w.sql;
    ASSERT_NE(err, nullptr) << w.sql;
    RecordEngineFreeText(err);
  }
  // Many texts: the handle keeps a bounded number and still runs each.
  for (int i = 0; i < 100; ++i) {
    // The number makes each text different while the added condition stays true (7 = 7), so the
    // result is the same. 100 texts exceed the 64 a handle keeps.
    std::string each = "select v from t where k = ? and " + std::to_string(i) + " = " + std::to_string(i) + ";";
    Rows rows;
    ASSERT_EQ(RecordEngineExecBound(h, each.c_str(), &two[1], 1, CollectRows, &rows, nullptr), 0) << i;
    ASSERT_EQ(rows.texts, std::vector<std::string>{"b"}) << i;
  }
  RecordEngineClose(h);
}

namespace {
RecordEngineValue Integer(long long v) { return {RECORDENGINE_INTEGER, 0, v, nullptr}; }
// The value points into s and copies nothing. The length goes along, so a NUL inside the text does
// not end it.
RecordEngineValue Text(const std::string& s) { return {RECORDENGINE_TEXT, static_cast<int32_t>(s.size()), 0, s.data()}; }
RecordEngineValue Blob(const std::string& s) { return {RECORDENGINE_BLOB, static_cast<int32_t>(s.size()), 0, s.data()}; }

// Each cell as "<type>:<bytes>", "null" for NULL.
int CollectValues(void* arg, int columns, const RecordEngineValue* cells) {
  // The type prefix keeps apart what would otherwise look alike: an empty text gives "text:" and a
  // NULL gives "null".
  auto* out = static_cast<std::vector<std::string>*>(arg);
  for (int c = 0; c < columns; ++c) {
    const RecordEngineValue& v = cells[c];
    switch (v.type) {
      case RECORDENGINE_INTEGER: out->push_back("int:" + std::to_string(v.integer)); break;
      // Built from pointer and length, since a string made from the pointer alone would end at the
      // first NUL.
      case RECORDENGINE_TEXT: out->push_back("text:" + std::string(static_cast<const char*>(v.bytes), v.length)); break;
      case RECORDENGINE_BLOB: out->push_back("blob:" + std::string(static_cast<const char*>(v.bytes), v.length)); break;
      default: out->push_back("null"); break;
    }
  }
  return 0;
}
}  // namespace

// Texts and blobs go in as values, whatever they hold: quotes never reach the
// statement's text, a NUL and 64 KB are kept, an empty text is not NULL. Typed
// reads give them back whole; text cells (as Exec's) end at the NUL.
TEST_F(RecordEngineTest, TextAndBlobValuesAreBoundAndReadBackWhole) {
  RecordEngineHandle h = OpenKeyed(Path("v.db"));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(Exec(h, "create table t(k integer, v text, b blob);"), 0);
  // Begins with characters that would close a quoted literal and drop the table if they were
  // pasted into the statement. It holds no NUL, which lets the text-cell checks below expect
  // exactly head.
  std::string head = "'); drop table t; --\" '' \xe4\xb8\xad";
  while (head.size() < 64 * 1024) head += " O'Brien \"q\" \xe4\xb8\xad";
  // The NUL is added as a counted string, because a "\0" literal would append nothing.
  const std::string text = head + std::string(1, '\0') + "after the NUL '";
  std::string blob;
  // Runs through all 256 byte values 273 times and then 112 bytes more, so NUL and bytes that are
  // not valid UTF-8 are covered.
  for (int i = 0; i < 70000; ++i) blob.push_back(static_cast<char>(i % 256));

  const char* insert = "insert into t(k, v, b) values(?, ?, ?);";
  // The third row stores an integer in the blob column; -(1LL << 40) does not fit 32 bits, so a
  // narrowed value would show.
  const struct {
    std::vector<RecordEngineValue> values;
    std::vector<std::string> want;  // v, b, typeof(v), typeof(b)
  } rows[] = {
      {{Integer(1), Text(text), Blob(blob)}, {"text:" + text, "blob:" + blob, "text:text", "text:blob"}},
      {{Integer(2), Text(""), Blob("")}, {"text:", "blob:", "text:text", "text:blob"}},
      {{Integer(3), {RECORDENGINE_NULL, 0, 0, nullptr}, Integer(-(1LL << 40))},
       {"null", "int:-1099511627776", "text:null", "text:integer"}},
  };
  for (const auto& r : rows) ASSERT_EQ(RecordEngineExecValues(h, insert, r.values.data(), 3, nullptr, nullptr, nullptr), 0);
  for (long long k = 1; k <= 3; ++k) {
    std::vector<std::string> got;
    RecordEngineValue key = Integer(k);
    // The typeof cells are texts themselves, so a stored NULL reads as "null" in its own cell and
    // as "text:null" in its typeof cell.
    ASSERT_EQ(RecordEngineQueryValues(h, "select v, b, typeof(v), typeof(b) from t where k = ?;", &key, 1, CollectValues,
                                      &got, nullptr),
              0);
    EXPECT_EQ(got, rows[k - 1].want) << k;
  }

  // Text cells, as a result table and as Exec's rows, end at the NUL.
  RecordEngineValue one = Integer(1);
  char** cells = nullptr;
  int rowCount = 0, cols = 0;
  ASSERT_EQ(RecordEngineGetTableValues(h, "select k, v from t where k >= ? order by k;", &one, 1, &cells, &rowCount,
                                       &cols, nullptr),
            0);
  ASSERT_EQ(rowCount, 3);
  ASSERT_EQ(cols, 2);
  // With two columns, v of row r is at 2 * r + 1: the name at 1, then the rows at 3, 5 and 7.
  EXPECT_STREQ(cells[1], "v");
  EXPECT_EQ(std::string(cells[3]), head);
  EXPECT_STREQ(cells[5], "");
  EXPECT_EQ(cells[7], nullptr);
  RecordEngineFreeTable(cells);
  RecordEngineValue none = Integer(9);
  ASSERT_EQ(RecordEngineGetTableValues(h, "select v from t where k = ?;", &none, 1, &cells, &rowCount, &cols, nullptr), 0);
  EXPECT_EQ(rowCount, 0);
  EXPECT_NE(cells, nullptr);  // an empty table, as GetTable gives
  RecordEngineFreeTable(cells);
  Rows texts;
  ASSERT_EQ(RecordEngineExecValues(h, "select v from t where k = ?;", &one, 1, CollectRows, &texts, nullptr), 0);
  EXPECT_EQ(texts.texts, std::vector<std::string>{head});

  // Wrong values fail with a text, bind nothing and leave the statement usable.
  const struct {
    RecordEngineValue value;
    const char* why;
  } wrong[] = {{{RECORDENGINE_TEXT, -1, 0, "x"}, "negative length"},
               {{RECORDENGINE_TEXT, 3, 0, nullptr}, "text without bytes"},
               {{RECORDENGINE_BLOB, 3, 0, nullptr}, "blob without bytes"},
               {{7, 0, 0, nullptr}, "unknown type"}};
  for (const auto& w : wrong) {
    char* err = nullptr;
    // The bad value sits between two good ones, so a call that stored the row anyway would leave a
    // row with k = 4, which the count at the end would show.
    RecordEngineValue values[] = {Integer(4), w.value, Integer(0)};
    EXPECT_NE(RecordEngineExecValues(h, insert, values, 3, nullptr, nullptr, &err), 0) << w.why;
    EXPECT_NE(err, nullptr) << w.why;
    RecordEngineFreeText(err);
  }
  char* err = nullptr;
  // Two values for three parameters.
  EXPECT_NE(RecordEngineExecValues(h, insert, rows[0].values.data(), 2, nullptr, nullptr, &err), 0);
  RecordEngineFreeText(err);
  EXPECT_NE(RecordEngineGetTableValues(h, "select * from missing where k = ?;", &one, 1, &cells, &rowCount, &cols, &err), 0);
  EXPECT_EQ(cells, nullptr);
  RecordEngineFreeText(err);
  std::vector<std::string> count;
  ASSERT_EQ(RecordEngineQueryValues(h, "select count(*) from t where k > ?;", &none, 1, CollectValues, &count, nullptr), 0);
  ASSERT_EQ(RecordEngineQueryValues(h, "select count(*) from t where k > ?;", &one, 1, CollectValues, &count, nullptr), 0);
  // Both queries append to the same vector: no k is above 9, and above 1 there are rows 2 and 3. A
  // row left by a refused insert with k = 4 would make the second count larger.
  EXPECT_EQ(count, (std::vector<std::string>{"int:0", "int:2"}));
  RecordEngineClose(h);
}

TEST_F(RecordEngineTest, BackupCopiesIntoALiveDatabaseSeenByOtherHandles) {
  RecordEngineHandle live = OpenKeyed(Path("live.db"));
  ASSERT_EQ(Exec(live, "create table t(a); insert into t values('before');"), 0);
  // Opened before the change and the restore and kept open, so the final read shows the restored
  // content through a handle that took no part in the backup.
  RecordEngineHandle reader = OpenKeyed(Path("live.db"));

  RecordEngineHandle copy = OpenKeyed(Path("copy.db"));
  // The destination comes first; this saves live into copy, and the call below with the arguments
  // swapped restores it.
  ASSERT_EQ(RecordEngineBackup(copy, live), 0);
  ASSERT_EQ(Exec(live, "update t set a = 'changed';"), 0);
  ASSERT_EQ(RecordEngineBackup(live, copy), 0);  // restore

  char** cells = nullptr;
  int rows = 0, cols = 0;
  ASSERT_EQ(RecordEngineGetTable(reader, "select a from t", &cells, &rows, &cols, nullptr), 0);
  ASSERT_EQ(rows, 1);
  EXPECT_STREQ(cells[1], "before");
  RecordEngineFreeTable(cells);
  EXPECT_NE(RecordEngineBackup(live, live), 0);
  for (auto h : {live, reader, copy}) RecordEngineClose(h);
}

TEST_F(RecordEngineTest, WriterWaitsForAnotherConnectionsLock) {
  RecordEngineHandle a = OpenKeyed(Path("busy.db"));
  ASSERT_EQ(Exec(a, "create table t(a);"), 0);
  RecordEngineHandle b = OpenKeyed(Path("busy.db"));
  // The transaction stays open on the handle after Exec returns, so the lock is held until the
  // other thread commits.
  ASSERT_EQ(Exec(a, "BEGIN EXCLUSIVE; insert into t values(1);"), 0);
  std::atomic<bool> releasing{false};
  std::thread holder([&] {
    // Long enough for b to run into the lock, and far below the 30000 ms busy time-out, so b's
    // insert should not give up first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    releasing = true;  // set before the lock goes, so a writer that waited sees it
    Exec(a, "COMMIT;");
  });
  EXPECT_EQ(Exec(b, "insert into t values(2);"), 0);  // waits instead of failing
  EXPECT_TRUE(releasing) << "the second writer did not wait for the lock";
  // The thread uses a, so it has to end before a is closed below.
  holder.join();
  char** cells = nullptr;
  int rows = 0, cols = 0;
  ASSERT_EQ(RecordEngineGetTable(b, "select a from t order by rowid", &cells, &rows, &cols, nullptr), 0);
  ASSERT_EQ(rows, 2);
  // The first writer's row was inserted before the second could get the lock, so rowid order is 1,
  // then 2.
  EXPECT_STREQ(cells[1], "1");
  EXPECT_STREQ(cells[2], "2");
  RecordEngineFreeTable(cells);
  RecordEngineClose(a);
  RecordEngineClose(b);
}
