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

// One value bound to a "?" of a statement, or one cell of a row read with
// QueryValues. A text is `length` bytes of UTF-8 at `bytes` and a blob
// `length` bytes (a NUL among them is kept either way); an integer is in
// `integer`. A bound value is used during the call only: nothing of it is
// kept on the handle.
enum RecordEngineValueType : int32_t {
  RECORDENGINE_NULL = 0,
  RECORDENGINE_INTEGER = 1,
  RECORDENGINE_TEXT = 2,
  RECORDENGINE_BLOB = 3,
};
struct RecordEngineValue {
  int32_t type;    // RecordEngineValueType
  int32_t length;  // bytes of a text or blob
  int64_t integer;
  const void* bytes;
};
static_assert(sizeof(RecordEngineValue) == 16 + sizeof(void*));
// Row callback of QueryValues: the row's cells as values (a real number as
// its text), valid during the call. Answer 0 to go on.
using RecordEngineValueRowCallback = int (*)(void* arg, int columns, const RecordEngineValue* cells);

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
  // Run one statement with values of any type bound, kept prepared on the
  // handle: rows as texts, as a result table, or as values.
  RECORDENGINE_ORD_EXEC_VALUES = 11,
  RECORDENGINE_ORD_GET_TABLE_VALUES = 12,
  RECORDENGINE_ORD_QUERY_VALUES = 13,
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
// Runs one statement whose "?" parameters take `count` values in order, rows
// to `cb` as with Exec. The statement stays prepared on the handle (up to 64
// texts) and is found again by its text, so a statement run again and again
// with other values is parsed once; it is finalized by Close. Another number
// of values than the statement has parameters, a value of no known type or
// of a negative length, or a text of more than one statement, fails. 0 on
// success.
int RecordEngineExecValues(RecordEngineHandle h, const char* sql, const RecordEngineValue* values, int count,
                           RecordEngineRowCallback cb, void* arg, char** error);
// ExecValues with integer values only.
int RecordEngineExecBound(RecordEngineHandle h, const char* sql, const long long* values, int count,
                          RecordEngineRowCallback cb, void* arg, char** error);
// ExecValues whose rows make a result table as GetTable's (free it with
// FreeTable).
int RecordEngineGetTableValues(RecordEngineHandle h, const char* sql, const RecordEngineValue* values, int count,
                               char*** cells, int* rows, int* columns, char** error);
// ExecValues whose rows come as values: texts and blobs whole, with their
// lengths.
int RecordEngineQueryValues(RecordEngineHandle h, const char* sql, const RecordEngineValue* values, int count,
                            RecordEngineValueRowCallback cb, void* arg, char** error);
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
using PFN_RecordEngineExecValues = decltype(&RecordEngineExecValues);
using PFN_RecordEngineGetTableValues = decltype(&RecordEngineGetTableValues);
using PFN_RecordEngineQueryValues = decltype(&RecordEngineQueryValues);
