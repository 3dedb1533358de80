// The phone side of the calendar. Until the phone's calendar commands exist
// every slot answers as the base class does: 5.
#include "device/services/calendar/CBI_Calendar.h"

CBI_Calendar_Diag_Base::CBI_Calendar_Diag_Base() = default;
CBI_Calendar_Diag_Base::~CBI_Calendar_Diag_Base() = default;

_MEC_ERROR CBI_Calendar_Diag_Base::LoadCalendarsFromMe() { return CBI_Calendar_Base::LoadCalendarsFromMe(); }
_MEC_ERROR CBI_Calendar_Diag_Base::LoadCalendarFromMe(UINT index) { return CBI_Calendar_Base::LoadCalendarFromMe(index); }
_MEC_ERROR CBI_Calendar_Diag_Base::GetMeCalendarCount(unsigned short& total, unsigned short& used) {
  return CBI_Calendar_Base::GetMeCalendarCount(total, used);
}
_MEC_ERROR CBI_Calendar_Diag_Base::GetMeFirstCalendar(_MEC_CALENDAR* entry) {
  return CBI_Calendar_Base::GetMeFirstCalendar(entry);
}
_MEC_ERROR CBI_Calendar_Diag_Base::GetMeNextCalendar(_MEC_CALENDAR* entry) {
  return CBI_Calendar_Base::GetMeNextCalendar(entry);
}
_MEC_ERROR CBI_Calendar_Diag_Base::SaveCalendarToMe(_MEC_CALENDAR* entry) {
  return CBI_Calendar_Base::SaveCalendarToMe(entry);
}
_MEC_ERROR CBI_Calendar_Diag_Base::DeleteMeCalendar(UINT index) { return CBI_Calendar_Base::DeleteMeCalendar(index); }
_MEC_ERROR CBI_Calendar_Diag_Base::DeleteMeAllCalendar() { return CBI_Calendar_Base::DeleteMeAllCalendar(); }
