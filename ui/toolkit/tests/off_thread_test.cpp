// Work off the window's thread: it runs elsewhere, the window's thread still
// takes what other threads send it (no deadlock), input waits, and a failure
// reaches the caller.
#include <gtest/gtest.h>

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

TEST(OffThread, TheWindowsThreadAnswersWhileTheWorkRuns) {
  HWND window = MakeTestWindow(u"OffThreadTest", Counting, u"Off");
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

}  // namespace
