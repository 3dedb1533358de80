#include "plugins/calendar/CalendarLoad.h"

#include "plugins/calendar/CalendarDevice.h"
#include "plugins/calendar/CalendarIds.h"

namespace calendar {

CalendarLoad::CalendarLoad() = default;

void CalendarLoad::Start(bool report, bool waitComing, HWND waitWindow) {
  // The running load reads m_report: it ends before the next one is set up.
  Stop();
  m_report = report;
  {
    std::lock_guard lock(m_detailLock);
    m_detail.reset();
  }
  LoadJob::Start(waitComing, waitWindow);
}

std::optional<LoadResult> CalendarLoad::TakeLoad() {
  TakeResult();
  std::lock_guard lock(m_detailLock);
  std::optional<LoadResult> result = std::move(m_detail);
  m_detail.reset();
  return result;
}

bool CalendarLoad::Read() {
  LoadResult result;
  result.load = Device().LoadPhone([this](int location, int index, int total) {
    if (!m_report) return !Stopping();
    return Progress(location == kLocationPhone ? toolkit::LoadStore::Phone : toolkit::LoadStore::Other, index, total);
  });
  // Whatever the load answered, the mirror holds what the phone gave.
  result.entries = Device().ReadEntries(static_cast<_MEC_LOCATION>(MEC_LOCATION_PHONE));
  const bool read = result.load == MEC_ERROR_SUCCESS;
  std::lock_guard lock(m_detailLock);
  m_detail = std::move(result);
  return read;
}

CString CalendarLoad::CountText(int index, int total) const {
  CString count;
  count.Format(u"(%d/%d)", index, total);
  return count;
}

}  // namespace calendar
