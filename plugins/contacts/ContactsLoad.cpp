#include "plugins/contacts/ContactsLoad.h"

#include <chrono>

#include "platform/core/sync.h"
#include "platform/window/window.h"
#include "plugins/contacts/ContactsDevice.h"
#include "plugins/contacts/ContactsIds.h"

namespace contacts {

namespace {

// A wait window that does not take a progress text within this time is
// skipped for that text.
constexpr UINT kProgressTextTimeoutMs = 5000;
// The host opens its wait window right after the activation that started
// the load; a load that ends sooner waits this long for it to appear.
constexpr auto kWaitWindowGrace = std::chrono::seconds(10);

}  // namespace

HWND FindOwnWindow(const CString& title) {
  if (title.IsEmpty()) return nullptr;
  const DWORD self = GetCurrentProcessId();
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, title); w; w = FindWindowExW(nullptr, w, nullptr, title)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == self) return w;
  }
  return nullptr;
}

void LoadJob::Start(HWND window, const LoadTexts& texts, bool twoSims, std::atomic<int>* idle, bool waitComing) {
  Stop();
  m_cancel = false;
  m_userCancel = false;
  m_texts = texts;
  m_paceLocation = -1;
  m_running = true;
  m_thread = std::thread([=, this] { Run(window, twoSims, idle, waitComing); });
}

void LoadJob::Stop() {
  if (!m_thread.joinable()) return;
  m_cancel = true;
  m_thread.join();
  m_cancel = false;
}

std::optional<LoadResult> LoadJob::TakeResult() {
  std::lock_guard lock(m_resultLock);
  std::optional<LoadResult> result = m_result;
  m_result.reset();
  return result;
}

void LoadJob::Run(HWND window, bool twoSims, std::atomic<int>* idle, bool waitComing) {
  ContactsDevice& device = Device();
  const ContactsDevice::Progress progress = [this](int location, int index, int total) {
    return OnProgress(location, index, total);
  };
  LoadResult result;
  result.complete = device.LoadGroup(MEC_LOCATION_PHONE) == MEC_ERROR_SUCCESS &&
                    device.LoadContacts(MEC_LOCATION_PHONE, result.sim, progress) == MEC_ERROR_SUCCESS && !m_cancel;
  if (result.complete) {
    result.sim = _MEC_SIM_TYPE{};
    device.LoadContacts(MEC_LOCATION_SIM, result.sim, progress);
    if (twoSims && !m_cancel) device.LoadContacts(MEC_LOCATION_SIM2, result.sim2, progress);
    if (m_cancel) result.complete = false;
  }
  {
    std::lock_guard lock(m_resultLock);
    m_result = result;
  }
  if (idle) *idle = 1;
  m_running = false;
  // A load faster than the host's wait window would leave that window open
  // for good: wait for it to come.
  HWND wait = FindOwnWindow(m_texts.waitTitle);
  for (auto end = std::chrono::steady_clock::now() + kWaitWindowGrace;
       !wait && waitComing && !m_cancel && std::chrono::steady_clock::now() < end;
       wait = FindOwnWindow(m_texts.waitTitle)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (wait) ::PostMessageW(wait, WM_CLOSE, 0, 0);
  ::PostMessageW(window, kMsgLoadFinished, 0, 0);
}

// No pause per record: the texts are paced instead.
bool LoadJob::OnProgress(int location, int index, int total) {
  if (m_cancel) return false;
  if (location != m_paceLocation) {
    m_pace.Reset();
    m_paceLocation = location;
  }
  if (!m_pace.Due(index, total)) return true;
  CString label;
  if (location == MEC_LOCATION_PHONE) label = m_texts.phoneLabel;
  else if (location == MEC_LOCATION_SIM) label = m_texts.simLabel;
  else if (location == MEC_LOCATION_SIM2) label = m_texts.sim2Label;
  CString count;
  count.Format(u"(%d/%d)", index + 1, total);
  if (HWND wait = FindOwnWindow(m_texts.waitTitle)) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(wait, kMsgProcessText, reinterpret_cast<WPARAM>(label.GetString()),
                        reinterpret_cast<LPARAM>(count.GetString()), SMTO_NORMAL, kProgressTextTimeoutMs, &answer);
  }
  return !m_cancel;
}

}  // namespace contacts
