// The start with the desktop: the general page starting and ending the
// launcher of its program folder and writing the user's autostart entry
// (checked by the desktop's validator), and the launcher itself starting
// the suite when a phone appears on the adb server (the real client and
// server, a simulated phone).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/launch.h"
#include "platform/desktop/autostart.h"
#include "plugins/settings/LauncherAutorun.h"
#include "plugins/settings/OptionsPaneIds.h"
#include "plugins/settings/OptionsPanePlugIn.h"
#include "plugins/settings/UIDisplayView.h"
#include "plugins/settings/tests/OptionsFixture.h"
#include "tools/phonesim/AdbTestServer.h"
#include "tools/phonesim/PhoneSim.h"

using namespace options;
using namespace options::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

namespace {

// Copies of the build's launcher and tool in `dir` (their own files, so no
// other test's launcher is taken for this folder's); they find the build's
// libraries through LD_LIBRARY_PATH.
void AddLauncher(const fs::path& dir) {
  for (const char* program : {"StartHelper", "HaltTool"})
    fs::copy_file(velmar::test::BuildBinDir() / program, dir / program, fs::copy_options::overwrite_existing);
}

// A suite that writes one line per start into "started.log" beside it.
void AddSuite(const fs::path& dir) {
  velmar::test::WriteFile(dir / "Velmar", "#!/bin/sh\necho started >> \"$(dirname \"$0\")/started.log\"\n");
  fs::permissions(dir / "Velmar", fs::perms::owner_all);
}

size_t Starts(const fs::path& dir) {
  std::error_code ec;
  if (!fs::exists(dir / "started.log", ec)) return 0;
  const std::string log = velmar::test::ReadFile(dir / "started.log");
  return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
}

// Ends whatever launcher of `dir` a test left running.
void EndLaunchers(const fs::path& dir) {
  const std::string helper = (dir / "StartHelper").string();
  for (pid_t pid : velmar::launch::ProcessesRunning(helper)) velmar::launch::EndProcess(pid, helper);
}

}  // namespace

// The program folder has blanks in its name, as a user's folder may.
class LauncherWindowTest : public ::testing::Test {
 protected:
  LauncherWindowTest() : folder_(root_.path() / "Velmar Suite 2") {
    fs::create_directories(folder_);
    velmar::test::WriteFile(folder_ / "App.Config.ini", BareConfig(adb_.Port()));
    AddSkin(folder_);
    AddLauncher(folder_);
  }
  ~LauncherWindowTest() override {
    plugin_.reset();
    EndLaunchers(folder_);
    vt::ClearAnswers();
  }
  void SetUp() override {
    vt::ClearModalJournal();
    for (int i = 0; i < 4; ++i) vt::AnswerNext({vt::ModalKind::MessageBox, 0, u"", IDOK});
    plugin_ = std::make_unique<COptionsPanePlugIn>();
    plugin_->Create(host_.hwnd(), 1125);
    ASSERT_NE(plugin_->Window(), nullptr);
  }
  HWND W() { return plugin_->Window()->GetSafeHwnd(); }
  HWND Autorun() { return vt::FindControl(plugin_->Window()->m_pGeneralPage->m_hWnd, kIdAutorun); }
  bool AutorunChecked() { return SendMessageW(Autorun(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void ShowAndOk(bool toggleAutorun) {
    SendMessageW(W(), kMsgPluginShow, 1, 0);
    if (toggleAutorun) ASSERT_TRUE(vt::ClickButton(Autorun()));
    ASSERT_TRUE(vt::ClickButton(GetDlgItem(W(), kIdOk)));
  }
  std::vector<pid_t> Ours() { return velmar::launch::ProcessesRunning((folder_ / "StartHelper").string()); }

  velmar::test::TempDir root_{"options"};
  fs::path folder_;
  velmar::test::HeldTcpPort adb_;
  velmar::test::ScopedEnv program_{"VELMAR_PROGRAM_DIR", folder_.string()};
  velmar::test::ScopedEnv libraries_{"LD_LIBRARY_PATH", velmar::test::BuildBinDir().string()};
  RecordingWindow host_{u"Host"};
  std::unique_ptr<COptionsPanePlugIn> plugin_;
};

TEST_F(LauncherWindowTest, CheckedStartsOneLauncherAndWritesTheEntryUncheckedEndsOursAlone) {
  // Another program that calls itself StartHelper, elsewhere.
  velmar::test::TempDir elsewhere("elsewhere");
  fs::copy_file("/bin/sleep", elsewhere.File("StartHelper"));
  const pid_t other = velmar::launch::Start({elsewhere.File("StartHelper"), "600"});
  ASSERT_GT(other, 0);

  ShowAndOk(true);
  EXPECT_TRUE(Told().empty());
  EXPECT_EQ(Ours().size(), 1u);
  const std::string helper = (folder_ / "StartHelper").string();
  EXPECT_EQ(velmar::desktop::ReadAutostartEntry(kAutorunEntry), std::optional<std::string>(helper));
  const std::string entry = velmar::desktop::AutostartFolder() + "/" + kAutorunEntry + ".desktop";
  const std::string text = velmar::test::ReadFile(entry);
  EXPECT_NE(text.find("\nExec=\"" + helper + "\"\n"), std::string::npos) << text;
  std::string out;
  EXPECT_EQ(velmar::test::RunProgram({"desktop-file-validate", entry}, out), 0) << out;

  // OK again with the box as it was: still one launcher.
  ShowAndOk(false);
  EXPECT_TRUE(AutorunChecked());
  EXPECT_EQ(Ours().size(), 1u);

  // Off: ours ends, the other program of that name runs on.
  ShowAndOk(true);
  EXPECT_TRUE(vt::WaitUntil([&] { return Ours().empty(); }, 10000));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(velmar::desktop::ReadAutostartEntry(kAutorunEntry), std::nullopt);
  EXPECT_TRUE(velmar::launch::StopChild(other)) << "the other StartHelper was ended";
  velmar::launch::WaitForChild(other, 10000);
  SendMessageW(W(), kMsgPluginShow, 1, 0);
  EXPECT_FALSE(AutorunChecked());
  EXPECT_TRUE(Told().empty());
}

TEST_F(LauncherWindowTest, AMissingLauncherIsToldAndNoEntryIsWritten) {
  fs::remove(folder_ / "StartHelper");
  ShowAndOk(true);
  EXPECT_EQ(Told(), std::vector<std::string>{"Starting Velmar with the desktop could not be set up: the launcher "
                                             "StartHelper or your autostart folder is not usable."});
  EXPECT_EQ(velmar::desktop::ReadAutostartEntry(kAutorunEntry), std::nullopt);
  EXPECT_TRUE(IsWindowVisible(W()));
}

TEST(Launcher, StartsTheSuiteOnceEachTimeAPhoneAppears) {
  phonesim::AdbTestServer server;
  velmar::test::ProgramFolder folder({});
  folder.Write("App.Config.ini", server.ConfigSection());
  AddLauncher(folder.path());
  AddSuite(folder.path());
  velmar::test::ScopedEnv libraries("LD_LIBRARY_PATH", velmar::test::BuildBinDir().string());
  ASSERT_TRUE(server.Start());

  const std::string helper = folder.File("StartHelper");
  const pid_t launcher = velmar::launch::Start({helper}, folder.path().string());
  ASSERT_GT(launcher, 0);

  phonesim::PhoneSim phone(phonesim::Fixture("android.phone"));
  const int port = phone.ListenAdb();
  ASSERT_GT(port, 0);
  std::string why;
  ASSERT_TRUE(server.Connect(port, &why)) << why;
  ASSERT_TRUE(vt::WaitUntil([&] { return Starts(folder.path()) == 1; }, 20000));
  // A second launcher of the folder (the first holds its name by now) ends
  // at once.
  std::string out;
  EXPECT_EQ(velmar::test::RunProgram({helper}, out), 0) << out;

  // The same phone pulled and put back is a new appearance.
  server.Run({"disconnect", "127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(vt::WaitUntil([&] { return server.StateOf("127.0.0.1:" + std::to_string(port)).empty(); }, 20000));
  ASSERT_TRUE(server.Connect(port, &why)) << why;
  EXPECT_TRUE(vt::WaitUntil([&] { return Starts(folder.path()) >= 2; }, 20000));
  EXPECT_EQ(Starts(folder.path()), 2u);

  EXPECT_TRUE(velmar::launch::StopChild(launcher));
  velmar::launch::WaitForChild(launcher, 10000);
}
