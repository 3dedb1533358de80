// The simulated phone on the adb transport, reached by the real adb client
// through a server of the test's own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "device/protocol/Commands.h"
#include "platform/jobrunner/BkRecords.h"
#include "tools/phonesim/AdbTestServer.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using namespace phonesim;

namespace {

// Each test runs a private adb server and a simulated phone joined over loopback, then checks both
// what the adb client prints and what the phone's own state recorded. SetUp has to make the phone
// listen before the server connects, because the port it gets is also the tail of the serial that
// later commands name. File tests compare bytes at both ends of a transfer, while the forwarding
// test bypasses the client and speaks the phone's frame protocol on a raw socket. That socket's
// traffic still passes through the adb server, so it depends on the same connection.
class AdbDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    port_ = sim_.ListenAdb();
    ASSERT_GT(port_, 0);
    std::string why;
    ASSERT_TRUE(server_.Connect(port_, &why)) << why;
    serial_ = "127.0.0.1:" + std::to_string(port_);
  }
  // The adb server goes first, so it is no longer attached when the phone stops.
  void TearDown() override {
    server_.Kill();
    sim_.Stop();
  }
  // The serial goes in front of the command, as adb expects its global options there; it picks
  // this phone even when the server knows several.
  jobrunner::ProcessResult Adb(std::vector<std::string> args) {
    args.insert(args.begin(), {"-s", serial_});
    return server_.Run(args);
  }

  AdbTestServer server_;
  PhoneSim sim_{Fixture("android.phone")};
  int port_ = 0;
  std::string serial_;
  velmar::test::TempDir dir_;
};

}  // namespace

TEST_F(AdbDeviceTest, ListedWithItsBannerAndAnswersTheShell) {
  jobrunner::ProcessResult r = server_.Run({"devices", "-l"});
  // The blank after the serial ends the port number: without it, port 4321 would also match a line
  // for port 43210.
  EXPECT_NE(r.out.find(serial_ + " "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("model:QA8_CN1"), std::string::npos) << r.out;
  EXPECT_EQ(Adb({"shell", "getprop", "ro.build.version.sdk"}).out, "10\n");
  // The exit status travels inside the output as "rc:0", so this check does not rest on adb's own
  // exit code.
  EXPECT_EQ(Adb({"shell", "cat /data/oma/did; echo \"rc:$?\""}).out, "864211030455551\nrc:0\n");
  EXPECT_EQ(sim_.Adb().ShellCommands().back(), "cat /data/oma/did; echo \"rc:$?\"");
}

// Files through the sync service, both ways, byte for byte; large enough to
// take several messages and several sync chunks.
TEST_F(AdbDeviceTest, PushAndPullAreByteForByte) {
  // 307200 bytes at no more than 65536 per sync chunk need at least five chunks. The fixed seed
  // gives the same bytes on every run.
  std::string bytes(300 * 1024, '\0');
  std::mt19937 rng(7);
  for (char& c : bytes) c = static_cast<char>(rng());
  // The temporary stream closes at the end of this statement, so the file is complete before adb
  // reads it.
  std::ofstream(dir_.path() / "big.bin", std::ios::binary) << bytes;
  jobrunner::ProcessResult r = Adb({"push", (dir_.path() / "big.bin").string(), "/sdcard/new folder/big.bin"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ASSERT_TRUE(sim_.Adb().State().ReadFile("/sdcard/new folder/big.bin"));
  EXPECT_EQ(sim_.Adb().State().ReadFile("/sdcard/new folder/big.bin")->bytes, bytes);

  r = Adb({"pull", "/sdcard/new folder/big.bin", (dir_.path() / "back.bin").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(velmar::test::ReadFile(dir_.path() / "back.bin"), bytes);

  r = Adb({"pull", "/data/system/packages.xml", (dir_.path() / "packages.xml").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(velmar::test::ReadFile(dir_.path() / "packages.xml"), velmar::test::ReadFile(velmar::test::SourceDir().string() + "/tools/phonesim/fixtures/packages.xml"));

  r = Adb({"pull", "/data/none", (dir_.path() / "none").string()});
  EXPECT_NE(r.exitCode, 0);
  // Both output streams are joined, so the check holds whichever one adb writes the message to.
  EXPECT_NE((r.out + r.err).find("does not exist"), std::string::npos) << r.out << r.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "none"));
}

namespace {

// Returns a connected socket that the caller must close, or -1.
int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  // Bounds each read to 10 s, so a silent peer fails a test instead of hanging it.
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Frames until `count` have come; fewer when the stream ends first.
std::vector<phoneproto::Frame> ReadFrames(int fd, size_t count) {
  // One decoder spans all the reads, so a frame split between two of them is still put together.
  // End of stream, an error and a time-out all just end the loop, and one read may bring more than
  // `count` frames.
  phoneproto::StreamDecoder dec;
  std::vector<phoneproto::Frame> got;
  uint8_t buf[4096];
  while (got.size() < count) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0 || !dec.Feed(buf, static_cast<size_t>(n), got)) break;
  }
  return got;
}

}  // namespace

// The server behind the forwarded port listens only between the broadcasts
// that start and stop it.
TEST_F(AdbDeviceTest, ForwardedPortReachesThePhoneSideServerWhileItRuns) {
  // A forward on a port of the test's own; the phone side is always 14913.
  int local = 0;
  {
    // Port 0 lets adb choose a free local port, which it prints and stoi reads.
    jobrunner::ProcessResult r = Adb({"forward", "tcp:0", "tcp:14913"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    local = std::stoi(r.out);
  }
  ASSERT_GT(local, 0);

  int fd = ConnectLoopback(local);
  ASSERT_GE(fd, 0) << "the adb server takes the connection";
  EXPECT_TRUE(ReadFrames(fd, 1).empty()) << "and closes it: nothing listens on the phone yet";
  close(fd);
  EXPECT_FALSE(sim_.Adb().State().Server().Running());

  EXPECT_NE(Adb({"shell", std::string("am broadcast -a ") + kStartServerAction}).out.find("result=0"),
            std::string::npos);
  ASSERT_TRUE(sim_.Adb().State().Server().Running());

  // The server greets the stream, then answers the model query.
  fd = ConnectLoopback(local);
  ASSERT_GE(fd, 0);
  phoneproto::Frame f;
  // The reply must carry this token, which ties it to the query; the greeting arrives ahead of it.
  f.token = 42;
  f.header.kind = BK_KIND_DIAG;
  f.header.dest = BK_DEST_PHONE;
  f.header.cls = BK_CLASS_COMMAND;
  f.header.id = BK_CMD_MODEL_QUERY;
  f.payload.assign(4, 0);
  std::vector<uint8_t> wire = phoneproto::EncodeFrame(f);
  ASSERT_EQ(write(fd, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
  std::vector<phoneproto::Frame> got = ReadFrames(fd, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(phoneproto::IsServerHello(got[0]));
  EXPECT_EQ(got[1].token, 42u);
  EXPECT_EQ(got[1].header.result, 1);
  // The model text starts after four leading bytes and runs to its zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[1].payload.data() + 4)), "QA8_V100");

  // Stopping the server ends the stream it serves.
  Adb({"shell", std::string("am broadcast -a ") + kStopServerAction});
  EXPECT_FALSE(sim_.Adb().State().Server().Running());
  EXPECT_TRUE(ReadFrames(fd, 1).empty());
  close(fd);
  // Both connections count as opened, the one made before the server ran included; only the second
  // was served.
  EXPECT_EQ(sim_.Adb().State().Server().StreamsOpened(), 2u);
  EXPECT_EQ(sim_.Adb().State().Server().StreamsServed(), 1u);

  // A broadcast the phone reports as not done starts nothing.
  sim_.Adb().State().SetBroadcastResult(1);
  Adb({"shell", std::string("am broadcast -a ") + kStartServerAction});
  EXPECT_FALSE(sim_.Adb().State().Server().Running());
}

TEST_F(AdbDeviceTest, PhoneThatNeverAnswersStaysOffline) {
  PhoneSim silent(Fixture("android.phone"));
  // Set before listening, so that even the first connection goes unanswered.
  silent.Adb().SetSilent(true);
  int port = silent.ListenAdb();
  server_.ConnectWithoutWaiting(port);
  EXPECT_EQ(server_.StateOf("127.0.0.1:" + std::to_string(port)), "offline");
  // The silent phone must not disturb the fixture's phone on the same server.
  EXPECT_EQ(server_.StateOf(serial_), "device");
}
