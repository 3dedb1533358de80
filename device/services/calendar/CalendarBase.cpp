// The calendar object's routing and its PC-store side.
#include "device/services/calendar/CBI_Calendar.h"
#include "device/services/domain/Route.h"

// Every operation here ends in a virtual slot or straight in m_store, which hands each callback an
// open CBI_DBOP. Callers use the public methods, and a derived class adds a phone by overriding
// the Me slots, leaving the routing alone. PC slots pass MEC_LOCATION_PC where the database call
// takes a location; otherwise the entry carries it.
CBI_Calendar_Base::CBI_Calendar_Base() = default;
CBI_Calendar_Base::~CBI_Calendar_Base() = default;

// ---- routing: the PC store and the phone (domain::Route)

using C = CBI_Calendar_Base;
using domain::Route;
using domain::RouteRecord;
using domain::Slots;

// There is no location to route on, so the virtual slot is called directly; in this class the
// answer is MEC_ERROR_NOT_SUPPORTED.
_MEC_ERROR CBI_Calendar_Base::LoadCalendars() { return LoadCalendarsFromMe(); }

_MEC_ERROR CBI_Calendar_Base::GetCalendarCount(_MEC_LOCATION location, int& count) {
  // The phone's count is its mirror's, what the last load brought;
  // GetMeCalendarCount asks the phone for its capacity.
  if (location == MEC_LOCATION_PHONE)
    return m_store.Run([&](CBI_DBOP& db) { return db.GetCalendarCount(MEC_LOCATION_PHONE, count); });
  // The phone slot is null because GetMeCalendarCount takes two unsigned shorts and cannot receive
  // `count`. The phone test above must therefore stay ahead of this call.
  return Route(*this, location, Slots{&C::GetPcCalendarCount, nullptr}, count);
}

// The walks take the location from the argument, not from the entry.
_MEC_ERROR CBI_Calendar_Base::GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry) {
  // Route is given only the location, so a null entry has to be stopped here, before a slot passes
  // it to the database.
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  return Route(*this, location, Slots{&C::GetPcFirstCalendar, &C::GetMeFirstCalendar}, entry);
}
_MEC_ERROR CBI_Calendar_Base::GetNextCalendar(_MEC_CALENDAR* entry, _MEC_LOCATION location) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  return Route(*this, location, Slots{&C::GetPcNextCalendar, &C::GetMeNextCalendar}, entry);
}
// The entry goes in twice: first for its null check and Location, then as the slot's argument.
_MEC_ERROR CBI_Calendar_Base::SaveCalendar(_MEC_CALENDAR* entry) {
  return RouteRecord(*this, entry, Slots{&C::SaveCalendarToPc, &C::SaveCalendarToMe}, entry);
}
_MEC_ERROR CBI_Calendar_Base::DeleteCalendar(_MEC_LOCATION location, UINT index) {
  return Route(*this, location, Slots{&C::DeletePcCalendar, &C::DeleteMeCalendar}, index);
}
_MEC_ERROR CBI_Calendar_Base::DeleteAllCalendar(_MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::DeletePcAllCalendar, &C::DeleteMeAllCalendar});
}

// ---- the PC store

_MEC_ERROR CBI_Calendar_Base::GetPcCalendarCount(int& count) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetCalendarCount(MEC_LOCATION_PC, count); });
}

_MEC_ERROR CBI_Calendar_Base::GetPcFirstCalendar(_MEC_CALENDAR* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstCalendar(MEC_LOCATION_PC, entry); });
}

// The database gets the entry without a location, so pass back the entry that the previous read
// filled.
_MEC_ERROR CBI_Calendar_Base::GetPcNextCalendar(_MEC_CALENDAR* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextCalendar(entry); });
}

_MEC_ERROR CBI_Calendar_Base::SaveCalendarToPc(_MEC_CALENDAR* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.SaveCalendarToDataBase(entry); });
}

// Mirror rows carry ids given by the phone, so an index alone need not name one entry; the
// location keeps this delete to the PC's own.
_MEC_ERROR CBI_Calendar_Base::DeletePcCalendar(UINT index) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteCalendar(MEC_LOCATION_PC, index); });
}

// Rows of location 1 are left in place; they go through DeleteMeAllCalendar.
_MEC_ERROR CBI_Calendar_Base::DeletePcAllCalendar() {
  return m_store.Run([](CBI_DBOP& db) { return db.DeleteALLCalendar(MEC_LOCATION_PC); });
}

// ---- the phone: not offered by this class

_MEC_ERROR CBI_Calendar_Base::LoadCalendarsFromMe() { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::LoadCalendarFromMe(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
// Both counts stay as the caller set them, so check the result before reading them.
_MEC_ERROR CBI_Calendar_Base::GetMeCalendarCount(unsigned short&, unsigned short&) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::GetMeFirstCalendar(_MEC_CALENDAR*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::GetMeNextCalendar(_MEC_CALENDAR*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::SaveCalendarToMe(_MEC_CALENDAR*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::DeleteMeCalendar(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Calendar_Base::DeleteMeAllCalendar() { return MEC_ERROR_NOT_SUPPORTED; }
