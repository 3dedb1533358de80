#pragma once
// HistoryService: the device object's call-log object.
//
//   CBI_CallLog_Base       the PC store's call log, and the phone's over its
//                          record commands, mirrored into the PC store as
//                          location 1 (CallLogPhone.cpp)
//   CBI_CallLog_Diag_Base  the same for an Android phone
//
// The public operations route through domain::Route (Route.h): the PC
// store to the Pc slots, the phone to the Me ones; any other location
// answers MEC_ERROR_NOT_SUPPORTED (counts and durations 0), a null record
// MEC_ERROR_MISSING_ARGUMENT. Counts and durations take the kind of call
// (_MEC_CALLLOG_TYPE, MEC_CALLLOG_ALL every kind); a walk lists the kind the
// record's Type names.
#include "device/services/domain/DomainStore.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

class CBI_CallLog_Base {
 public:
  CBI_CallLog_Base();
  CBI_CallLog_Base(const CBI_CallLog_Base&) = delete;
  CBI_CallLog_Base& operator=(const CBI_CallLog_Base&) = delete;

  // ---- public operations the device object calls

  _MEC_ERROR LoadCallLog(_MEC_LOCATION location);
  int GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);
  _MEC_ERROR GetFirstCallLog(_MEC_CALLLOG_RECORD* record);
  _MEC_ERROR GetNextCallLog(_MEC_CALLLOG_RECORD* record);
  _MEC_ERROR DeleteCallLog(UINT index, _MEC_LOCATION location);
  _MEC_ERROR DeleteAllCallLog(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);
  // The seconds of the kind's calls.
  int GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);

  // ---- virtual operations, in slot order

  virtual _MEC_ERROR LoadCallLogFromPc();
  virtual _MEC_ERROR LoadCallLogFromMe();
  virtual int GetPcCallLogCount(_MEC_CALLLOG_TYPE type);
  virtual int GetMeCallLogCount(_MEC_CALLLOG_TYPE type);
  virtual _MEC_ERROR GetPcFirstCallLog(_MEC_CALLLOG_RECORD* record);
  virtual _MEC_ERROR GetMeFirstCallLog(_MEC_CALLLOG_RECORD* record);
  virtual _MEC_ERROR GetPcNextCallLog(_MEC_CALLLOG_RECORD* record);
  virtual _MEC_ERROR GetMeNextCallLog(_MEC_CALLLOG_RECORD* record);
  virtual _MEC_ERROR DeletePcCallLog(UINT index);
  virtual _MEC_ERROR DeleteMeCallLog(UINT index);
  virtual _MEC_ERROR DeleteAllPcCallLog(_MEC_CALLLOG_TYPE type);
  virtual _MEC_ERROR DeleteAllMeCallLog(_MEC_CALLLOG_TYPE type);
  virtual int GetPcCallDuration(_MEC_CALLLOG_TYPE type);
  virtual int GetMeCallDuration(_MEC_CALLLOG_TYPE type);

  // The device object deletes its call-log object through this class.
  virtual ~CBI_CallLog_Base();

  // Written by the device object; once per entry of a load.
  MEC_DOWNLOADING_CALLBACK m_pfnCallLogDownLoading = nullptr;

 protected:
  domain::DomainStore m_store{MEC_MODULE_CALLLOG};
};

// An Android phone (CallLogDiag.cpp): the odd slots 1 to 13.
class CBI_CallLog_Diag_Base : public CBI_CallLog_Base {
 public:
  CBI_CallLog_Diag_Base();
  ~CBI_CallLog_Diag_Base() override;

  _MEC_ERROR LoadCallLogFromMe() override;
  int GetMeCallLogCount(_MEC_CALLLOG_TYPE type) override;
  _MEC_ERROR GetMeFirstCallLog(_MEC_CALLLOG_RECORD* record) override;
  _MEC_ERROR GetMeNextCallLog(_MEC_CALLLOG_RECORD* record) override;
  _MEC_ERROR DeleteMeCallLog(UINT index) override;
  _MEC_ERROR DeleteAllMeCallLog(_MEC_CALLLOG_TYPE type) override;
  int GetMeCallDuration(_MEC_CALLLOG_TYPE type) override;
};
