// Per-thread message queues: posting, sending between threads, retrieval in
// the Windows order (sent messages, posted messages, WM_QUIT, WM_PAINT,
// WM_TIMER), timers and the dispatch context.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/core/sync.h"
#include "platform/window/internal.h"
#include "platform/window/pump.h"

namespace velmar::wm {

namespace {

// Guards the map from Queues(). QueueOf hands out a shared_ptr, so a queue found under this lock
// stays valid after the lock is let go, even when its thread ends.
std::mutex g_queuesLock;
std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
  // Allocated once and never freed, so a thread that ends during process exit can still unregister
  // itself here.
  static auto* m = new std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>();
  return *m;
}

// Finishes a send, handled or not. The result and the delivered flag are written before the
// release store, which pairs with the acquire load in SendLocal: a sender that sees done also sees
// both. The wake comes after the store, or the sender could look, find done still false and sleep
// again.
void Complete(const std::shared_ptr<SentMessage>& sm, LRESULT result, bool delivered) {
  sm->result = result;
  sm->delivered = delivered;
  auto reply = sm->replyTo;
  auto onDone = sm->onDone;
  sm->done.store(true, std::memory_order_release);
  if (reply) reply->Wake();
  if (onDone) onDone(result, delivered);
}

// A plain bool without a destructor, so MyQueue can still read it when it is called after
// QueueHolder has been destroyed.
thread_local bool t_queueGone = false;

// Ends the queue when its thread ends: waiting senders get 0, the thread's
// windows go away.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    if (!q) return;
    // The thread is still here: its windows are destroyed the normal way,
    // so their objects get WM_DESTROY and WM_NCDESTROY.
    std::vector<uint32_t> roots;
    {
      std::lock_guard<std::mutex> g(S().m);
      for (auto& [h, w] : S().windows) {
        if (w->threadId != q->tid) continue;
        auto parent = w->parent ? FindLocked(w->parent) : nullptr;
        // Only the tops of this thread's window trees are collected: a window counts if its parent
        // is gone or belongs to another thread. Children with a parent on this thread go down with
        // that parent.
        if (!parent || parent->threadId != q->tid) roots.push_back(h);
      }
    }
    // Runs while the queue is still registered and alive, so window procedures can post and send
    // during their destruction. Each handle is looked up again because destroying one root may
    // already have taken another with it.
    for (auto h : roots)
      if (Find(H(h))) DestroyWindow(H(h));
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard<std::mutex> g(q->m);
      // Set under the queue's lock, the same one posters and senders hold when they check it. One
      // that fetched the queue earlier either got its entry in before this point, and it is
      // handled below, or sees dead and fails.
      q->dead = true;
      pending.swap(q->sent);
      q->posted.clear();
      q->timers.clear();
    }
    // Completed outside the lock, since Complete wakes other queues and runs onDone callbacks.
    for (auto& sm : pending) Complete(sm, 0, false);
    {
      std::lock_guard<std::mutex> g(g_queuesLock);
      Queues().erase(q->tid);
    }
    DropThreadWindows(q->tid);
    t_queueGone = true;
  }
};
thread_local QueueHolder t_queue;

thread_local DWORD t_senderPid = 0;
thread_local bool t_inSend = false;
thread_local DWORD t_retrievedSender = 0;

std::mutex g_barrierLock;
std::map<uint64_t, bool>& Barriers() {
  static auto* m = new std::map<uint64_t, bool>();
  return *m;
}
// Ids start at 1, which leaves 0 free for PostBarrier to report that there was no live queue.
uint64_t g_nextBarrier = 0;

// Marks the barrier only if it is still registered; one already forgotten by its owner is not
// brought back.
void PassBarrier(uint64_t id) {
  std::lock_guard<std::mutex> g(g_barrierLock);
  auto it = Barriers().find(id);
  if (it != Barriers().end()) it->second = true;
}

// No filter takes everything, and -1 takes only messages without a window. Any other filter takes
// the window itself and those IsChild reports under it, but no thread messages.
bool HwndMatches(uint32_t msgHwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return msgHwnd == 0;
  return msgHwnd == V(filter) || (msgHwnd && IsChild(filter, H(msgHwnd)));
}

// Both bounds are inclusive, and 0 with 0 means no range at all: 0x100 to 0x108 lets 0x108 through
// and stops 0x109.
bool RangeMatches(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

// The windows of this thread that need painting, in painting order:
// parents before their children, children from the back to the front, so
// what is painted later lies on top as it does on the screen.
uint32_t PaintableWindow(DWORD tid, HWND filter) {
  std::vector<uint32_t> order;
  {
    std::lock_guard<std::mutex> g(S().m);
    std::function<void(uint32_t)> walk = [&](uint32_t h) {
      auto w = FindLocked(h);
      // A hidden or dying window ends the walk here, so nothing beneath it is painted either. The
      // thread is tested only on the next line, because a window of another thread may have
      // children that belong to this one.
      if (!w || !(w->style & WS_VISIBLE) || w->destroying) return;
      if (w->threadId == tid && w->invalid && w->redraw) order.push_back(h);
      for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) walk(*it);
    };
    for (auto it = S().topLevel.rbegin(); it != S().topLevel.rend(); ++it) walk(*it);
  }
  for (auto h : order)
    if (HwndMatches(h, filter)) return h;
  return 0;
}

thread_local LPARAM t_extraInfo = 0;
// Keeps idle work from nesting: if OnThreadIdle itself looks for messages and finds none, the
// inner call returns at once.
thread_local bool t_inIdle = false;

// Tells the screen that this thread has nothing left to do for now.
void ThreadIdle() {
  auto* backend = ScreenBackend();
  if (!backend || t_inIdle) return;
  t_inIdle = true;
  backend->OnThreadIdle();
  t_inIdle = false;
}

// The core of GetMessageW and PeekMessageW. Each round delivers sent messages first, then tries
// posted ones, quit, paint and timers, and returns at the first match. Without a match it reports
// idle, then returns false or sleeps until a wake or the next timer and starts over. With wait set
// it returns only when it has a message.
bool Retrieve(MSG* out, HWND filter, UINT min, UINT max, UINT flags, bool wait) {
  auto q = MyQueue();
  bool remove = (flags & PM_REMOVE) != 0;
  while (true) {
    while (DeliverOneSent(*q)) {
    }
    // Stays -1, meaning sleep without limit, unless a matching timer sets a shorter wait below.
    int waitMs = -1;
    std::shared_ptr<std::function<void()>> task;
    {
      std::lock_guard<std::mutex> g(q->m);
      // A barrier passes only at the head of the queue and only on a removing call. With A,
      // barrier 7 and B posted, one call takes A; the next one passes 7 and then takes B. So 7
      // passes when the thread comes back for more after A, not when A is handed out. A peek
      // without removal leaves it in place.
      while (remove && !q->posted.empty() && q->posted.front().msg.message == kBarrierMessage && !q->posted.front().task) {
        PassBarrier(static_cast<uint64_t>(q->posted.front().msg.lParam));
        q->posted.pop_front();
      }
      for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (it->task) {
          // A screen's work runs in its turn, whatever the filter.
          task = std::move(it->task);
          q->posted.erase(it);
          break;
        }
        // This barrier still has messages ahead of it that were not taken, for instance because of
        // the filter, so it is stepped over and left in place.
        if (it->msg.message == kBarrierMessage) continue;
        if (!HwndMatches(V(it->msg.hwnd), filter) || !RangeMatches(it->msg.message, min, max)) continue;
        *out = it->msg;
        // Sender and extra info describe the latest retrieved message; DispatchMessageW and
        // TranslateMessage read them later. The synthesized messages below reset both to 0 so that
        // nothing stale carries over.
        t_retrievedSender = it->senderPid;
        t_extraInfo = static_cast<LPARAM>(it->extra);
        if (remove) {
          q->posted.erase(it);
          NoteInputState(*out);
        }
        q->lastMessageTime = out->time;
        return true;
      }
      // Reached only when no posted message matched, so messages posted before or after
      // PostQuitMessage still come out first. Window and range filters do not hold the quit back.
      if (!task && q->quit) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, GetTickCount(), {}};
        if (remove) q->quit = false;
        t_retrievedSender = 0;
        t_extraInfo = 0;
        return true;
      }
    }
    // Run with the queue unlocked, since the task may post to this very queue and the mutex is not
    // recursive. The round then starts over, because the task may have changed anything.
    if (task) {
      (*task)();
      continue;
    }
    if (RangeMatches(WM_PAINT, min, max)) {
      // The paint message is made up on the spot and nothing is removed for it. The window's
      // invalid mark is not cleared here, so the same window is reported again until something
      // else clears it.
      if (uint32_t h = PaintableWindow(q->tid, filter)) {
        *out = MSG{H(h), WM_PAINT, 0, 0, GetTickCount(), {}};
        t_retrievedSender = 0;
        t_extraInfo = 0;
        return true;
      }
    }
    {
      std::lock_guard<std::mutex> g(q->m);
      auto now = Clock::now();
      Timer* due = nullptr;
      for (auto& t : q->timers) {
        if (!HwndMatches(t.hwnd, filter) || !RangeMatches(WM_TIMER, min, max)) continue;
        // Of several overdue timers the one due earliest wins, and on a tie the one nearer the
        // front of the list.
        if (t.due <= now && (!due || t.due < due->due)) due = &t;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count();
        // The cast drops the fraction, so 1 is added to avoid waking too early: 9.7 ms left
        // becomes 9 and then a wait of 10.
        int ms = static_cast<int>(std::max<long long>(0, left) + 1);
        if (waitMs < 0 || ms < waitMs) waitMs = ms;
      }
      if (due) {
        *out = MSG{H(due->hwnd), WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->fn), GetTickCount(), {}};
        // One WM_TIMER at a time; the next is due a full period after this one is taken.
        if (remove) due->due = now + std::chrono::milliseconds(due->elapse);
        t_retrievedSender = 0;
        t_extraInfo = 0;
        return true;
      }
    }
    // Comes before the sleep, so whatever the idle work posts here sets the wake flag and the Wait
    // below returns at once.
    ThreadIdle();
    if (!wait) {
      // What the screen's idle work posted is there for the next look.
      return false;
    }
    q->Wait(waitMs);
  }
}

// A window's timers live with the thread that owns the window, which may not be the caller; timers
// without a window belong to the calling thread. Null means the window is unknown or its thread
// has no queue.
std::shared_ptr<ThreadQueue> TimerQueue(HWND hwnd) {
  if (!hwnd) return MyQueue();
  auto w = Find(hwnd);
  return w ? QueueOf(w->threadId) : nullptr;
}

}  // namespace

// Non-blocking, so the read in Wait can never hang on an empty counter.
ThreadQueue::ThreadQueue(DWORD t) : tid(t) { wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

ThreadQueue::~ThreadQueue() {
  if (wakeFd >= 0) close(wakeFd);
}

void ThreadQueue::Wake() {
  // What woke the thread before is not taken yet: the thread looks at its
  // queue again after it clears the flag, so it sees this change too.
  if (wakePending.exchange(true, std::memory_order_seq_cst)) return;
  uint64_t one = 1;
  (void)!write(wakeFd, &one, sizeof one);
}

// Sleeps until a Wake, activity on extraFd or the timeout; a negative timeout has no limit. True
// means only that extraFd is ready or hung up. A wake, a timeout and an interrupted poll all give
// false, so callers check their own condition again.
bool ThreadQueue::Wait(int timeoutMs, int extraFd) {
  pollfd fds[2] = {{wakeFd, POLLIN, 0}, {extraFd, POLLIN, 0}};
  int n = poll(fds, extraFd >= 0 ? 2 : 1, timeoutMs);
  if (n > 0 && (fds[0].revents & POLLIN)) {
    uint64_t v;
    (void)!read(wakeFd, &v, sizeof v);
    // Cleared after the read, never before: a Wake between the two finds
    // the flag set and writes nothing, and every caller looks at what it
    // waits for once Wait returns.
    wakePending.store(false, std::memory_order_seq_cst);
  }
  return n > 0 && extraFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
}

// Creates and registers the queue on the thread's first use. Until then QueueOf finds nothing for
// this thread, and posts from other threads to its id fail.
std::shared_ptr<ThreadQueue> MyQueue() {
  // While the thread ends its queue is gone: callers get one nobody can reach.
  if (t_queueGone) return std::make_shared<ThreadQueue>(GetCurrentThreadId());
  if (!t_queue.q) {
    auto q = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    {
      std::lock_guard<std::mutex> g(g_queuesLock);
      Queues()[q->tid] = q;
    }
    t_queue.q = q;
  }
  return t_queue.q;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD tid) {
  std::lock_guard<std::mutex> g(g_queuesLock);
  auto it = Queues().find(tid);
  return it == Queues().end() ? nullptr : it->second;
}

// Saves the outer values before setting its own, so dispatches nest: when a message sent from
// process 20 is handled in the middle of one from process 10, the destructor brings 10 back.
DispatchScope::DispatchScope(DWORD senderPid, bool inSend) : prevPid(t_senderPid), prevInSend(t_inSend) {
  t_senderPid = senderPid;
  t_inSend = inSend;
}

DispatchScope::~DispatchScope() {
  t_senderPid = prevPid;
  t_inSend = prevInSend;
}

// Places a marker behind everything already posted to the thread; the caller polls BarrierPassed
// and then calls ForgetBarrier.
uint64_t PostBarrier(DWORD threadId) {
  auto q = QueueOf(threadId);
  if (!q) return 0;
  uint64_t id;
  {
    // Registered before it is queued, or the target could reach the marker first and PassBarrier
    // would find no entry. This lock is released before q->m is taken, because Retrieve takes the
    // two the other way round, q->m first.
    std::lock_guard<std::mutex> g(g_barrierLock);
    id = ++g_nextBarrier;
    Barriers()[id] = false;
  }
  {
    std::lock_guard<std::mutex> g(q->m);
    if (q->dead) {
      ForgetBarrier(id);
      return 0;
    }
    q->posted.push_back(PostedMessage{MSG{nullptr, kBarrierMessage, 0, static_cast<LPARAM>(id), 0, {}}, 0});
  }
  q->Wake();
  return id;
}

bool BarrierPassed(uint64_t id) {
  std::lock_guard<std::mutex> g(g_barrierLock);
  auto it = Barriers().find(id);
  // An unknown id counts as passed. That covers the 0 from PostBarrier, so nobody waits on a
  // thread that has no queue.
  return it == Barriers().end() || it->second;
}

void ForgetBarrier(uint64_t id) {
  std::lock_guard<std::mutex> g(g_barrierLock);
  Barriers().erase(id);
}

// Takes one sent message and finishes it. True means an entry was taken, even if it was dropped
// unhandled; false means the list was empty, which is what ends the callers' loops.
bool DeliverOneSent(ThreadQueue& q) {
  std::shared_ptr<SentMessage> sm;
  {
    std::lock_guard<std::mutex> g(q.m);
    if (q.sent.empty()) return false;
    sm = q.sent.front();
    q.sent.pop_front();
  }
  auto w = Find(H(sm->hwnd));
  // The listener takes back a send whose sender hung up, but only when it
  // learns of it: a thread that becomes free meanwhile asks itself.
  if (!w || w->threadId != q.tid || (sm->senderGaveUp && sm->senderGaveUp())) {
    Complete(sm, 0, false);
    return true;
  }
  LRESULT r;
  {
    DispatchScope scope(sm->senderPid, true);
    // Called without the queue's lock, as the window procedure may post, send or retrieve messages
    // itself.
    r = CallProc(H(sm->hwnd), sm->msg, sm->wParam, sm->lParam);
  }
  Complete(sm, r, true);
  return true;
}

// Finds the queue through the window, so it must run while Find still knows the handle; afterwards
// it does nothing.
void KillWindowTimers(uint32_t hwnd) {
  auto w = Find(H(hwnd));
  if (!w) return;
  if (auto q = QueueOf(w->threadId)) {
    std::lock_guard<std::mutex> g(q->m);
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
  }
}

void DropPostedFor(uint32_t hwnd) {
  auto w = Find(H(hwnd));
  if (!w) return;
  if (auto q = QueueOf(w->threadId)) {
    std::lock_guard<std::mutex> g(q->m);
    std::erase_if(q->posted, [&](const PostedMessage& p) { return V(p.msg.hwnd) == hwnd; });
  }
}

// False means either that the window is not known here or that its thread has no live queue. No
// error code is set; PostMessageW tells the two apart with Find.
bool PostLocal(uint32_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid) {
  auto w = Find(H(hwnd));
  if (!w) return false;
  auto q = QueueOf(w->threadId);
  if (!q) return false;
  {
    std::lock_guard<std::mutex> g(q->m);
    if (q->dead) return false;
    q->posted.push_back(PostedMessage{MSG{H(hwnd), msg, wParam, lParam, GetTickCount(), {}}, senderPid});
  }
  q->Wake();
  return true;
}

// Queues the send and returns without waiting; the outcome arrives through onDone, called by the
// thread that completes the message. A null return means nothing was queued and onDone will not be
// called.
std::shared_ptr<SentMessage> SendFromOtherProcess(uint32_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                  DWORD senderPid, std::function<void(LRESULT, bool)> onDone,
                                                  std::function<bool()> senderGaveUp) {
  auto w = Find(H(hwnd));
  if (!w) return nullptr;
  auto q = QueueOf(w->threadId);
  if (!q) return nullptr;
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->senderPid = senderPid;
  sm->onDone = std::move(onDone);
  sm->senderGaveUp = std::move(senderGaveUp);
  sm->queue = q;
  {
    std::lock_guard<std::mutex> g(q->m);
    if (q->dead) return nullptr;
    // Every field is filled in before this point, since the target may take and complete the
    // message as soon as the lock is released.
    q->sent.push_back(sm);
  }
  q->Wake();
  return sm;
}

// Has an effect only while the message still waits in the list. Once DeliverOneSent has taken it,
// it is no longer found and its handling goes on. Null is accepted.
void WithdrawSent(const std::shared_ptr<SentMessage>& sm) {
  auto q = sm ? sm->queue.lock() : nullptr;
  if (!q) return;
  std::lock_guard<std::mutex> g(q->m);
  std::erase(q->sent, sm);
}

namespace {

// Sends to a window of this process; waits (handling messages sent to this
// thread meanwhile) up to timeoutMs (-1: no limit).
bool SendLocal(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs,
               LRESULT* result) {
  HWND hwnd = H(w->handle);
  // A send to the caller's own thread is a direct call: it passes the queue by, the timeout plays
  // no part, and InSendMessage reports FALSE inside it.
  if (w->threadId == GetCurrentThreadId()) {
    DispatchScope scope(GetCurrentProcessId(), false);
    *result = CallProc(hwnd, msg, wParam, lParam);
    return true;
  }
  auto target = QueueOf(w->threadId);
  if (!target) return false;
  auto me = MyQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = w->handle;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->senderPid = GetCurrentProcessId();
  sm->replyTo = me;
  sm->queue = target;
  {
    std::lock_guard<std::mutex> g(target->m);
    if (target->dead) return false;
    target->sent.push_back(sm);
  }
  target->Wake();
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  while (!sm->done.load(std::memory_order_acquire)) {
    // Keeps two threads from locking each other up: if the target's procedure sends back to this
    // thread, that message is handled here while the first send is still open. Window procedures
    // of this thread can therefore run inside a SendMessageW.
    if (DeliverOneSent(*me)) continue;
    int wait = -1;
    if (timeoutMs >= 0) {
      // Fractions are cut off, so less than 1 ms left counts as expired. With a timeout of 0 the
      // loop delivers what waits for this thread and then gives up unless the answer is already
      // there.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        // Too late: nobody waits. Not taken yet, it is never handled (its
        // parameters may point at what the sender lets go now); taken, it
        // runs to its end.
        WithdrawSent(sm);
        sm->replyTo.reset();
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
      wait = static_cast<int>(left);
    }
    me->Wait(wait);
  }
  *result = sm->result;
  // Completed but not handled: the window or its thread went away first, and the result is 0.
  if (!sm->delivered) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return sm->delivered;
}

bool SendAny(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT* result) {
  *result = 0;
  if (hwnd == HWND_BROADCAST) {
    MSG broadcast{nullptr, msg, wParam, lParam, 0, {}};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
          auto* m = reinterpret_cast<MSG*>(p);
          LRESULT ignored;
          // Individual answers and failures are dropped, and the broadcast as a whole reports
          // success with a result of 0. A window in another process gets at most 5000 ms.
          if (auto w = Find(h)) SendLocal(w, m->message, m->wParam, m->lParam, -1, &ignored);
          else if (auto f = ipc::LookupForeign(V(h), true); f && ipc::CrossProcessAllowed(m->message, m->wParam, m->lParam))
            ipc::RemoteSend(*f, m->message, m->wParam, m->lParam, 5000, &ignored);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&broadcast));
    return true;
  }
  // Windows of this process are tried first; only a handle unknown here is looked up among those
  // of other processes.
  if (auto w = Find(hwnd)) return SendLocal(w, msg, wParam, lParam, timeoutMs, result);
  auto f = hwnd ? ipc::LookupForeign(V(hwnd), true) : std::nullopt;
  if (!f) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (!ipc::CrossProcessAllowed(msg, wParam, lParam)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  switch (ipc::RemoteSend(*f, msg, wParam, lParam, timeoutMs, result)) {
    case ipc::Status::Ok: return true;
    case ipc::Status::Refused: SetLastError(ERROR_INVALID_PARAMETER); return false;
    case ipc::Status::Timeout: SetLastError(ERROR_TIMEOUT); return false;
    default: SetLastError(ERROR_INVALID_WINDOW_HANDLE); return false;
  }
}

}  // namespace

}  // namespace velmar::wm

using namespace velmar;
using namespace velmar::wm;

namespace velmar {
DWORD CurrentMessageSenderProcessId() { return t_senderPid; }
}  // namespace velmar

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    // Its data lives only for the time of a send.
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    // The handles are collected first and posted to after the enumeration has finished. A failed
    // post to one window does not stop the others.
    std::vector<HWND> all;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    for (HWND h : all) PostMessageW(h, msg, wParam, lParam);
    return TRUE;
  }
  if (PostLocal(V(hwnd), msg, wParam, lParam, GetCurrentProcessId())) return TRUE;
  if (Find(hwnd)) return FALSE;  // its thread has ended
  auto f = ipc::LookupForeign(V(hwnd), true);
  if (!f) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!ipc::CrossProcessAllowed(msg, wParam, lParam)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (ipc::RemotePost(*f, msg, wParam, lParam)) {
    case ipc::Status::Ok: return TRUE;
    case ipc::Status::Refused: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    default: SetLastError(ERROR_INVALID_WINDOW_HANDLE); return FALSE;
  }
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A thread posting to itself gets its queue created on demand. Any other thread must already
  // have one, otherwise the call fails with ERROR_INVALID_PARAMETER.
  auto q = threadId == GetCurrentThreadId() ? MyQueue() : QueueOf(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(q->m);
    if (q->dead) return FALSE;
    q->posted.push_back(PostedMessage{MSG{nullptr, msg, wParam, lParam, GetTickCount(), {}}, GetCurrentProcessId()});
  }
  q->Wake();
  return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  SendAny(hwnd, msg, wParam, lParam, -1, &r);
  return r;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout, DWORD_PTR* result) {
  LRESULT r = 0;
  // Values that do not fit a positive int, INFINITE (0xFFFFFFFF) among them, become -1, which
  // means no limit; 5000 stays 5000.
  bool ok = SendAny(hwnd, msg, wParam, lParam, timeout > 0x7FFFFFFFu ? -1 : static_cast<int>(timeout), &r);
  if (result) *result = static_cast<DWORD_PTR>(r);
  return ok ? 1 : 0;
}

namespace {

// The thread's WH_GETMESSAGE hooks, oldest first.
struct Hook {
  HHOOK id;
  HOOKPROC proc;
};
thread_local std::vector<Hook> t_getMessageHooks;
std::atomic<uintptr_t> g_nextHook{1};

// The index counts from the newest hook: with three installed, 0 is the last element and 2 the
// first. Past the oldest hook the chain ends with 0.
LRESULT CallHookFrom(size_t index, int code, WPARAM wParam, LPARAM lParam) {
  if (index >= t_getMessageHooks.size()) return 0;
  // A copy: the hook may unhook itself or others meanwhile.
  const Hook hook = t_getMessageHooks[t_getMessageHooks.size() - 1 - index];
  return hook.proc(code, wParam, lParam);
}

// Hooks get the message by pointer before it is copied to the caller, so what they change is what
// the caller receives.
void RunGetMessageHooks(MSG& m, UINT flags) {
  if (!t_getMessageHooks.empty()) CallHookFrom(0, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(&m));
}

}  // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  // Hooks are kept per thread, so only the calling thread is accepted, either by its id or as 0.
  if (idHook != WH_GETMESSAGE || !proc || (threadId != 0 && threadId != GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto id = reinterpret_cast<HHOOK>(g_nextHook.fetch_add(1));
  t_getMessageHooks.push_back(Hook{id, proc});
  return id;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto it = std::find_if(t_getMessageHooks.begin(), t_getMessageHooks.end(), [&](const Hook& h) { return h.id == hook; });
  if (it == t_getMessageHooks.end()) return FALSE;
  t_getMessageHooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  const size_t n = t_getMessageHooks.size();
  for (size_t i = 0; i < n; ++i) {
    // Finds the caller's place in the chain and goes on with the next older hook. A hook that is
    // no longer in the list ends the chain with 0.
    if (t_getMessageHooks[n - 1 - i].id == hook) return CallHookFrom(i + 1, code, wParam, lParam);
  }
  return 0;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MSG m{};
  Retrieve(&m, hwnd, filterMin, filterMax, PM_REMOVE, true);
  RunGetMessageHooks(m, PM_REMOVE);
  if (msg) *msg = m;
  // Looks at the message after the hooks ran, so a hook that rewrites WM_QUIT also decides whether
  // the caller's loop goes on.
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  MSG m{};
  if (!Retrieve(&m, hwnd, filterMin, filterMax, removeFlags, false)) return FALSE;
  RunGetMessageHooks(m, removeFlags);
  if (msg) *msg = m;
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  // Works from the extra info of the last retrieved message, so it has to be called before the
  // next retrieval. Without extra info there is nothing to translate.
  if (!msg || !t_extraInfo) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  auto* backend = ScreenBackend();
  return backend && backend->TranslateKey(*msg, static_cast<ULONG_PTR>(t_extraInfo)) ? TRUE : FALSE;
}

LPARAM GetMessageExtraInfo() { return t_extraInfo; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  DWORD sender = t_retrievedSender ? t_retrievedSender : GetCurrentProcessId();
  // Used up by one dispatch. A message the program builds itself and dispatches afterwards counts
  // as coming from this process.
  t_retrievedSender = 0;
  if (msg->message == kScreenGoneMessage && !msg->hwnd) {
    HandleScreenGone(static_cast<uint32_t>(msg->wParam), msg->lParam != 0);
    return 0;
  }
  // Must stay ahead of the check for a null window, because timers set without a window carry
  // their callback here too.
  if (msg->message == WM_TIMER && msg->lParam) {
    RunningFrame frame(V(msg->hwnd), false);
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = Find(msg->hwnd);
  if (!w || w->threadId != GetCurrentThreadId()) return 0;
  DispatchScope scope(sender, false);
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  auto q = MyQueue();
  {
    std::lock_guard<std::mutex> g(q->m);
    // A flag rather than a queue entry, which is how Retrieve can hold it back behind posted
    // messages. A second call before the quit is taken only replaces the exit code.
    q->quit = true;
    q->quitCode = exitCode;
  }
  q->Wake();
}

BOOL WaitMessage() {
  MSG m;
  while (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) MyQueue()->Wait(50);
  return TRUE;
}

DWORD GetMessageTime() {
  auto q = MyQueue();
  std::lock_guard<std::mutex> g(q->m);
  return q->lastMessageTime;
}

BOOL InSendMessage() { return t_inSend ? TRUE : FALSE; }

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return ipc::RegisterMessage(name);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC fn) {
  auto q = TimerQueue(hwnd);
  if (!q) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  elapse = std::max<UINT>(elapse, 10);
  {
    std::lock_guard<std::mutex> g(q->m);
    if (!hwnd) {
      bool known = id && std::any_of(q->timers.begin(), q->timers.end(),
                                     [&](const Timer& t) { return t.hwnd == 0 && t.id == id; });
      // Without a window the caller's id counts only if it names a running timer, which is then
      // replaced. Otherwise a new id is assigned: asking for 5 on a fresh queue returns 1.
      if (!known) id = ++q->nextTimerId;
    }
    // Setting an existing timer again replaces it, so its period starts over from now.
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == V(hwnd) && t.id == id; });
    q->timers.push_back(Timer{V(hwnd), id, elapse, fn, Clock::now() + std::chrono::milliseconds(elapse)});
  }
  // The owner may be asleep with a wait worked out before this timer existed; waking makes it work
  // out a new one.
  q->Wake();
  // 0 would read as failure, so a window timer with id 0 returns 1. It is still stored under 0,
  // and KillTimer finds it by 0.
  return hwnd && id == 0 ? 1 : id;
}

namespace velmar::wm {
// Gives the period in force after SetTimer's lower limit: a timer set with 1 reports 10. 0 means
// there is no such timer.
UINT TimerPeriod(HWND hwnd, UINT_PTR id) {
  auto q = TimerQueue(hwnd);
  if (!q) return 0;
  std::lock_guard<std::mutex> g(q->m);
  for (const Timer& t : q->timers)
    if (t.hwnd == V(hwnd) && t.id == id) return t.elapse;
  return 0;
}
}  // namespace velmar::wm

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto q = TimerQueue(hwnd);
  if (!q) return FALSE;
  std::lock_guard<std::mutex> g(q->m);
  // Retrieve makes timer messages on demand from this list, so removing the entry leaves no queued
  // message of it behind.
  size_t n = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == V(hwnd) && t.id == id; });
  return n ? TRUE : FALSE;
}

namespace velmar {

void PumpMessagesFor(int milliseconds) {
  // Zero or a negative value sets the end to now: the queue is emptied once and the call returns
  // without sleeping.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds > 0 ? milliseconds : 0);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Taking the message cleared the queue's quit flag, so it is set again with the same exit
        // code for the caller's own loop to end on.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    // Sleep does not end when a message arrives, so it is cut into slices of at most 10 ms to look
    // at the queue in between. With 25 ms and an idle queue that is about 10, 10 and 5.
    Sleep(static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10)));
  }
}

}  // namespace velmar
