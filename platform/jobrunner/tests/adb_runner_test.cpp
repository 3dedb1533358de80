// The adb runner: argument vectors, time-outs, settings, and the real adb
// client with a server of the test's own on a private port.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/jobrunner/AdbRequests.h"
#include "platform/jobrunner/AdbRunner.h"
#include "platform/jobrunner/CTMTxRxProcess.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using namespace jobrunner;

namespace {

// A program folder of the test's own with an App.Config.ini.
struct ProgramFolder : velmar::test::ProgramFolder {
  explicit ProgramFolder(const std::string& ini) { Write("App.Config.ini", ini); }
};

struct AdbReplies {
  std::mutex lock;
  std::condition_variable cv;
  std::vector<_BK_RES_T> got;
} g_adb;

void OnAdbReply(const _BK_RES_T* r) {
  std::lock_guard<std::mutex> g(g_adb.lock);
  g_adb.got.push_back(*r);
  g_adb.cv.notify_all();
}

}  // namespace

TEST(AdbRunner, ArgumentsReachTheProgramWhole) {
  ProcessResult r = RunProgram({"printf", "%s|", "a b", "c;d", "$(rm -rf x)", "'q'\"", ""}, 10000);
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "a b|c;d|$(rm -rf x)|'q'\"||");
}

TEST(AdbRunner, ExitCodeAndStandardErrorAreKept) {
  ProcessResult r = RunProgram({"ls", "/no/such/path/at/all"}, 10000);
  ASSERT_TRUE(r.started);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(r.err.empty());
}

TEST(AdbRunner, TimeOutKillsTheChild) {
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = RunProgram({"sleep", "30"}, 200);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(AdbRunner, CancelKillsTheChild) {
  std::atomic<bool> cancel{true};
  ProcessResult r = RunProgram({"sleep", "30"}, 60000, &cancel);
  EXPECT_TRUE(r.timedOut);
}

TEST(AdbRunner, MissingProgramIsNotStarted) {
  EXPECT_FALSE(RunProgram({"/no/such/adb"}, 1000).started);
  EXPECT_FALSE(RunProgram({}, 1000).started);
}

TEST(AdbRunner, SettingsComeFromTheProgramFolder) {
  {
    ProgramFolder pf("[ADB_SECTION]\nADB_PATH=/opt/adb/adb\nADB_SERVER_PORT=5099\n");
    AdbSettings s = ReadAdbSettings();
    EXPECT_EQ(s.path, "/opt/adb/adb");
    EXPECT_EQ(s.serverPort, 5099);
  }
  {
    ProgramFolder pf("[ADB_SECTION]\nADB_SERVER_PORT=99999\n");
    AdbSettings s = ReadAdbSettings();
    EXPECT_EQ(s.path, "adb");
    EXPECT_EQ(s.serverPort, 5037) << "a port out of range falls back to adb's own";
  }
}

TEST(AdbRunner, RealClientAnswers) {
  ProcessResult r = RunAdb({"adb", velmar::test::FreeTcpPort()}, {}, {"version"}, 30000);
  ASSERT_TRUE(r.started) << "the adb client is installed";
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Android Debug Bridge"), std::string::npos);
}

// Start a server on a port of our own, list its devices through the channel,
// and shut it down again.
TEST(AdbRunner, ChannelRunsRequestsAgainstARealServer) {
  int port = velmar::test::FreeTcpPort();
  ProgramFolder pf("[ADB_SECTION]\nADB_PATH=adb\nADB_SERVER_PORT=" + std::to_string(port) + "\n");
  struct KillServer {
    int port;
    ~KillServer() { RunAdb({"adb", port}, {}, {"kill-server"}, 30000); }
  } killer{port};

  CTMTxRxProcess channel;
  channel.registerBI_RES_PROC_CALLBACK(OnAdbReply);
  _BK_CMD_T cmd{};
  cmd.uKind = BK_KIND_ADB;
  cmd.byDest = BK_DEST_PHONE;
  cmd.byClass = BK_CLASS_COMMAND;
  cmd.uCmdId = ADB_START_SERVER;
  cmd.uToken = 1;
  ASSERT_EQ(channel.SendADBCmd(&cmd, u"emulator-5554"), JR_OK);
  cmd.uCmdId = ADB_LIST_DEVICES;
  cmd.uToken = 2;
  ASSERT_EQ(channel.SendADBCmd(&cmd, nullptr), JR_OK);

  std::unique_lock<std::mutex> g(g_adb.lock);
  ASSERT_TRUE(g_adb.cv.wait_for(g, std::chrono::seconds(60), [] { return g_adb.got.size() >= 2; }));
  EXPECT_EQ(g_adb.got[0].uToken, 1u);
  EXPECT_EQ(g_adb.got[0].byResult, 1);
  EXPECT_EQ(g_adb.got[1].uToken, 2u);
  EXPECT_EQ(g_adb.got[1].uCmdId, ADB_LIST_DEVICES);
  EXPECT_EQ(g_adb.got[1].byResult, 1);
  EXPECT_EQ(g_adb.got[1].uDataLen % kAdbDeviceEntrySize, 0u);
  g.unlock();

  _BK_CMD_T unknown = cmd;
  unknown.uCmdId = 200;
  EXPECT_EQ(channel.SendADBCmd(&unknown, nullptr), JR_ERR_BAD_COMMAND);
  _BK_CMD_T wrongKind = cmd;
  wrongKind.uKind = BK_KIND_DIAG;
  EXPECT_EQ(channel.SendADBCmd(&wrongKind, nullptr), JR_ERR_BAD_COMMAND);
}
