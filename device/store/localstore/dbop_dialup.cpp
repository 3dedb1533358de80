// Dial-up connection records. Not built yet: every operation answers 5 (not supported),
// every count -1.
#include <cstdio>

#include "device/store/localstore/LocalStoreInternal.h"

int CBI_DBOP::GetDialRecordCount(_MEC_LOCATION location) { return -1; }
_MEC_ERROR CBI_DBOP::GetFirstDialRecord(_MEC_CALL_ENTRY* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextDialRecord(_MEC_CALL_ENTRY* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::ClearDialRecord(_MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteDialRecord(UINT index, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SaveDialRecord(_MEC_CALL_ENTRY* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::ListFirstDayRecord(_MEC_CALL_ENTRY* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::ListNextDayRecord(_MEC_CALL_ENTRY* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::ListFirstMonthRecord(_MEC_CALL_ENTRY* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::ListNextMonthRecord(_MEC_CALL_ENTRY* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::ListFirstWeekRecord(_MEC_CALL_ENTRY* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::ListNextWeekRecord(_MEC_CALL_ENTRY* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetDataConnectRecordsTotal(_MEC_CONNECT_TOTAL* total, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }

void CBI_DBOP::DateTimeToStr(const _MEC_DATE_TIME* time, char* out) {
  if (!time || !out) return;
  std::snprintf(out, 15, "%04d%02d%02d%02d%02d%02d", time->uYear % 10000, time->uMonth % 100, time->uDay % 100,
                time->uHour % 100, time->uMinute % 100, time->uSecond % 100);
}
