// The SQL library of the PC store over the system's SQLCipher. Only this file
// sees the engine's own interface.
#include "platform/recordengine/RecordEngine.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/module.h"

namespace {
sqlite3* Db(RecordEngineHandle h) { return static_cast<sqlite3*>(h); }

void SetError(char** error, const char* text) {
  if (error) *error = sqlite3_mprintf("%s", text ? text : "");
}

// Statements kept prepared on a connection by the value calls. The
// connection's own list of statements holds them; Exec and GetTable finalize
// theirs before they return, so every statement left between calls is one of
// these.
constexpr int kMaxKeptStatements = 64;

bool OnlyBlanks(const char* text) {
  for (; text && *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n' && *text != ';') return false;
  return true;
}

// The kept statement of `sql` that is not running (a callback may run the
// same text again), or a new one.
int KeptStatement(sqlite3* db, const char* sql, sqlite3_stmt** out) {
  int kept = 0;
  sqlite3_stmt* idle = nullptr;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
    ++kept;
    if (sqlite3_stmt_busy(s)) continue;
    const char* text = sqlite3_sql(s);
    if (text && std::strcmp(text, sql) == 0) {
      *out = s;
      return SQLITE_OK;
    }
    idle = s;
  }
  if (kept >= kMaxKeptStatements && idle) sqlite3_finalize(idle);
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, out, &tail);
  if (rc != SQLITE_OK) return rc;
  if (!*out || !OnlyBlanks(tail)) {
    sqlite3_finalize(*out);
    *out = nullptr;
    return SQLITE_MISUSE;
  }
  return SQLITE_OK;
}

// Binds every value; the bytes are the caller's for the call, which is as
// long as the statement holds them (the bindings are cleared before the call
// returns). Null, or the text of the failure.
const char* BindValues(sqlite3_stmt* s, const RecordEngineValue* values, int count) {
  if (sqlite3_bind_parameter_count(s) != count) return "wrong number of values";
  for (int i = 0; i < count; ++i) {
    const RecordEngineValue& v = values[i];
    const bool sized = v.length >= 0 && (v.length == 0 || v.bytes);
    int rc;
    switch (v.type) {
      case RECORDENGINE_NULL: rc = sqlite3_bind_null(s, i + 1); break;
      case RECORDENGINE_INTEGER: rc = sqlite3_bind_int64(s, i + 1, v.integer); break;
      case RECORDENGINE_TEXT:
        if (!sized) return "text without its bytes";
        // Empty bytes would bind NULL: an empty text is still a text.
        rc = sqlite3_bind_text(s, i + 1, v.length ? static_cast<const char*>(v.bytes) : "", v.length, SQLITE_STATIC);
        break;
      case RECORDENGINE_BLOB:
        if (!sized) return "blob without its bytes";
        rc = v.length ? sqlite3_bind_blob(s, i + 1, v.bytes, v.length, SQLITE_STATIC) : sqlite3_bind_zeroblob(s, i + 1, 0);
        break;
      default: return "value of no known type";
    }
    if (rc != SQLITE_OK) return sqlite3_errstr(rc);
  }
  return nullptr;
}

// Runs one kept statement with `values` bound, each row to `row` (the
// statement as its argument; a non-zero answer stops the run with
// SQLITE_ABORT). The statement is reset and its bindings cleared on every
// path, so nothing stays locked or bound between calls.
template <typename OnRow>
int RunKept(RecordEngineHandle h, const char* sql, const RecordEngineValue* values, int count, char** error,
            OnRow&& row) {
  if (error) *error = nullptr;
  if (!h || !sql || count < 0 || (count > 0 && !values)) {
    SetError(error, "no database, statement or values");
    return SQLITE_MISUSE;
  }
  sqlite3* db = Db(h);
  sqlite3_stmt* s = nullptr;
  int rc = KeptStatement(db, sql, &s);
  if (rc != SQLITE_OK) {
    SetError(error, rc == SQLITE_MISUSE ? "not one statement" : sqlite3_errmsg(db));
    return rc;
  }
  if (const char* why = BindValues(s, values, count)) {
    sqlite3_clear_bindings(s);
    SetError(error, why);
    return SQLITE_RANGE;
  }
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (row(s) != 0) {
      rc = SQLITE_ABORT;
      break;
    }
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  if (rc != SQLITE_OK) SetError(error, rc == SQLITE_ABORT ? "query aborted" : sqlite3_errmsg(db));
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc;
}

// The rows of one or more statements as one block: (rows + 1) x columns cell
// pointers, row 0 the column names, then the texts they point to. One
// allocation, freed by FreeTable. Every row must have the first row's width.
class TableBuilder {
 public:
  // False for a row of another width than the first.
  bool Add(int columns, const char* const* cells, const char* const* names) {
    if (rows_ == 0) {
      columns_ = columns;
      for (int c = 0; c < columns; ++c) Keep(names[c]);
    } else if (columns != columns_) {
      return false;
    }
    for (int c = 0; c < columns; ++c) Keep(cells[c]);
    ++rows_;
    return true;
  }
  // Null when the memory is not there.
  char** Finish(int* rows, int* columns) const {
    const size_t pointers = (offsets_.size() + 1) * sizeof(char*);  // at least one, so an empty table is not null
    auto* block = static_cast<char**>(std::malloc(pointers + bytes_.size()));
    if (!block) return nullptr;
    char* texts = reinterpret_cast<char*>(block) + pointers;
    if (!bytes_.empty()) std::memcpy(texts, bytes_.data(), bytes_.size());
    for (size_t i = 0; i < offsets_.size(); ++i) block[i] = offsets_[i] < 0 ? nullptr : texts + offsets_[i];
    block[offsets_.size()] = nullptr;
    if (rows) *rows = rows_;
    if (columns) *columns = columns_;
    return block;
  }
  static constexpr const char* kIncompatible = "two or more incompatible queries in one table";

 private:
  void Keep(const char* text) {
    if (!text) {
      offsets_.push_back(-1);
      return;
    }
    offsets_.push_back(static_cast<ptrdiff_t>(bytes_.size()));
    bytes_.append(text, std::strlen(text) + 1);
  }
  int rows_ = 0;
  int columns_ = 0;
  std::vector<ptrdiff_t> offsets_;  // of each cell's text in bytes_, -1 for NULL
  std::string bytes_;
};

int AddTableRow(void* arg, int columns, char** cells, char** names) {
  return static_cast<TableBuilder*>(arg)->Add(columns, cells, names) ? 0 : 1;
}

// Hands a finished table out, or the failure of making it.
int HandOut(const TableBuilder& table, int rc, char*** cells, int* rows, int* columns, char** error) {
  if (rc != SQLITE_OK) return rc;
  *cells = table.Finish(rows, columns);
  if (*cells) return SQLITE_OK;
  SetError(error, "out of memory");
  return SQLITE_NOMEM;
}

void ClearTableArgs(char*** cells, int* rows, int* columns, char** error) {
  if (error) *error = nullptr;
  if (cells) *cells = nullptr;
  if (rows) *rows = 0;
  if (columns) *columns = 0;
}
}  // namespace

extern "C" {

RecordEngineHandle RecordEngineOpen(const char* path) {
  if (!path || !*path) return nullptr;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);  // a failed open may still hand back a handle
    return nullptr;
  }
  sqlite3_busy_timeout(db, kRecordEngineBusyTimeoutMs);
  return db;
}

void RecordEngineClose(RecordEngineHandle h) {
  if (!h) return;
  while (sqlite3_stmt* s = sqlite3_next_stmt(Db(h), nullptr)) sqlite3_finalize(s);
  sqlite3_close_v2(Db(h));
}

int RecordEngineExec(RecordEngineHandle h, const char* sql, RecordEngineRowCallback cb, void* arg, char** error) {
  if (error) *error = nullptr;
  if (!h || !sql) {
    SetError(error, "no database or statement");
    return SQLITE_MISUSE;
  }
  return sqlite3_exec(Db(h), sql, cb, arg, error);
}

long long RecordEngineLastInsertId(RecordEngineHandle h) { return h ? sqlite3_last_insert_rowid(Db(h)) : 0; }

int RecordEngineGetTable(RecordEngineHandle h, const char* sql, char*** cells, int* rows, int* columns, char** error) {
  ClearTableArgs(cells, rows, columns, error);
  if (!h || !sql || !cells) {
    SetError(error, "no database or statement");
    return SQLITE_MISUSE;
  }
  TableBuilder table;
  char* failure = nullptr;
  int rc = sqlite3_exec(Db(h), sql, AddTableRow, &table, &failure);
  if (rc == SQLITE_ABORT) {
    // Only the table's own check stops a run.
    sqlite3_free(failure);
    failure = sqlite3_mprintf("%s", TableBuilder::kIncompatible);
    rc = SQLITE_ERROR;
  }
  if (error) *error = failure;
  else sqlite3_free(failure);
  return HandOut(table, rc, cells, rows, columns, error);
}

void RecordEngineFreeTable(char** cells) { std::free(cells); }

int RecordEngineKey(RecordEngineHandle h, const void* key, int length) {
  if (!h || length < 0 || (length > 0 && !key)) return SQLITE_MISUSE;
  int rc = sqlite3_key(Db(h), key, length);
  if (rc != SQLITE_OK) return rc;
  // The first read of page 1 is what fails on a wrong key.
  return sqlite3_exec(Db(h), "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
}

void RecordEngineFreeText(char* text) { sqlite3_free(text); }

int RecordEngineBackup(RecordEngineHandle to, RecordEngineHandle from) {
  if (!to || !from || to == from) return SQLITE_MISUSE;
  sqlite3_backup* b = sqlite3_backup_init(Db(to), "main", Db(from), "main");
  if (!b) return sqlite3_errcode(Db(to));
  int rc;
  int waited = 0;
  // The destination's lock is waited for by its busy time-out; a lock on the
  // source side is retried here for as long.
  for (;;) {
    rc = sqlite3_backup_step(b, -1);
    if (rc == SQLITE_OK) continue;
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < kRecordEngineBusyTimeoutMs) {
      waited += sqlite3_sleep(10);
      continue;
    }
    break;
  }
  int fin = sqlite3_backup_finish(b);
  if (rc == SQLITE_DONE) rc = fin;
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int RecordEngineExecValues(RecordEngineHandle h, const char* sql, const RecordEngineValue* values, int count,
                           RecordEngineRowCallback cb, void* arg, char** error) {
  std::vector<char*> cells, names;
  return RunKept(h, sql, values, count, error, [&](sqlite3_stmt* s) {
    if (!cb) return 0;
    const int columns = sqlite3_column_count(s);
    if (names.empty()) {
      names.resize(static_cast<size_t>(columns));
      cells.resize(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) names[static_cast<size_t>(c)] = const_cast<char*>(sqlite3_column_name(s, c));
    }
    for (int c = 0; c < columns; ++c)
      cells[static_cast<size_t>(c)] = reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(s, c)));
    return cb(arg, columns, cells.data(), names.data());
  });
}

int RecordEngineExecBound(RecordEngineHandle h, const char* sql, const long long* values, int count,
                          RecordEngineRowCallback cb, void* arg, char** error) {
  if (count < 0 || (count > 0 && !values)) return RecordEngineExecValues(h, sql, nullptr, -1, cb, arg, error);
  std::vector<RecordEngineValue> bound(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) bound[static_cast<size_t>(i)] = {RECORDENGINE_INTEGER, 0, values[i], nullptr};
  return RecordEngineExecValues(h, sql, bound.data(), count, cb, arg, error);
}

int RecordEngineGetTableValues(RecordEngineHandle h, const char* sql, const RecordEngineValue* values, int count,
                               char*** cells, int* rows, int* columns, char** error) {
  ClearTableArgs(cells, rows, columns, error);
  if (!cells) {
    SetError(error, "no table");
    return SQLITE_MISUSE;
  }
  TableBuilder table;
  std::vector<const char*> row, names;
  int rc = RunKept(h, sql, values, count, error, [&](sqlite3_stmt* s) {
    const int n = sqlite3_column_count(s);
    if (names.empty()) {
      row.resize(static_cast<size_t>(n));
      for (int c = 0; c < n; ++c) names.push_back(sqlite3_column_name(s, c));
    }
    for (int c = 0; c < n; ++c) row[static_cast<size_t>(c)] = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return table.Add(n, row.data(), names.data()) ? 0 : 1;
  });
  return HandOut(table, rc, cells, rows, columns, error);
}

int RecordEngineQueryValues(RecordEngineHandle h, const char* sql, const RecordEngineValue* values, int count,
                            RecordEngineValueRowCallback cb, void* arg, char** error) {
  std::vector<RecordEngineValue> cells;
  return RunKept(h, sql, values, count, error, [&](sqlite3_stmt* s) {
    if (!cb) return 0;
    const int columns = sqlite3_column_count(s);
    cells.resize(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      RecordEngineValue& v = cells[static_cast<size_t>(c)];
      v = {RECORDENGINE_NULL, 0, 0, nullptr};
      switch (sqlite3_column_type(s, c)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER:
          v.type = RECORDENGINE_INTEGER;
          v.integer = sqlite3_column_int64(s, c);
          break;
        case SQLITE_BLOB:
          v.type = RECORDENGINE_BLOB;
          v.bytes = sqlite3_column_blob(s, c);  // the pointer first, then its length
          v.length = sqlite3_column_bytes(s, c);
          break;
        default:  // texts, and real numbers as their text
          v.type = RECORDENGINE_TEXT;
          v.bytes = sqlite3_column_text(s, c);
          v.length = sqlite3_column_bytes(s, c);
          break;
      }
    }
    return cb(arg, columns, cells.data());
  });
}

}  // extern "C"

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(RECORDENGINE_ORD_OPEN, RecordEngineOpen),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_CLOSE, RecordEngineClose),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_EXEC, RecordEngineExec),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_LAST_INSERT_ID, RecordEngineLastInsertId),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_GET_TABLE, RecordEngineGetTable),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_FREE_TABLE, RecordEngineFreeTable),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_KEY, RecordEngineKey),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_FREE_TEXT, RecordEngineFreeText),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_BACKUP, RecordEngineBackup),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_EXEC_BOUND, RecordEngineExecBound),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_EXEC_VALUES, RecordEngineExecValues),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_GET_TABLE_VALUES, RecordEngineGetTableValues),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_QUERY_VALUES, RecordEngineQueryValues));
