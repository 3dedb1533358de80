#pragma once
// PostService: the device object's e-mail object.
//
//   CBI_EMail_Base       the PC store's accounts and e-mails; every phone
//                        operation MEC_ERROR_NOT_SUPPORTED
//   CBI_EMail_Droid_Diag also the accounts and e-mails of an Android phone,
//                        mirrored into the PC store as location 1
//
// The public operations route through domain::Route (Route.h): the PC
// store to the Pc slots, the phone to the Me ones; any other location
// answers MEC_ERROR_NOT_SUPPORTED (counts 0), a null record
// MEC_ERROR_MISSING_ARGUMENT. A walk of
// e-mails lists those of the location that the last load of e-mails left
// there.
#include "device/services/domain/DomainStore.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "platform/jobrunner/BkRecords.h"

class CBI_EMail_Base {
 public:
  CBI_EMail_Base();
  CBI_EMail_Base(const CBI_EMail_Base&) = delete;
  CBI_EMail_Base& operator=(const CBI_EMail_Base&) = delete;

  // ---- public operations the device object calls

  _MEC_ERROR LoadAccounts(_MEC_LOCATION location);
  // The e-mails of one mailbox (0: of every mailbox).
  _MEC_ERROR LoadEMails(_MEC_LOCATION location, UINT mailboxId);
  int GetAccountCount(_MEC_LOCATION location);
  _MEC_ERROR GetFirstAccount(_MEC_EMAIL_ACCOUNT* account);
  _MEC_ERROR GetNextAccount(_MEC_EMAIL_ACCOUNT* account);
  int GetEMailCount(_MEC_LOCATION location, UINT mailboxId);
  _MEC_ERROR GetFirstEMail(_MEC_EMAIL_RECORD* record);
  _MEC_ERROR GetNextEMail(_MEC_EMAIL_RECORD* record);

  // ---- virtual operations, in slot order

  virtual _MEC_ERROR LoadAccountsFromPc();
  virtual _MEC_ERROR LoadAccountsFromMe();
  virtual _MEC_ERROR LoadEMailsFromPc(UINT mailboxId);
  virtual _MEC_ERROR LoadEMailsFromMe(UINT mailboxId);
  virtual int GetPcAccountCount();
  virtual int GetMeAccountCount();
  virtual _MEC_ERROR GetPcFirstAccount(_MEC_EMAIL_ACCOUNT* account);
  virtual _MEC_ERROR GetMeFirstAccount(_MEC_EMAIL_ACCOUNT* account);
  virtual _MEC_ERROR GetPcNextAccount(_MEC_EMAIL_ACCOUNT* account);
  virtual _MEC_ERROR GetMeNextAccount(_MEC_EMAIL_ACCOUNT* account);
  virtual int GetPcEMailCount(UINT mailboxId);
  virtual int GetMeEMailCount(UINT mailboxId);
  virtual _MEC_ERROR GetPcFirstEMail(_MEC_EMAIL_RECORD* record);
  virtual _MEC_ERROR GetMeFirstEMail(_MEC_EMAIL_RECORD* record);
  virtual _MEC_ERROR GetPcNextEMail(_MEC_EMAIL_RECORD* record);
  virtual _MEC_ERROR GetMeNextEMail(_MEC_EMAIL_RECORD* record);
  // One e-mail command to the phone and its reply.
  virtual _MEC_ERROR SendEMailCmdToBack(_BK_CMD_T* cmd, _BK_RES_T* reply, int timeoutMs);

  // The device object deletes its e-mail object through this class.
  virtual ~CBI_EMail_Base();

 protected:
  domain::DomainStore m_store{MEC_MODULE_EMAIL};
};

// The phone side (EMailDroid.cpp): the odd slots 1 to 15 and 16, and three
// reads of its own.
class CBI_EMail_Droid_Diag : public CBI_EMail_Base {
 public:
  CBI_EMail_Droid_Diag();
  ~CBI_EMail_Droid_Diag() override;

  _MEC_ERROR LoadAccountsFromMe() override;
  _MEC_ERROR LoadEMailsFromMe(UINT mailboxId) override;
  int GetMeAccountCount() override;
  _MEC_ERROR GetMeFirstAccount(_MEC_EMAIL_ACCOUNT* account) override;
  _MEC_ERROR GetMeNextAccount(_MEC_EMAIL_ACCOUNT* account) override;
  int GetMeEMailCount(UINT mailboxId) override;
  _MEC_ERROR GetMeFirstEMail(_MEC_EMAIL_RECORD* record) override;
  _MEC_ERROR GetMeNextEMail(_MEC_EMAIL_RECORD* record) override;
  _MEC_ERROR SendEMailCmdToBack(_BK_CMD_T* cmd, _BK_RES_T* reply, int timeoutMs) override;

  // ---- new slots: the phone's accounts, one account's mailboxes, one
  // mailbox's e-mails, read into the mirror
  virtual _MEC_ERROR ReadAccountInfoFromMe();  // 17
  virtual _MEC_ERROR ReadMailBoxInfoFromMe(UINT accountId);
  virtual _MEC_ERROR ReadMailInfoFromMe(UINT mailboxId);
};
