#pragma once
// DialService's exports as a window that loads the library by name binds
// them (the dial-up profile plug-in, which may not include the library): the
// AT network object behind an opaque handle, by ordinal. The dial-up program
// links the library and uses its classes directly.
#include <atomic>

#include "device/types/DialProfile.h"
#include "device/types/MecTypes.h"
#include "platform/core/types.h"

// One network object of the AT kind; what it is stays the library's.
struct DialNetWorkObject;
using HDIALNETWORK = DialNetWorkObject*;

enum DialServiceOrdinal : unsigned {
  DIAL_ORDINAL_CREATE_NETWORK_AT = 1,        // NwCreateNetWorkAt
  DIAL_ORDINAL_DELETE_NETWORK = 2,           // NwDeleteNetWork
  DIAL_ORDINAL_INIT_NETWORK = 3,             // NwInitNetWork
  DIAL_ORDINAL_INIT_AND_GET_IMSI = 4,        // NwInitAndGetIMSI
  DIAL_ORDINAL_INIT_AND_GET_IMSI_UNTIL = 5,  // NwInitAndGetIMSIUntil
  DIAL_ORDINAL_STOP_WAITING = 6,             // NwStopWaiting
};

// A new AT network object with an empty profile; null when memory runs out.
using PFN_NwCreateNetWorkAt = HDIALNETWORK (*)();
// Deletes the object (null: nothing).
using PFN_NwDeleteNetWork = void (*)(HDIALNETWORK);
// Reads the profile in use ([STR_NETWORK_CFG_DEFAULT] of "NetWorkConfig.ini")
// into the object and copies it to `profile`. MEC_ERROR_MISSING_ARGUMENT for a
// null argument; otherwise what the object's read answers (the profile is
// copied in any case).
using PFN_NwInitNetWork = _MEC_ERROR (*)(HDIALNETWORK, _TYPE_CFG_NETWORK* profile);
// The SIM's operator code (the first five characters of its IMSI) and the
// whole IMSI, each into a buffer of 36 wide characters, read from the
// phone's modem. MEC_ERROR_BUSY, with nothing sent, while the process holds
// a link to the phone as its command channel (the modem would take its
// place); otherwise the object's answer (WM_DIAL_NO_SERVICE posted to the
// dial-up program on a failure).
using PFN_NwInitAndGetIMSI = _MEC_ERROR (*)(HDIALNETWORK, WCHAR* operatorCode, WCHAR* imsi);
// The same for a caller whose user may stop it: once `stop` is set (from
// any thread) nothing more is sent to the modem, and NwStopWaiting ends the
// wait for the answer still awaited; a read stopped so fails without
// WM_DIAL_NO_SERVICE. `linkEnded` (may be null) tells whether the phone's
// link ended under the read (the phone unplugged): a failure that is the
// phone's, not the modem's answer.
using PFN_NwInitAndGetIMSIUntil = _MEC_ERROR (*)(HDIALNETWORK, WCHAR* operatorCode, WCHAR* imsi,
                                                 const std::atomic<bool>* stop, bool* linkEnded);
// Ends the wait of every read whose stop flag is set (any thread).
using PFN_NwStopWaiting = void (*)();
