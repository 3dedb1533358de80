#pragma once
// State shared by the files of the window library; not for other modules.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/utf.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"

namespace velmar::wm {

using Clock = std::chrono::steady_clock;

struct WindowClass {
  std::u16string name;
  WNDCLASSW wc{};
  ATOM atom = 0;
  bool builtin = false;
};

struct Window {
  uint32_t handle = 0;
  std::shared_ptr<WindowClass> cls;
  std::u16string text;
  uint32_t parent = 0;  // children only
  uint32_t owner = 0;   // top-level windows only
  std::vector<uint32_t> children;  // front to back
  RECT rect{};  // parent's client coordinates (screen for top-level windows)
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  WNDPROC proc = nullptr;
  DWORD threadId = 0;
  void* cwnd = nullptr;  // the framework object attached to the window
  LONG_PTR userData = 0;
  std::map<int, LONG_PTR> extra;  // DWLP_* and class extra bytes by offset
  std::map<std::u16string, HANDLE> props;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  bool invalid = false;
  bool erase = false;
  RECT update{};
  bool redraw = true;
  bool created = false;
  bool destroying = false;
  // Modal dialog state (EndDialog).
  bool modalEnded = false;
  INT_PTR modalResult = 0;
  // Another program destroyed the screen's window for it: its end waits for
  // its thread's dispatch (the screen shows nothing for it meanwhile).
  bool goneFromScreen = false;
  // Its modal loop was ended as its Cancel for that reason.
  bool endedByScreen = false;
  // State of the built-in controls (Button, Edit).
  std::shared_ptr<void> controlState;
};

struct ThreadQueue;

struct SentMessage {
  uint32_t hwnd = 0;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD senderPid = 0;
  std::shared_ptr<ThreadQueue> replyTo;  // woken when done; null when nobody waits
  std::function<void(LRESULT result, bool delivered)> onDone;  // replies of other processes
  // Of another process's send: whether its sender gave up waiting, asked
  // by the receiving thread as it takes the send, so a sender told of its
  // time-out before that is never handled after all.
  std::function<bool()> senderGaveUp;
  std::weak_ptr<ThreadQueue> queue;  // the receiving thread's, to withdraw it from
  std::atomic<bool> done{false};
  LRESULT result = 0;
  bool delivered = false;
};

struct PostedMessage {
  MSG msg{};
  DWORD senderPid = 0;
  ULONG_PTR extra = 0;  // GetMessageExtraInfo
  // A screen's work to run on this thread in its turn (msg unused).
  std::shared_ptr<std::function<void()>> task;
};

struct Timer {
  uint32_t hwnd = 0;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC fn = nullptr;
  Clock::time_point due;
};

struct ThreadQueue {
  explicit ThreadQueue(DWORD tid);
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  void Wake();
  // Waits until woken, `timeoutMs` passed (-1: no limit) or `extraFd` is
  // readable; true when extraFd is readable.
  bool Wait(int timeoutMs, int extraFd = -1);

  const DWORD tid;
  int wakeFd = -1;
  // Set by the first Wake since the queue's thread last woke: later ones
  // write nothing, so a burst of posts, sends or invalidations costs one
  // write and one wake-up.
  std::atomic<bool> wakePending{false};
  std::mutex m;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<PostedMessage> posted;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool dead = false;
  uint32_t focus = 0;
  uint32_t active = 0;
  DWORD lastMessageTime = 0;
  UINT_PTR nextTimerId = 0x7F00;
};

// --- window table (windows.cpp)
struct State {
  std::mutex m;
  std::unordered_map<uint32_t, std::shared_ptr<Window>> windows;
  std::vector<uint32_t> topLevel;  // front to back, topmost ones first
  std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
  ATOM nextAtom = 0xC000;
  uint32_t foreground = 0;
  uint32_t capture = 0;
  // The screen: a fixed size with a 40-pixel task bar while headless.
  SIZE screen{1920, 1080};
  RECT workArea{0, 0, 1920, 1040};
};
State& S();
// The desktop is a fixed handle below every allocated one.
constexpr uint32_t kDesktop = 0x00010010;
inline uint32_t V(HWND h) { return HwndValue(h); }
inline HWND H(uint32_t v) { return HwndFromValue(v); }
std::shared_ptr<Window> Find(HWND hwnd);
std::shared_ptr<Window> FindLocked(uint32_t handle);  // S().m held
void RegisterBuiltinClasses();  // controls.cpp
std::u16string Lower(std::u16string_view s);
// With S().m held: a window's sibling list; its placement in it; its origin
// on the screen; whether it and all its parents are visible; all descendants.
std::vector<uint32_t>* SiblingsLocked(const Window& w);
void LinkLocked(Window& w, HWND after);
POINT ScreenOriginLocked(const Window& w);
bool VisibleLocked(const Window& w);
// Positions and sizes as a screen can hold them (16-bit coordinates): values
// beyond, as a skin file may give, are taken at the bound, so a position
// plus a size never overflows.
constexpr int kMaxCoordinate = 32767;
inline int ClampPosition(int v) { return std::clamp(v, -kMaxCoordinate - 1, kMaxCoordinate); }
inline int ClampSize(int v) { return std::clamp(v, 0, kMaxCoordinate); }
void DescendantsLocked(uint32_t parent, std::vector<uint32_t>& out);
// A window's parent, read under S().m: another thread may change it
// (SetParent). Every field but `handle`, `cls` and `threadId`, which are
// set before a window is in the table, is read under S().m as it is
// written.
uint32_t ParentOf(const Window& w);
// Republishes this process's top-level windows when `w` is one.
void Publish(const std::shared_ptr<Window>& w);
DcProvider& CurrentDcProvider();
// The screen showing this process's windows, if any (screen.cpp).
screen::Backend* ScreenBackend();
// A visible child's area changed (hidden, moved, gone): its parent repaints
// what it uncovered. `area` is in the parent's client coordinates.
void InvalidateUncovered(uint32_t parent, const RECT& area);
// Keeps GetKeyState in step with a key or mouse message being taken.
void NoteInputState(const MSG& m);

// Calls the window procedure with the dispatch context of a sender.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Destroys every window of a thread that ends, without messages.
void DropThreadWindows(DWORD tid);
// The framework layer attaches its object to the next window this thread
// creates, before the window's first message.
void SetCreateHook(std::function<void(HWND)> hook);
// Set by the framework layer: told when a window went away without
// WM_NCDESTROY (its thread ended).
extern void (*g_objectOrphaned)(void* object);

// Observers (windows.cpp).
void NotifyObservers(const std::function<void(WindowObserver*)>& fn);

// --- queues (queue.cpp)
// A posted marker: when its thread takes it from the front of the queue, the
// messages posted before it have all been handled.
constexpr UINT kBarrierMessage = 0x10001;
uint64_t PostBarrier(DWORD threadId);  // 0 when the thread has no queue
bool BarrierPassed(uint64_t id);
void ForgetBarrier(uint64_t id);
std::shared_ptr<ThreadQueue> MyQueue();
std::shared_ptr<ThreadQueue> QueueOf(DWORD tid);
// Delivers one message sent to this thread; false when none was waiting.
bool DeliverOneSent(ThreadQueue& q);
void KillWindowTimers(uint32_t hwnd);
void DropPostedFor(uint32_t hwnd);
// Dispatch context: who sent the message being handled.
struct DispatchScope {
  DispatchScope(DWORD senderPid, bool inSend);
  ~DispatchScope();
  DWORD prevPid;
  bool prevInSend;
};
// Local delivery for messages of other processes (ipc.cpp calls these).
bool PostLocal(uint32_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid);
// The message queued for the window's thread; null when it has no window or
// thread.
std::shared_ptr<SentMessage> SendFromOtherProcess(uint32_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                  DWORD senderPid, std::function<void(LRESULT, bool)> onDone,
                                                  std::function<bool()> senderGaveUp = {});
// Takes back a sent message whose sender no longer waits (a time-out), when
// the window's thread has not taken it yet: it is never handled.
void WithdrawSent(const std::shared_ptr<SentMessage>& sm);

// The period of a window's timer (ms), 0 when it has none of that id.
UINT TimerPeriod(HWND hwnd, UINT_PTR id);

// --- windows another program took off the screen (screen.cpp)
// The screen's notice to a window's thread: a thread message (hwnd null,
// wParam the window, lParam 1 for the look that shows it again), so only a
// loop that takes everything takes it, and DispatchMessage ends the window.
constexpr UINT kScreenGoneMessage = 0x10002;
void HandleScreenGone(uint32_t hwnd, bool showAgain);
// What runs on this thread now, innermost last: window procedures and modal
// loops. A window whose end waits for its own handlers, its children's or
// those of the windows it owns (a modal box among them) ends once they
// returned.
class RunningFrame {
 public:
  RunningFrame(uint32_t hwnd, bool modalLoop);
  ~RunningFrame();
  RunningFrame(const RunningFrame&) = delete;
  RunningFrame& operator=(const RunningFrame&) = delete;
};

// --- modal loops (dialogbox.cpp)
// Gives a message to the innermost modal loop's filter of this thread (dialog
// keys, PreTranslateMessage), so message pumps inside a modal window behave
// as its loop does; true when the filter used it.
bool FilterThroughModal(MSG& msg);

// --- other processes (ipc.cpp)
namespace ipc {
struct ForeignWindow {
  uint32_t handle = 0;
  DWORD pid = 0;
  DWORD tid = 0;
  bool visible = false;
  std::u16string className;
  std::u16string title;
  std::string instance;  // the owning process's entry in the registry
};
// Starts the listener and publishes this process in the per-user registry.
void EnsureStarted();
uint32_t AllocateHandle();
// Rewrites this process's entry after a top-level window changed.
void PublishTopLevel();
// The top-level windows of the other live processes of the user as one
// listing saw them, for as long as the object lives: lookups on the thread
// that made it answer from it for the windows it listed, so a walk that
// asks about every window it lists (EnumWindows) asks the file system
// nothing per window. Listings made within one another stack.
class ForeignListing {
 public:
  ForeignListing();
  ~ForeignListing();
  ForeignListing(const ForeignListing&) = delete;
  ForeignListing& operator=(const ForeignListing&) = delete;
  // Their handles, in the listing's order.
  const std::vector<uint32_t>& handles() const { return handles_; }

 private:
  friend std::optional<ForeignWindow> LookupForeign(uint32_t handle, bool anyOfProcess);
  struct Entries;
  std::unique_ptr<Entries> entries_;
  std::vector<uint32_t> handles_;
  const ForeignListing* outer_;
};
// The first of those windows after the one with handle `after` (from the first
// without) for which `match` is true; none when there is none, or when
// `after` is none of them.
std::optional<ForeignWindow> NextForeign(std::optional<uint32_t> after,
                                         const std::function<bool(const ForeignWindow&)>& match);
// A top-level window of another live process. With `anyOfProcess` also a
// handle from that process's handle blocks that is not listed (a child, or
// one already gone: its process answers for it).
std::optional<ForeignWindow> LookupForeign(uint32_t handle, bool anyOfProcess = false);
// The bytes of other processes' WM_COPYDATA that this process holds now,
// in its listener's connections and its windows' threads together.
std::atomic<size_t>& CopyDataHeld();
// The WM_COPYDATA bytes of one request, counted in CopyDataHeld() for as
// long as they are held (by the listener, then by the window's thread that
// takes the send); `Alloc` makes their blocks.
template <class Alloc = std::allocator<uint8_t>>
class BasicCopyBytes {
 public:
  BasicCopyBytes() = default;
  BasicCopyBytes(BasicCopyBytes&& other) noexcept
      : bytes_(std::move(other.bytes_)), counted_(std::exchange(other.counted_, 0)) {}
  BasicCopyBytes& operator=(BasicCopyBytes&& other) noexcept {
    if (this != &other) {
      Release();
      bytes_ = std::move(other.bytes_);
      counted_ = std::exchange(other.counted_, 0);
    }
    return *this;
  }
  ~BasicCopyBytes() { Release(); }

  size_t size() const { return bytes_.size(); }
  size_t capacity() const { return counted_; }
  uint8_t* data() { return bytes_.empty() ? nullptr : bytes_.data(); }
  // Room for `capacity` bytes; the new block is counted whole before the
  // old one goes, as both live while the bytes move. A block that cannot
  // be made (std::bad_alloc) is not counted: the count stays what is held.
  void Grow(size_t capacity) {
    CopyDataHeld() += capacity;
    try {
      bytes_.reserve(capacity);
    } catch (...) {
      CopyDataHeld() -= capacity;
      throw;
    }
    CopyDataHeld() -= counted_;
    counted_ = capacity;
  }
  void Append(const uint8_t* bytes, size_t n) { bytes_.insert(bytes_.end(), bytes, bytes + n); }

 private:
  void Release() {
    CopyDataHeld() -= counted_;
    counted_ = 0;
    bytes_ = {};
  }

  std::vector<uint8_t, Alloc> bytes_;
  size_t counted_ = 0;
};
enum class Status { Ok, NoWindow, Refused, Failed, Timeout };
Status RemotePost(const ForeignWindow& w, UINT msg, WPARAM wParam, LPARAM lParam);
Status RemoteSend(const ForeignWindow& w, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT* result);
UINT RegisterMessage(std::u16string_view name);
// True when the message may cross to another process with these parameters.
bool CrossProcessAllowed(UINT msg, WPARAM wParam, LPARAM lParam);
}  // namespace ipc

}  // namespace velmar::wm
