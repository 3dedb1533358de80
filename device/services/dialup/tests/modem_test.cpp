// The AT side against the simulated phone on a pseudo-terminal: the modem's
// initialisation, the IMSI, the PDP context and the quality of service as
// AT text reaches the phone; WM_DIAL_NO_SERVICE posted to a real window; and
// the modem-settings block over the diagnostic channel; the object's exports
// by ordinal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "device/protocol/Commands.h"
#include "device/services/dialup/CBI_NetWork.h"
#include "device/services/dialup/tests/dial_test_support.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/types/DialServiceOrdinals.h"
#include "platform/core/module.h"
#include "platform/core/utf.h"

using dial_test::DialFolder;
using dial_test::DialWindow;
using dial_test::kModemDriver;
using dial_test::Phone;

namespace {

const char kProfile[] = "CfgName=Velmar\nUserName=user\nPassWord=Pa55-w0rd!secret\nAPN=internet\nPDPType=IP\n";

// The channel the operation opened has been closed again.
bool NoChannelLeft() {
  _BK_CMD_T cmd{};
  return SendCmdToBack(&cmd, nullptr, 10, true) == MEC_ERROR_NOT_STARTED;
}

std::string LastLine(const phonesim::PhoneSim& sim, const std::string& prefix) {
  auto lines = sim.AtLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind(prefix, 0) == 0) return *it;
  return {};
}

// What an earlier user of the modem's port wrote to it and left there (a
// dial stopped as it wrote), through a handle of its own.
void LeftOnTheLine(const std::string& pty, const std::string& bytes) {
  const int fd = open(pty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// Whether the modem has received command `id` (waited for 10 s at most).
bool Received(const phonesim::PhoneSim& sim, uint16_t id) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sim.CommandsReceived(id) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return sim.CommandsReceived(id) > 0;
}

}  // namespace

// "*99*N#" names the context; "*99*3#" also asks for SDU size 0.
TEST(ApnAndQos, DialNumberGivesContextIdAndSduSize) {
  DialFolder folder;
  Phone phone(folder);
  struct Case {
    const char* number;
    const char* context;
    const char* qos;
  };
  const Case cases[] = {
      {"*99*3#", "AT+CGDCONT=3,\"IP\",\"internet\",\"\"", "AT+CGEQREQ=3,2,128,384,0,0,0,0"},
      {"*99#", "AT+CGDCONT=1,\"IP\",\"internet\",\"\"", "AT+CGEQREQ=1,2,128,384,0,0,0,1500"},
      {"*99*9#", "AT+CGDCONT=1,\"IP\",\"internet\",\"\"", "AT+CGEQREQ=1,2,128,384,0,0,0,1500"},
      {"*99*8#", "AT+CGDCONT=8,\"IP\",\"internet\",\"\"", "AT+CGEQREQ=8,2,128,384,0,0,0,1500"},
      {"*99*0#", "AT+CGDCONT=1,\"IP\",\"internet\",\"\"", "AT+CGEQREQ=1,2,128,384,0,0,0,1500"},
      {"*99**3#", "AT+CGDCONT=1,\"IP\",\"internet\",\"\"", "AT+CGEQREQ=1,2,128,384,0,0,0,1500"},
  };
  for (const Case& c : cases) {
    folder.Profile(std::string(kProfile) + "Number=" + c.number + "\nNetSetValue=5\n");
    CBI_NetWork_AT_Base net;
    net.initNetWork();
    ASSERT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_SUCCESS) << c.number << "\n"
                                                                          << ::testing::PrintToString(phone.sim.Complaints());
    EXPECT_EQ(LastLine(phone.sim, "AT+CGDCONT="), c.context) << c.number;
    EXPECT_EQ(LastLine(phone.sim, "AT+CGEQREQ="), c.qos) << c.number;
    EXPECT_TRUE(NoChannelLeft()) << c.number;
  }
  auto lines = phone.sim.AtLines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
            (std::vector<std::string>{"AT", "AT+CPIN?", "AT+CREG?", "AT+CGDCONT=3,\"IP\",\"internet\",\"\"",
                                      "AT+CGEQREQ=3,2,128,384,0,0,0,0", "AT"}));
  EXPECT_TRUE(phone.sim.Complaints().empty());
}

TEST(ApnAndQos, RateChoiceGivesTheBitRates) {
  DialFolder folder;
  Phone phone(folder);
  struct Case {
    int choice;
    const char* qos;  // nullptr: no quality-of-service command
  };
  const Case cases[] = {
      {0, "AT+CGEQREQ=1,2,64,64,0,0,0,1500"},    {1, "AT+CGEQREQ=1,2,64,128,0,0,0,1500"},
      {3, "AT+CGEQREQ=1,2,64,2048,0,0,0,1500"},  {5, "AT+CGEQREQ=1,2,128,384,0,0,0,1500"},
      {8, "AT+CGEQREQ=1,2,384,2048,0,0,0,1500"}, {9, "AT+CGEQREQ=1,2,0,0,0,0,0,1500"},
      {42, "AT+CGEQREQ=1,2,128,384,0,0,0,1500"}, {10, "AT+CGEQREQ=1,2,128,384,0,0,0,1500"},
      {-1, nullptr},
  };
  for (const Case& c : cases) {
    folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=" + std::to_string(c.choice) + "\n");
    CBI_NetWork_AT_Base net;
    net.initNetWork();
    size_t before = phone.sim.CommandsReceived(BK_AT_QOS_3G);
    EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_SUCCESS) << c.choice;
    if (c.qos) {
      EXPECT_EQ(LastLine(phone.sim, "AT+CGEQREQ="), c.qos) << c.choice;
    } else {
      EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_QOS_3G), before) << "a negative choice sends no request";
    }
  }
  // Without a request, the PDP context's result is the result.
  phone.sim.Refuse(BK_AT_PDP_CONTEXT);
  CBI_NetWork_AT_Base net;
  net.initNetWork();
  EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_COMM_FAILURE);
}

// The dial-up program dials only on 0: a refused PDP context must not be
// hidden by the quality-of-service command that follows it.
TEST(ApnAndQos, FirstFailureIsTheResult) {
  DialFolder folder;
  Phone phone(folder);
  folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=2\n");
  struct Case {
    bool refuseContext, refuseQos;
    _MEC_ERROR rc;
  };
  for (const Case& c : {Case{true, false, MEC_ERROR_COMM_FAILURE}, Case{false, true, MEC_ERROR_COMM_FAILURE},
                        Case{true, true, MEC_ERROR_COMM_FAILURE}, Case{false, false, MEC_ERROR_SUCCESS}}) {
    phone.sim.ClearBehaviour();
    phone.sim.Refuse(BK_AT_PDP_CONTEXT, c.refuseContext);
    phone.sim.Refuse(BK_AT_QOS_3G, c.refuseQos);
    size_t qosBefore = phone.sim.CommandsReceived(BK_AT_QOS_3G);
    CBI_NetWork_AT_Base net;
    net.initNetWork();
    EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), c.rc) << c.refuseContext << c.refuseQos;
    EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_QOS_3G), qosBefore + 1) << "the request is still sent";
  }
}

// What the object read is sent, not the record handed in.
TEST(ApnAndQos, TheObjectsOwnProfileIsSent) {
  DialFolder folder;
  Phone phone(folder);
  folder.Profile(std::string(kProfile) + "Number=*99*2#\nNetSetValue=-1\nAssignedIP=10.20.30.40\n");
  CBI_NetWork_AT_Base net;
  net.initNetWork();
  _TYPE_CFG_NETWORK other{};
  std::u16string apn = u"other.apn";
  std::copy(apn.begin(), apn.end(), other.APN);
  other.NetSetValue = 5;
  EXPECT_EQ(net.SetAPNCGEQREQ(other), MEC_ERROR_SUCCESS);
  EXPECT_EQ(LastLine(phone.sim, "AT+CGDCONT="), "AT+CGDCONT=2,\"IP\",\"internet\",\"10.20.30.40\"");
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_QOS_3G), 0u);
  ASSERT_EQ(phone.sim.Modem().Contexts().count(2), 1u);
  EXPECT_EQ(phone.sim.Modem().Contexts().at(2).address, "10.20.30.40");
}

// Profile texts become quoted parameters of an AT command line: a text that
// would end the quotes or start a second command is never sent.
TEST(ApnAndQos, ProfileTextsThatWouldSplitTheCommandLine) {
  DialFolder folder;
  Phone phone(folder);
  folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=-1\n");
  struct Case {
    const char* what;
    std::u16string pdpType, apn, address;
    _MEC_ERROR rc;
    const char* line;  // what reaches the phone
  };
  const Case cases[] = {
      {"quote in the APN", u"IP", u"inter\"net", u"", MEC_ERROR_FAILURE, nullptr},
      {"second command after ';'", u"IP", u"internet;+CFUN=0", u"", MEC_ERROR_FAILURE, nullptr},
      {"carriage return", u"IP", u"internet\rATD123", u"", MEC_ERROR_FAILURE, nullptr},
      {"line feed in the address", u"IP", u"internet", u"10.0.0.1\n", MEC_ERROR_FAILURE, nullptr},
      {"tab in the PDP type", u"I\tP", u"internet", u"", MEC_ERROR_FAILURE, nullptr},
      {"DEL", u"IP", u"inter\x7Fnet", u"", MEC_ERROR_FAILURE, nullptr},
      {"letters beyond ASCII", u"IP", u"intérnet", u"", MEC_ERROR_SUCCESS, "AT+CGDCONT=1,\"IP\",\"intérnet\",\"\""},
      {"a 104-character APN is cut to 100 bytes", u"IP", std::u16string(103, u'a'), u"", MEC_ERROR_SUCCESS,
       nullptr},
  };
  for (const Case& c : cases) {
    CBI_NetWork_AT_Base net;
    net.initNetWork();
    std::fill(std::begin(net.m_stNetWorkCfg.APN), std::end(net.m_stNetWorkCfg.APN), u'\0');
    std::copy(c.pdpType.begin(), c.pdpType.end(), net.m_stNetWorkCfg.PDPType);
    std::copy(c.apn.begin(), c.apn.end(), net.m_stNetWorkCfg.APN);
    std::copy(c.address.begin(), c.address.end(), net.m_stNetWorkCfg.AssignedIP);
    size_t before = phone.sim.CommandsReceived(BK_AT_PDP_CONTEXT);
    EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), c.rc) << c.what;
    EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_PDP_CONTEXT), before + (c.rc == MEC_ERROR_SUCCESS ? 1 : 0)) << c.what;
    if (c.line) {
      EXPECT_EQ(LastLine(phone.sim, "AT+CGDCONT="), c.line) << c.what;
    }
    EXPECT_TRUE(NoChannelLeft()) << c.what;
  }
  EXPECT_EQ(phone.sim.Modem().Contexts().at(1).apn, std::string(100, 'a'));
  EXPECT_TRUE(phone.sim.Complaints().empty());
}

// A set-up its user stops while the modem owes an answer (AT+CGDCONT
// unanswered) ends at once, sends nothing more and closes the port; one
// stopped before it began sends nothing at all.
TEST(ApnAndQos, AStoppedSetUpEndsAtOnceAndSendsNothingMore) {
  DialFolder folder;
  Phone phone(folder);
  folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=5\n");
  CBI_NetWork_AT_Base net;
  net.initNetWork();
  phone.sim.Silence(BK_AT_PDP_CONTEXT);
  std::atomic<bool> stop{false};
  std::atomic<_MEC_ERROR> rc{MEC_ERROR_SUCCESS};
  std::thread setUp([&] { rc = net.SetAPNCGEQREQ(net.m_stNetWorkCfg, stop); });
  ASSERT_TRUE(Received(phone.sim, BK_AT_PDP_CONTEXT));
  ASSERT_EQ(phone.sim.CommandsReceived(BK_AT_PDP_CONTEXT), 1u);
  const auto stopped = std::chrono::steady_clock::now();
  stop = true;
  CBI_NetWork_AT_Base::StopWaiting();
  setUp.join();
  // Bounds the 10 s the modem's answer is otherwise waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
  EXPECT_NE(rc.load(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_QOS_3G), 0u);
  EXPECT_TRUE(NoChannelLeft());

  phone.sim.Silence(BK_AT_PDP_CONTEXT, false);
  const size_t attentions = phone.sim.CommandsReceived(BK_AT_ATTENTION);
  EXPECT_NE(net.SetAPNCGEQREQ(net.m_stNetWorkCfg, stop), MEC_ERROR_SUCCESS);
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_ATTENTION), attentions);
  EXPECT_TRUE(NoChannelLeft());
  // The same object without a stop flag sets the modem up as ever.
  EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_SUCCESS);
}

// An IMSI read its user stops while the modem owes the answer (AT+CIMI
// unanswered) ends at once, sends nothing more, closes the port and posts no
// WM_DIAL_NO_SERVICE: the user stopped it, the service did not fail.
TEST(Imsi, AStoppedReadEndsAtOnceAndIsNoFailureOfTheService) {
  DialFolder folder;
  Phone phone(folder);
  DialWindow window;
  CBI_NetWork_AT_Base net;
  phone.sim.Silence(BK_AT_IMSI);
  std::atomic<bool> stop{false};
  std::atomic<_MEC_ERROR> rc{MEC_ERROR_SUCCESS};
  WCHAR code[36] = {}, imsi[36] = {};
  std::thread read([&] { rc = net.InitAndGetIMSI(code, imsi, stop); });
  ASSERT_TRUE(Received(phone.sim, BK_AT_IMSI));
  ASSERT_EQ(phone.sim.CommandsReceived(BK_AT_IMSI), 1u);
  const size_t lines = phone.sim.AtLines().size();
  const auto stopped = std::chrono::steady_clock::now();
  stop = true;
  CBI_NetWork_AT_Base::StopWaiting();
  read.join();
  // Bounds the 10 s the modem's answer is otherwise waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
  EXPECT_NE(rc.load(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(phone.sim.AtLines().size(), lines);
  EXPECT_TRUE(NoChannelLeft());
  EXPECT_FALSE(net.PhoneLinkEnded());
  EXPECT_EQ(window.NoServicePosts(), 0);
  // Not stopped, the same read answers.
  phone.sim.Silence(BK_AT_IMSI, false);
  std::atomic<bool> go{false};
  EXPECT_EQ(net.InitAndGetIMSI(code, imsi, go), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(code), u"00101");
}

// The phone's link ending under an operation (the phone unplugged while the
// modem owes an answer) makes its failure the phone's; the modem refusing a
// command does not.
TEST(ModemInit, ALinkEndingUnderAnOperationIsThePhones) {
  const struct {
    const char* what;
    uint16_t command;  // the command the modem leaves unanswered or refuses
    bool imsi;         // the IMSI read, else the set-up
    bool drop;         // the link ends, else the modem refuses
  } rows[] = {
      {"the set-up, the link gone", BK_AT_PDP_CONTEXT, false, true},
      {"the IMSI read, the link gone", BK_AT_IMSI, true, true},
      {"the set-up, refused", BK_AT_PDP_CONTEXT, false, false},
      {"the IMSI read, refused", BK_AT_IMSI, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    DialFolder folder;
    Phone phone(folder);
    folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=5\n");
    DialWindow window;
    CBI_NetWork_AT_Base net;
    net.initNetWork();
    if (r.drop) phone.sim.Silence(r.command);
    else phone.sim.Refuse(r.command);
    std::atomic<bool> stop{false};
    std::atomic<_MEC_ERROR> rc{MEC_ERROR_SUCCESS};
    WCHAR code[36] = {}, imsi[36] = {};
    const auto started = std::chrono::steady_clock::now();
    std::thread run([&] {
      rc = r.imsi ? net.InitAndGetIMSI(code, imsi, stop) : net.SetAPNCGEQREQ(net.m_stNetWorkCfg, stop);
    });
    if (r.drop) {
      EXPECT_TRUE(Received(phone.sim, r.command));
      phone.sim.DropLinks();
    }
    run.join();
    // Bounds the 10 s the answer is otherwise waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    EXPECT_NE(rc.load(), MEC_ERROR_SUCCESS);
    EXPECT_EQ(net.PhoneLinkEnded(), r.drop);
    EXPECT_TRUE(NoChannelLeft());
    window.NoServicePosts();
  }
}

// A set-up starts from the modem as an earlier dial stopped at any moment
// left it: a command line cut before its CR is deleted, not run (a dial
// would place a call the set-up then takes for no answer), and a data call
// still up is ended by DTR, after which the modem answers; it all takes
// seconds, not the four "AT"s waited out for 10 s each.
TEST(ModemInit, ASetUpStartsFromACleanModem) {
  const struct {
    const char* what;
    std::string left;
    bool call;  // the call of what was left is up
  } rows[] = {
      {"a dial cut before its CR", "ATD*99#", false},
      {"a PDP context cut in its APN", "AT+CGDCONT=1,\"IP\",\"internet.d", false},
      {"a data call left up, DTR up", "ATD*99#\r", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    DialFolder folder;
    Phone phone(folder);
    folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=5\n");
    CBI_NetWork_AT_Base net;
    net.initNetWork();
    LeftOnTheLine(phone.pty, r.left);
    // The modem has taken it (an open of the port drops what waits unread).
    if (r.call) ASSERT_TRUE(phone.sim.WaitForCalls(1, 1, 10000));
    else ASSERT_TRUE(phone.sim.WaitForPartialAtLine(r.left, 10000));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_SUCCESS);
    // Bounds the 40 s of four unanswered "AT"s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(phone.sim.CallsConnected(), r.call ? 1u : 0u) << "the cut dial was run";
    EXPECT_EQ(phone.sim.CallsRunning(), 0u);
    EXPECT_EQ(LastLine(phone.sim, "AT+CGDCONT="), "AT+CGDCONT=1,\"IP\",\"internet\",\"\"");
    EXPECT_TRUE(phone.sim.Complaints().empty());
    EXPECT_TRUE(NoChannelLeft());
  }
}

// A modem that does not come back (it answers nothing at all) is told in
// seconds: each "AT" is waited for a short while, with DTR dropped between.
TEST(ModemInit, AModemThatDoesNotAnswerIsToldInSeconds) {
  DialFolder folder;
  Phone phone(folder);
  folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=5\n");
  CBI_NetWork_AT_Base net;
  net.initNetWork();
  phone.sim.Silence(BK_AT_ATTENTION);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_COMM_FAILURE);
  const auto took = std::chrono::steady_clock::now() - started;
  RecordProperty("told_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  // Bounds the 40 s of four "AT"s waited for 10 s each.
  EXPECT_LT(took, std::chrono::seconds(25));
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_ATTENTION), 4u);
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_SIM_READY), 0u);
  EXPECT_TRUE(NoChannelLeft());
}

// "AT" is tried four times before the SIM and the network are asked.
TEST(ModemInit, AttentionIsTriedFourTimes) {
  DialFolder folder;
  Phone phone(folder);
  folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=-1\n");
  DialWindow window;
  CBI_NetWork_AT_Base net;
  net.initNetWork();

  phone.sim.RefuseNext(BK_AT_ATTENTION, 3);
  EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_SUCCESS);
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_ATTENTION), 4u);
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_SIM_READY), 1u);

  phone.sim.RefuseNext(BK_AT_ATTENTION, 4);
  EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_ATTENTION), 8u);
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_SIM_READY), 1u) << "no SIM check after four failures";
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_PDP_CONTEXT), 1u);
  EXPECT_EQ(window.NoServicePosts(), 0) << "a modem that does not answer is not reported by the APN set-up";
  EXPECT_TRUE(NoChannelLeft());

  WCHAR code[6], imsi[36];
  phone.sim.RefuseNext(BK_AT_ATTENTION, 4);
  EXPECT_EQ(net.InitAndGetIMSI(code, imsi), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(window.NoServicePosts(), 1) << "but by the IMSI read";
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_IMSI), 0u);
}

TEST(ModemInit, SimAndNetworkMustBeReady) {
  struct Case {
    const char* sim;
    int network;
    _MEC_ERROR rc;
    size_t registrationAsked;
  };
  const Case cases[] = {
      {"SIM PIN", 1, MEC_ERROR_COMM_FAILURE, 0},
      {"ABSENT", 1, MEC_ERROR_COMM_FAILURE, 0},
      {"READY", 0, MEC_ERROR_COMM_FAILURE, 1},
      {"READY", 2, MEC_ERROR_COMM_FAILURE, 1},
      {"READY", 5, MEC_ERROR_SUCCESS, 1},
  };
  for (const Case& c : cases) {
    DialFolder folder;
    phonesim::PhoneModel model = phonesim::Fixture("diag_t62.phone");
    model.sim1 = c.sim;
    model.network = c.network;
    Phone phone(folder, model);
    DialWindow window;
    CBI_NetWork_AT_Base net;
    WCHAR code[6], imsi[36];
    EXPECT_EQ(net.InitAndGetIMSI(code, imsi), c.rc) << c.sim << " " << c.network;
    EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_NETWORK_REG), c.registrationAsked) << c.sim;
    EXPECT_EQ(window.NoServicePosts(), c.rc == MEC_ERROR_SUCCESS ? 0 : 1) << c.sim << " " << c.network;
  }
}

TEST(Imsi, OperatorCodeIsTheFirstFiveDigits) {
  struct Case {
    std::string imsi;
    std::u16string code, whole;
  };
  const Case cases[] = {
      {"460001234567890", u"46000", u"460001234567890"},
      {"3102", u"3102", u"3102"},
      // More than the callers' 36 characters hold: 35 and the terminator.
      {std::string(40, '9'), u"99999", std::u16string(35, u'9')},
  };
  for (const Case& c : cases) {
    DialFolder folder;
    phonesim::PhoneModel model = phonesim::Fixture("diag_t62.phone");
    model.imsi = c.imsi;
    Phone phone(folder, model);
    // Exactly the room the callers give, so a write past it is caught.
    auto code = std::make_unique<WCHAR[]>(6);
    auto imsi = std::make_unique<WCHAR[]>(36);
    CBI_NetWork_AT_Base net;
    ASSERT_EQ(net.InitAndGetIMSI(code.get(), imsi.get()), MEC_ERROR_SUCCESS) << c.imsi;
    EXPECT_EQ(std::u16string(code.get()), c.code);
    EXPECT_EQ(std::u16string(imsi.get()), c.whole);
    EXPECT_EQ(std::string(net.m_szModemPort), phone.pty);
    EXPECT_TRUE(NoChannelLeft());
  }
  CBI_NetWork_AT_Base net;
  WCHAR code[6];
  EXPECT_EQ(net.InitAndGetIMSI(code, nullptr), MEC_ERROR_MISSING_ARGUMENT);
}

// No modem: the dial-up program's window hears it, whichever step failed.
TEST(NoService, PostedToTheDialWindow) {
  struct Case {
    const char* what;
    std::vector<std::string> ports;  // of the modem driver; none: its key has no "Enum"
    bool driverListed;
    _MEC_ERROR rc;
  };
  const Case cases[] = {
      {"driver key without Enum", {}, false, MEC_ERROR_REGISTRY_MISSING},
      {"driver without instances", {}, true, MEC_ERROR_NOTHING_OBTAINED},
      {"no instance with a port", {"", ""}, true, MEC_ERROR_REGISTRY_MISSING},
      {"port that does not open", {"/dev/velmar-no-such-modem"}, true, MEC_ERROR_COMM_FAILURE},
  };
  for (const Case& c : cases) {
    DialFolder folder;
    folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=5\n");
    folder.Driver(c.driverListed ? kModemDriver : "SYSTEM\\CurrentControlSet\\Services\\otherdriver", c.ports);
    DialWindow window;
    CBI_NetWork_AT_Base net;
    net.initNetWork();
    EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), c.rc) << c.what;
    EXPECT_EQ(window.NoServicePosts(), 1) << c.what;
    WCHAR code[6] = u"x", imsi[36] = u"y";
    EXPECT_EQ(net.InitAndGetIMSI(code, imsi), c.rc) << c.what;
    EXPECT_EQ(window.NoServicePosts(), 1) << c.what;
    EXPECT_EQ(code[0], u'x') << "nothing written on failure";
    EXPECT_TRUE(NoChannelLeft()) << c.what;
  }
  // Without the dial-up program nothing is posted anywhere.
  DialFolder folder;
  CBI_NetWork_AT_Base net;
  EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_REGISTRY_MISSING);
}

// The profile's password reaches neither the phone nor the log.
TEST(NetworkLog, PasswordIsNeverLogged) {
  DialFolder folder;
  Phone phone(folder);
  folder.Profile(std::string(kProfile) + "Number=*99#\nNetSetValue=5\n");
  CBI_NetWork_AT_Base net;
  net.initNetWork();
  EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_SUCCESS);
  phone.sim.Refuse(BK_AT_PDP_CONTEXT);
  EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_COMM_FAILURE);
  phone.sim.ClearBehaviour();
  std::u16string bad = u"inter;net";
  std::copy(bad.begin(), bad.end(), net.m_stNetWorkCfg.APN);
  EXPECT_EQ(net.SetAPNCGEQREQ(net.m_stNetWorkCfg), MEC_ERROR_FAILURE);
  folder.Driver(kModemDriver, {});
  WCHAR code[6], imsi[36];
  EXPECT_NE(net.InitAndGetIMSI(code, imsi), MEC_ERROR_SUCCESS);

  std::string log = folder.Log();
  EXPECT_NE(log.find("network"), std::string::npos) << "the failures were logged";
  EXPECT_NE(log.find("APN holds a quote"), std::string::npos) << log;
  EXPECT_EQ(log.find("Pa55-w0rd!secret"), std::string::npos) << log;
  for (const auto& line : phone.sim.AtLines()) EXPECT_EQ(line.find("Pa55"), std::string::npos) << line;
}

// The diagnostic side: the modem-settings block over the process's channel.
class ModemSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    pty_ = sim_.OpenPty();
    ASSERT_EQ(OpenComPort(pty_.c_str()), MEC_ERROR_SUCCESS);
    SetDiagCmdVersion(sim_.Model().commandSet);
  }
  void TearDown() override { CloseComPort(); }

  DialFolder folder_;
  phonesim::PhoneSim sim_{phonesim::Fixture("diag_t62.phone")};
  std::string pty_;
  CBI_NetWork_Diag_Base diag_;
};

TEST_F(ModemSettings, WrittenAndReadBack) {
  _MEC_FILE_SYSTEM_MODEM in{};
  std::u16string t1(25, u'a');  // fills its field: no terminator in the caller's record
  std::copy(t1.begin(), t1.end(), in.szText1);
  std::u16string t2 = u"second \U0001F511 text";
  std::copy(t2.begin(), t2.end(), in.szText2);
  in.uNumber = 0x01020304;
  std::u16string t3(33, u'c');
  std::copy(t3.begin(), t3.end(), in.szText3);
  std::u16string t4(64, u'd');
  std::copy(t4.begin(), t4.end(), in.szText4);
  ASSERT_EQ(diag_.NwSetMeModemInfMe(&in), MEC_ERROR_SUCCESS) << ::testing::PrintToString(sim_.Complaints());

  // The block as the phone got it: texts at 0, 50, 256, 386 of the block
  // (4, 54, 260, 390 of the payload), each terminated.
  std::vector<uint8_t> block = sim_.Modem().SettingsBlock();
  auto wideAt = [&](size_t off) {
    std::u16string s;
    for (size_t i = off; block[i] || block[i + 1]; i += 2) s.push_back(static_cast<char16_t>(block[i] | (block[i + 1] << 8)));
    return s;
  };
  EXPECT_EQ(wideAt(0), std::u16string(24, u'a'));
  EXPECT_EQ(wideAt(50), t2);
  EXPECT_EQ(block[252], 4);
  EXPECT_EQ(block[255], 1);
  EXPECT_EQ(wideAt(256), t3);
  EXPECT_EQ(wideAt(386), t4);

  _MEC_FILE_SYSTEM_MODEM out;
  std::memset(&out, 0xFF, sizeof out);
  ASSERT_EQ(diag_.NwGetMeModemInfMe(&out), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(out.szText1), std::u16string(24, u'a'));
  EXPECT_EQ(std::u16string(out.szText2), t2);
  EXPECT_EQ(out.uNumber, 0x01020304u);
  EXPECT_EQ(std::u16string(out.szText3), t3);
  EXPECT_EQ(std::u16string(out.szText4), t4);

  // A third text of 64 characters from the phone keeps 33 in the record.
  std::vector<uint8_t> reply(8 + 516, 0);
  for (size_t i = 0; i < 64; ++i) reply[8 + 256 + 2 * i] = 'z';
  sim_.SetCannedReply(BK_CMD_MODEM_SETTINGS_READ, {1, reply});
  ASSERT_EQ(diag_.getMeModemInfMe(&out), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(out.szText3), std::u16string(33, u'z'));
}

TEST_F(ModemSettings, FailuresAndThePhonesStatus) {
  _MEC_FILE_SYSTEM_MODEM rec{};
  EXPECT_EQ(diag_.NwSetMeModemInfMe(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(diag_.NwGetMeModemInfMe(nullptr), MEC_ERROR_MISSING_ARGUMENT);

  std::vector<uint8_t> status(8, 0);
  status[4] = 5;
  sim_.SetCannedReply(BK_CMD_MODEM_SETTINGS_WRITE, {1, status});
  EXPECT_EQ(diag_.NwSetMeModemInfMe(&rec), MecFileSystemError(5));
  status.resize(8 + 516);
  sim_.SetCannedReply(BK_CMD_MODEM_SETTINGS_READ, {1, status});
  EXPECT_EQ(diag_.NwGetMeModemInfMe(&rec), MecFileSystemError(5));

  sim_.SetCannedReply(BK_CMD_MODEM_SETTINGS_READ, {1, std::vector<uint8_t>(100, 0)});
  EXPECT_EQ(diag_.NwGetMeModemInfMe(&rec), MEC_ERROR_COMM_FAILURE) << "a block cut short";
  sim_.ClearBehaviour();
  sim_.Refuse(BK_CMD_MODEM_SETTINGS_WRITE);
  EXPECT_EQ(diag_.NwSetMeModemInfMe(&rec), MEC_ERROR_COMM_FAILURE);
  CloseComPort();
  EXPECT_EQ(diag_.NwGetMeModemInfMe(&rec), MEC_ERROR_NOT_STARTED) << "no command channel";
  EXPECT_TRUE(sim_.Complaints().empty());
}

// A window that may not include the library binds the AT network object by
// name and ordinal. The operator code is read from the phone's modem; while
// the process holds another link as its command channel (the main program's
// link to the phone) the modem does not take its place.
TEST(Exports, TheNetworkObjectByOrdinal) {
  DialFolder folder;
  Phone phone(folder);
  folder.Profile("APN=internet\nPassWord=Pa55-w0rd!secret\n");
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DialService.so", folder.path() / "DialService.so");
  HMODULE library = LoadLibraryW(u"DialService.dll");
  ASSERT_NE(library, nullptr) << LastLoadError();
  auto bind = [&](unsigned ordinal) { return GetProcAddress(library, MAKEINTRESOURCEA(ordinal)); };
  auto create = reinterpret_cast<PFN_NwCreateNetWorkAt>(bind(DIAL_ORDINAL_CREATE_NETWORK_AT));
  auto remove = reinterpret_cast<PFN_NwDeleteNetWork>(bind(DIAL_ORDINAL_DELETE_NETWORK));
  auto init = reinterpret_cast<PFN_NwInitNetWork>(bind(DIAL_ORDINAL_INIT_NETWORK));
  auto imsi = reinterpret_cast<PFN_NwInitAndGetIMSI>(bind(DIAL_ORDINAL_INIT_AND_GET_IMSI));
  auto imsiUntil = reinterpret_cast<PFN_NwInitAndGetIMSIUntil>(bind(DIAL_ORDINAL_INIT_AND_GET_IMSI_UNTIL));
  auto stopWaiting = reinterpret_cast<PFN_NwStopWaiting>(bind(DIAL_ORDINAL_STOP_WAITING));
  ASSERT_TRUE(create && remove && init && imsi && imsiUntil && stopWaiting);

  HDIALNETWORK network = create();
  ASSERT_NE(network, nullptr);
  _TYPE_CFG_NETWORK profile{};
  EXPECT_EQ(init(network, &profile), MEC_ERROR_NOT_SUPPORTED) << "the base's read, which callers ignore";
  EXPECT_EQ(std::u16string(profile.APN), u"internet");
  EXPECT_EQ(init(network, nullptr), MEC_ERROR_MISSING_ARGUMENT);
  WCHAR code[36] = {}, whole[36] = {};
  ASSERT_EQ(imsi(network, code, whole), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(code), u"00101");
  EXPECT_EQ(std::u16string(whole), u"001010123456789");
  EXPECT_TRUE(NoChannelLeft());

  // Another phone's link as the process's channel: refused, nothing sent to
  // the modem, the link kept.
  phonesim::PhoneSim linked(phonesim::Fixture("diag_t62.phone"));
  const std::string linkedPort = linked.OpenPty();
  ASSERT_EQ(OpenComPort(linkedPort.c_str()), MEC_ERROR_SUCCESS);
  const size_t asked = phone.sim.CommandsReceived(BK_AT_IMSI);
  EXPECT_EQ(imsi(network, code, whole), MEC_ERROR_BUSY);
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_IMSI), asked);
  EXPECT_TRUE(HasCurrentChannel());
  std::atomic<bool> stop{false};
  bool linkEnded = true;
  EXPECT_EQ(imsiUntil(network, code, whole, &stop, &linkEnded), MEC_ERROR_BUSY);
  EXPECT_FALSE(linkEnded);
  EXPECT_EQ(phone.sim.CommandsReceived(BK_AT_IMSI), asked);
  EXPECT_EQ(CloseComPort(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(imsi(nullptr, code, whole), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(imsiUntil(network, code, whole, nullptr, nullptr), MEC_ERROR_MISSING_ARGUMENT);

  // Under a stop flag: read as ever while it is clear; once it is set and
  // the waits are ended, nothing more goes to the modem.
  std::fill(std::begin(code), std::end(code), u'\0');
  EXPECT_EQ(imsiUntil(network, code, whole, &stop, &linkEnded), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(code), u"00101");
  EXPECT_FALSE(linkEnded);
  stop = true;
  stopWaiting();
  const size_t lines = phone.sim.AtLines().size();
  EXPECT_NE(imsiUntil(network, code, whole, &stop, nullptr), MEC_ERROR_SUCCESS);
  EXPECT_EQ(phone.sim.AtLines().size(), lines);
  EXPECT_TRUE(NoChannelLeft());
  remove(network);
  remove(nullptr);
}
