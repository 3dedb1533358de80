// The update agent FetchEngine, loaded by name as the updater loads it,
// against the tests' update server on the loopback address: packages that
// arrive whole with their progress, one that is missing, a cancel and an
// UnInit in the middle of a transfer, and what it refuses to fetch; then a
// whole run of the updater through it.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/module.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/screen.h"
#include "updater/ChoiceDlg.h"
#include "updater/ClientInfo.h"
#include "updater/DeviceDetection.h"
#include "updater/UpdateConfirmDlg.h"
#include "updater/XmlWorker.h"
#include "tools/phonesim/PhoneSim.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

// The agent's answers, recorded as they come on its thread.
class RecordingSink : public updater::CMUpdaterInterface {
 public:
  void OnCheckFinished() override { Note("finished"); }
  void OnStateChanged(int32_t state) override { Note("state " + std::to_string(state)); }
  int32_t OnDownloadFinished(int32_t result, int32_t failure) override {
    Note("download " + std::to_string(result) + (failure ? " why " + std::to_string(failure) : ""));
    return 0;
  }
  int32_t OnDownloadProgress(const char* file, int32_t percent) override {
    std::lock_guard<std::mutex> g(lock_);
    progress_.emplace_back(file ? file : "", percent);
    return 0;
  }
  void OnCheckResult(const char* answer) override { Note(std::string("result ") + (answer ? answer : "")); }
  void Reserved(void*) override {}
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> g(lock_);
    return events_;
  }
  std::vector<std::pair<std::string, int>> Progress() const {
    std::lock_guard<std::mutex> g(lock_);
    return progress_;
  }
  bool Finished() const { return CountPrefix(Events(), "download ") > 0; }

 private:
  void Note(const std::string& event) {
    std::lock_guard<std::mutex> g(lock_);
    events_.push_back(event);
  }
  mutable std::mutex lock_;
  std::vector<std::string> events_;
  std::vector<std::pair<std::string, int>> progress_;
};

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() {
    velmar::test::WriteFile(served_.path() / "fw.zip", std::string(300000, 'f'));
    velmar::test::WriteFile(served_.path() / "efs.zip", std::string(70000, 'e'));
    velmar::test::WriteFile(served_.path() / "big.zip", std::string(2 << 20, 'b'));
    settings_ = (program_.path() / "UpdateCfg.ini").string();
    const std::string download = (program_.path() / "download").string() + "/";
    fs::create_directories(download);
    WritePrivateProfileStringA("Service", "UPDATE_PATH", download.c_str(), settings_.c_str());
    module_ = LoadLibraryW(updater::kFetchEngineFile);
    auto registerSink = reinterpret_cast<updater::PFN_RegisterCMUpdaterInterface>(
        GetProcAddress(module_, updater::kRegisterCMUpdaterInterface));
    auto get = reinterpret_cast<updater::PFN_GetFetchEngineInterface>(
        GetProcAddress(module_, updater::kGetFetchEngineInterface));
    unInit_ = reinterpret_cast<updater::PFN_UnInit>(GetProcAddress(module_, updater::kUnInit));
    registerSink(&sink_);
    agent_ = get();
    agent_->SetFilePath(settings_.c_str());
  }
  ~DownloadTest() override {
    if (unInit_) unInit_();
    FreeLibrary(module_);
  }
  fs::path Download() const { return program_.path() / "download"; }
  // Each file with the size it has where it is served (1 for one that is not).
  std::string Selection(const std::vector<std::pair<std::string, std::string>>& files,
                        std::map<std::string, std::string> sizes = {}) {
    std::string entries;
    for (const auto& [name, url] : files) {
      std::error_code error;
      const auto size = fs::file_size(served_.path() / name, error);
      if (!sizes.count(name)) sizes[name] = error ? "1" : std::to_string(size);
      entries += "<UpdateFile Filename=\"" + name + "\" Size=\"" + sizes[name] + "\" MD5=\"\" URL=\"" + url +
                 "\" Class=\"Firmware Version\" CurrentVersion=\"1\"/>";
    }
    return "<UpdateConfig><UpdateFiles>" + entries + "</UpdateFiles><Ftp/></UpdateConfig>";
  }
  // Asks for a download once the agent takes one: it takes one at a time,
  // and a download that has told its end may not have let go of it yet.
  bool Fetch(const std::string& selection) {
    return vt::WaitUntil([&] { return agent_->DownloadPackages(selection.c_str()) == 0; });
  }
  std::vector<std::string> DownloadFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Download())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  velmar::test::BuildProgramFolder libraries_;
  velmar::test::TempDir program_{"program"};
  velmar::test::TempDir served_{"served"};
  std::string settings_;
  HMODULE module_ = nullptr;
  updater::PFN_UnInit unInit_ = nullptr;
  updater::IFetchEngine* agent_ = nullptr;
  RecordingSink sink_;
};

TEST_F(DownloadTest, TwoPackagesArriveWholeWithTheirProgress) {
  UpdateServer server(served_.path());
  ASSERT_TRUE(server.up());
  const std::string selection = Selection({{"fw.zip", server.Url("fw.zip")}, {"efs.zip", server.Url("efs.zip")}});
  agent_->DownloadPackages(selection.c_str());
  ASSERT_TRUE(vt::WaitUntil([&] { return sink_.Finished(); }));
  EXPECT_EQ(sink_.Events(), (std::vector<std::string>{"state 3", "download 1"}));
  EXPECT_EQ(velmar::test::ReadFile(Download() / "fw.zip"), velmar::test::ReadFile(served_.path() / "fw.zip"));
  EXPECT_EQ(velmar::test::ReadFile(Download() / "efs.zip"), velmar::test::ReadFile(served_.path() / "efs.zip"));
  EXPECT_EQ(DownloadFolder(), (std::vector<std::string>{"efs.zip", "fw.zip"}));
  const auto progress = sink_.Progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().first, "fw.zip");
  EXPECT_EQ(progress.back(), (std::pair<std::string, int>{"efs.zip", 100}));
  for (size_t i = 1; i < progress.size(); ++i)
    if (progress[i].first == progress[i - 1].first) EXPECT_GT(progress[i].second, progress[i - 1].second);
}

TEST_F(DownloadTest, AMissingFileOrAnAddressItMayNotUseFailsTheDownloadAndLeavesNothing) {
  UpdateServer server(served_.path());
  ASSERT_TRUE(server.up());
  const std::string rows[] = {
      Selection({{"fw.zip", server.Url("fw.zip")}, {"none.zip", server.Url("none.zip")}}),
      // Plain http only from this machine.
      Selection({{"fw.zip", "http://example.invalid/fw.zip"}}),
      Selection({{"../../x", server.Url("fw.zip")}}),
      "not a selection",
      // A server that sends more than the answer announced is stopped.
      Selection({{"fw.zip", server.Url("fw.zip")}}, {{"fw.zip", "299999"}}),
      // Packages that cannot fit the disk are not begun.
      Selection({{"fw.zip", server.Url("fw.zip")}}, {{"fw.zip", "4611686018427387904"}}),
  };
  for (const auto& selection : rows) {
    SCOPED_TRACE(selection);
    const size_t before = CountPrefix(sink_.Events(), "download 0");
    ASSERT_TRUE(Fetch(selection));
    ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(sink_.Events(), "download 0") == before + 1; }));
    for (const auto& name : DownloadFolder()) EXPECT_EQ(name, "fw.zip");
    EXPECT_FALSE(fs::exists(program_.path() / "x"));
    // What arrived of the first row was all of fw.zip; nothing more ever stays.
    if (fs::exists(Download() / "fw.zip")) {
      EXPECT_EQ(fs::file_size(Download() / "fw.zip"), 300000u);
      fs::remove(Download() / "fw.zip");
    }
  }
  EXPECT_EQ(CountPrefix(sink_.Events(), "download 1"), 0u);
}

// Sizes bound what a server may write: a package that announces none (or
// one no count holds) is refused, and sizes that cannot fit together are
// summed without wrapping; either way before anything is fetched.
TEST_F(DownloadTest, APackageWithoutASizeOrSizesPastAnyDiskFetchNothing) {
  UpdateServer server(served_.path());
  ASSERT_TRUE(server.up());
  auto entry = [&](const std::string& name, const std::string& size) {
    return "<UpdateFile Filename=\"" + name + "\"" + size + " MD5=\"\" URL=\"" + server.Url(name) +
           "\" Class=\"Firmware Version\" CurrentVersion=\"1\"/>";
  };
  const struct {
    std::string files;
    int failure;
  } rows[] = {
      {entry("fw.zip", ""), updater::DOWNLOAD_FAILURE_NO_SIZE},
      {entry("fw.zip", " Size=\"\""), updater::DOWNLOAD_FAILURE_NO_SIZE},
      {entry("fw.zip", " Size=\"0\""), updater::DOWNLOAD_FAILURE_NO_SIZE},
      {entry("fw.zip", " Size=\"-300000\""), updater::DOWNLOAD_FAILURE_NO_SIZE},
      {entry("fw.zip", " Size=\"300k\""), updater::DOWNLOAD_FAILURE_NO_SIZE},
      {entry("fw.zip", " Size=\"99999999999999999999\""), updater::DOWNLOAD_FAILURE_NO_SIZE},
      // The second package has none: the first is not fetched either.
      {entry("efs.zip", " Size=\"70000\"") + entry("fw.zip", " Size=\"0\""), updater::DOWNLOAD_FAILURE_NO_SIZE},
      // Together past any count: a sum that wrapped would let both through.
      {entry("fw.zip", " Size=\"9000000000000000000\"") + entry("efs.zip", " Size=\"9000000000000000000\""),
       updater::DOWNLOAD_FAILURE_NO_ROOM},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.files);
    const std::string selection = "<UpdateConfig><UpdateFiles>" + row.files + "</UpdateFiles><Ftp/></UpdateConfig>";
    const size_t before = sink_.Events().size();
    ASSERT_TRUE(Fetch(selection));
    ASSERT_TRUE(vt::WaitUntil([&] { return sink_.Events().size() >= before + 2; }));
    EXPECT_EQ(sink_.Events().back(), "download 0 why " + std::to_string(row.failure));
    EXPECT_TRUE(DownloadFolder().empty());
  }
  EXPECT_TRUE(server.Fetches().empty());
}

// The bytes that arrive are the package only when they are exactly the
// size the answer named, whatever their MD5 says: a server that sends more
// is stopped (too large), one that ends early sent part of it (damaged).
// The agent says why, and nothing stays.
TEST_F(DownloadTest, APackageOfAnotherSizeThanAnnouncedIsRefusedAndLeavesNothing) {
  UpdateServer server(served_.path());
  ASSERT_TRUE(server.up());
  const struct {
    const char* size;  // fw.zip has 300000 bytes
    int failure;
  } rows[] = {{"299999", updater::DOWNLOAD_FAILURE_TOO_LARGE}, {"301000", updater::DOWNLOAD_FAILURE_DAMAGED}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    const size_t before = CountPrefix(sink_.Events(), "download ");
    ASSERT_TRUE(Fetch(Selection({{"fw.zip", server.Url("fw.zip")}}, {{"fw.zip", row.size}})));
    ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(sink_.Events(), "download ") == before + 1; }));
    EXPECT_EQ(sink_.Events().back(), "download 0 why " + std::to_string(row.failure));
    EXPECT_TRUE(DownloadFolder().empty());
  }
}

TEST_F(DownloadTest, ACancelInTheMiddleLeavesNoPartialPackage) {
  UpdateServer server(served_.path(), {"--held", "big.zip"});
  ASSERT_TRUE(server.up());
  const std::string selection = Selection({{"big.zip", server.Url("big.zip")}});
  agent_->DownloadPackages(selection.c_str());
  ASSERT_TRUE(vt::WaitUntil([&] {
    const auto p = sink_.Progress();
    return !p.empty() && p.back().second > 0;
  }));
  agent_->CancelDownload();
  ASSERT_TRUE(vt::WaitUntil([&] { return sink_.Finished(); }));
  EXPECT_EQ(sink_.Events().back(), "download 0");
  EXPECT_TRUE(DownloadFolder().empty());
}

TEST_F(DownloadTest, UnInitInTheMiddleReturnsAfterTheLastCallback) {
  UpdateServer server(served_.path(), {"--held", "big.zip"});
  ASSERT_TRUE(server.up());
  const std::string selection = Selection({{"big.zip", server.Url("big.zip")}});
  agent_->DownloadPackages(selection.c_str());
  ASSERT_TRUE(vt::WaitUntil([&] { return !sink_.Progress().empty(); }));
  unInit_();
  unInit_ = nullptr;
  const auto events = sink_.Events();
  const auto progress = sink_.Progress().size();
  // The transfer has ended and told so before UnInit returned; nothing comes after.
  EXPECT_EQ(events.back(), "download 0");
  vt::PumpFor(200);
  EXPECT_EQ(sink_.Events(), events);
  EXPECT_EQ(sink_.Progress().size(), progress);
  EXPECT_TRUE(DownloadFolder().empty());
}

// A version check: the agent posts the clientinfo document to the server
// of the settings file (or of the environment) and passes the answer on.
TEST_F(DownloadTest, ACheckPostsTheClientInfoAndPassesTheAnswerOn) {
  const fs::path answer = served_.path() / "answer.xml";
  UpdateServer server(served_.path(), {"--answer", answer.string()});
  ASSERT_TRUE(server.up());
  WritePrivateProfileStringA("Service", "UPDATE_SERVER", server.Url("check").c_str(), settings_.c_str());
  CClientInfoXML info;
  info.SetValue(u"device", u"Velmar X1");
  info.BuildXml();
  const std::string clientInfo = info.GetXml();
  auto check = [&](const std::string& served) {
    velmar::test::WriteFile(answer, served);
    const size_t before = sink_.Events().size();
    EXPECT_EQ(agent_->CheckNewVersion(1, clientInfo.c_str()), 0);
    EXPECT_TRUE(vt::WaitUntil([&] {
      const auto events = sink_.Events();
      return events.size() >= before + 3;
    }));
    const auto events = sink_.Events();
    EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<long>(before), events.end()),
              (std::vector<std::string>{"state 1", "state 2",
                                        served.empty() ? std::string("finished") : "result " + served}));
  };
  const std::string offer =
      "<UpdateConfig><UpdateFiles><UpdateFile Filename=\"fw.zip\" Class=\"Firmware Version\"/></UpdateFiles>"
      "</UpdateConfig>";
  check(offer);
  check("<UpdateConfig><UpdateFiles/></UpdateConfig>");
  check("<UpdateConfig><Flag>2</Flag></UpdateConfig>");
  // No answer at all: the check ends without one.
  check("");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0], "/check " + clientInfo);
  CXmlWorker posted;
  ASSERT_EQ(posted.SetDoc(velmar::Utf8ToUtf16(requests[0].substr(7))), S_OK);
  int32_t tags = 0;
  posted.FindElem(u"clientinfo");
  posted.CountChildren(&tags);
  EXPECT_EQ(tags, 17);

  // A server that fails, or an address the agent may not use, gives no answer.
  velmar::test::TempDir failingFolder{"failing"};
  UpdateServer failing(failingFolder.path(), {"--status", "500"});
  ASSERT_TRUE(failing.up());
  for (const std::string& url : {failing.Url("check"), std::string("http://example.com/check")}) {
    SCOPED_TRACE(url);
    setenv("VELMAR_UPDATE_SERVER", url.c_str(), 1);
    const size_t before = sink_.Events().size();
    agent_->CheckNewVersion(1, clientInfo.c_str());
    EXPECT_TRUE(vt::WaitUntil([&] { return sink_.Events().size() >= before + 3; }));
    EXPECT_EQ(sink_.Events().back(), "finished");
  }
  unsetenv("VELMAR_UPDATE_SERVER");
  EXPECT_EQ(failing.Requests().size(), 1u);
}

// An agent let go (UnInit) while its library stays loaded, as a program
// that checks again does, checks again: its stop is not left standing.
TEST_F(DownloadTest, AnAgentLetGoAndTakenAgainChecksAgain) {
  const fs::path answer = served_.path() / "answer.xml";
  velmar::test::WriteFile(answer, "<UpdateConfig><UpdateFiles/></UpdateConfig>");
  UpdateServer server(served_.path(), {"--answer", answer.string()});
  ASSERT_TRUE(server.up());
  velmar::test::ScopedEnv address("VELMAR_UPDATE_SERVER", server.Url("check"));
  unInit_();
  reinterpret_cast<updater::PFN_RegisterCMUpdaterInterface>(
      GetProcAddress(module_, updater::kRegisterCMUpdaterInterface))(&sink_);
  agent_->SetFilePath(settings_.c_str());
  ASSERT_EQ(agent_->CheckNewVersion(1, "<clientinfo/>"), 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return sink_.Events().size() >= 3; }));
  EXPECT_EQ(sink_.Events().back(), "result <UpdateConfig><UpdateFiles/></UpdateConfig>");
  EXPECT_EQ(server.Requests().size(), 1u);
}

// The UpdateFile entry of the package `file` (named as it is, its size
// plus `extra`, its MD5) fetched from `url`, and a selection of entries.
std::string PackageEntry(const fs::path& file, const std::string& url, const std::string& kind, long long extra = 0) {
  return "<UpdateFile Filename=\"" + file.filename().string() + "\" Size=\"" +
         std::to_string(static_cast<long long>(fs::file_size(file)) + extra) + "\" MD5=\"" + Md5Sum(file) +
         "\" URL=\"" + url + "\" Class=\"" + kind + "\" CurrentVersion=\"2\"/>";
}
std::string SelectionOf(const std::string& entries) {
  return "<UpdateConfig><UpdateFiles>" + entries + "</UpdateFiles><Ftp/></UpdateConfig>";
}

// The user's Update of `selection` in the updater's process window, shown;
// the count of its list's emptyings before the run (the run empties it).
unsigned StartRun(RunningUpdater& updater, const std::string& selection) {
  CUpdateProcessDlg* process = updater.dlg().ProcessWindow();
  unsigned before = 0;
  updater.OnWindowThread([&] {
    updater.context().selection->SetDoc(velmar::Utf8ToUtf16(selection));
    ASSERT_TRUE(process->ReadChosenPackages());
    process->ShowWindow(SW_SHOW);
    before = process->Process().Shown().listRun;
    process->StartWorkerThread(1);
  });
  return before;
}

// The whole of a run in the updater: the agent downloads two packages from
// the loopback server, the window checks their MD5 and unpacks them.
TEST(UpdaterRun, DownloadsChecksAndUnpacksFromALoopbackServer) {
  UpdaterFolder folder(UpdaterFolder::Libraries::Build);
  // No phone: a phone of the machine's adb server would start the device
  // steps (or a check of its own) in the middle of the run.
  folder.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");
  velmar::test::TempDir served("served");
  MakeZips({{served.path() / "fw.zip", {{"Downloader.dll", "downloader"}, {"driver/setup.inf", "inf"}}},
            {served.path() / "efs.zip", {{"efs.bin", "efs"}}}});
  UpdateServer server(served.path());
  ASSERT_TRUE(server.up());
  RunningUpdater updater;
  ASSERT_TRUE(updater.up());
  CUpdateProcessDlg* process = updater.dlg().ProcessWindow();
  StartRun(updater, SelectionOf(PackageEntry(served.path() / "fw.zip", server.Url("fw.zip"), "Firmware Version") +
                                PackageEntry(served.path() / "efs.zip", server.Url("efs.zip"), "EFS Version")));
  ASSERT_TRUE(vt::WaitUntil([&] { return process->StepState() == 7 || process->StepState() == 8 || process->StepState() == 4; },
                            30000));
  EXPECT_EQ(process->StepState(), 7);
  const fs::path unpack = folder.path() / "download" / "NewFirmwareVersion";
  EXPECT_EQ(velmar::test::ReadFile(unpack / "Downloader.dll"), "downloader");
  EXPECT_EQ(velmar::test::ReadFile(unpack / "efs.bin"), "efs");
  std::vector<std::u16string> rows;
  // The last row comes after the state.
  vt::WaitUntil([&] {
    updater.OnWindowThread([&] { rows = DetailRows(*process); });
    return !rows.empty() && rows.back() == Text("UPDATER_NOTFOUND_DEVICE_STR");
  }, 30000);
  EXPECT_EQ(rows, (std::vector<std::u16string>{Text("UPDATER_DOWNLOADING_PKG_FIRMWARE_STR"),
                                              Text("UPDATER_DOWNLOADING_PKG_SOFTWARE_STR"),
                                              Text("UPDATER_CHECKSTATE_DOWNLOADSUCCEED_STR"),
                                              Text("UPDATER_UNZIP_PACKAGE_STR"),
                                              Text("UPDATER_PACKAGEUNPACK_SUCCEED_STR"),
                                              // No phone: the run says what it waits for.
                                              Text("UPDATER_NOTFOUND_DEVICE_STR")}));
  EXPECT_EQ(process->Text(updater::IDC_PROCESS_ELAPSED).GetLength(), 8);
}

}  // namespace

namespace {

// From the check to the unpacked package, the agent against the loopback
// server: the answer is offered, Next and Update start the download, and
// the process window checks and unpacks what arrived.
TEST(UpdaterRun, ACheckOffersTheUpdateAndUpdateDownloadsAndUnpacksIt) {
  UpdaterFolder folder(UpdaterFolder::Libraries::Build);
  // No phone: a phone of the machine's adb server would start the device
  // steps (or a check of its own) in the middle of the run.
  folder.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");
  velmar::test::TempDir served("served");
  MakeZips({{served.path() / "fw.zip", {{"image.bin", "firmware"}}}});
  UpdateServer server(served.path(), {"--answer", (served.path() / "answer.xml").string()});
  ASSERT_TRUE(server.up());
  velmar::test::WriteFile(
      served.path() / "answer.xml",
      "<UpdateConfig><PackageDescription><Version>V2</Version><Device>QA8_CN1</Device><Description>New</Description>"
      "</PackageDescription><UpdateFiles><UpdateFile Filename=\"fw.zip\" Size=\"" +
          std::to_string(fs::file_size(served.path() / "fw.zip")) + "\" MD5=\"" +
          Md5Sum(served.path() / "fw.zip") + "\" URL=\"" + server.Url("fw.zip") +
          "\" Class=\"Firmware Version\" CurrentVersion=\"1\" Version=\"2\" PriorityFlag=\"Normal\">Firmware"
          "</UpdateFile></UpdateFiles><Ftp/></UpdateConfig>");
  velmar::test::ScopedEnv address("VELMAR_UPDATE_SERVER", server.Url("check"));
  RunningUpdater updater;
  ASSERT_TRUE(updater.up());
  updater.SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER);
  CUpdateConfirmDlg* confirm = updater.dlg().ConfirmWindow();
  ASSERT_TRUE(vt::WaitUntil([&] { return confirm->IsWindowVisible() != FALSE; }, 30000));
  EXPECT_EQ(server.Requests().size(), 1u);
  updater.OnWindowThread([&] { confirm->OnNext(); });
  updater.OnWindowThread([&] { updater.dlg().ChoiceWindow()->OnUpdate(); });
  CUpdateProcessDlg* process = updater.dlg().ProcessWindow();
  ASSERT_TRUE(vt::WaitUntil([&] { int s = process->StepState(); return s == 7 || s == 4 || s == 8; }, 30000));
  EXPECT_EQ(process->StepState(), 7);
  EXPECT_EQ(velmar::test::ReadFile(folder.path() / "download" / "NewFirmwareVersion" / "image.bin"), "firmware");
}

// The updater's run through the agent: a package whose bytes end 1000 short
// of the size the answer named (its MD5 right) fails the download as
// damaged; the run says so and no file of it stays.
TEST(UpdaterRun, APackageShorterThanItsSizeFailsTheDownloadAsDamaged) {
  UpdaterFolder folder(UpdaterFolder::Libraries::Build);
  folder.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");
  velmar::test::TempDir served("served");
  MakeZips({{served.path() / "fw.zip", {{"image.bin", "firmware"}}}});
  UpdateServer server(served.path());
  ASSERT_TRUE(server.up());
  RunningUpdater updater;
  ASSERT_TRUE(updater.up());
  CUpdateProcessDlg* process = updater.dlg().ProcessWindow();
  StartRun(updater, SelectionOf(PackageEntry(served.path() / "fw.zip", server.Url("fw.zip"), "Firmware Version", 1000)));
  ASSERT_TRUE(vt::WaitUntil([&] { int s = process->StepState(); return s == 4 || s == 7 || s == 8; }, 30000));
  EXPECT_EQ(process->StepState(), 4);
  // The run tells its reason just after it shows the failed state.
  EXPECT_TRUE(vt::WaitUntil([&] { return !process->Process().FailureReason().empty(); }, 30000));
  EXPECT_EQ(process->Process().FailureReason(), Text("UPDATER_REASON_DAMAGED"));
  EXPECT_FALSE(fs::exists(folder.path() / "download" / "fw.zip"));
  EXPECT_FALSE(fs::exists(folder.path() / "download" / "NewFirmwareVersion" / "image.bin"));
}

// An answer whose package names no size is refused as it is read: the
// hint says why, nothing is offered, and the server is never asked for the
// package.
TEST(UpdaterRun, AnAnswerWhosePackageHasNoSizeIsRefusedBeforeAnythingIsFetched) {
  UpdaterFolder folder(UpdaterFolder::Libraries::Build);
  folder.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");
  velmar::test::TempDir served("served");
  velmar::test::WriteFile(served.path() / "fw.zip", std::string(1000, 'f'));
  UpdateServer server(served.path(), {"--answer", (served.path() / "answer.xml").string()});
  ASSERT_TRUE(server.up());
  velmar::test::ScopedEnv address("VELMAR_UPDATE_SERVER", server.Url("check"));
  RunningUpdater updater;
  ASSERT_TRUE(updater.up());
  for (const std::string size : {"", " Size=\"0\"", " Size=\"-1000\""}) {
    SCOPED_TRACE(size);
    velmar::test::WriteFile(
        served.path() / "answer.xml",
        "<UpdateConfig><PackageDescription><Version>V2</Version><Device>QA8_CN1</Device><Description>New"
        "</Description></PackageDescription><UpdateFiles><UpdateFile Filename=\"fw.zip\"" + size +
            " MD5=\"\" URL=\"" + server.Url("fw.zip") +
            "\" Class=\"Firmware Version\" CurrentVersion=\"1\" Version=\"2\" PriorityFlag=\"Normal\">Firmware"
            "</UpdateFile></UpdateFiles><Ftp/></UpdateConfig>");
    updater.OnWindowThread([&] { updater.dlg().SetActionHint(u"earlier"); });
    const size_t asked = server.Requests().size();
    updater.SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER);
    EXPECT_TRUE(vt::WaitUntil([&] { return updater.Label(updater::IDC_MAIN_HINT) == Text("UPDATER_ANSWER_NO_SIZE_STR"); },
                              30000));
    EXPECT_EQ(server.Requests().size(), asked + 1);
    EXPECT_FALSE(updater.dlg().ConfirmWindow()->IsWindowVisible());
  }
  EXPECT_TRUE(server.Fetches().empty());
}

// An answer naming `package` (a file of `served`) at `server`, as an update
// server gives it.
std::string AnswerOf(const UpdateServer& server, const fs::path& package) {
  return "<UpdateConfig><PackageDescription><Version>V2</Version><Device>QA8_CN1</Device><Description>New"
         "</Description></PackageDescription><UpdateFiles>"
         "<UpdateFile Filename=\"" + package.filename().string() + "\" Size=\"" +
         std::to_string(fs::file_size(package)) + "\" MD5=\"" + Md5Sum(package) + "\" URL=\"" +
         server.Url(package.filename().string()) +
         "\" Class=\"Firmware Version\" CurrentVersion=\"1\" Version=\"2\" PriorityFlag=\"Normal\">Firmware"
         "</UpdateFile></UpdateFiles><Ftp/></UpdateConfig>";
}

// Every package name an answer gives is refused as the answer is read (the
// hint says why, nothing is offered or fetched) or downloaded whole: the
// agent stores a package under its name and a suffix until it has come, so
// a name over 243 bytes would be offered and then fail; the updater's own
// unpack folder in the download folder would be offered, fetched and then
// not unpacked.
TEST(UpdaterRun, APackageNameIsRefusedAsTheAnswerIsReadOrDownloadedWhole) {
  UpdaterFolder folder(UpdaterFolder::Libraries::Build);
  folder.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");
  velmar::test::TempDir served("served");
  UpdateServer server(served.path(), {"--answer", (served.path() / "answer.xml").string()});
  ASSERT_TRUE(server.up());
  velmar::test::ScopedEnv address("VELMAR_UPDATE_SERVER", server.Url("check"));
  RunningUpdater updater;
  ASSERT_TRUE(updater.up());
  CUpdateProcessDlg* process = updater.dlg().ProcessWindow();
  const struct {
    std::string name;
    bool offered;
  } rows[] = {
      {std::string(251, 'f') + ".zip", false},
      {std::string(240, 'f') + ".zip", false},
      {"NewFirmwareVersion", false},
      {std::string(239, 'f') + ".zip", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.name.size()) + " bytes");
    const fs::path package = served.path() / row.name;
    MakeZip(package, {{"fw.img", "firmware"}});
    velmar::test::WriteFile(served.path() / "answer.xml", AnswerOf(server, package));
    updater.OnWindowThread([&] { updater.dlg().SetActionHint(u"earlier"); });
    updater.SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER);
    if (!row.offered) {
      EXPECT_TRUE(vt::WaitUntil(
          [&] { return updater.Label(updater::IDC_MAIN_HINT) == Text("UPDATER_ANSWER_BAD_NAME_STR"); }, 30000));
      EXPECT_FALSE(updater.dlg().ConfirmWindow()->IsWindowVisible());
      continue;
    }
    ASSERT_TRUE(vt::WaitUntil([&] { return updater.dlg().ConfirmWindow()->IsWindowVisible() != FALSE; }, 30000));
    // The user's Next and Update.
    updater.OnWindowThread([&] {
      updater.dlg().ConfirmWindow()->OnNext();
      updater.dlg().ChoiceWindow()->OnUpdate();
    });
    ASSERT_TRUE(vt::WaitUntil([&] { int s = process->StepState(); return s == 4 || s == 7 || s == 8; }, 30000));
    EXPECT_EQ(process->StepState(), 7) << velmar::Utf16ToUtf8(process->Process().FailureReason());
    EXPECT_EQ(velmar::test::ReadFile(folder.path() / "download" / row.name), velmar::test::ReadFile(package));
    EXPECT_EQ(velmar::test::ReadFile(folder.path() / "download" / "NewFirmwareVersion" / "fw.img"), "firmware");
  }
  // Only the package that was offered was fetched.
  EXPECT_EQ(server.Fetches(), std::vector<std::string>{"/" + rows[3].name});
}

}  // namespace

namespace {

// The shipped device monitor on phonesim's USB modes, the agent against the
// loopback server and the project's downloader flashing phonesim's phone.
class PhoneRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.SetConfig("ADB_SECTION", "ADB_PATH", "/bin/false");
    updater::Timing() = {};
    updater::Timing().devicePollMs = 50;
    updater::Timing().flashHandOffMs = 0;
    sim_.Usb().Enable(phonesim::ReadUsbIds(folder_.path().string()));
    const int control = sim_.Usb().ListenControl();
    ASSERT_GT(control, 0);
    usb_ = std::make_unique<velmar::test::ScopedEnv>("VELMAR_PHONESIM_USB", std::to_string(control));
    ASSERT_TRUE(sim_.Usb().SetMode(phonesim::UsbMode::None));
    const unsigned runnable = 0100755u << 16;
    MakeZip(served_.path() / "fw.zip",
            {{"Downloader.dll", velmar::test::ReadFile(velmar::test::BuildBinDir() / "Downloader.so"), runnable},
             {"driver/PortPrimer_x86.exe", velmar::test::ReadFile(velmar::test::BuildBinDir() / "PortPrimer"), runnable},
             {"fw.img", "firmware"}});
    fs::copy_file(served_.path() / "fw.zip", served_.path() / "slow.zip");
    // "slow.zip" is held by the server once begun, so a run in its download
    // is still there when the test ends it. Its answer to a check is
    // answer.xml of the served folder, for a test that points the agent at
    // it.
    server_ = std::make_unique<UpdateServer>(
        served_.path(), std::vector<std::string>{"--held", "slow.zip", "--answer", served_.File("answer.xml")});
    ASSERT_TRUE(server_->up());
    updater_ = std::make_unique<RunningUpdater>();
    ASSERT_TRUE(updater_->up());
    process_ = updater_->dlg().ProcessWindow();
    // The watch has asked the monitor: no phone.
    ASSERT_TRUE(vt::WaitUntil([&] {
      return updater_->Label(updater::IDC_MAIN_STATUS) == Text("UPDATER_MAIN_LBL_DeviceStatus_NotReady");
    }));
  }
  void TearDown() override {
    updater_.reset();
    updater::Timing() = {};
    sim_.Stop();
  }
  // The user's Update: a run of the package, up to the end of its unpacking
  // (a phone that waits in its flashing mode is flashed at once after it).
  // `from` is where the server keeps it ("slow.zip" never comes whole), and
  // the run is left at once when `unpacked` is false.
  void Update(const std::string& from = "fw.zip", bool unpacked = true) {
    const unsigned before =
        StartRun(*updater_, SelectionOf(PackageEntry(served_.path() / "fw.zip", server_->Url(from), "Firmware Version")));
    if (!unpacked) return;
    // This run's state (its list was started anew), past the download and
    // the unpacking: the states after them may pass faster than a look.
    ASSERT_TRUE(vt::WaitUntil([&] {
      if (process_->Process().Shown().listRun == before) return false;
      const int32_t s = process_->StepState();
      return s != 1 && s != 3 && s != 5;
    }, 30000));
  }
  // The phone's mode as the device watch has seen it, and what that set off
  // on the window's thread done.
  bool Seen(int32_t state) {
    const bool seen = vt::WaitUntil([&] { return updater_->context().rawDeviceState.load() == state; });
    updater_->OnWindowThread([] {});
    updater_->OnWindowThread([] {});
    return seen;
  }
  bool Ended() {
    return vt::WaitUntil([&] { int s = process_->StepState(); return s == 14 || s == 11 || s == 13; }, 60000);
  }
  // A run whose phone arrives in its storage mode after the unpacking: the
  // driver step, the switch to the flashing mode, the flash to its end.
  void UpdateThroughTheStorageMode() {
    Update();
    ASSERT_EQ(process_->StepState(), 7);
    ASSERT_TRUE(sim_.Usb().SetMode(phonesim::UsbMode::Storage));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(process_->StepState(), 14);
    EXPECT_EQ(sim_.Usb().SwitchRequests(), 1);
    EXPECT_EQ(sim_.Usb().RunsFlashed(), 1);
  }
  // The user's Update, until the run waits in step state `waiting` (1: in
  // the middle of the download of "slow.zip") and says `detail` (null: what
  // it says is not looked at).
  void UpdateUntilItWaits(int32_t waiting, const char* detail) {
    const int asked = CountPrefix(server_->Fetches(), "/slow.zip");
    Update(waiting == 1 ? "slow.zip" : "fw.zip", waiting != 1);
    if (waiting == 1)
      ASSERT_TRUE(vt::WaitUntil([&] { return static_cast<int>(CountPrefix(server_->Fetches(), "/slow.zip")) > asked; }));
    ASSERT_TRUE(vt::WaitUntil([&] { return process_->StepState() == waiting; }, 30000));
    if (detail) {
      ASSERT_TRUE(vt::WaitUntil([&] { return process_->Text(updater::IDC_PROCESS_STEP_DETAIL).str() == Text(detail); }));
    }
  }
  // The phone, from `from`, in its normal, storage and flashing mode: a run
  // that has ended neither switches nor flashes it, nor brings its window
  // back.
  void ShowEveryModeUntouched(phonesim::UsbMode from) {
    if (from != phonesim::UsbMode::Normal) Show(phonesim::UsbMode::Normal, updater::DEVICE_STATE_NORMAL);
    Show(phonesim::UsbMode::Storage, updater::DEVICE_STATE_NORMAL);
    EXPECT_EQ(sim_.Usb().SwitchRequests(), 0);
    EXPECT_EQ(sim_.Usb().Mode(), phonesim::UsbMode::Storage);
    Show(phonesim::UsbMode::Diag, updater::DEVICE_STATE_FLASH_READY);
    EXPECT_EQ(sim_.Usb().StepsFlashed(), 0);
    EXPECT_FALSE(updater_->context().flashing.load());
    EXPECT_FALSE(process_->IsWindowVisible());
  }
  // The phone's mode, once the device watch has seen it and a while after,
  // so a wait that would take it has had the time to.
  void Show(phonesim::UsbMode mode, int32_t state) {
    ASSERT_TRUE(sim_.Usb().SetMode(mode));
    ASSERT_TRUE(Seen(state));
    vt::PumpFor(1500);
  }

  UpdaterFolder folder_{UpdaterFolder::Libraries::Build};
  phonesim::PhoneSim sim_{phonesim::Fixture("android.phone")};
  std::unique_ptr<velmar::test::ScopedEnv> usb_;
  velmar::test::TempDir served_{"served"};
  std::unique_ptr<UpdateServer> server_;
  std::unique_ptr<RunningUpdater> updater_;
  CUpdateProcessDlg* process_ = nullptr;
};

// A run that unpacked with no phone there says what it waits for; the phone
// coming up in its flashing mode is flashed. After a failed flash, the phone
// coming back in its flashing mode starts nothing until the user's next
// Update.
TEST_F(PhoneRunTest, OnlyTheUsersRunFlashesAndAFailedOneNeverAgain) {
  sim_.Usb().SetFlashOutcome(10);
  Update();
  ASSERT_EQ(process_->StepState(), 7);
  EXPECT_TRUE(vt::WaitUntil([&] {
    return process_->Text(updater::IDC_PROCESS_STEP_DETAIL).str() == Text("UPDATER_NOTFOUND_DEVICE_STR");
  }));
  ASSERT_TRUE(sim_.Usb().SetMode(phonesim::UsbMode::Diag));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(process_->StepState(), 11);
  const int steps = sim_.Usb().StepsFlashed();
  EXPECT_GT(steps, 0);
  // The run's end clears the flag on the window's thread.
  EXPECT_TRUE(vt::WaitUntil([&] { return !updater_->context().flashing.load(); }));

  // The phone comes back in its flashing mode, twice: nothing starts.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(sim_.Usb().SetMode(phonesim::UsbMode::None));
    ASSERT_TRUE(Seen(updater::DEVICE_STATE_NO_PHONE));
    ASSERT_TRUE(sim_.Usb().SetMode(phonesim::UsbMode::Diag));
    ASSERT_TRUE(Seen(updater::DEVICE_STATE_FLASH_READY));
  }
  EXPECT_EQ(sim_.Usb().StepsFlashed(), steps);
  EXPECT_EQ(process_->StepState(), 11);
  EXPECT_FALSE(updater_->context().flashing.load());

  // The user's next Update flashes the phone that waits in its flashing mode.
  sim_.Usb().SetFlashOutcome(-1);
  Update();
  ASSERT_TRUE(Ended());
  EXPECT_EQ(process_->StepState(), 14);
  EXPECT_EQ(sim_.Usb().RunsFlashed(), 1);
}

// A run that waits after its unpacking takes a phone that arrives in its
// storage mode: the driver step, the switch to the flashing mode, the flash.
TEST_F(PhoneRunTest, APhoneArrivingInItsStorageModeIsTakenOn) {
  UpdateThroughTheStorageMode();
  // Each wait for the phone was listed once.
  std::vector<std::u16string> rows;
  updater_->OnWindowThread([&] { rows = DetailRows(*process_); });
  EXPECT_LE(std::count(rows.begin(), rows.end(), Text("UPDATER_NOTFOUND_DEVICE_STR")), 1);
}

// The user ends a run at each state in which it waits: in the middle of its
// download, at the driver step (an installer that takes its time), after
// its unpacking (no phone) and at the wait for the phone's storage mode (the
// phone in its normal mode); with the button's Cancel, or by closing the
// window as the window manager does (its close box: WM_SYSCOMMAND SC_CLOSE)
// or as a program does (WM_CLOSE). The phone then shows its normal, storage
// and flashing mode: the ended run neither switches nor flashes it, runs no
// installer again and never brings its window back, and it is over, told as
// cancelled, before its outcome shows. The next run, started after all
// that, switches and flashes the phone once.
TEST_F(PhoneRunTest, ARunCancelledOrClosedNeverSwitchesNorFlashesThePhone) {
  enum class How { Cancel, CloseBox, Close };
  const struct {
    const char* name;
    phonesim::UsbMode phone;
    int32_t waiting;
    const char* detail;  // what the window says while it waits
    const char* told;
    How how;
  } rows[] = {
      {"the download", phonesim::UsbMode::None, 1, nullptr, "UPDATER_CANCELDOWNLOAD_STR", How::Cancel},
      {"the download", phonesim::UsbMode::None, 1, nullptr, "UPDATER_CANCELDOWNLOAD_STR", How::Close},
      {"the driver step", phonesim::UsbMode::Normal, 7, "UPDATER_DRIVERINSTALLING_STR",
       "UPDATER_UPDATE_FIRMWARE_CANCELED_STR", How::CloseBox},
      {"after the unpacking", phonesim::UsbMode::None, 7, "UPDATER_NOTFOUND_DEVICE_STR",
       "UPDATER_UPDATE_FIRMWARE_CANCELED_STR", How::Cancel},
      {"after the unpacking", phonesim::UsbMode::None, 7, "UPDATER_NOTFOUND_DEVICE_STR",
       "UPDATER_UPDATE_FIRMWARE_CANCELED_STR", How::CloseBox},
      {"the storage-mode wait", phonesim::UsbMode::Normal, 12, "UPDATER_WAIT_STORAGE_MODE_STR",
       "UPDATER_UPDATE_FIRMWARE_CANCELED_STR", How::Cancel},
      {"the storage-mode wait", phonesim::UsbMode::Normal, 12, "UPDATER_WAIT_STORAGE_MODE_STR",
       "UPDATER_UPDATE_FIRMWARE_CANCELED_STR", How::Close},
  };
  const std::string installerLog = served_.File("portprimer.log");
  velmar::test::ScopedEnv log("VELMAR_PORTPRIMER_LOG", installerLog);
  auto installs = [&] { return velmar::test::ReadFile(installerLog); };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) +
                 (row.how == How::Cancel ? ", Cancel" : row.how == How::CloseBox ? ", close box" : ", WM_CLOSE"));
    Show(row.phone, row.phone == phonesim::UsbMode::None ? updater::DEVICE_STATE_NO_PHONE : updater::DEVICE_STATE_NORMAL);
    const bool slowDriver = row.detail && std::string(row.detail) == "UPDATER_DRIVERINSTALLING_STR";
    velmar::test::ScopedEnv installerWait("VELMAR_PORTPRIMER_WAIT_MS", slowDriver ? "-1" : "0");
    const size_t installedBefore = installs().size();
    UpdateUntilItWaits(row.waiting, row.detail);
    if (HasFatalFailure()) return;
    if (slowDriver) ASSERT_TRUE(vt::WaitUntil([&] { return installs().size() > installedBefore; }));
    const std::string installed = installs();
    const HWND window = process_->m_hWnd;
    if (row.how == How::Cancel) PostMessageW(window, WM_COMMAND, IDOK, 0);
    if (row.how == How::CloseBox) PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (row.how == How::Close) PostMessageW(window, WM_CLOSE, 0, 0);
    updater_->OnWindowThread([] {});
    EXPECT_EQ(updater_->Label(updater::IDC_MAIN_HINT), Text(row.told));
    EXPECT_FALSE(process_->IsWindowVisible());
    // An installer left running by the close is the test's to end.
    if (slowDriver) kill(std::stoi(installed.substr(installedBefore)), SIGKILL);

    ShowEveryModeUntouched(row.phone);
    EXPECT_EQ(installs(), installed);
    Show(phonesim::UsbMode::None, updater::DEVICE_STATE_NO_PHONE);
  }

  UpdateThroughTheStorageMode();
}

// A stop given at the very moment a wait finds the phone (the user's Cancel,
// or the window closed, as the phone comes): the wait for the storage mode
// does not switch the phone, the wait for the diagnostic port does not flash
// it, and the window stays hidden. The gate is the device step's own: the
// stop is given there, and the wait goes on once its run reads as ended.
TEST_F(PhoneRunTest, AStopAsAWaitFindsThePhoneSwitchesAndFlashesNothing) {
  auto* steps = dynamic_cast<updater::UsbDeviceSteps*>(updater_->dlg().PhoneSteps());
  ASSERT_NE(steps, nullptr);
  const HWND window = process_->m_hWnd;
  struct Row {
    const char* name;
    phonesim::UsbMode before, found;
    UINT stop;
    WPARAM what;
  };
  for (const Row& row : {Row{"the storage-mode wait, Cancel", phonesim::UsbMode::Normal, phonesim::UsbMode::Storage,
                             WM_COMMAND, IDOK},
                         Row{"the diagnostic wait, the close box", phonesim::UsbMode::None, phonesim::UsbMode::Diag,
                             WM_SYSCOMMAND, SC_CLOSE}}) {
    SCOPED_TRACE(row.name);
    Show(row.before, row.before == phonesim::UsbMode::None ? updater::DEVICE_STATE_NO_PHONE : updater::DEVICE_STATE_NORMAL);
    std::atomic<int> found{0};
    steps->phoneFound = [&](updater::UpdateProcess& process) {
      ++found;
      PostMessageW(window, row.stop, row.what, 0);
      EXPECT_TRUE(vt::WaitUntil([&] { return process.StopRequested(); }));
    };
    Update();
    if (row.found == phonesim::UsbMode::Storage) {
      ASSERT_TRUE(vt::WaitUntil([&] {
        return process_->Text(updater::IDC_PROCESS_STEP_DETAIL).str() == Text("UPDATER_WAIT_STORAGE_MODE_STR");
      }));
    } else {
      // The wait for the phone's port, as the run starts it for a phone not
      // yet in its flashing mode.
      ASSERT_EQ(process_->StepState(), 7);
      updater_->OnWindowThread([&] { ASSERT_TRUE(process_->StartWorkerThread(3)); });
    }
    const int32_t waiting = process_->StepState();
    updater_->OnWindowThread([&] { updater_->dlg().SetActionHint(u"earlier"); });
    // A phone that arrives once the run has ended starts the window's own
    // check, as any arriving phone does, and its answer would take the
    // hint's place: none is started here, so the hint read is the run's.
    updater_->context().checkIdle = false;
    ASSERT_TRUE(sim_.Usb().SetMode(row.found));
    // The device monitor's poll, a loaded machine: a generous bound.
    ASSERT_TRUE(vt::WaitUntil([&] { return updater_->Label(updater::IDC_MAIN_HINT) ==
                                           Text("UPDATER_UPDATE_FIRMWARE_CANCELED_STR"); }, 60000))
        << "hint: " << velmar::Utf16ToUtf8(updater_->Label(updater::IDC_MAIN_HINT));
    vt::PumpFor(1500);
    EXPECT_EQ(found.load(), 1);
    EXPECT_EQ(process_->StepState(), waiting);
    EXPECT_EQ(sim_.Usb().SwitchRequests(), 0);
    EXPECT_EQ(sim_.Usb().Mode(), row.found);
    EXPECT_EQ(sim_.Usb().StepsFlashed(), 0);
    EXPECT_FALSE(updater_->context().flashing.load());
    EXPECT_FALSE(process_->IsWindowVisible());
    steps->phoneFound = nullptr;
    updater_->context().checkIdle = true;
    Show(phonesim::UsbMode::None, updater::DEVICE_STATE_NO_PHONE);
  }
}

}  // namespace

namespace {

// The phone run with the windows on a private X server, where another
// program can destroy them.
class PhoneRunOnScreenTest : public PhoneRunTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(screen_.display().empty()) << "Xvfb did not start";
    fs::copy_file(velmar::test::BuildBinDir() / "VelmarScreen.so", folder_.path() / "VelmarScreen.so");
    ASSERT_TRUE(velmar::screen::Start(screen_.display().c_str()));
    PhoneRunTest::SetUp();
  }
  void TearDown() override {
    PhoneRunTest::TearDown();
    velmar::screen::Stop();
  }
  // An X tool on the test's server; none may hang the test.
  std::string Tool(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"env", "DISPLAY=" + screen_.display(), "timeout", "30"});
    std::string output;
    velmar::test::RunProgram(argv, output);
    return output;
  }
  // Destroys the X window that shows `window` from another X client, as
  // `xdotool windowclose` does (XDestroyWindow); false when none shows it.
  bool DestroyFromOutside(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    char place[64];
    std::snprintf(place, sizeof place, "Position: %ld,%ld", static_cast<long>(r.left), static_cast<long>(r.top));
    char size[64];
    std::snprintf(size, sizeof size, "Geometry: %ldx%ld", static_cast<long>(r.right - r.left),
                  static_cast<long>(r.bottom - r.top));
    std::istringstream ids(Tool({"xdotool", "search", "--onlyvisible", "--class", "Velmar"}));
    for (std::string id; std::getline(ids, id);) {
      if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string geometry = Tool({"xdotool", "getwindowgeometry", id});
      if (geometry.find(place) == std::string::npos || geometry.find(size) == std::string::npos) continue;
      Tool({"xdotool", "windowclose", id});
      return true;
    }
    return false;
  }
  velmar::test::Xvfb screen_;
};

// Another program destroys the update process window (xdotool windowclose)
// in the middle of the download and at the wait for the phone's storage
// mode: the run ends as its close ends it and is told as cancelled; the
// phone then shows its storage and its flashing mode and is neither
// switched nor flashed; the window is made again, hidden, so the next
// Check now offers the update. An offer destroyed so is turned down.
TEST_F(PhoneRunOnScreenTest, AProcessWindowAnotherProgramDestroysEndsItsRun) {
  const struct {
    const char* name;
    phonesim::UsbMode phone;
    int32_t waiting;
    const char* detail;  // what the window says while it waits
    const char* told;
  } rows[] = {
      {"the download", phonesim::UsbMode::None, 1, nullptr, "UPDATER_CANCELDOWNLOAD_STR"},
      {"the storage-mode wait", phonesim::UsbMode::Normal, 12, "UPDATER_WAIT_STORAGE_MODE_STR",
       "UPDATER_UPDATE_FIRMWARE_CANCELED_STR"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Show(row.phone, row.phone == phonesim::UsbMode::None ? updater::DEVICE_STATE_NO_PHONE : updater::DEVICE_STATE_NORMAL);
    UpdateUntilItWaits(row.waiting, row.detail);
    if (HasFatalFailure()) return;
    const HWND window = updater_->HandleOf(*process_);
    ASSERT_TRUE(vt::WaitUntil([&] { return DestroyFromOutside(window); }));
    ASSERT_TRUE(vt::WaitUntil([&] { return !IsWindow(window); }));
    EXPECT_TRUE(vt::WaitUntil([&] { return updater_->Label(updater::IDC_MAIN_HINT) == Text(row.told); }))
        << velmar::Utf16ToUtf8(updater_->Label(updater::IDC_MAIN_HINT));
    // Made again for the next run, hidden.
    EXPECT_TRUE(vt::WaitUntil([&] {
      const HWND now = updater_->HandleOf(*process_);
      return now && now != window;
    }));
    EXPECT_FALSE(IsWindowVisible(updater_->HandleOf(*process_)));

    ShowEveryModeUntouched(row.phone);
    Show(phonesim::UsbMode::None, updater::DEVICE_STATE_NO_PHONE);
  }

  // The next Check now offers the update.
  velmar::test::WriteFile(served_.path() / "answer.xml", AnswerOf(*server_, served_.path() / "fw.zip"));
  velmar::test::ScopedEnv address("VELMAR_UPDATE_SERVER", server_->Url("check"));
  CUpdateConfirmDlg* confirm = updater_->dlg().ConfirmWindow();
  updater_->SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER);
  ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(updater_->HandleOf(*confirm)) != FALSE; }, 30000))
      << velmar::Utf16ToUtf8(updater_->Label(updater::IDC_MAIN_HINT));

  // The offer destroyed the same way is turned down as by its Cancel, and
  // the next Check now offers again in a window made anew.
  const HWND offered = updater_->HandleOf(*confirm);
  ASSERT_TRUE(vt::WaitUntil([&] { return DestroyFromOutside(offered); }));
  EXPECT_TRUE(vt::WaitUntil([&] { return updater_->Label(updater::IDC_MAIN_HINT) == Text("UPDATER_CANCELDOWNLOAD_STR"); }));
  ASSERT_TRUE(vt::WaitUntil([&] {
    const HWND now = updater_->HandleOf(*confirm);
    return now && now != offered;
  }));
  updater_->SendCommand(updater::UPDATER_COMMAND_UPDATE, updater::UPDATER_CHECK_BY_USER);
  EXPECT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(updater_->HandleOf(*confirm)) != FALSE; }, 30000))
      << velmar::Utf16ToUtf8(updater_->Label(updater::IDC_MAIN_HINT));
}

}  // namespace
