#include "plugins/email/EMailLoad.h"

#include "plugins/email/EMailDevice.h"
#include "plugins/email/EMailIds.h"

namespace email {

EMailLoad::EMailLoad() : LoadJob(kMsgLoadFinished) {}

bool EMailLoad::Read() {
  if (Device().LoadAccounts(MEC_LOCATION_PHONE) != MEC_ERROR_SUCCESS || Stopping()) return false;
  std::vector<_MEC_EMAIL_ACCOUNT> read = Device().ReadAccounts(MEC_LOCATION_PHONE);
  std::lock_guard lock(m_lock);
  m_accounts = std::move(read);
  return true;
}

std::vector<_MEC_EMAIL_ACCOUNT> EMailLoad::TakeAccounts() {
  std::lock_guard lock(m_lock);
  return std::move(m_accounts);
}

}  // namespace email
