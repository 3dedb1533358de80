// The update process model without any window: a view of the test's own on
// the test's thread (the model's), which takes what the model posts as the
// window would; the recording agent; packages made by Python's zipfile,
// carrying the tests' scripted downloader and the project's driver
// installer.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "updater/DeviceDetection.h"
#include "updater/UpdateProcess.h"
#include "updater/XmlWorker.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
namespace vt = velmar::testing;
namespace fs = std::filesystem;
using updater::UpdateProcess;

// The window as the model sees it.
class RecordingView : public updater::ProcessView {
 public:
  void Render() override {
    ++renders;
    if (std::this_thread::get_id() != thread_) ++offThread;
    if (onRender) onRender();
  }
  void Post(int code) override {
    std::lock_guard<std::mutex> g(lock_);
    posted_.push_back(code);
  }
  void BringUp() override { ++bringUps; }
  void Hide() override { hidden = true; }
  void SendResult(int code) override {
    hidden = true;
    results.push_back(code);
  }
  void EndProgram() override { ended = true; }
  // What was posted, taken on the model's thread as the window takes it.
  void TakePosted(UpdateProcess& process) {
    for (;;) {
      int code;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (posted_.empty()) return;
        code = posted_.front();
        posted_.erase(posted_.begin());
      }
      process.TakeStatus(code);
    }
  }

  std::atomic<int> renders{0}, offThread{0}, bringUps{0};
  // What the user does on seeing a drawing.
  std::function<void()> onRender;
  bool hidden = false, ended = false;
  std::vector<int> results;

 private:
  std::thread::id thread_ = std::this_thread::get_id();
  std::mutex lock_;
  std::vector<int> posted_;
};

class UpdateProcessTest : public ::testing::Test {
 protected:
  UpdateProcessTest() {
    context_.folders = updater::GetUpdaterFolders();
    context_.agent = &agent_;
    context_.selection = &selection_;
    velmar::MakeDirs(velmar::Utf16ToUtf8(context_.folders.download));
    process_.SetPackagePaths();
    process_.Attach(&view_);
    process_.SetDetailsShown(true);
    const std::string installer = velmar::test::ReadFile(velmar::test::BuildBinDir() / "PortPrimer");
    const std::string downloader = velmar::test::ReadFile(velmar::test::BuildTestDir() / "updater-peers" / "Downloader.so");
    const unsigned runnable = 0100755u << 16;
    MakeZip(made_.path() / "fw.zip", {{"Downloader.dll", downloader, runnable},
                                      {"driver/PortPrimer_x86.exe", installer, runnable}});
  }
  ~UpdateProcessTest() override {
    process_.StopWorkers();
    process_.Attach(nullptr);
  }
  // Waits, taking what the model posts and what its jobs report.
  bool Until(const std::function<bool()>& done) {
    return vt::WaitUntil([&] {
      view_.TakePosted(process_);
      return done();
    }, 20000);
  }
  // A run of fw.zip (its MD5 `md5`, the one made when empty) up to the
  // agent's download.
  void StartRun(std::string md5 = {}) {
    if (md5.empty()) md5 = Md5Sum(made_.path() / "fw.zip");
    selection_.SetDoc(velmar::Utf8ToUtf16(
        "<UpdateConfig><UpdateFiles><UpdateFile Filename=\"fw.zip\" Size=\"1\" MD5=\"" + md5 +
        "\" URL=\"\" Class=\"Firmware Version\" CurrentVersion=\"1\"/></UpdateFiles></UpdateConfig>"));
    ASSERT_TRUE(process_.ReadChosenPackages());
    ASSERT_TRUE(process_.StartWorker(1));
    const size_t run = ++runs_;
    ASSERT_TRUE(Until([&] { return CountPrefix(agent_.Calls(), "DownloadPackages") == run; }));
  }
  // The agent reports the download's end (the package arrived when `ok`).
  void Arrive(bool ok) {
    if (ok) fs::copy_file(made_.path() / "fw.zip", Download() / "fw.zip", fs::copy_options::overwrite_existing);
    process_.SetDownloadResult(ok);
  }
  fs::path Download() const { return fs::path(velmar::Utf16ToUtf8(context_.folders.download)); }
  fs::path Unpacked() const { return fs::path(velmar::Utf16ToUtf8(process_.UnpackFolder())); }
  std::vector<std::u16string> Rows() const { return process_.Shown().rows; }

  UpdaterFolder folder_;
  velmar::test::TempDir made_{"made"};
  updater::UpdaterContext context_;
  FakeAgent agent_;
  CXmlWorker selection_;
  RecordingView view_;
  // Its texts are the keys themselves, after the language's mark.
  std::u16string language_;
  UpdateProcess process_{context_, [this](const char16_t* key) { return language_ + key; }};
  size_t runs_ = 0;
};

TEST_F(UpdateProcessTest, ARunGoesFromTheDownloadThroughTheCheckedUnpackingToTheDevicePhase) {
  StartRun();
  EXPECT_EQ(process_.StepState(), 1);
  EXPECT_EQ(std::u16string(process_.Shown().buttonKey), u"UPDATER_STR_CANCEL");
  EXPECT_TRUE(process_.Shown().clockRunning);
  EXPECT_FALSE(process_.PackagesVerified());
  Arrive(true);
  // Without device steps the run waits in the device phase.
  ASSERT_TRUE(Until([&] { return process_.StepState() == 7; }));
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"UPDATER_CHECKSTATE_DOWNLOADSUCCEED_STR", u"UPDATER_UNZIP_PACKAGE_STR",
                                                 u"UPDATER_PACKAGEUNPACK_SUCCEED_STR"}));
  EXPECT_EQ(process_.Shown().step, u"UPDATER_STEP_PREPARE_PHONE");
  EXPECT_EQ(process_.Shown().percent, 100);
  EXPECT_TRUE(process_.PackagesVerified());
  EXPECT_TRUE(fs::exists(Unpacked() / "Downloader.dll"));
  EXPECT_TRUE(process_.Shown().clockRunning);
  // Every report of a job was drawn on the model's thread.
  EXPECT_GT(view_.renders.load(), 0);
  EXPECT_EQ(view_.offThread.load(), 0);
  EXPECT_TRUE(view_.results.empty());
}

TEST_F(UpdateProcessTest, TheDriverStepRunsAsAJobAndItsEndDecidesTheState) {
  const struct {
    const char* name;
    bool enumerated, installs;
    int32_t state;
    std::vector<std::string> steps;
  } rows[] = {
      {"installed", false, true, 12, {"IsDiagDeviceEnumerated", "InstallUsbDriver", "WaitForStorageDevice"}},
      {"the driver is there", true, true, 7, {"IsDiagDeviceEnumerated", "WaitForStorageDevice"}},
      {"the installer fails", false, false, 13, {"IsDiagDeviceEnumerated", "InstallUsbDriver"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeDeviceSteps steps;
    steps.enumerated = row.enumerated;
    steps.installs = row.installs;
    process_.SetDeviceSteps(&steps);
    context_.rawDeviceState = updater::DEVICE_STATE_NORMAL;
    StartRun();
    Arrive(true);
    ASSERT_TRUE(Until([&] { return steps.Calls().size() >= row.steps.size() && process_.StepState() == row.state; }));
    EXPECT_EQ(steps.Calls(), row.steps);
    const bool failed = row.state == 13;
    EXPECT_EQ(Rows().back(), failed ? u"UPDATER_DRIVERINSTALL_FAILED_STR" : u"UPDATER_PACKAGEUNPACK_SUCCEED_STR");
    EXPECT_EQ(std::u16string(process_.Shown().buttonKey), failed ? u"UPDATER_STR_OK" : u"UPDATER_STR_CANCEL");
    EXPECT_EQ(process_.Shown().clockRunning, !failed);
    process_.StopWorkers();
    process_.SetDeviceSteps(nullptr);
  }
}

TEST_F(UpdateProcessTest, FailuresAreReportedAsFailures) {
  const struct {
    const char* name;
    bool arrives;   // the agent reports success and the package is there
    bool goodMd5;
    bool copyOnly;  // the agent reports success, no package came
    int32_t state;
    std::vector<std::u16string> rows;
  } rows[] = {
      {"the download failed", false, true, false, 4,
       {u"UPDATER_CHECKSTATE_DOWNLOADFAILED_STR", u"UPDATER_UPDATEFAILED"}},
      {"a package that is not the one named", true, false, false, 8,
       {u"UPDATER_CHECKSTATE_DOWNLOADSUCCEED_STR", u"UPDATER_UNZIP_PACKAGE_STR", u"UPDATER_PACKAGEUNPACK_FAILED_STR",
        u"UPDATER_REASON_DAMAGED"}},
      {"no package came", false, true, true, 8,
       {u"UPDATER_CHECKSTATE_DOWNLOADSUCCEED_STR", u"UPDATER_PACKAGE_FIRMWARE_NOTFOUND_STR",
        u"UPDATER_UPDATE_FIRMWARE_FAILED_STR", u"UPDATER_PACKAGEUNPACK_FAILED_STR"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    StartRun(row.goodMd5 ? std::string() : std::string(32, '0'));
    if (row.copyOnly)
      process_.SetDownloadResult(true);
    else
      Arrive(row.arrives);
    ASSERT_TRUE(Until([&] { return process_.StepState() == row.state; }));
    ASSERT_TRUE(Until([&] { return process_.Shown().buttonKey == std::u16string_view(u"UPDATER_STR_OK"); }));
    EXPECT_EQ(Rows(), row.rows);
    EXPECT_FALSE(process_.Shown().clockRunning);
    EXPECT_FALSE(process_.PackagesVerified());
    EXPECT_FALSE(fs::exists(Unpacked() / "Downloader.dll"));
    // A result of the run that came late changes nothing.
    process_.SetDownloadResult(true);
    Until([] { return true; });
    EXPECT_EQ(process_.StepState(), row.state);
    EXPECT_EQ(Rows(), row.rows);
  }
}

// The agent tells why a download failed: the list says it after the
// failure, the run keeps it for the main window, and the bar shows nothing
// of what came.
TEST_F(UpdateProcessTest, AFailedDownloadSaysWhyAndEmptiesTheBar) {
  const struct {
    int32_t failure;
    const char16_t* reason;  // null: untold
  } rows[] = {
      {updater::DOWNLOAD_FAILURE_NO_ROOM, u"UPDATER_REASON_NO_ROOM"},
      {updater::DOWNLOAD_FAILURE_TOO_LARGE, u"UPDATER_REASON_TOO_LARGE"},
      {updater::DOWNLOAD_FAILURE_NO_SIZE, u"UPDATER_REASON_NO_SIZE"},
      {updater::DOWNLOAD_FAILURE_NAME, u"UPDATER_REASON_NAME_TOO_LONG"},
      {updater::DOWNLOAD_FAILURE_UNTOLD, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.failure);
    StartRun();
    process_.SetDownloadProgress("fw.zip", 100);
    ASSERT_TRUE(Until([&] { return process_.Shown().percent == 100; }));
    process_.SetDownloadResult(false, row.failure);
    ASSERT_TRUE(Until([&] { return process_.StepState() == 4; }));
    std::vector<std::u16string> expected{u"UPDATER_DOWNLOADING_PKG_FIRMWARE_STR",
                                         u"UPDATER_CHECKSTATE_DOWNLOADFAILED_STR"};
    if (row.reason) expected.push_back(row.reason);
    expected.push_back(u"UPDATER_UPDATEFAILED");
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(process_.Shown().percent, 0);
    EXPECT_EQ(process_.FailureReason(), row.reason ? row.reason : u"");
  }
}

TEST_F(UpdateProcessTest, TheButtonCancelsTheDownloadAndLaterResultsChangeNothing) {
  StartRun();
  process_.PressButton();
  EXPECT_EQ(process_.StepState(), 2);
  EXPECT_EQ(CountPrefix(agent_.Calls(), "CancelDownload"), 1u);
  EXPECT_EQ(view_.results, std::vector<int>{4});
  EXPECT_TRUE(view_.hidden);
  EXPECT_FALSE(process_.Shown().clockRunning);
  Arrive(true);
  Until([] { return true; });
  EXPECT_EQ(process_.StepState(), 2);
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(fs::exists(Unpacked()));
}

TEST_F(UpdateProcessTest, TheButtonCancelsTheUnpackingAtItsNextItem) {
  StartRun();
  // The user presses the button as soon as the window shows the unpacking.
  bool pressed = false;
  view_.onRender = [&] {
    if (pressed || process_.StepState() != 5) return;
    pressed = true;
    process_.PressButton();
  };
  Arrive(true);
  ASSERT_TRUE(Until([&] { return process_.Shown().buttonKey == std::u16string_view(u"UPDATER_STR_OK"); }));
  view_.onRender = nullptr;
  // The cancelled unpacking keeps its state; the run ended as it was
  // dismissed, so the unpacking it stopped tells nothing afterwards.
  EXPECT_EQ(process_.StepState(), 6);
  EXPECT_EQ(view_.results, std::vector<int>{8});
  for (int look = 0; look < 20; ++look) Until([] { return vt::PumpFor(25), true; });
  EXPECT_EQ(process_.StepState(), 6);
  EXPECT_NE(Rows().back(), u"UPDATER_PACKAGEUNPACK_FAILED_STR");
  EXPECT_FALSE(process_.PackagesVerified());
  EXPECT_FALSE(fs::exists(Unpacked() / "Downloader.dll"));
}

// A language switch re-texts the step and the detail the window shows, as
// far as the language file gave them; the rows listed before stay as they
// were written, and a flashing's button stays as the flashing set it.
TEST_F(UpdateProcessTest, ALanguageSwitchReTextsTheStepAndItsDetail) {
  StartRun();
  Arrive(true);
  ASSERT_TRUE(Until([&] { return process_.StepState() == 7; }));
  const updater::ProcessShown before = process_.Shown();
  ASSERT_FALSE(before.step.empty());
  ASSERT_FALSE(before.detail.empty());
  language_ = u"de:";
  process_.RefreshTexts();
  EXPECT_EQ(process_.Shown().step, u"de:" + before.step);
  EXPECT_EQ(process_.Shown().detail, u"de:" + before.detail);
  EXPECT_EQ(process_.Shown().rows, before.rows);
  // The agent's own words are no key's text.
  process_.ReportStep(u"The agent's words");
  process_.RefreshTexts();
  EXPECT_EQ(process_.Shown().detail, u"The agent's words");

  process_.FinishUpdate();
  process_.SetStepState(9);
  process_.RefreshTexts();
  EXPECT_EQ(std::u16string(process_.Shown().buttonKey), u"UPDATER_STR_OK");
}

TEST_F(UpdateProcessTest, NothingThePackagesBringRunsBeforeTheyPassedTheirCheck) {
  // What a run would have unpacked, there without a checked run: a
  // downloader and an installer nobody checked.
  auto plant = [&] {
    fs::create_directories(Unpacked() / "driver");
    fs::copy_file(velmar::test::BuildTestDir() / "updater-peers" / "Downloader.so", Unpacked() / "Downloader.dll",
                  fs::copy_options::overwrite_existing);
    const fs::path installer = Unpacked() / "driver" / updater::kDriverInstaller;
    fs::copy_file(velmar::test::BuildBinDir() / "PortPrimer", installer, fs::copy_options::overwrite_existing);
    fs::permissions(installer, fs::perms::owner_all);
  };
  const std::string log = made_.File("portprimer.log");
  velmar::test::ScopedEnv logEnv("VELMAR_PORTPRIMER_LOG", log);
  updater::UsbDeviceSteps steps(context_);
  process_.SetDeviceSteps(&steps);
  const struct {
    const char* name;
    bool failedRun;  // a run whose package failed its check came first
  } rows[] = {{"no run", false}, {"a run whose package failed its check", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.failedRun) {
      StartRun(std::string(32, '0'));
      Arrive(true);
      ASSERT_TRUE(Until([&] { return process_.StepState() == 8; }));
    }
    plant();
    ASSERT_FALSE(process_.PackagesVerified());
    EXPECT_FALSE(steps.InstallUsbDriver(process_, process_.DriverFolder()));
    EXPECT_FALSE(fs::exists(log));
    ASSERT_TRUE(process_.StartWorker(4));
    // The flashing is over once its button takes clicks again.
    ASSERT_TRUE(Until([&] { return process_.StepState() == 11 && process_.Shown().buttonEnabled; }));
    EXPECT_FALSE(fs::exists(folder_.path() / "DownloaderPeer.log"));
    EXPECT_EQ(Rows().back(), u"UPDATER_UPDATEFAILED");
  }
}

}  // namespace
