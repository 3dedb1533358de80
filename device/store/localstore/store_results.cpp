// Statements, counts and the result tables that every GetFirst/GetNext pair
// walks. Each thread has a table of its own: facade calls arrive on several
// threads, and one table per process would let two walks read each other's rows.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/store/localstore/LocalStoreInternal.h"
#include "device/store/localstore/contacts_rows.h"

namespace localstore {

// ---- statements and their values

SqlValue::SqlValue(std::string text) : text_(std::move(text)) { text_.resize(std::strlen(text_.c_str())); }

RecordEngineValue SqlValue::Bound() const {
  if (!isText_) return {RECORDENGINE_INTEGER, 0, integer_, nullptr};
  return {RECORDENGINE_TEXT, static_cast<int32_t>(text_.size()), 0, text_.data()};
}

SqlStatement& SqlStatement::Add(const char* text, std::initializer_list<SqlValue> values) {
  text_.append(text);
  values_.insert(values_.end(), values.begin(), values.end());
  return *this;
}

SqlStatement& SqlStatement::Add(const SqlStatement& clause) {
  text_ += clause.text_;
  values_.insert(values_.end(), clause.values_.begin(), clause.values_.end());
  return *this;
}

std::vector<RecordEngineValue> SqlStatement::Bound() const {
  std::vector<RecordEngineValue> bound;
  bound.reserve(values_.size());
  for (const SqlValue& v : values_) bound.push_back(v.Bound());
  return bound;
}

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

bool Row::IsNull(int column) const {
  if (column < 0 || column >= columns_) return true;
  return values_ ? values_[column].type == RECORDENGINE_NULL : !cells_[column];
}

const char* Row::Text(int column) const {
  if (IsNull(column)) return "";
  if (!values_) return cells_[column];
  const RecordEngineValue& v = values_[column];
  if (v.type == RECORDENGINE_TEXT) return static_cast<const char*>(v.bytes);  // terminated by the engine
  if (texts_.empty()) texts_.resize(static_cast<size_t>(columns_));
  std::string& text = texts_[static_cast<size_t>(column)];
  if (v.type == RECORDENGINE_INTEGER) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v.integer));
    text = digits;
  } else {
    text.assign(static_cast<const char*>(v.bytes), static_cast<size_t>(std::max(0, v.length)));
  }
  return text.c_str();
}

long long Row::Int64(int column) const {
  if (values_ && !IsNull(column) && values_[column].type == RECORDENGINE_INTEGER) return values_[column].integer;
  return TextToInt64(Text(column));
}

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
  if (!db_) return;
  // Inside a group of writes the group's transaction holds the write lock
  // already and the operation joins it (a savepoint of its own would copy
  // every page it touches once more, through the cipher). Left half done, it
  // fails the group, so it is never committed half.
  nested_ = StoreAccess::InWriteGroup(store_, db_);
  begun_ = nested_ || StoreAccess::Exec(store_, db_, "BEGIN IMMEDIATE;") == 0;
}

StoreTransaction::~StoreTransaction() {
  if (!begun_) return;
  if (nested_)
    StoreAccess::FailWriteGroup(store_, db_);
  else
    StoreAccess::Exec(store_, db_, "ROLLBACK;");
}

bool StoreTransaction::Commit() {
  if (!begun_) return false;
  // A failed commit is rolled back by the destructor.
  if (!nested_ && StoreAccess::Exec(store_, db_, "COMMIT;") != 0) return false;
  begun_ = false;
  return true;
}

}  // namespace localstore

using localstore::Results;

// ---- groups of writes

namespace {
unsigned Bit(_MEC_MODULE module) { return 1u << module; }
}  // namespace

_MEC_ERROR CBI_DBOP::BeginWrites(_MEC_MODULE module) {
  RecordEngineHandle db = Handle(module);
  if (!db) return MEC_ERROR_MISSING_ARGUMENT;
  if (m_writeGroups & Bit(module)) return MEC_ERROR_BUSY;
  // The message database's statements take the mutex before the file's
  // lock; a group keeps that order and holds both to its end.
  const bool messages = module == MEC_MODULE_MESSAGES;
  if (messages && CreateConnMutex() != 1) return MEC_ERROR_DATABASE;
  if (ExecSql(db, "BEGIN IMMEDIATE;") != 0) {
    if (messages) ReleaseConnMutex();
    return MEC_ERROR_DATABASE;
  }
  m_writeGroups |= Bit(module);
  m_failedGroups &= ~Bit(module);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::CommitWrites(_MEC_MODULE module) {
  RecordEngineHandle db = Handle(module);
  if (!db || !(m_writeGroups & Bit(module))) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = MEC_ERROR_SUCCESS;
  // A group with a failed write keeps nothing; a commit that fails may leave
  // its transaction open.
  if ((m_failedGroups & Bit(module)) || RecordEngineExec(db, "COMMIT;", nullptr, nullptr, nullptr) != 0) {
    RecordEngineExec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    rc = MEC_ERROR_DATABASE;
  }
  EndWriteGroup(module);
  return rc;
}

void CBI_DBOP::RollbackWrites(_MEC_MODULE module) {
  RecordEngineHandle db = Handle(module);
  if (!db || !(m_writeGroups & Bit(module))) return;
  RecordEngineExec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  EndWriteGroup(module);
}

void CBI_DBOP::EndWriteGroup(_MEC_MODULE module) {
  m_writeGroups &= ~Bit(module);
  m_failedGroups &= ~Bit(module);
  if (module == MEC_MODULE_MESSAGES) ReleaseConnMutex();
  // Contact walks may have read rows of the group that a rollback took back.
  if (module == MEC_MODULE_CONTACTS) localstore::NoteContactsChanged();
}

int CBI_DBOP::WriteGroupOf(RecordEngineHandle db) const {
  if (!db || !m_writeGroups) return -1;
  for (int m = 0; m < MEC_MODULE_COUNT; ++m)
    if ((m_writeGroups & (1u << m)) && Handle(static_cast<_MEC_MODULE>(m)) == db) return m;
  return -1;
}

void CBI_DBOP::FailWriteGroup(RecordEngineHandle db) {
  int m = WriteGroupOf(db);
  if (m >= 0) m_failedGroups |= 1u << m;
}

void CBI_DBOP::KeepError(char* text) {
  if (!text) return;
  RecordEngineFreeText(m_pszErrMsg);
  m_pszErrMsg = text;
}

namespace {
// Runs a statement: one with values bound and kept prepared, one without as
// text (every statement in it). Rows to `cb` as texts.
int Run(RecordEngineHandle db, const localstore::SqlStatement& statement, RecordEngineRowCallback cb, void* arg,
        char** error) {
  if (statement.Values().empty()) return RecordEngineExec(db, statement.Text().c_str(), cb, arg, error);
  std::vector<RecordEngineValue> values = statement.Bound();
  return RecordEngineExecValues(db, statement.Text().c_str(), values.data(), static_cast<int>(values.size()), cb, arg,
                                error);
}
}  // namespace

int CBI_DBOP::ExecSql(RecordEngineHandle db, const localstore::SqlStatement& statement) {
  if (!db || statement.Text().empty()) return 1;
  // A group of writes that had a failure takes no more: it is rolled back
  // whole, and after an error that ended its transaction a later write would
  // be committed on its own.
  const int group = WriteGroupOf(db);
  if (group >= 0 && (m_failedGroups & (1u << group))) return 1;
  char* err = nullptr;
  int rc = Run(db, statement, nullptr, nullptr, &err);
  KeepError(err);
  if (rc != 0 && group >= 0) m_failedGroups |= 1u << group;
  return rc;
}

_MEC_ERROR CBI_DBOP::QueryFirst(RecordEngineHandle db, const localstore::SqlStatement& statement) {
  auto& t = Results();
  t.Reset();
  if (!db || statement.Text().empty()) return MEC_ERROR_DATABASE;
  char* err = nullptr;
  int rc;
  if (statement.Values().empty()) {
    rc = RecordEngineGetTable(db, statement.Text().c_str(), &t.cells, &t.rows, &t.columns, &err);
  } else {
    std::vector<RecordEngineValue> values = statement.Bound();
    rc = RecordEngineGetTableValues(db, statement.Text().c_str(), values.data(), static_cast<int>(values.size()),
                                    &t.cells, &t.rows, &t.columns, &err);
  }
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

int CBI_DBOP::QueryEach(RecordEngineHandle db, const localstore::SqlStatement& statement,
                        const std::function<void(const localstore::Row&)>& each) {
  if (!db || statement.Text().empty()) return 1;
  using Reader = std::function<void(const localstore::Row&)>;
  char* err = nullptr;
  int rc;
  if (statement.Values().empty()) {
    auto pass = [](void* arg, int columns, char** cells, char**) {
      (*static_cast<const Reader*>(arg))(localstore::Row(cells, columns));
      return 0;
    };
    rc = RecordEngineExec(db, statement.Text().c_str(), pass, const_cast<Reader*>(&each), &err);
  } else {
    // Numbers come as numbers: no text made of each only to be read back.
    auto pass = [](void* arg, int columns, const RecordEngineValue* cells) {
      (*static_cast<const Reader*>(arg))(localstore::Row(cells, columns));
      return 0;
    };
    std::vector<RecordEngineValue> values = statement.Bound();
    rc = RecordEngineQueryValues(db, statement.Text().c_str(), values.data(), static_cast<int>(values.size()), pass,
                                 const_cast<Reader*>(&each), &err);
  }
  KeepError(err);
  return rc;
}

bool CBI_DBOP::QueryValue(RecordEngineHandle db, const localstore::SqlStatement& statement, long long& value) {
  if (!db || statement.Text().empty()) return false;
  long long v = 0;
  char* err = nullptr;
  int rc = Run(db, statement, localstore::_int_result_callback, &v, &err);
  KeepError(err);
  if (rc != 0) return false;
  value = v;
  return true;
}

int CBI_DBOP::QueryCount(RecordEngineHandle db, const localstore::SqlStatement& statement) {
  long long v = 0;
  if (!QueryValue(db, statement, v)) return -1;
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v);
}

_MEC_ERROR CBI_DBOP::NextNumber(RecordEngineHandle db, const localstore::SqlStatement& statement, UINT& number) {
  long long max = 0;
  if (!QueryValue(db, statement, max)) return MEC_ERROR_DATABASE;
  number = max > 0 ? static_cast<UINT>(max + 1) : 1u;
  return MEC_ERROR_SUCCESS;
}
