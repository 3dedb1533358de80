#pragma once
// CalendarLoad: the load of the phone's calendar on a thread of its own. It
// has the device layer copy the phone's entries into its mirror, reads the
// mirror, sends paced progress texts to the window that waits, and reports
// its end to the window's thread: it closes the wait window and posts
// kMsgLoadFinished, whose handler takes the result (TakeResult) and shows
// it. The thread touches no list, tree or view of the window. The job owns
// its thread: Stop waits for it (taking the messages the load sends
// meanwhile), and so does the job's end.
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/toolkit/OwnWindows.h"
#include "ui/toolkit/ProgressPace.h"

namespace calendar {

using toolkit::FindOwnWindow;

struct LoadTexts {
  CString waitTitle;  // START_LOGO_WIN_STR: the window that waits
  CString caption;    // UI_PUBLIC_SYN_MEDATA: shown while the phone is read
};

struct LoadResult {
  _MEC_ERROR load = MEC_ERROR_SUCCESS;  // what MEC_LoadCalendars answered
  std::vector<_MEC_CALENDAR> entries;   // the phone's mirror after it
};

// "(index/total)", the count a progress text shows.
CString ProgressCount(int index, int total);

class CalendarLoad {
 public:
  CalendarLoad() = default;
  ~CalendarLoad() { Stop(); }
  CalendarLoad(const CalendarLoad&) = delete;
  CalendarLoad& operator=(const CalendarLoad&) = delete;

  // Starts a load; one before it is waited for first. `window` is posted
  // kMsgLoadFinished at the end. `report`: progress texts go to the wait
  // window; `waitComing`: the host's wait window is about to open, and the
  // end closes it even when the load ends before it is there; `waitWindow`:
  // the window that waits, when the starter has it.
  void Start(HWND window, const LoadTexts& texts, bool report, bool waitComing, HWND waitWindow);
  // Asks the running load to end at its next entry (the user's Cancel): the
  // phone's mirror stays as it was, and the end is reported as usual.
  void Cancel() { m_cancel = true; }
  // Whether the last load was ended by Cancel (until the next Start).
  bool WasCancelled() const { return m_cancel.load(); }
  // Waits for a running load; its result stays to be taken.
  void Stop();
  bool Running() const { return m_running.load(); }
  // The end of the last load, once.
  std::optional<LoadResult> TakeResult();

 private:
  void Run(HWND window, bool waitComing, HWND waitWindow);
  void OnProgress(int location, int index, int total);

  std::thread m_thread;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_cancel{false};
  std::mutex m_resultLock;
  std::optional<LoadResult> m_result;
  LoadTexts m_texts;
  bool m_report = false;
  HWND m_waitTarget = nullptr;
  toolkit::ProgressPace m_pace;
};

}  // namespace calendar
