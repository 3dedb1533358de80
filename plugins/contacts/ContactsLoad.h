#pragma once
// The contacts window's load of the phone side: the phone's groups and
// contacts, the SIM's and (with two SIMs) the second SIM's contacts are
// loaded into the device layer on a thread the job owns. Progress texts go
// to the wait window, paced; at the end the job keeps its result, marks the
// window idle, closes the wait window (also one that opened after the end)
// and posts kMsgLoadFinished to the window, which takes the result on its
// own thread. The thread touches no control and no cache.
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "device/types/MecRecords.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/ProgressPace.h"

namespace contacts {

inline constexpr UINT kMsgLoadFinished = 0x8000 + 1;  // WM_APP + 1

// The texts of a load, as the window last applied them.
struct LoadTexts {
  CString waitTitle, phoneLabel, simLabel, sim2Label;
};

struct LoadResult {
  bool complete = false;  // groups and phone contacts were read
  _MEC_SIM_TYPE sim{};
  _MEC_SIM_TYPE sim2{};
};

class LoadJob {
 public:
  ~LoadJob() { Stop(); }
  // Starts a load for `window` (a load before it is stopped first). `idle`
  // is the window's idle flag, set to 1 when the load has ended. A wait
  // window the host is about to open (`waitComing`) is waited for a while
  // so that a quick load still closes it.
  void Start(HWND window, const LoadTexts& texts, bool twoSims, std::atomic<int>* idle, bool waitComing);
  // The user's Cancel: asks the load to end at its next record without
  // waiting; its end is reported as usual, as a load that did not finish.
  void Cancel() {
    m_userCancel = true;
    m_cancel = true;
  }
  // Whether the last load was ended by Cancel (until the next Start).
  bool WasCancelled() const { return m_userCancel.load(); }
  // Asks the load to stop at its next record and waits for its thread.
  void Stop();
  bool Running() const { return m_running.load(); }
  // The result of the load that ended, once.
  std::optional<LoadResult> TakeResult();

 private:
  void Run(HWND window, bool twoSims, std::atomic<int>* idle, bool waitComing);
  bool OnProgress(int location, int index, int total);
  std::thread m_thread;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_userCancel{false};
  LoadTexts m_texts;
  toolkit::ProgressPace m_pace;
  int m_paceLocation = -1;
  std::mutex m_resultLock;
  std::optional<LoadResult> m_result;
};

// Windows of this process by title.
HWND FindOwnWindow(const CString& title);

}  // namespace contacts
