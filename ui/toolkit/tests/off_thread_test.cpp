// Work off the window's thread: it runs elsewhere, the window's thread still
// takes what other threads send it (no deadlock), input waits, and a failure
// reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/window/window.h"
#include "ui/toolkit/OffThread.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

namespace {

int g_sent = 0;
LRESULT Counting(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) return ++g_sent;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A window of this thread that counts what it is sent.
HWND CountingWindow() {
  g_sent = 0;
  return MakeTestWindow(u"OffThreadTest", Counting, u"Off");
}

TEST(OffThread, TheWindowsThreadAnswersWhileTheWorkRuns) {
  HWND window = CountingWindow();
  ASSERT_NE(window, nullptr);
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  LRESULT answer = 0;
  // A click posted before the work stays queued until after it.
  PostMessageW(window, WM_APP, 0, 0);
  toolkit::RunOffThread([&] {
    worker = std::this_thread::get_id();
    answer = SendMessageW(window, WM_APP, 0, 0);
  });
  EXPECT_NE(worker, caller);
  EXPECT_EQ(answer, 1);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, window, WM_APP, WM_APP, PM_REMOVE));
  DispatchMessageW(&m);
  EXPECT_EQ(g_sent, 2);
  EXPECT_THROW(toolkit::RunOffThread([] { throw std::runtime_error("parse"); }), std::runtime_error);
  DestroyWindow(window);
}

TEST(OffThread, AJobRunToItsEndGivesTheWorksResult) {
  HWND window = CountingWindow();
  ASSERT_NE(window, nullptr);
  toolkit::Job job;
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  // The work's send to the waiting thread's window is answered, and its
  // result comes back as it is, a failure too.
  EXPECT_EQ(toolkit::RunJobToEnd(job,
                                 [&](toolkit::JobContext& context) {
                                   worker = std::this_thread::get_id();
                                   context.Sending();
                                   return SendMessageW(window, WM_APP, 0, 0) == 1 ? MEC_ERROR_COMM_FAILURE
                                                                                   : MEC_ERROR_SUCCESS;
                                 }),
            MEC_ERROR_COMM_FAILURE);
  EXPECT_NE(worker, caller);
  EXPECT_EQ(toolkit::RunJobToEnd(job, [](toolkit::JobContext&) { return MEC_ERROR_SUCCESS; }), MEC_ERROR_SUCCESS);
  EXPECT_EQ(toolkit::RunJobToEnd(job, [](toolkit::JobContext&) -> _MEC_ERROR { throw std::runtime_error("gone"); }),
            MEC_ERROR_FAILURE);
  // A job still busy with other work runs nothing more.
  std::atomic<bool> release{false};
  ASSERT_TRUE(job.Start([&](toolkit::JobContext&) {
    while (!release) std::this_thread::yield();
    return MEC_ERROR_SUCCESS;
  }));
  bool ran = false;
  EXPECT_EQ(toolkit::RunJobToEnd(job, [&](toolkit::JobContext&) {
              ran = true;
              return MEC_ERROR_SUCCESS;
            }),
            MEC_ERROR_BUSY);
  EXPECT_FALSE(ran);
  release = true;
  job.Wait();
  DestroyWindow(window);
}

}  // namespace
