#pragma once
// EMailLoad: the load of the phone's e-mail accounts on a thread of its own
// (toolkit::LoadJob). It mirrors them through the device adapter and keeps
// the list it read; its end, through the job's end delegate, takes the
// result and the list and fills the tree on the window's thread.
#include <mutex>
#include <vector>

#include "device/types/MecRecords.h"
#include "plugins/email/EMailExport.h"
#include "ui/toolkit/LoadJob.h"

namespace email {

class EMailLoad final : public toolkit::LoadJob {
 public:
  EMailLoad();
  ~EMailLoad() override { Stop(); }

  // The accounts the last successful load read, once.
  std::vector<_MEC_EMAIL_ACCOUNT> TakeAccounts();

 private:
  bool Read() override;

  std::mutex m_lock;
  std::vector<_MEC_EMAIL_ACCOUNT> m_accounts;
};

// The export of the checked accounts' mails on a thread of its own, so the
// window's thread stays free while the phone and the mail folders work;
// the progress window counts the mails of each mailbox and its Cancel ends
// the export at the next mail. Every mail saved before stays, whole.
class EMailExportJob final : public toolkit::LoadJob {
 public:
  EMailExportJob();
  ~EMailExportJob() override { Stop(); }

  // The accounts the next Start exports.
  void SetAccounts(std::vector<_MEC_EMAIL_ACCOUNT> accounts);
  // How the last export ended.
  ExportResult TakeExport();

 private:
  bool Read() override;

  std::mutex m_lock;
  std::vector<_MEC_EMAIL_ACCOUNT> m_accounts;
  ExportResult m_result;
};

}  // namespace email
