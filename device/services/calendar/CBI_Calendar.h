#pragma once
// AgendaService: the device object's calendar object.
//
//   CBI_Calendar_Base       the PC store's calendar; every phone operation
//                           MEC_ERROR_NOT_SUPPORTED
//   CBI_Calendar_Diag_Base  also the phone's calendar, mirrored into the PC
//                           store as location 1
//
// The public operations route through domain::Route (Route.h): the PC
// store to the Pc slots, the phone to the Me ones; any other location
// answers MEC_ERROR_NOT_SUPPORTED, a null record MEC_ERROR_MISSING_ARGUMENT.
#include "device/services/domain/DomainStore.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

class CBI_Calendar_Base {
 public:
  CBI_Calendar_Base();
  CBI_Calendar_Base(const CBI_Calendar_Base&) = delete;
  CBI_Calendar_Base& operator=(const CBI_Calendar_Base&) = delete;

  // ---- public operations the device object calls

  // Mirrors the phone's calendar into location 1.
  _MEC_ERROR LoadCalendars();
  // The entries of the location (the mirror for 1).
  _MEC_ERROR GetCalendarCount(_MEC_LOCATION location, int& count);
  _MEC_ERROR GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry);
  _MEC_ERROR GetNextCalendar(_MEC_CALENDAR* entry, _MEC_LOCATION location);
  // Saves at the entry's Location as its nSaveMode says (0 new, 1 replace
  // the entry of CalendarIndex); a new entry's index is written back.
  _MEC_ERROR SaveCalendar(_MEC_CALENDAR* entry);
  _MEC_ERROR DeleteCalendar(_MEC_LOCATION location, UINT index);
  _MEC_ERROR DeleteAllCalendar(_MEC_LOCATION location);

  // ---- virtual operations, in slot order

  virtual _MEC_ERROR LoadCalendarsFromMe();
  // One entry of the phone, by its index, into the mirror.
  virtual _MEC_ERROR LoadCalendarFromMe(UINT index);
  virtual _MEC_ERROR GetPcCalendarCount(int& count);
  // The phone's calendar capacity and the entries it holds (the device
  // object calls it directly).
  virtual _MEC_ERROR GetMeCalendarCount(unsigned short& total, unsigned short& used);
  virtual _MEC_ERROR GetPcFirstCalendar(_MEC_CALENDAR* entry);
  virtual _MEC_ERROR GetMeFirstCalendar(_MEC_CALENDAR* entry);
  virtual _MEC_ERROR GetPcNextCalendar(_MEC_CALENDAR* entry);
  virtual _MEC_ERROR GetMeNextCalendar(_MEC_CALENDAR* entry);
  virtual _MEC_ERROR SaveCalendarToPc(_MEC_CALENDAR* entry);
  virtual _MEC_ERROR SaveCalendarToMe(_MEC_CALENDAR* entry);
  virtual _MEC_ERROR DeletePcCalendar(UINT index);
  virtual _MEC_ERROR DeleteMeCalendar(UINT index);
  virtual _MEC_ERROR DeletePcAllCalendar();
  virtual _MEC_ERROR DeleteMeAllCalendar();
  // The device object deletes its calendar object through this class.
  virtual ~CBI_Calendar_Base();

  // ---- callbacks, written by the device object; empty after construction

  MEC_LOAD_EVENT_CALLBACK m_pfnCalendarLoadBegin = nullptr;
  MEC_CALENDAR_LOADING_CALLBACK m_pfnCalendarLoading = nullptr;  // once per entry of a load
  MEC_LOAD_EVENT_CALLBACK m_pfnCalendarLoadEnd = nullptr;

 protected:
  domain::DomainStore m_store{MEC_MODULE_CALENDAR};
};

// The phone side (CalendarDiag.cpp): the phone's calendar, read into the
// PC store's mirror by a load and written on the phone first, then in the
// mirror.
class CBI_Calendar_Diag_Base : public CBI_Calendar_Base {
 public:
  CBI_Calendar_Diag_Base();
  ~CBI_Calendar_Diag_Base() override;

  _MEC_ERROR LoadCalendarsFromMe() override;
  _MEC_ERROR LoadCalendarFromMe(UINT index) override;
  _MEC_ERROR GetMeCalendarCount(unsigned short& total, unsigned short& used) override;
  _MEC_ERROR GetMeFirstCalendar(_MEC_CALENDAR* entry) override;
  _MEC_ERROR GetMeNextCalendar(_MEC_CALENDAR* entry) override;
  _MEC_ERROR SaveCalendarToMe(_MEC_CALENDAR* entry) override;
  _MEC_ERROR DeleteMeCalendar(UINT index) override;
  _MEC_ERROR DeleteMeAllCalendar() override;
};
