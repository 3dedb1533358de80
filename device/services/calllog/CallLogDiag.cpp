// CBI_CallLog_Diag_Base: an Android phone's call log, over the same record
// commands as the base class.
#include "device/services/calllog/CBI_CallLog.h"

// Each override forwards its arguments unchanged to the base method it replaces and returns that
// result. The CBI_CallLog_Base:: qualifier is essential: it turns off virtual dispatch, and
// without it each method would call itself without end. State and callback are the inherited ones,
// so a change to the base's phone side takes effect here too.
CBI_CallLog_Diag_Base::CBI_CallLog_Diag_Base() = default;
CBI_CallLog_Diag_Base::~CBI_CallLog_Diag_Base() = default;

_MEC_ERROR CBI_CallLog_Diag_Base::LoadCallLogFromMe() { return CBI_CallLog_Base::LoadCallLogFromMe(); }
int CBI_CallLog_Diag_Base::GetMeCallLogCount(_MEC_CALLLOG_TYPE type) {
  return CBI_CallLog_Base::GetMeCallLogCount(type);
}
_MEC_ERROR CBI_CallLog_Diag_Base::GetMeFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  return CBI_CallLog_Base::GetMeFirstCallLog(record);
}
_MEC_ERROR CBI_CallLog_Diag_Base::GetMeNextCallLog(_MEC_CALLLOG_RECORD* record) {
  return CBI_CallLog_Base::GetMeNextCallLog(record);
}
_MEC_ERROR CBI_CallLog_Diag_Base::DeleteMeCallLog(UINT index) { return CBI_CallLog_Base::DeleteMeCallLog(index); }
_MEC_ERROR CBI_CallLog_Diag_Base::DeleteAllMeCallLog(_MEC_CALLLOG_TYPE type) {
  return CBI_CallLog_Base::DeleteAllMeCallLog(type);
}
int CBI_CallLog_Diag_Base::GetMeCallDuration(_MEC_CALLLOG_TYPE type) {
  return CBI_CallLog_Base::GetMeCallDuration(type);
}
