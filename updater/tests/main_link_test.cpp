// The updater and the main program: one instance, the command line, the
// registration and the heartbeat, the commands and who may send them, and a
// main program that goes or hangs. Real UpgradeRunner processes where the
// process matters, the window in the test's process where the timing does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "platform/core/launch.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "updater/UpdateConfirmDlg.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

std::string Runner() { return (velmar::test::BuildBinDir() / "UpgradeRunner").string(); }

// Every wait below returns when its event comes: a window shows, a process
// ends, a line is traced. The bound only ends a test whose event never
// comes, so it leaves room for a sanitized process's start and end on a
// machine loaded many times over.
constexpr int kEventBoundMs = 120000;

size_t Containing(const std::vector<std::string>& lines, const std::string& part) {
  size_t n = 0;
  for (const auto& line : lines) n += line.find(part) != std::string::npos;
  return n;
}

// A command record, from this process to a window of any process.
LRESULT Send(HWND to, int32_t command, int32_t sub, size_t size = updater::kUpdaterCommandSize) {
  updater::_UPDATER_COMMAND record{};
  record.command = command;
  record.sub = sub;
  updater::SetField(record.block.device, "Demo Phone");
  auto bytes = updater::EncodeCommand(record);
  COPYDATASTRUCT data{0, static_cast<DWORD>(size), bytes.data()};
  return SendMessageW(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

class LinkTest : public ::testing::Test {
 protected:
  LinkTest() {
    vt::ClearModalJournal();
    updater::Timing() = {};
    folder_.SetConfig("APP_SECTION", "APP_LOG_WRITE_ON", "1");
  }
  ~LinkTest() override {
    for (pid_t pid : started_) {
      velmar::launch::StopChild(pid);
      velmar::launch::WaitForChild(pid, 10000);
    }
    updater::Timing() = {};
  }
  pid_t Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{Runner()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = velmar::launch::Start(argv, folder_.path().string());
    if (pid > 0) started_.push_back(pid);
    return pid;
  }
  HWND WaitForUpdater() { return vt::WaitForWindow(Text("UPDATER_CAPTION_STR"), kEventBoundMs, vt::Shown::Visible); }
  bool Traced(const std::string& message) {
    return vt::WaitUntil([&] { return Containing(folder_.Trace(), "INFO:\"" + message) > 0; }, kEventBoundMs);
  }

  UpdaterFolder folder_;
  std::vector<pid_t> started_;
};

TEST_F(LinkTest, ASecondCopyEndsAtOnceAndTheFirstRunsOn) {
  const pid_t first = Start({"alone", "twice"});
  HWND window = WaitForUpdater();
  ASSERT_NE(window, nullptr);
  const pid_t second = Start({});
  EXPECT_EQ(velmar::launch::WaitForChild(second, kEventBoundMs), 0);
  EXPECT_EQ(kill(first, 0), 0);
  EXPECT_TRUE(IsWindow(window));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(velmar::launch::WaitForChild(first, kEventBoundMs), 0);
}

TEST_F(LinkTest, WithoutTheAgentTheUserIsToldAndTheProgramEndsWithCodeZero) {
  fs::remove(folder_.path() / "FetchEngine.so");
  const pid_t pid = Start({});
  HWND box = vt::WaitForWindow(u"UpgradeRunner", kEventBoundMs, vt::Shown::Visible);
  ASSERT_NE(box, nullptr);
  // None of the updater's windows shows.
  struct Seen {
    std::u16string title;
    int visible = 0;
  } seen{Text("UPDATER_CAPTION_STR")};
  EnumWindows(
      [](HWND w, LPARAM p) {
        auto* s = reinterpret_cast<Seen*>(p);
        if (velmar::WindowTextOf(w) == s->title && IsWindowVisible(w)) ++s->visible;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen.visible, 0);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(velmar::launch::WaitForChild(pid, kEventBoundMs), 0);
}

// The main program's process, played by this test program started again in
// the role of MainProgramRole.AnswersUntilEnded: its window answers the
// heartbeat and journals every notice; it ends when killed, as a main
// program that crashed does.
constexpr const char* kMainRole = "UPDATER_TEST_MAIN_JOURNAL";

class MainProgramProcess {
 public:
  explicit MainProgramProcess(const fs::path& folder) : journal_(folder / "main-notices.txt") {
    velmar::test::ScopedEnv role(kMainRole, journal_.string());
    pid_ = velmar::launch::Start(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=MainProgramRole.AnswersUntilEnded"});
  }
  ~MainProgramProcess() { Kill(); }
  // Its window's handle as the main program prints it; empty when no window
  // came up.
  std::string Argument() const {
    const fs::path window = journal_.string() + ".window";
    if (!vt::WaitUntil([&] { return fs::exists(window); }, kEventBoundMs)) return {};
    return velmar::test::ReadFile(window);
  }
  // The notices its window was sent, as "<command> <value>".
  std::vector<std::string> Notices() const {
    std::vector<std::string> lines;
    std::ifstream in(journal_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    velmar::launch::WaitForChild(pid_, 10000);
    pid_ = 0;
  }

 private:
  fs::path journal_;
  pid_t pid_ = 0;
};

// The X server drops the updater's connection (a logout, a server that
// ends, another client's XKillClient) after its agent has started a check
// on a thread of its own: the updater ends with a line on its standard
// error and a non-zero status, neither an abort nor a core.
TEST(LostDisplay, TheUpdaterEndsWithALineAndANonZeroStatus) {
  velmar::test::Xvfb screen;
  ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start";
  UpdaterFolder folder(UpdaterFolder::Libraries::Build);
  folder.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");  // no phone
  fs::copy_file(velmar::test::BuildBinDir() / "VelmarScreen.so", folder.path() / "VelmarScreen.so");
  // Nothing listens there: the check ends at once, its thread left to the agent.
  velmar::test::ScopedEnv server("VELMAR_UPDATE_SERVER",
                                 "http://127.0.0.1:" + std::to_string(velmar::test::FreeTcpPort()) + "/check");
  FakeMainProgram main;
  const fs::path errors = folder.path() / "errors.txt";
  std::optional<velmar::test::StartedProgram> updater;
  {
    velmar::test::ScopedEnv display("DISPLAY", screen.display());
    updater.emplace(std::vector<std::string>{Runner(), main.Argument()}, errors);
  }
  ASSERT_GT(updater->pid(), 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return main.Count(updater::UPDATER_NOTICE_REGISTER) > 0; }, kEventBoundMs));
  const HWND window = velmar::HwndFromValue(static_cast<DWORD>(main.Notices().front().value));
  // Answered once the agent was asked; the user's check shows the window.
  Send(window, updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER);
  ASSERT_TRUE(vt::WaitUntil([&] { return screen.KillClientOf("UpgradeRunner"); }, kEventBoundMs));
  const std::optional<int> status = updater->Ended(kEventBoundMs);
  ASSERT_TRUE(status.has_value()) << "the updater runs on";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << ": " << velmar::test::ReadFile(errors);
  EXPECT_NE(WEXITSTATUS(*status), 0);
  EXPECT_NE(velmar::test::ReadFile(errors).find("UpgradeRunner: lost the connection to the X server " + screen.display()),
            std::string::npos)
      << velmar::test::ReadFile(errors);
}

TEST(MainProgramRole, AnswersUntilEnded) {
  const char* journal = std::getenv(kMainRole);
  if (!journal) GTEST_SKIP() << "the main program's process of another test";
  FakeMainProgram main;
  main.JournalTo(journal);
  const std::string window = std::string(journal) + ".window";
  velmar::test::WriteFile(window + ".part", main.Argument());
  fs::rename(window + ".part", window);
  for (;;) pause();
}

TEST_F(LinkTest, OneArgumentRegistersBeatsAndEndsWithTheMainProgramsProcess) {
  MainProgramProcess main(folder_.path());
  const std::string argument = main.Argument();
  ASSERT_FALSE(argument.empty());
  const pid_t pid = Start({argument});
  HWND window = WaitForUpdater();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(vt::WaitUntil([&] { return main.Notices().size() >= 2; }, kEventBoundMs));
  const auto notices = main.Notices();
  EXPECT_EQ(notices[0], "1 " + std::to_string(static_cast<int32_t>(velmar::HwndValue(window))));
  EXPECT_EQ(notices[1], "2 0");
  // The main program crashes: the updater sees its process end and closes
  // itself.
  main.Kill();
  EXPECT_EQ(velmar::launch::WaitForChild(pid, kEventBoundMs), 0);
}

TEST_F(LinkTest, TwoArgumentsRunAloneAndSendNothing) {
  FakeMainProgram main;
  Start({main.Argument(), "more"});
  ASSERT_NE(WaitForUpdater(), nullptr);
  ASSERT_TRUE(Traced("Init End"));
  EXPECT_TRUE(main.Notices().empty());
}

TEST_F(LinkTest, CommandsAreTakenFromTheMainProgramThatStartedItOnly) {
  {
    // Attached to a window of this process: this process may command it.
    FakeMainProgram main;
    Start({main.Argument()});
    HWND window = WaitForUpdater();
    ASSERT_NE(window, nullptr);
    Send(window, updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_AUTOMATIC);
    EXPECT_TRUE(vt::WaitUntil([&] { return CountPrefix(folder_.AgentCalls(), "CheckNewVersion 3 ") == 1; }, kEventBoundMs));
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(velmar::launch::WaitForChild(started_.back(), kEventBoundMs), 0);
  }
  // Alone, another process is refused.
  Start({});
  HWND window = WaitForUpdater();
  ASSERT_NE(window, nullptr);
  Send(window, updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_AUTOMATIC);
  EXPECT_TRUE(Traced("Refused a command of process"));
  EXPECT_EQ(CountPrefix(folder_.AgentCalls(), "CheckNewVersion"), 1u);
}

class InProcessLinkTest : public ::testing::Test {
 protected:
  InProcessLinkTest() {
    vt::ClearModalJournal();
    updater::Timing() = {};
    folder_.SetConfig("APP_SECTION", "APP_LOG_WRITE_ON", "1");
  }
  ~InProcessLinkTest() override { updater::Timing() = {}; }
  UpdaterFolder folder_;
};

// A main program that answers 0, or never answers, closes the updater. The
// one that answers does so within the shipped time-out however busy the
// machine; the hung one never answers, so the short time-out it meets only
// bounds how long the updater waits, and no slow answer is taken for a hang.
TEST_F(InProcessLinkTest, AMainProgramThatAnswersZeroOrNotAtAllClosesTheUpdater) {
  updater::Timing().heartbeatPeriodMs = 100;
  {
    SCOPED_TRACE("answers 0");
    FakeMainProgram main;
    RunningUpdater updater({main.Argument()});
    ASSERT_TRUE(updater.up());
    ASSERT_TRUE(vt::WaitUntil([&] { return main.Count(updater::UPDATER_NOTICE_HEARTBEAT) >= 2; }, kEventBoundMs));
    EXPECT_FALSE(updater.ended());
    main.AnswerZero();
    EXPECT_TRUE(vt::WaitUntil([&] { return updater.ended(); }, kEventBoundMs));
  }
  {
    SCOPED_TRACE("hung");
    updater::Timing().heartbeatTimeoutMs = 400;
    FakeMainProgram main;
    main.Hang();
    RunningUpdater updater({main.Argument()});
    ASSERT_TRUE(updater.up());
    EXPECT_TRUE(vt::WaitUntil([&] { return updater.ended(); }, kEventBoundMs));
    main.Resume();
  }
}

// The heartbeat goes once and then sleeps on the main program's process:
// over many of its periods no second one goes, and the process's end is
// seen at once.
TEST_F(InProcessLinkTest, TheHeartbeatSleepsOnTheMainProgramsProcessUntilItEnds) {
  updater::Timing().heartbeatPeriodMs = 50;
  MainProgramProcess main(folder_.path());
  const std::string argument = main.Argument();
  ASSERT_FALSE(argument.empty());
  RunningUpdater updater({argument});
  ASSERT_TRUE(updater.up());
  ASSERT_TRUE(vt::WaitUntil([&] { return main.Notices().size() >= 2; }, kEventBoundMs));
  vt::PumpFor(1000);
  EXPECT_EQ(main.Notices(), (std::vector<std::string>{main.Notices().front(), "2 0"}));
  EXPECT_FALSE(updater.ended());
  main.Kill();
  EXPECT_TRUE(vt::WaitUntil([&] { return updater.ended(); }, kEventBoundMs));
}

TEST_F(InProcessLinkTest, CheckRequestsShowTheWindowOnlyWhenTheUserAsked) {
  FakeMainProgram main;
  RunningUpdater updater({main.Argument()});
  ASSERT_TRUE(updater.up());
  ShowWindow(updater.hwnd(), SW_HIDE);
  updater.SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_AUTOMATIC);
  EXPECT_EQ(CountPrefix(folder_.AgentCalls(), "CheckNewVersion 3 <"), 1u);
  EXPECT_FALSE(updater.Visible());
  EXPECT_FALSE(updater.context().checkIdle);
  updater.SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER);
  EXPECT_EQ(CountPrefix(folder_.AgentCalls(), "CheckNewVersion 1 <"), 1u);
  EXPECT_TRUE(updater.Visible());
  // A record of 12 bytes reads as zeros beyond them.
  updater.SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_AUTOMATIC, 12);
  EXPECT_EQ(CountPrefix(folder_.AgentCalls(), "CheckNewVersion 3 <"), 2u);
}

TEST_F(InProcessLinkTest, OtherCommandsAndACheckWhileAnUpdateWindowShows) {
  FakeMainProgram main;
  RunningUpdater updater({main.Argument()});
  ASSERT_TRUE(updater.up());
  const size_t calls = folder_.AgentCalls().size();
  updater.SendCommand(3, 0);
  updater.SendCommand(updater::UPDATER_COMMAND_CANCEL_DOWNLOAD, 0);
  EXPECT_EQ(folder_.AgentCalls().size(), calls);
  updater.SendCommand(updater::UPDATER_COMMAND_INIT_AGENT, 0);
  EXPECT_EQ(CountPrefix(folder_.AgentCalls(), "Init"), 2u);

  updater.OnWindowThread([&] { updater.dlg().ConfirmWindow()->ShowWindow(SW_SHOW); });
  updater.SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER);
  EXPECT_EQ(CountPrefix(folder_.AgentCalls(), "CheckNewVersion"), 0u);
  EXPECT_EQ(Containing(folder_.Trace(), "INFO:\"Received UPDATER_COMMAND_UPDATE Msg.\""), 1u);
}

}  // namespace
