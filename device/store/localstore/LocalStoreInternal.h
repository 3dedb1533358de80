#pragma once
// Helpers shared by the table operations of CBI_DBOP. Not part of the
// library's interface: included by LocalStore's own source files only.
#include <string>
#include <vector>

#include "device/store/localstore/CBI_DBOP.h"

namespace localstore {

// ---- text and date conventions of every table

// Wide text as UTF-8 that fits a buffer of `bufferBytes` bytes with its
// terminator, cut at a character boundary. A null text gives "".
std::string WideToUtf8(const WCHAR* text, size_t bufferBytes);
// Clears `capacity` wide characters of `field` and fills it from UTF-8, cut
// at a character boundary, always terminated.
void Utf8ToWide(const char* text, WCHAR* field, size_t capacity);
// Clears `capacity` bytes of `field` and copies 8-bit text into it, cut at a
// UTF-8 character boundary, always terminated.
void CopyText(char* field, size_t capacity, const char* text);

// A wide record field of `capacity` characters as UTF-8 that fits
// `bufferBytes` with its terminator (by default whole: three bytes per
// character always suffice). A field filled to its last unit without a
// terminator is read within the record.
std::string WideFieldText(const WCHAR* field, size_t capacity, size_t bufferBytes = 0);
// Location-2 statements see the current user's rows and the rows of no user:
// "and (UserName = ? or UserName = '')" with the current user's name; other
// locations add nothing. No trailing ";".
SqlStatement PcUserClause(_MEC_LOCATION location);
// The current user's name, the value of the user column of every row written.
SqlValue CurrentUser();

// "%04d%02d%02d%02d%02d%02d" of year, month, day, hour, minute, second.
std::string DateTimeText(const _MEC_DATE_TIME& time);
// Reads a 14-digit date text by position (0-3 year, then two characters each
// for month, day, hour, minute, second). An empty or null text leaves `time`
// as it was; parts missing from a short text read as 0.
void ParseDateTimeText(const char* text, _MEC_DATE_TIME& time);
// The C runtime's text-to-integer rule: leading blanks, sign, digits; 0 for
// null or no digits. Wide enough for unsigned 32-bit values.
long long TextToInt64(const char* text);
inline int TextToInt(const char* text) { return static_cast<int>(TextToInt64(text)); }

// ---- the calling thread's result table

// The current row of the calling thread's result table (the one QueryFirst
// made). Cells beyond the table's columns, and NULL cells, read as "" and 0,
// so a reader never reads past a row.
class Row {
 public:
  Row();
  // A row handed to a CBI_DBOP::QueryEach reader: `columns` cells as texts,
  // or as the engine's values (read as their texts read: an integer's text
  // is its digits).
  Row(char** cells, int columns) : cells_(cells), columns_(cells ? columns : 0) {}
  Row(const RecordEngineValue* values, int columns) : values_(values), columns_(values ? columns : 0) {}
  int Columns() const { return columns_; }
  bool IsNull(int column) const;
  const char* Text(int column) const;
  int Int(int column) const { return static_cast<int>(Int64(column)); }
  UINT UInt(int column) const { return static_cast<UINT>(Int64(column)); }
  long long Int64(int column) const;

 private:
  char** cells_ = nullptr;  // first cell of the current row
  const RecordEngineValue* values_ = nullptr;
  int columns_ = 0;
  mutable std::vector<std::string> texts_;  // of values that are not texts, by column
};

// Changes with every new result table of the calling thread (QueryFirst), so
// a reader can tell whether what it kept for a walk still belongs to it.
unsigned long long ResultTableSerial();

// A result table of its own (not the thread's), freed with the object: for
// readers that query inside a walk without ending it.
class QueryTable {
 public:
  QueryTable(RecordEngineHandle db, const char* sql);
  ~QueryTable();
  QueryTable(const QueryTable&) = delete;
  QueryTable& operator=(const QueryTable&) = delete;
  bool Ok() const { return ok_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // Row 1 is the first result row; "" for NULL or out of range.
  const char* Text(int row, int column) const;
  bool IsNull(int row, int column) const;
  int Int(int row, int column) const { return TextToInt(Text(row, column)); }

 private:
  char** cells_ = nullptr;
  int rows_ = 0;
  int columns_ = 0;
  bool ok_ = false;
};

// ---- access for helper functions of the table files

struct StoreAccess {
  static RecordEngineHandle Handle(const CBI_DBOP& store, _MEC_MODULE module) { return store.Handle(module); }
  static int Exec(CBI_DBOP& store, RecordEngineHandle db, const SqlStatement& statement) {
    return store.ExecSql(db, statement);
  }
  static int TakeConnMutex(CBI_DBOP& store) { return store.CreateConnMutex(); }
  static void ReleaseConnMutex(CBI_DBOP& store) { store.ReleaseConnMutex(); }
  static bool InWriteGroup(const CBI_DBOP& store, RecordEngineHandle db) { return store.WriteGroupOf(db) >= 0; }
  static void FailWriteGroup(CBI_DBOP& store, RecordEngineHandle db) { store.FailWriteGroup(db); }
};

// A write transaction on one handle. It takes the write lock at once, so a
// read-then-write (the next number of a location, the raw contact to
// replace) cannot meet another writer, of this process or another, half way.
// Rolled back unless committed. Inside a group of writes (BeginWrites) it
// joins the group's transaction; left uncommitted, it fails the group, which
// then keeps nothing.
class StoreTransaction {
 public:
  StoreTransaction(CBI_DBOP& store, RecordEngineHandle db);
  ~StoreTransaction();
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;
  bool Begun() const { return begun_; }
  // False, and rolled back, when the commit fails.
  bool Commit();

 private:
  CBI_DBOP& store_;
  RecordEngineHandle db_;
  bool nested_ = false;
  bool begun_ = false;
};

// Holds "CONNDB_UNIQUE" for a scope. Check Held(): when the mutex could not
// be had, run no statement and answer MEC_ERROR_DATABASE.
class ConnMutexLock {
 public:
  explicit ConnMutexLock(CBI_DBOP& store) : store_(store), held_(StoreAccess::TakeConnMutex(store) == 1) {}
  ~ConnMutexLock() {
    if (held_) StoreAccess::ReleaseConnMutex(store_);
  }
  ConnMutexLock(const ConnMutexLock&) = delete;
  ConnMutexLock& operator=(const ConnMutexLock&) = delete;
  bool Held() const { return held_; }

 private:
  CBI_DBOP& store_;
  bool held_;
};

// ---- settings, schema and key

// [APP_SECTION] and [CREATE_DATABASE_SECTION] of "\App.Config.ini".
std::string ReadAppConfigString(const char16_t* section, const char16_t* key);
// The statements that create a module's tables: each create key of the
// settings file, or the built-in statement where the key is missing or empty.
// Every statement is safe to run again on an existing database.
std::vector<std::string> CreateStatements(_MEC_MODULE module);
// Runs what every database of `module` holds whatever its create statements
// say, after them: for the user database, one row per user name (rows of a
// file made before the names were unique are merged) and the index that
// keeps it so; for the message database, the column of the phone's stamps
// (PhoneTime, after the user's). Safe to run again.
void CompleteSchema(RecordEngineHandle h, _MEC_MODULE module);
// The built-in create statement of one create key, or "" for an unknown key.
const char* BuiltInCreateStatement(const char* key);
// The create keys of a module in the order they run.
std::vector<const char*> CreateKeys(_MEC_MODULE module);
// The key text handed to the engine ("x'<64 hex digits>'"); empty when the
// key file cannot be read or made.
std::string DatabaseKey();

// Puts a keyed handle in write-ahead-log mode with synchronous=NORMAL: a
// commit is written to the log without a sync of its own, so a crash of the
// program loses nothing committed and the file stays consistent; only a power
// cut can lose the last commits (the log is synced at each checkpoint). A
// file that cannot take the log (a file system without shared memory) keeps
// its rollback journal and the full sync at every commit. True in log mode.
bool UseWriteAheadLog(RecordEngineHandle db);
// The journal mode of a handle ("wal", "delete" ...), lower case; "" on error.
std::string JournalMode(RecordEngineHandle db, const char* set = nullptr);

}  // namespace localstore
