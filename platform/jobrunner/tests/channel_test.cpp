// The command channel against the simulator, over a real TCP socket and a
// real pseudo-terminal.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/testsupport/TestSupport.h"
#include "platform/jobrunner/CTMTxRxProcess.h"
// The simulated phone, with the command numbers it answers and sends.
#include "tools/phonesim/PhoneSim.h"

namespace {

// The longest wait for something that should happen. A passing test goes on as soon as it does, so
// the generous limit costs time only on a failure.
constexpr int kWaitMs = 10000;

// The response function is a plain function: replies land in one queue.
struct Received {
  std::mutex lock;
  std::condition_variable cv;
  std::deque<_BK_RES_T> replies;
  std::thread::id lastThread;
  // Not owned, and null for most tests. SetUp clears it because g_rx outlives each test's channel.
  CTMTxRxProcess* stopOnClose = nullptr;  // stops its own link from inside the callback
};
Received g_rx;

// Works in three steps: read the stop request under the lock, stop the links without it, then
// queue the reply. Since the queueing comes last, a test that has received the link-closed notice
// knows that the stop is already done. Stopping outside the lock keeps it from blocking the
// waiting test.
void OnResponse(const _BK_RES_T* r) {
  CTMTxRxProcess* stop = nullptr;
  {
    std::lock_guard<std::mutex> g(g_rx.lock);
    if (r->uCmdId == BK_NOTICE_LINK_CLOSED) stop = g_rx.stopOnClose;
  }
  if (stop) {
    // Both kinds of link are stopped, as the notice is handled the same way whether the socket or
    // the serial port broke.
    stop->StopComm();
    stop->StopSocketComm();
  }
  std::lock_guard<std::mutex> g(g_rx.lock);
  g_rx.replies.push_back(*r);
  g_rx.lastThread = std::this_thread::get_id();
  g_rx.cv.notify_all();
}

// Takes the oldest reply, so tests see them in the order of arrival. On a time-out it returns
// false and leaves out as it was.
bool NextReply(_BK_RES_T& out, int ms = kWaitMs) {
  std::unique_lock<std::mutex> g(g_rx.lock);
  if (!g_rx.cv.wait_for(g, std::chrono::milliseconds(ms), [] { return !g_rx.replies.empty(); })) return false;
  out = g_rx.replies.front();
  g_rx.replies.pop_front();
  return true;
}

phonesim::PhoneModel LoadFixture() {
  phonesim::PhoneModel m;
  std::string err;
  EXPECT_TRUE(phonesim::LoadPhoneModel(velmar::test::SourceDir().string() + "/tools/phonesim/fixtures/diag_t62.phone", m, err)) << err;
  return m;
}

// The payload is four zero bytes. The token comes back in the reply and is how a test matches the
// two.
_BK_CMD_T ModelQuery(uint64_t token) {
  _BK_CMD_T c{};
  c.uKind = BK_KIND_DIAG;
  c.byDest = BK_DEST_PHONE;
  c.byClass = BK_CLASS_COMMAND;
  c.uCmdId = BK_CMD_MODEL_QUERY;
  c.uDataLen = 4;
  c.uToken = token;
  return c;
}

// form selects the shape of the line: in the cases below, 276 with form 1 goes out as "AT+CIMI"
// and 769 with form 3 as "AT+CPIN?". The payload is empty unless the caller fills it.
_BK_CMD_T AtCommand(uint16_t id, uint8_t form, uint64_t token) {
  _BK_CMD_T c{};
  c.uKind = BK_KIND_AT;
  c.byDest = BK_DEST_PHONE;
  c.byClass = BK_CLASS_COMMAND;
  c.uCmdId = id;
  c.byArg = form;
  c.uToken = token;
  return c;
}

// Reads from the given offset to the first zero byte and does not look at uDataLen, so the text in
// the payload has to be followed by a zero.
std::string PayloadText(const _BK_RES_T& r, size_t from) {
  return std::string(reinterpret_cast<const char*>(r.byData + from));
}

class Channel : public ::testing::Test {
 protected:
  // The queue is global, so a reply left over from the test before has to go before this one
  // starts.
  void SetUp() override {
    std::lock_guard<std::mutex> g(g_rx.lock);
    g_rx.replies.clear();
    g_rx.stopOnClose = nullptr;
  }
  // The channel goes first. With the order turned round, the phone's stop would look like a lost
  // link and could still bring a notice.
  void TearDown() override {
    channel.reset();
    sim.Stop();
  }
  bool OpenTcp() {
    int port = sim.ListenTcp();
    if (port <= 0) return false;
    _SOCKET_PARA p{};
    std::strcpy(p.szHost, "127.0.0.1");
    p.uPort = static_cast<uint16_t>(port);
    return channel->StartSocketComm(&p, 1) != 0;
  }
  bool OpenPty() {
    std::string path = sim.OpenPty();
    return !path.empty() && channel->StartComm(path.c_str(), 5) != 0;
  }

  phonesim::PhoneSim sim{LoadFixture()};
  // The callback is registered before any link can be opened, so no reply arrives without a
  // receiver. Command set 1 is the one the fixture phone speaks.
  std::unique_ptr<CTMTxRxProcess> channel = [] {
    auto c = std::make_unique<CTMTxRxProcess>();
    c->registerBI_RES_PROC_CALLBACK(OnResponse);
    c->SetCmdVersion(CMD_VERSION_1);
    return c;
  }();
};

}  // namespace

TEST_F(Channel, ModelQueryOverTcpAndPty) {
  for (bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "pty" : "tcp");
    ASSERT_TRUE(pty ? OpenPty() : OpenTcp());
    // All eight bytes of the token differ, so a token that was cut or had its bytes swapped on the
    // way would not compare equal.
    _BK_CMD_T cmd = ModelQuery(0xABCDEF0102030405ull);
    ASSERT_EQ(channel->SendCmd(&cmd), JR_OK);
    _BK_RES_T r{};
    ASSERT_TRUE(NextReply(r));
    EXPECT_EQ(r.uToken, 0xABCDEF0102030405ull);
    EXPECT_EQ(r.uCmdId, BK_CMD_MODEL_QUERY);
    EXPECT_EQ(r.uKind, BK_KIND_DIAG);
    EXPECT_EQ(r.byResult, 1);
    EXPECT_EQ(PayloadText(r, 4), "WCDMA_T62_V100");
    // The callback must run on a thread of the channel, not inside SendCmd on the caller's own.
    EXPECT_NE(g_rx.lastThread, std::this_thread::get_id());
    auto seen = sim.LastCommand(BK_CMD_MODEL_QUERY);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->version, 1);
    EXPECT_EQ(seen->payload.size(), 4u);
  }
}

TEST_F(Channel, CommandSetVersionTravelsInTheFrame) {
  ASSERT_TRUE(OpenTcp());
  EXPECT_EQ(channel->SetCmdVersion(CMD_VERSION_2), JR_OK);
  EXPECT_EQ(channel->GetCmdVersion(), CMD_VERSION_2);
  _BK_CMD_T cmd = ModelQuery(1);
  ASSERT_EQ(channel->SendCmd(&cmd), JR_OK);
  _BK_RES_T r{};
  ASSERT_TRUE(NextReply(r));
  // The fixture phone speaks set 1 and refuses a set-2 frame.
  EXPECT_EQ(r.byResult, 0);
  EXPECT_EQ(r.uDataLen, 0);
}

TEST_F(Channel, NonVolatileItemRead) {
  ASSERT_TRUE(OpenPty());
  _BK_CMD_T cmd{};
  cmd.uKind = BK_KIND_DIAG;
  cmd.byDest = BK_DEST_PHONE;
  cmd.byClass = BK_CLASS_NV_ITEM;
  cmd.uCmdId = BK_CMD_NV_ITEM_READ;
  // The 133 bytes are 3 in front, 128 of item data and 2 of status, which puts the status at 131
  // and 132. The item number sits in bytes 1 and 2, low byte first: 550 is 0x0226 and goes as 26
  // 02.
  cmd.uDataLen = 133;
  cmd.byData[0] = 38;
  cmd.byData[1] = 550 & 0xFF;
  cmd.byData[2] = 550 >> 8;
  cmd.uToken = 5;
  ASSERT_EQ(channel->SendCmd(&cmd), JR_OK);
  _BK_RES_T r{};
  ASSERT_TRUE(NextReply(r));
  EXPECT_EQ(r.byResult, 1);
  EXPECT_EQ(r.byClass, BK_CLASS_NV_ITEM);
  ASSERT_EQ(r.uDataLen, 133);
  EXPECT_EQ(PayloadText(r, 3), "356938035643809");
  EXPECT_EQ(r.byData[131] | (r.byData[132] << 8), 0);

  // Bytes 34 12 make item 0x1234. The phone still answers, and the status at the end of the
  // payload changes from 0 to 5.
  cmd.byData[1] = 0x34;  // an item the phone does not have
  cmd.byData[2] = 0x12;
  ASSERT_EQ(channel->SendCmd(&cmd), JR_OK);
  ASSERT_TRUE(NextReply(r));
  EXPECT_EQ(r.byData[131] | (r.byData[132] << 8), 5);
}

TEST_F(Channel, CommandsThatCannotGoOut) {
  _BK_CMD_T cmd = ModelQuery(1);
  EXPECT_EQ(channel->SendCmd(&cmd), JR_ERR_NOT_OPEN) << "no link yet";
  // A null command is refused as a bad command even with no link open, where a valid one gets
  // JR_ERR_NOT_OPEN.
  EXPECT_EQ(channel->SendCmd(nullptr), JR_ERR_BAD_COMMAND);
  ASSERT_TRUE(OpenTcp());
  _BK_CMD_T tooLong = ModelQuery(1);
  tooLong.uDataLen = BK_CMD_DATA_MAX + 1;
  EXPECT_EQ(channel->SendCmd(&tooLong), JR_ERR_BAD_COMMAND);
  _BK_CMD_T adb = ModelQuery(1);
  adb.uKind = BK_KIND_ADB;
  EXPECT_EQ(channel->SendCmd(&adb), JR_ERR_BAD_COMMAND) << "adb requests go through SendADBCmd";
  // The command itself is valid and a link is open, but a socket carries only frames. The answer
  // is therefore "not open" and not "bad command".
  _BK_CMD_T at = AtCommand(1, 1, 1);
  EXPECT_EQ(channel->SendCmd(&at), JR_ERR_NOT_OPEN) << "AT text needs the modem's serial port";
  channel->StopSocketComm();
  EXPECT_EQ(channel->SendCmd(&cmd), JR_ERR_NOT_OPEN) << "after the stop";
}

// Several commands in one write arrive as several frames, in order; a
// batch with a command that cannot go as a frame sends nothing.
TEST_F(Channel, SeveralCommandsInOneWrite) {
  for (bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "pty" : "tcp");
    ASSERT_TRUE(pty ? OpenPty() : OpenTcp());
    std::vector<_BK_CMD_T> cmds = {ModelQuery(11), ModelQuery(12), ModelQuery(13)};
    std::vector<_BK_CMD_T*> batch = {&cmds[0], &cmds[1], &cmds[2]};
    ASSERT_EQ(channel->SendCmds(batch.data(), batch.size()), JR_OK);
    for (uint64_t token : {11u, 12u, 13u}) {
      _BK_RES_T r{};
      ASSERT_TRUE(NextReply(r));
      EXPECT_EQ(r.uToken, token);
      EXPECT_EQ(PayloadText(r, 4), "WCDMA_T62_V100");
    }
    _BK_CMD_T at = AtCommand(1, 1, 14);
    // On the serial port an AT command may go out alone, yet not in a batch, as a batch is made of
    // frames only. The good command in front of it must not go out either.
    batch = {&cmds[0], &at};
    EXPECT_EQ(channel->SendCmds(batch.data(), batch.size()), JR_ERR_BAD_COMMAND);
    // The phone counts over both rounds: 3 after the socket and 3 more after the serial port. A
    // command sent from a refused batch would show up here as a higher number.
    EXPECT_EQ(sim.CommandsReceived(BK_CMD_MODEL_QUERY), pty ? 6u : 3u);
  }
}

// The records of a read are handed over between a begin and an end of the
// read's bracket, on the delivery thread, frames and AT answers alike: a
// receiver that wakes its senders at the end misses none.
struct Bracket {
  // outside counts records without an open bracket as well as a begin or end that comes in the
  // wrong state. The callbacks only count, and the test checks the totals after the links have
  // stopped.
  std::mutex lock;
  bool open = false;
  int begun = 0, ended = 0, outside = 0, wrongThread = 0;
  std::thread::id thread;
};
Bracket g_bracket;
void OnBurst(bool ended) {
  std::lock_guard<std::mutex> g(g_bracket.lock);
  // Before the first begin there is no thread to compare with, hence the test of begun.
  if (g_bracket.begun && g_bracket.thread != std::this_thread::get_id()) ++g_bracket.wrongThread;
  g_bracket.thread = std::this_thread::get_id();
  if (ended) {
    if (!g_bracket.open) ++g_bracket.outside;
    ++g_bracket.ended;
  } else {
    if (g_bracket.open) ++g_bracket.outside;
    ++g_bracket.begun;
  }
  g_bracket.open = !ended;
}
// Checks the bracket first and lets go of its lock before it calls OnResponse, so the bracket's
// lock and the queue's lock are never held together.
void OnBracketedResponse(const _BK_RES_T* r) {
  {
    std::lock_guard<std::mutex> g(g_bracket.lock);
    if (!g_bracket.open || g_bracket.thread != std::this_thread::get_id()) ++g_bracket.outside;
  }
  OnResponse(r);
}

TEST_F(Channel, RecordsOfAReadComeInsideItsBracket) {
  for (bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "pty" : "tcp");
    {
      // Each round opens a new link, which may deliver on another thread, so the thread is
      // forgotten along with the counts.
      std::lock_guard<std::mutex> g(g_bracket.lock);
      g_bracket.open = false;
      g_bracket.begun = g_bracket.ended = g_bracket.outside = g_bracket.wrongThread = 0;
      g_bracket.thread = {};
    }
    channel->registerBI_RES_BURST_CALLBACK(OnBurst);
    channel->registerBI_RES_PROC_CALLBACK(OnBracketedResponse);
    ASSERT_TRUE(pty ? OpenPty() : OpenTcp());
    std::vector<_BK_CMD_T> cmds;
    // Eight queries in one write make it likely that several replies come in one read, the case
    // the bracket is for.
    for (uint64_t token = 1; token <= 8; ++token) cmds.push_back(ModelQuery(token));
    std::vector<_BK_CMD_T*> batch;
    for (auto& c : cmds) batch.push_back(&c);
    ASSERT_EQ(channel->SendCmds(batch.data(), batch.size()), JR_OK);
    for (uint64_t token = 1; token <= 8; ++token) {
      _BK_RES_T r{};
      ASSERT_TRUE(NextReply(r));
      EXPECT_EQ(r.uToken, token);
    }
    if (pty) {
      _BK_CMD_T at = AtCommand(276, 1, 9);
      ASSERT_EQ(channel->SendCmd(&at), JR_OK);
      _BK_RES_T r{};
      ASSERT_TRUE(NextReply(r));
      EXPECT_EQ(r.uToken, 9u);
    }
    // The last record is queued before the end of its bracket is reported, so NextReply can return
    // while that end is still to come. Stopping the links first lets begun and ended be compared
    // fairly.
    channel->StopComm();
    channel->StopSocketComm();
    std::lock_guard<std::mutex> g(g_bracket.lock);
    EXPECT_EQ(g_bracket.outside, 0);
    EXPECT_EQ(g_bracket.wrongThread, 0);
    // How many reads the replies take is not fixed: all eight may come in one or be spread over
    // several. Only the pairing is exact.
    EXPECT_GE(g_bracket.begun, 1);
    EXPECT_EQ(g_bracket.begun, g_bracket.ended);
    EXPECT_NE(g_bracket.thread, std::this_thread::get_id());
  }
}

// A short reply after a long one: the record holds nothing of the long one
// past its own count.
TEST_F(Channel, ReplyRecordHoldsNothingOfTheOneBefore) {
  ASSERT_TRUE(OpenTcp());
  // The socket can be open on the PC before the phone has taken up the connection, and a notice
  // sent that early would have no link to go to.
  ASSERT_TRUE(sim.WaitForLinks(1, kWaitMs));
  // 3000 bytes of a value other than zero, so that anything they leave behind in the short reply's
  // record is easy to see.
  sim.SendNotice(0x4108, std::vector<uint8_t>(3000, 0x33));
  _BK_CMD_T cmd = ModelQuery(7);
  ASSERT_EQ(channel->SendCmd(&cmd), JR_OK);
  auto r = std::make_unique<_BK_RES_T>();
  ASSERT_TRUE(NextReply(*r));
  ASSERT_EQ(r->uDataLen, 3000);
  ASSERT_TRUE(NextReply(*r));
  ASSERT_EQ(r->uToken, 7u);
  for (size_t i = r->uDataLen; i < BK_RES_DATA_MAX; ++i) ASSERT_EQ(r->byData[i], 0) << "at " << i;
}

// A server that takes one connection and writes `bytes` (then keeps the
// connection open until the test ends).
class OneShotServer {
 public:
  // Binds to port 0, lets the system choose a free port and reads it back with getsockname. The
  // socket is already listening when the constructor returns, so a client can connect at once,
  // whether or not the thread has reached accept.
  explicit OneShotServer(std::vector<uint8_t> bytes) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd_, 1), 0);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, bytes] {
      peer_ = accept(fd_, nullptr, nullptr);
      if (peer_ >= 0 && !bytes.empty()) (void)!write(peer_, bytes.data(), bytes.size());
    });
  }
  // The shutdown wakes the thread if it still waits in accept because nobody connected. peer_ is
  // written by that thread, so it may be read only after the join, and fd_ is closed only once the
  // thread no longer uses it.
  ~OneShotServer() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    if (peer_ >= 0) close(peer_);
    close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  int peer_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

// A connection counts once the server has greeted it: through a forwarded
// adb port the PC's connect succeeds even when nothing listens on the phone.
TEST_F(Channel, SocketOpensOnlyOnTheServersHello) {
  // A well-formed frame that is not the hello: being able to parse the first frame is not enough
  // to count as greeted.
  phoneproto::Frame reply;
  reply.header.kind = BK_KIND_DIAG;
  reply.header.id = BK_CMD_MODEL_QUERY;
  reply.header.result = 1;
  std::vector<uint8_t> notice = phoneproto::EncodeFrame([] {
    phoneproto::Frame f;
    f.header.kind = BK_KIND_DIAG;
    f.header.id = BK_NOTICE_INCOMING_CALL;
    return f;
  }());
  // Joined into one buffer and sent with one write, so the notice may be read together with the
  // hello and must then not be thrown away.
  std::vector<uint8_t> helloAndNotice = phoneproto::EncodeFrame(phoneproto::ServerHello());
  helloAndNotice.insert(helloAndNotice.end(), notice.begin(), notice.end());
  struct Case {
    const char* note;
    std::vector<uint8_t> bytes;
    bool opens;
  };
  const Case cases[] = {
      {"says nothing", {}, false},
      {"another frame first", phoneproto::EncodeFrame(reply), false},
      {"a few bytes of noise", {1, 2, 3, 4, 5}, false},
      {"hello, then a notice in the same write", helloAndNotice, true},
  };
  for (const Case& c : cases) {
    OneShotServer server(c.bytes);
    _SOCKET_PARA p{};
    p.uPort = server.port();
    // Keeps the cases that never get a hello short: the silent server is given up after about 300
    // ms.
    p.uConnectTimeoutMs = 300;
    EXPECT_EQ(channel->StartSocketComm(&p, 1) != 0, c.opens) << c.note;
    if (c.opens) {
      _BK_RES_T r{};
      ASSERT_TRUE(NextReply(r)) << "the bytes after the hello stay for the reader";
      EXPECT_EQ(r.uCmdId, BK_NOTICE_INCOMING_CALL);
    }
    channel->StopSocketComm();
  }
}

TEST_F(Channel, SerialPortNamesStayInsideDev) {
  // "/dev/../etc/passwd" begins with the right folder and still leaves it, so a look at the
  // beginning of the name would not be enough.
  for (const char* name : {"", "../etc/passwd", "/dev/../etc/passwd", "/etc/passwd", "/tmp/x", "/dev/null"}) {
    EXPECT_EQ(channel->StartComm(name, 5), 0) << name;  // /dev/null: not a terminal
  }
  EXPECT_EQ(channel->StartComm(nullptr, 5), 0);
}

// The lock can't be taken twice, not even by the thread that holds it, and another thread is told
// "busy" at once and does not wait. Each successful GetSendMutex needs its ReleaseSendMutex.
TEST_F(Channel, SendLockNeverWaits) {
  EXPECT_EQ(channel->GetSendMutex(), JR_OK);
  EXPECT_EQ(channel->GetSendMutex(), JR_ERR_BUSY);
  int other = 0;
  std::thread([&] { other = channel->GetSendMutex(); }).join();
  EXPECT_EQ(other, JR_ERR_BUSY);
  channel->ReleaseSendMutex();
  EXPECT_EQ(channel->GetSendMutex(), JR_OK);
  channel->ReleaseSendMutex();
}

TEST_F(Channel, AtCommandsOnThePty) {
  ASSERT_TRUE(OpenPty());
  struct Case {
    uint16_t id;
    uint8_t form;
    uint8_t success;
    const char* payload;
    const char* line;
  };
  for (const Case& c : {Case{1, 1, 1, "", "AT"}, Case{276, 1, 1, "001010123456789", "AT+CIMI"},
                        Case{769, 3, 1, "READY", "AT+CPIN?"}, Case{1303, 3, 1, "0,1", "AT+CREG?"}}) {
    // Each case has its own token, such as 376 for command 276. An AT answer carries no token in
    // its text, so the channel has to put back the one from the command.
    _BK_CMD_T cmd = AtCommand(c.id, c.form, 100 + c.id);
    ASSERT_EQ(channel->SendCmd(&cmd), JR_OK) << c.line;
    _BK_RES_T r{};
    ASSERT_TRUE(NextReply(r)) << c.line;
    EXPECT_EQ(r.uToken, 100u + c.id) << c.line;
    EXPECT_EQ(r.uCmdId, c.id) << c.line;
    EXPECT_EQ(r.byResult, c.success) << c.line;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.byData), r.uDataLen), c.payload) << c.line;
    ASSERT_FALSE(sim.AtLines().empty());
    EXPECT_EQ(sim.AtLines().back(), c.line);
  }

  // A parameter that would smuggle in a second command never reaches the phone.
  _BK_CMD_T bad = AtCommand(771, 2, 9);
  bad.uDataLen = 354;
  // Twelve characters placed in a text field of the command. The quote would end the quoted
  // parameter and the semicolon would begin another command on the same line.
  std::memcpy(bad.byData + 14, "apn\";+CFUN=0", 12);
  size_t before = sim.AtLines().size();
  EXPECT_EQ(channel->SendCmd(&bad), JR_ERR_BAD_COMMAND);

  // The phone says ERROR: a reply with the flag clear.
  sim.Refuse(276);
  _BK_CMD_T imsi = AtCommand(276, 1, 77);
  ASSERT_EQ(channel->SendCmd(&imsi), JR_OK);
  _BK_RES_T r{};
  ASSERT_TRUE(NextReply(r));
  EXPECT_EQ(r.byResult, 0);
  // Just one line more than before: the refused command left no trace on the phone, and the one it
  // answered with ERROR did arrive.
  EXPECT_EQ(sim.AtLines().size(), before + 1);
}

TEST_F(Channel, LineNoiseBeforeAFrameIsSkipped) {
  ASSERT_TRUE(OpenPty());
  // The noise goes out ahead of the reply on the same line, so the reader has to find the frame
  // behind it. The right token and text show that none of the frame was lost with the noise.
  sim.InjectNoiseBeforeNextReply({'\r', '\n', 0x01, 0x7E, 'n', 'o', 'i', 's', 'e', 0x7D, 0x7E, 0xFF, 0x7E, 0x13});
  _BK_CMD_T cmd = ModelQuery(42);
  ASSERT_EQ(channel->SendCmd(&cmd), JR_OK);
  _BK_RES_T r{};
  ASSERT_TRUE(NextReply(r));
  EXPECT_EQ(r.uToken, 42u);
  EXPECT_EQ(PayloadText(r, 4), "WCDMA_T62_V100");
}

TEST_F(Channel, NoticesCarryTokenZero) {
  ASSERT_TRUE(OpenTcp());
  ASSERT_TRUE(sim.WaitForLinks(1, kWaitMs));
  sim.SendNewMessageNotice(6, 1, 2, 17, "hello");
  _BK_RES_T r{};
  ASSERT_TRUE(NextReply(r));
  EXPECT_EQ(r.uCmdId, BK_NOTICE_NEW_MESSAGE);
  // A notice answers no command, so its token is 0. Tokens of real commands should differ from
  // that, or the two could be confused.
  EXPECT_EQ(r.uToken, 0u);
  // The length is fixed: 310 bytes even though the text "hello" has only five letters. The text
  // starts at byte 22 and ends at a zero.
  EXPECT_EQ(r.uDataLen, 310);
  EXPECT_EQ(r.byData[18], 17);
  EXPECT_EQ(PayloadText(r, 22), "hello");
}

// A notice may carry more than the record's payload area: the count the
// callback sees is cut to what the record holds (both kinds of link fill the
// record through one function).
TEST_F(Channel, NoticePayloadBeyondTheRecordIsCut) {
  ASSERT_TRUE(OpenTcp());
  ASSERT_TRUE(sim.WaitForLinks(1, kWaitMs));
  // 0xFFFF is 65535 bytes. The last byte of the record's area must still hold 0x33, which shows
  // that the area was filled to its end and only the remainder dropped.
  sim.SendNotice(0x4108, std::vector<uint8_t>(0xFFFF, 0x33));
  auto r = std::make_unique<_BK_RES_T>();
  ASSERT_TRUE(NextReply(*r));
  EXPECT_EQ(r->uCmdId, 0x4108);
  EXPECT_EQ(r->uDataLen, BK_RES_DATA_MAX);
  EXPECT_EQ(r->byData[BK_RES_DATA_MAX - 1], 0x33);
}

// A link that breaks under the channel reads as the phone closing it, and
// the response function may stop its own link right there.
TEST_F(Channel, BrokenLinkIsReportedAsLinkClosed) {
  for (bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "pty" : "tcp");
    {
      std::lock_guard<std::mutex> g(g_rx.lock);
      // Set under the lock, because the callback reads it on the channel's thread.
      g_rx.stopOnClose = channel.get();
    }
    ASSERT_TRUE(pty ? OpenPty() : OpenTcp());
    ASSERT_TRUE(sim.WaitForLinks(1, kWaitMs));
    sim.DropLinks();
    _BK_RES_T r{};
    ASSERT_TRUE(NextReply(r));
    EXPECT_EQ(r.uCmdId, BK_NOTICE_LINK_CLOSED);
    EXPECT_EQ(r.byInfo, BK_INFO_LINK_LOST);
    EXPECT_EQ(r.uToken, 0u);
    _BK_CMD_T cmd = ModelQuery(1);
    // No wait is needed here: OnResponse queued the notice only after its stop calls had returned.
    EXPECT_EQ(channel->SendCmd(&cmd), JR_ERR_NOT_OPEN);
  }
  // Left open by the response function, the broken link takes nothing more.
  {
    std::lock_guard<std::mutex> g(g_rx.lock);
    g_rx.stopOnClose = nullptr;
  }
  ASSERT_TRUE(OpenTcp());
  ASSERT_TRUE(sim.WaitForLinks(1, kWaitMs));
  sim.DropLinks();
  _BK_RES_T r{};
  ASSERT_TRUE(NextReply(r));
  EXPECT_EQ(r.uCmdId, BK_NOTICE_LINK_CLOSED);
  _BK_CMD_T cmd = ModelQuery(1);
  EXPECT_EQ(channel->SendCmd(&cmd), JR_ERR_NOT_OPEN);
}

TEST_F(Channel, StoppingDeliversNoNotice) {
  ASSERT_TRUE(OpenTcp());
  ASSERT_TRUE(sim.WaitForLinks(1, kWaitMs));
  channel->StopSocketComm();
  _BK_RES_T r{};
  // Silence can only be checked for a limited time, so 300 ms stand in for the usual long wait. A
  // stop asked for by the program must not be reported as a lost link.
  EXPECT_FALSE(NextReply(r, 300));
}

TEST_F(Channel, CancelServiceSilencesDelivery) {
  ASSERT_TRUE(OpenTcp());
  channel->CancelService();
  _BK_CMD_T cmd = ModelQuery(3);
  ASSERT_EQ(channel->SendCmd(&cmd), JR_OK);
  // Waits until the phone has sent its answer. Otherwise the silence checked below might only mean
  // that the reply was not on its way yet. Sending still works after the cancel; it is the
  // delivery that ends.
  ASSERT_TRUE(sim.WaitForReplies(1, kWaitMs));
  _BK_RES_T r{};
  EXPECT_FALSE(NextReply(r, 300));
}

TEST_F(Channel, DelayedAndRefusedReplies) {
  ASSERT_TRUE(OpenTcp());
  sim.SetReplyDelay(BK_CMD_MODEL_QUERY, 300);
  // Taken before the send, so the measured time includes the phone's full delay of 300 ms.
  auto start = std::chrono::steady_clock::now();
  _BK_CMD_T cmd = ModelQuery(8);
  ASSERT_EQ(channel->SendCmd(&cmd), JR_OK);
  _BK_RES_T r{};
  ASSERT_TRUE(NextReply(r));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(r.byResult, 1);

  // Removes the delay before the refusal is set. The same command then goes out again with token
  // 8, which is no problem because its first reply has already been taken from the queue.
  sim.ClearBehaviour();
  sim.Refuse(BK_CMD_MODEL_QUERY);
  ASSERT_EQ(channel->SendCmd(&cmd), JR_OK);
  ASSERT_TRUE(NextReply(r));
  EXPECT_EQ(r.uToken, 8u);
  EXPECT_EQ(r.byResult, 0);
  EXPECT_EQ(r.uDataLen, 0);
}
