// The adb services against the simulated Android phone, through the real
// adb client and a server of the test's own (phonelink::AndroidPhoneLink).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/Commands.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 10000;
constexpr const char* kModemBridge = "/sys/devices/platform/android_usb/modem_bridge";

struct States {
  std::mutex lock;
  std::condition_variable cv;
  std::vector<int> seen;
} g_states;

void OnState(_MEC_ME_STATE state, _MEC_STATE_REASON) {
  std::lock_guard<std::mutex> g(g_states.lock);
  g_states.seen.push_back(state);
  g_states.cv.notify_all();
}

_BK_CMD_T ModelQuery() {
  _BK_CMD_T c{};
  c.uKind = BK_KIND_DIAG;
  c.byDest = BK_DEST_PHONE;
  c.byClass = BK_CLASS_COMMAND;
  c.uCmdId = BK_CMD_MODEL_QUERY;
  c.uDataLen = 4;
  return c;
}

int Setting(velmar::test::ProgramFolder& folder, const char* section, const char* key) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, -7, folder.File("App.Config.ini").c_str()));
}

class AdbServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link_.Attach()) << link_.Why();
    std::lock_guard<std::mutex> g(g_states.lock);
    g_states.seen.clear();
  }
  void TearDown() override { SetCallBackMeStateChanged(nullptr, 1); }

  phonesim::PhoneState& Phone() { return link_.Phone().Adb().State(); }
  std::vector<std::string> Shells() { return link_.Phone().Adb().ShellCommands(); }
  size_t ShellsContaining(const std::string& part) {
    size_t n = 0;
    for (const auto& c : Shells()) n += c.find(part) != std::string::npos;
    return n;
  }

  phonelink::AndroidPhoneLink link_;
};

}  // namespace

// The start as the device layer makes it: forward, broadcast, SDK level,
// the socket link to the server behind the forwarded port, the update
// information; and the stop.
TEST_F(AdbServices, StartAndStopThePhoneSideServer) {
  SetCallBackMeStateChanged(OnState, 0);
  ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
  EXPECT_EQ(Phone().Broadcasts(), std::vector<std::string>{phonesim::kStartServerAction});
  EXPECT_TRUE(Phone().Server().Running());
  // The forward took a free port of the system's choosing.
  std::string forwards = link_.AdbServer().Run({"forward", "--list"}).out;
  EXPECT_NE(forwards.find(link_.Serial() + " tcp:"), std::string::npos) << forwards;
  EXPECT_NE(forwards.find(" tcp:14913"), std::string::npos) << forwards;
  EXPECT_EQ(forwards.find(" tcp:0 "), std::string::npos) << forwards;
  EXPECT_EQ(link_.Phone().CommandsReceived(BK_CMD_DEVICE_ID_QUERY), 1u) << "the server said whose it is";
  EXPECT_EQ(Setting(link_.Folder(), "ANDROID_PROP_SECTION", "ANDROID_SDK"), 10);
  EXPECT_EQ(velmar::test::ReadFile(velmar::UserDataFolder() + "/UpdateInfo.ini"),
            velmar::test::ReadFile(velmar::test::SourceDir().string() + "/tools/phonesim/fixtures/UpdateInfo.ini"));
  EXPECT_EQ(velmar::Utf16ToUtf8(UpdateInfoFilePath().str()), velmar::UserDataFolder() + "/UpdateInfo.ini");
  EXPECT_FALSE(link_.Folder().Exists("UpdateInfo.ini")) << "nothing from the phone lands in the program folder";

  // Commands go to the phone-side server over the link.
  EXPECT_EQ(Phone().Server().StreamsServed(), 1u);
  _BK_CMD_T cmd = ModelQuery();
  auto reply = std::make_unique<_BK_RES_T>();
  ASSERT_EQ(SendCmdToBack(&cmd, reply.get(), kWaitMs, true), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->byData + 4)), "QA8_V100");

  // The stop: the phone ends the server, and the link's end is reported.
  EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Phone().Broadcasts().back(), phonesim::kStopServerAction);
  std::unique_lock<std::mutex> g(g_states.lock);
  EXPECT_TRUE(g_states.cv.wait_for(g, std::chrono::milliseconds(kWaitMs), [] { return !g_states.seen.empty(); }));
  EXPECT_EQ(g_states.seen, std::vector<int>{MEC_ME_STATE_DISCONNECTED});
  forwards = link_.AdbServer().Run({"forward", "--list"}).out;
  EXPECT_EQ(forwards.find(" tcp:14913"), std::string::npos) << "the stop leaves no forward behind: " << forwards;
}

// Another program of the suite linked to the same phone (its forward to the
// server there): a stop ends only this program's link. Its forward goes,
// the server keeps running for the other, and the last one to stop ends it.
// A port set in the settings that another program forwards already is
// shared: used, never removed by this program.
TEST_F(AdbServices, AStopEndsOnlyThisProgramsLink) {
  auto forwards = [&] { return link_.AdbServer().Run({"forward", "--list"}).out; };
  auto forwarded = [&](uint16_t port) {
    return forwards().find(link_.Serial() + " tcp:" + std::to_string(port) + " tcp:14913") != std::string::npos;
  };
  const std::string theirs = link_.AdbServer().Run({"-s", link_.Serial(), "forward", "tcp:0", "tcp:14913"}).out;
  const uint16_t other = static_cast<uint16_t>(std::stoi(theirs));
  ASSERT_TRUE(forwarded(other)) << forwards();

  ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
  EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Phone().Broadcasts(), std::vector<std::string>{phonesim::kStartServerAction}) << "no stop";
  EXPECT_TRUE(Phone().Server().Running());
  EXPECT_TRUE(forwarded(other)) << forwards();
  const std::string left = forwards();
  EXPECT_EQ(left.find(" tcp:14913"), left.rfind(" tcp:14913")) << "this program's forward is gone: " << left;

  // The other program's port set in the settings: shared, and left to it.
  CloseComPort();
  link_.SocketParams().uPort = other;
  ASSERT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_SUCCESS);
  EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
  EXPECT_TRUE(Phone().Server().Running());
  EXPECT_TRUE(forwarded(other)) << forwards();

  // The other program gone, the last one to stop ends the server.
  CloseComPort();
  link_.AdbServer().Run({"forward", "--remove", "tcp:" + std::to_string(other)});
  link_.SocketParams().uPort = 0;
  ASSERT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_SUCCESS);
  EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Phone().Broadcasts().back(), phonesim::kStopServerAction);
  EXPECT_FALSE(Phone().Server().Running());
  EXPECT_EQ(forwards().find(" tcp:14913"), std::string::npos) << forwards();
}

// A program of the suite that ended without its stop (a crash) leaves its
// forward in adb. While it lived it held its port's lock file; once nobody
// holds it, the forward is no program's link: a stop removes it and ends
// the server, and a start whose set port it is takes it over.
TEST_F(AdbServices, AForwardLeftByAProgramThatEndedKeepsNothingRunning) {
  auto forwards = [&] { return link_.AdbServer().Run({"forward", "--list"}).out; };
  auto forwarded = [&](uint16_t port) {
    return forwards().find(link_.Serial() + " tcp:" + std::to_string(port) + " tcp:14913") != std::string::npos;
  };
  auto forwardOfAnother = [&] {
    const std::string port = link_.AdbServer().Run({"-s", link_.Serial(), "forward", "tcp:0", "tcp:14913"}).out;
    return static_cast<uint16_t>(std::stoi(port));
  };
  // What the other program holds while it runs; the system lets go of it
  // when the program ends, however it ends.
  auto holdOf = [](uint16_t port) {
    velmar::FileLock held(velmar::RuntimeFolder() + "/forwards/" + std::to_string(port), velmar::FileLock::kShared,
                          /*wait=*/true, /*create=*/true);
    EXPECT_TRUE(held.held()) << port;
    return held;
  };

  uint16_t other = forwardOfAnother();
  velmar::FileLock held = holdOf(other);
  ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
  EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
  EXPECT_TRUE(Phone().Server().Running()) << "the other program still runs";
  EXPECT_TRUE(forwarded(other)) << forwards();

  held = velmar::FileLock();
  CloseComPort();
  ASSERT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_SUCCESS);
  EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Phone().Broadcasts().back(), phonesim::kStopServerAction);
  EXPECT_FALSE(Phone().Server().Running());
  EXPECT_EQ(forwards().find(" tcp:14913"), std::string::npos) << forwards();

  // The set port is the one left behind: taken over, and removed at the stop.
  other = forwardOfAnother();
  holdOf(other);
  CloseComPort();
  link_.SocketParams().uPort = other;
  ASSERT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_SUCCESS);
  EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
  EXPECT_FALSE(Phone().Server().Running());
  EXPECT_EQ(forwards().find(" tcp:14913"), std::string::npos) << forwards();
  link_.SocketParams().uPort = 0;
}

// A port set in the settings: this program makes the forward, another
// program of the suite (it holds the port's lock file, as a program linked
// through it does) shares it. This program's stop leaves the forward and
// the server to the other, however often; once the other has ended too,
// the next stop removes the forward and ends the server.
TEST_F(AdbServices, AForwardThisProgramMadeOnASetPortStaysWhileAnotherSharesIt) {
  auto forwards = [&] { return link_.AdbServer().Run({"forward", "--list"}).out; };
  const uint16_t port = static_cast<uint16_t>(velmar::test::FreeTcpPort());
  auto forwarded = [&] {
    return forwards().find(link_.Serial() + " tcp:" + std::to_string(port) + " tcp:14913") != std::string::npos;
  };
  link_.SocketParams().uPort = port;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_SUCCESS);
    ASSERT_TRUE(forwarded()) << forwards();
    velmar::FileLock other(velmar::RuntimeFolder() + "/forwards/" + std::to_string(port), velmar::FileLock::kShared,
                           /*wait=*/true, /*create=*/false);
    ASSERT_TRUE(other.held()) << "the start holds the port's file";
    EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
    EXPECT_TRUE(Phone().Server().Running());
    EXPECT_TRUE(forwarded()) << forwards();
    const std::vector<std::string> broadcasts = Phone().Broadcasts();
    EXPECT_EQ(std::count(broadcasts.begin(), broadcasts.end(), phonesim::kStopServerAction), 0);
    CloseComPort();
    if (round < 2) continue;
    // The other program ends; this one links and stops once more (on a port
    // of the system's choosing): the shared forward goes with the server.
    other = velmar::FileLock();
    link_.SocketParams().uPort = 0;
    ASSERT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_SUCCESS);
    EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
    EXPECT_FALSE(Phone().Server().Running());
    EXPECT_EQ(forwards().find(" tcp:14913"), std::string::npos) << forwards();
  }
}

// Another program of the suite that took the forwards' lock and does not let
// go (stopped or hung; here a process that holds it until told): a start
// gives up within its bound and says the link could not be made (busy),
// with no forward made; a stop gives up as well and leaves the forwards to
// the next.
TEST_F(AdbServices, AForwardsLockHeldByAnotherProgramEndsAStartAndAStopWithinItsBound) {
  auto forwards = [&] { return link_.AdbServer().Run({"forward", "--list"}).out; };
  ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
  const std::string linked = forwards();
  const std::string lock = velmar::RuntimeFolder() + "/forwards/changing";
  velmar::test::LockHeldElsewhere holder(lock);
  ASSERT_TRUE(holder.held());
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_BUSY);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
  EXPECT_TRUE(Phone().Server().Running()) << "left to the next stop";
  EXPECT_EQ(forwards(), linked);
  CloseComPort();
  start = Clock::now();
  EXPECT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_BUSY);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(forwards(), linked) << "no forward made";
  // The other program let go: the next start and stop go through, and the
  // forward the first link left goes with them.
  holder.Release();
  ASSERT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_SUCCESS);
  EXPECT_EQ(StopPcSuiteServer(), MEC_ERROR_SUCCESS);
  EXPECT_FALSE(Phone().Server().Running());
  EXPECT_EQ(forwards().find(" tcp:14913"), std::string::npos) << forwards();
}

TEST_F(AdbServices, StartThatThePhoneRefuses) {
  Phone().SetBroadcastResult(1);
  EXPECT_EQ(link_.Start(), MEC_ERROR_ADB_REFUSED);
  EXPECT_EQ(Phone().Server().StreamsOpened(), 0u) << "no socket is opened";
  EXPECT_EQ(link_.Phone().LinkCount(), 0u);
  EXPECT_EQ(Setting(link_.Folder(), "ANDROID_PROP_SECTION", "ANDROID_SDK"), 10) << "the SDK level is written all the same";
  EXPECT_TRUE(fs::exists(velmar::UserDataFolder() + "/UpdateInfo.ini")) << "and the update information fetched";
  EXPECT_EQ(link_.AdbServer().Run({"forward", "--list"}).out.find(" tcp:14913"), std::string::npos)
      << "a refused start leaves no forward behind";

  // No channel at all, as after a link loss: the start makes one for the
  // phone the adb serial names, without a new search.
  CloseComPort();
  Phone().SetBroadcastResult(0);
  EXPECT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_SUCCESS);
  EXPECT_TRUE(Phone().Server().Running());
  EXPECT_TRUE(HasCurrentChannel());
}

// On this phone the update information is a folder: the pull at every
// start brings no file, and leaves nothing in the data folder.
TEST_F(AdbServices, UpdateInfoThatIsAFolderLeavesNothingBehind) {
  const std::string info = "/data/data/qev.com.duduzu/files/UpdateInfo.ini";
  std::string why;
  Phone().RemoveFile(info);
  ASSERT_TRUE(Phone().WriteFile(info + "/inside.txt", "not the file\n", 0644, 0, true, why)) << why;
  ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
  EXPECT_EQ(GetPhoneUpdateInfo(), MEC_ERROR_ADB_REFUSED);
  for (const auto& e : fs::directory_iterator(velmar::UserDataFolder()))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
}

// The PC port named for the forward is another program's: the forward
// fails, and the start never connects to that program.
TEST_F(AdbServices, ForwardToATakenPortIsRefused) {
  velmar::test::HeldTcpPort held;
  ASSERT_GT(held.Port(), 0);
  link_.SocketParams().uPort = static_cast<uint16_t>(held.Port());
  link_.SocketParams().uConnectTimeoutMs = 300;
  EXPECT_EQ(link_.Start(2), MEC_ERROR_ADB_REFUSED);
  EXPECT_FALSE(held.Reached()) << "nobody connected to the program on that port";
  EXPECT_EQ(Phone().Server().StreamsOpened(), 0u);
}

// The server behind the forward must be the chosen phone's: one that gives
// another phone's device id, or none, is not linked and gets no command
// after its answer; nor is a phone that has no device id to check.
TEST_F(AdbServices, ServerOfAnotherPhoneIsNotLinked) {
  auto idReply = [](uint32_t status, const std::string& id) {
    phonesim::Reply r;
    r.payload.assign(4, 0);
    r.payload[0] = static_cast<uint8_t>(status);
    r.payload.insert(r.payload.end(), id.begin(), id.end());
    r.payload.push_back(0);
    return r;
  };
  struct Case {
    const char* note;
    std::optional<phonesim::Reply> reply;  // none: the phone refuses the query
    _MEC_ERROR rc;
  };
  const Case cases[] = {
      {"another phone's id", idReply(0, "864211030455552"), MEC_ERROR_COMM_FAILURE},
      {"the id cut short", idReply(0, "86421103045555"), MEC_ERROR_COMM_FAILURE},
      {"no id", idReply(BK_DEVICE_ID_NONE, ""), MEC_ERROR_COMM_FAILURE},
      {"a query it does not know", std::nullopt, MEC_ERROR_COMM_FAILURE},
      {"its own id, with a CR and a blank", idReply(0, "864211030455551 \r"), MEC_ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    link_.Phone().ClearBehaviour();
    if (c.reply) link_.Phone().SetCannedReply(BK_CMD_DEVICE_ID_QUERY, *c.reply);
    else link_.Phone().Refuse(BK_CMD_DEVICE_ID_QUERY);
    EXPECT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), c.rc) << c.note;
    size_t asked = link_.Phone().CommandsReceived(BK_CMD_MODEL_QUERY);
    _BK_CMD_T cmd = ModelQuery();
    auto reply = std::make_unique<_BK_RES_T>();
    EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), 2000, true) == MEC_ERROR_SUCCESS, c.rc == MEC_ERROR_SUCCESS) << c.note;
    EXPECT_EQ(link_.Phone().CommandsReceived(BK_CMD_MODEL_QUERY) - asked, c.rc == MEC_ERROR_SUCCESS ? 1u : 0u)
        << c.note;
  }

  link_.Phone().ClearBehaviour();
  Phone().RemoveFile("/data/oma/did");
  size_t opened = Phone().Server().StreamsOpened();
  EXPECT_EQ(StartPcSuiteServer(&link_.SocketParams(), 3), MEC_ERROR_ADB_REFUSED) << "nothing to check the server by";
  EXPECT_EQ(Phone().Server().StreamsOpened(), opened);
}

TEST(SimStatus, StatesRecordedInTheSettings) {
  velmar::test::ProgramFolder folder({"App.Config.ini"});
  struct Case {
    const char16_t* first;
    const char16_t* second;
    int usim1, doubleCard, useSelect, usim2;
  };
  const Case cases[] = {
      {u"READY", u"ABSENT", 1, 1, 1, 0},        {u"UNKNOWN", u"", 0, 0, 1, 0},
      {u"ABSENT", u"READY", 0, 1, 0, 1},        {u"ABSENTX", u"UNKNOWN", 0, 1, 1, 0},
      {u"PIN_REQUIRED", u"NO", 1, 0, 1, 0},     {u"", u"LOADED", 1, 1, 0, 1},
      {nullptr, nullptr, 1, 0, 1, 0},           {u"absent", u"absent", 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SetUsim1Status(c.first);
    SetUsim2Status(c.second);
    std::string note = velmar::Utf16ToUtf8(c.first ? c.first : u"(null)") + " / " +
                       velmar::Utf16ToUtf8(c.second ? c.second : u"(null)");
    EXPECT_EQ(Setting(folder, "USIM_SECTION", "USIM1_STATUS"), c.usim1) << note;
    EXPECT_EQ(Setting(folder, "USIM_SECTION", "HAVE_DOUBLE_CARD"), c.doubleCard) << note;
    EXPECT_EQ(Setting(folder, "USIM_SECTION", "HAVE_DOUBLE_CARD "), c.doubleCard) << "readers that add a blank";
    EXPECT_EQ(Setting(folder, "USIM_SECTION", "USIM_USE_SELECT"), c.useSelect) << note;
    EXPECT_EQ(Setting(folder, "USIM_SECTION", "USIM2_STATUS"), c.usim2) << note;
  }
}

TEST_F(AdbServices, SimStatesReadFromThePhone) {
  EXPECT_EQ(RefreshUsimStatus(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Setting(link_.Folder(), "USIM_SECTION", "USIM1_STATUS"), 1);
  EXPECT_EQ(Setting(link_.Folder(), "USIM_SECTION", "HAVE_DOUBLE_CARD"), 1);
  EXPECT_EQ(Setting(link_.Folder(), "USIM_SECTION", "USIM2_STATUS"), 0);

  Phone().SetProperty("gsm.sim.state", "ABSENT");
  Phone().SetProperty("gsm.sim.state_2", "READY");
  EXPECT_EQ(RefreshUsimStatus(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Setting(link_.Folder(), "USIM_SECTION", "USIM1_STATUS"), 0);
  EXPECT_EQ(Setting(link_.Folder(), "USIM_SECTION", "USIM2_STATUS"), 1);

  WCHAR value[40];
  EXPECT_EQ(AdbReadProperty(2, value), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(value), u"QA8_CN1");
  Phone().SetProperty("ro.build.software_version", std::string(60, 'v'));
  EXPECT_EQ(AdbReadProperty(4, value), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(value), std::u16string(39, u'v')) << "39 characters and the terminator";
  EXPECT_EQ(AdbReadProperty(8, value), MEC_ERROR_FAILURE);
  EXPECT_EQ(AdbReadProperty(1, nullptr), MEC_ERROR_FAILURE);
}

TEST_F(AdbServices, ModemBridgeReadAndSwitched) {
  EXPECT_EQ(GetPhoneCurModem(), 1);
  EXPECT_EQ(SetPhoneCurMmodem(0), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Phone().ReadFile(kModemBridge)->bytes, "0\n") << "the value is written into the file";
  EXPECT_EQ(GetPhoneCurModem(), 0);
  EXPECT_EQ(SetPhoneCurMmodem(7), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Phone().ReadFile(kModemBridge)->bytes, "1\n");
  EXPECT_EQ(GetPhoneCurModem(), 1);
  EXPECT_EQ(ShellsContaining("not found"), 0u);
  for (const auto& c : Shells()) EXPECT_NE(c.rfind("1 >", 0), 0u) << "no program \"1\" is run: " << c;

  Phone().RemoveFile(kModemBridge);
  EXPECT_EQ(GetPhoneCurModem(), 1) << "an unreadable bridge";
  std::string why;
  ASSERT_TRUE(Phone().WriteFile(kModemBridge, " 2 bridges\n", 0644, 0, true, why));
  EXPECT_EQ(GetPhoneCurModem(), 2);
}

// Paths go to the phone whole, whatever they hold.
TEST_F(AdbServices, FilesWithBlanksAndQuotesArriveWhole) {
  const std::string phonePath = "/sdcard/My \"best\" it's; $(x) `y`.txt";
  std::string why;
  ASSERT_TRUE(Phone().WriteFile(phonePath, "content\n", 0644, 0, true, why));
  std::string pcPath = link_.Folder().File("copy \"of\" it's.txt");
  EXPECT_EQ(AdbPullFile(velmar::Utf8ToUtf16(phonePath).c_str(), velmar::Utf8ToUtf16(pcPath).c_str()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(velmar::test::ReadFile(pcPath), "content\n");

  EXPECT_EQ(AdbPullFile(u"/sdcard/none.txt", u"none.txt"), MEC_ERROR_ADB_REFUSED);
  EXPECT_FALSE(link_.Folder().Exists("none.txt"));
  EXPECT_EQ(AdbPullFile(nullptr, u"x"), MEC_ERROR_FAILURE);
  EXPECT_EQ(AdbPullFile(u"/sdcard/x", u""), MEC_ERROR_FAILURE);

  // A package file in a folder with blanks.
  link_.Folder().Write("my apps/com.example.mail.apk", std::string(3000, 'A'));
  EXPECT_EQ(AdbInstallServer(velmar::Utf8ToUtf16(link_.Folder().File("my apps/com.example.mail.apk")).c_str()),
            MEC_ERROR_SUCCESS);
  bool installed = false;
  for (const auto& p : Phone().Packages()) installed |= p.name == "com.example.mail";
  EXPECT_TRUE(installed);
  EXPECT_EQ(AdbInstallServer(u"/no/such.apk"), MEC_ERROR_ADB_REFUSED);
  EXPECT_EQ(AdbUnInstallServer(u"com.example.mail"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(AdbUnInstallServer(u"com.example.mail"), MEC_ERROR_ADB_REFUSED) << "no longer installed";

  size_t shells = Shells().size();
  EXPECT_EQ(AdbUnInstallServer(u"com.example.notes; rm -r /sdcard"), MEC_ERROR_FAILURE);
  EXPECT_EQ(AdbUnInstallServer(u"com.example.notes\" \"x"), MEC_ERROR_FAILURE);
  EXPECT_EQ(AdbUnInstallServer(nullptr), MEC_ERROR_FAILURE);
  EXPECT_EQ(AdbInstallServer(nullptr), MEC_ERROR_FAILURE);
  EXPECT_EQ(Shells().size(), shells) << "nothing was sent";
}

TEST_F(AdbServices, ApplicationList) {
  std::vector<_APP_INFO_T> apps(1);
  ASSERT_TRUE(GetPhoneAppList(&apps, false));
  ASSERT_EQ(apps.size(), 60u) << "the fixture's packages";
  struct Want {
    const char16_t* name;
    const char16_t* codePath;
    const char16_t* version;
    int size;
    const char16_t* date;
    const char16_t* time;
    bool system;
  };
  const Want want[] = {
      {u"com.example.notes", u"/data/app/com.example.notes-1.apk", u"12", 24576, u"2012-05-06", u"12:34", false},
      {u"qev.com.duduzu", u"/data/app/qev.com.duduzu-1.apk", u"3", 102400, u"2012-05-06", u"12:34", false},
      {u"com.android.phone", u"/system/app/Phone.apk", u"10", 0, u"", u"", true},
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(apps[i].name, CString(want[i].name)) << i;
    EXPECT_EQ(apps[i].codePath, CString(want[i].codePath)) << i;
    EXPECT_EQ(apps[i].version, CString(want[i].version)) << i;
    EXPECT_EQ(apps[i].size, want[i].size) << i;
    EXPECT_EQ(apps[i].dateText, CString(want[i].date)) << i;
    EXPECT_EQ(apps[i].detailText, CString(want[i].time)) << i;
    EXPECT_TRUE(apps[i].localPath.IsEmpty());
    EXPECT_EQ(apps[i].isSystem, want[i].system) << i;
  }
  size_t installed = 0;
  for (const auto& app : apps) installed += app.isSystem ? 0 : 1;
  EXPECT_EQ(ShellsContaining("ls -l"), installed) << "details of each application, none of the system ones";

  ASSERT_TRUE(GetPhoneAppList(&apps, true));
  ASSERT_EQ(apps.size(), 60u);
  EXPECT_EQ(apps[1].size, 0);
  EXPECT_TRUE(apps[1].dateText.IsEmpty());
  EXPECT_EQ(ShellsContaining("ls -l"), installed) << "without details: no query";
  for (const auto& e : fs::directory_iterator(velmar::TempFolder()))
    EXPECT_EQ(e.path().filename().string().rfind("packages-", 0), std::string::npos) << "the scratch copy is gone";
  EXPECT_FALSE(link_.Folder().Exists("packages_info2.xml"));
}

// The package list is outside input.
TEST_F(AdbServices, PackageListsThatAreNotLists) {
  link_.Folder().Write("secret.txt", "secret");
  // More packages than a phone holds: each could cost a run of the adb client.
  std::string crowded = "<packages>";
  for (int i = 0; i <= 10000; ++i) crowded += "<package name=\"p" + std::to_string(i) + "\" system=\"true\"/>";
  crowded += "</packages>";
  struct Case {
    const char* note;
    std::string xml;  // empty: no list on the phone
    bool read;
    std::string firstName;
  };
  const Case cases[] = {
      {"breaks off", "<packages><package name=\"a\" codePath=\"/data/app/a.apk\"><sigs", false, ""},
      {"no root", "<?xml version=\"1.0\"?>", false, ""},
      {"no list", "", false, ""},
      {"entities stay as they are",
       "<!DOCTYPE p [<!ENTITY x SYSTEM \"file://" + link_.Folder().File("secret.txt") +
           "\"><!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
           "<packages><package name=\"&x;&b;\" system=\"true\"/></packages>",
       true, "&x;&b;"},
      {"flags are text", "<packages><package name=\"f3\" flags=\"3\" codePath=\"/none\"/></packages>", true, "f3"},
      {"10,001 packages", crowded, false, ""},
  };
  for (const Case& c : cases) {
    if (c.xml.empty()) Phone().RemoveFile("/data/system/packages.xml");
    else {
      std::string why;
      ASSERT_TRUE(Phone().WriteFile("/data/system/packages.xml", c.xml, 0644, 0, true, why));
    }
    std::vector<_APP_INFO_T> apps(2);
    EXPECT_EQ(GetPhoneAppList(&apps, false), c.read) << c.note;
    if (c.read) {
      ASSERT_EQ(apps.size(), 1u) << c.note;
      EXPECT_EQ(velmar::Utf16ToUtf8(apps[0].name.str()), c.firstName) << c.note;
    } else {
      EXPECT_EQ(apps.size(), 2u) << "a list that was not read is left alone: " << c.note;
    }
    for (const auto& e : fs::directory_iterator(velmar::TempFolder()))
      EXPECT_EQ(e.path().filename().string().rfind("packages-", 0), std::string::npos) << c.note;
  }
  std::vector<_APP_INFO_T> apps;
  std::string why;
  ASSERT_TRUE(Phone().WriteFile("/data/system/packages.xml",
                                "<packages><package name=\"f3\" flags=\"3\" codePath=\"/none\"/></packages>", 0644, 0,
                                true, why));
  ASSERT_TRUE(GetPhoneAppList(&apps, false));
  EXPECT_FALSE(apps[0].isSystem) << "flags 3 is not the text 1";
  EXPECT_EQ(apps[0].size, 0) << "a query that failed leaves the details empty";
  EXPECT_FALSE(GetPhoneAppList(nullptr, false));
}

// The caller says how many records its buffer holds; the phone's answer
// never writes past them.
TEST_F(AdbServices, QueryRecordsKeepToTheCallersRoom) {
  std::string why;
  ASSERT_TRUE(Phone().WriteFile("/data/app/third name with blanks.apk", std::string(77, 'x'), 0644, 0, true, why));
  std::vector<char> buf(4 * 440, '\x5A');
  EXPECT_EQ(AdbQueryRecords(u"/data/app", buf.data(), 1), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(buf.data() + 120), "24576");
  EXPECT_EQ(std::string(buf.data() + 240), "com.example.notes-1.apk");
  EXPECT_EQ(buf[440], '\x5A') << "one record's room, one record written";

  std::fill(buf.begin(), buf.end(), '\x5A');
  EXPECT_EQ(AdbQueryRecords(u"/data/app", buf.data(), 4), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(buf.data() + 440 + 240), "qev.com.duduzu-1.apk");
  EXPECT_EQ(std::string(buf.data() + 880 + 120), "77");
  EXPECT_EQ(std::string(buf.data() + 880 + 240), "third name with blanks.apk");
  EXPECT_EQ(buf[3 * 440], '\x5A') << "three files, three records";

  EXPECT_EQ(AdbQueryRecords(u"/data/none", buf.data(), 4), MEC_ERROR_ADB_REFUSED);
  EXPECT_EQ(AdbQueryRecords(nullptr, buf.data(), 4), MEC_ERROR_FAILURE);
  EXPECT_EQ(AdbQueryRecords(u"/data/app", buf.data(), 0), MEC_ERROR_FAILURE);
}

// The socket link on a channel of its own, to a phone-side server reached
// directly.
TEST(SocketLink, NewChannelWithTheLink) {
  phonesim::PhoneSim sim(phonesim::Fixture("android.phone"));
  _SOCKET_PARA para{};
  para.uPort = static_cast<uint16_t>(sim.ListenTcp());
  ASSERT_EQ(StartSocketLink(&para, 3), MEC_ERROR_SUCCESS);
  _BK_CMD_T cmd = ModelQuery();
  auto reply = std::make_unique<_BK_RES_T>();
  ASSERT_EQ(SendCmdToBack(&cmd, reply.get(), kWaitMs, true), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->byData + 4)), "QA8_V100");

  para.uPort = static_cast<uint16_t>(velmar::test::FreeTcpPort());
  para.uConnectTimeoutMs = 300;
  EXPECT_EQ(StartSocketLink(&para, 2), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), 500, true), MEC_ERROR_COMM_FAILURE) << "the new channel is current";
  CloseComPort();
  SetGlableDevice(nullptr);
}
