#pragma once
// The phone's modem as the simulator plays it: the AT commands of the modem
// port (docs/phone-protocol.md, "AT commands") and the modem-settings block
// the diagnostic commands 0x1369 and 0x136A read and write.
//
// It answers as a phone does: a command or form it does not have is ERROR, a
// parameter of the wrong type or out of range is "+CME ERROR: 50", and the
// read forms report what the set forms stored. Every refusal is also kept as
// a complaint, so a test can say which command the PC side got wrong.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/jobrunner/PhoneProtocol.h"
#include "tools/phonesim/PhoneModel.h"

namespace phonesim {

// One PDP context as AT+CGDCONT defined it.
struct PdpContext {
  std::string type;  // "IP", "PPP", "IPV6" or "IPV4V6"
  std::string apn;
  std::string address;
  int dataCompression = 0;
  int headerCompression = 0;
};

// The requested quality of service of one context as AT+CGEQREQ set it:
// traffic class, maximum bit rates up and down, guaranteed bit rates up and
// down (kbit/s), delivery order, maximum SDU size (octets).
using QosRequest = std::array<int64_t, 7>;

class AtModem {
 public:
  explicit AtModem(const PhoneModel& model);

  // The phone's answer to one command line, already split by
  // phoneproto::ParseAtCommandLine: "\r\n<information>\r\n\r\nOK\r\n" or a
  // final error line.
  std::string Answer(const std::string& name, uint8_t form, const std::string& params);

  // The modem-settings commands: the reply payload, or nullopt when the
  // request is malformed (the phone refuses it).
  std::optional<std::vector<uint8_t>> ReadSettings(const std::vector<uint8_t>& request);
  std::optional<std::vector<uint8_t>> WriteSettings(const std::vector<uint8_t>& request);
  std::vector<uint8_t> SettingsBlock() const;

  std::map<int, PdpContext> Contexts() const;
  std::map<int, QosRequest> QosRequests() const;
  std::vector<std::string> Complaints() const;
  void Complain(std::string what);

 private:
  std::string Set(const std::string& name, const std::vector<std::string>& params);
  std::string Query(const std::string& name);
  std::string Refuse(std::string answer, std::string why);

  const PhoneModel& model_;
  mutable std::mutex lock_;
  std::map<int, PdpContext> contexts_;
  std::map<int, QosRequest> qos_;
  std::vector<uint8_t> settings_;
  std::vector<std::string> complaints_;
};

}  // namespace phonesim
