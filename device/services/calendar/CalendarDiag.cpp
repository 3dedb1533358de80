// The phone side of the calendar: the phone's entries (vCalendar text over
// the record commands) mirrored into the PC store as location 1. A change
// goes to the phone first; the mirror row follows only when the phone took
// it, as the phone holds it.
#include <algorithm>

#include "device/services/calendar/CBI_Calendar.h"
#include "device/services/phonerecords/PhoneRecords.h"

using namespace phonerecords;

namespace {

// The mirror row of a phone entry: the entry as its record gives it back.
// `unheld`: the record is an entry the calendar cannot hold (its repeat, or
// no day for its dates or its repeat).
bool MirrorEntry(std::string_view record, uint32_t id, _MEC_CALENDAR& row, bool* unheld = nullptr) {
  if (!CalendarFromRecord(record, row, unheld)) return false;
  row.CalendarIndex = id;
  row.Location = MEC_LOCATION_PHONE;
  row.nSaveMode = 0;
  return true;
}

}  // namespace

CBI_Calendar_Diag_Base::CBI_Calendar_Diag_Base() = default;
CBI_Calendar_Diag_Base::~CBI_Calendar_Diag_Base() = default;

_MEC_ERROR CBI_Calendar_Diag_Base::LoadCalendarsFromMe() {
  if (m_pfnCalendarLoadBegin) m_pfnCalendarLoadBegin(MEC_LOCATION_PHONE);
  _MEC_ERROR rc = LoadMirror(
      recwire::kCalendar, MEC_LOCATION_PHONE, 0,
      [this](int index, int total, bool& cancel) {
        if (m_pfnCalendarLoading) m_pfnCalendarLoading(MEC_LOCATION_PHONE, index, total, cancel);
      },
      [this](const std::vector<Entry>& entries) {
        return m_store.RunWrites([&](CBI_DBOP& db) {
          if (db.DeleteALLCalendar(MEC_LOCATION_PHONE) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
          _MEC_CALENDAR row;
          for (const Entry& e : entries) {
            bool unheld = false;
            if (MirrorEntry(e.record, e.id, row, &unheld)) {
              if (db.SaveCalendarToDataBase(&row) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
              continue;
            }
            // An entry the calendar cannot hold is passed over; a record
            // that is no entry at all is a garbled answer.
            if (!unheld) return MEC_ERROR_COMM_FAILURE;
          }
          return MEC_ERROR_SUCCESS;
        });
      });
  if (m_pfnCalendarLoadEnd) m_pfnCalendarLoadEnd(MEC_LOCATION_PHONE);
  return rc;
}

_MEC_ERROR CBI_Calendar_Diag_Base::LoadCalendarFromMe(UINT index) {
  std::string record;
  _MEC_ERROR rc = ReadEntry(recwire::kCalendar, MEC_LOCATION_PHONE, index, record);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  _MEC_CALENDAR row;
  if (!MirrorEntry(record, index, row)) return MEC_ERROR_COMM_FAILURE;
  return m_store.Run([&](CBI_DBOP& db) {
    db.DeleteCalendar(MEC_LOCATION_PHONE, index);
    return db.SaveCalendarToDataBase(&row);
  });
}

_MEC_ERROR CBI_Calendar_Diag_Base::GetMeCalendarCount(unsigned short& total, unsigned short& used) {
  uint32_t capacity = 0, held = 0;
  _MEC_ERROR rc = ReadCapacity(recwire::kCalendar, MEC_LOCATION_PHONE, capacity, held);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  total = static_cast<unsigned short>(std::min<uint32_t>(capacity, 0xFFFF));
  used = static_cast<unsigned short>(std::min<uint32_t>(held, 0xFFFF));
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Calendar_Diag_Base::GetMeFirstCalendar(_MEC_CALENDAR* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstCalendar(MEC_LOCATION_PHONE, entry); });
}

_MEC_ERROR CBI_Calendar_Diag_Base::GetMeNextCalendar(_MEC_CALENDAR* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextCalendar(entry); });
}

_MEC_ERROR CBI_Calendar_Diag_Base::SaveCalendarToMe(_MEC_CALENDAR* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  if (entry->nSaveMode != 0 && entry->nSaveMode != 1) return MEC_ERROR_NOT_SUPPORTED;
  bool replace = entry->nSaveMode == 1;
  uint32_t id = replace ? entry->CalendarIndex : 0;
  if (replace && id == 0) return MEC_ERROR_NOT_SUPPORTED;
  std::string record = CalendarRecord(*entry);
  _MEC_ERROR rc = WriteEntry(recwire::kCalendar, MEC_LOCATION_PHONE, id, record);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  entry->CalendarIndex = id;
  _MEC_CALENDAR row;
  if (!MirrorEntry(record, id, row)) return MEC_ERROR_SUCCESS;
  return m_store.Run([&](CBI_DBOP& db) {
    if (replace) db.DeleteCalendar(MEC_LOCATION_PHONE, id);
    return db.SaveCalendarToDataBase(&row);
  });
}

_MEC_ERROR CBI_Calendar_Diag_Base::DeleteMeCalendar(UINT index) {
  _MEC_ERROR rc = DeleteEntry(recwire::kCalendar, MEC_LOCATION_PHONE, index);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteCalendar(MEC_LOCATION_PHONE, index); });
}

_MEC_ERROR CBI_Calendar_Diag_Base::DeleteMeAllCalendar() {
  _MEC_ERROR rc = DeleteEntry(recwire::kCalendar, MEC_LOCATION_PHONE, recwire::kEveryEntry);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return m_store.Run([](CBI_DBOP& db) { return db.DeleteALLCalendar(MEC_LOCATION_PHONE); });
}
