// The e-mail object's routing and its PC-store side.
#include "device/services/domain/Route.h"
#include "device/services/email/CBI_EMail.h"

CBI_EMail_Base::CBI_EMail_Base() = default;
CBI_EMail_Base::~CBI_EMail_Base() = default;

// ---- routing: the PC store and the phone (domain::Route)

using C = CBI_EMail_Base;
using domain::Route;
using domain::RouteRecord;
using domain::Slots;

// The slots are pointers to virtual members, so a call through them runs the override of the
// object's own class: on a CBI_EMail_Droid_Diag the phone location reaches its LoadAccountsFromMe,
// not the refusal below.
_MEC_ERROR CBI_EMail_Base::LoadAccounts(_MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::LoadAccountsFromPc, &C::LoadAccountsFromMe});
}
_MEC_ERROR CBI_EMail_Base::LoadEMails(_MEC_LOCATION location, UINT mailboxId) {
  return Route(*this, location, Slots{&C::LoadEMailsFromPc, &C::LoadEMailsFromMe}, mailboxId);
}
// Two answers mean no count: 0 for a location without a slot, -1 from a store slot that has no
// store object.
int CBI_EMail_Base::GetAccountCount(_MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::GetPcAccountCount, &C::GetMeAccountCount});
}
// The record goes in twice: first for the null check and its location, then as the slot's own
// argument.
_MEC_ERROR CBI_EMail_Base::GetFirstAccount(_MEC_EMAIL_ACCOUNT* account) {
  return RouteRecord(*this, account, Slots{&C::GetPcFirstAccount, &C::GetMeFirstAccount}, account);
}
// Each step reads the location from the record again, so the caller must have it set to the store
// being walked before every call.
_MEC_ERROR CBI_EMail_Base::GetNextAccount(_MEC_EMAIL_ACCOUNT* account) {
  return RouteRecord(*this, account, Slots{&C::GetPcNextAccount, &C::GetMeNextAccount}, account);
}
int CBI_EMail_Base::GetEMailCount(_MEC_LOCATION location, UINT mailboxId) {
  return Route(*this, location, Slots{&C::GetPcEMailCount, &C::GetMeEMailCount}, mailboxId);
}
_MEC_ERROR CBI_EMail_Base::GetFirstEMail(_MEC_EMAIL_RECORD* record) {
  return RouteRecord(*this, record, Slots{&C::GetPcFirstEMail, &C::GetMeFirstEMail}, record);
}
_MEC_ERROR CBI_EMail_Base::GetNextEMail(_MEC_EMAIL_RECORD* record) {
  return RouteRecord(*this, record, Slots{&C::GetPcNextEMail, &C::GetMeNextEMail}, record);
}

// ---- the PC store

_MEC_ERROR CBI_EMail_Base::LoadAccountsFromPc() { return MEC_ERROR_SUCCESS; }
// Nothing to fetch: the count and walk slots below read the PC rows straight from the store.
_MEC_ERROR CBI_EMail_Base::LoadEMailsFromPc(UINT) { return MEC_ERROR_SUCCESS; }

int CBI_EMail_Base::GetPcAccountCount() {
  // Without the explicit -1, Run would answer MEC_ERROR_DATABASE cast to int, an error code where
  // a count belongs.
  return m_store.Run([](CBI_DBOP& db) { return db.GetAccountCount(MEC_LOCATION_PC); }, -1);
}

_MEC_ERROR CBI_EMail_Base::GetPcFirstAccount(_MEC_EMAIL_ACCOUNT* account) {
  // The lock is held for this one call, not for the whole walk, so another thread's store calls
  // can come between two steps.
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstAccount(account); });
}

_MEC_ERROR CBI_EMail_Base::GetPcNextAccount(_MEC_EMAIL_ACCOUNT* account) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextAccount(account); });
}

int CBI_EMail_Base::GetPcEMailCount(UINT mailboxId) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetEMailCount(MEC_LOCATION_PC, static_cast<int>(mailboxId)); },
                     -1);
}

_MEC_ERROR CBI_EMail_Base::GetPcFirstEMail(_MEC_EMAIL_RECORD* record) {
  // No null check here: RouteRecord has already turned a null record away before it picks this
  // slot.
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstEMail(record); });
}

_MEC_ERROR CBI_EMail_Base::GetPcNextEMail(_MEC_EMAIL_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextEMail(record); });
}

// ---- the phone: not offered by this class

_MEC_ERROR CBI_EMail_Base::LoadAccountsFromMe() { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Base::LoadEMailsFromMe(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
// The same 0 that Route gives for a location it does not serve.
int CBI_EMail_Base::GetMeAccountCount() { return 0; }
_MEC_ERROR CBI_EMail_Base::GetMeFirstAccount(_MEC_EMAIL_ACCOUNT*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Base::GetMeNextAccount(_MEC_EMAIL_ACCOUNT*) { return MEC_ERROR_NOT_SUPPORTED; }
int CBI_EMail_Base::GetMeEMailCount(UINT) { return 0; }
_MEC_ERROR CBI_EMail_Base::GetMeFirstEMail(_MEC_EMAIL_RECORD*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Base::GetMeNextEMail(_MEC_EMAIL_RECORD*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Base::SendEMailCmdToBack(_BK_CMD_T*, _BK_RES_T*, int) { return MEC_ERROR_NOT_SUPPORTED; }
