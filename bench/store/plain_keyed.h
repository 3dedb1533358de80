#pragma once
// A store file opened with SQLCipher's own interface, as a plain program would:
// the store's key, its probe read and its log settings. For the plain side of
// the benchmarks that link the one SQLCipher build RecordEngine uses.
#include <sqlite3.h>

#include <string>

#include "device/store/localstore/LocalStoreInternal.h"

namespace storebench {

// Null when the file does not open with the key.
inline sqlite3* OpenPlainKeyed(const std::string& path) {
  sqlite3* db = nullptr;
  std::string key = "PRAGMA key = \"" + localstore::DatabaseKey() + "\";";
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, key.c_str(), nullptr, nullptr, nullptr) ||
      sqlite3_exec(db, "select count(*) from sqlite_master;", nullptr, nullptr, nullptr) ||
      sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr)) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace storebench
