// CBI_Sms_Base: routing by location and the PC store's side.
#include <new>

#include "device/services/domain/Route.h"
#include "device/services/sms/CBI_Sms.h"
#include "device/services/sms/SmsLog.h"
#include "platform/core/sync.h"

// Allocation and opening can both fail without an exception: the object then still exists, with a
// null store pointer or with m_bDBOpen left at 0. EnsureDatabase picks up from either state later.
// No lock is taken, since no other thread can hold the object yet.
CBI_Sms_Base::CBI_Sms_Base() {
  m_pDBOP = new (std::nothrow) CBI_DBOP;
  // The mirror of the phone and the SIM cards stays as the last load left
  // it until a load of its location replaces it: a start that fails (after
  // a link loss) must not take the messages a broken load kept.
  if (m_pDBOP && m_pDBOP->OpenDB(MEC_MODULE_MESSAGES) == MEC_ERROR_SUCCESS) {
    m_bDBOpen = 1;
  } else {
    SMS_LOG(SMS_LOG_ERROR, "the message database did not open");
  }
}

// The store is closed whenever the store object exists, even if its database never opened.
// m_storeLock is not taken here, so threads that use this object must have finished before it is
// destroyed.
CBI_Sms_Base::~CBI_Sms_Base() {
  if (m_pDBOP) {
    m_pDBOP->CloseDB(MEC_MODULE_MESSAGES);
    m_bDBOpen = 0;
    delete m_pDBOP;
    m_pDBOP = nullptr;
  }
}

// Brings the store to a usable state step by step, and can be called again after any failure. The
// lock covers the checks as well as the work, so two threads cannot both create the store object
// or both open the database. Because the mutex is recursive, a caller that already holds it may
// call this too.
_MEC_ERROR CBI_Sms_Base::EnsureDatabase() {
  std::lock_guard<std::recursive_mutex> g(m_storeLock);
  // Only reached with a null pointer when the constructor's allocation failed.
  if (!m_pDBOP) m_pDBOP = new (std::nothrow) CBI_DBOP;
  if (!m_pDBOP) return MEC_ERROR_NOTHING_OBTAINED;
  if (!m_bDBOpen) {
    // Only an open that worked counts: a failed one is tried again next time.
    if (m_pDBOP->OpenDB(MEC_MODULE_MESSAGES) != MEC_ERROR_SUCCESS) {
      SMS_LOG(SMS_LOG_ERROR, "the message database did not open");
      return MEC_ERROR_DATABASE;
    }
    m_bDBOpen = 1;
  }
  return MEC_ERROR_SUCCESS;
}

// ---- routing: the PC store, the phone and the SIM cards, whose slots are
// given the location where they take one (domain::Route)

using C = CBI_Sms_Base;
using domain::Route;
using domain::RouteRecord;
using domain::Slots;

// Loads through the virtual slot for the location, so a derived class's override is the one that
// runs. The slots return only when the load is over, and their code is handed back unchanged.
_MEC_ERROR CBI_Sms_Base::LoadMessages(_MEC_LOCATION location) {
  // Checked before routing so that an unknown location returns at once, without the load-end
  // callback: no load was begun, so none is reported as ended.
  if (!domain::IsStore(location)) return MEC_ERROR_NOT_SUPPORTED;
  _MEC_ERROR rc = Route(*this, location, Slots{&C::LoadMessagesFromPc, &C::LoadMessagesFromMe, &C::LoadMessagesFromSim});
  // The argument is a fixed 0, whichever location failed, so a receiver cannot tell from it which
  // store the load was for. A successful load makes no call here.
  if (rc != MEC_ERROR_SUCCESS && m_pfnSmsLoadEnd) m_pfnSmsLoadEnd(static_cast<_MEC_LOCATION>(0));
  return rc;
}

int CBI_Sms_Base::GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                                  _MEC_LOCATION location, _MEC_MSG_NUM countKind) {
  // Counting takes a fourth slot because the SIM count methods have no location parameter: the
  // second card needs a method of its own, where other operations tell the cards apart by a
  // trailing location or by the record.
  return Route(*this, location,
               Slots{&C::GetPcMessageCount, &C::GetMeMessageCount, &C::GetSimMessageCount, &C::GetSim2MessageCount},
               boxType, boxId, type, status, countKind);
}

_MEC_ERROR CBI_Sms_Base::GetFirstMessage(_MEC_MSG_MESSAGE* m) {
  // The record is passed twice: first for its location, which picks the slot, then as the slot's
  // own argument. Slots are ordered PC, phone, SIM; the three methods have the same signature, so
  // a swapped pair would still compile and would send calls to the wrong store.
  return RouteRecord(*this, m, Slots{&C::GetPcFirstMessage, &C::GetMeFirstMessage, &C::GetSimFirstMessage}, m);
}
_MEC_ERROR CBI_Sms_Base::GetNextMessage(_MEC_MSG_MESSAGE* m) {
  return RouteRecord(*this, m, Slots{&C::GetPcNextMessage, &C::GetMeNextMessage, &C::GetSimNextMessage}, m);
}
_MEC_ERROR CBI_Sms_Base::GetFirstMessageBox(_MEC_MSG_BOX* b) {
  return RouteRecord(*this, b, Slots{&C::GetPcFirstMessageBox, &C::GetMeFirstMessageBox, &C::GetSimFirstMessageBox}, b);
}
_MEC_ERROR CBI_Sms_Base::GetNextMessageBox(_MEC_MSG_BOX* b) {
  return RouteRecord(*this, b, Slots{&C::GetPcNextMessageBox, &C::GetMeNextMessageBox, &C::GetSimNextMessageBox}, b);
}
_MEC_ERROR CBI_Sms_Base::SaveMessageBox(_MEC_MSG_BOX* b) {
  return RouteRecord(*this, b, Slots{&C::SavePcMessageBox, &C::SaveMeMessageBox, &C::SaveSimMessageBox}, b);
}
_MEC_ERROR CBI_Sms_Base::SetMessageBox(_MEC_MSG_BOX* b) {
  return RouteRecord(*this, b, Slots{&C::SetPcMessageBox, &C::SetMeMessageBox, &C::SetSimMessageBox}, b);
}
_MEC_ERROR CBI_Sms_Base::DeleteMessageBox(UINT boxId, _MEC_LOCATION location) {
  // The SIM slot has one parameter more than the other two, the location, which must stay last
  // because Route adds it after the arguments given here.
  return Route(*this, location, Slots{&C::DeletePcMessageBox, &C::DeleteMeMessageBox, &C::DeleteSimMessageBox}, boxId);
}
_MEC_ERROR CBI_Sms_Base::DeleteMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::DeletePcMessage, &C::DeleteMeMessage, &C::DeleteSimMessage}, type, boxId,
               index);
}
_MEC_ERROR CBI_Sms_Base::DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) {
  // The slots take the box and then the type, with the location last for a SIM, so the order
  // differs from this method's own parameters.
  return Route(*this, location, Slots{&C::DeleteAllPcMessages, &C::DeleteAllMeMessages, &C::DeleteAllSimMessages},
               boxId, type);
}
_MEC_ERROR CBI_Sms_Base::SendMessageS(_MEC_MSG_MESSAGE* m) {
  return RouteRecord(*this, m, Slots{&C::SendPcMessage, &C::SendMeMessage, &C::SendSimMessage}, m);
}
_MEC_ERROR CBI_Sms_Base::SetMessageStatus(UINT type, UINT boxId, UINT index, int readFlag, _MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::SetPcMessageStatus, &C::SetMeMessageStatus, &C::SetSimMessageStatus}, type,
               boxId, index, readFlag);
}
_MEC_ERROR CBI_Sms_Base::SaveMessage(_MEC_MSG_MESSAGE* m) {
  return RouteRecord(*this, m, Slots{&C::SaveMessageToPc, &C::SaveMessageToMe, &C::SaveMessageToSim}, m);
}
_MEC_ERROR CBI_Sms_Base::SetMessage(_MEC_MSG_MESSAGE* m) {
  return RouteRecord(*this, m, Slots{&C::SetMessageToPc, &C::SetMessageToMe, &C::SetMessageToSim}, m);
}

// Goes straight to the store without routing: a record whose location is the phone or a SIM is
// updated in the PC's copy only, and no phone or SIM slot is called.
_MEC_ERROR CBI_Sms_Base::SetMMSContent(_MEC_MSG_MESSAGE* m) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  std::lock_guard<std::recursive_mutex> g(m_storeLock);
  if (!m_pDBOP) return MEC_ERROR_NOT_SUPPORTED;
  return m_pDBOP->SetMessage(m);
}

_MEC_ERROR CBI_Sms_Base::GetMessagePhoneTime(_MEC_LOCATION location, _MEC_MSG_TYPE type, UINT index,
                                             _MEC_DATE_TIME* phoneTime) {
  if (!phoneTime) return MEC_ERROR_MISSING_ARGUMENT;
  return OnStore([&](CBI_DBOP& db) { return db.GetMessagePhoneTime(location, type, index, phoneTime); });
}

// ---- the PC store only

_MEC_ERROR CBI_Sms_Base::LoadMessagesFromPc() { return MEC_ERROR_NOT_SUPPORTED; }
// The refusals in this class are ordinary error codes, so on a plain base object LoadMessages also
// reports them through the load-end callback.
_MEC_ERROR CBI_Sms_Base::LoadMessagesFromSim(_MEC_LOCATION) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::LoadMessagesFromMe() { return MEC_ERROR_NOT_SUPPORTED; }

int CBI_Sms_Base::GetPcMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type,
                                    _MEC_MSG_STATUS status, _MEC_MSG_NUM countKind) {
  // The explicit 0 replaces OnStore's default, which would turn MEC_ERROR_NOT_SUPPORTED into an
  // int that a caller would read as a number of messages.
  return OnStore([&](CBI_DBOP& db) { return db.GetMessageCount(boxType, boxId, type, status, MEC_LOCATION_PC, countKind); },
                 0);
}
// Answers 0 and not an error code, because the result is used as a count.
int CBI_Sms_Base::GetSimMessageCount(_MEC_MSG_BOX_TYPE, UINT, _MEC_MSG_TYPE, _MEC_MSG_STATUS, _MEC_MSG_NUM) {
  return 0;
}
int CBI_Sms_Base::GetSim2MessageCount(_MEC_MSG_BOX_TYPE, UINT, _MEC_MSG_TYPE, _MEC_MSG_STATUS, _MEC_MSG_NUM) {
  return 0;
}
int CBI_Sms_Base::GetMeMessageCount(_MEC_MSG_BOX_TYPE, UINT, _MEC_MSG_TYPE, _MEC_MSG_STATUS, _MEC_MSG_NUM) {
  return 0;
}

_MEC_ERROR CBI_Sms_Base::GetPcFirstMessage(_MEC_MSG_MESSAGE* m) {
  // No location is passed beside the record, unlike in the count, delete and status calls, which
  // name MEC_LOCATION_PC themselves. Through the public call, RouteRecord has already turned away
  // a null record.
  return OnStore([&](CBI_DBOP& db) { return db.GetFirstMessage(m); });
}
_MEC_ERROR CBI_Sms_Base::GetSimFirstMessage(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::GetMeFirstMessage(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::GetPcNextMessage(_MEC_MSG_MESSAGE* m) {
  return OnStore([&](CBI_DBOP& db) { return db.GetNextMessage(m); });
}
_MEC_ERROR CBI_Sms_Base::GetSimNextMessage(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::GetMeNextMessage(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }

// The box id is ignored: type and index alone pick the message, whereas SetPcMessageStatus hands
// the box on as well.
_MEC_ERROR CBI_Sms_Base::DeletePcMessage(UINT type, UINT, UINT index) {
  return OnStore([&](CBI_DBOP& db) { return db.DeleteMessage(static_cast<_MEC_MSG_TYPE>(type), index, MEC_LOCATION_PC); });
}
_MEC_ERROR CBI_Sms_Base::DeleteSimMessage(UINT, UINT, UINT, _MEC_LOCATION) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::DeleteMeMessage(UINT, UINT, UINT) { return MEC_ERROR_NOT_SUPPORTED; }

// The message type is passed on: deleting a box's SMS leaves its MMS.
_MEC_ERROR CBI_Sms_Base::DeleteAllPcMessages(UINT boxId, _MEC_MSG_TYPE type) {
  return OnStore([&](CBI_DBOP& db) {
    // kNone stands for no particular box and selects the overload without a box id. With box 3
    // only that box's messages of the type go; with kNone the deletion is not limited to a box.
    return boxId == msgwire::kNone ? db.DeleteAllMessages(MEC_LOCATION_PC, type)
                                   : db.DeleteAllMessages(boxId, MEC_LOCATION_PC, type);
  });
}
_MEC_ERROR CBI_Sms_Base::DeleteAllSimMessages(UINT, _MEC_MSG_TYPE, _MEC_LOCATION) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::DeleteAllMeMessages(UINT, _MEC_MSG_TYPE) { return MEC_ERROR_NOT_SUPPORTED; }

// Even the PC slot refuses, since sending needs a phone and this class has no link to one.
_MEC_ERROR CBI_Sms_Base::SendPcMessage(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SendSimMessage(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SendMeMessage(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }

_MEC_ERROR CBI_Sms_Base::SetPcMessageStatus(UINT type, UINT boxId, UINT index, int readFlag) {
  return OnStore([&](CBI_DBOP& db) { return db.SetMessageStatus(static_cast<_MEC_MSG_TYPE>(type), boxId, index, readFlag, MEC_LOCATION_PC); });
}
_MEC_ERROR CBI_Sms_Base::SetSimMessageStatus(UINT, UINT, UINT, int, _MEC_LOCATION) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SetMeMessageStatus(UINT, UINT, UINT, int) { return MEC_ERROR_NOT_SUPPORTED; }

_MEC_ERROR CBI_Sms_Base::SaveMessageToPc(_MEC_MSG_MESSAGE* m) {
  return OnStore([&](CBI_DBOP& db) { return db.SaveMessage(m); });
}
_MEC_ERROR CBI_Sms_Base::SaveMessageToSim(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SaveMessageToMe(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }

_MEC_ERROR CBI_Sms_Base::SetMessageToPc(_MEC_MSG_MESSAGE* m) {
  return OnStore([&](CBI_DBOP& db) { return db.SetMessage(m); });
}
_MEC_ERROR CBI_Sms_Base::SetMessageToSim(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SetMessageToMe(_MEC_MSG_MESSAGE*) { return MEC_ERROR_NOT_SUPPORTED; }

_MEC_ERROR CBI_Sms_Base::GetPcFirstMessageBox(_MEC_MSG_BOX* b) {
  return OnStore([&](CBI_DBOP& db) { return db.GetFirstMessageBox(b); });
}
_MEC_ERROR CBI_Sms_Base::GetSimFirstMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::GetMeFirstMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::GetPcNextMessageBox(_MEC_MSG_BOX* b) {
  return OnStore([&](CBI_DBOP& db) { return db.GetNextMessageBox(b); });
}
_MEC_ERROR CBI_Sms_Base::GetSimNextMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::GetMeNextMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }

// Folders can be read from the PC store but not changed here: saving, setting and deleting a box
// are refused for the PC too.
_MEC_ERROR CBI_Sms_Base::SavePcMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SaveSimMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SaveMeMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SetPcMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SetSimMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::SetMeMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::DeletePcMessageBox(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::DeleteSimMessageBox(UINT, _MEC_LOCATION) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Base::DeleteMeMessageBox(UINT) { return MEC_ERROR_NOT_SUPPORTED; }

// Uses local time, not UTC, and leaves the record untouched on null. Milliseconds are dropped, so
// calls at 10:15:30.250 and 10:15:30.900 give the same stamp, 10:15:30.000; it cannot order two
// events within one second.
void CBI_Sms_Base::GetCurTime(_MEC_DATE_TIME* time) {
  if (!time) return;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  time->uYear = now.wYear;
  time->uMonth = now.wMonth;
  time->uDay = now.wDay;
  time->uHour = now.wHour;
  time->uMinute = now.wMinute;
  time->uSecond = now.wSecond;
  time->uMillisecond = 0;
}

// Reports success without touching the record, so success from this class does not mean that a
// body was fetched.
_MEC_ERROR CBI_Sms_Base::GetMMSContent(_MEC_MSG_MESSAGE*) { return MEC_ERROR_SUCCESS; }
// The notice is dropped and no arrival callback is called. Success, unlike MEC_ERROR_BUSY, gives
// the caller no cause to try again.
_MEC_ERROR CBI_Sms_Base::ProcessNewMessage(const void*) { return MEC_ERROR_SUCCESS; }
_MEC_ERROR CBI_Sms_Base::ProcessNewPhone(const void*) { return MEC_ERROR_SUCCESS; }
