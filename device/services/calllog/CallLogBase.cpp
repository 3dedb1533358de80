// The call-log object's routing and its PC-store side.
#include "device/services/calllog/CBI_CallLog.h"
#include "device/services/domain/Route.h"

// Sends each public call-log operation to a PC or a phone slot, and implements the PC slots over
// m_store. Loads, counts, durations and deletes take the location as an argument, while the two
// walk calls read it from the record. The phone slots share the same m_store, so the location is
// what separates PC calls from mirrored ones.
CBI_CallLog_Base::CBI_CallLog_Base() = default;
CBI_CallLog_Base::~CBI_CallLog_Base() = default;

// ---- routing: the PC store and the phone (domain::Route)

using C = CBI_CallLog_Base;
using domain::Route;
using domain::RouteRecord;
using domain::Slots;

_MEC_ERROR CBI_CallLog_Base::LoadCallLog(_MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::LoadCallLogFromPc, &C::LoadCallLogFromMe});
}
int CBI_CallLog_Base::GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::GetPcCallLogCount, &C::GetMeCallLogCount}, type);
}
// The record both selects the slot and steers the walk, so its location and Type must be set
// before the first call and kept for GetNextCallLog.
_MEC_ERROR CBI_CallLog_Base::GetFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  return RouteRecord(*this, record, Slots{&C::GetPcFirstCallLog, &C::GetMeFirstCallLog}, record);
}
_MEC_ERROR CBI_CallLog_Base::GetNextCallLog(_MEC_CALLLOG_RECORD* record) {
  return RouteRecord(*this, record, Slots{&C::GetPcNextCallLog, &C::GetMeNextCallLog}, record);
}
_MEC_ERROR CBI_CallLog_Base::DeleteCallLog(UINT index, _MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::DeletePcCallLog, &C::DeleteMeCallLog}, index);
}
_MEC_ERROR CBI_CallLog_Base::DeleteAllCallLog(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::DeleteAllPcCallLog, &C::DeleteAllMeCallLog}, type);
}
int CBI_CallLog_Base::GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::GetPcCallDuration, &C::GetMeCallDuration}, type);
}

// ---- the PC store

_MEC_ERROR CBI_CallLog_Base::LoadCallLogFromPc() { return MEC_ERROR_SUCCESS; }

int CBI_CallLog_Base::GetPcCallLogCount(_MEC_CALLLOG_TYPE type) {
  // The callback yields a number and not an error code, so -1 is handed to Run beside it; a real
  // count is never negative, so callers should test for less than zero.
  return m_store.Run([&](CBI_DBOP& db) { return db.GetCallLogCount(type, MEC_LOCATION_PC); }, -1);
}

// No location is named here: the database sees only the record, exactly as in GetMeFirstCallLog.
_MEC_ERROR CBI_CallLog_Base::GetPcFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstCallLog(record); });
}

_MEC_ERROR CBI_CallLog_Base::GetPcNextCallLog(_MEC_CALLLOG_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextCallLog(record); });
}

_MEC_ERROR CBI_CallLog_Base::DeletePcCallLog(UINT index) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteCallLog(index, MEC_LOCATION_PC); });
}

// `type` narrows the delete to one kind of call, and MEC_CALLLOG_ALL takes them all; mirrored rows
// are not touched.
_MEC_ERROR CBI_CallLog_Base::DeleteAllPcCallLog(_MEC_CALLLOG_TYPE type) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteAllCallLog(type, MEC_LOCATION_PC); });
}

int CBI_CallLog_Base::GetPcCallDuration(_MEC_CALLLOG_TYPE type) {
  // Unlike the count, this passes 0 beside the callback, so a result of 0 need not mean that calls
  // were found.
  return m_store.Run([&](CBI_DBOP& db) { return db.GetCallDuration(type, MEC_LOCATION_PC); }, 0);
}
