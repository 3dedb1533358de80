/*
 * Runs two jobs, one reading the phone's account list and one exporting mails, whose slow work
 * runs with m_lock free; the lock is held just while a member is copied, stored or moved out.
 */
#include "plugins/email/EMailLoad.h"

#include "device/types/MecErrorText.h"
#include "plugins/email/EMailDevice.h"
#include "plugins/email/EMailIds.h"

namespace email {

EMailLoad::EMailLoad() = default;

bool EMailLoad::Read() {
  const _MEC_ERROR rc = Device().LoadAccounts(MEC_LOCATION_PHONE);
  if (rc != MEC_ERROR_SUCCESS) Fail(MecErrorReasonKey(rc));
  // A failed or stopped load leaves m_accounts as it was.
  if (rc != MEC_ERROR_SUCCESS || Stopping()) return false;
  std::vector<_MEC_EMAIL_ACCOUNT> read = Device().ReadAccounts(MEC_LOCATION_PHONE);
  std::lock_guard lock(m_lock);
  m_accounts = std::move(read);
  return true;
}

std::vector<_MEC_EMAIL_ACCOUNT> EMailLoad::TakeAccounts() {
  std::lock_guard lock(m_lock);
  // Moving empties the list, so a second call before another load returns no accounts.
  return std::move(m_accounts);
}

EMailExportJob::EMailExportJob() = default;

void EMailExportJob::SetAccounts(std::vector<_MEC_EMAIL_ACCOUNT> accounts) {
  std::lock_guard lock(m_lock);
  m_accounts = std::move(accounts);
}

bool EMailExportJob::Read() {
  std::vector<_MEC_EMAIL_ACCOUNT> accounts;
  {
    std::lock_guard lock(m_lock);
    // Copied, not moved: another run without SetAccounts exports the same list.
    accounts = m_accounts;
  }
  ExportResult result = ExportAccounts(accounts, [this](int index, int total) { return Progress(index, total); });
  // A stop from the progress (the user's cancel) is that, whatever else.
  if (result.stop == ExportResult::Stop::None && Stopping()) result.stop = ExportResult::Stop::Cancelled;
  const bool done = result.stop == ExportResult::Stop::None;
  std::lock_guard lock(m_lock);
  // Stored even when Read returns false, so the counts and error of a stopped export can be taken.
  m_result = std::move(result);
  return done;
}

ExportResult EMailExportJob::TakeExport() {
  std::lock_guard lock(m_lock);
  return std::move(m_result);
}

}  // namespace email
