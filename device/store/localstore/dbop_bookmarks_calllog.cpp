// Bookmarks (table BM of "bm.db") and the call log (table CL of "cl.db"):
// the PC store's own entries (location 2) and the mirror of the phone's.
// PC entries are numbered after the greatest index of their location; phone
// entries keep the phone's index.
#include <algorithm>
#include <limits>
#include <string>

#include "device/store/localstore/LocalStoreInternal.h"

using localstore::EscapedWideField;
using localstore::PcUserClause;
using localstore::Row;

namespace {

constexpr size_t kTitleField = 301;   // Title, Url
constexpr size_t kNotesField = 501;
constexpr size_t kNumberField = 121;
constexpr size_t kNameField = 129;

// Column positions of "select * from BM".
enum BookmarkColumn {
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
  kColClIndex = 1,
  kColNumber = 2,
  kColDataTime = 3,
  kColType = 4,
  kColDuration = 5,
  kColName = 6,
  kColClLocation = 7,
};

std::string TypeClause(_MEC_CALLLOG_TYPE type) {
  return type == MEC_CALLLOG_ALL ? "" : "and Type = " + std::to_string(static_cast<int>(type)) + " ";
}

// Fields the row does not hold keep what the caller put there.
void _get_bookmark_from_db_recordset(_MEC_BOOKMARK_RECORD* record) {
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
  if (!m_hBMDB) return -1;
  if (!FormatSql("select count(*) from BM where Location = %d %s", static_cast<int>(location),
                 (PcUserClause(location) + ";").c_str()))
    return -1;
  return QueryCount(m_hBMDB, Sql());
}

_MEC_ERROR CBI_DBOP::GetFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!m_hBMDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  auto location = static_cast<_MEC_LOCATION>(record->eLocation);
  if (!FormatSql("select * from BM where Location = %d %s", static_cast<int>(location),
                 (PcUserClause(location) + ";").c_str()))
    return MEC_ERROR_DATABASE;
  _MEC_ERROR rc = QueryFirst(m_hBMDB, Sql());
  if (rc == MEC_ERROR_SUCCESS) _get_bookmark_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_bookmark_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::DeleteBookMark(UINT index, _MEC_LOCATION location) {
  if (!m_hBMDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (!FormatSql("delete from BM where bmIndex = %u and Location = %d;", index, static_cast<int>(location)) ||
      ExecSql(m_hBMDB, Sql()) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteAllBookMark(_MEC_LOCATION location) {
  if (!m_hBMDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (!FormatSql("delete from BM where Location = %d %s", static_cast<int>(location),
                 (PcUserClause(location) + ";").c_str()) ||
      ExecSql(m_hBMDB, Sql()) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::SaveBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!m_hBMDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  // Numbered and written in one write transaction: no other process can take
  // the same number in between.
  localstore::StoreTransaction transaction(*this, m_hBMDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  if (record->eLocation == MEC_LOCATION_PC) {
    UINT next = 1;
    if (!FormatSql("select max(bmIndex) from BM where Location = %d;", record->eLocation)) return MEC_ERROR_DATABASE;
    _MEC_ERROR rc = NextNumber(m_hBMDB, Sql(), next);
    if (rc != MEC_ERROR_SUCCESS) return rc;
    record->bmIndex = next;
  }
  std::string lastTime = localstore::DateTimeText(record->LastTime);
  std::string createTime = localstore::DateTimeText(record->CreateTime);
  if (!FormatSql("insert into BM(bmIndex,Title,Url,AccessTimes,LastTime,\t\t\t\t CreateTime,BookMark,Location,Notes,"
                 "UserName) \t\t\t\t values(%u,'%s','%s',%u,'%s','%s',%d,%d,'%s','%s');",
                 record->bmIndex, EscapedWideField(record->Title, kTitleField).c_str(),
                 EscapedWideField(record->Url, kTitleField).c_str(), record->AccessTimes, lastTime.c_str(),
                 createTime.c_str(), record->BookMark, record->eLocation,
                 EscapedWideField(record->Notes, kNotesField).c_str(), EscapedUserName().c_str()) ||
      ExecSql(m_hBMDB, Sql()) != 0 || !transaction.Commit())
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::SetBookMark(_MEC_BOOKMARK_RECORD* record) {
  if (!m_hBMDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  // An edit keeps the visits and the creation time and clears the last visit.
  if (!FormatSql("UPDATE BM SET Title = '%s', Url = '%s', LastTime = '00000000000000', \t\t\t\t BookMark = %d, "
                 "Notes = '%s', UserName = '%s' \t\t\t\t WHERE  bmIndex = %u  AND Location = %d;",
                 EscapedWideField(record->Title, kTitleField).c_str(), EscapedWideField(record->Url, kTitleField).c_str(),
                 record->BookMark, EscapedWideField(record->Notes, kNotesField).c_str(), EscapedUserName().c_str(),
                 record->bmIndex, record->eLocation) ||
      ExecSql(m_hBMDB, Sql()) != 0)
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

// ---- call log

int CBI_DBOP::GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  if (!m_hCLDB) return -1;
  if (!FormatSql("select count(*) from CL where Location = %d %s%s", static_cast<int>(location),
                 TypeClause(type).c_str(), (PcUserClause(location) + ";").c_str()))
    return -1;
  return QueryCount(m_hCLDB, Sql());
}

_MEC_ERROR CBI_DBOP::GetFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  if (!m_hCLDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  auto location = static_cast<_MEC_LOCATION>(record->eLocation);
  if (!FormatSql("select * from CL where Location = %d %s", static_cast<int>(location),
                 (PcUserClause(location) + ";").c_str()))
    return MEC_ERROR_DATABASE;
  _MEC_ERROR rc = QueryFirst(m_hCLDB, Sql());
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
  if (!FormatSql("delete from CL where clIndex = %u and Location = %d;", index, static_cast<int>(location)) ||
      ExecSql(m_hCLDB, Sql()) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteAllCallLog(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  if (!m_hCLDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (!FormatSql("delete from CL where Location = %d %s%s", static_cast<int>(location), TypeClause(type).c_str(),
                 (PcUserClause(location) + ";").c_str()) ||
      ExecSql(m_hCLDB, Sql()) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::SaveCallLog(_MEC_CALLLOG_RECORD* record) {
  if (!m_hCLDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  // Numbered and written in one write transaction, as bookmarks are.
  localstore::StoreTransaction transaction(*this, m_hCLDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  if (record->eLocation == MEC_LOCATION_PC) {
    UINT next = 1;
    if (!FormatSql("select max(clIndex) from CL where Location = %d;", record->eLocation)) return MEC_ERROR_DATABASE;
    _MEC_ERROR rc = NextNumber(m_hCLDB, Sql(), next);
    if (rc != MEC_ERROR_SUCCESS) return rc;
    record->clIndex = next;
  }
  std::string time = localstore::DateTimeText(record->DataTime);
  if (!FormatSql("insert into CL(clIndex,Number,DataTime,Type,Duration,Name,Location,UserName) \t\t\t\t "
                 "values(%u,'%s','%s',%d,%u,'%s',%d,'%s');",
                 record->clIndex, EscapedWideField(record->Number, kNumberField).c_str(), time.c_str(), record->Type,
                 record->Duration, EscapedWideField(record->Name, kNameField).c_str(), record->eLocation,
                 EscapedUserName().c_str()) ||
      ExecSql(m_hCLDB, Sql()) != 0 || !transaction.Commit())
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

int CBI_DBOP::GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  if (!m_hCLDB) return -1;
  long long seconds = 0;
  if (!FormatSql("select sum(Duration) from CL where Location = %d %s%s", static_cast<int>(location),
                 TypeClause(type).c_str(), (PcUserClause(location) + ";").c_str()) ||
      !QueryValue(m_hCLDB, Sql(), seconds))
    return -1;
  return static_cast<int>(std::clamp<long long>(seconds, 0, std::numeric_limits<int>::max()));
}
