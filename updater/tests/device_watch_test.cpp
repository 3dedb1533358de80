// The device watch with a scripted monitor: what a phone's arrival, its
// record and its leaving show, the check it starts alone, and the flash
// hand-off to the update process window.
#include <gtest/gtest.h>

#include "platform/core/utf.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
using namespace updater;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

class DeviceWatchTest : public ::testing::Test {
 protected:
  DeviceWatchTest() {
    vt::ClearModalJournal();
    Timing() = {};
    Timing().monitorWaitMs = 50;
    Timing().devicePollMs = 20;
    Timing().flashHandOffMs = 0;
    folder_.SetMonitor("State", "4");
    Phone("Velmar X1", "SW 1.0", "FW 2.0", "356938035643809");
  }
  ~DeviceWatchTest() override { Timing() = {}; }

  void Phone(const std::string& device, const std::string& software, const std::string& firmware,
             const std::string& imei) {
    folder_.SetMonitor("Device", device);
    folder_.SetMonitor("Software", software);
    folder_.SetMonitor("Firmware", firmware);
    folder_.SetMonitor("Imei", imei);
  }
  void Start(std::vector<std::string> arguments = {}) {
    updater_ = std::make_unique<RunningUpdater>(std::move(arguments));
    ASSERT_TRUE(updater_->up());
  }
  // The monitor reports `state`; true once the watch has seen it.
  bool State(int state) {
    folder_.SetMonitor("State", std::to_string(state));
    return vt::WaitUntil([&] { return updater_->context().rawDeviceState.load() == state; });
  }
  // The label shows `text`; the window's thread has then also ended the
  // task that set it, so the labels set with it are read whole.
  bool LabelBecomes(int id, const std::u16string& text) {
    const bool shown = vt::WaitUntil([&] { return updater_->Label(id) == text; });
    updater_->OnWindowThread([] {});
    return shown;
  }
  size_t Checks() const { return CountPrefix(folder_.AgentCalls(), "CheckNewVersion"); }

  UpdaterFolder folder_;
  std::unique_ptr<RunningUpdater> updater_;
};

TEST_F(DeviceWatchTest, AlonePhoneShowsItselfAndStartsOneCheckWhileTheFirstWaits) {
  Start();
  ASSERT_TRUE(State(2));
  EXPECT_TRUE(LabelBecomes(IDC_MAIN_NAME, u"Velmar X1"));
  EXPECT_EQ(updater_->Label(IDC_MAIN_FIRMWARE), u"FW 2.0");
  EXPECT_EQ(updater_->Label(IDC_MAIN_SOFTWARE), u"SW 1.0");
  EXPECT_EQ(updater_->Label(IDC_MAIN_STATUS), Text("UPDATER_MAIN_LBL_DeviceStatus_Ready"));
  ASSERT_TRUE(vt::WaitUntil([&] { return Checks() == 1; }));
  EXPECT_EQ(updater_->Label(IDC_MAIN_HINT), Text("UPDATER_PERPARE_CHECKVERSION_STR"));
  for (const auto& call : folder_.AgentCalls())
    if (call.rfind("CheckNewVersion", 0) == 0) EXPECT_EQ(call.rfind("CheckNewVersion 1 <clientinfo>", 0), 0u);
  // The phone goes: its values and the hint go at once.
  ASSERT_TRUE(State(4));
  EXPECT_TRUE(LabelBecomes(IDC_MAIN_NAME, u""));
  EXPECT_EQ(updater_->Label(IDC_MAIN_FIRMWARE), u"");
  EXPECT_EQ(updater_->Label(IDC_MAIN_HINT), u"");
  // Another phone while the first check still waits for its answer: shown,
  // but no second check.
  Phone("Velmar X2", "SW 3", "FW 4", "490154203237518");
  ASSERT_TRUE(State(2));
  EXPECT_TRUE(LabelBecomes(IDC_MAIN_NAME, u"Velmar X2"));
  EXPECT_EQ(Checks(), 1u);
  EXPECT_EQ(updater_->Label(IDC_MAIN_HINT), u"") << "no check is made for it";
  // A change between two ready states only changes the flags.
  ASSERT_TRUE(State(1));
  EXPECT_TRUE(updater_->context().flashMode.load());
  EXPECT_TRUE(updater_->context().deviceReady.load());
}

// An updater started again after a failed flash finds the phone in its
// flashing mode: it is named, its status says so, a check starts for it
// (alone) but nothing flashes it; what the window shows after an outcome
// keeps its name and versions.
TEST_F(DeviceWatchTest, APhoneFoundInItsFlashingModeIsNamed) {
  folder_.SetMonitor("State", "3");
  const fs::path unpacked = folder_.path() / "download" / "NewFirmwareVersion";
  Start();
  fs::create_directories(unpacked);
  velmar::test::WriteFile(unpacked / "Downloader.dll", "downloader");
  EXPECT_TRUE(LabelBecomes(IDC_MAIN_NAME, u"Velmar X1"));
  EXPECT_EQ(updater_->Label(IDC_MAIN_FIRMWARE), u"FW 2.0");
  EXPECT_EQ(updater_->Label(IDC_MAIN_STATUS), Text("UPDATER_MAIN_LBL_DeviceStatus_FlashMode"));
  SendMessageW(updater_->hwnd(), WM_UPDATER_RESULT, 4, 0);
  EXPECT_EQ(updater_->Label(IDC_MAIN_HINT), Text("UPDATER_CANCELDOWNLOAD_STR"));
  EXPECT_EQ(updater_->Label(IDC_MAIN_NAME), u"Velmar X1");
  EXPECT_EQ(updater_->Label(IDC_MAIN_FIRMWARE), u"FW 2.0");
  EXPECT_TRUE(vt::WaitUntil([&] { return Checks() == 1; }));
  EXPECT_FALSE(updater_->context().flashing.load());
  EXPECT_EQ(updater_->dlg().ProcessWindow()->StepState(), 0);
}

TEST_F(DeviceWatchTest, WithoutAnImeiNothingIsShownAndTheNextChangeAsksAgain) {
  Phone("Velmar X1", "SW 1.0", "FW 2.0", "");
  Start();
  ASSERT_TRUE(State(2));
  ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(folder_.MonitorCalls(), "GetDeviceInfo 2") == 1; }));
  EXPECT_EQ(updater_->Label(IDC_MAIN_NAME), u"");
  EXPECT_EQ(Checks(), 0u);
  ASSERT_TRUE(State(4));
  // A record without any zero byte is read within its fields.
  folder_.SetMonitor("FillAll", "1");
  ASSERT_TRUE(State(2));
  EXPECT_TRUE(LabelBecomes(IDC_MAIN_NAME, std::u16string(64, u'A')));
  EXPECT_EQ(updater_->Label(IDC_MAIN_FIRMWARE), std::u16string(64, u'A'));
}

// Attached, the main program asks for the checks: a phone that becomes
// ready starts none, and the hint (a check's outcome here) does not say one
// is made.
TEST_F(DeviceWatchTest, AttachedAReadyPhoneStartsNoCheck) {
  FakeMainProgram main;
  Start({main.Argument()});
  updater_->OnWindowThread([&] { updater_->dlg().SetActionHint(u"The check's outcome"); });
  ASSERT_TRUE(State(2));
  EXPECT_TRUE(LabelBecomes(IDC_MAIN_NAME, u"Velmar X1"));
  EXPECT_EQ(updater_->Label(IDC_MAIN_HINT), u"The check's outcome");
  // Polls go on; none of them asks the agent.
  const size_t polls = folder_.MonitorCalls().size();
  ASSERT_TRUE(State(1));
  // A phone in its flashing mode is not shown as merely ready.
  EXPECT_TRUE(LabelBecomes(IDC_MAIN_STATUS, Text("UPDATER_MAIN_LBL_DeviceStatus_FlashMode")));
  ASSERT_TRUE(State(2));
  EXPECT_TRUE(LabelBecomes(IDC_MAIN_STATUS, Text("UPDATER_MAIN_LBL_DeviceStatus_Ready")));
  EXPECT_GE(folder_.MonitorCalls().size(), polls);
  EXPECT_EQ(Checks(), 0u);
}

// A run the user started waits after its unpacking with no phone there:
// the window says so, and the phone coming up in its flashing mode is
// handed to the flashing with a list and a clock of its own. A run the
// user dismissed takes no phone, whatever its packages.
TEST_F(DeviceWatchTest, OnlyARunThatWaitsForThePhoneIsHandedItsFlashingMode) {
  Start();
  FakeDeviceSteps steps;
  CUpdateProcessDlg* process = updater_->dlg().ProcessWindow();
  updater_->OnWindowThread([&] { process->SetDeviceSteps(&steps); });
  // Without a run, a downloader left unpacked is never run.
  const fs::path unpacked = folder_.path() / "download" / "NewFirmwareVersion";
  fs::create_directories(unpacked);
  velmar::test::WriteFile(unpacked / "Downloader.dll", "downloader");
  ASSERT_TRUE(State(3));
  ASSERT_TRUE(State(1));
  ASSERT_TRUE(State(4));
  updater_->OnWindowThread([] {});
  EXPECT_TRUE(steps.Calls().empty());

  // A run up to its unpacking, the phone away.
  velmar::test::TempDir made("made");
  const fs::path package = made.path() / "fw.zip";
  MakeZip(package, {{"Downloader.dll", "downloader"}, {"fw.img", "firmware"}});
  const std::string selection = "<UpdateConfig><UpdateFiles><UpdateFile Filename=\"fw.zip\" Size=\"1\" MD5=\"" +
                                Md5Sum(package) +
                                "\" URL=\"\" Class=\"Firmware Version\" CurrentVersion=\"1\"/></UpdateFiles></UpdateConfig>";
  auto run = [&] {
    const size_t asked = CountPrefix(folder_.AgentCalls(), "DownloadPackages");
    updater_->OnWindowThread([&] {
      updater_->context().selection->SetDoc(velmar::Utf8ToUtf16(selection));
      ASSERT_TRUE(process->ReadChosenPackages());
      process->ShowWindow(SW_SHOW);
      process->StartWorkerThread(1);
    });
    ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(folder_.AgentCalls(), "DownloadPackages") == asked + 1; }));
    updater_->OnWindowThread([] {});
    fs::copy_file(package, folder_.path() / "download" / "fw.zip", fs::copy_options::overwrite_existing);
    process->SetDownloadResult(1);
    ASSERT_TRUE(vt::WaitUntil([&] { return process->StepState() == 7; }, 30000));
  };
  run();
  EXPECT_TRUE(vt::WaitUntil([&] { return process->Text(IDC_PROCESS_STEP_DETAIL).str() == Text("UPDATER_NOTFOUND_DEVICE_STR"); }));
  EXPECT_TRUE(steps.Calls().empty());
  // An hour of the run so far: the flashing's clock starts again.
  updater_->OnWindowThread([&] {
    for (int i = 0; i < 3600; ++i) process->Process().TickClock();
  });
  ASSERT_TRUE(State(3));
  ASSERT_TRUE(vt::WaitUntil([&] { return !steps.Calls().empty(); }));
  EXPECT_EQ(steps.Calls(), std::vector<std::string>{"CheckDeviceAndFlash"});
  EXPECT_TRUE(process->IsWindowVisible());
  EXPECT_FALSE(updater_->Visible());
  // The flashing's own list and clock.
  updater_->OnWindowThread([&] {
    EXPECT_TRUE(DetailRows(*process).empty());
    EXPECT_EQ(process->Text(IDC_PROCESS_ELAPSED).str().substr(0, 3), u"00:");
  });

  // A second run the user dismisses while it waits: the phone coming back
  // in its flashing mode is not flashed with its packages.
  ASSERT_TRUE(State(4));
  run();
  updater_->OnWindowThread([&] { process->OnOK(); });
  EXPECT_FALSE(process->IsWindowVisible());
  const size_t calls = steps.Calls().size();
  ASSERT_TRUE(State(3));
  ASSERT_TRUE(State(2));
  ASSERT_TRUE(State(1));
  updater_->OnWindowThread([] {});
  EXPECT_EQ(steps.Calls().size(), calls);
  EXPECT_EQ(process->StepState(), 7);
  updater_->OnWindowThread([&] { process->SetDeviceSteps(nullptr); });
}

}  // namespace
