/*
 * Plays the phone's modem: it answers AT commands and keeps the contexts, QoS profiles and
 * settings block that they and the diagnostic requests store. Answer checks a command's name and
 * form against the protocol's table, then hands it to Set or Query, so a query reads back what an
 * earlier set stored. Malformed requests are refused and leave a line that a test can read through
 * Complaints. The public methods take the lock, while Refuse, Set and Query count on Answer
 * holding it.
 */
#include "tools/phonesim/AtModem.h"

#include <cctype>
#include <cstring>

#include "device/protocol/DiagWire.h"

namespace phonesim {

namespace {

const char kOk[] = "\r\nOK\r\n";
const char kError[] = "\r\nERROR\r\n";
// 27.007 error numbers: 10 SIM not inserted, 11 SIM PIN required,
// 50 incorrect parameters.
const char kNoSim[] = "\r\n+CME ERROR: 10\r\n";
const char kSimPin[] = "\r\n+CME ERROR: 11\r\n";
const char kBadParameters[] = "\r\n+CME ERROR: 50\r\n";

constexpr int kMaxContextId = 16;
constexpr size_t kMaxApnLength = 100;  // 3GPP TS 23.003
constexpr int64_t kMaxBitRate = 256000;
constexpr int64_t kMaxSduSize = 1520;

// Each line is framed by CR LF and a final OK follows: "+CREG: 0,1" becomes "\r\n+CREG:
// 0,1\r\n\r\nOK\r\n". With no lines the answer is just OK.
std::string Info(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "\r\n" + l + "\r\n";
  return s + kOk;
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Splits a parameter list at commas outside double quotes. False when a
// quote is left open.
bool SplitParams(const std::string& text, std::vector<std::string>& out) {
  // The quotes stay in the parts for ParseString to check: 1,"IP","a,b" gives three parts. An
  // empty text gives one empty part, so Set can count on p[0] being there.
  out.clear();
  std::string cur;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return !quoted;
}

// Takes plain digits, with no sign or space. Ten digits at most keep stoll from overflowing. `out`
// may already hold the number when the range check fails, so callers must go by the result.
bool ParseInt(const std::string& p, int64_t lo, int64_t hi, int64_t& out) {
  if (p.empty() || p.size() > 10) return false;
  for (char c : p)
    if (c < '0' || c > '9') return false;
  out = std::stoll(p);
  return out >= lo && out <= hi;
}

// A string parameter: in double quotes, with no quote, control character or
// DEL inside.
bool ParseString(const std::string& p, std::string& out) {
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  if (p.size() < 2 || p.front() != '"' || p.back() != '"') return false;
  out = p.substr(1, p.size() - 2);
  for (unsigned char c : out)
    if (c == '"' || c < 0x20 || c == 0x7F) return false;
  return true;
}

bool IsDottedIpv4(const std::string& s) {
  int parts = 0;
  size_t i = 0;
  // The bound includes the end of the string so that a trailing dot yields an empty part, which
  // ParseInt refuses: "1.2.3." and "10..0.1" both fail.
  while (i <= s.size()) {
    size_t dot = s.find('.', i);
    std::string part = s.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
    int64_t v = 0;
    if (part.size() > 3 || !ParseInt(part, 0, 255, v)) return false;
    ++parts;
    if (dot == std::string::npos) break;
    i = dot + 1;
  }
  return parts == 4;
}

// The four zero bytes every diagnostic payload begins with.
bool LeadsWithZero(const std::vector<uint8_t>& v) { return phonewire::Get32(v.data(), v.size(), 0) == 0; }

}  // namespace

// The settings block has its full size from the start, so a read before the first write gives
// zeros.
AtModem::AtModem(const PhoneModel& model) : model_(model), settings_(diagwire::ModemSettings::kSize, 0) {}

// Notes the complaint and passes the answer through, so a check can refuse in one return. It
// expects the lock to be held.
std::string AtModem::Refuse(std::string answer, std::string why) {
  complaints_.push_back(std::move(why));
  return answer;
}

// For callers that do not hold the lock. Called from Answer or its helpers it would deadlock, as
// the mutex is not recursive.
void AtModem::Complain(std::string what) {
  std::lock_guard<std::mutex> g(lock_);
  complaints_.push_back(std::move(what));
}

std::string AtModem::Answer(const std::string& name, uint8_t form, const std::string& params) {
  std::lock_guard<std::mutex> g(lock_);
  const phoneproto::AtCommandDef* def = phoneproto::FindAtCommandByName(name);
  // Form 1 is the bare command, 2 sets with "=", 3 asks with "?". The text rebuilt here is for the
  // complaints.
  std::string line = "AT" + name + (form == 2 ? "=" + params : form == 3 ? "?" : "");
  if (!def) return Refuse(kError, line + ": no such command");
  bool allowed = (form == 1 && def->allowAction) || (form == 2 && def->allowSet) || (form == 3 && def->allowQuery);
  if (!allowed) return Refuse(kError, line + ": the command has no such form");

  if (form == 2) {
    std::vector<std::string> p;
    if (!SplitParams(params, p)) return Refuse(kBadParameters, line + ": a quote is left open");
    return Set(def->name, p);
  }
  if (form == 3) return Query(def->name);

  // The empty name is a plain "AT", which is answered OK.
  if (name.empty()) return kOk;
  // +CIMI, the only other action form: the SIM's IMSI.
  if (model_.sim1 == "READY") return Info({model_.imsi});
  // No SIM gives error 10; a state that is neither READY nor one of these counts as locked and
  // gives 11.
  if (model_.sim1 == "ABSENT" || model_.sim1 == "UNKNOWN" || model_.sim1.empty()) return kNoSim;
  return kSimPin;
}

std::string AtModem::Query(const std::string& name) {
  if (name == "+CPIN") {
    if (model_.sim1 == "ABSENT" || model_.sim1 == "UNKNOWN" || model_.sim1.empty()) return kNoSim;
    // A locked SIM is no error here: its state is the very thing asked for.
    return Info({"+CPIN: " + model_.sim1});
  }
  // The leading 0 says that unsolicited registration reports are off; the second number is the
  // model's network state.
  if (name == "+CREG") return Info({"+CREG: 0," + std::to_string(model_.network)});
  std::vector<std::string> lines;
  if (name == "+CGDCONT") {
    // The map is ordered, so contexts are listed by rising id; with none defined the answer is
    // just OK.
    for (const auto& [cid, c] : contexts_)
      lines.push_back("+CGDCONT: " + std::to_string(cid) + ",\"" + c.type + "\",\"" + c.apn + "\",\"" + c.address +
                      "\"," + std::to_string(c.dataCompression) + "," + std::to_string(c.headerCompression));
  } else {  // +CGEQREQ
    for (const auto& [cid, q] : qos_) {
      std::string l = "+CGEQREQ: " + std::to_string(cid);
      for (int64_t v : q) l += "," + std::to_string(v);
      lines.push_back(l);
    }
  }
  return Info(lines);
}

// Handles both set commands, whose first parameter is a context id from 1 to 16. Values are
// checked on a local copy and stored at the end, so a refused command leaves the earlier context
// or profile as it was.
std::string AtModem::Set(const std::string& name, const std::vector<std::string>& p) {
  std::string line = "AT" + name + "=";
  for (size_t i = 0; i < p.size(); ++i) line += (i ? "," : "") + p[i];
  int64_t cid = 0;
  if (!ParseInt(p[0], 1, kMaxContextId, cid)) return Refuse(kBadParameters, line + ": context id");

  if (name == "+CGDCONT") {
    if (p.size() == 1) {  // the context becomes undefined
      contexts_.erase(static_cast<int>(cid));
      return kOk;
    }
    if (p.size() > 6) return Refuse(kBadParameters, line + ": too many parameters");
    // Starts from the defaults, not from the stored context: parameters left out do not keep their
    // earlier values.
    PdpContext c;
    if (!ParseString(p[1], c.type)) return Refuse(kBadParameters, line + ": PDP type is no string");
    // Lets "ip" pass and be reported back as "IP".
    c.type = Upper(c.type);
    if (c.type != "IP" && c.type != "PPP" && c.type != "IPV6" && c.type != "IPV4V6")
      return Refuse(kBadParameters, line + ": unknown PDP type");
    if (p.size() > 2 && !p[2].empty() && (!ParseString(p[2], c.apn) || c.apn.size() > kMaxApnLength))
      return Refuse(kBadParameters, line + ": APN");
    // An empty address is accepted. An IPV6 address is not checked for its form; the other types,
    // IPV4V6 included, need a dotted IPv4 one.
    if (p.size() > 3 && !p[3].empty() &&
        (!ParseString(p[3], c.address) || (!c.address.empty() && c.type != "IPV6" && !IsDottedIpv4(c.address))))
      return Refuse(kBadParameters, line + ": PDP address");
    int64_t v = 0;
    if (p.size() > 4 && !p[4].empty()) {
      if (!ParseInt(p[4], 0, 3, v)) return Refuse(kBadParameters, line + ": data compression");
      c.dataCompression = static_cast<int>(v);
    }
    if (p.size() > 5 && !p[5].empty()) {
      if (!ParseInt(p[5], 0, 4, v)) return Refuse(kBadParameters, line + ": header compression");
      c.headerCompression = static_cast<int>(v);
    }
    contexts_[static_cast<int>(cid)] = c;
    return kOk;
  }

  // +CGEQREQ: the context's requested profile; given alone, it is removed.
  if (p.size() == 1) {
    qos_.erase(static_cast<int>(cid));
    return kOk;
  }
  // One id and seven values; the check also keeps the index into the arrays below within 0 to 6.
  if (p.size() > 8) return Refuse(kBadParameters, line + ": more parameters than this phone takes");
  // Unset values are "subscribed": traffic class 4, everything else 0.
  QosRequest q = {4, 0, 0, 0, 0, 0, 0};
  const int64_t hi[7] = {4, kMaxBitRate, kMaxBitRate, kMaxBitRate, kMaxBitRate, 2, kMaxSduSize};
  static const char* const names[7] = {"traffic class",         "maximum bit rate up",    "maximum bit rate down",
                                       "guaranteed bit rate up", "guaranteed bit rate down", "delivery order",
                                       "maximum SDU size"};
  // Parameter i fills value i - 1, and an empty one keeps its default: "1,2,64,128" gives class 2,
  // 64 up, 128 down and zeros for the rest.
  for (size_t i = 1; i < p.size(); ++i) {
    if (p[i].empty()) continue;
    if (!ParseInt(p[i], 0, hi[i - 1], q[i - 1])) return Refuse(kBadParameters, line + ": " + names[i - 1]);
  }
  // A rate of 0 means "subscribed" and cannot be compared. Guaranteed 128 with maximum 64 is
  // refused, while guaranteed 128 with maximum 0 passes.
  if (q[3] > q[1] && q[1] && q[3]) return Refuse(kBadParameters, line + ": guaranteed up above maximum");
  if (q[4] > q[2] && q[2] && q[4]) return Refuse(kBadParameters, line + ": guaranteed down above maximum");
  qos_[static_cast<int>(cid)] = q;
  return kOk;
}

std::optional<std::vector<uint8_t>> AtModem::ReadSettings(const std::vector<uint8_t>& request) {
  std::lock_guard<std::mutex> g(lock_);
  // The size is checked first, so the leading word is read from a request of the exact length. An
  // empty result means that there is no payload to answer with.
  if (request.size() != diagwire::EmptyRequest::kSize || !LeadsWithZero(request)) {
    complaints_.push_back("modem settings read: the request is not u32 0");
    return std::nullopt;
  }
  diagwire::ModemSettingsReply reply;
  reply.block.assign(settings_.begin(), settings_.end());
  return diagwire::EncodePayload(reply);
}

std::optional<std::vector<uint8_t>> AtModem::WriteSettings(const std::vector<uint8_t>& request) {
  std::lock_guard<std::mutex> g(lock_);
  if (request.size() != diagwire::ModemSettingsWrite::kSize || !LeadsWithZero(request)) {
    complaints_.push_back("modem settings write: the request is not u32 0 and the 516-byte block");
    return std::nullopt;
  }
  const std::string block = diagwire::DecodePayload<diagwire::ModemSettingsWrite>(request).block;
  // Replaces the whole block; the size check above has made sure that the request carried a full
  // one.
  settings_.assign(block.begin(), block.end());
  return diagwire::EncodePayload(diagwire::ModemSettingsWritten{});
}

std::vector<uint8_t> AtModem::SettingsBlock() const {
  // Returns a copy made under the lock, so a test can look at it while commands keep coming in.
  std::lock_guard<std::mutex> g(lock_);
  return settings_;
}

std::map<int, PdpContext> AtModem::Contexts() const {
  std::lock_guard<std::mutex> g(lock_);
  return contexts_;
}

std::map<int, QosRequest> AtModem::QosRequests() const {
  std::lock_guard<std::mutex> g(lock_);
  return qos_;
}

std::vector<std::string> AtModem::Complaints() const {
  std::lock_guard<std::mutex> g(lock_);
  return complaints_;
}

}  // namespace phonesim
