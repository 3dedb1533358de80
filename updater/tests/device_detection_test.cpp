// The driver step and finding the phone in its flashing mode: the USB ids,
// the registry waits over keys the test writes (from other processes too),
// status message 7 with the real installer of a package, and the switch of
// phonesim's phone out of its storage mode through the real device monitor.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/core/confined.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/utf.h"
#include "tools/phonesim/PhoneSim.h"
#include "updater/DeviceDetection.h"
#include "updater/XmlWorker.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

std::string Utf8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

TEST(UsbIds, InstancesMatchTheConfiguredIdsWhateverTheirCase) {
  const struct {
    const char16_t* instance;
    const char16_t* vid;
    const char16_t* pid;
    bool match;
    const char16_t* foundPid;
  } rows[] = {
      {u"USB\\VID_1782&PID_4D00&MI_00\\6&2A1F", u"1782", u"4d00", true, u"4d00"},
      {u"usb\\vid_abcd&pid_12ef\\x", u"ABCD", u"12EF", true, u"12ef"},
      {u"USB\\VID_ABCD&PID_0001\\x", u"1234,ABCD", u"0001", true, u"0001"},
      {u"USB\\VID_1234&PID_0001\\x", u"1234,ABCD", u"0001", true, u"0001"},
      {u"USB\\VID_5678&PID_0001\\x", u"1234,ABCD", u"0001", false, u"0001"},
      {u"USB\\VID_1782&PID_4D01\\x", u"1782", u"4D00", false, u"4d01"},
      // Fewer than four characters after "pid": no id, no match.
      {u"USB\\VID_1782&PID_4D", u"1782", u"4D00", false, u""},
      {u"USB\\VID_1782&PID_", u"1782", u"", false, u""},
      {u"no ids here", u"", u"", false, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf8(row.instance));
    EXPECT_EQ(updater::MatchUsbIds(row.instance, row.vid, row.pid), row.match);
    EXPECT_EQ(updater::ExtractUsbId(row.instance, u"pid"), row.foundPid);
  }
}

constexpr char kService[] = "SYSTEM\\CurrentControlSet\\Services\\QEVusbser6k";

// The registry file as another process writes it: a new file renamed over
// the old one.
void WriteRegistryFrom(const std::string& otherProcess, const std::string& text) {
  const std::string temp = velmar::registry::FilePath() + ".new";
  velmar::test::WriteFile(temp, text);
  std::string output;
  ASSERT_EQ(velmar::test::RunProgram({otherProcess, temp, velmar::registry::FilePath()}, output), 0) << output;
}

std::string Registry(const std::string& enumValues, bool withEnum = true) {
  std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + std::string(kService) + "]\n\"Type\"=dword:1\n";
  if (withEnum) text += "\n[HKEY_LOCAL_MACHINE\\" + std::string(kService) + "\\Enum]\n" + enumValues;
  return text;
}

class DeviceDetectionTest : public ::testing::Test {
 protected:
  DeviceDetectionTest() {
    // Only the keys the tests write: none of the machine's devices.
    velmar::registry::SetSerialPortSource(made_.File("no-by-id"), made_.File("no-tty"));
    velmar::registry::SetUsbDriverSource(made_.File("no-drivers"));
    vt::ClearModalJournal();
    context_.folders = updater::GetUpdaterFolders();
    context_.agent = &agent_;
    context_.selection = &selection_;
    velmar::MakeDirs(Utf8(context_.folders.download));
  }
  ~DeviceDetectionTest() override {
    velmar::registry::SetSerialPortSource("/dev/serial/by-id", "/sys/class/tty");
    velmar::registry::SetUsbDriverSource("/sys/bus/usb/drivers");
  }
  // A wait of the steps on a thread of its own, as a worker runs it.
  struct Wait {
    std::thread thread;
    std::atomic<bool> done{false};
    bool found = false;
    std::u16string pid;
    ~Wait() {
      if (thread.joinable()) thread.join();
    }
  };
  void StartWait(Wait& wait, RunningProcessWindow& window, const char* service = kService) {
    wait.thread = std::thread([&, service] {
      wait.found = steps_.WaitForRegisteredDevice(window.dlg().Process(), u"RegDiagEventDev", velmar::Utf8ToUtf16(service),
                                                  u"1782", u"4d00", wait.pid);
      wait.done = true;
    });
  }
  // The rows that say the run waits for the phone (its storage mode, for
  // the storage-mode wait).
  size_t NotFoundRows(RunningProcessWindow& window) {
    size_t n = 0;
    for (const auto& row : window.Rows())
      n += row == Text("UPDATER_NOTFOUND_DEVICE_STR") || row == Text("UPDATER_WAIT_STORAGE_MODE_STR");
    return n;
  }

  UpdaterFolder folder_;
  velmar::test::TempDir made_{"made"};
  updater::UpdaterContext context_;
  FakeAgent agent_;
  CXmlWorker selection_;
  updater::UsbDeviceSteps steps_{context_};
};

TEST_F(DeviceDetectionTest, TheWaitFindsThePhoneAmongTheDevicesOfTheService) {
  RunningProcessWindow window(context_);
  // Two devices, the phone second.
  velmar::test::WriteFile(velmar::registry::FilePath(),
                          Registry("\"Count\"=dword:2\n\"0\"=\"USB\\\\VID_05C6&PID_9008\\\\1\"\n"
                                   "\"1\"=\"USB\\\\VID_1782&PID_4D00&MI_00\\\\2\"\n"));
  {
    Wait wait;
    StartWait(wait, window);
    wait.thread.join();
    EXPECT_TRUE(wait.found);
    EXPECT_EQ(wait.pid, u"4d00");
  }
  // Devices listed, none of them the phone: false without a wait.
  velmar::test::WriteFile(velmar::registry::FilePath(), Registry("\"Count\"=dword:1\n\"0\"=\"USB\\\\VID_05C6&PID_9008\\\\1\"\n"));
  {
    Wait wait;
    StartWait(wait, window);
    wait.thread.join();
    EXPECT_FALSE(wait.found);
  }
  // No service key: false at once, nothing reported.
  {
    Wait wait;
    StartWait(wait, window, "SYSTEM\\CurrentControlSet\\Services\\none");
    wait.thread.join();
    EXPECT_FALSE(wait.found);
  }
  EXPECT_EQ(NotFoundRows(window), 0u);
}

TEST_F(DeviceDetectionTest, AnEnumKeyMadeLaterByAnotherProcessEndsTheWait) {
  velmar::test::WriteFile(velmar::registry::FilePath(), Registry("", false));
  RunningProcessWindow window(context_);
  Wait wait;
  StartWait(wait, window);
  ASSERT_TRUE(vt::WaitUntil([&] { return steps_.Looks() == 1; }));
  EXPECT_EQ(NotFoundRows(window), 1u);
  EXPECT_FALSE(wait.done);
  // Another key of the file changes: still no Enum key, one more look; the
  // wait is still listed once.
  WriteRegistryFrom("mv", Registry("", false) + "\n[HKEY_LOCAL_MACHINE\\" + kService + "\\Security]\n\"a\"=\"b\"\n");
  ASSERT_TRUE(vt::WaitUntil([&] { return steps_.Looks() == 2; }));
  EXPECT_FALSE(wait.done);
  // The driver writes the key first and its count last: a key without its
  // count yet is waited on like a missing one.
  WriteRegistryFrom("mv", Registry("\"0\"=\"USB\\\\VID_1782&PID_4D00&MI_00\\\\2\"\n"));
  ASSERT_TRUE(vt::WaitUntil([&] { return steps_.Looks() == 3; }));
  EXPECT_EQ(NotFoundRows(window), 1u);
  EXPECT_FALSE(wait.done);
  WriteRegistryFrom("mv", Registry("\"Count\"=dword:1\n\"0\"=\"USB\\\\VID_1782&PID_4D00&MI_00\\\\2\"\n"));
  ASSERT_TRUE(vt::WaitUntil([&] { return wait.done.load(); }, 20000));
  EXPECT_TRUE(wait.found);
  EXPECT_EQ(wait.pid, u"4d00");
}

TEST_F(DeviceDetectionTest, ACountOfNoneIsLookedAtOnceMoreAfterTheNextChange) {
  RunningProcessWindow window(context_);
  const struct {
    const char* name;
    const char* after;  // the Enum key's values after the change
    bool found;
  } rows[] = {
      {"still none", "\"Count\"=dword:0\n\"Other\"=\"x\"\n", false},
      {"the phone came", "\"Count\"=dword:1\n\"0\"=\"USB\\\\VID_1782&PID_4D00&MI_00\\\\2\"\n", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A change made before the wait is armed is not taken.
    velmar::test::WriteFile(velmar::registry::FilePath(), Registry("\"Count\"=dword:1\n"));
    velmar::test::WriteFile(velmar::registry::FilePath(), Registry("\"Count\"=dword:0\n"));
    const int before = steps_.Looks();
    Wait wait;
    StartWait(wait, window);
    ASSERT_TRUE(vt::WaitUntil([&] { return steps_.Looks() == before + 1; }));
    EXPECT_FALSE(wait.done);
    WriteRegistryFrom("mv", Registry(row.after));
    ASSERT_TRUE(vt::WaitUntil([&] { return wait.done.load(); }, 20000));
    EXPECT_EQ(wait.found, row.found);
  }
}

// Packages with the real installer in their driver folder; status message 7
// with the phone attached in its normal mode.
class DriverStepTest : public DeviceDetectionTest {
 protected:
  DriverStepTest() {
    const std::string installer = velmar::test::ReadFile(velmar::test::BuildBinDir() / "PortPrimer");
    const unsigned runnable = 0100755u << 16;
    MakeZips({{made_.path() / "fw.zip", {{"Downloader.dll", "downloader"}, {"driver/PortPrimer_x86.exe", installer, runnable}}},
              {made_.path() / "bare.zip", {{"Downloader.dll", "downloader"}}}});
    context_.rawDeviceState = updater::DEVICE_STATE_NORMAL;
    folder_.SetConfig("BI_DEV_SECTION", "BI_DEV_DIAG_SERVICE", kService);
  }
  // One run of `package` up to the end of status message 7.
  void Run(RunningProcessWindow& window, const char* package, bool goodMd5 = true) {
    const std::string md5 = goodMd5 ? Md5Sum(made_.path() / package) : std::string(32, '0');
    window.OnWindowThread([&] {
      selection_.SetDoc(velmar::Utf8ToUtf16(
          "<UpdateConfig><UpdateFiles><UpdateFile Filename=\"" + std::string(package) + "\" Size=\"1\" MD5=\"" + md5 +
          "\" URL=\"\" Class=\"Firmware Version\" CurrentVersion=\"1\"/></UpdateFiles></UpdateConfig>"));
      ASSERT_TRUE(window.dlg().ReadChosenPackages());
      window.dlg().StartWorkerThread(1);
    });
    const size_t run = ++runs_;
    ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(agent_.Calls(), "DownloadPackages") == run; }));
    window.Settle();
    fs::copy_file(made_.path() / package, fs::path(Utf8(context_.folders.download)) / package);
    window.dlg().SetDownloadResult(1);
    window.Settle();
    ASSERT_TRUE(vt::WaitUntil([&] { return window.dlg().StepState() != 3 && window.dlg().StepState() != 5; }));
    window.Settle();
  }
  std::vector<std::string> InstallerCalls() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string log_ = made_.File("portprimer.log");
  velmar::test::ScopedEnv logEnv_{"VELMAR_PORTPRIMER_LOG", log_};
  size_t runs_ = 0;
};

TEST_F(DriverStepTest, TheInstallerRunsOnlyWhenTheDriverServesNoDevice) {
  const struct {
    const char* name;
    const char* package;
    bool goodMd5;
    bool served;       // the diagnostic driver already serves a device
    const char* wait;  // VELMAR_PORTPRIMER_WAIT_MS
    int32_t state;
    size_t installs;
  } rows[] = {
      {"ends in time", "fw.zip", true, false, "0", 12, 1},
      {"the driver is there", "fw.zip", true, true, "0", 7, 0},
      {"hangs past the limit", "fw.zip", true, false, "-1", 13, 1},
      {"no installer", "bare.zip", true, false, "0", 13, 0},
      {"a package that failed its MD5", "fw.zip", false, false, "0", 8, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(log_);
    velmar::DeleteFolderTree(Utf8(context_.folders.download));
    velmar::MakeDirs(Utf8(context_.folders.download));
    velmar::test::WriteFile(velmar::registry::FilePath(),
                            Registry(row.served ? "\"Count\"=dword:1\n\"0\"=\"USB\\\\VID_1234&PID_0001\\\\1\"\n"
                                                : "\"Count\"=dword:0\n"));
    velmar::test::ScopedEnv wait("VELMAR_PORTPRIMER_WAIT_MS", row.wait);
    FakeDeviceSteps recorder;
    struct Steps : updater::UsbDeviceSteps {
      using UsbDeviceSteps::UsbDeviceSteps;
      FakeDeviceSteps* recorder = nullptr;
      void WaitForStorageDevice(updater::UpdateProcess& process) override { recorder->WaitForStorageDevice(process); }
    } steps(context_);
    steps.recorder = &recorder;
    // The limit is what a hung installer meets; one that ends is never held
    // to it, however slow a loaded machine starts it.
    steps.installLimitMs = std::string(row.wait) == "-1" ? 1000 : 120000;
    RunningProcessWindow window(context_, &steps);
    Run(window, row.package, row.goodMd5);
    EXPECT_TRUE(window.WaitForState(row.state));
    const auto calls = InstallerCalls();
    ASSERT_EQ(calls.size(), row.installs);
    for (const std::string& call : calls) {
      // The one argument, without a leading blank; a hung installer is left
      // to the test to end.
      EXPECT_NE(call.find(" [Preinstall_f]"), std::string::npos) << call;
      EXPECT_EQ(std::count(call.begin(), call.end(), '['), 1) << call;
      if (row.state == 13) kill(std::stoi(call), SIGKILL);
    }
    const auto rows_ = window.Rows();
    const bool driverRows = row.state == 12 || row.state == 13;
    EXPECT_EQ(std::count(rows_.begin(), rows_.end(), Text("UPDATER_DRIVERINSTALLING_STR")), driverRows ? 1 : 0);
    EXPECT_EQ(std::count(rows_.begin(), rows_.end(), Text("UPDATER_DRIVERINSTALL_FAILED_STR")), row.state == 13 ? 1 : 0);
    // The storage-mode wait follows a driver that is there.
    const bool waits = row.state == 12 || row.state == 7;
    EXPECT_TRUE(vt::WaitUntil([&] { return CountPrefix(recorder.Calls(), "WaitForStorageDevice") == (waits ? 1u : 0u); }));
    EXPECT_EQ(window.dlg().Text(IDOK).str(), Text(row.state == 13 || row.state == 8 ? "UPDATER_STR_OK" : "UPDATER_STR_CANCEL"));
  }
}

// An installer that outlives the run's end (the window closed while it
// runs) is left to end by itself, and the trace says that it was left after
// a cancel, not that it did not end in time.
TEST_F(DriverStepTest, AnInstallerLeftByACancelIsTracedAsSuch) {
  folder_.SetConfig("APP_SECTION", "APP_LOG_WRITE_ON", "1");
  velmar::test::WriteFile(velmar::registry::FilePath(), Registry("\"Count\"=dword:0\n"));
  velmar::test::ScopedEnv wait("VELMAR_PORTPRIMER_WAIT_MS", "-1");
  RunningProcessWindow window(context_, &steps_);
  Run(window, "fw.zip");
  ASSERT_TRUE(vt::WaitUntil([&] { return InstallerCalls().size() == 1; }));
  PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
  window.Settle();
  EXPECT_EQ(window.Results(), std::vector<int>{13});
  kill(std::stoi(InstallerCalls()[0]), SIGKILL);
  const auto trace = folder_.Trace();
  auto said = [&](const char* text) {
    return std::count_if(trace.begin(), trace.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_EQ(said("the driver installer is left running to end by itself"), 1);
  EXPECT_EQ(said("did not end in time"), 0);
}

TEST_F(DeviceDetectionTest, WithoutTheFlashingModeTheDiagnosticWaitStarts) {
  struct Steps : updater::UsbDeviceSteps {
    using UsbDeviceSteps::UsbDeviceSteps;
    std::atomic<int> diag{0}, flash{0};
    void WaitForDiagDevice(updater::UpdateProcess&) override { ++diag; }
    void WaitForStorageDevice(updater::UpdateProcess&) override {}
    void StartUpdateFirmware(updater::UpdateProcess&) override { ++flash; }
  } steps(context_);
  RunningProcessWindow window(context_, &steps);
  context_.flashMode = false;
  window.OnWindowThread([&] { steps.CheckDeviceAndFlash(window.dlg().Process()); });
  ASSERT_TRUE(vt::WaitUntil([&] { return steps.diag == 1; }));
  EXPECT_EQ(window.Rows(), std::vector<std::u16string>{Text("UPDATER_NOTFOUND_DEVICE_STR")});
  context_.flashMode = true;
  window.OnWindowThread([&] { steps.CheckDeviceAndFlash(window.dlg().Process()); });
  ASSERT_TRUE(vt::WaitUntil([&] { return steps.flash == 1; }));
  EXPECT_EQ(window.Rows().size(), 1u);
}

// phonesim's phone, its USB modes written into the test's registry file, and
// the build's PlugWatch asking it over its control port; a device watch of
// the test's own sets the flash-mode flag from the monitor's state.
class SwitchTest : public DeviceDetectionTest {
 protected:
  SwitchTest() : DeviceDetectionTest(), folderBuild_(UpdaterFolder::Libraries::Build) {}
  void SetUp() override {
    context_.folders = updater::GetUpdaterFolders();
    velmar::MakeDirs(Utf8(context_.folders.download));
    sim_.Usb().Enable(phonesim::ReadUsbIds(folderBuild_.path().string()));
    const int port = sim_.Usb().ListenControl();
    ASSERT_GT(port, 0);
    env_ = std::make_unique<velmar::test::ScopedEnv>("VELMAR_PHONESIM_USB", std::to_string(port));
    module_ = LoadLibraryW(updater::kPlugWatchFile);
    ASSERT_NE(module_, nullptr);
    monitor_ = reinterpret_cast<updater::PFN_GetPlugWatchInterface>(
        GetProcAddress(module_, updater::kGetPlugWatchInterface))();
    ASSERT_NE(monitor_, nullptr);
    context_.monitor = monitor_;
    watch_ = std::thread([this] {
      while (!stop_) {
        int32_t state = 0;
        monitor_->GetDeviceState(&state);
        context_.SetFlashMode(watching_ && (state == updater::DEVICE_STATE_FLASH_READY ||
                                           state == updater::DEVICE_STATE_FLASH_START));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    if (watch_.joinable()) watch_.join();
    sim_.Stop();
    if (module_) FreeLibrary(module_);
  }
  // The program folder the steps read: the build's settings, the build's monitor.
  UpdaterFolder folderBuild_;
  phonesim::PhoneSim sim_{phonesim::Fixture("android.phone")};
  std::unique_ptr<velmar::test::ScopedEnv> env_;
  HMODULE module_ = nullptr;
  updater::IPlugWatch* monitor_ = nullptr;
  std::thread watch_;
  std::atomic<bool> stop_{false}, watching_{true};

  struct Steps : updater::UsbDeviceSteps {
    using UsbDeviceSteps::UsbDeviceSteps;
    std::atomic<int> flashes{0};
    void StartUpdateFirmware(updater::UpdateProcess&) override { ++flashes; }
  };
};

TEST_F(SwitchTest, ThePhoneInItsStorageModeIsSwitchedAndTheFlashingStarts) {
  Steps steps(context_);
  ASSERT_TRUE(sim_.Usb().SetMode(phonesim::UsbMode::Storage));
  int32_t state = 0;
  monitor_->GetDeviceState(&state);
  EXPECT_EQ(state, updater::DEVICE_STATE_NORMAL);
  RunningProcessWindow window(context_, &steps);
  window.OnWindowThread([&] { window.dlg().StartWorkerThread(2); });
  ASSERT_TRUE(vt::WaitUntil([&] { return steps.flashes == 1; }, 20000));
  EXPECT_EQ(sim_.Usb().SwitchRequests(), 1);
  EXPECT_EQ(sim_.Usb().Mode(), phonesim::UsbMode::Diag);
  EXPECT_EQ(context_.rawDeviceState.load(), updater::DEVICE_STATE_FLASH_READY);
  // The flashing port is the pseudo-terminal the registry names.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          velmar::Utf8ToUtf16("SYSTEM\\CurrentControlSet\\Enum\\" + sim_.Usb().DiagInstance() +
                                              "\\Device Parameters")
                              .c_str(),
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  WCHAR port[260] = {};
  DWORD size = sizeof port - 2;
  EXPECT_EQ(RegQueryValueExW(key, u"PortName", nullptr, nullptr, reinterpret_cast<LPBYTE>(port), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Utf8(port), sim_.Usb().DiagPort());
  EXPECT_TRUE(fs::exists(sim_.Usb().DiagPort()));
  // The diagnostic wait finds the port too: its packages are not there, so
  // no flashing starts from it.
  std::u16string pid;
  EXPECT_TRUE(steps.WaitForRegisteredDevice(window.dlg().Process(), u"RegDiagEventDev", steps.GetDiagServiceKey(), u"1782",
                                            u"4D00", pid));
  EXPECT_EQ(pid, u"4d00");
  steps.FlashIfPackagesPresent(window.dlg().Process());
  EXPECT_EQ(steps.flashes, 1);
}

TEST_F(SwitchTest, ClosingTheWindowEndsEachWaitAtOnce) {
  const struct {
    const char* name;
    phonesim::UsbMode mode;
    int kind;
  } rows[] = {
      {"the storage-mode wait", phonesim::UsbMode::Normal, 2},
      {"the diagnostic wait", phonesim::UsbMode::Normal, 3},
      {"the wait for the flashing mode", phonesim::UsbMode::Storage, 2},
  };
  watching_ = false;  // the flag never comes
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(sim_.Usb().SetMode(row.mode));
    Steps steps(context_);
    const int switches = sim_.Usb().SwitchRequests();
    std::chrono::steady_clock::time_point closing;
    {
      RunningProcessWindow window(context_, &steps);
      window.OnWindowThread([&] { window.dlg().StartWorkerThread(row.kind); });
      if (row.mode == phonesim::UsbMode::Storage)
        ASSERT_TRUE(vt::WaitUntil([&] { return sim_.Usb().SwitchRequests() == switches + 1; }));
      else
        ASSERT_TRUE(vt::WaitUntil([&] { return NotFoundRows(window) >= 1; }));
      closing = std::chrono::steady_clock::now();
    }
    // A generous bound: the waits have no time-out of their own.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
    EXPECT_EQ(steps.flashes, 0);
  }
}

// Once the phone was switched the window says what the run waits for; a
// cancel from there tells that the phone stays in its flashing mode.
TEST_F(SwitchTest, PastTheSwitchTheWaitIsToldAndACancelSaysWhereThePhoneStays) {
  watching_ = false;  // the flag never comes
  ASSERT_TRUE(sim_.Usb().SetMode(phonesim::UsbMode::Storage));
  Steps steps(context_);
  RunningProcessWindow window(context_, &steps);
  window.OnWindowThread([&] {
    window.dlg().SetStepState(12);
    window.dlg().StartWorkerThread(2);
  });
  ASSERT_TRUE(vt::WaitUntil([&] {
    return window.dlg().Text(updater::IDC_PROCESS_STEP_DETAIL).str() == Text("UPDATER_WAIT_FLASH_MODE_STR");
  }));
  EXPECT_EQ(sim_.Usb().SwitchRequests(), 1);
  PostMessageW(window.hwnd(), WM_COMMAND, IDOK, 0);
  window.Settle();
  EXPECT_EQ(window.Results(), std::vector<int>{13});
  EXPECT_EQ(window.dlg().Process().FailureReason(), Text("UPDATER_REASON_LEFT_IN_FLASH_MODE"));
  EXPECT_EQ(steps.flashes, 0);
}

// The machine as the monitor sees it: a USB storage disk with the phone's
// ids in a device tree of the test's own, ejected through a recording eject
// program; the flashing port in the registry file.
TEST(PlugWatchMachine, TheStorageDiskIsTheAttachedPhoneAndIsEjected) {
  velmar::test::TempDir dir("sys");
  UpdaterFolder folder(UpdaterFolder::Libraries::Build);
  folder.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");  // no adb phone
  velmar::registry::SetSerialPortSource(dir.File("no-by-id"), dir.File("no-tty"));
  const fs::path drivers = dir.path() / "drivers", usb = dir.path() / "usb1" / "1-2", iface = usb / "1-2:1.0";
  fs::create_directories(drivers / "usb-storage");
  fs::create_directories(iface / "host4" / "target4:0:0" / "4:0:0:0" / "block" / "sdq");
  std::ofstream(usb / "idVendor") << "1782\n";
  std::ofstream(usb / "idProduct") << "4d01\n";
  velmar::registry::SetUsbDriverSource(drivers.string());
  const std::string record = dir.File("eject.log");
  velmar::test::WriteFile(dir.File("eject"), "#!/bin/sh\necho \"$@\" >> '" + record + "'\n");
  fs::permissions(dir.File("eject"), fs::perms::owner_all);
  velmar::test::ScopedEnv eject("VELMAR_EJECT", dir.File("eject"));
  velmar::test::ScopedEnv noSimulator("VELMAR_PHONESIM_USB", velmar::test::ScopedEnv::Unset{});

  HMODULE module = LoadLibraryW(updater::kPlugWatchFile);
  ASSERT_NE(module, nullptr);
  updater::IPlugWatch* monitor =
      reinterpret_cast<updater::PFN_GetPlugWatchInterface>(GetProcAddress(module, updater::kGetPlugWatchInterface))();
  auto state = [&] {
    int32_t s = 0;
    monitor->GetDeviceState(&s);
    return s;
  };
  // No disk yet: no phone.
  EXPECT_EQ(state(), updater::DEVICE_STATE_NO_PHONE);
  fs::create_directory_symlink(iface, drivers / "usb-storage" / "1-2:1.0");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\USBSTOR\\Enum", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(state(), updater::DEVICE_STATE_NORMAL);
  EXPECT_NE(monitor->SwitchDeviceMode(1, "4d02"), 0) << "not the phone's disk";
  EXPECT_EQ(monitor->SwitchDeviceMode(1, "4d01"), 0);
  EXPECT_EQ(velmar::test::ReadFile(record), "/dev/sdq\n");
  // The flashing port listed by the diagnostic driver: flashing mode.
  velmar::test::WriteFile(velmar::registry::FilePath(),
                          "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\option\\Enum]\n"
                          "\"Count\"=dword:1\n\"0\"=\"USB\\\\VID_1782&PID_4D00&MI_00\\\\7\"\n");
  // Just come up in it: the hand-off's state; then while it stays there.
  EXPECT_EQ(state(), updater::DEVICE_STATE_FLASH_START);
  EXPECT_EQ(state(), updater::DEVICE_STATE_FLASH_READY);
  FreeLibrary(module);
  velmar::registry::SetSerialPortSource("/dev/serial/by-id", "/sys/class/tty");
  velmar::registry::SetUsbDriverSource("/sys/bus/usb/drivers");
}

}  // namespace
