// The SQL library of the PC store over the system's SQLCipher. Only this file
// sees the engine's own interface.
#include "platform/recordengine/RecordEngine.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <vector>

#include "platform/core/module.h"

namespace {
sqlite3* Db(RecordEngineHandle h) { return static_cast<sqlite3*>(h); }

void SetError(char** error, const char* text) {
  if (error) *error = sqlite3_mprintf("%s", text ? text : "");
}

// Statements kept prepared on a connection by ExecBound. The connection's
// own list of statements holds them; Exec and GetTable finalize theirs
// before they return, so every statement left between calls is one of these.
constexpr int kMaxKeptStatements = 32;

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
  if (error) *error = nullptr;
  if (cells) *cells = nullptr;
  if (rows) *rows = 0;
  if (columns) *columns = 0;
  if (!h || !sql || !cells) {
    SetError(error, "no database or statement");
    return SQLITE_MISUSE;
  }
  return sqlite3_get_table(Db(h), sql, cells, rows, columns, error);
}

void RecordEngineFreeTable(char** cells) {
  if (cells) sqlite3_free_table(cells);
}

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

int RecordEngineExecBound(RecordEngineHandle h, const char* sql, const long long* values, int count,
                          RecordEngineRowCallback cb, void* arg, char** error) {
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
  if (sqlite3_bind_parameter_count(s) != count) {
    SetError(error, "wrong number of values");
    return SQLITE_RANGE;
  }
  for (int i = 0; i < count; ++i) sqlite3_bind_int64(s, i + 1, values[i]);

  const int columns = sqlite3_column_count(s);
  std::vector<char*> cells(static_cast<size_t>(columns));
  std::vector<char*> names(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) names[static_cast<size_t>(c)] = const_cast<char*>(sqlite3_column_name(s, c));
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (!cb) continue;
    for (int c = 0; c < columns; ++c)
      cells[static_cast<size_t>(c)] = reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(s, c)));
    if (cb(arg, columns, cells.data(), names.data()) != 0) {
      rc = SQLITE_ABORT;
      break;
    }
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  if (rc != SQLITE_OK) SetError(error, rc == SQLITE_ABORT ? "query aborted" : sqlite3_errmsg(db));
  // Reset ends the statement's read, so nothing stays locked between calls.
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc;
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
                     VELMAR_ORDINAL(RECORDENGINE_ORD_EXEC_BOUND, RecordEngineExecBound));
