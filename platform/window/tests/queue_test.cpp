// Message queues between threads: order, synchronous sends, no deadlock
// between two senders, timers, time-outs.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/testing.h"
#include "platform/window/tests/test_windows.h"

namespace {

using wintest::MakeWindow;
using wintest::WindowThread;
namespace vt = velmar::testing;

TEST(WindowsQueue, OneThreadTakesPostedThenPaintThenTimerThenQuit) {
  std::vector<std::string> log;
  HWND w = MakeWindow([&](HWND h, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER + 1) log.push_back("post" + std::to_string(wp));
    if (msg == WM_PAINT) log.push_back("paint");
    if (msg == WM_TIMER) {
      log.push_back("timer");
      KillTimer(h, wp);
      PostQuitMessage(7);
    }
    return std::nullopt;
  });
  ShowWindow(w, SW_SHOW);  // needs painting now
  SetTimer(w, 1, 10, nullptr);
  Sleep(40);  // the timer is due before anything is taken
  PostMessageW(w, WM_USER + 1, 1, 0);
  PostMessageW(w, WM_USER + 1, 2, 0);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(log, (std::vector<std::string>{"post1", "post2", "paint", "timer"}));
  DestroyWindow(w);
}

TEST(WindowsQueue, PeekDeliversSentMessagesWhateverItsFilter) {
  std::atomic<int> got{0};
  HWND w = MakeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER + 2) return static_cast<LRESULT>(wp * 2);
    return std::nullopt;
  });
  PostMessageW(w, WM_USER + 9, 0, 0);
  std::thread sender([&] { got = static_cast<int>(SendMessageW(w, WM_USER + 2, 21, 0)); });
  MSG m;
  // A filter that takes nothing posted still lets the sent message through.
  for (int i = 0; i < 10000 && got.load() != 42; ++i) {
    PeekMessageW(&m, nullptr, WM_USER + 100, WM_USER + 100, PM_NOREMOVE);
    Sleep(1);
  }
  ASSERT_EQ(got.load(), 42);
  sender.join();
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 9));
  DestroyWindow(w);
}

TEST(WindowsQueue, SendToAnotherThreadRunsThereAndReturnsItsResult) {
  std::atomic<DWORD> ranOn{0};
  std::atomic<bool> inSend{false};
  std::atomic<DWORD> sender{0};
  WindowThread t([&](HWND, UINT msg, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (msg != WM_USER + 1) return std::nullopt;
    ranOn = GetCurrentThreadId();
    inSend = InSendMessage() != FALSE;
    sender = velmar::CurrentMessageSenderProcessId();
    return static_cast<LRESULT>(wp) - lp;
  });
  EXPECT_EQ(SendMessageW(t.hwnd(), WM_USER + 1, 50, 8), 42);
  EXPECT_EQ(ranOn.load(), t.tid());
  EXPECT_TRUE(inSend.load());
  EXPECT_EQ(sender.load(), GetCurrentProcessId());
  EXPECT_EQ(velmar::CurrentMessageSenderProcessId(), 0u);  // outside any message
}

TEST(WindowsQueue, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  // Each handler sends to the other thread before it answers, while the
  // other thread is itself waiting in a send.
  std::atomic<HWND> other1{nullptr}, other2{nullptr};
  WindowThread a([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER + 1) return SendMessageW(other2, WM_USER + 2, wp, 0) + 1;
    if (msg == WM_USER + 2) return static_cast<LRESULT>(wp);
    return std::nullopt;
  });
  WindowThread b([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER + 1) return SendMessageW(other1, WM_USER + 2, wp, 0) + 1;
    if (msg == WM_USER + 2) return static_cast<LRESULT>(wp);
    return std::nullopt;
  });
  other1 = a.hwnd();
  other2 = b.hwnd();
  std::atomic<int> bad{0};
  // Two outside threads drive them into each other at the same time, many times.
  auto drive = [&](HWND target) {
    for (int i = 0; i < 300; ++i)
      if (SendMessageW(target, WM_USER + 1, static_cast<WPARAM>(i), 0) != i + 1) ++bad;
  };
  std::thread x(drive, a.hwnd()), y(drive, b.hwnd());
  // And the windows' own threads send to each other directly as well.
  std::thread z([&] {
    for (int i = 0; i < 300; ++i)
      if (SendMessageW(a.hwnd(), WM_USER + 2, static_cast<WPARAM>(i), 0) != i) ++bad;
  });
  x.join();
  y.join();
  z.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(WindowsQueue, TimersFireOnTheOwnersQueue) {
  std::atomic<int> ticks{0};
  std::atomic<DWORD> tickThread{0};
  WindowThread t([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_TIMER && wp == 5) {
      tickThread = GetCurrentThreadId();
      ++ticks;
    }
    return std::nullopt;
  });
  // Set from this thread; it still ticks where the window lives.
  ASSERT_EQ(SetTimer(t.hwnd(), 5, 10, nullptr), 5u);
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return ticks.load() >= 3; }));
  EXPECT_EQ(tickThread.load(), t.tid());
  EXPECT_TRUE(KillTimer(t.hwnd(), 5));
  EXPECT_FALSE(KillTimer(t.hwnd(), 5));
  SendMessageW(t.hwnd(), WM_NULL, 0, 0);  // a tick taken before the kill is handled by now
  int after = ticks.load();
  Sleep(100);
  EXPECT_EQ(ticks.load(), after);
}

TEST(WindowsQueue, ThreadTimersCallTheirProcedure) {
  static std::atomic<int> calls{0};
  calls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND h, UINT msg, UINT_PTR, DWORD) {
    if (!h && msg == WM_TIMER) ++calls;
  });
  ASSERT_NE(id, 0u);
  EXPECT_EQ(SetTimer(nullptr, id, 10, nullptr), id);  // same id: replaced, not added
  SetTimer(nullptr, id, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return calls.load() >= 2; }));
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST(WindowsQueue, SendTimesOutWhenTheOwnerDoesNotAnswer) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> busy{false};
  WindowThread t([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER + 1) {
      busy = true;
      WaitForSingleObject(release, INFINITE);
    }
    if (msg == WM_USER + 2) return 9;
    return std::nullopt;
  });
  PostMessageW(t.hwnd(), WM_USER + 1, 0, 0);  // keeps the owner busy
  ASSERT_TRUE(vt::WaitUntil([&] { return busy.load(); }));
  DWORD_PTR r = 1;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutW(t.hwnd(), WM_USER + 2, 0, 0, SMTO_NORMAL, 100, &r), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  SetEvent(release);
  EXPECT_EQ(SendMessageTimeoutW(t.hwnd(), WM_USER + 2, 0, 0, SMTO_NORMAL, 10000, &r), 1);
  EXPECT_EQ(r, 9u);
  CloseHandle(release);
}

TEST(WindowsQueue, WindowsOfAnEndedThreadAreGone) {
  HWND left = nullptr;
  std::thread([&] { left = MakeWindow(nullptr, u"left behind"); }).join();
  EXPECT_FALSE(IsWindow(left));
  EXPECT_EQ(FindWindowW(nullptr, u"left behind"), nullptr);
  EXPECT_EQ(SendMessageW(left, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(left, WM_USER, 0, 0));
}

TEST(WindowsQueue, WhatWasPostedToAWindowGoesWithIt) {
  HWND gone = MakeWindow(nullptr, u"gone"), stays = MakeWindow(nullptr, u"stays");
  PostMessageW(gone, WM_USER + 1, 0, 0);
  PostMessageW(stays, WM_USER + 2, 0, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 0, 0);
  DestroyWindow(gone);
  std::vector<UINT> left;
  MSG m;
  while (PeekMessageW(&m, nullptr, WM_USER, WM_USER + 3, PM_REMOVE)) left.push_back(m.message);
  EXPECT_EQ(left, (std::vector<UINT>{WM_USER + 2, WM_USER + 3}));
  DestroyWindow(stays);
}

TEST(WindowsQueue, ThreadMessagesHaveNoWindow) {
  std::atomic<UINT> got{0};
  std::atomic<DWORD> tid{0};
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread t([&] {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    tid = GetCurrentThreadId();
    SetEvent(ready);
    while (GetMessageW(&m, nullptr, 0, 0))
      if (!m.hwnd) got = m.message;
  });
  WaitForSingleObject(ready, INFINITE);
  EXPECT_TRUE(PostThreadMessageW(tid, WM_USER + 7, 0, 0));
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return got.load() == WM_USER + 7; }));
  PostThreadMessageW(tid, WM_QUIT, 0, 0);
  t.join();
  CloseHandle(ready);
}

// The write calls this thread has made so far; -1 where the system keeps
// no such count.
long long ThreadWrites() {
  std::ifstream io("/proc/thread-self/io");
  std::string name;
  long long value = -1;
  while (io >> name >> value)
    if (name == "syscw:") return value;
  return -1;
}

// Ends the process at its next getpid call.
bool ForbidGetpid() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getpid, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

constexpr const char* kBurstRole = "VELMAR_QUEUE_TEST_BURST_ROLE";

// The burst below, in a program of its own: a child forked from a program
// with threads (the test program's earlier tests) may start none, so the
// forked child starts this one. Ends with 0 or the code of what failed.
TEST(WindowsQueueRole, BurstOnAFreshThread) {
  if (!std::getenv(kBurstRole)) GTEST_SKIP() << "the process of another test";
  // A thread of its own: the queue and windows of a fresh thread.
  int code = 0;
  std::thread([&] {
    int got = 0;
    HWND top = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_USER + 1) ++got;
      return std::nullopt;
    }, u"", WS_OVERLAPPED | WS_VISIBLE);
    MakeWindow(nullptr, u"", WS_CHILD | WS_VISIBLE, top, 1, RECT{10, 10, 60, 40});
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    if (!ForbidGetpid()) {
      code = 77;
      return;
    }
    const long long before = ThreadWrites();
    for (int i = 0; i < 1000; ++i) {
      PostMessageW(top, WM_USER + 1, 0, 0);
      InvalidateRect(top, nullptr, TRUE);
      SendMessageW(top, WM_USER + 2, 0, 0);
    }
    const long long writes = ThreadWrites() - before;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    if (got != 1000) code = 3;
    else if (before >= 0 && writes > 2) code = 4;
  }).join();
  _exit(code);
}

// A burst of posts and invalidations (a list selecting every row) wakes the
// queue once and asks the system nothing per message; a child made by fork
// knows its own process id. The burst runs in a program the child starts,
// on a thread the system ends at any getpid.
TEST(WindowsQueue, ABurstOfPostsAndPaintsWakesOnceWithNoCallPerMessage) {
  const DWORD parent = GetCurrentProcessId();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const pid_t child = fork();
  if (child == 0) {
    if (GetCurrentProcessId() != static_cast<DWORD>(getpid()) || GetCurrentProcessId() == parent) _exit(2);
    setenv(kBurstRole, "1", 1);
    execl(self.c_str(), self.c_str(), "--gtest_filter=WindowsQueueRole.BurstOnAFreshThread", static_cast<char*>(nullptr));
    _exit(5);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the child did not end";
    }
    usleep(10000);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no seccomp filter here";
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << " (SIGSYS: getpid was called)";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "2: wrong process id, 3: posts lost, 4: one wake-up per message, 5: the burst's program did not start";
}

// The thread's message hooks see what is taken before the taker does, the
// newest first, each passing it on.
std::vector<std::string> g_hookLog;
HHOOK g_older = nullptr, g_newer = nullptr;

TEST(WindowsQueue, MessageHooksSeeWhatIsTakenNewestFirstAndMayChangeIt) {
  g_hookLog.clear();
  g_older = SetWindowsHookExW(WH_GETMESSAGE, [](int code, WPARAM removed, LPARAM lParam) -> LRESULT {
    auto* m = reinterpret_cast<MSG*>(lParam);
    g_hookLog.push_back("older " + std::to_string(m->message - WM_USER) + (removed ? " taken" : " peeked"));
    return CallNextHookEx(g_older, code, removed, lParam);
  }, nullptr, GetCurrentThreadId());
  g_newer = SetWindowsHookExW(WH_GETMESSAGE, [](int code, WPARAM removed, LPARAM lParam) -> LRESULT {
    auto* m = reinterpret_cast<MSG*>(lParam);
    g_hookLog.push_back("newer " + std::to_string(m->message - WM_USER));
    if (m->message == WM_USER + 2) m->message = WM_USER + 3;
    return CallNextHookEx(g_newer, code, removed, lParam);
  }, nullptr, 0);
  ASSERT_NE(g_older, nullptr);
  ASSERT_NE(g_newer, nullptr);
  // Hooks are the calling thread's own.
  EXPECT_EQ(SetWindowsHookExW(WH_GETMESSAGE, [](int, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr,
                              GetCurrentThreadId() + 1), nullptr);

  std::vector<UINT> seen;
  HWND w = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg >= WM_USER) seen.push_back(msg - WM_USER);
    return std::nullopt;
  });
  PostMessageW(w, WM_USER + 1, 0, 0);
  PostMessageW(w, WM_USER + 2, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, w, WM_USER + 1, WM_USER + 1, PM_NOREMOVE));
  for (int i = 0; i < 2; ++i) {
    GetMessageW(&m, w, 0, 0);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(g_hookLog, (std::vector<std::string>{"newer 1", "older 1 peeked", "newer 1", "older 1 taken", "newer 2",
                                                 "older 3 taken"}));
  EXPECT_EQ(seen, (std::vector<UINT>{1, 3}));

  // Unhooked, the older one alone is left.
  EXPECT_TRUE(UnhookWindowsHookEx(g_newer));
  EXPECT_FALSE(UnhookWindowsHookEx(g_newer));
  g_hookLog.clear();
  PostMessageW(w, WM_USER + 4, 0, 0);
  GetMessageW(&m, w, 0, 0);
  EXPECT_EQ(g_hookLog, (std::vector<std::string>{"older 4 taken"}));
  EXPECT_TRUE(UnhookWindowsHookEx(g_older));
  DestroyWindow(w);
}

}  // namespace
