// Calendar entries of the PC store and the mirror of the phone's entries, in
// the table Calendar of "cal.db". The entry kind of the vCalendar codec is not
// a column: an entry read back is always an appointment.
#include <algorithm>
#include <cstring>
#include <string>

#include "device/store/localstore/LocalStoreInternal.h"

using localstore::PcUserClause;
using localstore::Row;
using localstore::SqlStatement;

namespace {

constexpr size_t kTextField = 1001;   // Subject, Local, Description
constexpr size_t kUtf8Buffer = 3001;  // such a text as UTF-8, terminator included

// Column positions of "select * from Calendar".
enum CalendarColumn {
  kColCalendarIndex = 1,
  kColSubject = 2,
  kColLocal = 3,
  kColDescription = 4,
  kColStartDate = 5,
  kColEndDate = 6,
  kColStartTime = 7,
  kColEndTime = 8,
  kColAllDay = 9,
  kColAlarmNum = 10,
  kColAlarmType1 = 11,
  kColRepeatType = 16,
  kColLocation = 17,
};

void ReadCalendarRow(_MEC_CALENDAR* entry) {
  std::memset(entry, 0, sizeof *entry);
  Row row;
  entry->Location = row.Int(kColLocation);
  entry->CalendarIndex = row.UInt(kColCalendarIndex);
  entry->AllDay = row.Int(kColAllDay);
  entry->AlarmNum = static_cast<uint16_t>(row.Int(kColAlarmNum));
  int32_t* alarms[] = {&entry->AlarmType1, &entry->AlarmType2, &entry->AlarmType3, &entry->AlarmType4,
                       &entry->AlarmType5};
  for (int i = 0; i < 5; ++i) *alarms[i] = row.Int(kColAlarmType1 + i);
  entry->RepeatType = row.Int(kColRepeatType);
  entry->StartDate = row.Int(kColStartDate);
  entry->EndDate = row.Int(kColEndDate);
  entry->StartTime = static_cast<uint16_t>(row.Int(kColStartTime));
  entry->EndTime = static_cast<uint16_t>(row.Int(kColEndTime));
  localstore::Utf8ToWide(row.Text(kColSubject), entry->Subject, kTextField);
  localstore::Utf8ToWide(row.Text(kColLocal), entry->Local, kTextField);
  localstore::Utf8ToWide(row.Text(kColDescription), entry->Description, kTextField);
}

// A field that the caller filled to its last unit without a terminator is
// still read within the record.
std::string FieldText(const WCHAR* field) { return localstore::WideFieldText(field, kTextField, kUtf8Buffer); }

// "... where Location = ? " and the current-user filter, with ";".
SqlStatement AtLocation(const char* head, _MEC_LOCATION location) {
  return SqlStatement(head, {static_cast<int>(location)}).Add(PcUserClause(location)).Add(";");
}

}  // namespace

_MEC_ERROR CBI_DBOP::GetCalendarCount(_MEC_LOCATION location, int& count) {
  if (!m_hCalDB) return MEC_ERROR_NO_MORE_RECORDS;
  long long value = 0;
  if (!QueryValue(m_hCalDB, AtLocation("select count(*) from Calendar where Location = ? ", location), value))
    return MEC_ERROR_NO_MORE_RECORDS;
  count = static_cast<int>(value);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry) {
  if (!m_hCalDB || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hCalDB, AtLocation("select * from Calendar where Location = ? ", location));
  if (rc == MEC_ERROR_SUCCESS) ReadCalendarRow(entry);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextCalendar(_MEC_CALENDAR* entry) {
  if (!m_hCalDB || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) ReadCalendarRow(entry);
  return rc;
}

_MEC_ERROR CBI_DBOP::SaveCalendarToDataBase(_MEC_CALENDAR* entry) {
  // The open check covers the update too: it must not run on a closed database.
  if (!m_hCalDB || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  if (entry->nSaveMode != 0 && entry->nSaveMode != 1) return MEC_ERROR_NO_MORE_RECORDS;

  // The number is taken and used inside one write transaction, so two
  // processes saving at once never share one.
  localstore::StoreTransaction transaction(*this, m_hCalDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  if (entry->nSaveMode == 0 && entry->Location == MEC_LOCATION_PC) {
    // PC entries are numbered after the newest row of the location; phone
    // entries keep the phone's number.
    UINT next = 1;
    _MEC_ERROR rc =
        NextNumber(m_hCalDB, {"select max(ID) from Calendar where Location = ?;", {static_cast<int>(MEC_LOCATION_PC)}},
                   next);
    if (rc != MEC_ERROR_SUCCESS) return rc;
    entry->CalendarIndex = next;
  }

  const _MEC_CALENDAR& e = *entry;
  SqlStatement sql =
      e.nSaveMode == 0
          ? SqlStatement("insert into Calendar(CalendarIndex, Subject, Local, Description, StartDate, EndDate, "
                         "StartTime, EndTime, AllDay, AlarmNum, AlarmType1, AlarmType2, AlarmType3, AlarmType4, "
                         "AlarmType5, RepeatType, Location, Username) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                         "?, ?, ?, ?, ?);",
                         {e.CalendarIndex, FieldText(e.Subject), FieldText(e.Local), FieldText(e.Description),
                          e.StartDate, e.EndDate, e.StartTime, e.EndTime, e.AllDay, e.AlarmNum, e.AlarmType1,
                          e.AlarmType2, e.AlarmType3, e.AlarmType4, e.AlarmType5, e.RepeatType, e.Location,
                          localstore::CurrentUser()})
          // The row keeps the user it was written with.
          : SqlStatement("UPDATE Calendar SET Subject = ?, Local = ?, Description = ?, StartDate = ?, EndDate = ?, "
                         "StartTime = ?, EndTime = ?, AllDay = ?, AlarmNum = ?, AlarmType1 = ?, AlarmType2 = ?, "
                         "AlarmType3 = ?, AlarmType4 = ?, AlarmType5 = ?, RepeatType = ? WHERE CalendarIndex = ? AND "
                         "Location = ?;",
                         {FieldText(e.Subject), FieldText(e.Local), FieldText(e.Description), e.StartDate, e.EndDate,
                          e.StartTime, e.EndTime, e.AllDay, e.AlarmNum, e.AlarmType1, e.AlarmType2, e.AlarmType3,
                          e.AlarmType4, e.AlarmType5, e.RepeatType, e.CalendarIndex, e.Location});
  if (ExecSql(m_hCalDB, sql) != 0 || !transaction.Commit()) return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteCalendar(_MEC_LOCATION location, UINT index) {
  if (!m_hCalDB) return MEC_ERROR_MISSING_ARGUMENT;
  // Rows of no user are shown by the reads, so they can be deleted one by one
  // too, as DeleteALLCalendar deletes them.
  SqlStatement sql("delete from Calendar where CalendarIndex = ? and Location = ? ",
                   {index, static_cast<int>(location)});
  if (ExecSql(m_hCalDB, sql.Add(PcUserClause(location)).Add(";")) != 0) return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteALLCalendar(_MEC_LOCATION location) {
  if (!m_hCalDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (ExecSql(m_hCalDB, AtLocation("delete from Calendar where Location = ? ", location)) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}
