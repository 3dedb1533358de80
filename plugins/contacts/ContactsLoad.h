#pragma once
// ContactsLoad: the contacts window's load of the phone side on the
// toolkit's job base (toolkit::LoadJob): the phone's groups and contacts,
// the SIM's and (with two SIMs) the second SIM's contacts loaded into the
// device layer. Each store's progress is named by its label (the texts of
// toolkit::SetLoadTexts); at the end the job marks the window idle, and its
// end, through the job's end delegate, takes the result on the window's
// thread.
// The thread touches no control and no cache.
#include <atomic>
#include <mutex>
#include <optional>

#include "device/types/MecRecords.h"
#include "ui/toolkit/LoadJob.h"

namespace contacts {

struct LoadResult {
  bool complete = false;  // groups and phone contacts were read
  _MEC_SIM_TYPE sim{};
  _MEC_SIM_TYPE sim2{};
};

class ContactsLoad final : public toolkit::LoadJob {
 public:
  // `idle` is the window's idle flag, set to 1 when a load has ended.
  explicit ContactsLoad(std::atomic<int>& idle) : m_idle(idle) {}
  ~ContactsLoad() override { Stop(); }

  // Starts a load for `window` (one before it is stopped first); a wait
  // window the host is about to open (`waitComing`) is waited for a while so
  // that a quick load still closes it; `waitWindow`, when given, is the
  // wait window itself, found by no title.
  void Start(bool twoSims, bool waitComing, HWND waitWindow = nullptr);
  // The SIM descriptions and whether the load finished, once.
  std::optional<LoadResult> TakeLoad();

 private:
  bool Read() override;

  std::atomic<int>& m_idle;
  bool m_twoSims = false;
  std::mutex m_detailLock;
  LoadResult m_detail;
};

}  // namespace contacts
