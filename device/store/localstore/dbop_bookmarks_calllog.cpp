// Bookmarks (table BM of "bm.db") and the call log (table CL of "cl.db"):
// the PC store's own entries (location 2) and the mirror of the phone's.
// PC entries are numbered after the greatest index of their location; phone
// entries keep the phone's index.
#include <algorithm>
#include <limits>
#include <string>

#include "device/store/localstore/LocalStoreInternal.h"

using localstore::CurrentUser;
using localstore::PcUserClause;
using localstore::Row;
using localstore::SqlStatement;
using localstore::WideFieldText;

namespace {

// The same limit is handed to the read into a record's field and to the write out of it, so each
// of these sizes has to match the array in the record. A larger value would let a long stored text
// run past the array.
constexpr size_t kTitleField = 301;   // Title, Url
constexpr size_t kNotesField = 501;
constexpr size_t kNumberField = 121;
constexpr size_t kNameField = 129;

// Column positions of "select * from BM".
enum BookmarkColumn {
  // "select *" hands out columns in the order the table declares them, so these numbers are tied
  // to the layout of BM. A column added anywhere but at the end shifts the ones behind it.
  kColBmIndex = 1,
  kColTitle = 2,
  kColUrl = 3,
  kColAccessTimes = 4,
  kColLastTime = 5,
  kColCreateTime = 6,
  kColBookMark = 7,
  kColBmLocation = 8,
  kColNotes = 9,
};

// Column positions of "select * from CL".
enum CallLogColumn {
  // Tied to the column order of CL in the same way; position 0 is not read.
  kColClIndex = 1,
  kColNumber = 2,
  kColDataTime = 3,
  kColType = 4,
  kColDuration = 5,
  kColName = 6,
  kColClLocation = 7,
};

// Text and value travel together, so a listing of all types adds neither a "?" nor a value. The
// trailing space matters because the next clause is appended directly behind it.
SqlStatement TypeClause(_MEC_CALLLOG_TYPE type) {
  return type == MEC_CALLLOG_ALL ? SqlStatement() : SqlStatement("and Type = ? ", {static_cast<int>(type)});
}

// "... where Location = ? ", a clause, the current-user filter and ";".
SqlStatement AtLocation(const char* head, _MEC_LOCATION location, const SqlStatement& clause = {}) {
  // The order of the Add calls is also the order of binding: location first, then the clause's
  // values, then those of the user filter. For one call type the text runs "where Location = ? and
  // Type = ? ", then the filter and ";", with the location and the type as the first two values.
  return SqlStatement(head, {static_cast<int>(location)}).Add(clause).Add(PcUserClause(location)).Add(";");
}

// Fields the row does not hold keep what the caller put there.
void _get_bookmark_from_db_recordset(_MEC_BOOKMARK_RECORD* record) {
  // Row is given no handle, so it reads the row the query just before stands on. Call this only
  // straight after a QueryFirst or QueryNext that succeeded.
  Row row;
  record->bmIndex = row.UInt(kColBmIndex);
  record->AccessTimes = row.UInt(kColAccessTimes);
  record->BookMark = row.Int(kColBookMark);
  record->eLocation = row.Int(kColBmLocation);
  localstore::Utf8ToWide(row.Text(kColTitle), record->Title, kTitleField);
  localstore::Utf8ToWide(row.Text(kColUrl), record->Url, kTitleField);
  localstore::ParseDateTimeText(row.Text(kColLastTime), record->LastTime);
  localstore::ParseDateTimeText(row.Text(kColCreateTime), record->CreateTime);
  localstore::Utf8ToWide(row.Text(kColNotes), record->Notes, kNotesField);
}

// Like the bookmark reader, this needs a current row and does not clear the record first. The
// location is overwritten with the row's own.
void _get_calllog_from_db_recordset(_MEC_CALLLOG_RECORD* record) {
  Row row;
  record->clIndex = row.UInt(kColClIndex);
  record->Type = row.Int(kColType);
  record->Duration = row.UInt(kColDuration);
  record->eLocation = row.Int(kColClLocation);
  localstore::Utf8ToWide(row.Text(kColNumber), record->Number, kNumberField);
  localstore::ParseDateTimeText(row.Text(kColDataTime), record->DataTime);
  localstore::Utf8ToWide(row.Text(kColName), record->Name, kNameField);
}

}  // namespace

// ---- bookmarks

int CBI_DBOP::GetBookMarkCount(_MEC_LOCATION location) {
  // -1 tells a closed database from a location without bookmarks.
  if (!m_hBMDB) return -1;
  return QueryCount(m_hBMDB, AtLocation("select count(*) from BM where Location = ? ", location));
}

// The record is input as well as output: its eLocation must be set before the call and chooses the
// rows to walk.
_MEC_ERROR CBI_DBOP::GetFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!m_hBMDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  auto location = static_cast<_MEC_LOCATION>(record->eLocation);
  _MEC_ERROR rc = QueryFirst(m_hBMDB, AtLocation("select * from BM where Location = ? ", location));
  if (rc == MEC_ERROR_SUCCESS) _get_bookmark_from_db_recordset(record);
  return rc;
}

// The location and user filter were fixed by GetFirstBookMark, so the record's eLocation is not
// consulted here. QueryNext takes no handle either; finish one listing before starting another.
_MEC_ERROR CBI_DBOP::GetNextBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_bookmark_from_db_recordset(record);
  return rc;
}

// An index that no row has is not an error, since a delete that matches nothing still runs. A
// failed statement is reported as MEC_ERROR_NOT_SUPPORTED, while the saves report
// MEC_ERROR_DATABASE.
_MEC_ERROR CBI_DBOP::DeleteBookMark(UINT index, _MEC_LOCATION location) {
  if (!m_hBMDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (ExecSql(m_hBMDB, {"delete from BM where bmIndex = ? and Location = ?;", {index, static_cast<int>(location)}}) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

// Carries the same filter as the listing, so it removes the rows a walk of this location would
// show.
_MEC_ERROR CBI_DBOP::DeleteAllBookMark(_MEC_LOCATION location) {
  if (!m_hBMDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (ExecSql(m_hBMDB, AtLocation("delete from BM where Location = ? ", location)) != 0) return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::SaveBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!m_hBMDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  // Numbered and written in one write transaction: no other process can take
  // the same number in between.
  localstore::StoreTransaction transaction(*this, m_hBMDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  // A number the caller left in bmIndex is ignored for a PC entry.
  if (record->eLocation == MEC_LOCATION_PC) {
    UINT next = 1;
    // The maximum is taken over all users of the location, so two users' PC bookmarks do not share
    // a number: with 7 as the greatest, the next is 8, whoever saved it.
    _MEC_ERROR rc = NextNumber(m_hBMDB, {"select max(bmIndex) from BM where Location = ?;", {record->eLocation}}, next);
    if (rc != MEC_ERROR_SUCCESS) return rc;
    // The caller learns the new number from its own record. It is set before the insert, so it
    // stays there even if the insert or the commit fails.
    record->bmIndex = next;
  }
  std::string lastTime = localstore::DateTimeText(record->LastTime);
  std::string createTime = localstore::DateTimeText(record->CreateTime);
  // The values must stay in the order of the column list. Commit is reached only when the insert
  // succeeded, and a failure of either gives the same error.
  if (ExecSql(m_hBMDB, {"insert into BM(bmIndex,Title,Url,AccessTimes,LastTime,\t\t\t\t CreateTime,BookMark,Location,"
                        "Notes,UserName) \t\t\t\t values(?,?,?,?,?,?,?,?,?,?);",
                        {record->bmIndex, WideFieldText(record->Title, kTitleField),
                         WideFieldText(record->Url, kTitleField), record->AccessTimes, lastTime, createTime,
                         record->BookMark, record->eLocation, WideFieldText(record->Notes, kNotesField),
                         CurrentUser()}}) != 0 ||
      !transaction.Commit())
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

// The row is found by the record's bmIndex and eLocation, and it passes to the current user. When
// no row matches, nothing changes and the result is still success.
_MEC_ERROR CBI_DBOP::SetBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!m_hBMDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  // An edit keeps the visits and the creation time and clears the last visit.
  if (ExecSql(m_hBMDB, {"UPDATE BM SET Title = ?, Url = ?, LastTime = '00000000000000', \t\t\t\t BookMark = ?, "
                        "Notes = ?, UserName = ? \t\t\t\t WHERE  bmIndex = ?  AND Location = ?;",
                        {WideFieldText(record->Title, kTitleField), WideFieldText(record->Url, kTitleField),
                         record->BookMark, WideFieldText(record->Notes, kNotesField), CurrentUser(), record->bmIndex,
                         record->eLocation}}) != 0)
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

// ---- call log

int CBI_DBOP::GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  if (!m_hCLDB) return -1;
  return QueryCount(m_hCLDB, AtLocation("select count(*) from CL where Location = ? ", location, TypeClause(type)));
}

// Only the location narrows this walk; the record's Type is not used as a filter, so a caller
// after one type has to skip the others itself.
_MEC_ERROR CBI_DBOP::GetFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  if (!m_hCLDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  auto location = static_cast<_MEC_LOCATION>(record->eLocation);
  _MEC_ERROR rc = QueryFirst(m_hCLDB, AtLocation("select * from CL where Location = ? ", location));
  if (rc == MEC_ERROR_SUCCESS) _get_calllog_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextCallLog(_MEC_CALLLOG_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_calllog_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::DeleteCallLog(UINT index, _MEC_LOCATION location) {
  if (!m_hCLDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (ExecSql(m_hCLDB, {"delete from CL where clIndex = ? and Location = ?;", {index, static_cast<int>(location)}}) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

// MEC_CALLLOG_ALL clears every type at the location; another value leaves the remaining types in
// place.
_MEC_ERROR CBI_DBOP::DeleteAllCallLog(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  if (!m_hCLDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (ExecSql(m_hCLDB, AtLocation("delete from CL where Location = ? ", location, TypeClause(type))) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::SaveCallLog(_MEC_CALLLOG_RECORD* record) {
  if (!m_hCLDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  // Numbered and written in one write transaction, as bookmarks are.
  localstore::StoreTransaction transaction(*this, m_hCLDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  // Calls are numbered apart from bookmarks, within their own table and per location.
  if (record->eLocation == MEC_LOCATION_PC) {
    UINT next = 1;
    _MEC_ERROR rc = NextNumber(m_hCLDB, {"select max(clIndex) from CL where Location = ?;", {record->eLocation}}, next);
    if (rc != MEC_ERROR_SUCCESS) return rc;
    record->clIndex = next;
  }
  std::string time = localstore::DateTimeText(record->DataTime);
  if (ExecSql(m_hCLDB, {"insert into CL(clIndex,Number,DataTime,Type,Duration,Name,Location,UserName) \t\t\t\t "
                        "values(?,?,?,?,?,?,?,?);",
                        {record->clIndex, WideFieldText(record->Number, kNumberField), time, record->Type,
                         record->Duration, WideFieldText(record->Name, kNameField), record->eLocation,
                         CurrentUser()}}) != 0 ||
      !transaction.Commit())
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

// Adds up the durations in the engine, over the same rows GetCallLogCount counts for this type and
// location.
int CBI_DBOP::GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  if (!m_hCLDB) return -1;
  long long seconds = 0;
  if (!QueryValue(m_hCLDB, AtLocation("select sum(Duration) from CL where Location = ? ", location, TypeClause(type)),
                  seconds))
    return -1;
  // The sum is wider than the result: 3000000000 would come back as 2147483647. The lower bound of
  // 0 keeps a negative sum from looking like the -1 that reports a failure.
  return static_cast<int>(std::clamp<long long>(seconds, 0, std::numeric_limits<int>::max()));
}
