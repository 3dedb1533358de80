// The online updater hand-off: the command record's bytes, ending a copy of
// ours left running (and no other process), the start delay on a driven
// clock, the update-options window's requests, the heartbeat and who may
// register.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/launch.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/tests/shell_fixture.h"
#include "updater/link/UpdateSettings.h"
#include "updater/link/UpdaterRecords.h"

namespace {

using shelltest::RunningMain;
using shelltest::ShellFolder;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

TEST(UpdaterCommand, FieldsSitAtTheirOffsetsTerminatedAndCutAtACharacterBoundary) {
  updater::UpdateSettings texts;
  // 62 ASCII bytes, then a 3-byte character that would end past byte 63.
  texts.device = std::u16string(62, u'D') + u"\u20AC" + u"tail";
  texts.softwareVersion = u"SW 1.2";
  texts.firmwareVersion = u"FW";
  texts.imeiId = u"356938035643809";
  texts.clintGroup = std::u16string(100, u'G');
  auto record = updater::EncodeCommand(updater::CommandFromSettings(2, 3, texts));
  ASSERT_EQ(record.size(), 1100u);
  std::vector<uint8_t> expected(1100, 0);
  expected[0] = 2;
  expected[4] = 3;
  auto put = [&](size_t at, const std::string& s) { std::copy(s.begin(), s.end(), expected.begin() + static_cast<long>(at)); };
  put(136, std::string(62, 'D'));
  put(200, "SW 1.2");
  put(264, "FW");
  put(328, "356938035643809");
  put(392, std::string(63, 'G'));
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.end()), expected);
}

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest() {
    shell::FacadeLink::Get().Reload();
    fs::copy_file(velmar::test::BuildTestDir() / "shell-peers" / "UpdaterRecorder", folder_.path() / "UpgradeRunner");
    folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ONLINEUPDATE", "1");
    SetUpdate("ENABLE_UPDATE", "1");
    SetUpdate("START_DELAY_TIME", "30");
    SetUpdate("DEVICE", "Demo Phone");
    SetUpdate("IMEI_ID", "356938035643809");
  }
  void SetUpdate(const char* key, const char* value) {
    WritePrivateProfileStringW(u"UPDATE", velmar::Utf8ToUtf16(key).c_str(), velmar::Utf8ToUtf16(value).c_str(),
                               velmar::Utf8ToUtf16((folder_.path() / "UpdateCfg.ini").string()).c_str());
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_.path() / "UpgradeRunner.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& line : Log())
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  bool Registered(RunningMain& main) {
    return vt::WaitUntil([&] { return main.OnWindowThread([&] { return main.dlg().UpdaterWindow(); }) != nullptr && Count("heartbeat 1") > 0; });
  }
  void Tick(RunningMain& main, int times) {
    for (int i = 0; i < times; ++i) SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_UPDATE_DELAY, 0);
  }
  ShellFolder folder_;
};

// The main window of an earlier run, still answering the heartbeat.
LRESULT EarlierMain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Only the copy that holds the updater's name in our runtime folder is ours:
// the same program running for another session (another runtime folder,
// as another test's updater) stays, whichever the process list gives first.
TEST_F(UpdaterTest, OurLeftoverIsEndedAForeignProcessOfTheSameNameIsNot) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &EarlierMain;
  wc.lpszClassName = u"EarlierMain";
  RegisterClassW(&wc);
  HWND earlier = CreateWindowExW(0, u"EarlierMain", u"earlier", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  char handle[32];
  snprintf(handle, sizeof handle, "%p", static_cast<void*>(earlier));
  const std::string ours = (folder_.path() / "UpgradeRunner").string();
  velmar::test::TempDir otherRuntime("session");
  pid_t otherSession = -1;
  {
    velmar::test::ScopedEnv runtime("VELMAR_RUNTIME_DIR", otherRuntime.path().string());
    otherSession = velmar::launch::Start({ours, "hold"});
  }
  ASSERT_GT(otherSession, 0);
  const pid_t ourLeftover = velmar::launch::Start({ours, handle});
  ASSERT_GT(ourLeftover, 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return Count("heartbeat 1") == 1; }));
  // Processes of the same name that are not our updater.
  velmar::test::TempDir elsewhere("foreign");
  const fs::path foreignExe = elsewhere.path() / "UpgradeRunner";
  fs::copy_file("/bin/sleep", foreignExe);
  const pid_t foreign = velmar::launch::Start({foreignExe.string(), "60"});
  const pid_t renamed = velmar::launch::Start({"/bin/bash", "-c", "exec -a UpgradeRunner sleep 60"});
  ASSERT_GT(foreign, 0);
  ASSERT_GT(renamed, 0);

  RunningMain main;
  ASSERT_TRUE(main.up());
  EXPECT_NE(velmar::launch::WaitForChild(ourLeftover, 5000), -1) << "our leftover was ended";
  EXPECT_EQ(kill(foreign, 0), 0) << "a program of the same name elsewhere stays";
  EXPECT_EQ(kill(renamed, 0), 0);
  EXPECT_TRUE(velmar::launch::ChildRunning(otherSession)) << "another session's updater was ended";
  ASSERT_TRUE(Registered(main));
  EXPECT_EQ(velmar::launch::ProcessesHolding(ours, velmar::NamedMutexFile(updater::kUpdaterInstanceName)),
            std::vector<pid_t>{main.OnWindowThread([&] { return main.dlg().UpdaterProcess(); })});
  kill(foreign, SIGKILL);
  kill(renamed, SIGKILL);
  velmar::launch::StopChild(otherSession);
  DestroyWindow(earlier);
  main.Quit();
  EXPECT_TRUE(vt::WaitUntil([&] { return Count("close") == 1; }));
}

TEST_F(UpdaterTest, TheStartDelaySendsOneCheckAndARequestBeforeItStopsIt) {
  {
    RunningMain main;
    ASSERT_TRUE(main.up());
    ASSERT_TRUE(Registered(main));
    // One timer for the whole delay: nothing wakes the window before the
    // check is due, and its expiry (driven here) is the one check.
    EXPECT_EQ(vt::TimerPeriod(main.hwnd(), shell::TIMER_UPDATE_DELAY), 30000u);
    EXPECT_EQ(Count("command "), 0u);
    EXPECT_TRUE(main.OnWindowThread([&] { return main.dlg().UpdateDelayRunning(); }));
    Tick(main, 1);
    EXPECT_EQ(Count("command 2 3 device=Demo Phone software= firmware= imei=356938035643809 group="), 1u);
    EXPECT_FALSE(main.OnWindowThread([&] { return main.dlg().UpdateDelayRunning(); }));
    EXPECT_EQ(vt::TimerPeriod(main.hwnd(), shell::TIMER_UPDATE_DELAY), 0u);
    Tick(main, 40);
    EXPECT_EQ(Count("command "), 1u);
    // Check now, from the update-options window.
    SendMessageW(main.hwnd(), shell::WM_PLUGIN_REQUEST, 2604, 0);
    EXPECT_EQ(Count("command 2 1 "), 1u);
  }
  std::filesystem::remove(folder_.path() / "UpgradeRunner.log");
  // A delay no start on a loaded machine outlasts, so the request surely
  // comes before it has run out.
  SetUpdate("START_DELAY_TIME", "3600");
  RunningMain main;
  ASSERT_TRUE(main.up());
  ASSERT_TRUE(Registered(main));
  // 2606 before the delay has run out: initialise, and no automatic check.
  SendMessageW(main.hwnd(), shell::WM_PLUGIN_REQUEST, 2606, 0);
  EXPECT_EQ(Count("command 1 0 "), 1u);
  EXPECT_FALSE(main.OnWindowThread([&] { return main.dlg().UpdateDelayRunning(); }));
  Tick(main, 5);
  EXPECT_EQ(Count("command 2 "), 0u);
}

TEST_F(UpdaterTest, ADelayOfZeroChecksAtTheFirstTick) {
  SetUpdate("START_DELAY_TIME", "-5");
  RunningMain main;
  ASSERT_TRUE(main.up());
  EXPECT_EQ(vt::TimerPeriod(main.hwnd(), shell::TIMER_UPDATE_DELAY), 1000u);
  // The first tick of the timer (a second after the start) is the check;
  // sent to nobody when the updater has not registered by then.
  EXPECT_TRUE(vt::WaitUntil([&] { return !main.OnWindowThread([&] { return main.dlg().UpdateDelayRunning(); }); }, 5000));
  ASSERT_TRUE(Registered(main));
  EXPECT_LE(Count("command 2 3 "), 1u);
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMAR_UPDATER_TEST_TSAN 1
#endif
#endif
#if defined(VELMAR_UPDATER_TEST_TSAN) || defined(__SANITIZE_THREAD__)
constexpr bool kThreadChecker = true;
#else
constexpr bool kThreadChecker = false;
#endif

// The updater's heartbeat goes out when it starts and again only when the
// main program may have gone, so an idle suite is not woken by it. Each look
// is longer than the heartbeat period the updater's link names (3000 ms), so
// a heartbeat on a timer shows in every one; a wake-up the loaded machine
// caused once shows in one look only.
TEST_F(UpdaterTest, TheHeartbeatWakesNeitherSideWhileTheMainProgramRuns) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  ASSERT_TRUE(Registered(main));
  const pid_t updater = main.OnWindowThread([&] { return main.dlg().UpdaterProcess(); });
  ASSERT_GT(updater, 0);
  // The thread checker's own thread in the updater wakes it every moment: a
  // build with it cannot see whether the program woke.
  bool quiet = kThreadChecker;
  for (int look = 0; look < 3 && !quiet; ++look) {
    const auto before = velmar::test::ThreadSwitches(updater);
    vt::PumpFor(3500);
    quiet = velmar::test::ThreadSwitches(updater) == before;
  }
  EXPECT_TRUE(quiet) << "the updater woke in every look while nothing happened";
  EXPECT_EQ(Count("heartbeat "), 1u);
  main.Quit();
  EXPECT_TRUE(vt::WaitUntil([&] { return Count("close") == 1; }));
}

TEST_F(UpdaterTest, ARegisterFromAnotherProcessIsRefusedAndTheHeartbeatIsAnswered) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  ASSERT_TRUE(Registered(main));
  HWND updater = main.OnWindowThread([&] { return main.dlg().UpdaterWindow(); });
  // This process did not start as the updater: its register is ignored.
  CFrameWnd* other = new CFrameWnd;
  other->Create(nullptr, u"not the updater");
  int32_t notice[2] = {1, static_cast<int32_t>(velmar::HwndValue(other->m_hWnd))};
  COPYDATASTRUCT data{0, sizeof notice, notice};
  SendMessageW(main.hwnd(), WM_COPYDATA, reinterpret_cast<WPARAM>(other->m_hWnd), reinterpret_cast<LPARAM>(&data));
  EXPECT_EQ(main.OnWindowThread([&] { return main.dlg().UpdaterWindow(); }), updater);
  notice[0] = 2;
  EXPECT_EQ(SendMessageW(main.hwnd(), WM_COPYDATA, reinterpret_cast<WPARAM>(other->m_hWnd), reinterpret_cast<LPARAM>(&data)), 1);
  other->DestroyWindow();
}

// The updater ends itself after a completed run: a later Check now starts
// it again and reaches it once it has registered, as does the options
// window's request to initialise and check.
TEST_F(UpdaterTest, ACommandToAnUpdaterThatEndedStartsItAgain) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  ASSERT_TRUE(Registered(main));
  const pid_t first = main.OnWindowThread([&] { return main.dlg().UpdaterProcess(); });
  PostMessageW(main.OnWindowThread([&] { return main.dlg().UpdaterWindow(); }), WM_CLOSE, 0, 0);
  ASSERT_NE(velmar::launch::WaitForChild(first, 10000), -1);

  SendMessageW(main.hwnd(), shell::WM_PLUGIN_REQUEST, 2604, 0);
  EXPECT_TRUE(vt::WaitUntil([&] { return Count("command 2 1 device=Demo Phone") == 1; }, 15000));
  EXPECT_EQ(Count("started for"), 2u);
  EXPECT_NE(main.OnWindowThread([&] { return main.dlg().UpdaterProcess(); }), first);
  // Both commands of 2605 wait for the new copy and go in their order.
  const pid_t second = main.OnWindowThread([&] { return main.dlg().UpdaterProcess(); });
  PostMessageW(main.OnWindowThread([&] { return main.dlg().UpdaterWindow(); }), WM_CLOSE, 0, 0);
  ASSERT_NE(velmar::launch::WaitForChild(second, 10000), -1);
  SendMessageW(main.hwnd(), shell::WM_PLUGIN_REQUEST, 2605, 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return Count("command 2 3 ") == 1; }, 15000));
  const auto log = Log();
  const auto init = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("command 1 0 ", 0) == 0; });
  const auto check = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("command 2 3 ", 0) == 0; });
  EXPECT_LT(init, check);
  EXPECT_EQ(Count("started for"), 3u);
  main.Quit();
}

// The real updater beside the main window, with the updater tests'
// recording agent as its FetchEngine: it registers, is asked for the
// automatic check after the start delay, and goes when the suite quits.
TEST(RealUpdater, RegistersIsAskedAfterTheDelayAndEndsWithTheSuite) {
  shell::FacadeLink::Get().Reload();
  ShellFolder folder;
  const fs::path bin = velmar::test::BuildBinDir();
  fs::copy_file(bin / "UpgradeRunner", folder.path() / "UpgradeRunner");
  fs::copy_file(bin / "PlugWatch.so", folder.path() / "PlugWatch.so");
  fs::copy_file(bin / "UpdateCfg.ini", folder.path() / "UpdateCfg.ini");
  fs::copy_file(velmar::test::BuildTestDir() / "updater-peers" / "FetchEngine.so", folder.path() / "FetchEngine.so");
  folder.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ONLINEUPDATE", "1");
  // The updater's device monitor asks no adb server of the machine.
  folder.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");
  const std::u16string settings = velmar::Utf8ToUtf16((folder.path() / "UpdateCfg.ini").string());
  WritePrivateProfileStringW(u"UPDATE", u"ENABLE_UPDATE", u"1", settings.c_str());
  // A check due before the updater has registered has no window to go to
  // and is dropped; the sanitized updater, which loads its agent, monitor,
  // skins and windows first, takes a few seconds to register.
  WritePrivateProfileStringW(u"UPDATE", u"START_DELAY_TIME", u"8", settings.c_str());
  WritePrivateProfileStringW(u"UPDATE", u"DEVICE", u"Demo Phone", settings.c_str());
  auto checks = [&] {
    std::ifstream in(folder.path() / "AgentPeer.log");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("CheckNewVersion 3 ", 0) == 0;
    return n;
  };
  pid_t updater = 0;
  {
    RunningMain main;
    ASSERT_TRUE(main.up());
    ASSERT_TRUE(vt::WaitUntil([&] { return main.OnWindowThread([&] { return main.dlg().UpdaterWindow(); }) != nullptr; }, 30000));
    updater = main.OnWindowThread([&] { return main.dlg().UpdaterProcess(); });
    EXPECT_TRUE(vt::WaitUntil([&] { return checks() == 1; }, 30000));
    EXPECT_EQ(kill(updater, 0), 0);
    main.Quit();
  }
  EXPECT_NE(velmar::launch::WaitForChild(updater, 15000), -1);
}

}  // namespace

// The real update options window: shown from the Set menu in the main
// window's place, its Check now reaches the updater at once through the main
// window, and OK stores the switch and brings the main window back.
TEST_F(UpdaterTest, CheckNowInTheUpdateOptionsWindowHasTheUpdaterCheck) {
  folder_.ReplacePlugin("RenewalPane", velmar::test::BuildBinDir() / "UIPlugIn" / "RenewalPane.so");
  folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ONLINEUPDATE_SETTING", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  ASSERT_TRUE(Registered(main));
  SendMessageW(main.hwnd(), WM_COMMAND, 32809, 0);
  HWND window = nullptr;
  main.OnWindowThread([&] { main.dlg().Plugin(shell::SLOT_UPDATE_OPTIONS)->GetWindowHandle(&window, nullptr); });
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(vt::WaitUntil([&] { return !IsWindowVisible(main.hwnd()); }));
  ASSERT_TRUE(vt::ClickButton(GetDlgItem(window, 1008)));
  EXPECT_EQ(Count("command 2 1 device=Demo Phone"), 1u);
  ASSERT_TRUE(vt::ClickButton(GetDlgItem(window, 1006)));
  ASSERT_TRUE(vt::ClickButton(GetDlgItem(window, 1010)));
  EXPECT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(main.hwnd()); }));
  EXPECT_EQ(velmar::Utf16ToUtf8(velmar::ini::ReadString(
                velmar::Utf8ToUtf16((folder_.path() / "UpdateCfg.ini").string()), u"UPDATE", u"ENABLE_UPDATE", u"")),
            "0");
}
