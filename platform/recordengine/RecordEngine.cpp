// The SQL library of the PC store over the system's SQLCipher. Only this file
// sees the engine's own interface.
#include "platform/recordengine/RecordEngine.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include "platform/core/module.h"

namespace {
sqlite3* Db(RecordEngineHandle h) { return static_cast<sqlite3*>(h); }

void SetError(char** error, const char* text) {
  if (error) *error = sqlite3_mprintf("%s", text ? text : "");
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
  if (h) sqlite3_close_v2(Db(h));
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

}  // extern "C"

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(RECORDENGINE_ORD_OPEN, RecordEngineOpen),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_CLOSE, RecordEngineClose),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_EXEC, RecordEngineExec),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_LAST_INSERT_ID, RecordEngineLastInsertId),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_GET_TABLE, RecordEngineGetTable),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_FREE_TABLE, RecordEngineFreeTable),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_KEY, RecordEngineKey),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_FREE_TEXT, RecordEngineFreeText),
                     VELMAR_ORDINAL(RECORDENGINE_ORD_BACKUP, RecordEngineBackup));
