#pragma once
// RecordEngine: the SQL library of the PC store, a thin layer over an
// encrypting SQLite build. Callers load it by name ("RecordEngine.dll") and
// bind by ordinal; the declarations below are for callers that link it.
//
// Open keeps a busy time-out on every handle, because several processes write
// the same database files. Key applies the key and runs one probe statement:
// the cipher only notices a wrong key at the first statement, so Key is where
// a wrong key shows (its result is not 0).
#include <cstdint>

using RecordEngineHandle = void*;
// Row callback of Exec: column count, cell texts (null for NULL), column
// names. Answer 0 to go on.
using RecordEngineRowCallback = int (*)(void* arg, int columns, char** cells, char** names);

// Ordinals of the library's interface.
enum RecordEngineOrdinal : unsigned {
  RECORDENGINE_ORD_OPEN = 1,
  RECORDENGINE_ORD_CLOSE = 2,
  RECORDENGINE_ORD_EXEC = 3,
  RECORDENGINE_ORD_LAST_INSERT_ID = 4,
  RECORDENGINE_ORD_GET_TABLE = 5,
  RECORDENGINE_ORD_FREE_TABLE = 6,
  RECORDENGINE_ORD_KEY = 7,
  // Frees an error text of Exec or GetTable.
  RECORDENGINE_ORD_FREE_TEXT = 8,
  // Copies a whole database from one open handle into another.
  RECORDENGINE_ORD_BACKUP = 9,
  // Runs one statement with integer values bound, kept prepared on the handle.
  RECORDENGINE_ORD_EXEC_BOUND = 10,
};

// Milliseconds a statement waits for another connection's lock.
constexpr int kRecordEngineBusyTimeoutMs = 30000;

extern "C" {
// 8-bit (UTF-8) path; a missing file is created empty. Null on failure.
RecordEngineHandle RecordEngineOpen(const char* path);
void RecordEngineClose(RecordEngineHandle h);
// Runs every statement of `sql`; 0 on success. On failure `*error` (when
// given) receives a text to be freed with RecordEngineFreeText.
int RecordEngineExec(RecordEngineHandle h, const char* sql, RecordEngineRowCallback cb, void* arg, char** error);
long long RecordEngineLastInsertId(RecordEngineHandle h);
// (rows + 1) x columns cells in row order, row 0 the column names; a NULL
// value is a null cell. 0 on success.
int RecordEngineGetTable(RecordEngineHandle h, const char* sql, char*** cells, int* rows, int* columns, char** error);
void RecordEngineFreeTable(char** cells);
// Applies the key (a text of `length` bytes; "x'<64 hex digits>'" is a raw
// 256-bit key that costs no key derivation) and reads the schema once. 0 when
// the key opens the file.
int RecordEngineKey(RecordEngineHandle h, const void* key, int length);
void RecordEngineFreeText(char* text);
// Replaces the whole content of `to` with that of `from` (both open and keyed
// alike). 0 on success.
int RecordEngineBackup(RecordEngineHandle to, RecordEngineHandle from);
// Runs one statement whose "?" parameters take `count` integers, rows to `cb`
// as with Exec. The statement stays prepared on the handle (up to 32 texts)
// and is found again by its text, so a statement run again and again with
// other values is parsed once; it is finalized by Close. Another number of
// values than the statement has parameters, or a text of more than one
// statement, fails. 0 on success.
int RecordEngineExecBound(RecordEngineHandle h, const char* sql, const long long* values, int count,
                          RecordEngineRowCallback cb, void* arg, char** error);
}

using PFN_RecordEngineOpen = decltype(&RecordEngineOpen);
using PFN_RecordEngineClose = decltype(&RecordEngineClose);
using PFN_RecordEngineExec = decltype(&RecordEngineExec);
using PFN_RecordEngineLastInsertId = decltype(&RecordEngineLastInsertId);
using PFN_RecordEngineGetTable = decltype(&RecordEngineGetTable);
using PFN_RecordEngineFreeTable = decltype(&RecordEngineFreeTable);
using PFN_RecordEngineKey = decltype(&RecordEngineKey);
using PFN_RecordEngineFreeText = decltype(&RecordEngineFreeText);
using PFN_RecordEngineBackup = decltype(&RecordEngineBackup);
using PFN_RecordEngineExecBound = decltype(&RecordEngineExecBound);
