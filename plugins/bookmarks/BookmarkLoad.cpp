#include "plugins/bookmarks/BookmarkLoad.h"

#include <chrono>

#include "platform/core/sync.h"
#include "platform/window/window.h"
#include "plugins/bookmarks/BookmarkDevice.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "plugins/bookmarks/BookmarkModel.h"

namespace bookmarks {

namespace {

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

void BookmarkLoad::Start(HWND window, bool waitComing, HWND waitWindow) {
  Stop();
  {
    std::lock_guard lock(m_resultLock);
    m_result.reset();
  }
  m_stop = false;
  m_waitTarget = waitWindow;
  m_pace.Reset();
  m_running = true;
  m_thread = std::thread([this, window, waitComing, waitWindow] { Run(window, waitComing, waitWindow); });
}

void BookmarkLoad::Stop() {
  if (!m_thread.joinable()) return;
  m_stop = true;
  // The load may be sending a progress text to a window of this thread:
  // such sends are taken while the load winds down.
  while (m_running) {
    MSG m;
    ::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  m_thread.join();
  m_stop = false;
  m_waitTarget = nullptr;
}

std::optional<bool> BookmarkLoad::TakeResult() {
  std::lock_guard lock(m_resultLock);
  std::optional<bool> result = m_result;
  m_result.reset();
  return result;
}

void BookmarkLoad::Run(HWND window, bool waitComing, HWND waitWindow) {
  const BookmarkDevice::Progress progress = [this](int index, int total) { OnProgress(index, total); };
  const bool read = Device().LoadBookMarks(MEC_LOCATION_PHONE, progress) == MEC_ERROR_SUCCESS && !m_stop;
  if (read) m_model.ReadList();
  {
    std::lock_guard lock(m_resultLock);
    m_result = read && !m_stop;
  }
  m_running = false;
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
  ::PostMessageW(window, kMsgLoadFinished, 0, 0);
}

// No pause per record: the texts are paced.
void BookmarkLoad::OnProgress(int index, int total) {
  if (m_stop || !m_pace.Due(index, total)) return;
  const LoadTexts texts = GetLoadTexts();
  CString count;
  count.Format(u"(%d/%d)", index + 1, total);
  HWND wait = m_waitTarget ? m_waitTarget : FindOwnWindow(texts.waitTitle);
  if (wait) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(wait, kMsgProcessText, reinterpret_cast<WPARAM>(texts.label.GetString()),
                        reinterpret_cast<LPARAM>(count.GetString()), SMTO_NORMAL, kProgressTextTimeoutMs, &answer);
  }
}

}  // namespace bookmarks
