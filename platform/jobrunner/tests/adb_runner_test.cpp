// The adb runner: argument vectors, time-outs, settings, and every adb
// request through the real adb client, a server of the test's own and the
// simulated phone.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/jobrunner/AdbRequests.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRunner.h"
#include "platform/jobrunner/CTMTxRxProcess.h"
#include "tools/phonesim/AdbTestServer.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using namespace jobrunner;

namespace {

// A program folder of the test's own with an App.Config.ini.
struct ProgramFolder : velmar::test::ProgramFolder {
  // Writes the ini while the object is built, so a test must create the folder before it starts
  // anything that reads the settings. Without an argument the file exists but is empty.
  explicit ProgramFolder(const std::string& ini = {}) { Write("App.Config.ini", ini); }
};

// The reply callback is a plain function with no context argument, so the callback and Request()
// meet in this one global. The lock guards got, and cv wakes the waiting request.
struct AdbReplies {
  std::mutex lock;
  std::condition_variable cv;
  std::vector<_BK_RES_T> got;
} g_adb;

// Copies the whole record while the lock is held, so nothing here depends on the pointer once the
// callback has returned.
void OnAdbReply(const _BK_RES_T* r) {
  std::lock_guard<std::mutex> g(g_adb.lock);
  g_adb.got.push_back(*r);
  g_adb.cv.notify_all();
}

// Sends one adb request through the channel and waits for its reply.
_BK_RES_T Request(CTMTxRxProcess& channel, const std::u16string& serial, uint16_t sub, const std::u16string& text = {},
                  uint8_t arg = 0) {
  // Counts on through the whole test process: the first request carries 101, the next 102. A late
  // reply to an earlier request can therefore never pass for the answer to this one.
  static uint64_t token = 100;
  _BK_CMD_T cmd{};
  cmd.uKind = BK_KIND_ADB;
  cmd.byDest = BK_DEST_PHONE;
  cmd.byClass = BK_CLASS_COMMAND;
  cmd.uCmdId = sub;
  cmd.byArg = arg;
  cmd.uToken = ++token;
  // The text travels as UTF-16 with the low byte first: 'A' (0x0041) becomes 41 00. It must fit in
  // byData; the rest of the payload stays zero from the initialisation above.
  for (size_t i = 0; i < text.size(); ++i) {
    cmd.byData[2 * i] = static_cast<uint8_t>(text[i]);
    cmd.byData[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  // The length is in bytes, not characters: "tcp:0 tcp:14913" has 15 characters and is sent as 30
  // bytes.
  cmd.uDataLen = static_cast<uint16_t>(text.size() * 2);
  // Registered before the send, so that even a very quick reply finds its receiver.
  channel.registerBI_RES_PROC_CALLBACK(OnAdbReply);
  _BK_RES_T none{};
  // An empty serial goes as a null pointer, for requests that concern no particular phone. The
  // check is an EXPECT because gtest's ASSERT macros need a function that returns void.
  EXPECT_EQ(channel.SendADBCmd(&cmd, serial.empty() ? nullptr : serial.c_str()), JR_OK);
  std::unique_lock<std::mutex> g(g_adb.lock);
  // Looks only at the newest reply and compares its token, which works because the tests send one
  // request at a time and wait for it.
  if (!g_adb.cv.wait_for(g, std::chrono::seconds(60), [&] {
        return !g_adb.got.empty() && g_adb.got.back().uToken == cmd.uToken;
      })) {
    ADD_FAILURE() << "no reply to sub-command " << sub;
    return none;
  }
  _BK_RES_T r = g_adb.got.back();
  // Empties the list for the next request, along with whatever older replies had gathered in it.
  g_adb.got.clear();
  EXPECT_EQ(r.uCmdId, sub);
  return r;
}

// Reads a fixed-width or counted UTF-16 field and stops at the first zero character or at the end
// of the field, whichever comes first. An odd last byte is ignored. The bytes 41 00 42 00 00 00
// give "AB".
std::string WideText(const uint8_t* p, size_t bytes) {
  std::u16string w;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    char16_t c = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
    if (!c) break;
    w.push_back(c);
  }
  return velmar::Utf16ToUtf8(w);
}

std::string ReplyText(const _BK_RES_T& r) { return WideText(r.byData, r.uDataLen); }

// The real client, a server of the test's own, the simulated phone connected
// to it, and the program folder's settings naming that server.
class AdbRequests : public ::testing::Test {
 protected:
  // The order matters: the server must run and the phone must listen before the one can connect to
  // the other. The address and port used for the connection are also the serial under which adb
  // lists a phone reached over the network.
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    int port = sim_.ListenAdb();
    ASSERT_GT(port, 0);
    std::string why;
    ASSERT_TRUE(server_.Connect(port, &why)) << why;
    serial_ = velmar::Utf8ToUtf16("127.0.0.1:" + std::to_string(port));
  }
  _BK_RES_T Ask(uint16_t sub, const std::string& text = {}, uint8_t arg = 0) {
    return Request(channel_, serial_, sub, velmar::Utf8ToUtf16(text), arg);
  }
  phonesim::PhoneState& Phone() { return sim_.Adb().State(); }

  // Members are built in this order and destroyed in reverse. folder_ needs server_ for the
  // settings it writes, and the channel goes first at the end, while the phone and the server it
  // talks to still exist.
  phonesim::AdbTestServer server_;
  ProgramFolder folder_{server_.ConfigSection()};
  phonesim::PhoneSim sim_{phonesim::Fixture("android.phone")};
  CTMTxRxProcess channel_;
  std::u16string serial_;
};

}  // namespace

// No shell may come between the caller and the program: "$(rm -rf x)" has to arrive as plain text.
// printf repeats its format for each argument, so five arguments give five bars, and the empty
// last one shows as the second of the two closing bars.
TEST(AdbRunner, ArgumentsReachTheProgramWhole) {
  ProcessResult r = RunProgram({"printf", "%s|", "a b", "c;d", "$(rm -rf x)", "'q'\"", ""}, 10000);
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "a b|c;d|$(rm -rf x)|'q'\"||");
}

// Only "not zero" is asked of the exit code, since the exact number is up to the ls in use.
TEST(AdbRunner, ExitCodeAndStandardErrorAreKept) {
  ProcessResult r = RunProgram({"ls", "/no/such/path/at/all"}, 10000);
  ASSERT_TRUE(r.started);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(r.err.empty());
}

// The child would sleep for 30 seconds and the limit is 200 ms. The bound of 20 seconds leaves a
// slow machine plenty of room and still proves that the child was not simply waited for.
TEST(AdbRunner, TimeOutKillsTheChild) {
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = RunProgram({"sleep", "30"}, 200);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// The flag is set before the program starts, and the limit of 60 seconds is longer than the
// 30-second sleep. So timedOut can only come from the flag: were it ignored, the child would end
// by itself before the limit. A cancel has no field of its own and is reported as a time-out.
TEST(AdbRunner, CancelKillsTheChild) {
  std::atomic<bool> cancel{true};
  ProcessResult r = RunProgram({"sleep", "30"}, 60000, &cancel);
  EXPECT_TRUE(r.timedOut);
}

// started separates a program that could not be run from one that ran and failed. An empty
// argument vector names no program and counts as not started too.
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
    // 99999 lies above 65535, the highest TCP port. This ini also has no ADB_PATH, so the path
    // falls back to plain "adb", to be looked up as a command.
    ProgramFolder pf("[ADB_SECTION]\nADB_SERVER_PORT=99999\n");
    AdbSettings s = ReadAdbSettings();
    EXPECT_EQ(s.path, "adb");
    EXPECT_EQ(s.serverPort, 5037) << "a port out of range falls back to adb's own";
  }
}

// The client answers "version" by itself, without a server, so this checks only that the real adb
// can be run and its output collected.
TEST(AdbRunner, RealClientAnswers) {
  ProcessResult r = RunAdb({"adb", velmar::test::FreeTcpPort()}, {}, {"version"}, 30000);
  ASSERT_TRUE(r.started) << "the adb client is installed";
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Android Debug Bridge"), std::string::npos);
}

// The device list asks a server that is not running without starting one;
// starting it is a request of its own.
TEST(AdbRunner, ListingNeverStartsTheServer) {
  // Deliberately not started here: only its settings are used at first, and the start goes through
  // the channel as a request. A list that fails has result 0, while a working server with no phone
  // gives result 1 and no data, so a caller can tell the two apart.
  phonesim::AdbTestServer server;
  ProgramFolder folder(server.ConfigSection());
  CTMTxRxProcess channel;
  EXPECT_EQ(Request(channel, {}, ADB_LIST_DEVICES).byResult, 0);
  EXPECT_EQ(Request(channel, {}, ADB_START_SERVER).byResult, 1);
  _BK_RES_T list = Request(channel, {}, ADB_LIST_DEVICES);
  EXPECT_EQ(list.byResult, 1);
  EXPECT_EQ(list.uDataLen, 0u) << "no phone";

  // These two are refused by SendADBCmd itself, so no reply would ever come and Request() would
  // wait in vain. The first has a sub-command that does not exist, the second a valid one under
  // the wrong kind.
  _BK_CMD_T cmd{};
  cmd.uKind = BK_KIND_ADB;
  cmd.uCmdId = 200;
  EXPECT_EQ(channel.SendADBCmd(&cmd, nullptr), JR_ERR_BAD_COMMAND);
  cmd.uCmdId = ADB_LIST_DEVICES;
  cmd.uKind = BK_KIND_DIAG;
  EXPECT_EQ(channel.SendADBCmd(&cmd, nullptr), JR_ERR_BAD_COMMAND);
}

TEST_F(AdbRequests, ListPropertyFileBroadcast) {
  _BK_RES_T list = Ask(ADB_LIST_DEVICES);
  ASSERT_EQ(list.byResult, 1);
  // One phone makes one entry: a serial field of kAdbSerialChars characters, then the state field.
  // Both are UTF-16, so every offset and width in bytes is twice the number of characters.
  ASSERT_EQ(list.uDataLen, kAdbDeviceEntrySize);
  EXPECT_EQ(WideText(list.byData, 2 * kAdbSerialChars), velmar::Utf16ToUtf8(serial_));
  EXPECT_EQ(WideText(list.byData + 2 * kAdbSerialChars, 2 * kAdbStateChars), "device");

  _BK_RES_T prop = Ask(ADB_READ_PROPERTY, "ro.product.model", 2);
  EXPECT_EQ(prop.byResult, 1);
  EXPECT_EQ(ReplyText(prop), "QA8_CN1");
  // The line end goes, however many CRs come before the LF; nothing else.
  Phone().SetProperty("ro.product.model", "ABC_X1 \r\r");
  EXPECT_EQ(ReplyText(Ask(ADB_READ_PROPERTY, "ro.product.model", 2)), "ABC_X1 ");
  // getprop prints an empty line for a property that is not set, so the request succeeds with
  // empty text. A name with a semicolon is another matter: it fails with result 0.
  EXPECT_EQ(Ask(ADB_READ_PROPERTY, "no.such.property", 9).byResult, 1) << "an unset property reads empty";
  EXPECT_EQ(Ask(ADB_READ_PROPERTY, "ro.x;reboot").byResult, 0) << "no property has such a name";

  _BK_RES_T file = Ask(ADB_READ_FILE, "/data/oma/did");
  EXPECT_EQ(file.byResult, 1);
  EXPECT_EQ(ReplyText(file), "864211030455551\n");
  EXPECT_EQ(Ask(ADB_READ_FILE, "/data/oma/none").byResult, 0) << "the shell's status, not the client's";
  EXPECT_EQ(Ask(ADB_READ_FILE, "data/oma/did").byResult, 0) << "phone paths are absolute";

  _BK_RES_T b = Ask(ADB_BROADCAST, "broadcast -a android.intent.action.START_PCSUITE_SERVER");
  EXPECT_EQ(b.byResult, 1);
  // byResult says whether the request worked; the four data bytes carry the result of the
  // broadcast itself. They read 0 here and 1 after SetBroadcastResult(1).
  ASSERT_EQ(b.uDataLen, 4u);
  EXPECT_EQ(b.byData[0], 0);
  Phone().SetBroadcastResult(1);
  b = Ask(ADB_BROADCAST, "broadcast -a android.intent.action.STOP_PCSUITE_SERVER");
  EXPECT_EQ(b.byData[0], 1);
  EXPECT_EQ(Phone().Broadcasts(), (std::vector<std::string>{"android.intent.action.START_PCSUITE_SERVER",
                                                            "android.intent.action.STOP_PCSUITE_SERVER"}));
  EXPECT_EQ(Ask(ADB_BROADCAST, "start -n com.example/.Main").byResult, 0) << "only broadcasts";
}

// What comes from the payload reaches the phone's shell as one word each.
TEST_F(AdbRequests, PayloadTextNeverBecomesACommand) {
  // The count so far is the base for the checks below, so they don't depend on what the phone was
  // asked earlier. Of the three requests that follow, only the first two add a shell command.
  size_t before = sim_.Adb().ShellCommands().size();
  EXPECT_EQ(Ask(ADB_READ_FILE, "/data/oma/did'; echo hacked > /data/owned; '").byResult, 0);
  EXPECT_EQ(Ask(ADB_BROADCAST, "broadcast -a x;echo hacked>/data/owned").byResult, 1);
  EXPECT_EQ(Ask(ADB_WRITE_FILE, "1'; echo x > '/data/owned > /sys/devices/platform/android_usb/modem_bridge").byResult,
            0);
  EXPECT_FALSE(Phone().ReadFile("/data/owned"));
  auto shells = sim_.Adb().ShellCommands();
  ASSERT_EQ(shells.size(), before + 2) << "the write was refused before the phone saw it";
  // Inside single quotes a quote is written as '\'': close, an escaped quote, open again. The
  // expected text is 52 characters long and ends within the escape of the payload's last quote;
  // the rest of the command is not compared.
  EXPECT_EQ(shells[before].substr(0, 52), "cat '/data/oma/did'\\''; echo hacked > /data/owned; '");
  // The payload is split at spaces and every word is quoted on its own. "x;echo" thus reaches am
  // as the action's name, which is why this request succeeds without running an echo.
  EXPECT_EQ(shells[before + 1], "am 'broadcast' '-a' 'x;echo' 'hacked>/data/owned'");
  EXPECT_EQ(Ask(ADB_UNINSTALL, "\"com.example.notes;reboot\"").byResult, 0);
  EXPECT_EQ(sim_.Adb().ShellCommands().size(), before + 2) << "a package name is checked first";
}

TEST_F(AdbRequests, WriteToAPhoneFile) {
  const char* bridge = "/sys/devices/platform/android_usb/modem_bridge";
  // The payload has the form "value > path". The phone's file ends up with the value and a line
  // end, as echo would write it. A missing folder or a payload without the target part gives
  // result 0.
  EXPECT_EQ(Ask(ADB_WRITE_FILE, std::string("0 > ") + bridge).byResult, 1);
  EXPECT_EQ(Phone().ReadFile(bridge)->bytes, "0\n");
  EXPECT_EQ(Ask(ADB_WRITE_FILE, "1 > /no/folder/file").byResult, 0);
  EXPECT_EQ(Ask(ADB_WRITE_FILE, "1 without a target").byResult, 0);
}

TEST_F(AdbRequests, QueryRecordsListTheApk) {
  _BK_RES_T r = Ask(ADB_QUERY_RECORDS, "/data/app/qev.com.duduzu-1.apk");
  ASSERT_EQ(r.byResult, 1);
  ASSERT_EQ(r.uDataLen, kAdbRecordSize);
  std::vector<std::string> fields;
  // The first six fields take 80 bytes each, which is 40 characters. The seventh, the name, starts
  // at 6 * 80 = 480 and is 400 bytes wide, so the last byte read is number 879.
  for (size_t f = 0; f < kAdbRecordFields; ++f) fields.push_back(WideText(r.byData + f * 80, f < 6 ? 80 : 400));
  EXPECT_EQ(fields, (std::vector<std::string>{"-rw-r--r--", "system", "system", "102400", "2012-05-06", "12:34",
                                              "qev.com.duduzu-1.apk"}));
  // Asked about a folder, the request returns one record for each entry, and the simulated phone
  // has two in this one.
  EXPECT_EQ(Ask(ADB_QUERY_RECORDS, "/data/app").uDataLen, 2 * kAdbRecordSize);
  EXPECT_EQ(Ask(ADB_QUERY_RECORDS, "/data/app/none.apk").byResult, 0);
}

// A pulled file arrives whole under its PC name, or not at all.
TEST_F(AdbRequests, PullArrivesByteForByteOrNotAtAll) {
  // Both the folder and the file have a space in their names, so the copy only works if the quotes
  // in the payload hold each path together.
  fs::path target = folder_.path() / "my photos" / "photo copy.jpg";
  fs::create_directories(target.parent_path());
  _BK_RES_T r = Ask(ADB_PULL, "\"/sdcard/DCIM/photo one.jpg\" \"" + target.string() + "\"");
  EXPECT_EQ(r.byResult, 1);
  EXPECT_EQ(velmar::test::ReadFile(target), Phone().ReadFile("/sdcard/DCIM/photo one.jpg")->bytes);

  // A relative PC path lies in the program folder.
  EXPECT_EQ(Ask(ADB_PULL, "\"/data/data/qev.com.duduzu/files/UpdateInfo.ini\" \"UpdateInfo.ini\"").byResult, 1);
  EXPECT_EQ(velmar::test::ReadFile(folder_.path() / "UpdateInfo.ini"), velmar::test::ReadFile(velmar::test::SourceDir().string() + "/tools/phonesim/fixtures/UpdateInfo.ini"));

  // The stream is a temporary that closes at the end of the statement, so "old" is on the disk
  // before adb is asked. A failed pull that had already opened or emptied the target would show in
  // the next check.
  std::ofstream(target, std::ios::binary) << "old";
  EXPECT_EQ(Ask(ADB_PULL, "\"/sdcard/none.jpg\" \"" + target.string() + "\"").byResult, 0);
  EXPECT_EQ(velmar::test::ReadFile(target), "old") << "a failed copy leaves the old file alone";
  // Only the old photo may be in the folder. A partial copy left under another name would make the
  // count 2.
  size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(target.parent_path())) ++files;
  EXPECT_EQ(files, 1u) << "and no partial file";
  EXPECT_EQ(Ask(ADB_PULL, "\"/sdcard/DCIM/photo one.jpg\"").byResult, 0) << "two paths";

  // A phone path that is a folder arrives as a folder: no file, and nothing
  // of it is left behind.
  fs::path data = folder_.path() / "data";
  fs::create_directories(data);
  EXPECT_EQ(Ask(ADB_PULL, "\"/sdcard/DCIM\" \"" + (data / "UpdateInfo.ini").string() + "\"").byResult, 0);
  // The iterator in the message is read only when the check fails, that is, when there is an entry
  // to name. gtest does not evaluate the streamed part of a check that passes.
  EXPECT_TRUE(fs::is_empty(data)) << fs::begin(fs::directory_iterator(data))->path();
}

TEST_F(AdbRequests, InstallAndUninstall) {
  fs::path apk = folder_.path() / "com.example.mail.apk";
  // The content is no real package, just 5000 equal bytes, so the simulated phone can only take
  // the package name from the file name, without its ".apk".
  std::ofstream(apk, std::ios::binary) << std::string(5000, 'A');
  EXPECT_EQ(Ask(ADB_INSTALL, "\"" + apk.string() + "\"").byResult, 1);
  bool listed = false;
  for (const auto& p : Phone().Packages()) listed |= p.name == "com.example.mail";
  EXPECT_TRUE(listed);
  EXPECT_EQ(Ask(ADB_INSTALL, "\"" + (folder_.path() / "none.apk").string() + "\"").byResult, 0);
  EXPECT_EQ(Ask(ADB_UNINSTALL, "\"com.example.mail\"").byResult, 1);
  EXPECT_EQ(Ask(ADB_UNINSTALL, "\"com.example.mail\"").byResult, 0) << "the phone's Failure line";

}

// A forward names the PC port that now forwards: the one asked for, or the
// free one adb took for port 0; a port another program holds is refused.
TEST_F(AdbRequests, ForwardReportsItsPort) {
  // Gives 0 for a reply of any other size, so a failed forward cannot be mistaken for a port.
  // memcpy reads the number because byData is a plain byte array.
  auto port = [](const _BK_RES_T& r) {
    uint32_t p = 0;
    if (r.uDataLen == kAdbForwardReplySize) std::memcpy(&p, r.byData, sizeof p);
    return p;
  };
  uint16_t free = static_cast<uint16_t>(velmar::test::FreeTcpPort());
  _BK_RES_T asked = Ask(ADB_FORWARD, "tcp:" + std::to_string(free) + " tcp:14913");
  EXPECT_EQ(asked.byResult, 1);
  EXPECT_EQ(port(asked), free);
  // The first forward still stands, so adb has to pick a port different from the one already
  // taken. Two PC ports may lead to the same phone port.
  _BK_RES_T picked = Ask(ADB_FORWARD, "tcp:0 tcp:14913");
  ASSERT_EQ(picked.byResult, 1);
  EXPECT_NE(port(picked), 0u);
  EXPECT_NE(port(picked), free);
  // Asks adb directly, to check the reported ports against a second source and not just against
  // the reply.
  std::string list = server_.Run({"forward", "--list"}).out;
  for (uint32_t p : {uint32_t{free}, port(picked)})
    EXPECT_NE(list.find("tcp:" + std::to_string(p) + " tcp:14913"), std::string::npos) << list;

  // This process keeps the port open for itself, so adb cannot listen on it.
  velmar::test::HeldTcpPort held;
  ASSERT_GT(held.Port(), 0);
  EXPECT_EQ(Ask(ADB_FORWARD, "tcp:" + std::to_string(held.Port()) + " tcp:14913").byResult, 0);

  // Three refusals: a phone side that is not a TCP port, a missing phone side, and port 0 on the
  // phone.
  EXPECT_EQ(Ask(ADB_FORWARD, "tcp:1 localabstract:x").byResult, 0);
  EXPECT_EQ(Ask(ADB_FORWARD, "tcp:14913").byResult, 0);
  EXPECT_EQ(Ask(ADB_FORWARD, "tcp:0 tcp:0").byResult, 0) << "the phone's port is never picked";

  // The list names the PC ports forwarding to one port of this phone, and
  // no forward to another of its ports; a removed one is gone from it.
  auto listed = [&](const std::string& phonePort) {
    _BK_RES_T r = Ask(ADB_FORWARD, "--list tcp:" + phonePort);
    std::set<uint32_t> ports;
    for (size_t at = 0; r.byResult == 1 && at + sizeof(uint32_t) <= r.uDataLen; at += sizeof(uint32_t)) {
      uint32_t p = 0;
      std::memcpy(&p, r.byData + at, sizeof p);
      ports.insert(p);
    }
    return ports;
  };
  // A forward to a second phone port, so that the lists below show whether they are filtered by
  // port.
  _BK_RES_T other = Ask(ADB_FORWARD, "tcp:0 tcp:14914");
  ASSERT_EQ(other.byResult, 1);
  EXPECT_EQ(listed("14913"), (std::set<uint32_t>{free, port(picked)}));
  EXPECT_EQ(listed("14914"), std::set<uint32_t>{port(other)});
  EXPECT_EQ(Ask(ADB_FORWARD, "--remove tcp:" + std::to_string(free)).byResult, 1);
  EXPECT_EQ(listed("14913"), std::set<uint32_t>{port(picked)});
  EXPECT_EQ(Ask(ADB_FORWARD, "--list tcp:x").byResult, 0);
}

// A serial longer than 39 characters (as wireless debugging gives) is listed
// and used whole.
TEST(AdbSerials, LongSerialStaysWhole) {
  phonesim::AdbTestServer server;
  ProgramFolder folder(server.ConfigSection());
  phonesim::PhoneSim sim(phonesim::Fixture("android.phone"));
  ASSERT_TRUE(server.Start());
  int port = sim.ListenAdb();
  std::string host = phonesim::AdbTestServer::LongLoopbackHost(52), why;
  ASSERT_TRUE(server.Connect(port, &why, host)) << why;
  std::string serial = host + ":" + std::to_string(port);
  ASSERT_GT(serial.size(), 39u);
  // One too long for its field is left out rather than cut.
  phonesim::PhoneSim other(phonesim::Fixture("android.phone"));
  ASSERT_TRUE(server.Connect(other.ListenAdb(), &why, phonesim::AdbTestServer::LongLoopbackHost(kAdbSerialChars)))
      << why;
  CTMTxRxProcess channel;
  _BK_RES_T list = Request(channel, {}, ADB_LIST_DEVICES);
  // adb knows two phones by now, but the reply has the size of one entry. The serial that does not
  // fit must neither appear in part nor disturb the entry beside it.
  ASSERT_EQ(list.uDataLen, kAdbDeviceEntrySize) << "one entry";
  EXPECT_EQ(WideText(list.byData, 2 * kAdbSerialChars), serial);
  // adb finds a phone by its exact serial, so an answer here shows that the long one was passed on
  // without a cut.
  EXPECT_EQ(ReplyText(Request(channel, velmar::Utf8ToUtf16(serial), ADB_READ_PROPERTY, u"ro.product.model")),
            "QA8_CN1");
}

// The cases cover what differs between phones: a CR at the end, a folder without a size (its field
// stays empty and the date does not move up), a link count that is dropped, and a name whose
// double space must survive. Lines without the leading permissions give no entry.
TEST(AdbListing, LinesOfThePhonesLs) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;  // empty: no entry
  };
  const Case cases[] = {
      {"-rw-r--r-- system   system     102400 2012-05-06 12:34 qev.com.duduzu-1.apk\r",
       {"-rw-r--r--", "system", "system", "102400", "2012-05-06", "12:34", "qev.com.duduzu-1.apk"}},
      {"drwxrwx--x system   system            2012-05-06 12:34 app",
       {"drwxrwx--x", "system", "system", "", "2012-05-06", "12:34", "app"}},
      {"-rw-r--r--. 1 system system 24576 2019-11-30 08:05 /data/app/x/base.apk",
       {"-rw-r--r--.", "system", "system", "24576", "2019-11-30", "08:05", "/data/app/x/base.apk"}},
      {"-rw-rw---- root     sdcard_rw    17 2012-05-06 12:34 photo  one.jpg",
       {"-rw-rw----", "root", "sdcard_rw", "17", "2012-05-06", "12:34", "photo  one.jpg"}},
      {"total 24", {}},
      {"/data/app/none.apk: No such file or directory", {}},
      {"2012-05-06 12:34 x", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> fields;
    // A case without fields expects the line to be refused. What the parser leaves in fields is
    // then not looked at.
    EXPECT_EQ(ParseListingLine(c.line, fields), !c.fields.empty()) << c.line;
    if (!c.fields.empty()) {
      EXPECT_EQ(fields, c.fields) << c.line;
    }
  }
  EXPECT_EQ(QuoteForPhoneShell("it's"), "'it'\\''s'");
}
