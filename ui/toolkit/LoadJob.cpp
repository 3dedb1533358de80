#include "ui/toolkit/LoadJob.h"

#include <chrono>

#include "platform/core/sync.h"
#include "platform/window/window.h"

namespace toolkit {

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

LoadJob::~LoadJob() { Stop(); }

void LoadJob::Start(HWND window, bool waitComing, HWND waitWindow) {
  Stop();
  {
    std::lock_guard lock(m_resultLock);
    m_result.reset();
  }
  m_stop = false;
  m_cancel = false;
  m_cancelled = false;
  m_reason = nullptr;
  m_waitTarget = waitWindow;
  m_pace.Reset();
  m_paceStore = LoadStore::Phone;
  m_running = true;
  m_thread = std::thread([this, window, waitComing, waitWindow] { Run(window, waitComing, waitWindow); });
}

void LoadJob::Stop() {
  if (!m_thread.joinable()) return;
  m_stop = true;
  // The load may be sending a progress text to a window of this thread:
  // such sends are taken while the load winds down, so neither side waits
  // for the other.
  while (m_running) {
    MSG m;
    ::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  m_thread.join();
  m_stop = false;
  m_cancel = false;
  m_waitTarget = nullptr;
}

std::optional<bool> LoadJob::TakeResult() {
  std::lock_guard lock(m_resultLock);
  std::optional<bool> result = m_result;
  m_result.reset();
  return result;
}

void LoadJob::Run(HWND window, bool waitComing, HWND waitWindow) {
  const bool read = Read() && !Stopping();
  m_cancelled = !read && m_cancel.load();
  {
    std::lock_guard lock(m_resultLock);
    m_result = read && !Stopping();
  }
  m_running = false;
  // Stopped by the window: it goes on without this load.
  if (m_stop) return;
  HWND wait = waitWindow;
  if (!wait) {
    const CString title = GetLoadTexts().waitTitle;
    wait = FindOwnWindow(title);
    for (auto end = std::chrono::steady_clock::now() + kWaitWindowGrace;
         !wait && waitComing && !m_stop && std::chrono::steady_clock::now() < end; wait = FindOwnWindow(title)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (m_stop) return;
  if (wait) ::PostMessageW(wait, WM_CLOSE, 0, 0);
  ::PostMessageW(window, m_finished, 0, 0);
}

CString LoadFailureMessage(const CResManager& texts, const char16_t* what, const char16_t* reason) {
  return texts.GetString(what) + u"\n" + texts.GetString(reason ? reason : u"UI_LOAD_WHY_FAILED");
}

CString LoadJob::CountText(int index, int total) const {
  CString count;
  count.Format(u"(%d/%d)", index + 1, total);
  return count;
}

// No pause per record: the texts are paced, so the phone alone sets the
// speed of the load.
bool LoadJob::Progress(LoadStore store, int index, int total) {
  if (Stopping()) return false;
  if (store != m_paceStore) {
    m_pace.Reset();
    m_paceStore = store;
  }
  if (!m_pace.Due(index, total)) return true;
  const LoadTexts texts = GetLoadTexts();
  CString label;
  if (store == LoadStore::Phone) label = texts.label;
  else if (store == LoadStore::Sim) label = texts.simLabel;
  else if (store == LoadStore::Sim2) label = texts.sim2Label;
  const CString count = CountText(index, total);
  HWND wait = m_waitTarget ? m_waitTarget : FindOwnWindow(texts.waitTitle);
  if (wait) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(wait, kMsgProcessText, reinterpret_cast<WPARAM>(label.GetString()),
                        reinterpret_cast<LPARAM>(count.GetString()), SMTO_NORMAL, kProgressTextTimeoutMs, &answer);
  }
  return !Stopping();
}

}  // namespace toolkit
