// The seam to a screen: the installed backend, work for window threads,
// input messages with their extra information, windows another program
// took off the screen, the screen's area, key states, and loading the
// screen library.
#include "platform/window/screen.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/core/module.h"
#include "platform/core/sync.h"
#include "platform/window/internal.h"

namespace velmar::wm {

namespace {
std::atomic<screen::Backend*> g_backend{nullptr};
// Key states: bit 7 down, bit 0 toggled, as the handled messages left them.
std::array<std::atomic<uint8_t>, 256> g_keys{};
}  // namespace

screen::Backend* ScreenBackend() { return g_backend.load(std::memory_order_acquire); }

// Called as a key or mouse message is taken from a queue.
void NoteInputState(const MSG& m) {
  auto set = [](int vk, bool down) {
    uint8_t old = g_keys[static_cast<size_t>(vk) & 0xFF].load();
    uint8_t now = down ? static_cast<uint8_t>((old | 0x80) ^ ((old & 0x80) ? 0 : 1)) : static_cast<uint8_t>(old & ~0x80);
    g_keys[static_cast<size_t>(vk) & 0xFF].store(now);
  };
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      set(static_cast<int>(m.wParam), down);
      break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      // Mouse messages carry the buttons and modifier keys held.
      auto keep = [](int vk, bool down) {
        uint8_t old = g_keys[static_cast<size_t>(vk)].load();
        g_keys[static_cast<size_t>(vk)].store(down ? static_cast<uint8_t>(old | 0x80) : static_cast<uint8_t>(old & ~0x80));
      };
      keep(0x01, m.wParam & MK_LBUTTON);
      keep(0x02, m.wParam & MK_RBUTTON);
      keep(0x04, m.wParam & MK_MBUTTON);
      keep(VK_SHIFT, m.wParam & MK_SHIFT);
      keep(VK_CONTROL, m.wParam & MK_CONTROL);
      break;
    }
    default: break;
  }
}

namespace {

// What runs on this thread, in plain storage: a thread's windows still go
// through their procedures while the thread ends.
struct Frame {
  uint32_t hwnd;
  bool modalLoop;
};
constexpr int kMaxFrames = 256;
thread_local Frame t_frames[kMaxFrames];
thread_local int t_frameDepth = 0;
// Windows whose end waits for a frame of theirs to return.
constexpr int kMaxWaiting = 32;
thread_local uint32_t t_waiting[kMaxWaiting];
thread_local int t_waitingCount = 0;

// Whether `frame` is `top`, one of its children or of the windows it owns
// (and their children); S().m held.
bool OfWindowLocked(uint32_t frame, uint32_t top) {
  auto w = FindLocked(frame);
  for (int steps = 0; w && w->parent && steps < 1024; ++steps) w = FindLocked(w->parent);
  for (int steps = 0; w && steps < 1024; ++steps) {
    if (w->handle == top) return true;
    w = w->owner ? FindLocked(w->owner) : nullptr;
  }
  return false;
}

// Whether a handler of `top`'s, or a modal loop of a window it owns, runs on
// this thread now (its own modal loop aside).
bool BusyWith(uint32_t top) {
  std::lock_guard<std::mutex> g(S().m);
  for (int i = 0; i < std::min(t_frameDepth, kMaxFrames); ++i) {
    const Frame& f = t_frames[i];
    if (f.modalLoop && f.hwnd == top) continue;
    if (OfWindowLocked(f.hwnd, top)) return true;
  }
  return false;
}

bool ModalLoopRuns(uint32_t hwnd) {
  for (int i = 0; i < std::min(t_frameDepth, kMaxFrames); ++i)
    if (t_frames[i].modalLoop && t_frames[i].hwnd == hwnd) return true;
  return false;
}

void PostNotice(DWORD threadId, uint32_t hwnd, bool showAgain) {
  PostThreadMessageW(threadId, kScreenGoneMessage, hwnd, showAgain ? 1 : 0);
}

void WaitForFrames(uint32_t hwnd) {
  for (int i = 0; i < t_waitingCount; ++i)
    if (t_waiting[i] == hwnd) return;
  if (t_waitingCount < kMaxWaiting) t_waiting[t_waitingCount++] = hwnd;
  else PostNotice(GetCurrentThreadId(), hwnd, false);
}

// A frame returned: each window no frame holds any more is handed to the
// dispatch again.
void ReleaseWaiting() {
  int kept = 0;
  for (int i = 0; i < t_waitingCount; ++i) {
    const uint32_t hwnd = t_waiting[i];
    if (!Find(H(hwnd))) continue;
    if (BusyWith(hwnd)) t_waiting[kept++] = hwnd;
    else PostNotice(GetCurrentThreadId(), hwnd, false);
  }
  t_waitingCount = kept;
}

}  // namespace

RunningFrame::RunningFrame(uint32_t hwnd, bool modalLoop) {
  if (t_frameDepth < kMaxFrames) t_frames[t_frameDepth] = Frame{hwnd, modalLoop};
  ++t_frameDepth;
}

RunningFrame::~RunningFrame() {
  --t_frameDepth;
  if (t_waitingCount > 0) ReleaseWaiting();
}

void HandleScreenGone(uint32_t hwnd, bool showAgain) {
  auto w = Find(H(hwnd));
  if (!w || w->threadId != GetCurrentThreadId()) return;
  bool pending;
  {
    std::lock_guard<std::mutex> g(S().m);
    pending = w->goneFromScreen;
  }
  if (showAgain) {
    // A window whose Cancel kept it comes back, once what that Cancel posted
    // has run (a window hidden meanwhile comes back when it is shown).
    if (pending) return;
    NotifyFrameChanged(H(hwnd));
    // The keys go to it again when it is the window the user works in.
    if (GetActiveWindow() == H(hwnd))
      if (auto* backend = ScreenBackend()) backend->OnActivated(H(hwnd));
    return;
  }
  if (!pending) return;
  if (BusyWith(hwnd)) {
    WaitForFrames(hwnd);
    return;
  }
  if (!ModalLoopRuns(hwnd)) {
    {
      std::lock_guard<std::mutex> g(S().m);
      w->goneFromScreen = false;
    }
    DestroyWindow(H(hwnd));
    return;
  }
  // A modal dialog ends as its Cancel (the Escape key's command); its loop
  // then destroys it as a Cancel does.
  SendMessageW(H(hwnd), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(H(hwnd), IDCANCEL)));
  if (!Find(H(hwnd))) return;
  {
    std::lock_guard<std::mutex> g(S().m);
    w->goneFromScreen = false;
    w->endedByScreen = w->modalEnded;
  }
  PostNotice(GetCurrentThreadId(), hwnd, true);
}

}  // namespace velmar::wm

using namespace velmar;
using namespace velmar::wm;

namespace velmar::screen {

void WindowGoneFromScreen(HWND top) {
  auto w = Find(top);
  if (!w) return;
  DWORD threadId;
  {
    std::lock_guard<std::mutex> g(S().m);
    w->goneFromScreen = true;
    threadId = w->threadId;
  }
  PostNotice(threadId, V(top), false);
}

bool GoneFromScreen(HWND top) {
  auto w = Find(top);
  if (!w) return false;
  std::lock_guard<std::mutex> g(S().m);
  return w->goneFromScreen;
}

void SetBackend(Backend* backend) { g_backend.store(backend, std::memory_order_release); }

bool Present() { return ScreenBackend() != nullptr; }
Backend* Current() { return ScreenBackend(); }

bool RunOnWindowThread(HWND hwnd, std::function<void()> task) {
  auto w = Find(hwnd);
  if (!w) return false;
  auto q = QueueOf(w->threadId);
  if (!q) return false;
  {
    std::lock_guard<std::mutex> g(q->m);
    if (q->dead) return false;
    PostedMessage p;
    p.task = std::make_shared<std::function<void()>>(std::move(task));
    q->posted.push_back(std::move(p));
  }
  q->Wake();
  return true;
}

bool PostInputMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, ULONG_PTR extra) {
  auto w = Find(hwnd);
  if (!w) return false;
  auto q = QueueOf(w->threadId);
  if (!q) return false;
  {
    std::lock_guard<std::mutex> g(q->m);
    if (q->dead) return false;
    PostedMessage p;
    p.msg = MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}};
    p.senderPid = GetCurrentProcessId();
    p.extra = extra;
    q->posted.push_back(std::move(p));
  }
  q->Wake();
  return true;
}

void SetScreenArea(int width, int height, const RECT& workArea) {
  std::lock_guard<std::mutex> g(S().m);
  S().screen = SIZE{width, height};
  RECT wa = workArea;
  if (wa.right <= wa.left || wa.bottom <= wa.top) wa = RECT{0, 0, width, height};
  S().workArea = wa;
}

namespace {
using StartFn = bool (*)(const char*);
using StopFn = void (*)();

// The screen library: already linked into the process (tests), or loaded
// from the program folder.
void* ScreenEntry(const char* name) {
  if (void* fn = dlsym(RTLD_DEFAULT, name)) return fn;
  static HMODULE module = LoadLibraryA("VelmarScreen.dll");
  return module ? GetProcAddress(module, name) : nullptr;
}
}  // namespace

bool Start(const char* display) {
  const char* name = display ? display : getenv("DISPLAY");
  if (!name || !*name) return false;
  auto start = reinterpret_cast<StartFn>(ScreenEntry("VelmarScreenStart"));
  return start && start(name);
}

void Stop() {
  if (!Present()) return;
  if (auto stop = reinterpret_cast<StopFn>(ScreenEntry("VelmarScreenStop"))) stop();
}

}  // namespace velmar::screen

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID param, UINT) {
  if (action != SPI_GETWORKAREA || !param) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(S().m);
  *static_cast<RECT*>(param) = S().workArea;
  return TRUE;
}

SHORT GetKeyState(int virtualKey) {
  uint8_t v = g_keys[static_cast<size_t>(virtualKey) & 0xFF].load();
  return static_cast<SHORT>(((v & 0x80) ? 0x8000 : 0) | (v & 1));
}

SHORT GetAsyncKeyState(int virtualKey) { return static_cast<SHORT>(GetKeyState(virtualKey) & 0x8000); }
