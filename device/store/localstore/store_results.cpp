// Statements, counts and the result tables that every GetFirst/GetNext pair
// walks. Each thread has a table of its own: facade calls arrive on several
// threads, and one table per process would let two walks read each other's rows.
#include <cstdio>

#include "device/store/localstore/LocalStoreInternal.h"

namespace localstore {
namespace {

struct ThreadResultTable {
  char** cells = nullptr;
  int rows = 0;
  int columns = 0;
  int current = 0;  // row 0 holds the column names
  unsigned long long serial = 0;

  void Reset() {
    RecordEngineFreeTable(cells);
    cells = nullptr;
    rows = columns = current = 0;
    ++serial;
  }
  ~ThreadResultTable() { Reset(); }
};

ThreadResultTable& Results() {
  thread_local ThreadResultTable table;
  return table;
}

// Stores the first column of each row as an integer; the last row's value stays.
int _int_result_callback(void* arg, int columns, char** cells, char**) {
  *static_cast<long long*>(arg) = (columns > 0 && cells && cells[0]) ? TextToInt64(cells[0]) : 0;
  return 0;
}

}  // namespace

unsigned long long ResultTableSerial() { return Results().serial; }

Row::Row() {
  ThreadResultTable& t = Results();
  if (t.cells && t.current >= 1 && t.current <= t.rows) {
    cells_ = t.cells + static_cast<size_t>(t.current) * static_cast<size_t>(t.columns);
    columns_ = t.columns;
  }
}

bool Row::IsNull(int column) const { return column < 0 || column >= columns_ || !cells_[column]; }

const char* Row::Text(int column) const { return IsNull(column) ? "" : cells_[column]; }

QueryTable::QueryTable(RecordEngineHandle db, const char* sql) {
  if (!db || !sql) return;
  char* err = nullptr;
  ok_ = RecordEngineGetTable(db, sql, &cells_, &rows_, &columns_, &err) == 0;
  RecordEngineFreeText(err);
  if (!ok_) {
    RecordEngineFreeTable(cells_);
    cells_ = nullptr;
    rows_ = columns_ = 0;
  }
}

QueryTable::~QueryTable() { RecordEngineFreeTable(cells_); }

bool QueryTable::IsNull(int row, int column) const {
  return !cells_ || row < 1 || row > rows_ || column < 0 || column >= columns_ ||
         !cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

const char* QueryTable::Text(int row, int column) const {
  return IsNull(row, column) ? ""
                             : cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) +
                                      static_cast<size_t>(column)];
}

// ---- write transactions

StoreTransaction::StoreTransaction(CBI_DBOP& store, RecordEngineHandle db) : store_(store), db_(db) {
  begun_ = db_ && StoreAccess::Exec(store_, db_, "BEGIN IMMEDIATE;") == 0;
}

StoreTransaction::~StoreTransaction() {
  if (begun_) StoreAccess::Exec(store_, db_, "ROLLBACK;");
}

bool StoreTransaction::Commit() {
  if (!begun_) return false;
  if (StoreAccess::Exec(store_, db_, "COMMIT;") != 0) return false;  // the destructor rolls back
  begun_ = false;
  return true;
}

}  // namespace localstore

using localstore::Results;

bool CBI_DBOP::FormatSql(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(m_szSQL, sizeof m_szSQL, format, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= sizeof m_szSQL) {
    m_szSQL[0] = '\0';
    return false;
  }
  return true;
}

void CBI_DBOP::KeepError(char* text) {
  if (!text) return;
  RecordEngineFreeText(m_pszErrMsg);
  m_pszErrMsg = text;
}

int CBI_DBOP::ExecSql(RecordEngineHandle db, const char* sql) {
  if (!db || !sql || !*sql) return 1;
  char* err = nullptr;
  int rc = RecordEngineExec(db, sql, nullptr, nullptr, &err);
  KeepError(err);
  return rc;
}

_MEC_ERROR CBI_DBOP::QueryFirst(RecordEngineHandle db, const char* sql) {
  auto& t = Results();
  t.Reset();
  if (!db || !sql || !*sql) return MEC_ERROR_DATABASE;
  char* err = nullptr;
  int rc = RecordEngineGetTable(db, sql, &t.cells, &t.rows, &t.columns, &err);
  KeepError(err);
  if (rc != 0) {
    t.Reset();
    return MEC_ERROR_DATABASE;
  }
  t.current = 1;
  return t.rows > 0 ? MEC_ERROR_SUCCESS : MEC_ERROR_NO_MORE_RECORDS;
}

_MEC_ERROR CBI_DBOP::QueryNext() {
  auto& t = Results();
  if (!t.cells || t.current > t.rows) return MEC_ERROR_NO_MORE_RECORDS;
  ++t.current;
  return t.current > t.rows ? MEC_ERROR_NO_MORE_RECORDS : MEC_ERROR_SUCCESS;
}

bool CBI_DBOP::QueryValue(RecordEngineHandle db, const char* sql, long long& value) {
  if (!db || !sql || !*sql) return false;
  long long v = 0;
  char* err = nullptr;
  int rc = RecordEngineExec(db, sql, localstore::_int_result_callback, &v, &err);
  KeepError(err);
  if (rc != 0) return false;
  value = v;
  return true;
}

int CBI_DBOP::QueryCount(RecordEngineHandle db, const char* sql) {
  long long v = 0;
  if (!QueryValue(db, sql, v)) return -1;
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v);
}

_MEC_ERROR CBI_DBOP::NextNumber(RecordEngineHandle db, const char* sql, UINT& number) {
  long long max = 0;
  if (!QueryValue(db, sql, max)) return MEC_ERROR_DATABASE;
  number = max > 0 ? static_cast<UINT>(max + 1) : 1u;
  return MEC_ERROR_SUCCESS;
}
