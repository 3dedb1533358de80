// E-mail accounts, mailboxes and e-mails. Not built yet: every operation answers 5 (not supported),
// every count -1.
#include "device/store/localstore/LocalStoreInternal.h"

int CBI_DBOP::GetAccountCount(_MEC_LOCATION location) { return -1; }
int CBI_DBOP::GetEMailCount(_MEC_LOCATION location, int mailboxKey) { return -1; }
_MEC_ERROR CBI_DBOP::GetFirstAccount(_MEC_EMAIL_ACCOUNT* account) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextAccount(_MEC_EMAIL_ACCOUNT* account) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetMailBoxId(int accountKey, int* mailBoxIds, int capacity) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetFirstEMail(_MEC_EMAIL_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextEMail(_MEC_EMAIL_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteAllAccounts(_MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteAllMailBox(_MEC_LOCATION location, int accountKey) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SaveAccountInfo(_MEC_LOCATION location, _MEC_EMAIL_ACCOUNT* account) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SaveEMailInfo(_MEC_LOCATION location, _MEC_EMAIL_RECORD* record) { return MEC_ERROR_NOT_SUPPORTED; }
