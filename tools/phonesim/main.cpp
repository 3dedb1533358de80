// phonesim: plays a phone for the suite's device layer.
//
//   phonesim FIXTURE [--tcp PORT] [--pty] [--adb PORT] [--usb PORT]
//
// --usb plays the phone's USB modes for the online updater in the registry
// file of its program folder (with the ids of the folder's UpdateCfg.ini and
// App.Config.ini) and opens their control port for the device monitor on
// 127.0.0.1:PORT (0: a free one).
// Prints "tcp <port>", "pty <path>", "adb <port>" and "usb <port>" for the links it opened
// and "memory <folder>" for the folder that holds its phone memory
// (TCP on port 14913 of 127.0.0.1 unless told otherwise; --tcp 0 and --adb 0
// pick a free port; reach the adb side with "adb connect 127.0.0.1:<port>"), then
// reads control lines from standard input until "quit" or end of input:
//   notice newmsg MEMORY KIND BOX INDEX [SUBJECT]   new-message notice 0x0E28
//   notice closed | notice call                     0x4106 | 0x4108
//   sms FROM TEXT                                   an SMS comes in: stored unread in the phone
//                                                   memory's inbox, announced with 0x0E28
//   notice ID [HEXBYTES...]                         any notice
//   drop                                            close every link
//   drop-on ID N                                    drop every link at the Nth next command of ID
//   delay ID MS | refuse ID | silence ID | hold ID | release | clear
//   refuse-next ID N                                refuse only the next N commands of ID
//   refuse-on ID N                                  refuse the Nth next command of ID, only that one
//   endless ID [N]                                  the hostile phone: the list of ID (0x0E21
//                                                   messages, 0x2A02 records, 0x1365 logic
//                                                   directories: "skip" answers) goes on for N
//                                                   more entries or answers (no N: without end;
//                                                   0: ends as usual)
//   email ID ACCOUNT MAILBOX TEXT                   an e-mail of that id in the phone memory,
//                                                   even when the store holds one of that id
//   modem                                           PDP contexts, QoS requests, complaints and data
//                                                   calls so far
//   nocarrier                                       the network ends every data call (NO CARRIER)
//   adb shells                                      the adb shell commands so far
//   adb broadcast-result N                          what "am broadcast" reports
//   adb prop NAME VALUE                             sets a system property
//   adb file PATH TEXT                              writes a phone file
//   adb folder PATH                                 makes PATH a folder holding a file
//   server-id TEXT                                  the phone-side server answers this
//                                                   device id (another phone's)
//   messages                                        the message store and what the phone sent
//   clock [SECONDS]                                 the phone's clock SECONDS ahead of this
//                                                   machine's (negative: behind); alone, the
//                                                   phone's time
//   usb normal | usb storage | usb diag | usb none  the phone's USB mode (with --usb): an adb
//                                                   device, its installer disk, its flashing
//                                                   port, unplugged
//   usb                                             the USB mode and the flashing port
//   flash ok | flash fail CODE                      how the next flashing ends: every step
//                                                   flashed, or step 15 failing with CODE
// Ids may be written in decimal or with 0x. VALUE and TEXT run to the end of
// the line and take the escapes \t \r \n \\ and \xHH, so a hostile phone
// (a model with control characters, a device id of another phone) can be
// played. Another phone-side server on the port PCs once forwarded by
// default is "phonesim FIXTURE --tcp 14913"; a serial longer than 39
// characters is "adb connect 127.000000000000000000000000000000.0.1:<port>".
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "device/protocol/RecordWire.h"
#include "platform/core/paths.h"
#include "platform/jobrunner/BkRecords.h"
#include "tools/phonesim/FixtureValues.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using phonesim::ParseNumber;

// The rest of the line after one blank, escapes resolved; false on a bad
// escape.
bool RestOfLine(std::istream& in, std::string& out) {
  std::string raw;
  if (in.peek() == ' ') in.get();
  std::getline(in, raw);
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out.push_back(raw[i]);
      continue;
    }
    if (++i == raw.size()) return false;
    switch (raw[i]) {
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case '\\': out.push_back('\\'); break;
      case 'x': {
        unsigned long long byte = 0;
        if (i + 2 >= raw.size() || !ParseNumber("0x" + raw.substr(i + 1, 2), 0xFF, byte)) return false;
        out.push_back(static_cast<char>(byte));
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

bool RunControl(phonesim::PhoneSim& sim, const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  if (!(in >> cmd)) return true;
  unsigned long long id = 0, n = 0;
  std::string arg, value;
  if (cmd == "quit") return false;
  if (cmd == "drop") {
    sim.DropLinks();
  } else if (cmd == "drop-on" && in >> arg && ParseNumber(arg, 0xFFFF, id) && in >> arg &&
             ParseNumber(arg, 1000000, n)) {
    sim.DropLinksOnCommand(static_cast<uint16_t>(id), static_cast<int>(n));
  } else if (cmd == "release") {
    sim.ReleaseHeld();
  } else if (cmd == "clear") {
    sim.ClearBehaviour();
  } else if (cmd == "notice" && in >> arg) {
    if (arg == "closed") {
      sim.SendNotice(BK_NOTICE_LINK_CLOSED);
    } else if (arg == "call") {
      sim.SendNotice(BK_NOTICE_INCOMING_CALL);
    } else if (arg == "newmsg") {
      unsigned long long v[4];
      std::string s;
      for (auto& x : v)
        if (!(in >> s) || !ParseNumber(s, 0xFFFFFFFFull, x)) {
          std::cerr << "notice newmsg MEMORY KIND BOX INDEX [SUBJECT]\n";
          return true;
        }
      std::string subject;
      std::getline(in >> std::ws, subject);
      sim.SendNewMessageNotice(static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
                               static_cast<uint32_t>(v[3]), subject);
    } else if (ParseNumber(arg, 0xFFFF, id)) {
      std::vector<uint8_t> payload;
      std::string b;
      while (in >> b) {
        unsigned long long byte = 0;
        if (!ParseNumber("0x" + b, 0xFF, byte)) {
          std::cerr << "bad byte " << b << "\n";
          return true;
        }
        payload.push_back(static_cast<uint8_t>(byte));
      }
      sim.SendNotice(static_cast<uint16_t>(id), payload);
    } else {
      std::cerr << "unknown notice " << arg << "\n";
    }
  } else if (cmd == "sms" && in >> arg && RestOfLine(in, value)) {
    std::cout << "sms index " << sim.ReceiveSms(arg, value) << std::endl;
  } else if (cmd == "endless" && in >> arg && ParseNumber(arg, 0xFFFF, id)) {
    size_t answers = SIZE_MAX;
    if (in >> arg) {
      if (!ParseNumber(arg, 0xFFFFFFFFull, n)) {
        std::cerr << "endless ID [N]\n";
        return true;
      }
      answers = static_cast<size_t>(n);
    }
    if (!sim.PlayEndlessList(static_cast<uint16_t>(id), answers)) std::cerr << "no endless list for id " << id << "\n";
  } else if (cmd == "email") {
    unsigned long long v[2] = {};
    std::string s;
    if (!(in >> s) || !ParseNumber(s, 0xFFFFFFFFull, n)) {
      std::cerr << "email ID ACCOUNT MAILBOX TEXT\n";
      return true;
    }
    for (auto& x : v)
      if (!(in >> s) || !ParseNumber(s, 0x7FFFFFFFull, x)) {
        std::cerr << "email ID ACCOUNT MAILBOX TEXT\n";
        return true;
      }
    std::string text;
    std::getline(in >> std::ws, text);
    recwire::Mail mail{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), 0, 0, 0, text};
    sim.Records().Add({recwire::kEMails, recwire::kMemoryPhone, static_cast<uint32_t>(n), recwire::Encode(mail)});
  } else if (cmd == "refuse-next" && in >> arg && ParseNumber(arg, 0xFFFF, id) && in >> arg &&
             ParseNumber(arg, 1000000, n)) {
    sim.RefuseNext(static_cast<uint16_t>(id), static_cast<int>(n));
  } else if (cmd == "refuse-on" && in >> arg && ParseNumber(arg, 0xFFFF, id) && in >> arg &&
             ParseNumber(arg, 1000000, n)) {
    sim.RefuseOnCommand(static_cast<uint16_t>(id), static_cast<int>(n));
  } else if (cmd == "modem") {
    for (const auto& [cid, c] : sim.Modem().Contexts())
      std::cout << "context " << cid << " " << c.type << " \"" << c.apn << "\" \"" << c.address << "\"\n";
    for (const auto& [cid, q] : sim.Modem().QosRequests()) {
      std::cout << "qos " << cid;
      for (auto v : q) std::cout << " " << v;
      std::cout << "\n";
    }
    for (const auto& c : sim.Complaints()) std::cout << "complaint " << c << "\n";
    std::cout << "calls " << sim.CallsConnected() << " running " << sim.CallsRunning() << " received "
              << sim.CallBytesReceived() << " sent " << sim.CallBytesSent() << "\n";
    std::cout << std::flush;
  } else if (cmd == "nocarrier") {
    sim.EndCalls();
  } else if (cmd == "messages") {
    for (uint32_t memory : {5u, 6u, 7u})
      for (const auto& m : sim.Messages().Messages(memory))
        std::cout << "message memory " << memory << " box " << m.box << " index " << m.index << " status " << m.status
                  << " kind " << m.kind << " \"" << m.address << "\" " << m.data.size() << " bytes"
                  << (m.kind == 0 ? " \"" + m.subject + "\"" : " " + m.data) << "\n";
    for (const auto& s : sim.Messages().Sent())
      std::cout << "sent memory " << s.memory << " to \"" << s.address << "\" " << s.data.size() << " bytes\n";
    std::cout << std::flush;
  } else if (cmd == "clock") {
    if (in >> arg) {
      // A day either way is far more than any phone's clock is off by.
      char* end = nullptr;
      errno = 0;
      const long long seconds = std::strtoll(arg.c_str(), &end, 10);
      if (errno || end == arg.c_str() || *end || seconds < -86400 || seconds > 86400) {
        std::cerr << "clock [SECONDS], -86400 to 86400\n";
        return true;
      }
      sim.SetClockAhead(seconds);
    }
    uint16_t t[6];
    sim.Messages().ClockNow(t);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t[0], t[1], t[2], t[3], t[4], t[5]);
    std::cout << "clock " << text << std::endl;
  } else if (cmd == "adb" && in >> arg) {
    if (arg == "shells") {
      for (const auto& c : sim.Adb().ShellCommands()) std::cout << "shell " << c << "\n";
      std::cout << std::flush;
    } else if (arg == "broadcast-result" && in >> arg && ParseNumber(arg, 0x7FFFFFFF, n)) {
      sim.Adb().State().SetBroadcastResult(static_cast<int>(n));
    } else if (arg == "prop" && in >> arg && RestOfLine(in, value)) {
      sim.Adb().State().SetProperty(arg, value);
    } else if (arg == "file" && in >> arg && RestOfLine(in, value)) {
      std::string why;
      if (!sim.Adb().State().WriteFile(arg, value, 0644, phonesim::kFixtureFileTime, true, why)) std::cerr << why << "\n";
    } else if (arg == "folder" && in >> arg) {
      // A pull of the path then brings a folder, not a file.
      std::string why;
      sim.Adb().State().RemoveFile(arg);
      if (!sim.Adb().State().WriteFile(arg + "/inside.txt", "a file in a folder\n", 0644, phonesim::kFixtureFileTime,
                                       true, why))
        std::cerr << why << "\n";
    } else {
      std::cerr << "adb shells | adb broadcast-result N | adb prop NAME VALUE | adb file PATH TEXT | adb folder PATH\n";
    }
  } else if (cmd == "usb") {
    phonesim::UsbMode mode;
    if (!(in >> arg)) {
      std::cout << "usb " << phonesim::UsbModeName(sim.Usb().Mode()) << " " << sim.Usb().DiagPort() << std::endl;
    } else if (!sim.Usb().Enabled()) {
      std::cerr << "no USB modes: start phonesim with --usb\n";
    } else if (!phonesim::ParseUsbMode(arg, mode) || !sim.Usb().SetMode(mode)) {
      std::cerr << "usb normal | usb storage | usb diag | usb none\n";
    }
  } else if (cmd == "flash" && in >> arg) {
    if (arg == "ok") sim.Usb().SetFlashOutcome(-1);
    else if (arg == "fail" && in >> value && ParseNumber(value, 255, n)) sim.Usb().SetFlashOutcome(static_cast<int>(n));
    else std::cerr << "flash ok | flash fail CODE\n";
  } else if (cmd == "server-id" && RestOfLine(in, arg)) {
    phonesim::Reply reply;
    reply.payload.assign(4, 0);
    reply.payload.insert(reply.payload.end(), arg.begin(), arg.end());
    reply.payload.push_back(0);
    sim.SetCannedReply(BK_CMD_DEVICE_ID_QUERY, reply);
  } else if ((cmd == "refuse" || cmd == "silence" || cmd == "hold" || cmd == "delay") && in >> arg &&
             ParseNumber(arg, 0xFFFF, id)) {
    auto cid = static_cast<uint16_t>(id);
    if (cmd == "refuse") sim.Refuse(cid);
    else if (cmd == "silence") sim.Silence(cid);
    else if (cmd == "hold") sim.Hold(cid);
    else if (in >> arg && ParseNumber(arg, 600000, n)) sim.SetReplyDelay(cid, static_cast<int>(n));
    else std::cerr << "delay ID MS\n";
  } else {
    std::cerr << "unknown control line: " << line << "\n";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: phonesim FIXTURE [--tcp PORT] [--pty] [--adb PORT] [--usb PORT]\n";
    return 2;
  }
  std::string fixture = argv[1];
  bool wantPty = false;
  long tcpPort = -1, adbPort = -1, usbPort = -1;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    unsigned long long v = 0;
    if (a == "--pty") wantPty = true;
    else if (a == "--tcp" && i + 1 < argc && ParseNumber(argv[i + 1], 65535, v)) tcpPort = static_cast<long>(v), ++i;
    else if (a == "--adb" && i + 1 < argc && ParseNumber(argv[i + 1], 65535, v)) adbPort = static_cast<long>(v), ++i;
    else if (a == "--usb" && i + 1 < argc && ParseNumber(argv[i + 1], 65535, v)) usbPort = static_cast<long>(v), ++i;
    else {
      std::cerr << "unknown argument " << a << "\n";
      return 2;
    }
  }
  if (!wantPty && tcpPort < 0 && adbPort < 0) tcpPort = BK_PHONE_SERVER_PORT;

  phonesim::PhoneModel model;
  std::string error;
  if (!phonesim::LoadPhoneModel(fixture, model, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  phonesim::PhoneSim sim(model);
  if (tcpPort >= 0) {
    int port = sim.ListenTcp(static_cast<uint16_t>(tcpPort));
    if (port < 0) {
      std::cerr << "cannot listen on port " << tcpPort << "\n";
      return 1;
    }
    std::cout << "tcp " << port << std::endl;
  }
  if (wantPty) {
    std::string path = sim.OpenPty();
    if (path.empty()) {
      std::cerr << "cannot open a pseudo-terminal\n";
      return 1;
    }
    std::cout << "pty " << path << std::endl;
  }
  if (adbPort >= 0) {
    int port = sim.ListenAdb(static_cast<uint16_t>(adbPort));
    if (port < 0) {
      std::cerr << "cannot listen on port " << adbPort << "\n";
      return 1;
    }
    std::cout << "adb " << port << std::endl;
  }
  if (usbPort >= 0) {
    sim.Usb().Enable(phonesim::ReadUsbIds(velmar::ProgramFolder()));
    int port = sim.Usb().ListenControl(static_cast<uint16_t>(usbPort));
    if (port < 0) {
      std::cerr << "cannot listen on port " << usbPort << "\n";
      return 1;
    }
    std::cout << "usb " << port << std::endl;
  }
  std::cout << "memory " << sim.Files().Root() << std::endl;
  std::string line;
  while (std::getline(std::cin, line))
    if (!RunControl(sim, line)) break;
  sim.Stop();
  return 0;
}
