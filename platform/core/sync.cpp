#include "platform/core/sync.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace {

thread_local DWORD t_lastError = 0;

// Every signalable object shares one condition variable: state changes are
// rare and waits on several objects become simple. The pair is never
// destroyed: a detached thread (a process's watch, a thread made here) may
// still mark its object and wake the waiters while the program exits, after
// the static objects have gone.
struct Signals {
  std::mutex lock;
  std::condition_variable changed;
};
Signals& Shared() {
  static Signals* signals = new Signals();
  return *signals;
}

struct KernelObject {
  virtual ~KernelObject() = default;
  // Called with the shared lock held: true when the wait is satisfied (and consumed).
  virtual bool TryAcquire() = 0;
  virtual bool IsMutex() const { return false; }
};

struct Event : KernelObject {
  bool manual = false;
  bool signaled = false;
  bool TryAcquire() override {
    if (!signaled) return false;
    if (!manual) signaled = false;
    return true;
  }
};

struct Thread : KernelObject {
  std::thread th;
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
  DWORD id = 0;
  bool suspended = false;
  std::condition_variable resume;
  bool TryAcquire() override { return done; }
};

// Another process: a thread of its own sleeps on the process's descriptor
// (pidfd) and marks the object once the process has ended, so waiters sleep
// too. The thread keeps what it needs and ends by itself when the handle goes.
struct ProcessWatch {
  int pidfd = -1;
  int stop = -1;
  bool ended = false;  // under the shared lock
  ~ProcessWatch() {
    if (pidfd >= 0) close(pidfd);
    if (stop >= 0) close(stop);
  }
};

struct Process : KernelObject {
  std::shared_ptr<ProcessWatch> watch;
  ~Process() override {
    uint64_t one = 1;
    (void)!write(watch->stop, &one, sizeof one);
  }
  bool TryAcquire() override { return watch->ended; }
};

// One per name and process; handles share it so one thread may take the same
// named mutex through several handles, as on Windows.
struct NamedMutexState {
  std::string name;
  int lockFd = -1;
  int refFd = -1;
  DWORD owner = 0;
  int count = 0;
  int handles = 0;
};
std::map<std::string, std::shared_ptr<NamedMutexState>> g_named;

struct Mutex : KernelObject {
  std::shared_ptr<NamedMutexState> st;
  bool TryAcquire() override { return false; }
  bool IsMutex() const override { return true; }
};

struct Registry {
  std::map<HANDLE, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x1000;
};
Registry& Reg() {
  static Registry* r = new Registry();
  return *r;
}

HANDLE Add(std::shared_ptr<KernelObject> obj) {
  std::lock_guard<std::mutex> g(Shared().lock);
  HANDLE h = reinterpret_cast<HANDLE>(Reg().next += 4);
  Reg().objects[h] = std::move(obj);
  return h;
}

std::shared_ptr<KernelObject> Get(HANDLE h) {
  auto it = Reg().objects.find(h);
  return it == Reg().objects.end() ? nullptr : it->second;
}

// Asked on every mutex the store takes, so the kernel is asked once per
// thread; a forked child is a new thread and asks again.
thread_local DWORD t_tid = 0;
const bool g_tidResetInChild = [] {
  pthread_atfork(nullptr, nullptr, [] { t_tid = 0; });
  return true;
}();

DWORD Tid() {
  if (t_tid == 0) t_tid = static_cast<DWORD>(syscall(SYS_gettid));
  return t_tid;
}
std::string LockPath(const std::string& name, const char* ext) {
  std::string safe;
  for (char c : name) safe.push_back((isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.') ? c : '_');
  return velmar::RuntimeFolder() + "/mutex-" + safe + "-" + std::to_string(std::hash<std::string>{}(name)) + ext;
}

// Takes the mutex for this thread within `ms`; the shared lock is not held.
bool AcquireMutex(NamedMutexState& st, DWORD ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  DWORD me = Tid();
  std::unique_lock<std::mutex> g(Shared().lock);
  if (st.owner == me) {
    ++st.count;
    return true;
  }
  // Inside this process first.
  while (st.owner != 0) {
    if (ms == INFINITE) Shared().changed.wait(g);
    else if (Shared().changed.wait_until(g, deadline) == std::cv_status::timeout && st.owner != 0) return false;
  }
  st.owner = me;
  st.count = 1;
  if (st.lockFd < 0) return true;  // unnamed: process-local only
  g.unlock();
  // Then across processes.
  bool ok = false;
  if (ms == INFINITE) {
    while (flock(st.lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
    ok = true;
  } else {
    while (true) {
      if (flock(st.lockFd, LOCK_EX | LOCK_NB) == 0) {
        ok = true;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (!ok) {
    g.lock();
    st.owner = 0;
    st.count = 0;
    Shared().changed.notify_all();
  }
  return ok;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

void InitializeCriticalSection(CRITICAL_SECTION* cs) { cs->impl = new std::recursive_mutex(); }
void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}
void EnterCriticalSection(CRITICAL_SECTION* cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return static_cast<std::recursive_mutex*>(cs->impl)->try_lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE fn, void* param, DWORD flags, DWORD* threadId) {
  auto t = std::make_shared<Thread>();
  t->suspended = (flags & CREATE_SUSPENDED) != 0;
  Thread* raw = t.get();
  HANDLE h = Add(t);
  std::promise<DWORD> idPromise;
  std::future<DWORD> id = idPromise.get_future();
  // The thread keeps its object alive until it ends; the handle holds it too.
  raw->th = std::thread([raw, fn, param, p = std::move(idPromise), keep = t]() mutable {
    {
      std::lock_guard<std::mutex> g(Shared().lock);
      raw->id = Tid();
    }
    p.set_value(raw->id);
    {
      std::unique_lock<std::mutex> g(Shared().lock);
      raw->resume.wait(g, [raw] { return !raw->suspended; });
    }
    DWORD code = fn(param);
    std::lock_guard<std::mutex> g(Shared().lock);
    raw->exitCode = code;
    raw->done = true;
    Shared().changed.notify_all();
    keep.reset();
  });
  raw->th.detach();
  DWORD tid = id.get();
  if (threadId) *threadId = tid;
  return h;
}

BOOL GetExitCodeThread(HANDLE h, DWORD* code) {
  std::lock_guard<std::mutex> g(Shared().lock);
  auto t = std::dynamic_pointer_cast<Thread>(Get(h));
  if (!t || !code) return FALSE;
  *code = t->exitCode;
  return TRUE;
}

DWORD ResumeThread(HANDLE h) {
  std::lock_guard<std::mutex> g(Shared().lock);
  auto t = std::dynamic_pointer_cast<Thread>(Get(h));
  if (!t) return static_cast<DWORD>(-1);
  DWORD was = t->suspended ? 1 : 0;
  t->suspended = false;
  t->resume.notify_all();
  return was;
}

DWORD GetCurrentThreadId() { return Tid(); }
namespace {
// The process id, asked of the system once: the window layer wants it for
// every message it posts or dispatches. A child made by fork asks again.
std::atomic<pid_t> g_pid{0};
void ForgetPid() { g_pid.store(0, std::memory_order_relaxed); }
}  // namespace

DWORD GetCurrentProcessId() {
  pid_t pid = g_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static const bool watched = pthread_atfork(nullptr, nullptr, ForgetPid) == 0;
    pid = getpid();
    // Without the fork handler a child would keep its parent's id.
    if (watched) g_pid.store(pid, std::memory_order_relaxed);
  }
  return static_cast<DWORD>(pid);
}

HANDLE OpenProcess(DWORD access, BOOL, DWORD processId) {
  auto watch = std::make_shared<ProcessWatch>();
  if ((access & ~SYNCHRONIZE) == 0 && processId != 0) {
    watch->pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
    watch->stop = eventfd(0, EFD_CLOEXEC);
  }
  if (watch->pidfd < 0 || watch->stop < 0) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  std::thread([watch] {
    pollfd fds[2] = {{watch->pidfd, POLLIN, 0}, {watch->stop, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    if (fds[0].revents & POLLIN) {
      {
        std::lock_guard<std::mutex> g(Shared().lock);
        watch->ended = true;
      }
      Shared().changed.notify_all();
    }
  }).detach();
  auto process = std::make_shared<Process>();
  process->watch = std::move(watch);
  return Add(process);
}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR) {
  auto e = std::make_shared<Event>();
  e->manual = manualReset;
  e->signaled = initialState;
  return Add(e);
}

BOOL SetEvent(HANDLE h) {
  std::lock_guard<std::mutex> g(Shared().lock);
  auto e = std::dynamic_pointer_cast<Event>(Get(h));
  if (!e) return FALSE;
  e->signaled = true;
  Shared().changed.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE h) {
  std::lock_guard<std::mutex> g(Shared().lock);
  auto e = std::dynamic_pointer_cast<Event>(Get(h));
  if (!e) return FALSE;
  e->signaled = false;
  return TRUE;
}

std::string velmar::NamedMutexFile(LPCWSTR name) {
  return name && *name ? LockPath(velmar::Utf16ToUtf8(name), ".ref") : std::string();
}

HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR name) {
  std::shared_ptr<NamedMutexState> st;
  bool existed = false;
  {
    std::lock_guard<std::mutex> g(Shared().lock);
    std::string key = name ? velmar::Utf16ToUtf8(name) : std::string();
    if (!key.empty()) {
      auto it = g_named.find(key);
      if (it != g_named.end()) {
        st = it->second;
        existed = true;
      }
    }
    if (!st) {
      st = std::make_shared<NamedMutexState>();
      st->name = key;
      if (!key.empty()) {
        st->lockFd = velmar::OpenOwnFile(LockPath(key, ".lock"), O_RDWR | O_CREAT);
        st->refFd = velmar::OpenOwnFile(LockPath(key, ".ref"), O_RDWR | O_CREAT);
        if (st->lockFd < 0 || st->refFd < 0) {
          if (st->lockFd >= 0) close(st->lockFd);
          if (st->refFd >= 0) close(st->refFd);
          SetLastError(ERROR_ACCESS_DENIED);
          return nullptr;
        }
        // Every process holding the name keeps a shared lock on its ref file;
        // a free exclusive lock means nobody else has it open.
        if (flock(st->refFd, LOCK_EX | LOCK_NB) == 0) {
          flock(st->refFd, LOCK_SH);
        } else {
          existed = true;
          flock(st->refFd, LOCK_SH);
        }
        g_named[key] = st;
      }
    }
    ++st->handles;
  }
  auto m = std::make_shared<Mutex>();
  m->st = st;
  HANDLE h = Add(m);
  // As on Windows, the initial-owner request counts only for the creator: a
  // second holder of the name gets its handle at once (and no ownership),
  // so a single-instance check never waits for the first instance.
  if (initialOwner && !existed) AcquireMutex(*st, INFINITE);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE h) {
  std::lock_guard<std::mutex> g(Shared().lock);
  auto m = std::dynamic_pointer_cast<Mutex>(Get(h));
  if (!m || m->st->owner != Tid()) return FALSE;
  if (--m->st->count == 0) {
    if (m->st->lockFd >= 0) flock(m->st->lockFd, LOCK_UN);
    m->st->owner = 0;
    Shared().changed.notify_all();
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, TRUE, ms); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  if (count == 0 || !handles) return WAIT_FAILED;
  if (count == 1) {
    std::shared_ptr<KernelObject> obj;
    {
      std::lock_guard<std::mutex> g(Shared().lock);
      obj = Get(handles[0]);
    }
    if (!obj) return WAIT_FAILED;
    if (obj->IsMutex()) return AcquireMutex(*static_cast<Mutex*>(obj.get())->st, ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  std::unique_lock<std::mutex> g(Shared().lock);
  while (true) {
    std::vector<std::shared_ptr<KernelObject>> objs;
    for (DWORD i = 0; i < count; ++i) {
      auto o = Get(handles[i]);
      if (!o || o->IsMutex()) return WAIT_FAILED;
      objs.push_back(o);
    }
    if (waitAll) {
      bool all = true;
      for (auto& o : objs) {
        bool ready;
        if (auto* e = dynamic_cast<Event*>(o.get())) ready = e->signaled;
        else if (auto* p = dynamic_cast<Process*>(o.get())) ready = p->watch->ended;
        else ready = static_cast<Thread*>(o.get())->done;
        all = all && ready;
      }
      if (all) {
        for (auto& o : objs) o->TryAcquire();
        return WAIT_OBJECT_0;
      }
    } else {
      for (DWORD i = 0; i < count; ++i)
        if (objs[i]->TryAcquire()) return WAIT_OBJECT_0 + i;
    }
    if (ms == 0) return WAIT_TIMEOUT;
    if (ms == INFINITE) Shared().changed.wait(g);
    else if (Shared().changed.wait_until(g, deadline) == std::cv_status::timeout) {
      // One last look before giving up.
      ms = 0;
    }
  }
}

BOOL CloseHandle(HANDLE h) {
  std::shared_ptr<KernelObject> obj;
  {
    std::lock_guard<std::mutex> g(Shared().lock);
    auto it = Reg().objects.find(h);
    if (it == Reg().objects.end()) return FALSE;
    obj = it->second;
    Reg().objects.erase(it);
    if (auto* m = dynamic_cast<Mutex*>(obj.get())) {
      auto st = m->st;
      if (--st->handles == 0) {
        if (st->lockFd >= 0) close(st->lockFd);
        if (st->refFd >= 0) close(st->refFd);
        if (!st->name.empty()) g_named.erase(st->name);
      }
    }
  }
  return TRUE;
}

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

ULONGLONG GetTickCount64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

namespace {
void Fill(SYSTEMTIME* st, const tm& t, long nsec) {
  st->wYear = static_cast<WORD>(t.tm_year + 1900);
  st->wMonth = static_cast<WORD>(t.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st->wDay = static_cast<WORD>(t.tm_mday);
  st->wHour = static_cast<WORD>(t.tm_hour);
  st->wMinute = static_cast<WORD>(t.tm_min);
  st->wSecond = static_cast<WORD>(t.tm_sec);
  st->wMilliseconds = static_cast<WORD>(nsec / 1000000);
}
}  // namespace

void GetLocalTime(SYSTEMTIME* st) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  Fill(st, t, ts.tv_nsec);
}

void GetSystemTime(SYSTEMTIME* st) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  gmtime_r(&ts.tv_sec, &t);
  Fill(st, t, ts.tv_nsec);
}
