// PhoneTransport against the simulator over a real pseudo-terminal and a
// real TCP socket.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/protocol/Commands.h"
#include "tools/testsupport/TestSupport.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/tests/transport_test_support.h"
#include "platform/core/module.h"
#include "platform/jobrunner/CTMTxRxProcess.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

constexpr int kLongMs = 10000;

// Everything the callbacks saw; they are plain functions.
struct Seen {
  std::mutex lock;
  std::condition_variable cv;
  std::vector<std::pair<int, int>> states;
  std::vector<std::vector<uint8_t>> newMessages;
  std::set<std::thread::id> newMessageThreads;
  std::thread::id callThread;
  int calls = 0;
  int sendFromNotice = -1;  // what a send from inside the new-message callback gave
  bool sendInsideNotice = false;
  int running = 0, maxRunning = 0;
  bool blockCallbacks = false;  // new-message and incoming-call callbacks wait for release
  bool callEntered = false;
  bool closeOnState = false;  // the state callback closes the port, as the facade's does

  void Reset() {
    std::lock_guard<std::mutex> g(lock);
    states.clear();
    newMessages.clear();
    newMessageThreads.clear();
    calls = 0;
    sendFromNotice = -1;
    sendInsideNotice = false;
    running = maxRunning = 0;
    blockCallbacks = false;
    callEntered = false;
    closeOnState = false;
  }
  template <class Pred>
  bool WaitFor(Pred pred, int ms = kLongMs) {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::milliseconds(ms), pred);
  }
};
Seen g_seen;

_BK_CMD_T DiagCommand(uint8_t cls, uint16_t id, uint16_t length) {
  _BK_CMD_T c{};
  c.uKind = BK_KIND_DIAG;
  c.byDest = BK_DEST_PHONE;
  c.byClass = cls;
  c.uCmdId = id;
  c.uDataLen = length;
  return c;
}
_BK_CMD_T ModelQuery() { return DiagCommand(BK_CLASS_COMMAND, BK_CMD_MODEL_QUERY, 4); }

void OnState(_MEC_ME_STATE state, _MEC_STATE_REASON reason) {
  bool close;
  {
    std::lock_guard<std::mutex> g(g_seen.lock);
    close = g_seen.closeOnState;
  }
  // On the delivery thread of the very channel being closed.
  if (close) CloseComPort();
  std::lock_guard<std::mutex> g(g_seen.lock);
  g_seen.states.emplace_back(state, reason);
  g_seen.cv.notify_all();
}

void OnNewMessage(const void* notice) {
  auto* r = static_cast<const _BK_RES_T*>(notice);
  std::unique_lock<std::mutex> g(g_seen.lock);
  g_seen.newMessages.emplace_back(r->byData, r->byData + r->uDataLen);
  g_seen.newMessageThreads.insert(std::this_thread::get_id());
  g_seen.maxRunning = std::max(g_seen.maxRunning, ++g_seen.running);
  g_seen.cv.notify_all();
  if (g_seen.sendInsideNotice) {
    g.unlock();
    _BK_CMD_T cmd = ModelQuery();
    auto buf = std::make_unique<_BK_RES_T>();
    int rc = SendCmdToBack(&cmd, buf.get(), 2000, true);
    g.lock();
    g_seen.sendFromNotice = rc;
  }
  g_seen.cv.wait(g, [] { return !g_seen.blockCallbacks; });
  --g_seen.running;
  g_seen.cv.notify_all();
}

void OnIncomingCall(const void* notice) {
  std::unique_lock<std::mutex> g(g_seen.lock);
  ++g_seen.calls;
  g_seen.callThread = std::this_thread::get_id();
  g_seen.callEntered = true;
  EXPECT_EQ(static_cast<const _BK_RES_T*>(notice)->uCmdId, BK_NOTICE_INCOMING_CALL);
  g_seen.cv.notify_all();
  g_seen.cv.wait(g, [] { return !g_seen.blockCallbacks; });
}

void Unblock() {
  std::lock_guard<std::mutex> g(g_seen.lock);
  g_seen.blockCallbacks = false;
  g_seen.cv.notify_all();
}

phonesim::PhoneModel Fixture() {
  phonesim::PhoneModel m;
  std::string err;
  EXPECT_TRUE(phonesim::LoadPhoneModel(velmar::test::SourceDir().string() + "/tools/phonesim/fixtures/diag_t62.phone", m, err)) << err;
  return m;
}

using transport_test::HandlesOn;

class Transport : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.Reset();
    SetCallBackMeStateChanged(OnState, 0);
    SetCallBackNewMessage(OnNewMessage, 0);
    SetCallBackNewPhone(OnIncomingCall, 0);
  }
  void TearDown() override {
    Unblock();
    sim.ReleaseHeld();
    CloseComPort();
    SetCallBackMeStateChanged(nullptr, 1);
    SetCallBackNewMessage(nullptr, 1);
    SetCallBackNewPhone(nullptr, 1);
    sim.Stop();
  }
  // Opens the simulator's terminal as the current channel, command set 1.
  std::string OpenPhone() {
    std::string path = sim.OpenPty();
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(OpenComPort(path.c_str()), MEC_ERROR_SUCCESS);
    SetDiagCmdVersion(1);
    return path;
  }
  std::string ModelOf(const _BK_RES_T& r) { return reinterpret_cast<const char*>(r.byData + 4); }
  // The simulator's socket as the current channel, command set 1.
  bool LinkOverTcp() {
    int port = sim.ListenTcp();
    if (port <= 0) return false;
    _SOCKET_PARA para{};
    para.uPort = static_cast<uint16_t>(port);
    if (StartSocketLink(&para, 1) != MEC_ERROR_SUCCESS) return false;
    SetDiagCmdVersion(1);
    return true;
  }
  // A model query on a thread of its own holds the line (the send lock for
  // its round trip) until the phone lets its held reply go. The thread is
  // joined when its owner goes, on every way out of a test.
  std::jthread HoldTheLine() {
    sim.Hold(BK_CMD_MODEL_QUERY);
    std::jthread holder([] {
      _BK_CMD_T cmd = ModelQuery();
      auto reply = std::make_unique<_BK_RES_T>();
      EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), kLongMs, true), MEC_ERROR_SUCCESS);
    });
    EXPECT_TRUE(sim.WaitForCommands(BK_CMD_MODEL_QUERY, 1, kLongMs));
    return holder;
  }

  phonesim::PhoneSim sim{Fixture()};
};

}  // namespace

TEST_F(Transport, OrdinalsNameTheFunctions) {
  HMODULE h = LoadLibraryA((velmar::test::BuildBinDir().string() + "/PhoneTransport.so").c_str());
  ASSERT_NE(h, nullptr) << LastLoadError();
  struct Case {
    unsigned ordinal;
    void* fn;
  };
  for (const Case& c : {Case{1, reinterpret_cast<void*>(&SearchDevice)}, Case{2, reinterpret_cast<void*>(&PostCmdToBack)},
                        Case{3, reinterpret_cast<void*>(&SendCmdToBack)}, Case{5, reinterpret_cast<void*>(&SearchAdbDevice)},
                        Case{6, reinterpret_cast<void*>(&GetDevInfoFromPort)},
                        Case{7, reinterpret_cast<void*>(&GetPortNameFromRegistry)},
                        Case{10, reinterpret_cast<void*>(&OpenRegKeyCount)},
                        Case{11, reinterpret_cast<void*>(&QueryRegIndexValue)},
                        Case{4, reinterpret_cast<void*>(&SendCmdToBackEx)}, Case{8, reinterpret_cast<void*>(&OpenComPort)},
                        Case{9, reinterpret_cast<void*>(&CloseComPort)},
                        Case{12, reinterpret_cast<void*>(&SetCallBackDeviceFound)},
                        Case{14, reinterpret_cast<void*>(&SetDiagCmdVersion)},
                        Case{17, reinterpret_cast<void*>(&SetCallBackMeStateChanged)},
                        Case{18, reinterpret_cast<void*>(&SetCallBackNewMessage)},
                        Case{19, reinterpret_cast<void*>(&SetCallBackNewPhone)},
                        Case{20, reinterpret_cast<void*>(&SetCallBackFieldSizes)},
                        Case{15, reinterpret_cast<void*>(&ConvertFieldText)},
                        Case{16, reinterpret_cast<void*>(&ConvertTextByType)},
                        Case{21, reinterpret_cast<void*>(&SetGlableDevice)},
                        Case{22, reinterpret_cast<void*>(&StartPcSuiteServer)},
                        Case{23, reinterpret_cast<void*>(&StopPcSuiteServer)},
                        Case{24, reinterpret_cast<void*>(&AdbInstallServer)},
                        Case{25, reinterpret_cast<void*>(&AdbUnInstallServer)},
                        Case{26, reinterpret_cast<void*>(&AdbQueryRecords)},
                        Case{27, reinterpret_cast<void*>(&AdbPullFile)},
                        Case{28, reinterpret_cast<void*>(&AdbReadProperty)},
                        Case{29, reinterpret_cast<void*>(&StartSocketLink)},
                        Case{30, reinterpret_cast<void*>(&GetPhoneAppList)},
                        Case{31, reinterpret_cast<void*>(&SetUsim1Status)},
                        Case{32, reinterpret_cast<void*>(&SetUsim2Status)},
                        Case{33, reinterpret_cast<void*>(&RefreshUsimStatus)},
                        Case{34, reinterpret_cast<void*>(&GetPhoneUpdateInfo)},
                        Case{35, reinterpret_cast<void*>(&GetPhoneCurModem)},
                        Case{36, reinterpret_cast<void*>(&SetPhoneCurMmodem)},
                        Case{37, reinterpret_cast<void*>(&AdbEnableUsbStorage)}})
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(c.ordinal)), c.fn) << c.ordinal;
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(13)), nullptr) << "13 is unassigned";
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(38)), nullptr);
  EXPECT_EQ(GetProcAddress(h, "GetPhoneAppList"), reinterpret_cast<void*>(&GetPhoneAppList)) << "a plain name";
  FreeLibrary(h);
}

TEST_F(Transport, CommandAndReplyOverThePty) {
  OpenPhone();
  _BK_CMD_T cmd = ModelQuery();
  auto reply = std::make_unique<_BK_RES_T>();
  ASSERT_EQ(SendCmdToBack(&cmd, reply.get(), kLongMs, true), MEC_ERROR_SUCCESS);
  EXPECT_EQ(reply->uCmdId, BK_CMD_MODEL_QUERY);
  EXPECT_EQ(reply->byResult, 1);
  EXPECT_EQ(ModelOf(*reply), "WCDMA_T62_V100");
  EXPECT_EQ(cmd.uToken, 0u) << "the command's token field is cleared after the wait";

  // The version set on the transport is the one the phone sees.
  SetDiagCmdVersion(2);
  ASSERT_EQ(SendCmdToBack(&cmd, reply.get(), kLongMs, true), MEC_ERROR_SUCCESS);
  EXPECT_EQ(sim.LastCommand(BK_CMD_MODEL_QUERY)->version, 2);
  EXPECT_EQ(reply->byResult, 0);
}

TEST_F(Transport, CommandAndReplyOverTcpOnAGivenChannel) {
  int port = sim.ListenTcp();
  ASSERT_GT(port, 0);
  CTMTxRxProcess channel;
  channel.SetCmdVersion(CMD_VERSION_1);
  _SOCKET_PARA para{};
  para.uPort = static_cast<uint16_t>(port);
  ASSERT_NE(channel.StartSocketComm(&para, 3), 0);
  _BK_CMD_T cmd = ModelQuery();
  auto reply = std::make_unique<_BK_RES_T>();
  ASSERT_EQ(SendCmdToBackEx(&channel, &cmd, reply.get(), kLongMs, true), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ModelOf(*reply), "WCDMA_T62_V100");
  EXPECT_EQ(SendCmdToBackEx(nullptr, &cmd, reply.get(), kLongMs, true), MEC_ERROR_NOT_STARTED);
}

TEST_F(Transport, WithoutChannelEverySendGivesNine) {
  _BK_CMD_T cmd = ModelQuery();
  auto reply = std::make_unique<_BK_RES_T>();
  EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), 100, true), MEC_ERROR_NOT_STARTED);
  EXPECT_EQ(PostCmdToBack(&cmd, true), MEC_ERROR_NOT_STARTED);
  EXPECT_EQ(CloseComPort(), MEC_ERROR_SUCCESS) << "closing nothing only logs";
  EXPECT_EQ(SetDiagCmdVersion(1), MEC_ERROR_SUCCESS);
}

TEST_F(Transport, BusyGivesThreeAndLeavesTheCommandAlone) {
  OpenPhone();
  std::jthread holder = HoldTheLine();

  _BK_CMD_T cmd = ModelQuery();
  std::memset(&cmd.uToken, 0x5C, sizeof cmd.uToken);
  cmd.byData[0] = 0x77;
  _BK_CMD_T before = cmd;
  auto reply = std::make_unique<_BK_RES_T>();
  std::memset(reply.get(), 0xA5, sizeof(_BK_RES_T));
  EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), kLongMs, true), MEC_ERROR_BUSY);
  EXPECT_EQ(PostCmdToBack(&cmd, true), MEC_ERROR_BUSY);
  EXPECT_EQ(std::memcmp(&cmd, &before, sizeof cmd), 0);
  EXPECT_EQ(reply->byData[0], 0xA5);
  EXPECT_EQ(sim.CommandsReceived(BK_CMD_MODEL_QUERY), 1u) << "nothing was sent";

  sim.ReleaseHeld();
  holder.join();
}

TEST_F(Transport, TimeOutGivesSevenAndTheLateReplyIsDropped) {
  OpenPhone();
  sim.Hold(BK_CMD_MODEL_QUERY);
  _BK_CMD_T cmd = ModelQuery();
  auto late = std::make_unique<_BK_RES_T>();
  std::memset(late.get(), 0xA5, sizeof(_BK_RES_T));
  EXPECT_EQ(SendCmdToBack(&cmd, late.get(), 200, true), MEC_ERROR_COMM_FAILURE);

  // The held reply goes out now; the next command's reply comes after it on
  // the same link, so once that is in, the late one has been handled.
  sim.ReleaseHeld();
  auto next = std::make_unique<_BK_RES_T>();
  ASSERT_EQ(SendCmdToBack(&cmd, next.get(), kLongMs, true), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ModelOf(*next), "WCDMA_T62_V100");
  EXPECT_TRUE(sim.WaitForReplies(2, kLongMs));
  std::vector<uint8_t> untouched(sizeof(_BK_RES_T), 0xA5);
  EXPECT_EQ(std::memcmp(late.get(), untouched.data(), untouched.size()), 0) << "the late reply was written";
}

TEST_F(Transport, ReplyPayloadBeyondTheRecordIsCut) {
  OpenPhone();
  sim.SetCannedReply(BK_CMD_MODEL_QUERY, phonesim::Reply{1, std::vector<uint8_t>(60000, 0x5A)});
  const size_t guard = 64;
  std::vector<uint8_t> buf(sizeof(_BK_RES_T) + guard, 0xEE);
  _BK_CMD_T cmd = ModelQuery();
  ASSERT_EQ(SendCmdToBack(&cmd, buf.data(), kLongMs, true), MEC_ERROR_SUCCESS);
  _BK_RES_T head;
  std::memcpy(&head, buf.data(), offsetof(_BK_RES_T, byData));
  EXPECT_EQ(head.uDataLen, BK_RES_DATA_MAX) << "the count says what the buffer holds";
  EXPECT_EQ(buf[offsetof(_BK_RES_T, byData) + BK_RES_DATA_MAX - 1], 0x5A);
  for (size_t i = sizeof(_BK_RES_T); i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xEE) << "written past the record at " << i;
}

TEST_F(Transport, NewMessageNoticeRunsOnItsOwnThreadWhileACommandWaits) {
  OpenPhone();
  // The delivery thread, as the incoming-call callback sees it.
  sim.SendNotice(BK_NOTICE_INCOMING_CALL);
  ASSERT_TRUE(g_seen.WaitFor([] { return g_seen.calls == 1; }));

  sim.Hold(BK_CMD_MODEL_QUERY);
  std::thread::id senderThread;
  int senderResult = -1;
  // Joined on every way out; a held reply is let go first.
  std::jthread sender([&] {
    senderThread = std::this_thread::get_id();
    _BK_CMD_T cmd = ModelQuery();
    auto reply = std::make_unique<_BK_RES_T>();
    senderResult = SendCmdToBack(&cmd, reply.get(), kLongMs, true);
  });
  struct LetGo {
    phonesim::PhoneSim& phone;
    ~LetGo() { phone.ReleaseHeld(); }
  } letGo{sim};
  ASSERT_TRUE(sim.WaitForCommands(BK_CMD_MODEL_QUERY, 1, kLongMs));
  {
    std::lock_guard<std::mutex> g(g_seen.lock);
    g_seen.sendInsideNotice = true;
  }
  sim.SendNewMessageNotice(6, 1, 2, 33, "subject");
  ASSERT_TRUE(g_seen.WaitFor([] { return g_seen.sendFromNotice != -1; }));
  EXPECT_EQ(g_seen.sendFromNotice, MEC_ERROR_BUSY) << "the waiting command holds the send lock";
  sim.ReleaseHeld();
  sender.join();
  EXPECT_EQ(senderResult, MEC_ERROR_SUCCESS);

  std::lock_guard<std::mutex> g(g_seen.lock);
  ASSERT_EQ(g_seen.newMessages.size(), 1u);
  ASSERT_EQ(g_seen.newMessages[0].size(), 310u);
  EXPECT_EQ(g_seen.newMessages[0][18], 33) << "the notice's message index";
  std::thread::id worker = *g_seen.newMessageThreads.begin();
  EXPECT_NE(worker, g_seen.callThread);
  EXPECT_NE(worker, senderThread);
}

TEST_F(Transport, NoticeWorkersAreBoundedAndNoNoticeIsLost) {
  OpenPhone();
  {
    std::lock_guard<std::mutex> g(g_seen.lock);
    g_seen.blockCallbacks = true;
  }
  const int notices = 12;
  for (int i = 0; i < notices; ++i) sim.SendNewMessageNotice(6, 1, 2, static_cast<uint32_t>(i));
  ASSERT_TRUE(g_seen.WaitFor([] { return g_seen.running == 4; }));
  // The others wait in the queue; the delivery thread is free meanwhile.
  _BK_CMD_T cmd = ModelQuery();
  auto reply = std::make_unique<_BK_RES_T>();
  EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), kLongMs, true), MEC_ERROR_SUCCESS);
  Unblock();
  ASSERT_TRUE(g_seen.WaitFor([&] { return g_seen.newMessages.size() == notices && g_seen.running == 0; }));
  EXPECT_EQ(g_seen.maxRunning, 4);
  std::set<int> indexes;
  for (auto& m : g_seen.newMessages) indexes.insert(m[18]);
  EXPECT_EQ(indexes.size(), static_cast<size_t>(notices));
}

TEST_F(Transport, LinkClosedNoticeReportsStateTwoReasonOne) {
  OpenPhone();
  sim.SendNotice(BK_NOTICE_LINK_CLOSED);
  ASSERT_TRUE(g_seen.WaitFor([] { return !g_seen.states.empty(); }));
  EXPECT_EQ(g_seen.states[0], std::make_pair(2, 1));

  // Without a callback the notice is dropped and the link goes on working.
  SetCallBackMeStateChanged(OnState, 1);
  sim.SendNotice(BK_NOTICE_LINK_CLOSED);
  _BK_CMD_T cmd = ModelQuery();
  auto reply = std::make_unique<_BK_RES_T>();
  EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), kLongMs, true), MEC_ERROR_SUCCESS);
  std::lock_guard<std::mutex> g(g_seen.lock);
  EXPECT_EQ(g_seen.states.size(), 1u);
}

TEST_F(Transport, LostLinkReachesTheStateCallbackWhichMayClose) {
  OpenPhone();
  ASSERT_TRUE(sim.WaitForLinks(1, kLongMs));
  {
    std::lock_guard<std::mutex> g(g_seen.lock);
    g_seen.closeOnState = true;
  }
  sim.DropLinks();
  ASSERT_TRUE(g_seen.WaitFor([] { return !g_seen.states.empty(); }));
  EXPECT_EQ(g_seen.states[0], std::make_pair(2, 1));
  _BK_CMD_T cmd = ModelQuery();
  EXPECT_EQ(PostCmdToBack(&cmd, true), MEC_ERROR_NOT_STARTED) << "the callback closed the port";
}

// A reply can no longer come once the link is gone: the waiting sender
// gets 7 then, not at the end of its time-out.
TEST_F(Transport, SenderWaitingWhenTheLinkGoesGivesUpAtOnce) {
  ASSERT_TRUE(LinkOverTcp());
  sim.Silence(BK_CMD_MODEL_QUERY);
  std::jthread dropper([&] {
    if (sim.WaitForCommands(BK_CMD_MODEL_QUERY, 1, kLongMs)) sim.DropLinks();
  });
  _BK_CMD_T cmd = ModelQuery();
  auto reply = std::make_unique<_BK_RES_T>();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), 120000, true), MEC_ERROR_COMM_FAILURE);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  dropper.join();
  ASSERT_TRUE(g_seen.WaitFor([] { return !g_seen.states.empty(); }));
}

// Nor can it come once this program closes the channel or puts another in
// its place: the single sender and a window's commands give up then, not at
// the end of their time-outs, and the close is not reported as the phone's.
TEST_F(Transport, SendersWaitingWhenTheChannelIsClosedGiveUpAtOnce) {
  phonesim::PhoneSim other(Fixture());
  const struct {
    const char* what;
    std::function<void()> close;
  } closes[] = {
      {"closed", [] { CloseComPort(); }},
      {"replaced", [&] { ASSERT_EQ(OpenComPort(other.OpenPty().c_str()), MEC_ERROR_SUCCESS); }},
  };
  constexpr int kNeverMs = 120000;
  for (const auto& c : closes) {
    SCOPED_TRACE(c.what);
    g_seen.Reset();
    sim.ReleaseHeld();
    const size_t before = sim.CommandsReceived(BK_CMD_MODEL_QUERY);
    OpenPhone();
    sim.Hold(BK_CMD_MODEL_QUERY);
    // Two commands of a window, written, and a single command after them.
    CommandWindow window(2);
    for (int i = 0; i < 2; ++i) {
      _BK_CMD_T cmd = ModelQuery();
      ASSERT_EQ(window.Send(&cmd, kNeverMs), MEC_ERROR_SUCCESS);
    }
    std::atomic<int> single{-1};
    std::jthread sender([&] {
      _BK_CMD_T cmd = ModelQuery();
      auto reply = std::make_unique<_BK_RES_T>();
      single = SendCmdToBack(&cmd, reply.get(), kNeverMs, true);
    });
    // On an assertion's way out the sender is answered before it is joined.
    struct LetGo {
      phonesim::PhoneSim& phone;
      ~LetGo() { phone.ReleaseHeld(); }
    } letGo{sim};
    ASSERT_TRUE(sim.WaitForCommands(BK_CMD_MODEL_QUERY, before + 3, kLongMs));
    const auto start = std::chrono::steady_clock::now();
    c.close();
    sender.join();
    EXPECT_EQ(single.load(), MEC_ERROR_COMM_FAILURE);
    EXPECT_TRUE(window.OldestEnded());
    EXPECT_EQ(window.Collect(nullptr), MEC_ERROR_COMM_FAILURE);
    EXPECT_EQ(window.Collect(nullptr), MEC_ERROR_COMM_FAILURE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kNeverMs / 2));
    std::lock_guard<std::mutex> g(g_seen.lock);
    EXPECT_TRUE(g_seen.states.empty());
  }
}

TEST_F(Transport, OpenWhileACloseRunsGivesThree) {
  std::string path = OpenPhone();
  {
    std::lock_guard<std::mutex> g(g_seen.lock);
    g_seen.blockCallbacks = true;
  }
  // An incoming-call callback holds the delivery thread, so the close waits
  // for it.
  sim.SendNotice(BK_NOTICE_INCOMING_CALL);
  ASSERT_TRUE(g_seen.WaitFor([] { return g_seen.callEntered; }));
  std::jthread closer([] { CloseComPort(); });
  // On every way out the callback goes on before the close is joined.
  struct LetGo {
    ~LetGo() { Unblock(); }
  } letGo;
  // Once the close has taken the channel, nothing is current.
  auto start = std::chrono::steady_clock::now();
  while (PostCmdToBack(nullptr, true) != MEC_ERROR_NOT_STARTED) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLongMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(OpenComPort(path.c_str()), MEC_ERROR_BUSY);
  Unblock();
  closer.join();
  EXPECT_EQ(OpenComPort(path.c_str()), MEC_ERROR_SUCCESS) << "after the close";
}

TEST_F(Transport, OpenComPortResults) {
  EXPECT_EQ(OpenComPort(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(OpenComPort(""), MEC_ERROR_MISSING_ARGUMENT);
  // A port that does not open leaves its channel current until the close.
  EXPECT_EQ(OpenComPort("/dev/no-such-port"), MEC_ERROR_COMM_FAILURE);
  _BK_CMD_T cmd = ModelQuery();
  auto reply = std::make_unique<_BK_RES_T>();
  EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), 100, true), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(PostCmdToBack(&cmd, true), MEC_ERROR_COMM_FAILURE) << "a post that was not sent is no success";
  EXPECT_EQ(PostCmdToBack(nullptr, true), MEC_ERROR_COMM_FAILURE);
  CloseComPort();
  EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), 100, true), MEC_ERROR_NOT_STARTED);
}

TEST_F(Transport, ReopeningClosesThePortItReplaces) {
  std::string first = OpenPhone();
  EXPECT_EQ(HandlesOn(first), 2) << "the simulator's own and the channel's";
  phonesim::PhoneSim other(Fixture());
  std::string second = other.OpenPty();
  ASSERT_EQ(OpenComPort(second.c_str()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(HandlesOn(first), 1) << "the replaced channel's port is closed";
  CloseComPort();
  EXPECT_EQ(HandlesOn(second), 1);
}

TEST_F(Transport, PostHandsOverWithoutWaiting) {
  OpenPhone();
  _BK_CMD_T cmd = ModelQuery();
  EXPECT_EQ(PostCmdToBack(&cmd, true), MEC_ERROR_SUCCESS);
  ASSERT_TRUE(sim.WaitForCommands(BK_CMD_MODEL_QUERY, 1, kLongMs));
  // Its reply has nobody to go to; the next send still gets its own.
  auto reply = std::make_unique<_BK_RES_T>();
  EXPECT_EQ(SendCmdToBack(&cmd, reply.get(), kLongMs, true), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ModelOf(*reply), "WCDMA_T62_V100");
}

// ---- several commands in flight

namespace {

// A non-volatile item read: the phone echoes the item in its reply.
_BK_CMD_T ItemRead(uint16_t item) {
  _BK_CMD_T c = DiagCommand(BK_CLASS_NV_ITEM, BK_CMD_NV_ITEM_READ, 133);
  c.byData[0] = BK_CMD_NV_ITEM_READ;
  c.byData[1] = static_cast<uint8_t>(item);
  c.byData[2] = static_cast<uint8_t>(item >> 8);
  return c;
}
uint16_t ItemOf(const _BK_RES_T& r) { return static_cast<uint16_t>(r.byData[1] | (r.byData[2] << 8)); }

}  // namespace

// A phone that answers one command after another keeps a full window busy,
// and every reply is handed back with the command it answers.
TEST_F(Transport, WindowAgainstAPhoneThatAnswersInOrder) {
  OpenPhone();
  CommandWindow window(CommandWindow::kMaxDepth);
  ASSERT_TRUE(window.Ready());
  const uint16_t commands = 200;
  uint16_t sent = 0, collected = 0;
  while (collected < commands) {
    while (sent < commands && !window.Full()) {
      _BK_CMD_T cmd = ItemRead(sent);
      ASSERT_EQ(window.Send(&cmd, kLongMs), MEC_ERROR_SUCCESS);
      EXPECT_EQ(cmd.uToken, 0u);
      ++sent;
    }
    const _BK_RES_T* reply = nullptr;
    ASSERT_EQ(window.Collect(&reply), MEC_ERROR_SUCCESS);
    EXPECT_EQ(reply->uCmdId, BK_CMD_NV_ITEM_READ);
    EXPECT_EQ(ItemOf(*reply), collected++);
  }
  EXPECT_EQ(window.Collect(nullptr), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(sim.CommandsReceived(BK_CMD_NV_ITEM_READ), commands);
}

// The phone answers the second command first: each reply reaches the
// sender whose command it answers, a window's and a single sender's alike.
TEST_F(Transport, RepliesOutOfOrderReachTheirSenders) {
  OpenPhone();
  sim.Hold(BK_CMD_MODEL_QUERY);
  CommandWindow window(2);
  _BK_CMD_T model = ModelQuery();
  ASSERT_EQ(window.Send(&model, kLongMs), MEC_ERROR_SUCCESS);
  _BK_CMD_T item = ItemRead(550);
  ASSERT_EQ(window.Send(&item, kLongMs), MEC_ERROR_SUCCESS);
  // A single sender's command goes out while both wait, and its reply comes first.
  _BK_CMD_T single = ItemRead(7);
  auto reply = std::make_unique<_BK_RES_T>();
  ASSERT_EQ(SendCmdToBack(&single, reply.get(), kLongMs, true), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ItemOf(*reply), 7);
  ASSERT_TRUE(sim.WaitForReplies(2, kLongMs));
  EXPECT_FALSE(window.OldestEnded()) << "the model query's reply is still held";

  sim.ReleaseHeld();
  const _BK_RES_T* first = nullptr;
  ASSERT_EQ(window.Collect(&first), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ModelOf(*first), "WCDMA_T62_V100");
  const _BK_RES_T* second = nullptr;
  ASSERT_EQ(window.Collect(&second), MEC_ERROR_SUCCESS);
  EXPECT_EQ(second->uCmdId, BK_CMD_NV_ITEM_READ);
  EXPECT_EQ(ItemOf(*second), 550);
  EXPECT_EQ(ModelOf(*first), "WCDMA_T62_V100") << "a collected reply stays until the next collect";
}

// While a single command holds the line for its round trip, a window waits
// for it instead of answering busy.
TEST_F(Transport, WindowWaitsOutASingleCommandsRoundTrip) {
  OpenPhone();
  std::jthread holder = HoldTheLine();
  std::jthread releaser([this] {
    // The item read cannot go before the model query's reply.
    EXPECT_EQ(sim.CommandsReceived(BK_CMD_NV_ITEM_READ), 0u);
    sim.ReleaseHeld();
  });
  CommandWindow window(4);
  _BK_CMD_T item = ItemRead(550);
  EXPECT_EQ(window.Send(&item, kLongMs), MEC_ERROR_SUCCESS);
  const _BK_RES_T* reply = nullptr;
  ASSERT_EQ(window.Collect(&reply), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ItemOf(*reply), 550);
  releaser.join();
  holder.join();
}

// Sixteen commands wait when the link breaks: all sixteen fail together,
// and the broken link takes no more.
TEST_F(Transport, LinkDroppedWithSixteenOutstandingFailsThemAllAtOnce) {
  ASSERT_TRUE(LinkOverTcp());
  sim.Hold(BK_CMD_MODEL_QUERY);
  CommandWindow window(16);
  for (int i = 0; i < 16; ++i) {
    _BK_CMD_T cmd = ModelQuery();
    ASSERT_EQ(window.Send(&cmd, 600000), MEC_ERROR_SUCCESS);
  }
  EXPECT_TRUE(window.Full());
  ASSERT_TRUE(sim.WaitForCommands(BK_CMD_MODEL_QUERY, 16, kLongMs));
  sim.DropLinks();
  EXPECT_EQ(window.Collect(nullptr), MEC_ERROR_COMM_FAILURE);
  for (int i = 1; i < 16; ++i) {
    EXPECT_TRUE(window.OldestEnded()) << "command " << i << " still waits";
    EXPECT_EQ(window.Collect(nullptr), MEC_ERROR_COMM_FAILURE);
  }
  // A command taken after the break waits for its batch, which the broken
  // link refuses.
  _BK_CMD_T cmd = ModelQuery();
  ASSERT_EQ(window.Send(&cmd, kLongMs), MEC_ERROR_SUCCESS);
  EXPECT_EQ(window.Collect(nullptr), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(window.Outstanding(), 0u);
}
