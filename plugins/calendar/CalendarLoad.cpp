#include "plugins/calendar/CalendarLoad.h"

#include <chrono>

#include "platform/core/sync.h"
#include "platform/window/window.h"
#include "plugins/calendar/CalendarDevice.h"
#include "plugins/calendar/CalendarIds.h"

namespace calendar {

namespace {

// A wait window that does not take a progress text within this time is
// skipped for that text.
constexpr UINT kProgressTextTimeoutMs = 5000;
// The host opens its wait window right after the activation that started
// the load; a load that ends sooner waits this long for it to appear.
constexpr auto kWaitWindowGrace = std::chrono::seconds(10);

}  // namespace

CString ProgressCount(int index, int total) {
  CString count;
  count.Format(u"(%d/%d)", index, total);
  return count;
}

void CalendarLoad::Start(HWND window, const LoadTexts& texts, bool report, bool waitComing, HWND waitWindow) {
  Stop();
  {
    std::lock_guard lock(m_resultLock);
    m_result.reset();
  }
  m_cancel = false;
  m_texts = texts;
  m_report = report;
  m_waitTarget = waitWindow;
  m_pace.Reset();
  m_running = true;
  m_thread = std::thread([this, window, waitComing, waitWindow] { Run(window, waitComing, waitWindow); });
}

void CalendarLoad::Stop() {
  if (!m_thread.joinable()) return;
  m_stopping = true;
  // The load may be sending a progress text to a window of this thread:
  // such sends are taken while it runs on, so neither side waits for the
  // other.
  while (m_running) {
    MSG m;
    ::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  m_thread.join();
  m_stopping = false;
  m_waitTarget = nullptr;
}

std::optional<LoadResult> CalendarLoad::TakeResult() {
  std::lock_guard lock(m_resultLock);
  std::optional<LoadResult> result = std::move(m_result);
  m_result.reset();
  return result;
}

void CalendarLoad::Run(HWND window, bool waitComing, HWND waitWindow) {
  LoadResult result;
  result.load = Device().LoadPhone([this](int location, int index, int total) {
    OnProgress(location, index, total);
    return !m_stopping && !m_cancel;
  });
  // Whatever the load answered, the mirror holds what the phone gave.
  result.entries = Device().ReadEntries(static_cast<_MEC_LOCATION>(MEC_LOCATION_PHONE));
  {
    std::lock_guard lock(m_resultLock);
    m_result = std::move(result);
  }
  HWND wait = waitWindow;
  if (!wait) {
    wait = FindOwnWindow(m_texts.waitTitle);
    for (auto end = std::chrono::steady_clock::now() + kWaitWindowGrace;
         !wait && waitComing && !m_stopping && std::chrono::steady_clock::now() < end;
         wait = FindOwnWindow(m_texts.waitTitle)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (wait) ::PostMessageW(wait, WM_CLOSE, 0, 0);
  ::PostMessageW(window, kMsgLoadFinished, 0, 0);
  m_running = false;
}

// No pause per entry: the texts are paced, so the phone alone sets the
// speed of the load.
void CalendarLoad::OnProgress(int location, int index, int total) {
  if (!m_report || !m_pace.Due(index, total)) return;
  const CString caption = location == kLocationPhone ? m_texts.caption : CString();
  const CString count = ProgressCount(index, total);
  HWND wait = m_waitTarget ? m_waitTarget : FindOwnWindow(m_texts.waitTitle);
  if (!wait) return;
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(wait, kMsgProcessText, reinterpret_cast<WPARAM>(caption.GetString()),
                      reinterpret_cast<LPARAM>(count.GetString()), SMTO_NORMAL, kProgressTextTimeoutMs, &answer);
}

}  // namespace calendar
