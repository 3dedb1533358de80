// Calendar entries of the PC store and the mirror of the phone's entries, in
// the table Calendar of "cal.db". The entry kind of the vCalendar codec is not
// a column: an entry read back is always an appointment.
#include <algorithm>
#include <cstring>
#include <string>

#include "device/store/localstore/LocalStoreInternal.h"

using localstore::Row;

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
std::string EscapedText(const WCHAR* field) {
  std::u16string text(field, std::find(field, field + kTextField, u'\0'));
  return localstore::_escape_sql_quotes(localstore::WideToUtf8(text.c_str(), kUtf8Buffer));
}

}  // namespace

_MEC_ERROR CBI_DBOP::GetCalendarCount(_MEC_LOCATION location, int& count) {
  if (!m_hCalDB) return MEC_ERROR_NO_MORE_RECORDS;
  long long value = 0;
  if (!FormatSql("select count(*) from Calendar where Location = %d %s", static_cast<int>(location),
                 (localstore::PcUserClause(location) + ";").c_str()) ||
      !QueryValue(m_hCalDB, Sql(), value))
    return MEC_ERROR_NO_MORE_RECORDS;
  count = static_cast<int>(value);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry) {
  if (!m_hCalDB || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  if (!FormatSql("select * from Calendar where Location = %d %s", static_cast<int>(location),
                 (localstore::PcUserClause(location) + ";").c_str()))
    return MEC_ERROR_DATABASE;
  _MEC_ERROR rc = QueryFirst(m_hCalDB, Sql());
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
    if (!FormatSql("select max(ID) from Calendar where Location = %d;", static_cast<int>(MEC_LOCATION_PC)))
      return MEC_ERROR_DATABASE;
    _MEC_ERROR rc = NextNumber(m_hCalDB, Sql(), next);
    if (rc != MEC_ERROR_SUCCESS) return rc;
    entry->CalendarIndex = next;
  }

  std::string subject = EscapedText(entry->Subject);
  std::string place = EscapedText(entry->Local);
  std::string notes = EscapedText(entry->Description);
  bool formatted;
  if (entry->nSaveMode == 0) {
    formatted = FormatSql(
        "insert into Calendar(CalendarIndex, Subject, Local, Description, StartDate, EndDate, StartTime, "
        "EndTime, AllDay, AlarmNum, AlarmType1, AlarmType2, AlarmType3, AlarmType4, AlarmType5, RepeatType, "
        "Location, Username) values(%u, '%s', '%s', '%s', %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, "
        "'%s');",
        entry->CalendarIndex, subject.c_str(), place.c_str(), notes.c_str(), entry->StartDate, entry->EndDate,
        entry->StartTime, entry->EndTime, entry->AllDay, entry->AlarmNum, entry->AlarmType1, entry->AlarmType2,
        entry->AlarmType3, entry->AlarmType4, entry->AlarmType5, entry->RepeatType, entry->Location,
        EscapedUserName().c_str());
  } else {
    // The row keeps the user it was written with.
    formatted = FormatSql(
        "UPDATE Calendar SET Subject = '%s', Local = '%s', Description = '%s', StartDate = %d, EndDate = %d, "
        "StartTime = %d, EndTime = %d, AllDay = %d, AlarmNum = %d, AlarmType1 = %d, AlarmType2 = %d, "
        "AlarmType3 = %d, AlarmType4 = %d, AlarmType5 = %d, RepeatType = %d WHERE CalendarIndex = %u AND "
        "Location = %d;",
        subject.c_str(), place.c_str(), notes.c_str(), entry->StartDate, entry->EndDate, entry->StartTime,
        entry->EndTime, entry->AllDay, entry->AlarmNum, entry->AlarmType1, entry->AlarmType2, entry->AlarmType3,
        entry->AlarmType4, entry->AlarmType5, entry->RepeatType, entry->CalendarIndex, entry->Location);
  }
  if (!formatted || ExecSql(m_hCalDB, Sql()) != 0 || !transaction.Commit()) return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteCalendar(_MEC_LOCATION location, UINT index) {
  if (!m_hCalDB) return MEC_ERROR_MISSING_ARGUMENT;
  // Rows of no user are shown by the reads, so they can be deleted one by one
  // too, as DeleteALLCalendar deletes them.
  if (!FormatSql("delete from Calendar where CalendarIndex = %u and Location = %d %s", index,
                 static_cast<int>(location), (localstore::PcUserClause(location) + ";").c_str()) ||
      ExecSql(m_hCalDB, Sql()) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteALLCalendar(_MEC_LOCATION location) {
  if (!m_hCalDB) return MEC_ERROR_MISSING_ARGUMENT;
  if (!FormatSql("delete from Calendar where Location = %d %s", static_cast<int>(location),
                 (localstore::PcUserClause(location) + ";").c_str()) ||
      ExecSql(m_hCalDB, Sql()) != 0)
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}
