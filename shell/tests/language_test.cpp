// The main program's language switch as the user meets it: the main
// program, the updater it starts, the dial-up program and the composer, each
// a process of its own on a private X server. A second after the switch
// every one of them shows the new language: the updater's windows and the
// composer by their titles, and the dial-up window's status lines, its
// system menu, the composer's window and its slide menu as a dial-up
// program and a composer started in that language show them on the screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/ShellDefs.h"
#include "ui/toolkit/HostMessages.h"
#include "shell/tests/shell_fixture.h"
#include "tools/testsupport/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace vt = velmar::testing;

std::u16string LanguageText(const char* file, const char* key) {
  WCHAR out[512] = {};
  const fs::path path = velmar::test::BuildBinDir() / "Resource" / "Language" / file;
  GetPrivateProfileStringW(u"StringTable", velmar::Utf8ToUtf16(key).c_str(), u"", out, 512,
                           velmar::Utf8ToUtf16(path.string()).c_str());
  return out;
}

pid_t Start(const std::vector<std::string>& args) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits for the process to end (it is killed after the time-out).
void Reap(pid_t pid, int timeoutMs) {
  if (pid <= 0) return;
  if (vt::WaitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, timeoutMs)) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

using shelltest::Shown;
using shelltest::Tool;

// A window's place on the screen.
POINT Position(const std::string& id) {
  const std::string out = Tool({"xdotool", "getwindowgeometry", id});
  long x = 0, y = 0;
  const size_t p = out.find("Position: ");
  if (p != std::string::npos) std::sscanf(out.c_str() + p, "Position: %ld,%ld", &x, &y);
  return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

// The picture of an X window (`crop` as ImageMagick reads it, or none).
fs::path Capture(const std::string& id, const fs::path& file, const std::string& crop = {}) {
  std::vector<std::string> argv{"import", "-window", id};
  if (!crop.empty()) argv.insert(argv.end(), {"-crop", crop, "+repage"});
  argv.push_back(file.string());
  Tool(argv);
  return file;
}

bool SamePicture(const fs::path& a, const fs::path& b) {
  const std::string out = Tool({"compare", "-metric", "AE", a.string(), b.string(), "null:"});
  return !out.empty() && out[0] == '0' && (out.size() == 1 || !std::isdigit(static_cast<unsigned char>(out[1])));
}

// What a language shows of the dial-up program and the composer.
struct Pictures {
  fs::path dialerStatus, dialerMenu, composer, composerMenu;
};

class LanguageAcrossProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
    display_ = std::make_unique<velmar::test::ScopedEnv>("DISPLAY", server_.display());
    const fs::path bin = velmar::test::BuildBinDir();
    folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ONLINEUPDATE", "1");
    folder_.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");
    // The close button quits without asking.
    folder_.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_NOREMINDER", "0");
    folder_.SetConfig("REMEMBER_SELECTION_SECTION", "REMENER_SELECTION_QUIT_TRAY", "1");
    fs::copy_file(bin / "UpgradeRunner", folder_.path() / "UpgradeRunner");
    fs::copy_file(bin / "UpdateCfg.ini", folder_.path() / "UpdateCfg.ini");
    fs::copy_file(velmar::test::BuildTestDir() / "updater-peers" / "FetchEngine.so", folder_.path() / "FetchEngine.so");
    // Every other library of the build's, the screen's too.
    for (const auto& entry : fs::directory_iterator(bin))
      if (entry.path().extension() == ".so" && !fs::exists(folder_.path() / entry.path().filename()))
        fs::create_symlink(entry.path(), folder_.path() / entry.path().filename());
    // The dial-up window below its caption bar: its status lines, which a
    // switch re-texts (the bar's button keeps its caption until a restart).
    WCHAR top[16] = {};
    GetPrivateProfileStringW(u"UI_NETWORK_SECTION", u"UI_SET_STC_CONNSTATUS.Y", u"0", top, 16,
                             velmar::Utf8ToUtf16((bin / "SKIN" / "DEFAULT" / "Config.ini").string()).c_str());
    statusTop_ = std::stoi(velmar::Utf16ToUtf8(top));
  }
  void TearDown() override {
    for (pid_t pid : {dialer_, composer_, main_}) Reap(pid, 1);
  }

  void SetLanguage(const char* file) {
    folder_.SetConfig("APP_SECTION", "APP_STRING_FILE", std::string("\\Resource\\Language\\") + file);
  }
  // The dial-up program and the composer, each up on the screen.
  void StartDialerAndComposer() {
    const fs::path bin = velmar::test::BuildBinDir();
    dialer_ = Start({(bin / "WanLinker").string()});
    composer_ = Start({(bin / "SlideComposer").string(), "Con"});
    ASSERT_TRUE(vt::WaitUntil([] { return Shown("WanLinker").size() == 1 && Shown("SlideComposer").size() == 1; },
                              60000));
    vt::PumpFor(1000);
  }
  // Right-clicks `at` and takes the menu that opens, then closes it with a
  // click beside every window (a key would go to the window with the focus).
  fs::path MenuAt(const std::string& program, POINT at, const fs::path& file) {
    const std::vector<std::string> before = Shown(program);
    Tool({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "3"});
    std::string menu;
    const bool opened = vt::WaitUntil([&] {
      for (const auto& id : Shown(program))
        if (std::find(before.begin(), before.end(), id) == before.end()) menu = id;
      return !menu.empty();
    });
    EXPECT_TRUE(opened) << program << "'s menu";
    if (!opened) return {};
    vt::PumpFor(300);
    Capture(menu, file);
    Tool({"xdotool", "mousemove", "1020", "764", "click", "1"});
    EXPECT_TRUE(vt::WaitUntil([&] { return Shown(program).size() == before.size(); })) << program << "'s menu";
    return file;
  }
  // Each window in front of the others while it is taken (they overlap).
  Pictures Take(const std::string& name) {
    Pictures p;
    const std::vector<std::string> dialers = Shown("WanLinker"), composers = Shown("SlideComposer");
    EXPECT_EQ(dialers.size(), 1u) << name;
    EXPECT_EQ(composers.size(), 1u) << name;
    if (dialers.empty() || composers.empty()) return p;
    const std::string dialer = dialers.front(), composer = composers.front();
    Raise(dialer);
    p.dialerStatus = Capture(dialer, folder_.path() / (name + "-dialer.png"), "1000x1000+0+" + std::to_string(statusTop_));
    const POINT d = Position(dialer);
    p.dialerMenu = MenuAt("WanLinker", {d.x + 100, d.y + 150}, folder_.path() / (name + "-dialer-menu.png"));
    Raise(composer);
    p.composer = Capture(composer, folder_.path() / (name + "-composer.png"));
    const POINT c = Position(composer);
    // The first slide's tab.
    p.composerMenu = MenuAt("SlideComposer", {c.x + 22, c.y + 90}, folder_.path() / (name + "-composer-menu.png"));
    return p;
  }
  static void Raise(const std::string& id) {
    Tool({"xdotool", "windowraise", id});
    vt::PumpFor(300);
  }
  // The updater's windows with `title` (its four carry its caption).
  static size_t UpdaterWindows(const std::u16string& title) {
    struct Count {
      const std::u16string* title;
      size_t n = 0;
    } count{&title};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
          auto* c = reinterpret_cast<Count*>(param);
          if (velmar::WindowTextOf(hwnd) == *c->title) ++c->n;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
  }

  velmar::test::Xvfb server_;
  std::unique_ptr<velmar::test::ScopedEnv> display_;
  shelltest::ShellFolder folder_;
  int statusTop_ = 0;
  pid_t main_ = -1, dialer_ = -1, composer_ = -1;
};

TEST_F(LanguageAcrossProgramsTest, ASwitchInTheMainProgramReTextsTheOtherProgramsWithinASecond) {
  // What the two programs show when they start in German.
  SetLanguage("German.ini");
  StartDialerAndComposer();
  ASSERT_FALSE(HasFatalFailure());
  const Pictures german = Take("german");
  PostMessageW(FindWindowW(shell::kDialerWindowClass, nullptr), hostmsg::kMsgDialerQuit, 0, 0);
  PostMessageW(FindWindowW(shell::kComposerWindowClass, nullptr), hostmsg::kMsgComposerQuit, 0, 0);
  Reap(dialer_, 30000);
  Reap(composer_, 30000);

  // All of them in English; the main program starts the updater.
  SetLanguage("English.ini");
  const std::u16string englishCaption = LanguageText("English.ini", "UPDATER_CAPTION_STR");
  const std::u16string germanCaption = LanguageText("German.ini", "UPDATER_CAPTION_STR");
  main_ = Start({(velmar::test::BuildBinDir() / "Velmar").string()});
  HWND mainWindow = nullptr;
  ASSERT_TRUE(vt::WaitUntil(
      [&] {
        mainWindow = FindWindowW(nullptr, LanguageText("English.ini", "MAIN_LAB_TITLE_STR").c_str());
        return mainWindow && IsWindowVisible(mainWindow) && UpdaterWindows(englishCaption) == 4;
      },
      60000));
  StartDialerAndComposer();
  ASSERT_FALSE(HasFatalFailure());
  const Pictures english = Take("english");
  // The test tells the two languages apart.
  EXPECT_FALSE(SamePicture(english.dialerStatus, german.dialerStatus));
  EXPECT_FALSE(SamePicture(english.dialerMenu, german.dialerMenu));
  EXPECT_FALSE(SamePicture(english.composer, german.composer));
  EXPECT_FALSE(SamePicture(english.composerMenu, german.composerMenu));

  // The Set menu's German entry.
  const auto switched = std::chrono::steady_clock::now();
  ASSERT_TRUE(PostMessageW(mainWindow, WM_COMMAND, 61002, 0));
  std::this_thread::sleep_until(switched + std::chrono::seconds(1));
  EXPECT_EQ(UpdaterWindows(germanCaption), 4u);
  EXPECT_EQ(UpdaterWindows(englishCaption), 0u);
  EXPECT_EQ(velmar::WindowTextOf(FindWindowW(shell::kComposerWindowClass, nullptr)),
            LanguageText("German.ini", "UI_MMS_WND_TITLE"));
  const Pictures after = Take("switched");
  EXPECT_TRUE(SamePicture(after.dialerStatus, german.dialerStatus)) << after.dialerStatus;
  EXPECT_TRUE(SamePicture(after.dialerMenu, german.dialerMenu)) << after.dialerMenu;
  EXPECT_TRUE(SamePicture(after.composer, german.composer)) << after.composer;
  EXPECT_TRUE(SamePicture(after.composerMenu, german.composerMenu)) << after.composerMenu;

  // The main program's quit ends the others with it.
  PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  Reap(main_, 30000);
  Reap(dialer_, 30000);
  Reap(composer_, 30000);
}

}  // namespace
