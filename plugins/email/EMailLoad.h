#pragma once
// EMailLoad: the load of the phone's e-mail accounts on a thread of its own
// (toolkit::LoadJob). It mirrors them through the device adapter and keeps
// the list it read; the end's handler (kMsgLoadFinished) takes the result and
// the list and fills the tree on the window's thread.
#include <mutex>
#include <vector>

#include "device/types/MecRecords.h"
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

}  // namespace email
