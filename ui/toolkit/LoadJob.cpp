#include "ui/toolkit/LoadJob.h"

#include <chrono>

#include "platform/core/sync.h"
#include "platform/window/window.h"

namespace toolkit {

LoadStore LoadStoreOf(int location) {
  switch (location) {
    case MEC_LOCATION_PHONE: return LoadStore::Phone;
    case MEC_LOCATION_SIM: return LoadStore::Sim;
    case MEC_LOCATION_SIM2: return LoadStore::Sim2;
    default: return LoadStore::Other;
  }
}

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

void LoadJob::Start(bool waitComing, HWND waitWindow) { Begin(waitComing, waitWindow, false); }

void LoadJob::StartQuiet() { Begin(false, nullptr, true); }

void LoadJob::Begin(bool waitComing, HWND waitWindow, bool quiet) {
  Stop();
  {
    std::lock_guard lock(m_resultLock);
    m_result.reset();
  }
  m_cancelled = false;
  m_reason = nullptr;
  m_waitTarget = waitWindow;
  m_quiet = quiet;
  Job::Start([this, waitComing, waitWindow](JobContext& context) {
    return Load(context, waitComing, waitWindow) ? MEC_ERROR_SUCCESS : MEC_ERROR_FAILURE;
  });
}

bool LoadJob::Stopping() const {
  const JobContext* context = m_context.load();
  return context && context->Stopping();
}

std::optional<bool> LoadJob::TakeResult() {
  std::lock_guard lock(m_resultLock);
  std::optional<bool> result = m_result;
  m_result.reset();
  return result;
}

bool LoadJob::Load(JobContext& context, bool waitComing, HWND waitWindow) {
  m_context = &context;
  const bool read = Read() && !context.Stopping();
  m_context = nullptr;
  m_cancelled = !read && context.CancelAsked();
  {
    std::lock_guard lock(m_resultLock);
    m_result = read && !context.Stopping();
  }
  if (m_reason) context.Fail(MEC_ERROR_FAILURE, m_reason);
  context.Finish();
  // Stopped by the window: it goes on without this load. No window waits
  // for a quiet one.
  if (context.StopAsked() || m_quiet) return read;
  HWND wait = waitWindow;
  if (!wait) {
    const CString title = GetLoadTexts().waitTitle;
    wait = FindOwnWindow(title);
    for (auto end = std::chrono::steady_clock::now() + kWaitWindowGrace;
         !wait && waitComing && !context.StopAsked() && std::chrono::steady_clock::now() < end; wait = FindOwnWindow(title)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (context.StopAsked()) return read;
  if (wait) ::PostMessageW(wait, WM_CLOSE, 0, 0);
  return read;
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
  JobContext* context = m_context.load();
  if (!context) return true;
  return context->Step(index, total, static_cast<int>(store));
}

void LoadJob::Paced(JobContext& context, const JobProgress& progress) {
  if (m_quiet) return;
  const LoadTexts texts = GetLoadTexts();
  CString label;
  const auto store = static_cast<LoadStore>(progress.stage);
  if (store == LoadStore::Phone) label = texts.label;
  else if (store == LoadStore::Sim) label = texts.simLabel;
  else if (store == LoadStore::Sim2) label = texts.sim2Label;
  const CString count = CountText(progress.index, progress.total);
  HWND wait = m_waitTarget ? m_waitTarget : FindOwnWindow(texts.waitTitle);
  if (wait) {
    context.Sending();
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(wait, kMsgProcessText, reinterpret_cast<WPARAM>(label.GetString()),
                        reinterpret_cast<LPARAM>(count.GetString()), SMTO_NORMAL, kProgressTextTimeoutMs, &answer);
  }
}

}  // namespace toolkit
