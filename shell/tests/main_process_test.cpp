// The program as the user starts it: a real process, one per user.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tools/testsupport/TestSupport.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/tests/shell_fixture.h"

namespace {

namespace vt = velmar::testing;

std::vector<HWND> VisibleWindows(const std::u16string& title) {
  struct Search {
    std::u16string title;
    std::vector<HWND> found;
  } search{title, {}};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        WCHAR text[128] = {};
        GetWindowTextW(hwnd, text, 128);
        if (s->title == text && IsWindowVisible(hwnd)) s->found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(MainProgram, ASecondStartEndsAtOnceWithoutAWindow) {
  shelltest::ShellFolder folder;
  const std::string program = (velmar::test::BuildBinDir() / "Velmar").string();
  int firstExit = -2;
  std::string firstOutput;
  std::thread first([&] { firstExit = velmar::test::RunProgram({program}, firstOutput); });

  // The first one's main window carries the title of the language file, as
  // the logo does: it is the one left once the window has started the device
  // layer (the end of its initialisation) and has been shown, which closes
  // the logo.
  auto started = [&] {
    for (const auto& line : folder.FacadeJournal())
      if (line.rfind("Startup", 0) == 0) return true;
    return false;
  };
  bool up = vt::WaitUntil(started, 20000);
  vt::PumpFor(1000);
  std::vector<HWND> mains;
  up = up && vt::WaitUntil([&] { return (mains = VisibleWindows(u"Velmar")).size() == 1; }, 10000);
  EXPECT_TRUE(up);

  if (up) {
    std::string secondOutput;
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(velmar::test::RunProgram({program}, secondOutput), 0) << secondOutput;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(VisibleWindows(u"Velmar").size(), 1u);
  }

  // The first one keeps running until its close button is pressed.
  HWND main = mains.empty() ? nullptr : mains.front();
  EXPECT_TRUE(PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0)) << GetLastError();
  first.join();
  EXPECT_EQ(firstExit, 0) << firstOutput;
  // The quit reached the device layer.
  std::vector<std::string> facade = folder.FacadeJournal();
  ASSERT_FALSE(facade.empty());
  EXPECT_EQ(facade.back(), "Shutdown");
}

}  // namespace
