// DialService's ordinals: the AT network object for the windows that load
// the library by name (device/types/DialServiceOrdinals.h).
#include <new>

#include "device/services/dialup/CBI_NetWork.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/types/DialServiceOrdinals.h"
#include "platform/core/module.h"

namespace {

// The handle is the object's own address, so it must come from NwCreateNetWorkAt and is invalid
// after NwDeleteNetWork.
CBI_NetWork_AT_Base* Object(HDIALNETWORK handle) { return reinterpret_cast<CBI_NetWork_AT_Base*>(handle); }

}  // namespace

VELMAR_EXPORT HDIALNETWORK NwCreateNetWorkAt() {
  // Without memory the caller gets a null handle, not an exception thrown across the library
  // boundary.
  return reinterpret_cast<HDIALNETWORK>(new (std::nothrow) CBI_NetWork_AT_Base);
}

VELMAR_EXPORT void NwDeleteNetWork(HDIALNETWORK handle) { delete Object(handle); }

VELMAR_EXPORT _MEC_ERROR NwInitNetWork(HDIALNETWORK handle, _TYPE_CFG_NETWORK* profile) {
  if (!handle || !profile) return MEC_ERROR_MISSING_ARGUMENT;
  // The profile is copied out whatever the code says: initNetWork fills it and still answers
  // MEC_ERROR_NOT_SUPPORTED, so a caller must not take that code to mean there is no profile.
  _MEC_ERROR rc = Object(handle)->initNetWork();
  *profile = Object(handle)->m_stNetWorkCfg;
  return rc;
}

VELMAR_EXPORT _MEC_ERROR NwInitAndGetIMSI(HDIALNETWORK handle, WCHAR* operatorCode, WCHAR* imsi) {
  if (!handle || !operatorCode || !imsi) return MEC_ERROR_MISSING_ARGUMENT;
  // The modem port would become the process's command channel in place of
  // the link the main program holds to the phone, and end that link.
  if (HasCurrentChannel()) return MEC_ERROR_BUSY;
  return Object(handle)->InitAndGetIMSI(operatorCode, imsi);
}

VELMAR_EXPORT _MEC_ERROR NwInitAndGetIMSIUntil(HDIALNETWORK handle, WCHAR* operatorCode, WCHAR* imsi,
                                               const std::atomic<bool>* stop, bool* linkEnded) {
  // Cleared before the checks, so the early returns also leave the caller a defined value.
  if (linkEnded) *linkEnded = false;
  if (!handle || !operatorCode || !imsi || !stop) return MEC_ERROR_MISSING_ARGUMENT;
  // Refused for the same reason as in NwInitAndGetIMSI: the modem port would displace the link in
  // use.
  if (HasCurrentChannel()) return MEC_ERROR_BUSY;
  const _MEC_ERROR rc = Object(handle)->InitAndGetIMSI(operatorCode, imsi, *stop);
  if (linkEnded) *linkEnded = Object(handle)->PhoneLinkEnded();
  return rc;
}

// Set the stop flag before calling this: only exchanges whose flag is already set are ended.
VELMAR_EXPORT void NwStopWaiting() { CBI_NetWork_AT_Base::StopWaiting(); }

// Callers find these functions by number, so an ordinal must keep its function and signature.
VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(DIAL_ORDINAL_CREATE_NETWORK_AT, NwCreateNetWorkAt),
                     VELMAR_ORDINAL(DIAL_ORDINAL_DELETE_NETWORK, NwDeleteNetWork),
                     VELMAR_ORDINAL(DIAL_ORDINAL_INIT_NETWORK, NwInitNetWork),
                     VELMAR_ORDINAL(DIAL_ORDINAL_INIT_AND_GET_IMSI, NwInitAndGetIMSI),
                     VELMAR_ORDINAL(DIAL_ORDINAL_INIT_AND_GET_IMSI_UNTIL, NwInitAndGetIMSIUntil),
                     VELMAR_ORDINAL(DIAL_ORDINAL_STOP_WAITING, NwStopWaiting));
