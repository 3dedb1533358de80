// The simulated phone's modem: AT commands as a phone answers them (forms it
// does not have, parameters it does not take, read forms reporting what was
// set) and command frames of the wrong kind or class refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "device/protocol/Commands.h"
#include "platform/jobrunner/BkRecords.h"
#include "platform/jobrunner/PhoneProtocol.h"
#include "tools/phonesim/AtModem.h"
#include "tools/phonesim/PhoneSim.h"

using phonesim::AtModem;
using phonesim::PhoneModel;
using phonesim::PhoneSim;

namespace {

std::string Ask(AtModem& modem, const std::string& line) {
  std::string name, params;
  uint8_t form = 0;
  EXPECT_TRUE(phoneproto::ParseAtCommandLine(line, name, form, params)) << line;
  return modem.Answer(name, form, params);
}

const char kOk[] = "\r\nOK\r\n";
const char kError[] = "\r\nERROR\r\n";
const char kBad[] = "\r\n+CME ERROR: 50\r\n";

}  // namespace

TEST(AtModem, AnswersEveryListedFormAndRefusesTheRest) {
  PhoneModel model = phonesim::Fixture("diag_t62.phone");
  AtModem modem(model);
  struct Case {
    std::string line;
    std::string answer;
  };
  const Case cases[] = {
      {"AT", kOk},
      {"at", kOk},
      {"AT+CIMI", "\r\n001010123456789\r\n\r\nOK\r\n"},
      {"AT+CPIN?", "\r\n+CPIN: READY\r\n\r\nOK\r\n"},
      {"AT+CREG?", "\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
      {"AT+CGDCONT?", kOk},  // nothing defined yet
      {"AT+CGEQREQ?", kOk},
      // Forms the commands do not have.
      {"AT?", kError},
      {"AT+CIMI?", kError},
      {"AT+CPIN", kError},
      {"AT+CPIN=1234", kError},
      {"AT+CREG", kError},
      {"AT+CGDCONT", kError},
      {"AT+CGEQREQ", kError},
      {"AT+CFUN=0", kError},
      {"ATD*99#", kError},
      // Parameters a phone does not take.
      {"AT+CGDCONT=0,\"IP\",\"internet\"", kBad},
      {"AT+CGDCONT=17,\"IP\",\"internet\"", kBad},
      {"AT+CGDCONT=x,\"IP\"", kBad},
      {"AT+CGDCONT=1,IP,\"internet\"", kBad},
      {"AT+CGDCONT=1,\"\",\"internet\",\"\"", kBad},
      {"AT+CGDCONT=1,\"X25\",\"internet\"", kBad},
      {"AT+CGDCONT=1,\"IP\",internet", kBad},
      {"AT+CGDCONT=1,\"IP\",\"internet", kBad},
      {"AT+CGDCONT=1,\"IP\",\"internet\",\"10.0.0\"", kBad},
      {"AT+CGDCONT=1,\"IP\",\"internet\",\"10.0.0.256\"", kBad},
      {"AT+CGDCONT=1,\"IP\",\"" + std::string(101, 'a') + "\"", kBad},
      {"AT+CGEQREQ=1,5,64,64,0,0,0,1500", kBad},
      {"AT+CGEQREQ=1,2,64,64,0,0,3,1500", kBad},
      {"AT+CGEQREQ=1,2,64,64,0,0,0,1521", kBad},
      {"AT+CGEQREQ=1,2,-64,64,0,0,0,1500", kBad},
      {"AT+CGEQREQ=1,2,64,64,128,0,0,1500", kBad},
      {"AT+CGEQREQ=1,2,64,64,0,0,0,1500,1", kBad},
      {"AT+CGEQREQ=1,\"2\",64,64,0,0,0,1500", kBad},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(modem, c.line), c.answer) << c.line;
  EXPECT_TRUE(modem.Contexts().empty());
  EXPECT_TRUE(modem.QosRequests().empty());
  EXPECT_GE(modem.Complaints().size(), 27u) << "every refusal is kept";
}

TEST(AtModem, ReadFormsReportWhatWasSet) {
  PhoneModel model = phonesim::Fixture("diag_t62.phone");
  AtModem modem(model);
  EXPECT_EQ(Ask(modem, "AT+CGDCONT=3,\"ip\",\"web.example\",\"\""), kOk);
  EXPECT_EQ(Ask(modem, "AT+CGDCONT=1,\"PPP\",\"\",\"10.1.2.3\""), kOk);
  EXPECT_EQ(Ask(modem, "AT+CGDCONT=5,\"IP\""), kOk);
  EXPECT_EQ(Ask(modem, "AT+CGEQREQ=3,2,128,384,0,0,0,0"), kOk);
  EXPECT_EQ(Ask(modem, "AT+CGEQREQ=1,2,64,2048"), kOk);
  EXPECT_EQ(Ask(modem, "AT+CGDCONT?"),
            "\r\n+CGDCONT: 1,\"PPP\",\"\",\"10.1.2.3\",0,0\r\n"
            "\r\n+CGDCONT: 3,\"IP\",\"web.example\",\"\",0,0\r\n"
            "\r\n+CGDCONT: 5,\"IP\",\"\",\"\",0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask(modem, "AT+CGEQREQ?"),
            "\r\n+CGEQREQ: 1,2,64,2048,0,0,0,0\r\n\r\n+CGEQREQ: 3,2,128,384,0,0,0,0\r\n\r\nOK\r\n");

  // A context given alone becomes undefined; a later set replaces the earlier.
  EXPECT_EQ(Ask(modem, "AT+CGDCONT=5"), kOk);
  EXPECT_EQ(Ask(modem, "AT+CGDCONT=3,\"IP\",\"other\""), kOk);
  auto contexts = modem.Contexts();
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_EQ(contexts.at(3).apn, "other");
  EXPECT_EQ(contexts.at(3).address, "");
  EXPECT_EQ(Ask(modem, "AT+CGEQREQ=1"), kOk);
  EXPECT_EQ(modem.QosRequests().size(), 1u);
  EXPECT_TRUE(modem.Complaints().empty());
}

TEST(AtModem, SimAndNetworkStates) {
  struct Case {
    const char* sim;
    int network;
    std::string cimi, cpin, creg;
  };
  const Case cases[] = {
      {"SIM PIN", 1, "\r\n+CME ERROR: 11\r\n", "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", "\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
      {"ABSENT", 0, "\r\n+CME ERROR: 10\r\n", "\r\n+CME ERROR: 10\r\n", "\r\n+CREG: 0,0\r\n\r\nOK\r\n"},
      {"READY", 5, "\r\n001010123456789\r\n\r\nOK\r\n", "\r\n+CPIN: READY\r\n\r\nOK\r\n",
       "\r\n+CREG: 0,5\r\n\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    PhoneModel model = phonesim::Fixture("diag_t62.phone");
    model.sim1 = c.sim;
    model.network = c.network;
    AtModem modem(model);
    EXPECT_EQ(Ask(modem, "AT+CIMI"), c.cimi) << c.sim;
    EXPECT_EQ(Ask(modem, "AT+CPIN?"), c.cpin) << c.sim;
    EXPECT_EQ(Ask(modem, "AT+CREG?"), c.creg) << c.sim;
  }
}

// Over the pseudo-terminal as the command channel meets it: AT text answered
// in between frames, and frames whose kind or class the command does not
// have refused with the success flag clear.
TEST(AtModem, OnThePseudoTerminal) {
  phonesim::PhoneSim sim(phonesim::Fixture("diag_t62.phone"));
  std::string path = sim.OpenPty();
  ASSERT_FALSE(path.empty());
  int term = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(term, 0);
  std::vector<phoneproto::Frame> frames;
  std::string text;
  phoneproto::SerialDecoder dec;
  auto readUntil = [&](auto done) {
    uint8_t buf[4096];
    while (!done()) {
      pollfd p{term, POLLIN, 0};
      if (poll(&p, 1, 10000) != 1) return false;
      ssize_t n = read(term, buf, sizeof buf);
      if (n <= 0) return false;
      dec.Feed(buf, static_cast<size_t>(n), frames, text);
    }
    return true;
  };

  std::string lines = "AT+CGDCONT=2,\"IP\",\"apn.example\",\"\"\rAT+CGDCONT?\r";
  ASSERT_EQ(write(term, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(readUntil([&] { return text.find("+CGDCONT: 2") != std::string::npos && text.rfind("OK\r\n") > text.find("+CGDCONT: 2"); }));
  EXPECT_NE(text.find("+CGDCONT: 2,\"IP\",\"apn.example\",\"\",0,0"), std::string::npos) << text;

  struct Case {
    const char* what;
    uint32_t kind;
    uint8_t dest, cls;
    uint16_t id;
    uint8_t result;
  };
  const Case cases[] = {
      {"model query", BK_KIND_DIAG, BK_DEST_PHONE, BK_CLASS_COMMAND, BK_CMD_MODEL_QUERY, 1},
      {"model query of class 8", BK_KIND_DIAG, BK_DEST_PHONE, BK_CLASS_NV_ITEM, BK_CMD_MODEL_QUERY, 0},
      {"item read of class 9", BK_KIND_DIAG, BK_DEST_PHONE, BK_CLASS_COMMAND, BK_CMD_NV_ITEM_READ, 0},
      {"modem settings as a message-service command", BK_KIND_MESSAGE, BK_DEST_PHONE, BK_CLASS_COMMAND,
       BK_CMD_MODEM_SETTINGS_READ, 0},
      {"modem settings to destination 4", BK_KIND_DIAG, 4, BK_CLASS_COMMAND, BK_CMD_MODEM_SETTINGS_READ, 0},
      {"modem settings", BK_KIND_DIAG, BK_DEST_PHONE, BK_CLASS_COMMAND, BK_CMD_MODEM_SETTINGS_READ, 1},
      {"an AT command sent as a frame", BK_KIND_AT, BK_DEST_PHONE, BK_CLASS_COMMAND, BK_AT_PDP_CONTEXT, 0},
  };
  uint64_t token = 1;
  for (const Case& c : cases) {
    phoneproto::Frame f;
    f.version = 1;
    f.token = ++token;
    f.header.kind = c.kind;
    f.header.dest = c.dest;
    f.header.cls = c.cls;
    f.header.id = c.id;
    f.payload.assign(4, 0);
    if (c.id == BK_CMD_NV_ITEM_READ) f.payload = {38, 0x26, 0x02};
    std::vector<uint8_t> bytes = phoneproto::EncodeSerialFrame(f);
    ASSERT_EQ(write(term, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    frames.clear();
    ASSERT_TRUE(readUntil([&] { return !frames.empty(); })) << c.what;
    EXPECT_EQ(frames[0].token, token) << c.what;
    EXPECT_EQ(frames[0].header.result, c.result) << c.what;
  }
  EXPECT_EQ(sim.Complaints().size(), 4u);
  close(term);
}

// Data calls on the pseudo-terminal: ATD connects only with a ready SIM on a
// registered network; the call carries bytes both ways at the modem's pace;
// DTR dropped, ATH after the escape and the network's end each give NO
// CARRIER, and AT commands are answered again afterwards.
TEST(AtModem, DataCallsOnThePseudoTerminal) {
  PhoneModel unregistered = phonesim::Fixture("diag_t62.phone");
  unregistered.network = 0;
  for (bool registered : {false, true}) {
    phonesim::PhoneSim sim(registered ? phonesim::Fixture("diag_t62.phone") : unregistered);
    std::string path = sim.OpenPty();
    ASSERT_FALSE(path.empty());
    int term = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(term, 0);
    std::string seen;
    // Reads until `text` shows after `from`; its end, or npos.
    auto waitFor = [&](const std::string& text, size_t from) {
      char buf[4096];
      for (;;) {
        size_t at = seen.find(text, from);
        if (at != std::string::npos) return at + text.size();
        pollfd p{term, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return std::string::npos;
        ssize_t n = read(term, buf, sizeof buf);
        if (n <= 0) return std::string::npos;
        seen.append(buf, static_cast<size_t>(n));
      }
    };
    auto send = [&](const std::string& s) { return write(term, s.data(), s.size()) == static_cast<ssize_t>(s.size()); };
    auto speed = [&](speed_t s) {
      termios tio{};
      tcgetattr(term, &tio);
      cfsetospeed(&tio, s);
      cfsetispeed(&tio, s);
      tcsetattr(term, TCSANOW, &tio);
    };
    ASSERT_TRUE(send("ATD*99#\r"));
    if (!registered) {
      EXPECT_NE(waitFor("\r\nNO CARRIER\r\n", 0), std::string::npos);
      EXPECT_EQ(sim.CallsConnected(), 0u);
      close(term);
      continue;
    }
    size_t at = waitFor("\r\nCONNECT\r\n", 0);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(sim.AtLines().back(), "ATD*99#");
    // Two chunks from the modem, and what the host sends is counted.
    ASSERT_NE(waitFor(std::string(1, '\x7E'), at), std::string::npos);
    ASSERT_TRUE(sim.WaitForCalls(1, 1, 10000));
    ASSERT_TRUE(send(std::string(100, '\x21')));
    ASSERT_TRUE(sim.WaitForCallBytes(100, 2 * PhoneSim::kCallChunkBytes, 10000));
    EXPECT_EQ(sim.CallBytesReceived(), 100u);
    EXPECT_EQ(sim.CallBytesSent() % PhoneSim::kCallChunkBytes, 0u);

    // The host drops DTR.
    speed(B0);
    at = waitFor("\r\nNO CARRIER\r\n", at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(sim.WaitForCalls(1, 0, 10000));
    speed(B115200);

    // ATH after the escape.
    ASSERT_TRUE(send("ATD*99#\r"));
    at = waitFor("\r\nCONNECT\r\n", at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(send("+++"));
    at = waitFor("\r\nOK\r\n", at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(send("ATH\r"));
    at = waitFor("\r\nNO CARRIER\r\n", at);
    ASSERT_NE(at, std::string::npos);

    // The network ends it; the modem answers commands again.
    ASSERT_TRUE(send("ATD*99#\r"));
    at = waitFor("\r\nCONNECT\r\n", at);
    ASSERT_TRUE(sim.WaitForCalls(3, 1, 10000));
    sim.EndCalls();
    at = waitFor("\r\nNO CARRIER\r\n", at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(send("AT\r"));
    EXPECT_NE(waitFor("\r\nOK\r\n", at), std::string::npos);
    EXPECT_EQ(sim.CallsRunning(), 0u);
    EXPECT_TRUE(sim.Complaints().empty());
    close(term);
  }
}

// The host's side of a call the network ended sends on for a moment (a PPP
// frame, or the end of one, crosses the modem's NO CARRIER): the modem is in
// command mode again and answers the host's next AT at once, not after the
// host's time-out. Nothing of the call follows the NO CARRIER.
TEST(AtModem, TheCallsLastFramesDoNotSwallowTheNextCommand) {
  const std::string frame = std::string("\x7E\xFF\x03") + '\0' + "\x21 PPP frame 0123 \x7D\x5E\x7E";
  const struct {
    const char* what;
    std::string late;
  } rows[] = {
      {"a whole frame", frame},
      {"the end of a frame", frame.substr(5)},
      {"two frames", frame + frame},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    phonesim::PhoneSim sim(phonesim::Fixture("diag_t62.phone"));
    const std::string path = sim.OpenPty();
    ASSERT_FALSE(path.empty());
    const int term = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(term, 0);
    std::string seen;
    auto waitFor = [&](const std::string& text, size_t from, int ms) {
      char buf[4096];
      for (;;) {
        size_t at = seen.find(text, from);
        if (at != std::string::npos) return at + text.size();
        pollfd p{term, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return std::string::npos;
        ssize_t n = read(term, buf, sizeof buf);
        if (n <= 0) return std::string::npos;
        seen.append(buf, static_cast<size_t>(n));
      }
    };
    auto send = [&](const std::string& s) { return write(term, s.data(), s.size()) == static_cast<ssize_t>(s.size()); };
    ASSERT_TRUE(send("ATD*99#\r"));
    size_t at = waitFor("\r\nCONNECT\r\n", 0, 10000);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(sim.WaitForCalls(1, 1, 10000));
    sim.EndCalls();
    at = waitFor("\r\nNO CARRIER\r\n", at, 10000);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(send(r.late));
    ASSERT_TRUE(sim.WaitForCalls(1, 0, 10000));
    // Bounds the host's 10 s wait for the answer.
    ASSERT_TRUE(send("AT\r"));
    const size_t ok = waitFor("\r\nOK\r\n", at, 3000);
    EXPECT_NE(ok, std::string::npos) << "no answer to AT after the call";
    EXPECT_EQ(seen.substr(at, 6), "\r\nOK\r\n") << "the call's bytes after NO CARRIER";
    ASSERT_TRUE(send("AT+CIMI\r"));
    EXPECT_NE(waitFor("\r\nOK\r\n", ok, 3000), std::string::npos);
    EXPECT_EQ(sim.AtLines().back(), "AT+CIMI");
    EXPECT_TRUE(sim.Complaints().empty());
    close(term);
  }
}
