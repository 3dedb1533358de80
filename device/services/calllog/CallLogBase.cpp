// The call-log object's routing and its PC-store side.
#include "device/services/calllog/CBI_CallLog.h"

CBI_CallLog_Base::CBI_CallLog_Base() = default;
CBI_CallLog_Base::~CBI_CallLog_Base() = default;

// ---- routing

_MEC_ERROR CBI_CallLog_Base::LoadCallLog(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return LoadCallLogFromPc();
    case MEC_LOCATION_PHONE: return LoadCallLogFromMe();
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

int CBI_CallLog_Base::GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return GetPcCallLogCount(type);
    case MEC_LOCATION_PHONE: return GetMeCallLogCount(type);
    default: return 0;
  }
}

_MEC_ERROR CBI_CallLog_Base::GetFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  switch (record->eLocation) {
    case MEC_LOCATION_PC: return GetPcFirstCallLog(record);
    case MEC_LOCATION_PHONE: return GetMeFirstCallLog(record);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_CallLog_Base::GetNextCallLog(_MEC_CALLLOG_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  switch (record->eLocation) {
    case MEC_LOCATION_PC: return GetPcNextCallLog(record);
    case MEC_LOCATION_PHONE: return GetMeNextCallLog(record);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_CallLog_Base::DeleteCallLog(UINT index, _MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return DeletePcCallLog(index);
    case MEC_LOCATION_PHONE: return DeleteMeCallLog(index);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_CallLog_Base::DeleteAllCallLog(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return DeleteAllPcCallLog(type);
    case MEC_LOCATION_PHONE: return DeleteAllMeCallLog(type);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

int CBI_CallLog_Base::GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return GetPcCallDuration(type);
    case MEC_LOCATION_PHONE: return GetMeCallDuration(type);
    default: return 0;
  }
}

// ---- the PC store

_MEC_ERROR CBI_CallLog_Base::LoadCallLogFromPc() { return MEC_ERROR_SUCCESS; }

int CBI_CallLog_Base::GetPcCallLogCount(_MEC_CALLLOG_TYPE type) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetCallLogCount(type, MEC_LOCATION_PC); }, -1);
}

_MEC_ERROR CBI_CallLog_Base::GetPcFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstCallLog(record); });
}

_MEC_ERROR CBI_CallLog_Base::GetPcNextCallLog(_MEC_CALLLOG_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextCallLog(record); });
}

_MEC_ERROR CBI_CallLog_Base::DeletePcCallLog(UINT index) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteCallLog(index, MEC_LOCATION_PC); });
}

_MEC_ERROR CBI_CallLog_Base::DeleteAllPcCallLog(_MEC_CALLLOG_TYPE type) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteAllCallLog(type, MEC_LOCATION_PC); });
}

int CBI_CallLog_Base::GetPcCallDuration(_MEC_CALLLOG_TYPE type) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetCallDuration(type, MEC_LOCATION_PC); }, 0);
}
