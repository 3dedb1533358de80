// Dial-up connection records (table net of "net.db"): one row per finished
// connection; the record list, the per-day, per-week and per-month totals and
// the totals over a range all take the rows of the current user at the
// caller's location, so a summary never shows another user's traffic and
// the totals match the list.
//
// Byte counts and durations are unsigned 32-bit values: they are written as
// unsigned numbers, summed as 64-bit and saturated into the 32-bit fields of
// the results. Files written before held values from 2^31 as negative
// numbers; the sums and the readers turn those back into the unsigned value.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "device/store/localstore/LocalStoreInternal.h"
#include "platform/textmapper/TextMapper.h"

using localstore::CurrentUser;
using localstore::Row;

namespace {

constexpr size_t kNameField = 34;     // wide characters of RecordName
constexpr size_t kNameBuffer = 105;   // its 8-bit form with the terminator
constexpr size_t kWeekField = 128;    // bytes of WeekRange

// Column positions of "select * from net".
enum NetColumn {
  kColIndexID = 1,
  kColRecordName = 2,
  kColRecordTime = 4,
  kColDurationActive = 5,
  kColTXBytes = 6,
  kColRXBytes = 7,
};

// The sum of an unsigned 32-bit column; rows written as negative numbers
// count with their unsigned value.
#define NET_SUM(column) "sum(case when " column " < 0 then " column " + 4294967296 else " column " end)"
#define NET_SUMS                                                                                       \
  NET_SUM("DurationActive") " as DurationActive," NET_SUM("TXBytes") " as TXBytes," NET_SUM("RXBytes") \
                            " as RXBytes"

uint32_t Saturated(long long value) {
  if (value <= 0) return 0;
  return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(value);
}

// A stored count: unsigned, or a negative number of an older file.
uint32_t StoredUnsigned(const Row& row, int column) { return static_cast<uint32_t>(row.Int64(column)); }

// One field of a time text by position; a part missing from a short text reads as 0.
int TextPart(const char* text, size_t from, size_t width) {
  size_t length = std::strlen(text);
  if (from >= length) return 0;
  char part[8] = {};
  std::memcpy(part, text + from, std::min(width, length - from));
  return std::atoi(part);
}

void ReadName(const Row& row, int column, _MEC_CALL_ENTRY* record) {
  localstore::Utf8ToWide(row.Text(column), record->RecordName, kNameField);
}

// Year, month and day from the start of a Day or Month text (a Month text
// has no day: it reads as 0).
void ReadDate(const char* text, _MEC_DATE_TIME& time) {
  time.uYear = static_cast<uint16_t>(TextPart(text, 0, 4));
  time.uMonth = static_cast<uint16_t>(TextPart(text, 4, 2));
  time.uDay = static_cast<uint16_t>(TextPart(text, 6, 2));
}

void ReadSums(const Row& row, int first, _MEC_CALL_ENTRY* record) {
  record->DurationActive = Saturated(row.Int64(first));
  record->TXBytes = Saturated(row.Int64(first + 1));
  record->RXBytes = Saturated(row.Int64(first + 2));
}

// Where a record's fields are in the rows of a select.
struct RecordColumns {
  int indexID, recordName, recordTime, durationActive, txBytes, rxBytes;
};
constexpr RecordColumns kSelectAllColumns{kColIndexID,        kColRecordName, kColRecordTime,
                                          kColDurationActive, kColTXBytes,    kColRXBytes};
// Those of kRecordList's select.
constexpr RecordColumns kRecordListColumns{0, 1, 2, 3, 4, 5};

// The record list: the GetFirst/GetNext walk reads every column, a pass
// (ListDialRecords) only what a record holds; the same rows in the same order.
constexpr const char* kRecordWalk = "select * from net where Location = ? and UserName = ?;";
constexpr const char* kRecordList =
    "select indexID,RecordName,RecordTime,DurationActive,TXBytes,RXBytes from net where Location = ? and UserName = ?;";

void ReadRecord(const Row& row, const RecordColumns& c, _MEC_CALL_ENTRY* record) {
  std::memset(record, 0, sizeof *record);
  record->indexID = row.UInt(c.indexID);
  ReadName(row, c.recordName, record);
  const char* time = row.Text(c.recordTime);
  ReadDate(time, record->RecordTime);
  record->RecordTime.uHour = static_cast<uint16_t>(TextPart(time, 8, 2));
  record->RecordTime.uMinute = static_cast<uint16_t>(TextPart(time, 10, 2));
  record->RecordTime.uSecond = static_cast<uint16_t>(TextPart(time, 12, 2));
  record->RecordTime.nMinutesFromUTC = TextPart(time, 14, 2);
  record->DurationActive = StoredUnsigned(row, c.durationActive);
  record->TXBytes = StoredUnsigned(row, c.txBytes);
  record->RXBytes = StoredUnsigned(row, c.rxBytes);
}

void _get_DialRecord_from_db_recordset(_MEC_CALL_ENTRY* record) { ReadRecord(Row(), kSelectAllColumns, record); }

// A day or a month total (a month text has no day: it reads as 0).
void ReadDateTotal(const Row& row, _MEC_CALL_ENTRY* record) {
  std::memset(record, 0, sizeof *record);
  ReadDate(row.Text(0), record->RecordTime);
  ReadName(row, 1, record);
  ReadSums(row, 2, record);
}

void ReadWeekTotal(const Row& row, _MEC_CALL_ENTRY* record) {
  std::memset(record, 0, sizeof *record);
  localstore::CopyText(record->WeekRange, kWeekField, row.Text(0));
  ReadName(row, 1, record);
  ReadSums(row, 2, record);
}

void _get_DayRecord_from_db_recordset(_MEC_CALL_ENTRY* record) { ReadDateTotal(Row(), record); }
void _get_MonthRecord_from_db_recordset(_MEC_CALL_ENTRY* record) { ReadDateTotal(Row(), record); }
void _get_WeekRecord_from_db_recordset(_MEC_CALL_ENTRY* record) { ReadWeekTotal(Row(), record); }

// The totals per day, week and month: one statement each, for the walks and
// the passes alike.
#define NET_TOTALS(key) "select " key ",RecordName," NET_SUMS " from net where Location = ? and UserName = ? group by " key
constexpr const char* kDayTotals = NET_TOTALS("Day");
constexpr const char* kWeekTotals = NET_TOTALS("WeekRange");
constexpr const char* kMonthTotals = NET_TOTALS("Month");

void _get_RecordTotalData_from_db_recordset(_MEC_CONNECT_TOTAL* total) {
  std::memset(total, 0, sizeof *total);
  Row row;
  uint32_t* fields[] = {&total->uRecordCount, &total->DurationActive, &total->TXBytes, &total->RXBytes};
  for (int i = 0; i < 4; ++i)
    if (!row.IsNull(i)) *fields[i] = Saturated(row.Int64(i));
}

// The connection name as 8-bit text; a name that fills its field without a
// terminator is read within the record.
std::string NameText(const _MEC_CALL_ENTRY& record) {
  size_t length = std::find(record.RecordName, record.RecordName + kNameField, u'\0') - record.RecordName;
  char buffer[kNameBuffer] = {};
  TextMapperConvertByMode(kTextMapperWideToPhone, reinterpret_cast<const char*>(record.RecordName),
                          static_cast<uint16_t>(length * sizeof(WCHAR)), buffer, sizeof buffer);
  return buffer;
}

}  // namespace

int CBI_DBOP::GetDialRecordCount(_MEC_LOCATION location) {
  if (!m_hNetDB) return -1;
  return QueryCount(m_hNetDB, {"select count(*) from net where Location = ? and UserName = ?;",
                               {static_cast<int>(location), CurrentUser()}});
}

int CBI_DBOP::GetNextDialRecordIndex(_MEC_LOCATION location) {
  if (!m_hNetDB) return -1;
  return QueryCount(m_hNetDB,
                    {"select coalesce(max(indexID) + 1, 0) from net where Location = ?;", {static_cast<int>(location)}});
}

_MEC_ERROR CBI_DBOP::GetFirstDialRecord(_MEC_CALL_ENTRY* record) {
  if (!m_hNetDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hNetDB, {kRecordWalk, {record->eLocation, CurrentUser()}});
  if (rc == MEC_ERROR_SUCCESS) _get_DialRecord_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextDialRecord(_MEC_CALL_ENTRY* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_DialRecord_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::ListDialRecords(_MEC_LOCATION location, const DialRecordSink& each) {
  if (!m_hNetDB) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_CALL_ENTRY record;
  const int rc = QueryEach(m_hNetDB, {kRecordList, {static_cast<int>(location), CurrentUser()}}, [&](const Row& row) {
    ReadRecord(row, kRecordListColumns, &record);
    each(record);
  });
  return rc == 0 ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}

// The totals of a pass: the rows are read in one scan and summed per key
// here, so years of records cost no sort of every row (the statements of
// the walks sort them all by the key). The same groups and sums as theirs:
// one per stored key, NULL first, then in the key's byte order; each
// count taken as unsigned and the sums saturated into 32 bits.
_MEC_ERROR CBI_DBOP::ListDialTotals(DialTotals period, _MEC_LOCATION location, const DialRecordSink& each) {
  if (!m_hNetDB) return MEC_ERROR_MISSING_ARGUMENT;
#define NET_TOTAL_ROWS(key) \
  "select " key ",RecordName,DurationActive,TXBytes,RXBytes from net where Location = ? and UserName = ?;"
  const char* sql = period == DialTotals::Day    ? NET_TOTAL_ROWS("Day")
                    : period == DialTotals::Week ? NET_TOTAL_ROWS("WeekRange")
                                                 : NET_TOTAL_ROWS("Month");
#undef NET_TOTAL_ROWS
  struct Group {
    bool null = false;
    std::string key, name;  // the name of its last row
    long long sums[3] = {};
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, size_t> byKey;
  size_t nullGroup = SIZE_MAX, last = SIZE_MAX;
  const int rc = QueryEach(m_hNetDB, {sql, {static_cast<int>(location), CurrentUser()}}, [&](const Row& row) {
    const bool null = row.IsNull(0);
    const char* key = row.Text(0);
    // Rows mostly follow their group's rows: no look-up then.
    if (last == SIZE_MAX || groups[last].null != null || groups[last].key != key) {
      size_t* slot = &nullGroup;
      if (!null) slot = &byKey.try_emplace(key, SIZE_MAX).first->second;
      if (*slot == SIZE_MAX) {
        *slot = groups.size();
        groups.push_back({null, key, {}, {}});
      }
      last = *slot;
    }
    Group& g = groups[last];
    g.name = row.Text(1);
    for (int i = 0; i < 3; ++i) g.sums[i] += StoredUnsigned(row, 2 + i);
  });
  if (rc != 0) return MEC_ERROR_DATABASE;
  std::vector<const Group*> order;
  order.reserve(groups.size());
  for (const Group& g : groups) order.push_back(&g);
  std::sort(order.begin(), order.end(), [](const Group* a, const Group* b) {
    if (a->null != b->null) return a->null;
    return a->key < b->key;
  });
  _MEC_CALL_ENTRY record;
  for (const Group* g : order) {
    std::memset(&record, 0, sizeof record);
    if (period == DialTotals::Week) localstore::CopyText(record.WeekRange, kWeekField, g->key.c_str());
    else ReadDate(g->key.c_str(), record.RecordTime);
    localstore::Utf8ToWide(g->name.c_str(), record.RecordName, kNameField);
    record.DurationActive = Saturated(g->sums[0]);
    record.TXBytes = Saturated(g->sums[1]);
    record.RXBytes = Saturated(g->sums[2]);
    each(record);
  }
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::ClearDialRecord(_MEC_LOCATION location) {
  if (!m_hNetDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (ExecSql(m_hNetDB, {"delete from net where Location = ? and UserName = ?;",
                         {static_cast<int>(location), CurrentUser()}}) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteDialRecord(UINT index, _MEC_LOCATION location) {
  if (!m_hNetDB) return MEC_ERROR_MISSING_ARGUMENT;
  // Indexes are numbered per user, so another user's record may carry the
  // same index: only the rows the record list shows are deleted.
  if (ExecSql(m_hNetDB, {"delete from net where indexID = ? and Location = ? and UserName = ?;",
                         {index, static_cast<int>(location), CurrentUser()}}) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteDialRecords(const std::vector<UINT>& indexes, _MEC_LOCATION location) {
  if (!m_hNetDB) return MEC_ERROR_MISSING_ARGUMENT;
  // One commit for them all: a clear of years of records is not a commit per record.
  localstore::StoreTransaction transaction(*this, m_hNetDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  for (UINT index : indexes)
    if (ExecSql(m_hNetDB, {"delete from net where indexID = ? and Location = ? and UserName = ?;",
                           {index, static_cast<int>(location), CurrentUser()}}) != 0)
      return MEC_ERROR_DATABASE;
  return transaction.Commit() ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}

_MEC_ERROR CBI_DBOP::SaveDialRecord(_MEC_CALL_ENTRY* record) {
  if (!m_hNetDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  const _MEC_DATE_TIME& t = record->RecordTime;
  char time[64], day[32], month[32];
  std::snprintf(time, sizeof time, "%04d%02d%02d%02d%02d%02d%02d", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute,
                t.uSecond, t.nMinutesFromUTC);
  std::snprintf(day, sizeof day, "%04d%02d%02d", t.uYear, t.uMonth, t.uDay);
  std::snprintf(month, sizeof month, "%04d%02d", t.uYear, t.uMonth);
  std::string week(record->WeekRange, strnlen(record->WeekRange, kWeekField));
  if (ExecSql(m_hNetDB, {"insert into net(\t\t\t\t indexID,RecordName,Location,RecordTime,DurationActive,TXBytes,"
                         "RXBytes,UserName,Day,Month,WeekRange) \t\t\t\t values(?,?,?,?,?,?,?,?,?,?,?);",
                         {record->indexID, NameText(*record), record->eLocation, time, record->DurationActive,
                          record->TXBytes, record->RXBytes, CurrentUser(), day, month, week}}) != 0)
    return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::ListFirstDayRecord(_MEC_CALL_ENTRY* record) {
  if (!m_hNetDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hNetDB, {kDayTotals, {record->eLocation, CurrentUser()}});
  if (rc == MEC_ERROR_SUCCESS) _get_DayRecord_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::ListNextDayRecord(_MEC_CALL_ENTRY* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_DayRecord_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::ListFirstMonthRecord(_MEC_CALL_ENTRY* record) {
  if (!m_hNetDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hNetDB, {kMonthTotals, {record->eLocation, CurrentUser()}});
  if (rc == MEC_ERROR_SUCCESS) _get_MonthRecord_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::ListNextMonthRecord(_MEC_CALL_ENTRY* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_MonthRecord_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::ListFirstWeekRecord(_MEC_CALL_ENTRY* record) {
  if (!m_hNetDB || !record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hNetDB, {kWeekTotals, {record->eLocation, CurrentUser()}});
  if (rc == MEC_ERROR_SUCCESS) _get_WeekRecord_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::ListNextWeekRecord(_MEC_CALL_ENTRY* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) _get_WeekRecord_from_db_recordset(record);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetDataConnectRecordsTotal(_MEC_CONNECT_TOTAL* total, _MEC_LOCATION location) {
  if (!m_hNetDB || !total) return MEC_ERROR_MISSING_ARGUMENT;
  localstore::SqlStatement sql;
  if (total->bAll) {
    sql = {"select count(*)," NET_SUMS " from net where Location = ? and UserName = ?",
           {static_cast<int>(location), CurrentUser()}};
  } else {
    // The stored start time carries two more characters (the offset from
    // UTC): its first 14 are compared, so both bounds are included to the
    // second.
    char from[30] = {}, to[30] = {};
    DateTimeToStr(&total->FromTime, from);
    DateTimeToStr(&total->ToTime, to);
    sql = {"select count(*)," NET_SUMS
           " from net where Location = ? and UserName = ? and substr(RecordTime, 1, 14) between ? and ?",
           {static_cast<int>(location), CurrentUser(), from, to}};
  }
  _MEC_ERROR rc = QueryFirst(m_hNetDB, sql);
  if (rc == MEC_ERROR_DATABASE) return rc;
  // An aggregate yields one row; sums over no rows are NULL and read as 0.
  _get_RecordTotalData_from_db_recordset(total);
  return MEC_ERROR_SUCCESS;
}

void CBI_DBOP::DateTimeToStr(const _MEC_DATE_TIME* time, char* out) {
  if (!time || !out) return;
  std::snprintf(out, 15, "%04d%02d%02d%02d%02d%02d", time->uYear % 10000, time->uMonth % 100, time->uDay % 100,
                time->uHour % 100, time->uMinute % 100, time->uSecond % 100);
}
