// The calendar object's routing and its PC-store side.
#include "device/services/calendar/CBI_Calendar.h"

CBI_Calendar_Base::CBI_Calendar_Base() = default;
CBI_Calendar_Base::~CBI_Calendar_Base() = default;

// ---- routing

_MEC_ERROR CBI_Calendar_Base::LoadCalendars() { return LoadCalendarsFromMe(); }

_MEC_ERROR CBI_Calendar_Base::GetCalendarCount(_MEC_LOCATION location, int& count) {
  switch (location) {
    case MEC_LOCATION_PC: return GetPcCalendarCount(count);
    case MEC_LOCATION_PHONE:
      // The mirror: what the last load brought.
      return m_store.Run([&](CBI_DBOP& db) { return db.GetCalendarCount(MEC_LOCATION_PHONE, count); });
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Calendar_Base::GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  switch (location) {
    case MEC_LOCATION_PC: return GetPcFirstCalendar(entry);
    case MEC_LOCATION_PHONE: return GetMeFirstCalendar(entry);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Calendar_Base::GetNextCalendar(_MEC_CALENDAR* entry, _MEC_LOCATION location) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  switch (location) {
    case MEC_LOCATION_PC: return GetPcNextCalendar(entry);
    case MEC_LOCATION_PHONE: return GetMeNextCalendar(entry);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Calendar_Base::SaveCalendar(_MEC_CALENDAR* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  switch (entry->Location) {
    case MEC_LOCATION_PC: return SaveCalendarToPc(entry);
    case MEC_LOCATION_PHONE: return SaveCalendarToMe(entry);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Calendar_Base::DeleteCalendar(_MEC_LOCATION location, UINT index) {
  switch (location) {
    case MEC_LOCATION_PC: return DeletePcCalendar(index);
    case MEC_LOCATION_PHONE: return DeleteMeCalendar(index);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Calendar_Base::DeleteAllCalendar(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return DeletePcAllCalendar();
    case MEC_LOCATION_PHONE: return DeleteMeAllCalendar();
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

// ---- the PC store

_MEC_ERROR CBI_Calendar_Base::GetPcCalendarCount(int& count) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetCalendarCount(MEC_LOCATION_PC, count); });
}

_MEC_ERROR CBI_Calendar_Base::GetPcFirstCalendar(_MEC_CALENDAR* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstCalendar(MEC_LOCATION_PC, entry); });
}

_MEC_ERROR CBI_Calendar_Base::GetPcNextCalendar(_MEC_CALENDAR* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextCalendar(entry); });
}

_MEC_ERROR CBI_Calendar_Base::SaveCalendarToPc(_MEC_CALENDAR* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.SaveCalendarToDataBase(entry); });
}

_MEC_ERROR CBI_Calendar_Base::DeletePcCalendar(UINT index) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteCalendar(MEC_LOCATION_PC, index); });
}

_MEC_ERROR CBI_Calendar_Base::DeletePcAllCalendar() {
  return m_store.Run([](CBI_DBOP& db) { return db.DeleteALLCalendar(MEC_LOCATION_PC); });
}

// ---- the phone: not offered by this class

_MEC_ERROR CBI_Calendar_Base::LoadCalendarsFromMe() { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::LoadCalendarFromMe(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::GetMeCalendarCount(unsigned short&, unsigned short&) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::GetMeFirstCalendar(_MEC_CALENDAR*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::GetMeNextCalendar(_MEC_CALENDAR*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::SaveCalendarToMe(_MEC_CALENDAR*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::DeleteMeCalendar(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::DeleteMeAllCalendar() { return MEC_ERROR_NOT_SUPPORTED; }
