#include "plugins/conversations/ConversationsLoad.h"

#include <chrono>

#include "platform/window/window.h"
#include "plugins/conversations/ConversationsDevice.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/ConversationsModel.h"

namespace conversations {

namespace {

// A wait window that does not take a progress text within this time is
// skipped for that text.
constexpr UINT kProgressTextTimeoutMs = 5000;
// The host opens its wait window right after the activation that started
// the load; a load that ends sooner waits this long for it to appear.
constexpr auto kWaitWindowGrace = std::chrono::seconds(10);

std::mutex g_textsLock;
LoadTexts g_texts;

}  // namespace

LoadTexts GetLoadTexts() {
  std::lock_guard lock(g_textsLock);
  return g_texts;
}

void SetLoadTexts(const LoadTexts& texts) {
  std::lock_guard lock(g_textsLock);
  g_texts = texts;
}

void LoadJob::Start(HWND window, bool loadDue, bool waitComing, HWND waitWindow) {
  Stop();
  m_cancel = false;
  m_abandon = false;
  m_waitTarget = waitWindow;
  m_paceLocation = -1;
  m_running = true;
  m_ended = false;
  m_thread = std::thread([this, window, loadDue, waitComing, waitWindow] { Run(window, loadDue, waitComing, waitWindow); });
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

std::optional<LoadJob::Result> LoadJob::TakeResult() {
  std::lock_guard lock(m_resultLock);
  std::optional<Result> result = std::move(m_result);
  m_result.reset();
  return result;
}

void LoadJob::Run(HWND window, bool loadDue, bool waitComing, HWND waitWindow) {
  Result result = ReloadMessageCache(loadDue);
  {
    std::lock_guard lock(m_resultLock);
    m_result = std::move(result);
  }
  m_running = false;
  m_ended = true;
  if (m_abandon) return;
  HWND wait = waitWindow;
  if (!wait) {
    const CString title = GetLoadTexts().waitTitle;
    wait = FindOwnWindow(title);
    for (auto end = std::chrono::steady_clock::now() + kWaitWindowGrace;
         !wait && waitComing && !m_abandon && std::chrono::steady_clock::now() < end; wait = FindOwnWindow(title)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (wait) ::PostMessageW(wait, WM_CLOSE, 0, 0);
  ::PostMessageW(window, kMsgLoadFinished, 0, 0);
}

LoadJob::Result LoadJob::ReloadMessageCache(bool loadDue) {
  Result result;
  if (loadDue) {
    const ConversationsDevice::Progress progress = [this](int location, int index, int total) {
      return OnProgress(location, index, total);
    };
    // The answers are not looked at: what the mirror holds is read below.
    Device().LoadMessages(MEC_LOCATION_PHONE, progress);
    if (!m_cancel) Device().LoadMessages(MEC_LOCATION_SIM, progress);
    if (!m_cancel && TwoSims()) Device().LoadMessages(MEC_LOCATION_SIM2, progress);
    if (m_cancel) {
      // A stopped load leaves the phone due; what was mirrored is listed.
      result.cancelled = true;
    } else {
      result.phoneLoaded = true;
      // The messages window need not read the phone again.
      PostToOwnWindows(m_texts.GetString(u"SMS_WIN_TITLE"), kMsgSmsLoaded);
    }
  }
  result.cache = ReadCache();
  return result;
}

// No pause per record: the texts are paced instead, so the phone alone sets
// the speed of the load.
bool LoadJob::OnProgress(int location, int index, int total) {
  if (m_cancel) return false;
  if (location != m_paceLocation) {
    m_pace.Reset();
    m_paceLocation = location;
  }
  if (!m_pace.Due(index, total)) return true;
  const LoadTexts texts = GetLoadTexts();
  CString label;
  if (location == MEC_LOCATION_PHONE) label = texts.phoneLabel;
  else if (location == MEC_LOCATION_SIM) label = texts.simLabel;
  else if (location == MEC_LOCATION_SIM2) label = texts.sim2Label;
  CString count;
  count.Format(u"(%d/%d)", index + 1, total);
  HWND wait = m_waitTarget ? m_waitTarget : FindOwnWindow(texts.waitTitle);
  if (wait) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(wait, kMsgProcessText, reinterpret_cast<WPARAM>(label.GetString()),
                        reinterpret_cast<LPARAM>(count.GetString()), SMTO_NORMAL, kProgressTextTimeoutMs, &answer);
  }
  return !m_cancel;
}

}  // namespace conversations
