// Test driving: answers for modal windows, the journal of what opened, and
// helpers that find, read and drive windows of any thread.
#include "platform/window/testing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/internal.h"

using namespace velmar;
using namespace velmar::wm;

// Defined by the test programs: fails the running test.
extern "C" void velmar_unanswered_box(const char* kind, const char* title, const char* text) __attribute__((weak));
// Defined by the test programs: the running test's name, empty between tests.
extern "C" const char* velmar_current_test() __attribute__((weak));

namespace velmar::testing {

namespace {
// Guards the answers, the journal and the list of driven threads. It is not recursive, so code
// holding it must not call another function here that locks it.
std::mutex g_lock;
std::deque<Answer>& Answers() {
  // Kept on the heap and never deleted, so a thread that opens a box while the process is ending
  // still finds a live list.
  static auto* d = new std::deque<Answer>();
  return *d;
}
std::vector<ModalRecord>& Journal() {
  static auto* v = new std::vector<ModalRecord>();
  return *v;
}

// `match` may stand in the title or the text, and case counts: "Save" fits a box titled "Save
// changes?" but not one that only says "save".
bool Fits(const Answer& a, ModalKind kind, const std::u16string& title, const std::u16string& text, DWORD tid) {
  if (a.kind != kind) return false;
  if (a.threadId && a.threadId != tid) return false;
  if (a.match.empty()) return true;
  return title.find(a.match) != std::u16string::npos || text.find(a.match) != std::u16string::npos;
}

bool OnOwnThread(HWND hwnd) { return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId(); }

// Waits until the window's thread has handled everything posted to it so far.
bool WaitHandled(HWND hwnd) {
  DWORD tid = GetWindowThreadProcessId(hwnd, nullptr);
  if (!Find(hwnd)) return true;
  uint64_t id = PostBarrier(tid);
  // The thread may have handled the action, destroyed the window and ended
  // between the look-up and the barrier: a window gone is a window handled.
  if (!id) return !Find(hwnd);
  // The wait handles this thread's own messages, so it also works for a window of the calling
  // thread. A window destroyed on the way counts as handled; false means 30 seconds passed.
  bool ok = WaitUntil([&] { return BarrierPassed(id) || !Find(hwnd); }, 30000);
  ForgetBarrier(id);
  return ok;
}
}  // namespace

// The hook is a weak symbol: its address is null in a program that does not define it, and the
// name is then empty.
std::string CurrentTest() { return velmar_current_test ? velmar_current_test() : std::string(); }

// Answers given by a test that is over (not those given between tests).
// Under g_lock.
void DropAnswersOfEndedTests() {
  const std::string now = CurrentTest();
  std::erase_if(Answers(), [&](const Answer& a) { return !a.test.empty() && a.test != now; });
}

void AnswerNext(Answer answer) {
  // Overwrites whatever name the caller put in `test`.
  answer.test = CurrentTest();
  std::lock_guard<std::mutex> g(g_lock);
  DropAnswersOfEndedTests();
  Answers().push_back(std::move(answer));
}

void LeaveOpen(ModalKind kind, std::u16string match, DWORD threadId) {
  // The empty `drive` matters: without one the window would end at once with `result`.
  AnswerNext(Answer{kind, threadId, std::move(match), IDOK, u"", [](HWND) {}});
}

std::vector<DWORD>& DrivenThreads() {
  static auto* v = new std::vector<DWORD>();
  return *v;
}

void DrivenThread(DWORD threadId, bool driven) {
  std::lock_guard<std::mutex> g(g_lock);
  auto& all = DrivenThreads();
  // Removing first keeps a thread listed at most once, however often it is declared driven.
  all.erase(std::remove(all.begin(), all.end(), threadId), all.end());
  if (driven) all.push_back(threadId);
}

void ClearAnswers() {
  std::lock_guard<std::mutex> g(g_lock);
  Answers().clear();
}

size_t PendingAnswers() {
  std::lock_guard<std::mutex> g(g_lock);
  DropAnswersOfEndedTests();
  return Answers().size();
}

// Returns a copy made under the lock, so boxes opened later do not disturb the caller's list.
std::vector<ModalRecord> ModalJournal() {
  std::lock_guard<std::mutex> g(g_lock);
  return Journal();
}

void ClearModalJournal() {
  std::lock_guard<std::mutex> g(g_lock);
  Journal().clear();
}

// The opening is recorded even when no answer fits. Of several fitting answers the one given first
// wins: with one for "Save" and then one for anything, a box about "Open" takes the second and
// leaves the first waiting.
std::optional<Answer> TakeAnswer(ModalKind kind, const std::u16string& title, const std::u16string& text) {
  DWORD tid = GetCurrentThreadId();
  std::lock_guard<std::mutex> g(g_lock);
  Journal().push_back(ModalRecord{kind, title, text, tid});
  DropAnswersOfEndedTests();
  auto& all = Answers();
  auto it = std::find_if(all.begin(), all.end(), [&](const Answer& a) { return Fits(a, kind, title, text, tid); });
  if (it == all.end()) {
    const auto& driven = DrivenThreads();
    if (std::find(driven.begin(), driven.end(), tid) == driven.end()) return std::nullopt;
    // Made afresh and not taken from the list, so it serves each further box of that thread too.
    return Answer{kind, tid, u"", IDOK, u"", [](HWND) {}};
  }
  // Moved out before the erase destroys the element. The caller runs `drive` after the lock is
  // released, so it may itself call AnswerNext.
  Answer a = std::move(*it);
  all.erase(it);
  return a;
}

// Far past what a progress window of a test's job stays up, far short of the
// time-out of the test's process.
std::atomic<int> g_unansweredBoxMs{20000};

std::optional<int> UnansweredBoxMs() {
  if (!velmar_unanswered_box) return std::nullopt;
  return g_unansweredBoxMs.load();
}

void SetUnansweredBoxMs(int ms) { g_unansweredBoxMs = ms; }

void UnansweredBox(ModalKind kind, const std::u16string& title, const std::u16string& text) {
  if (!velmar_unanswered_box) return;
  // Indexed by ModalKind, so the order must follow the enumerators.
  static const char* const kNames[] = {"dialog", "message box", "menu", "file picker"};
  // The converted strings live only until the call returns; the hook must copy what it wants to
  // keep.
  velmar_unanswered_box(kNames[static_cast<int>(kind)], Utf16ToUtf8(title).c_str(), Utf16ToUtf8(text).c_str());
}

// `cond` runs on the calling thread after its queue is drained, and before the deadline is looked
// at, so even a time-out of 0 tests it once. A slow handler can stretch the wait past `timeoutMs`.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto q = MyQueue();
  while (true) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The quit was removed by the peek, so it is posted again for the thread's outer loop.
        // Leaving the inner loop is needed, or the next peek could fetch it again and `cond` would
        // never be tested.
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      if (FilterThroughModal(m)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The wait is bounded because `cond` may turn true without any message reaching this queue.
    q->Wait(10);
  }
}

void PumpFor(int ms) {
  WaitUntil([] { return false; }, ms);
}

HWND WaitForWindow(const std::u16string& title, int timeoutMs, Shown shown) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        found = FindWindowW(nullptr, title.c_str());
        return found && (shown == Shown::Any || IsWindowVisible(found));
      },
      timeoutMs);
  // Tested again because `found` also holds a window that exists but stayed hidden until the
  // time-out.
  return (found && (shown == Shown::Any || IsWindowVisible(found))) ? found : nullptr;
}

std::vector<ControlInfo> ReadControls(HWND parent) {
  // Handles are gathered first and read afterwards, so no message is sent to a control while the
  // enumeration runs.
  std::vector<ControlInfo> out;
  std::vector<HWND> all;
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  for (HWND h : all) {
    WCHAR cls[64] = {0};
    GetClassNameW(h, cls, 64);
    ControlInfo info{h, GetDlgCtrlID(h), cls, WindowTextOf(h), IsWindowVisible(h) != 0, IsWindowEnabled(h) != 0, 0};
    // Other classes keep 0. The send waits for the control's thread, so reading buttons of a
    // thread that handles no messages blocks.
    if (WCompareNoCase(info.className, u"Button") == 0) info.check = static_cast<int>(SendMessageW(h, BM_GETCHECK, 0, 0));
    out.push_back(std::move(info));
  }
  return out;
}

HWND FindControl(HWND parent, int id) {
  for (auto& c : ReadControls(parent))
    if (c.id == id) return c.hwnd;
  return nullptr;
}

HWND FindControlByText(HWND parent, const std::u16string& className, const std::u16string& text) {
  for (auto& c : ReadControls(parent))
    if (WCompareNoCase(c.className, className) == 0 && c.text == text) return c.hwnd;
  return nullptr;
}

bool ClickButton(HWND button, Wait wait) {
  if (!button || !Find(button) || !IsWindowVisible(button) || !IsWindowEnabled(button)) return false;
  // On the window's own thread the click is sent even with Wait::No, so it has been handled when
  // the call returns.
  if (wait == Wait::Handled || OnOwnThread(button)) SendMessageW(button, BM_CLICK, 0, 0);
  else PostMessageW(button, BM_CLICK, 0, 0);
  return true;
}

bool ClickButton(HWND parent, int id, Wait wait) { return ClickButton(FindControl(parent, id), wait); }

bool TypeText(HWND edit, const std::u16string& text) {
  if (!edit || !Find(edit) || !IsWindowEnabled(edit)) return false;
  if (GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) return false;
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  // The whole text is selected by now, and the first character typed replaces it. With nothing to
  // type, a backspace deletes the selection instead.
  if (text.empty()) SendMessageW(edit, WM_CHAR, VK_BACK, 1);
  for (char16_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
  return true;
}

bool ChooseCommand(HWND window, int commandId, Wait wait) {
  if (!window || !Find(window)) return false;
  // MAKEWPARAM keeps the low 16 bits of the id; the zero high word marks a menu command.
  if (!PostMessageW(window, WM_COMMAND, MAKEWPARAM(commandId, 0), 0)) return false;
  return wait == Wait::No || WaitHandled(window);
}

bool PressKey(HWND window, UINT virtualKey, Wait wait) {
  if (!window || !Find(window)) return false;
  PostMessageW(window, WM_KEYDOWN, virtualKey, 1);
  PostMessageW(window, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
  return wait == Wait::No || WaitHandled(window);
}

// The full qualification picks the window layer's function; the bare name would call this one
// again without end.
UINT TimerPeriod(HWND window, UINT_PTR id) { return velmar::wm::TimerPeriod(window, id); }

}  // namespace velmar::testing
