#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/core/launch.h"
#include "platform/core/sync.h"
#include "tools/testsupport/TestSupport.h"

namespace {

std::u16string UniqueName(const char* tag) {
  std::string s = std::string("velmar-test-") + tag + "-" + std::to_string(getpid());
  return std::u16string(s.begin(), s.end());
}

// Reads one byte from a pipe with a time-out; -1 on time-out or EOF.
int ReadByte(int fd, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0) return -1;
  char c = 0;
  return read(fd, &c, 1) == 1 ? c : -1;
}

TEST(NamedMutex, ReportsAlreadyExistedAcrossProcesses) {
  auto name = UniqueName("exists");
  HANDLE first = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  pid_t child = fork();
  if (child == 0) {
    HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
    char c = (h && GetLastError() == ERROR_ALREADY_EXISTS) ? 'y' : 'n';
    (void)write(p[1], &c, 1);
    _exit(0);
  }
  EXPECT_EQ(ReadByte(p[0], 5000), 'y');
  waitpid(child, nullptr, 0);
  CloseHandle(first);
  // Nobody holds it any more: a new creator is the first again.
  HANDLE again = CreateMutexW(nullptr, FALSE, name.c_str());
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(again);
}

TEST(NamedMutex, AnInitialOwnerRequestForAnExistingNameReturnsAtOnceWithoutOwnership) {
  auto name = UniqueName("owner");
  HANDLE first = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(first, nullptr);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  pid_t child = fork();
  if (child == 0) {
    HANDLE h = CreateMutexW(nullptr, TRUE, name.c_str());
    char c = (h && GetLastError() == ERROR_ALREADY_EXISTS && WaitForSingleObject(h, 0) == WAIT_TIMEOUT) ? 'y' : 'n';
    (void)write(p[1], &c, 1);
    _exit(0);
  }
  EXPECT_EQ(ReadByte(p[0], 5000), 'y');
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(ReleaseMutex(first));
  CloseHandle(first);
}

TEST(NamedMutex, SerialisesTwoProcessesAndIsReleasedWhenTheHolderDies) {
  auto name = UniqueName("serial");
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  pid_t child = fork();
  if (child == 0) {
    HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
    WaitForSingleObject(h, INFINITE);
    (void)write(p[1], "L", 1);
    pause();  // holds the mutex until killed
    _exit(0);
  }
  ASSERT_EQ(ReadByte(p[0], 5000), 'L');
  HANDLE mine = CreateMutexW(nullptr, FALSE, name.c_str());
  EXPECT_EQ(WaitForSingleObject(mine, 100), WAIT_TIMEOUT);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(WaitForSingleObject(mine, 5000), WAIT_OBJECT_0);
  // Recursive for the owning thread, as on Windows.
  EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mine));
  EXPECT_TRUE(ReleaseMutex(mine));
  EXPECT_FALSE(ReleaseMutex(mine));
  CloseHandle(mine);
}

TEST(NamedMutex, TwoHandlesInOneProcessExcludeOtherThreads) {
  auto name = UniqueName("threads");
  HANDLE a = CreateMutexW(nullptr, FALSE, name.c_str());
  HANDLE b = CreateMutexW(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  std::atomic<DWORD> other{0};
  struct Arg {
    HANDLE h;
    std::atomic<DWORD>* out;
  } arg{b, &other};
  HANDLE t = CreateThread(nullptr, 0, [](void* p) -> DWORD {
    auto* a = static_cast<Arg*>(p);
    a->out->store(WaitForSingleObject(a->h, 50) == WAIT_TIMEOUT ? 1 : 2);
    return 0;
  }, &arg, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(other.load(), 1u);
  ReleaseMutex(a);
  CloseHandle(t);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Sync, EventsAndThreads) {
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE autoEv = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  SetEvent(autoEv);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);  // consumed

  DWORD tid = 0;
  HANDLE t = CreateThread(nullptr, 0, [](void* p) -> DWORD {
    WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
    return 77;
  }, autoEv, 0, &tid);
  EXPECT_NE(tid, 0u);
  EXPECT_NE(tid, GetCurrentThreadId());
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  HANDLE both[] = {manual, autoEv};
  SetEvent(autoEv);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 77u);
  SetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  CloseHandle(t);
  CloseHandle(manual);
  CloseHandle(autoEv);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
}

// A process handle is signalled when the process ends, whether waited for
// alone or beside an event; a handle closed before then ends its watch.
TEST(Sync, AProcessHandleIsSignalledWhenTheProcessEnds) {
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(gate[1]);
    char c;
    (void)!read(gate[0], &c, 1);  // until the parent closes its end
    _exit(0);
  }
  close(gate[0]);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(process, nullptr);
  HANDLE dropped = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(CloseHandle(dropped));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[] = {event, process};
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
  close(gate[1]);
  EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  waitpid(child, nullptr, 0);
  CloseHandle(event);
  CloseHandle(process);

  // A process that is not there, or more than waiting asked for, gives no handle.
  SetLastError(0);
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(OpenProcess(SYNCHRONIZE | 0x1u, FALSE, static_cast<DWORD>(getpid())), nullptr);
}

constexpr const char* kExitRole = "VELMAR_SYNC_TEST_EXIT_ROLE";

}  // namespace

// The thread checker sees a condition variable touched after its end by
// itself; the other builds cannot, so the exit role below watches for it:
// while the role runs, a condition variable that another thread signalled
// and that the program's exit destroys ends the program with 70.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMAR_SYNC_TEST_TSAN 1
#endif
#endif
#if !defined(VELMAR_SYNC_TEST_TSAN) && !defined(__SANITIZE_THREAD__)
namespace {
std::atomic<bool> g_watchSignals{false};
std::atomic<bool> g_exiting{false};
pthread_t g_roleThread;
// Signalled from a thread other than the role's own, and destroyed by the
// exit (a few of each are enough).
std::atomic<std::uintptr_t> g_signalled[8];
std::atomic<std::uintptr_t> g_destroyed[8];

bool Holds(const std::atomic<std::uintptr_t> (&list)[8], const void* cond) {
  for (const auto& slot : list)
    if (slot == reinterpret_cast<std::uintptr_t>(cond)) return true;
  return false;
}
void Keep(std::atomic<std::uintptr_t> (&list)[8], const void* cond) {
  for (auto& slot : list) {
    std::uintptr_t seen = 0;
    if (slot.compare_exchange_strong(seen, reinterpret_cast<std::uintptr_t>(cond)) ||
        seen == reinterpret_cast<std::uintptr_t>(cond))
      return;
  }
}

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlvsym(RTLD_NEXT, name, "GLIBC_2.3.2"));
}
}  // namespace

extern "C" int pthread_cond_broadcast(pthread_cond_t* cond) {
  static const auto real = Real<int (*)(pthread_cond_t*)>("pthread_cond_broadcast");
  if (g_watchSignals && !pthread_equal(pthread_self(), g_roleThread)) {
    if (Holds(g_destroyed, cond)) _exit(70);
    Keep(g_signalled, cond);
  }
  return real(cond);
}

extern "C" int pthread_cond_destroy(pthread_cond_t* cond) {
  static const auto real = Real<int (*)(pthread_cond_t*)>("pthread_cond_destroy");
  if (g_watchSignals && g_exiting) {
    if (Holds(g_signalled, cond)) _exit(70);
    Keep(g_destroyed, cond);
  }
  return real(cond);
}

namespace {
void WatchSignalsUntilTheEnd() {
  g_roleThread = pthread_self();
  g_watchSignals = true;
}
// Registered once the waits have made what they share: runs before the
// program's static objects go.
void MarkTheExit() {
  std::atexit([] { g_exiting = true; });
}
}  // namespace
#else
namespace {
void WatchSignalsUntilTheEnd() {}
void MarkTheExit() {}
}  // namespace
#endif

namespace {

// A program that saw the process it watches end, and exits keeping the
// handle (as the updater does when the main program goes): nothing orders
// the watch's last touch of what waiters sleep on before the program's end,
// so that must outlive the program's static objects (ThreadSanitizer saw it
// destroyed under the watch, and the program ended with its report's code).
TEST(SyncExitRole, EndsKeepingTheHandleOfAProcessThatEnded) {
  if (!std::getenv(kExitRole)) GTEST_SKIP() << "the process of another test";
  WatchSignalsUntilTheEnd();
  const pid_t watched = fork();
  if (watched == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(watched, 0);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(watched));
  ASSERT_NE(process, nullptr);
  kill(watched, SIGKILL);
  EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
  waitpid(watched, nullptr, 0);
  MarkTheExit();
}

TEST(Sync, AProgramEndsCleanlyAfterAProcessItWatchesEnded) {
  velmar::test::ScopedEnv role(kExitRole, "1");
  const pid_t child = velmar::launch::Start(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=SyncExitRole.EndsKeepingTheHandleOfAProcessThatEnded"});
  ASSERT_GT(child, 0);
  EXPECT_EQ(velmar::launch::WaitForChild(child, 120000), 0)
      << "70: what the process's watch signals went with the program's static objects";
}

// Seconds since 1970 of a calendar time, by the civil-from-days rule, so the
// check does not lean on the C library the code under test uses.
long long SecondsOf(const SYSTEMTIME& st) {
  long long y = st.wYear - (st.wMonth <= 2 ? 1 : 0);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long mp = (st.wMonth + 9) % 12;
  long long doy = (153 * mp + 2) / 5 + st.wDay - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long long days = era * 146097 + doe - 719468;
  return days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
}

TEST(Sync, TimeValues) {
  // A zone without daylight saving and with a half-hour offset, so a wrong
  // field or a UTC/local mix-up cannot pass.
  const char* oldTz = getenv("TZ");
  std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "Asia/Kolkata", 1);
  tzset();
  // The clock the calls read: time() may read a coarser one that lags it
  // across a second's edge.
  auto now = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec);
  };
  long long before = now();
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  long long after = now();
  if (oldTz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();

  long long u = SecondsOf(utc);
  EXPECT_GE(u, before);
  EXPECT_LE(u, after);
  EXPECT_EQ((u / 86400 + 4) % 7, utc.wDayOfWeek);  // 1 January 1970 was a Thursday
  EXPECT_LT(utc.wMilliseconds, 1000);
  // Local time is UTC + 5:30 (allowing for a second that ticked between the calls).
  long long offset = SecondsOf(local) - u;
  EXPECT_GE(offset, 19800);
  EXPECT_LE(offset, 19801);
  DWORD a = GetTickCount();
  Sleep(20);
  EXPECT_GE(GetTickCount() - a, 15u);
}

}  // namespace
