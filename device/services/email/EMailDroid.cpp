// The phone side of an Android phone's e-mail. Until the phone's e-mail
// commands exist every slot answers as the base class does: 5, counts 0.
#include "device/services/email/CBI_EMail.h"

CBI_EMail_Droid_Diag::CBI_EMail_Droid_Diag() = default;
CBI_EMail_Droid_Diag::~CBI_EMail_Droid_Diag() = default;

_MEC_ERROR CBI_EMail_Droid_Diag::LoadAccountsFromMe() { return CBI_EMail_Base::LoadAccountsFromMe(); }
_MEC_ERROR CBI_EMail_Droid_Diag::LoadEMailsFromMe(UINT mailboxId) { return CBI_EMail_Base::LoadEMailsFromMe(mailboxId); }
int CBI_EMail_Droid_Diag::GetMeAccountCount() { return CBI_EMail_Base::GetMeAccountCount(); }
_MEC_ERROR CBI_EMail_Droid_Diag::GetMeFirstAccount(_MEC_EMAIL_ACCOUNT* account) {
  return CBI_EMail_Base::GetMeFirstAccount(account);
}
_MEC_ERROR CBI_EMail_Droid_Diag::GetMeNextAccount(_MEC_EMAIL_ACCOUNT* account) {
  return CBI_EMail_Base::GetMeNextAccount(account);
}
int CBI_EMail_Droid_Diag::GetMeEMailCount(UINT mailboxId) { return CBI_EMail_Base::GetMeEMailCount(mailboxId); }
_MEC_ERROR CBI_EMail_Droid_Diag::GetMeFirstEMail(_MEC_EMAIL_RECORD* record) { return CBI_EMail_Base::GetMeFirstEMail(record); }
_MEC_ERROR CBI_EMail_Droid_Diag::GetMeNextEMail(_MEC_EMAIL_RECORD* record) { return CBI_EMail_Base::GetMeNextEMail(record); }
_MEC_ERROR CBI_EMail_Droid_Diag::SendEMailCmdToBack(_BK_CMD_T* cmd, _BK_RES_T* reply, int timeoutMs) {
  return CBI_EMail_Base::SendEMailCmdToBack(cmd, reply, timeoutMs);
}
_MEC_ERROR CBI_EMail_Droid_Diag::ReadAccountInfoFromMe() { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Droid_Diag::ReadMailBoxInfoFromMe(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_EMail_Droid_Diag::ReadMailInfoFromMe(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
