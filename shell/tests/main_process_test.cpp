// The program as the user starts it: a real process, one per user.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/tests/shell_fixture.h"

namespace {

namespace fs = std::filesystem;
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

// The main window of the program started in `folder`, once it is up: it
// carries the title of the language file, as the logo does, and is the one
// left once the window has started the device layer (the end of its
// initialisation) and has been shown, which closes the logo. Null when it
// did not come up.
HWND MainWindowOnceUp(const shelltest::ShellFolder& folder) {
  auto started = [&] {
    for (const auto& line : folder.FacadeJournal())
      if (line.rfind("Startup", 0) == 0) return true;
    return false;
  };
  if (!vt::WaitUntil(started, 20000)) return nullptr;
  vt::PumpFor(1000);
  std::vector<HWND> mains;
  if (!vt::WaitUntil([&] { return (mains = VisibleWindows(u"Velmar")).size() == 1; }, 10000)) return nullptr;
  return mains.front();
}

TEST(MainProgram, ASecondStartEndsAtOnceAndBringsTheFirstToTheFront) {
  shelltest::ShellFolder folder;
  // The close button quits without asking.
  folder.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_NOREMINDER", "0");
  folder.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_QUIT_TRAY", "1");
  const std::string program = (velmar::test::BuildBinDir() / "Velmar").string();
  int firstExit = -2;
  std::string firstOutput;
  std::thread first([&] { firstExit = velmar::test::RunProgram({program}, firstOutput); });

  const HWND main = MainWindowOnceUp(folder);
  const bool up = main != nullptr;
  EXPECT_TRUE(up);

  if (up) {
    // The first one sits in the tray; the second start brings it back.
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(vt::WaitUntil([&] { return VisibleWindows(u"Velmar").empty(); }, 10000));
    std::string secondOutput;
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(velmar::test::RunProgram({program}, secondOutput), 0) << secondOutput;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_TRUE(vt::WaitUntil([&] { return VisibleWindows(u"Velmar").size() == 1; }, 10000));
    EXPECT_EQ(VisibleWindows(u"Velmar"), std::vector<HWND>{main});
  }

  // The first one keeps running until its close button is pressed.
  EXPECT_TRUE(PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0)) << GetLastError();
  first.join();
  EXPECT_EQ(firstExit, 0) << firstOutput;
  // The quit reached the device layer.
  std::vector<std::string> facade = folder.FacadeJournal();
  ASSERT_FALSE(facade.empty());
  EXPECT_EQ(facade.back(), "Shutdown");
}

// On a private X server, another program destroys the window of a module
// (the update options, as `xdotool windowclose` does) while it stands in the
// main window's place: the main window comes back as the module window's
// close brings it, and once sent to the tray a second start brings it to
// the front.
TEST(MainProgram, AModuleWindowAnotherProgramDestroysGivesTheMainWindowBack) {
  velmar::test::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  velmar::test::ScopedEnv display("DISPLAY", server.display());
  shelltest::ShellFolder folder;
  folder.ReplacePlugin("RenewalPane", velmar::test::BuildBinDir() / "UIPlugIn" / "RenewalPane.so");
  fs::copy_file(velmar::test::BuildBinDir() / "UpdateCfg.ini", folder.path() / "UpdateCfg.ini");
  fs::create_symlink(velmar::test::BuildBinDir() / "VelmarScreen.so", folder.path() / "VelmarScreen.so");
  folder.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_NOREMINDER", "0");
  folder.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_QUIT_TRAY", "1");
  const std::string program = (velmar::test::BuildBinDir() / "Velmar").string();
  int exitCode = -2;
  std::string output;
  std::thread run([&] { exitCode = velmar::test::RunProgram({program}, output); });

  const HWND main = MainWindowOnceUp(folder);
  const bool up = main && vt::WaitUntil([] { return shelltest::Shown("Velmar").size() == 1; }, 30000);
  EXPECT_TRUE(up);
  if (up) {
    // Set -> update options: the module window takes the main window's place.
    PostMessageW(main, WM_COMMAND, 32809, 0);
    std::vector<std::string> module;
    EXPECT_TRUE(vt::WaitUntil(
        [&] { return !IsWindowVisible(main) && (module = shelltest::Shown("Velmar")).size() == 1; }, 30000));
    if (module.size() == 1) shelltest::Tool({"xdotool", "windowclose", module.front()});
    std::vector<std::string> shown;
    EXPECT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(main) && (shown = shelltest::Shown("Velmar")).size() == 1; },
                              10000));

    // To the tray, and back by a second start, in front.
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(vt::WaitUntil([&] { return !IsWindowVisible(main) && shelltest::Shown("Velmar").empty(); }, 10000));
    std::string secondOutput;
    EXPECT_EQ(velmar::test::RunProgram({program}, secondOutput), 0) << secondOutput;
    EXPECT_TRUE(vt::WaitUntil(
        [&] {
          shown = shelltest::Shown("Velmar");
          return IsWindowVisible(main) && shown.size() == 1 &&
                 shelltest::Tool({"xdotool", "getwindowfocus"}) == shown.front() + "\n";
        },
        10000));
  }

  // The close button quits.
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  run.join();
  EXPECT_EQ(exitCode, 0) << output;
}

// The picture of a corner of an X window: its top right, where the close
// and minimise buttons sit (`import`, as a user's screenshot takes it).
fs::path TopRightCorner(const std::string& id, const fs::path& file) {
  const std::string geometry = shelltest::Tool({"xdotool", "getwindowgeometry", id});
  int width = 0, height = 0;
  const size_t at = geometry.find("Geometry: ");
  if (at != std::string::npos) std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height);
  shelltest::Tool({"import", "-window", id, "-crop", "80x30+" + std::to_string(std::max(0, width - 80)) + "+0",
                   "+repage", file.string()});
  return file;
}

bool SamePicture(const fs::path& a, const fs::path& b) {
  const std::string out = shelltest::Tool({"compare", "-metric", "AE", a.string(), b.string(), "null:"});
  return !out.empty() && out[0] == '0' && (out.size() == 1 || !std::isdigit(static_cast<unsigned char>(out[1])));
}

// On a private X server, another program destroys the main window's X
// window while a module window stands in its place (the main window hidden),
// then the module window's: the main window comes back as the user left it,
// shown whole (not minimised by a close rule no user asked for).
TEST(MainProgram, TheMainWindowDestroyedBehindAModuleWindowComesBackAsTheUserLeftIt) {
  velmar::test::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  velmar::test::ScopedEnv display("DISPLAY", server.display());
  shelltest::ShellFolder folder;
  folder.ReplacePlugin("RenewalPane", velmar::test::BuildBinDir() / "UIPlugIn" / "RenewalPane.so");
  fs::copy_file(velmar::test::BuildBinDir() / "UpdateCfg.ini", folder.path() / "UpdateCfg.ini");
  fs::create_symlink(velmar::test::BuildBinDir() / "VelmarScreen.so", folder.path() / "VelmarScreen.so");
  // The close button's rule: to the tray, minimised, without asking.
  folder.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_NOREMINDER", "0");
  folder.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_QUIT_TRAY", "0");
  const std::string program = (velmar::test::BuildBinDir() / "Velmar").string();
  int exitCode = -2;
  std::string output;
  std::thread run([&] { exitCode = velmar::test::RunProgram({program}, output); });

  const HWND main = MainWindowOnceUp(folder);
  std::vector<std::string> shown;
  const bool up = main && vt::WaitUntil([&] { return (shown = shelltest::Shown("Velmar")).size() == 1; }, 30000);
  EXPECT_TRUE(up);
  if (up) {
    const std::string mainId = shown.front();
    const fs::path before = TopRightCorner(mainId, folder.path() / "before.png");
    PostMessageW(main, WM_COMMAND, 32809, 0);
    EXPECT_TRUE(vt::WaitUntil(
        [&] { return !IsWindowVisible(main) && (shown = shelltest::Shown("Velmar")).size() == 1 && shown[0] != mainId; },
        30000));
    const std::string moduleId = shown.front();
    shelltest::Tool({"xdotool", "windowclose", mainId});
    // Then the module window, which gives the main window back as its close
    // does: its end comes to the window's thread after the main window's.
    shelltest::Tool({"xdotool", "windowclose", moduleId});
    EXPECT_TRUE(vt::WaitUntil(
        [&] { return IsWindowVisible(main) && (shown = shelltest::Shown("Velmar")).size() == 1 && shown[0] != mainId; },
        30000))
        << "the main window is not on the screen";
    EXPECT_TRUE(shown.size() != 1 || shown.front() != moduleId);
    if (shown.size() == 1) {
      fs::path after;
      int taken = 0;
      // Drawn at its thread's next idle moment.
      EXPECT_TRUE(vt::WaitUntil(
          [&] {
            after = TopRightCorner(shown.front(), folder.path() / ("after-" + std::to_string(++taken) + ".png"));
            return SamePicture(before, after);
          },
          30000))
          << "the main window's corner differs: " << after;
    }
  }
  // The close button quits.
  folder.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_QUIT_TRAY", "1");
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  run.join();
  EXPECT_EQ(exitCode, 0) << output;
}

// A login the user gives up ends the program before its window: the notice
// (titled as the program; no main window exists) says why, and once it is
// answered the device layer is shut down and the exit code is 0.
TEST(MainProgram, AGivenUpLoginEndsTheProgramWithZeroAfterTheNotice) {
  shelltest::ShellFolder folder;
  folder.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ACCOUNTSTORE", "1");
  folder.SetConfig("FEATURE_SWITCH", "FIRST_LOGIN", "1");
  folder.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_NOREMINDER", "0");
  folder.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_QUIT_TRAY", "1");
  const std::string program = (velmar::test::BuildBinDir() / "Velmar").string();
  int exitCode = -2;
  std::string output;
  std::atomic<bool> ended{false};
  std::thread run([&] {
    exitCode = velmar::test::RunProgram({program}, output);
    ended = true;
  });

  HWND login = vt::WaitForWindow(velmar::Utf8ToUtf16(shelltest::English("MAIN_MUSER_TITLE_LOGON")), 20000,
                                 vt::Shown::Visible);
  EXPECT_NE(login, nullptr);
  PostMessageW(login, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  std::vector<HWND> notice;
  EXPECT_TRUE(vt::WaitUntil([&] { return (notice = VisibleWindows(u"Velmar")).size() == 1; }, 20000));
  for (HWND w : notice) PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(vt::WaitUntil([&] { return ended.load(); }, 20000));
  // A program still running has a main window: its close button ends it.
  if (!ended)
    for (HWND w : VisibleWindows(u"Velmar")) PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  run.join();
  EXPECT_EQ(exitCode, 0) << output;
  std::vector<std::string> facade = folder.FacadeJournal();
  ASSERT_FALSE(facade.empty());
  EXPECT_EQ(facade.back(), "Shutdown");
}

// The X server drops the program's connection (a logout, a server that
// ends, another client's XKillClient) while its main window shows: it ends
// with a line on its standard error and a non-zero status, neither an abort
// nor a core, and a start after it comes up as the one instance.
TEST(MainProgram, ALostDisplayEndsItWithALineAndANonZeroStatus) {
  velmar::test::Xvfb screen;
  ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start";
  shelltest::ShellFolder folder;
  std::filesystem::copy_file(velmar::test::BuildBinDir() / "VelmarScreen.so", folder.path() / "VelmarScreen.so");
  const std::string program = (velmar::test::BuildBinDir() / "Velmar").string();
  const std::filesystem::path errors = folder.path() / "errors.txt";
  // The main window has started the device layer by the end of its
  // initialisation.
  auto startups = [&] {
    size_t n = 0;
    for (const auto& line : folder.FacadeJournal()) n += line.rfind("Startup", 0) == 0;
    return n;
  };
  velmar::test::ScopedEnv display("DISPLAY", screen.display());
  {
    velmar::test::StartedProgram velmar({program}, errors);
    ASSERT_GT(velmar.pid(), 0);
    ASSERT_TRUE(vt::WaitUntil([&] { return startups() == 1 && !VisibleWindows(u"Velmar").empty(); }, 60000));
    ASSERT_TRUE(vt::WaitUntil([&] { return screen.KillClientOf("Velmar"); }, 60000));
    const std::optional<int> status = velmar.Ended(60000);
    ASSERT_TRUE(status.has_value()) << "the program runs on";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << ": " << velmar::test::ReadFile(errors);
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_NE(velmar::test::ReadFile(errors).find("Velmar: lost the connection to the X server " + screen.display()),
              std::string::npos)
        << velmar::test::ReadFile(errors);
  }
  // Its instance went with it: the next start is the one instance, which
  // goes on to start its device layer (a second copy would end at once).
  velmar::test::StartedProgram again({program}, errors);
  EXPECT_TRUE(vt::WaitUntil([&] { return startups() == 2; }, 60000));
  EXPECT_FALSE(again.Ended(0).has_value());
}

}  // namespace
