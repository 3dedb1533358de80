#include "plugins/messages/MessagesLoad.h"

#include <chrono>
#include <vector>

#include "platform/window/window.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesModel.h"
#include "plugins/messages/MessagesPaneDlg.h"

namespace messages {

namespace {

// A wait window that does not take a progress text within this time is
// skipped for that text.
constexpr UINT kProgressTextTimeoutMs = 5000;
// The host opens its wait window right after the activation that started
// the load; a load that ends sooner waits this long for it to appear.
constexpr auto kWaitWindowGrace = std::chrono::seconds(10);

// The library's texts of the load progress (the window sets them with its
// other texts).
std::mutex g_loadTextsLock;
LoadTexts g_loadTexts;

// The job whose load runs on this thread.
thread_local LoadJob* t_job = nullptr;

}  // namespace

LoadTexts GetLoadTexts() {
  std::lock_guard lock(g_loadTextsLock);
  return g_loadTexts;
}

void SetLoadTexts(const LoadTexts& texts) {
  std::lock_guard lock(g_loadTextsLock);
  g_loadTexts = texts;
}

bool LoadJob::CancelAsked() { return t_job && t_job->m_cancel.load(); }

void LoadJob::Start(HWND window, bool needsLoad, bool waitComing, HWND waitWindow) {
  // A load started before is stopped; nothing waits for it any more.
  Stop();
  m_cancel = false;
  m_abandon = false;
  m_waitTarget = waitWindow;
  m_paceLocation = -1;
  m_running = true;
  m_thread = std::thread([this, window, needsLoad, waitComing, waitWindow] {
    t_job = this;
    Run(window, needsLoad, waitComing, waitWindow);
    t_job = nullptr;
  });
}

void LoadJob::Stop() {
  if (!m_thread.joinable()) return;
  m_abandon = true;
  m_cancel = true;
  m_thread.join();
  m_abandon = false;
  m_cancel = false;
  m_waitTarget = nullptr;
}

std::optional<bool> LoadJob::TakeResult() {
  std::lock_guard lock(m_resultLock);
  std::optional<bool> result = m_result;
  m_result.reset();
  return result;
}

void LoadJob::Run(HWND window, bool needsLoad, bool waitComing, HWND waitWindow) {
  const bool complete = LoadPhoneStores(needsLoad);
  {
    std::lock_guard lock(m_resultLock);
    m_result = complete;
  }
  m_running = false;
  // Stopped by the window itself: it goes on without this load.
  if (m_abandon) return;
  // A load faster than the host's wait window would leave that window open
  // for good: wait for it to come.
  HWND wait = waitWindow;
  if (!wait) {
    const CString title = GetLoadTexts().waitTitle;
    wait = FindOwnWindow(title);
    for (auto end = std::chrono::steady_clock::now() + kWaitWindowGrace;
         !wait && waitComing && !m_abandon && std::chrono::steady_clock::now() < end; wait = FindOwnWindow(title)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  m_waitWindow = wait;
  if (wait) ::PostMessageW(wait, WM_CLOSE, 0, 0);
  // The tree and the window belong to the window's thread.
  ::PostMessageW(window, kMsgLoadFinished, 0, 0);
}

bool LoadJob::LoadPhoneStores(bool needsLoad) {
  bool complete = true;
  if (needsLoad) {
    std::vector<int> locations = {MEC_LOCATION_PHONE, MEC_LOCATION_SIM};
    if (TwoSims()) locations.push_back(MEC_LOCATION_SIM2);
    const MessagesDevice::Progress progress = [this](int location, int index, int total) {
      return OnDownloadProgress(location, index, total);
    };
    for (int location : locations) {
      if (m_cancel) return false;
      // A store the facade could not mirror leaves the load due, so that
      // the next activation tries again instead of showing it as read.
      if (Device().LoadMessages(static_cast<_MEC_LOCATION>(location), progress) != MEC_ERROR_SUCCESS) complete = false;
      // A cancelled mirror keeps the records it had read: the store list
      // takes the same, so list and counts agree, and the load stays due.
      if (m_cancel) complete = false;
      m_model.ReadStore(location);
    }
  }
  if (!complete && m_cancel) return false;
  if (HWND chat = ::FindWindowW(nullptr, m_texts.GetString(u"SMS_CHAT_TITLE_STR"))) {
    ::PostMessageW(chat, kMsgSmsLoaded, 0, 0);
  }
  return complete;
}

// No pause: the texts are paced instead, so the phone alone sets the speed of
// the load.
bool LoadJob::OnDownloadProgress(int location, int index, int total) {
  if (m_cancel) return false;
  // Each store's first text names it at once.
  if (location != m_paceLocation) {
    m_pace.Reset();
    m_paceLocation = location;
  }
  if (!m_pace.Due(index, total)) return true;
  const LoadTexts texts = GetLoadTexts();
  CString label;
  if (location == MEC_LOCATION_PHONE) label = texts.phoneLabel;
  else if (location == MEC_LOCATION_SIM) label = texts.sim1Label;
  else if (location == MEC_LOCATION_SIM2) label = texts.sim2Label;
  CString count;
  count.Format(u"(%d/%d)", index + 1, total);
  HWND wait = m_waitTarget;
  if (!wait) wait = FindOwnWindow(texts.waitTitle);
  m_waitWindow = wait;
  if (wait) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(wait, kMsgProcessText, reinterpret_cast<WPARAM>(label.GetString()),
                        reinterpret_cast<LPARAM>(count.GetString()), SMTO_NORMAL, kProgressTextTimeoutMs, &answer);
  }
  return !m_cancel;
}

}  // namespace messages
