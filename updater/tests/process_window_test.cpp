// The update process window: its step states driven by status messages as
// the agent's callbacks post them, the button in every state, the state
// texts, the progress, the suspend query and its end with a worker waiting.
#include <gtest/gtest.h>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "updater/XmlWorker.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

std::string Utf8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

// A selection of a firmware and an EFS package with their MD5s.
std::string Selection(const std::string& firmwareMd5, const std::string& efsMd5) {
  return "<UpdateConfig><UpdateFiles>"
         "<UpdateFile Filename=\"fw.zip\" Size=\"1\" MD5=\"" + firmwareMd5 +
         "\" URL=\"\" Class=\"Firmware Version\" CurrentVersion=\"1.0.0.2\"/>"
         "<UpdateFile Filename=\"efs.zip\" Size=\"1\" MD5=\"" + efsMd5 +
         "\" URL=\"\" Class=\"EFS Version\" CurrentVersion=\"1.0.0.2\"/>"
         "</UpdateFiles><Ftp><Server><IP>127.0.0.1</IP><Port>21</Port><UserName>u</UserName>"
         "<Password>s3cret</Password></Server></Ftp></UpdateConfig>";
}

class ProcessWindowTest : public ::testing::Test {
 protected:
  ProcessWindowTest() {
    vt::ClearModalJournal();
    context_.folders = updater::GetUpdaterFolders();
    context_.agent = &agent_;
    context_.selection = &selection_;
    velmar::MakeDirs(Utf8(context_.folders.download));
    // Two good packages, made once.
    MakeZips({{made_.path() / "fw.zip", {{"Downloader.dll", "downloader"}, {"driver/", "", 16}, {"driver/setup.inf", "inf"}}},
              {made_.path() / "efs.zip", {{"efs.bin", "efs"}}}});
  }
  // Starts a run of `selection` and waits until the agent was asked.
  void StartRun(RunningProcessWindow& window, const std::string& selection) {
    window.OnWindowThread([&] {
      selection_.SetDoc(velmar::Utf8ToUtf16(selection));
      ASSERT_TRUE(window.dlg().ReadChosenPackages());
      window.dlg().StartWorkerThread(1);
    });
    const size_t run = ++runs_;
    ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(agent_.Calls(), "DownloadPackages") == run; }));
    window.Settle();
    ASSERT_EQ(window.dlg().StepState(), 1);
  }
  // The packages arrive (into the folder the download step has emptied).
  void Deliver() {
    for (const char* name : {"fw.zip", "efs.zip"})
      fs::copy_file(made_.path() / name, fs::path(Utf8(context_.folders.download)) / name,
                    fs::copy_options::overwrite_existing);
  }
  // The packages arrive and the agent reports the result.
  void Arrive(RunningProcessWindow& window, bool ok) {
    if (ok) Deliver();
    window.dlg().SetDownloadResult(ok ? 1 : 0);
    window.Settle();
  }
  std::string GoodSelection() { return Selection(Md5Sum(made_.path() / "fw.zip"), Md5Sum(made_.path() / "efs.zip")); }

  UpdaterFolder folder_;
  velmar::test::TempDir made_{"made"};
  updater::UpdaterContext context_;
  FakeAgent agent_;
  CXmlWorker selection_;
  size_t runs_ = 0;
};

TEST_F(ProcessWindowTest, AGoodRunGoesFromTheDownloadThroughTheUnpackingToTheDevicePhase) {
  const struct {
    const char* name;
    int32_t device;
    bool enumerated;
    bool installs;
    int32_t state;
    std::vector<std::string> steps;
  } rows[] = {
      {"a phone in its normal mode", updater::DEVICE_STATE_NORMAL, false, true, 12,
       {"IsDiagDeviceEnumerated", "InstallUsbDriver", "WaitForStorageDevice"}},
      {"its driver already there", updater::DEVICE_STATE_NORMAL, true, true, 7,
       {"IsDiagDeviceEnumerated", "WaitForStorageDevice"}},
      {"the driver fails", updater::DEVICE_STATE_NORMAL, false, false, 13, {"IsDiagDeviceEnumerated", "InstallUsbDriver"}},
      {"a phone in flashing mode", updater::DEVICE_STATE_FLASH_READY, false, true, 7, {"CheckDeviceAndFlash"}},
      {"no phone", updater::DEVICE_STATE_NO_PHONE, false, true, 7, {}},
  };
  const std::string selection = GoodSelection();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeDeviceSteps steps;
    steps.enumerated = row.enumerated;
    steps.installs = row.installs;
    context_.rawDeviceState = row.device;
    RunningProcessWindow window(context_, &steps);
    StartRun(window, selection);
    EXPECT_TRUE(window.dlg().ElapsedTimerRunning());
    Arrive(window, true);
    ASSERT_TRUE(window.WaitForState(row.state));
    EXPECT_TRUE(vt::WaitUntil([&] { return steps.Calls().size() >= row.steps.size(); }));
    EXPECT_EQ(steps.Calls(), row.steps);
    const auto rows_ = window.Rows();
    const std::vector<std::u16string> start(rows_.begin(), rows_.begin() + std::min<size_t>(3, rows_.size()));
    EXPECT_EQ(start, (std::vector<std::u16string>{Text("UPDATER_CHECKSTATE_DOWNLOADSUCCEED_STR"),
                                                  Text("UPDATER_UNZIP_PACKAGE_STR"),
                                                  Text("UPDATER_PACKAGEUNPACK_SUCCEED_STR")}));
    EXPECT_TRUE(fs::exists(fs::path(Utf8(window.dlg().DownloaderPath()))));
    EXPECT_TRUE(fs::exists(fs::path(Utf8(window.dlg().UnpackFolder())) / "efs.bin"));
    // Both kinds unpacked: the flag file of the outside installer.
    EXPECT_EQ(velmar::ini::ReadString(window.dlg().UnpackFolder() + u"/Update_Config.ini", u"update flag",
                                      u"update_cat"),
              u"0;16");
    EXPECT_EQ(window.dlg().ElapsedTimerRunning(), row.state != 13);
  }
}

TEST_F(ProcessWindowTest, ABadDownloadFailsOnceAndAfterACancelAddsNothing) {
  RunningProcessWindow window(context_);
  StartRun(window, GoodSelection());
  Arrive(window, false);
  EXPECT_EQ(window.dlg().StepState(), 4);
  EXPECT_EQ(window.Rows(), (std::vector<std::u16string>{Text("UPDATER_CHECKSTATE_DOWNLOADFAILED_STR"),
                                                       Text("UPDATER_UPDATEFAILED")}));
  EXPECT_EQ(window.dlg().Text(IDOK).str(), Text("UPDATER_STR_OK"));
  EXPECT_FALSE(window.dlg().ElapsedTimerRunning());
  // A second result of the same run changes nothing.
  Arrive(window, false);
  EXPECT_EQ(window.Rows().size(), 2u);

  StartRun(window, GoodSelection());
  EXPECT_TRUE(window.Rows().empty());
  vt::ClickButton(window.hwnd(), IDOK);
  EXPECT_EQ(window.dlg().StepState(), 2);
  EXPECT_EQ(CountPrefix(agent_.Calls(), "CancelDownload"), 1u);
  // The agent's end of the cancelled download, good or bad, adds nothing.
  Arrive(window, false);
  Arrive(window, true);
  EXPECT_EQ(window.dlg().StepState(), 2);
  EXPECT_TRUE(window.Rows().empty());
  EXPECT_EQ(window.Results(), std::vector<int>{4});
}

// The button, and the window's close as the window manager sends it (its
// close box: WM_SYSCOMMAND SC_CLOSE, which becomes WM_CLOSE) or as a program
// posts WM_CLOSE: the close ends the run as Cancel does, also where the
// button waits (downloaded), and leaves only a flashing alone.
TEST_F(ProcessWindowTest, TheButtonAndTheCloseSendTheOutcomeOfEachState) {
  const struct {
    int32_t state;
    int32_t after;
    std::vector<int> results;  // 0: WM_CLOSE to the main window
    bool hidden;
  } button[] = {{1, 2, {4}, true},   {2, 2, {4}, true},   {4, 4, {5}, true},    {5, 6, {8}, true},
                {6, 6, {8}, true},   {7, 7, {13}, true},  {8, 8, {10}, true},   {11, 11, {12}, true},
                {12, 12, {13}, true}, {13, 13, {11}, true}, {14, 14, {0}, true}, {0, 0, {}, false},
                {3, 3, {}, false},   {9, 9, {}, false},   {10, 10, {}, false}};
  for (const char* how : {"button", "close box", "WM_CLOSE"}) {
    const bool close = std::string(how) != "button";
    for (auto row : button) {
      SCOPED_TRACE(std::string(how) + " in state " + std::to_string(row.state));
      if (close && row.state == 0) row.hidden = true;
      if (close && row.state == 3) row = {3, 6, {8}, true};
      FakeAgent agent;
      context_.agent = &agent;
      RunningProcessWindow window(context_);
      window.OnWindowThread([&] {
        window.dlg().SetStepState(row.state);
        window.dlg().StartElapsedTimer();
      });
      if (!close)
        window.OnWindowThread([&] { window.dlg().OnOK(); });
      else if (std::string(how) == "close box")
        PostMessageW(window.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
      else
        PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
      window.Settle();
      // A close the flashing refuses leaves its clock running too.
      EXPECT_EQ(window.dlg().ElapsedTimerRunning(), close && !row.hidden);
      EXPECT_EQ(window.dlg().StepState(), row.after);
      EXPECT_EQ(window.Results(), row.results);
      EXPECT_EQ(!IsWindowVisible(window.hwnd()), row.hidden);
      EXPECT_EQ(CountPrefix(agent.Calls(), "CancelDownload"), row.state == 1 ? 1u : 0u);
    }
  }
}

TEST_F(ProcessWindowTest, StateTextsProgressAndTheSuspendQuery) {
  RunningProcessWindow window(context_);
  StartRun(window, GoodSelection());
  // The checking texts are the agent's own chatter: no row.
  for (const char* key : {"UPDATER_CHECKSTATE_DOWNLOADING_STR", "UPDATER_CHECKSTATE_LOCALVERSION_STR",
                          "UPDATER_CHECKSTATE_SERVICEVERSION_STR", "UPDATER_CHECKSTATE_NODOWNLOAD_STR"})
    window.dlg().SetStateText(Text(key));
  window.Settle();
  EXPECT_TRUE(window.Rows().empty());
  window.dlg().SetStateText(u"The server is busy");
  window.Settle();
  EXPECT_EQ(window.Rows(), std::vector<std::u16string>{u"The server is busy"});
  EXPECT_EQ(window.dlg().Text(updater::IDC_PROCESS_STEP_DETAIL).str(), u"The server is busy");

  // The firmware package is announced once, then only its progress moves.
  window.dlg().SetDownloadProgress("fw.zip", 40);
  window.dlg().SetDownloadProgress("fw.zip", 40);
  window.Settle();
  EXPECT_EQ(window.Rows().back(), Text("UPDATER_DOWNLOADING_PKG_FIRMWARE_STR"));
  EXPECT_EQ(window.Rows().size(), 2u);
  EXPECT_EQ(window.dlg().Text(updater::IDC_PROCESS_PERCENT).str(), u"40%");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window.hwnd(), updater::IDC_PROCESS_PERCENT)));
  window.dlg().SetDownloadProgress("efs.zip", 0);
  window.Settle();
  EXPECT_EQ(window.Rows().back(), Text("UPDATER_DOWNLOADING_PKG_SOFTWARE_STR"));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(window.hwnd(), updater::IDC_PROCESS_PERCENT)));

  const UINT powerBroadcast = 0x0218;
  EXPECT_NE(SendMessageW(window.hwnd(), powerBroadcast, 0, 0), 0x424D5144);
  window.dlg().SetBusy(true);
  EXPECT_EQ(SendMessageW(window.hwnd(), powerBroadcast, 0, 0), 0x424D5144);
  // Only the query is denied.
  EXPECT_NE(SendMessageW(window.hwnd(), powerBroadcast, 4, 0), 0x424D5144);
  window.dlg().SetBusy(false);
  EXPECT_NE(SendMessageW(window.hwnd(), powerBroadcast, 0, 0), 0x424D5144);
}

TEST_F(ProcessWindowTest, ClosingWithAWorkerInAWaitStopsAndJoinsIt) {
  FakeDeviceSteps steps;
  {
    RunningProcessWindow window(context_, &steps);
    window.OnWindowThread([&] { window.dlg().StartWorkerThread(2); });
    ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(steps.Calls(), "WaitForStorageDevice") == 1; }));
    // A second worker of the same kind does not start while the first runs.
    bool second = true;
    window.OnWindowThread([&] { second = window.dlg().StartWorkerThread(2); });
    EXPECT_FALSE(second);
  }
  EXPECT_EQ(steps.Calls(), (std::vector<std::string>{"WaitForStorageDevice", "stopped"}));
}

// The model lists a step only while the window's list is seen, which the
// window tells it on its own thread as it shows and hides (a step reported
// from another thread never asks the window).
TEST_F(ProcessWindowTest, AStepIsListedOnlyWhileTheWindowShows) {
  RunningProcessWindow window(context_);
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    ShowWindow(window.hwnd(), shown ? SW_SHOW : SW_HIDE);
    const std::u16string step = shown ? u"seen" : u"unseen";
    window.dlg().Process().ReportStep(step);
    window.Settle();
    EXPECT_EQ(window.dlg().Text(updater::IDC_PROCESS_STEP_DETAIL).str(), step);
  }
  EXPECT_EQ(window.Rows(), std::vector<std::u16string>{u"seen"});
}

TEST_F(ProcessWindowTest, AnUnpackingIsNotEnteredTwice) {
  RunningProcessWindow window(context_);
  StartRun(window, GoodSelection());
  Deliver();
  window.dlg().SetDownloadResult(1);
  PostMessageW(window.hwnd(), updater::WM_UPDATE_PROGRESS, 6, 0);
  PostMessageW(window.hwnd(), updater::WM_UPDATE_PROGRESS, 6, 0);
  window.Settle();
  ASSERT_TRUE(window.WaitForState(7));
  size_t unpackings = 0;
  for (const auto& row : window.Rows()) unpackings += row == Text("UPDATER_UNZIP_PACKAGE_STR");
  EXPECT_EQ(unpackings, 1u);
}

}  // namespace
