#pragma once
// CalendarLoad: the load of the phone's calendar on the toolkit's job base
// (toolkit::LoadJob). It has the device layer copy the phone's entries into
// its mirror and reads the mirror; its end, through the job's end delegate
// on the window's thread, takes the result (TakeLoad) and shows it. The thread touches no list,
// tree or view of the window. Its progress texts count the entries from 0,
// as the calendar always has.
#include <mutex>
#include <optional>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "ui/toolkit/LoadJob.h"

namespace calendar {


struct LoadResult {
  _MEC_ERROR load = MEC_ERROR_SUCCESS;  // what MEC_LoadCalendars answered
  std::vector<_MEC_CALENDAR> entries;   // the phone's mirror after it
};

class CalendarLoad final : public toolkit::LoadJob {
 public:
  CalendarLoad();
  ~CalendarLoad() override { Stop(); }

  // Starts a load (one before it is stopped first). `report`: progress
  // texts go to the wait window; `waitComing` and `waitWindow` as the base
  // takes them.
  void Start(bool report, bool waitComing, HWND waitWindow);
  // What the last load answered and the mirror after it, once; a stopped
  // load keeps its result too.
  std::optional<LoadResult> TakeLoad();

 private:
  bool Read() override;
  CString CountText(int index, int total) const override;

  bool m_report = false;
  std::mutex m_detailLock;
  std::optional<LoadResult> m_detail;
};

}  // namespace calendar
