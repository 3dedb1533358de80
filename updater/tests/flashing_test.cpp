// The flashing step: the project's downloader flashing phonesim's phone
// over its diagnostic port, a scripted downloader for every result and
// refusal, the suspend query while it flashes, and the port behind the
// downloader's callbacks on pseudo-terminals of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "tools/bluezmock/BluezMock.h"
#include "tools/phonesim/PhoneSim.h"
#include "updater/DeviceDetection.h"
#include "updater/XmlWorker.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

std::string Utf8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

class FlashingTest : public ::testing::Test {
 protected:
  FlashingTest() {
    vt::ClearModalJournal();
    context_.folders = updater::GetUpdaterFolders();
    context_.agent = &agent_;
    context_.selection = &selection_;
    // Status message 7 does nothing: the tests start the flashing.
    context_.rawDeviceState = updater::DEVICE_STATE_NO_PHONE;
    velmar::MakeDirs(Utf8(context_.folders.download));
  }
  // A run of a package holding `library` as its downloader, up to the
  // unpacked state (7).
  void Unpack(RunningProcessWindow& window, const fs::path& library) {
    const fs::path package = made_.path() / ("fw" + std::to_string(++runs_) + ".zip");
    MakeZip(package, {{"Downloader.dll", velmar::test::ReadFile(library), 0100755u << 16}, {"fw.img", "firmware"}});
    const std::string name = package.filename().string();
    window.OnWindowThread([&] {
      selection_.SetDoc(velmar::Utf8ToUtf16("<UpdateConfig><UpdateFiles><UpdateFile Filename=\"" + name +
                                            "\" Size=\"1\" MD5=\"" + Md5Sum(package) +
                                            "\" URL=\"\" Class=\"Firmware Version\" CurrentVersion=\"1\"/>"
                                            "</UpdateFiles></UpdateConfig>"));
      ASSERT_TRUE(window.dlg().ReadChosenPackages());
      window.dlg().StartWorkerThread(1);
    });
    const size_t run = runs_;
    ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(agent_.Calls(), "DownloadPackages") == run; }));
    window.Settle();
    fs::copy_file(package, fs::path(Utf8(context_.folders.download)) / name);
    window.dlg().SetDownloadResult(1);
    ASSERT_TRUE(window.WaitForState(7));
    window.Settle();
  }
  // One flashing step (worker 4) to its end; the rows it added.
  std::vector<std::u16string> Flash(RunningProcessWindow& window) {
    const size_t before = window.Rows().size();
    window.OnWindowThread([&] {
      window.dlg().SetStepState(7);
      window.dlg().StartWorkerThread(4);
    });
    EXPECT_TRUE(vt::WaitUntil([&] {
      const int32_t s = window.dlg().StepState();
      return (s == 11 || s == 14) && IsWindowEnabled(GetDlgItem(window.hwnd(), IDOK));
    }, 30000));
    window.Settle();
    const auto rows = window.Rows();
    return std::vector<std::u16string>(rows.begin() + static_cast<long>(std::min(before, rows.size())), rows.end());
  }
  void SetPeer(const std::string& key, const std::string& value) {
    WritePrivateProfileStringA("Peer", key.c_str(), value.c_str(), (folder_.path() / "DownloaderPeer.ini").c_str());
  }
  static std::vector<std::u16string> Texts(std::initializer_list<const char*> keys) {
    std::vector<std::u16string> texts;
    for (const char* key : keys) texts.push_back(key[0] ? Text(key) : std::u16string());
    return texts;
  }
  fs::path Peer() const { return velmar::test::BuildTestDir() / "updater-peers" / "Downloader.so"; }

  UpdaterFolder folder_;
  velmar::test::TempDir made_{"made"};
  updater::UpdaterContext context_;
  FakeAgent agent_;
  CXmlWorker selection_;
  updater::UsbDeviceSteps steps_{context_};
  int runs_ = 0;
};

TEST_F(FlashingTest, TheDownloaderFlashesTheSimulatedPhone) {
  phonesim::PhoneSim sim(phonesim::Fixture("android.phone"));
  sim.Usb().Enable(phonesim::ReadUsbIds(folder_.path().string()));
  ASSERT_TRUE(sim.Usb().SetMode(phonesim::UsbMode::Diag));
  const struct {
    const char* name;
    int details;
    int outcome;  // phonesim's: -1 every step flashed
    int32_t state;
  } rows[] = {{"steps listed", 1, -1, 14},
              {"only the bar", 0, -1, 14},
              {"a failed download", 1, 10, 11},
              // The phone's own code 1 is a failed step, never "flashed after all".
              {"a step failed with the phone's code 1", 1, 1, 11}};
  std::vector<std::u16string> steps;
  for (int step = 1; step <= updater::kFlashSteps; ++step) steps.push_back(Text(Utf8(updater::FlashStepKey(step)).c_str()));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    folder_.SetUpdate("UPDATE", "ShowDownloadDetails", std::to_string(row.details));
    folder_.SetUpdate("UPDATE", "UPDATE_STATE", "0");
    sim.Usb().SetFlashOutcome(row.outcome);
    RunningProcessWindow window(context_, &steps_);
    Unpack(window, velmar::test::BuildBinDir() / "Downloader.so");
    // Three seconds of the run so far: the flashing goes on counting.
    for (int tick = 0; tick < 3; ++tick) SendMessageW(window.hwnd(), WM_TIMER, updater::ELAPSED_TIMER, 0);
    ASSERT_GE(window.dlg().Text(updater::IDC_PROCESS_ELAPSED).str(), u"00:00:03");
    const int flashed = sim.Usb().RunsFlashed();
    const auto added = Flash(window);
    EXPECT_GE(window.dlg().Text(updater::IDC_PROCESS_ELAPSED).str(), u"00:00:03");
    EXPECT_EQ(window.dlg().Text(updater::IDC_PROCESS_STEP).str(), Text("UPDATER_STEP_UPDATE_FIRMWARE"));
    EXPECT_EQ(window.dlg().StepState(), row.state);
    EXPECT_EQ(folder_.Update("UPDATE", "UPDATE_STATE"), "1");
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added.front(), Text("UPDATER_STARTUPDATE_FIRMWARE_STR"));
    std::vector<std::u16string> listed;
    for (const auto& text : added)
      if (std::find(steps.begin(), steps.end(), text) != steps.end()) listed.push_back(text);
    if (row.state == 14) {
      EXPECT_EQ(sim.Usb().RunsFlashed(), flashed + 1);
      EXPECT_EQ(listed, row.details ? steps : std::vector<std::u16string>{});
      EXPECT_EQ(added.back(), Text("UPDATER_UPDATE_FIRMWARE_SUCCEED_STR"));
      // Listed once, whether the steps are listed or not.
      EXPECT_EQ(std::count(added.begin(), added.end(), Text("UPDATER_UPDATE_FIRMWARE_SUCCEED_STR")), 1);
      // The run is complete: the download folder is empty again.
      EXPECT_FALSE(fs::exists(Utf8(window.dlg().UnpackFolder())));
      EXPECT_EQ(window.dlg().Text(updater::IDC_PROCESS_PERCENT).str(), u"100%");
    } else {
      // The failing step was started, and listed.
      EXPECT_EQ(listed, std::vector<std::u16string>(steps.begin(), steps.begin() + phonesim::UsbModes::kFailStep));
      EXPECT_EQ(std::vector<std::u16string>(added.end() - 3, added.end()),
                Texts({"UPDATER_UPDATE_FIRMWARE_ERROR_DLFAIL_STR", "UPDATER_UPDATE_FIRMWARE_FAILED_STR",
                       "UPDATER_UPDATEFAILED"}));
      // The button tells the main window.
      window.OnWindowThread([&] { window.dlg().OnOK(); });
      window.Settle();
      EXPECT_EQ(window.Results(), std::vector<int>{12});
    }
  }
}

TEST_F(FlashingTest, EachResultOfTheDownloaderAndItsReports) {
  RunningProcessWindow window(context_, &steps_);
  Unpack(window, Peer());
  folder_.SetUpdate("UPDATE", "ShowDownloadDetails", "1");
  // Reports: a record whose status is not 0 changes nothing; a step
  // reported again only moves the bar.
  SetPeer("Status", "1,9,77;0,5,10;0,5,20;0,6,40;2,7,50");
  SetPeer("Error", "10");
  auto added = Flash(window);
  EXPECT_EQ(std::count(added.begin(), added.end(), Text("UPDATER_UPDATE_FIRMWARE_ENTER_QUAL_STR")), 1);
  EXPECT_EQ(std::count(added.begin(), added.end(), Text("UPDATER_UPDATE_FIRMWARE_DOWN_ARMPRG_STR")), 1);
  EXPECT_EQ(std::count(added.begin(), added.end(), Text("UPDATER_UPDATE_FIRMWARE_DOWN_QCSBL_STR")), 0);
  EXPECT_EQ(std::count(added.begin(), added.end(), Text("UPDATER_UPDATE_FIRMWARE_SKIP_ARMPRG_STR")), 0);
  EXPECT_EQ(window.dlg().Text(updater::IDC_PROCESS_PERCENT).str(), u"40%");
  SetPeer("Status", "");

  const struct {
    const char* error;
    const char* text;  // "" an empty step text
  } failures[] = {{"0", "UPDATER_UPDATE_FIRMWARE_ERROR_FAIL_STR"},
                  {"2", "UPDATER_UPDATE_FIRMWARE_ERROR_NOPHONE_STR"},
                  {"3", "UPDATER_UPDATE_FIRMWARE_ERROR_OPENFILEFAIL_STR"},
                  {"4", "UPDATER_UPDATE_FIRMWARE_ERROR_CREATENVFAIL_STR"},
                  {"5", "UPDATER_UPDATE_FIRMWARE_ERROR_BACKUPFAIL_STR"},
                  {"6", "UPDATER_UPDATE_FIRMWARE_ERROR_SWITCHFAIL_STR"},
                  {"7", "UPDATER_UPDATE_FIRMWARE_ERROR_HANDFAIL_STR"},
                  {"8", "UPDATER_UPDATE_FIRMWARE_ERROR_ALARMPRGFAIL_STR"},
                  {"9", "UPDATER_UPDATE_FIRMWARE_ERROR_SKIPFAIL_STR"},
                  {"10", "UPDATER_UPDATE_FIRMWARE_ERROR_DLFAIL_STR"},
                  {"11", "UPDATER_UPDATE_FIRMWARE_ERROR_RESETFAIL_STR"},
                  {"12", "UPDATER_UPDATE_FIRMWARE_ERROR_RESORFAIL_STR"},
                  // A code the table lacks still says the writing failed.
                  {"99", "UPDATER_UPDATE_FIRMWARE_ERROR_FAIL_STR"},
                  {"-5", "UPDATER_UPDATE_FIRMWARE_ERROR_FAIL_STR"}};
  for (const auto& row : failures) {
    SCOPED_TRACE(row.error);
    SetPeer("Error", row.error);
    added = Flash(window);
    EXPECT_EQ(window.dlg().StepState(), 11);
    EXPECT_EQ(added, Texts({"UPDATER_STARTUPDATE_FIRMWARE_STR", row.text, "UPDATER_UPDATE_FIRMWARE_FAILED_STR",
                            "UPDATER_UPDATEFAILED"}));
  }
  // Code 2 after a step was reported: a phone answered, so it is no
  // missing phone but a failed write.
  SetPeer("Error", "2");
  SetPeer("Status", "0,15,60");
  added = Flash(window);
  EXPECT_EQ(added, Texts({"UPDATER_STARTUPDATE_FIRMWARE_STR", "UPDATER_UPDATE_FIRMWARE_DOWN_SP1_STR",
                          "UPDATER_UPDATE_FIRMWARE_ERROR_FAIL_STR", "UPDATER_UPDATE_FIRMWARE_FAILED_STR",
                          "UPDATER_UPDATEFAILED"}));
  SetPeer("Status", "");
  // Code 1 before the last step was reported done: a failure all the same.
  SetPeer("Error", "1");
  SetPeer("Status", "0,15,60");
  added = Flash(window);
  EXPECT_EQ(window.dlg().StepState(), 11);
  EXPECT_EQ(added, Texts({"UPDATER_STARTUPDATE_FIRMWARE_STR", "UPDATER_UPDATE_FIRMWARE_DOWN_SP1_STR",
                          "UPDATER_UPDATE_FIRMWARE_ERROR_FAIL_STR", "UPDATER_UPDATE_FIRMWARE_FAILED_STR",
                          "UPDATER_UPDATEFAILED"}));
  // Code 1 after it: the phone was flashed after all.
  SetPeer("Status", "0,23,100");
  added = Flash(window);
  EXPECT_EQ(window.dlg().StepState(), 14);
  EXPECT_EQ(added, Texts({"UPDATER_STARTUPDATE_FIRMWARE_STR", "UPDATER_UPDATE_FIRMWARE_SUCCESS_STR",
                          "UPDATER_UPDATE_FIRMWARE_SUCCEED_STR"}));
  // The downloader was handed the unpack folder.
  EXPECT_EQ(velmar::test::ReadFile(folder_.path() / "DownloaderPeer.log").substr(0, Utf8(window.dlg().UnpackFolder()).size()),
            Utf8(window.dlg().UnpackFolder()));
}

TEST_F(FlashingTest, ADownloaderThatCannotStartFailsTheStep) {
  RunningProcessWindow window(context_, &steps_);
  Unpack(window, Peer());
  const fs::path downloader = Utf8(window.dlg().DownloaderPath());
  const struct {
    const char* name;
    std::function<void()> prepare;
  } rows[] = {
      {"no interface", [&] { SetPeer("NoInterface", "1"); }},
      {"the sink refused", [&] { SetPeer("NoInterface", "0"), SetPeer("RefuseSink", "1"); }},
      {"the parameters refused", [&] { SetPeer("RefuseSink", "0"), SetPeer("RefuseParam", "1"); }},
      {"without Create", [&] { fs::copy_file(folder_.path() / "FetchEngine.so", downloader, fs::copy_options::overwrite_existing); }},
      // A link to a library outside the unpack folder is not loaded.
      {"outside the unpack folder",
       [&] {
         SetPeer("RefuseParam", "0");
         fs::remove(downloader);
         fs::create_symlink(Peer(), downloader);
       }},
      {"missing", [&] { fs::remove(downloader); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.prepare();
    const auto added = Flash(window);
    EXPECT_EQ(window.dlg().StepState(), 11);
    ASSERT_GE(added.size(), 3u);
    EXPECT_EQ(std::vector<std::u16string>(added.end() - 3, added.end()),
              Texts({"UPDATER_UPDATE_FIRMWARE_ERROR_INITIALIZE_FAIL_STR", "UPDATER_UPDATE_FIRMWARE_FAILED_STR",
                     "UPDATER_UPDATEFAILED"}));
  }
  // The link was never loaded: the peer never saw the parameters after the
  // refusals.
  const std::string log = velmar::test::ReadFile(folder_.path() / "DownloaderPeer.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(FlashingTest, SuspendIsRefusedAndSleepLockedOnlyWhileTheDownloaderFlashes) {
  // A private system bus with a mock logind, which counts the locks held.
  velmar::test::BluezMock bus;
  ASSERT_TRUE(bus.up());
  ASSERT_TRUE(bus.Command("logind"));
  RunningProcessWindow window(context_, &steps_);
  Unpack(window, Peer());
  const UINT powerBroadcast = 0x0218;
  const LRESULT deny = 0x424D5144;
  EXPECT_NE(SendMessageW(window.hwnd(), powerBroadcast, 0, 0), deny);
  EXPECT_TRUE(bus.Command("wait-inhibitors 0"));
  SetPeer("Hold", "1");
  window.OnWindowThread([&] {
    window.dlg().SetStepState(7);
    window.dlg().StartWorkerThread(4);
  });
  ASSERT_TRUE(vt::WaitUntil([&] { return window.dlg().Busy(); }));
  EXPECT_EQ(SendMessageW(window.hwnd(), powerBroadcast, 0, 0), deny);
  EXPECT_TRUE(bus.Command("wait-inhibitors 1"));
  velmar::test::WriteFile(folder_.path() / "DownloaderPeer.go", "");
  ASSERT_TRUE(window.WaitForState(14));
  window.Settle();
  EXPECT_NE(SendMessageW(window.hwnd(), powerBroadcast, 0, 0), deny);
  EXPECT_TRUE(bus.Command("wait-inhibitors 0"));
}

// The project's downloader against a phone of the test's own behind the
// callbacks: each answer as the phone sends it, or damaged on the way.
class ScriptedPhone : public updater::IDownloadEvent {
 public:
  enum class Fault { None, BadSum, OtherStep, Code1 };
  static constexpr int kFaultStep = 5;
  explicit ScriptedPhone(Fault fault) : fault_(fault) {}
  int32_t NotifyUIChange(const updater::DOWNLOAD_STATUS*) override { return 0; }
  int32_t OpenPort(int32_t, int32_t, int32_t, int32_t) override { return open_ = true; }
  int32_t ClosePort() override { return !(open_ = false); }
  int32_t IsPortOpen() override { return open_; }
  int32_t ReadPort(updater::PORT_READ_REQUEST* request) override {
    std::lock_guard<std::mutex> g(lock_);
    const size_t n = std::min(out_.size(), static_cast<size_t>(request->size));
    std::copy(out_.begin(), out_.begin() + static_cast<long>(n), request->buffer);
    out_.erase(0, n);
    return static_cast<int32_t>(n);
  }
  int32_t WritePort(updater::PORT_WRITE_REQUEST* request) override {
    const std::string frame(reinterpret_cast<const char*>(request->data), static_cast<size_t>(request->size));
    const unsigned char command = static_cast<unsigned char>(frame[1]);
    std::string payload;
    if (command == 0x01) payload = "VELMAR";
    if (command == 0x03) payload = "\x01";
    bool damage = false;
    if (command == 0x02) {
      const unsigned char step = static_cast<unsigned char>(frame[3]);
      payload = {static_cast<char>(step), static_cast<char>(0xFF)};
      if (step == kFaultStep) {
        if (fault_ == Fault::OtherStep) payload[0] = static_cast<char>(step + 1);
        if (fault_ == Fault::Code1) payload[1] = 1;
        damage = fault_ == Fault::BadSum;
      }
    }
    std::string answer = {'\x7E', static_cast<char>(command | 0x80), static_cast<char>(payload.size())};
    answer += payload;
    unsigned char sum = 0;
    for (size_t i = 1; i < answer.size(); ++i) sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(answer[i]));
    answer.push_back(static_cast<char>(damage ? sum + 1 : sum));
    std::lock_guard<std::mutex> g(lock_);
    out_ += answer;
    return request->size;
  }
  int32_t GetPortInQueue() override {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int32_t>(out_.size());
  }

 private:
  Fault fault_;
  bool open_ = false;
  std::mutex lock_;
  std::string out_;
};

TEST(Downloader, ADamagedAnswerOrOneAboutAnotherStepNeverEndsFlashed) {
  HMODULE module = LoadLibraryW(velmar::Utf8ToUtf16((velmar::test::BuildBinDir() / "Downloader.so").string()).c_str());
  ASSERT_NE(module, nullptr);
  auto create = reinterpret_cast<updater::PFN_CreateDownloader>(GetProcAddress(module, updater::kCreateDownloader));
  ASSERT_NE(create, nullptr);
  updater::IFirmwareDownloader* downloader = create();
  updater::DOWNLOAD_PARAM param{};
  std::strcpy(param.path, "/unpacked");
  ASSERT_TRUE(downloader->SetDownloadParam(&param));
  const struct {
    const char* name;
    ScriptedPhone::Fault fault;
    bool flashed;
    int32_t error;
  } rows[] = {{"every answer whole", ScriptedPhone::Fault::None, true, 0},
              {"a wrong sum: the frame is dropped and the step has no answer", ScriptedPhone::Fault::BadSum, false, 0},
              {"an answer about another step", ScriptedPhone::Fault::OtherStep, false, 0},
              {"the phone's code 1", ScriptedPhone::Fault::Code1, false, 10}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedPhone phone(row.fault);
    ASSERT_TRUE(downloader->SetEventSink(&phone));
    int32_t error = -1;
    EXPECT_EQ(downloader->DoDownload(&error, 1) != 0, row.flashed);
    EXPECT_EQ(error, row.error);
  }
  FreeLibrary(module);
}

// The port on a pseudo-terminal of the test's own: the test holds its
// other side.
class PortTest : public ::testing::Test {
 protected:
  PortTest() {
    char name[256] = {};
    EXPECT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    path_ = name;
    event_.Port().SetPortResolver([this](int port) { return port == 1 ? path_ : std::string(); });
  }
  ~PortTest() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  std::string Drain() {
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    return got;
  }
  int master_ = -1, slave_ = -1;
  std::string path_;
  updater::CDownloadEvent event_;
};

TEST_F(PortTest, OpenCloseReadAndWriteAsTheDownloaderUsesThem) {
  EXPECT_FALSE(event_.OpenPort(2, 115200, 8, 1)) << "no second port";
  EXPECT_TRUE(event_.ClosePort()) << "closed already";
  ASSERT_TRUE(event_.OpenPort(1, 115200, 8, 1));
  EXPECT_TRUE(event_.OpenPort(1, 115200, 8, 1)) << "open already";
  EXPECT_TRUE(event_.IsPortOpen());
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  unsigned char buffer[64];
  updater::PORT_READ_REQUEST read{buffer, sizeof buffer};
  EXPECT_EQ(event_.ReadPort(&read), 0) << "nothing waits";

  const unsigned char data[] = {0x7E, 0x01, 0x00, 0x01};
  updater::PORT_WRITE_REQUEST mode2{data, 4, 2};
  EXPECT_EQ(event_.WritePort(&mode2), 0);
  EXPECT_EQ(Drain(), "");
  // What the phone sends during a byte-by-byte write stays to be read.
  ASSERT_EQ(write(master_, "phone", 5), 5);
  ASSERT_TRUE(vt::WaitUntil([&] { return event_.GetPortInQueue() == 5; }));
  updater::PORT_WRITE_REQUEST bytes{data, 4, 0};
  EXPECT_EQ(event_.WritePort(&bytes), 4);
  EXPECT_EQ(Drain(), std::string(reinterpret_cast<const char*>(data), 4));
  read.size = 3;
  EXPECT_EQ(event_.ReadPort(&read), 3);
  read.size = sizeof buffer;
  EXPECT_EQ(event_.ReadPort(&read), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "ne");
  updater::PORT_WRITE_REQUEST block{data, 4, 1};
  EXPECT_EQ(event_.WritePort(&block), 4);
  EXPECT_EQ(Drain(), std::string(reinterpret_cast<const char*>(data), 4));

  // The other end is gone: nothing is written, and none is reported.
  close(master_);
  master_ = -1;
  EXPECT_EQ(event_.WritePort(&bytes), 0);
  EXPECT_EQ(event_.WritePort(&block), 0);
  EXPECT_TRUE(event_.ClosePort());
  EXPECT_FALSE(event_.IsPortOpen());
  EXPECT_EQ(event_.GetPortInQueue(), 0);
}

}  // namespace
