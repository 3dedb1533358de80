// The WanLinker program as the main program starts it: one instance; a
// second start brings the first back, also from a minimise that hid it, and
// ends; the main program's quit request ends it while no connection runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "device/types/DialerWindow.h"
#include "dialer/tests/dialer_fixture.h"

extern char** environ;

using namespace dialer;
using namespace dialer::test;

namespace {

pid_t Start(const std::string& program) {
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// Waits for the process to end; its exit status, or -1.
int Ended(pid_t pid, int timeoutMs) {
  int status = -1;
  bool ended = vt::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Program, ASecondStartBringsTheFirstBackAndTheQuitRequestEndsIt) {
  DialerFolder folder;
  const std::string program = (velmar::test::BuildBinDir() / "WanLinker").string();
  pid_t first = Start(program);
  ASSERT_GT(first, 0);
  HWND window = nullptr;
  ASSERT_TRUE(vt::WaitUntil(
      [&] {
        window = FindWindowW(kDialerWindowClass, nullptr);
        return window && IsWindowVisible(window);
      },
      30000));
  // Minimised, the window is gone from the screen.
  PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return !IsWindowVisible(window); }));

  pid_t second = Start(program);
  ASSERT_GT(second, 0);
  EXPECT_EQ(Ended(second, 30000), 0);
  EXPECT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(window); }));
  EXPECT_EQ(FindWindowW(kDialerWindowClass, nullptr), window) << "still the first one";

  PostMessageW(window, WM_WANLINKER_QUIT, 0, 0);
  EXPECT_EQ(Ended(first, 30000), 0);
  EXPECT_EQ(FindWindowW(kDialerWindowClass, nullptr), nullptr);
}
