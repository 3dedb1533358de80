// Calendar entries. Not built yet: every operation answers 5 (not supported),
// every count -1.
#include "device/store/localstore/LocalStoreInternal.h"

_MEC_ERROR CBI_DBOP::GetCalendarCount(_MEC_LOCATION location, int& count) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextCalendar(_MEC_CALENDAR* entry) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SaveCalendarToDataBase(_MEC_CALENDAR* entry) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteCalendar(_MEC_LOCATION location, UINT index) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteALLCalendar(_MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
