// The e-mail object's routing and its PC-store side.
#include "device/services/email/CBI_EMail.h"

CBI_EMail_Base::CBI_EMail_Base() = default;
CBI_EMail_Base::~CBI_EMail_Base() = default;

// ---- routing

_MEC_ERROR CBI_EMail_Base::LoadAccounts(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return LoadAccountsFromPc();
    case MEC_LOCATION_PHONE: return LoadAccountsFromMe();
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_EMail_Base::LoadEMails(_MEC_LOCATION location, UINT mailboxId) {
  switch (location) {
    case MEC_LOCATION_PC: return LoadEMailsFromPc(mailboxId);
    case MEC_LOCATION_PHONE: return LoadEMailsFromMe(mailboxId);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

int CBI_EMail_Base::GetAccountCount(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return GetPcAccountCount();
    case MEC_LOCATION_PHONE: return GetMeAccountCount();
    default: return 0;
  }
}

_MEC_ERROR CBI_EMail_Base::GetFirstAccount(_MEC_EMAIL_ACCOUNT* account) {
  if (!account) return MEC_ERROR_MISSING_ARGUMENT;
  switch (account->eLocation) {
    case MEC_LOCATION_PC: return GetPcFirstAccount(account);
    case MEC_LOCATION_PHONE: return GetMeFirstAccount(account);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_EMail_Base::GetNextAccount(_MEC_EMAIL_ACCOUNT* account) {
  if (!account) return MEC_ERROR_MISSING_ARGUMENT;
  switch (account->eLocation) {
    case MEC_LOCATION_PC: return GetPcNextAccount(account);
    case MEC_LOCATION_PHONE: return GetMeNextAccount(account);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

int CBI_EMail_Base::GetEMailCount(_MEC_LOCATION location, UINT mailboxId) {
  switch (location) {
    case MEC_LOCATION_PC: return GetPcEMailCount(mailboxId);
    case MEC_LOCATION_PHONE: return GetMeEMailCount(mailboxId);
    default: return 0;
  }
}

_MEC_ERROR CBI_EMail_Base::GetFirstEMail(_MEC_EMAIL_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  switch (record->eLocation) {
    case MEC_LOCATION_PC: return GetPcFirstEMail(record);
    case MEC_LOCATION_PHONE: return GetMeFirstEMail(record);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_EMail_Base::GetNextEMail(_MEC_EMAIL_RECORD* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  switch (record->eLocation) {
    case MEC_LOCATION_PC: return GetPcNextEMail(record);
    case MEC_LOCATION_PHONE: return GetMeNextEMail(record);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

// ---- the PC store

_MEC_ERROR CBI_EMail_Base::LoadAccountsFromPc() { return MEC_ERROR_SUCCESS; }
_MEC_ERROR CBI_EMail_Base::LoadEMailsFromPc(UINT) { return MEC_ERROR_SUCCESS; }

int CBI_EMail_Base::GetPcAccountCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetAccountCount(MEC_LOCATION_PC); }, -1);
}

_MEC_ERROR CBI_EMail_Base::GetPcFirstAccount(_MEC_EMAIL_ACCOUNT* account) {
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
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstEMail(record); });
}

_MEC_ERROR CBI_EMail_Base::GetPcNextEMail(_MEC_EMAIL_RECORD* record) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextEMail(record); });
}

// ---- the phone: not offered by this class

_MEC_ERROR CBI_EMail_Base::LoadAccountsFromMe() { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Base::LoadEMailsFromMe(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
int CBI_EMail_Base::GetMeAccountCount() { return 0; }
_MEC_ERROR CBI_EMail_Base::GetMeFirstAccount(_MEC_EMAIL_ACCOUNT*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Base::GetMeNextAccount(_MEC_EMAIL_ACCOUNT*) { return MEC_ERROR_NOT_SUPPORTED; }
int CBI_EMail_Base::GetMeEMailCount(UINT) { return 0; }
_MEC_ERROR CBI_EMail_Base::GetMeFirstEMail(_MEC_EMAIL_RECORD*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Base::GetMeNextEMail(_MEC_EMAIL_RECORD*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Base::SendEMailCmdToBack(_BK_CMD_T*, _BK_RES_T*, int) { return MEC_ERROR_NOT_SUPPORTED; }
