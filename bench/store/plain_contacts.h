#pragma once
// The rows of contacts as the PC store writes them (a contact row, then one
// data row per field), through bare prepared statements on a keyed contacts
// file: the anchor of the benchmarks that store contacts.
#include <sqlite3.h>

#include <string>

namespace storebench {

class PlainContactRows {
 public:
  explicit PlainContactRows(sqlite3* db) : db_(db) {
    sqlite3_prepare_v2(db, "insert into raw_contacts(contact_id, Location, Username, mode_id) values(?, ?, '', 0);",
                       -1, &raw_, nullptr);
    sqlite3_prepare_v2(db, "insert into data(mimetype_id, raw_contact_id, Type, data1) values(?, ?, ?, ?);", -1,
                       &data_, nullptr);
  }
  ~PlainContactRows() {
    sqlite3_finalize(raw_);
    sqlite3_finalize(data_);
  }
  PlainContactRows(const PlainContactRows&) = delete;
  PlainContactRows& operator=(const PlainContactRows&) = delete;

  // A contact row; the fields that follow belong to it. False when it does not go in.
  bool Contact(int contactId, int location) {
    sqlite3_bind_int(raw_, 1, contactId);
    sqlite3_bind_int(raw_, 2, location);
    bool ok = sqlite3_step(raw_) == SQLITE_DONE;
    sqlite3_reset(raw_);
    rawId_ = sqlite3_last_insert_rowid(db_);
    return ok;
  }
  bool Field(int mimetype, int type, const std::string& text) {
    sqlite3_bind_int(data_, 1, mimetype);
    sqlite3_bind_int64(data_, 2, rawId_);
    sqlite3_bind_int(data_, 3, type);
    sqlite3_bind_text(data_, 4, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    bool ok = sqlite3_step(data_) == SQLITE_DONE;
    sqlite3_reset(data_);
    return ok;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* raw_ = nullptr;
  sqlite3_stmt* data_ = nullptr;
  sqlite3_int64 rawId_ = 0;
};

}  // namespace storebench
