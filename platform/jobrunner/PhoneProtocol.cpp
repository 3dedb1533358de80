/*
 * Encodes and decodes the frames exchanged with a phone, and builds, splits and interprets AT
 * command text. EncodeFrame lays out the length-prefixed socket form; EncodeSerialFrame takes
 * those bytes, adds a CRC and stuffs them between flags. In the other direction StreamDecoder and
 * SerialDecoder collect input of any chunking and hand complete bodies to ParseFrameBody. Both
 * decoders, like AtAnswer, keep unfinished input between calls, so one object must see one
 * stream's bytes in order. For AT commands a table drives BuildAtCommand and later tells
 * InterpretAtAnswer which prefix to remove from the collected lines.
 */
#include "platform/jobrunner/PhoneProtocol.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/jobrunner/BkRecords.h"

namespace phoneproto {

namespace {

// The Put and Get helpers move values by shifting, low byte first, so the wire format depends on
// neither the host's byte order nor alignment.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// Writes each field at its fixed offset instead of copying the struct, so padding and host byte
// order cannot reach the wire. ReadRecordHeader must mirror these offsets.
void WriteRecordHeader(const RecordHeader& h, uint8_t out[kRecordHeaderSize]) {
  Put32(out, h.kind);
  out[4] = h.dest;
  out[5] = h.cls;
  Put16(out + 6, h.id);
  out[8] = h.arg;
  out[9] = h.result;
  out[10] = h.reserved10;
  out[11] = h.reserved11;
  Put16(out + 12, h.payloadLength);
  Put16(out + 14, h.reserved14);
}

RecordHeader ReadRecordHeader(const uint8_t in[kRecordHeaderSize]) {
  RecordHeader h;
  h.kind = Get32(in);
  h.dest = in[4];
  h.cls = in[5];
  h.id = Get16(in + 6);
  h.arg = in[8];
  h.result = in[9];
  h.reserved10 = in[10];
  h.reserved11 = in[11];
  h.payloadLength = Get16(in + 12);
  h.reserved14 = Get16(in + 14);
  return h;
}

// A payload over kMaxPayload is cut, not refused; a caller that must not lose bytes has to check
// the size first.
std::vector<uint8_t> EncodeFrame(const Frame& frame) {
  size_t payload = std::min(frame.payload.size(), kMaxPayload);
  std::vector<uint8_t> out(kLengthFieldSize + kFrameHeaderSize + payload, 0);
  uint8_t* p = out.data();
  // The length leaves out its own four bytes: an empty payload gives 32 here and a 36-byte result.
  Put32(p, static_cast<uint32_t>(kFrameHeaderSize + payload));
  Put32(p + 4, kMagic);
  // Bytes 9 to 11 keep the zeros the vector was filled with; ParseFrameBody refuses a frame where
  // they are not zero.
  p[8] = frame.version;
  Put64(p + 12, frame.token);
  RecordHeader h = frame.header;
  h.payloadLength = static_cast<uint16_t>(payload);
  WriteRecordHeader(h, p + 20);
  if (payload) std::memcpy(p + 36, frame.payload.data(), payload);
  return out;
}

// Offsets here are four lower than in EncodeFrame, because the length field is already gone: the
// token is at 8, not 12.
std::optional<Frame> ParseFrameBody(const uint8_t* body, size_t size) {
  // This must come first: the fixed-offset reads below need all 32 header bytes to be present.
  if (size < kFrameHeaderSize || size > kMaxFrameLength) return std::nullopt;
  if (Get32(body) != kMagic) return std::nullopt;
  if (body[5] || body[6] || body[7]) return std::nullopt;
  Frame f;
  f.version = body[4];
  f.token = Get64(body + 8);
  f.header = ReadRecordHeader(body + 16);
  // The two lengths must agree exactly, so a body with missing or surplus bytes is refused.
  if (f.header.payloadLength != size - kFrameHeaderSize) return std::nullopt;
  f.payload.assign(body + kFrameHeaderSize, body + size);
  return f;
}

// The version, token and payload keep their defaults; IsServerHello relies on the zero token and
// the empty payload.
Frame ServerHello() {
  Frame f;
  f.header.kind = BK_KIND_DIAG;
  f.header.dest = BK_DEST_PHONE;
  f.header.cls = BK_CLASS_COMMAND;
  f.header.id = kServerHelloId;
  f.header.result = 1;
  return f;
}

// The version, destination and class are not compared, so a hello that differs only in those still
// counts.
bool IsServerHello(const Frame& frame) {
  return frame.token == 0 && frame.header.kind == BK_KIND_DIAG && frame.header.id == kServerHelloId && frame.header.result == 1 &&
         frame.payload.empty();
}

// Handles every complete frame in the buffer and keeps the incomplete tail for the next call.
// Frames decoded before an error stay in `out` even when the result is false.
bool StreamDecoder::Feed(const uint8_t* data, size_t size, std::vector<Frame>& out) {
  buf_.insert(buf_.end(), data, data + size);
  size_t pos = 0;
  bool ok = true;
  while (buf_.size() - pos >= kLengthFieldSize) {
    uint32_t len = Get32(buf_.data() + pos);
    if (len < kFrameHeaderSize || len > kMaxFrameLength) {
      ok = false;
      break;
    }
    // Checked as soon as eight bytes are there, so a foreign stream fails at once instead of
    // waiting for a body of up to 65567 bytes.
    if (buf_.size() - pos >= 8 && Get32(buf_.data() + pos + 4) != kMagic) {
      ok = false;
      break;
    }
    // Not an error: the rest of the frame is still to come. The loop condition guarantees four
    // bytes, so the subtraction cannot wrap.
    if (buf_.size() - pos - kLengthFieldSize < len) break;
    auto f = ParseFrameBody(buf_.data() + pos + kLengthFieldSize, len);
    if (!f) {
      ok = false;
      break;
    }
    out.push_back(std::move(*f));
    pos += kLengthFieldSize + len;
  }
  if (!ok) {
    buf_.clear();
    return false;
  }
  // Consumed bytes are removed once after the loop, so the tail is moved once and not for each
  // frame.
  buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos));
  return true;
}

// Bitwise CRC, low bit first, starting from 0xFFFF and complemented at the end. The text
// "123456789" gives 0x906E, a handy check after a change.
uint16_t Crc16X25(const uint8_t* data, size_t size) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
  }
  return static_cast<uint16_t>(~crc);
}

std::vector<uint8_t> EncodeSerialFrame(const Frame& frame) {
  std::vector<uint8_t> raw = EncodeFrame(frame);
  // The CRC covers the length field and the bytes before stuffing; its own two bytes are stuffed
  // with the rest, since either may equal a flag or escape.
  uint16_t crc = Crc16X25(raw.data(), raw.size());
  raw.push_back(static_cast<uint8_t>(crc));
  raw.push_back(static_cast<uint8_t>(crc >> 8));
  std::vector<uint8_t> out;
  // Only an estimate that spares reallocations; a frame full of flag bytes grows to about twice
  // its size.
  out.reserve(raw.size() + raw.size() / 16 + 2);
  out.push_back(kFlag);
  for (uint8_t b : raw) {
    // For example 0x7E goes out as 0x7D 0x5E and 0x7D as 0x7D 0x5D, so a bare flag byte occurs
    // only at the frame's ends.
    if (b == kFlag || b == kEscape) {
      out.push_back(kEscape);
      out.push_back(static_cast<uint8_t>(b ^ 0x20));
    } else {
      out.push_back(b);
    }
  }
  out.push_back(kFlag);
  return out;
}

// Called at a flag while inside a frame. buf_ then holds the unstuffed length field, body and CRC.
void SerialDecoder::EndFrame(std::vector<Frame>& frames) {
  // Back-to-back flags: nothing between them, still at a frame start.
  if (buf_.empty()) return;
  bool good = false;
  // The smallest frame is 4 + 32 + 2 = 38 bytes; shorter input would make the reads below run past
  // the buffer.
  if (buf_.size() >= kLengthFieldSize + kFrameHeaderSize + 2) {
    size_t body = buf_.size() - 2;
    uint16_t crc = static_cast<uint16_t>(buf_[body] | (buf_[body + 1] << 8));
    // With 38 bytes buffered, `body` is 36 and the length field must say 32.
    if (Crc16X25(buf_.data(), body) == crc && Get32(buf_.data()) == body - kLengthFieldSize) {
      auto f = ParseFrameBody(buf_.data() + kLengthFieldSize, body - kLengthFieldSize);
      if (f) {
        frames.push_back(std::move(*f));
        good = true;
      }
    }
  }
  buf_.clear();
  if (good) {
    // After a good frame the flag was a closing one, so what follows is text until another flag.
    state_ = State::Outside;
  } else {
    ++dropped_;
    state_ = State::Inside;  // this flag may open the next frame
  }
}

// Judges a partly received length field by the smallest and largest value it can still take. For
// "\r\nOK" the third byte makes the least value 0x4F0A0D, above the limit of 65567, so it cannot
// be a frame.
bool SerialDecoder::MayBeginFrame() const {
  // The length field was already judged when its fourth byte arrived.
  if (buf_.size() > kLengthFieldSize) return true;
  // The length field (low byte first) with its bytes still to come as 0, and
  // as 0xFF.
  uint64_t least = 0, most = 0;
  for (size_t i = 0; i < kLengthFieldSize; ++i) {
    const uint64_t byte = i < buf_.size() ? buf_[i] : 0;
    least |= byte << (8 * i);
    most |= (i < buf_.size() ? byte : 0xFF) << (8 * i);
  }
  return least <= kMaxFrameLength && most >= kFrameHeaderSize;
}

// Must run after each byte added to buf_, as Feed does, so that text is released at the first byte
// that rules a frame out.
void SerialDecoder::NoFrameIsText(std::string& text) {
  if (MayBeginFrame()) return;
  // The flag before was the last of something else (a frame of a call
  // that has ended), not the first of a frame.
  text.append(buf_.begin(), buf_.end());
  buf_.clear();
  state_ = State::Outside;
}

void SerialDecoder::Feed(const uint8_t* data, size_t size, std::vector<Frame>& frames, std::string& text) {
  // Length field, largest body and CRC, counted after unstuffing: 4 + 65567 + 2 = 65573 bytes.
  constexpr size_t kMaxRaw = kLengthFieldSize + kMaxFrameLength + 2;
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    switch (state_) {
      case State::Outside:
        if (b == kFlag) state_ = State::Inside;
        else text.push_back(static_cast<char>(b));
        break;
      case State::Inside:
        if (b == kFlag) {
          EndFrame(frames);
        } else if (b == kEscape) {
          state_ = State::Escaped;
        } else if (buf_.size() < kMaxRaw) {
          buf_.push_back(b);
          NoFrameIsText(text);
        } else {
          // Longer than any frame can be: noise. Wait for the next flag.
          buf_.clear();
          ++dropped_;
          state_ = State::Outside;
        }
        break;
      case State::Escaped:
        if (b == kFlag) {
          // An escape right before a flag aborts the frame.
          buf_.clear();
          ++dropped_;
          // The aborting flag also serves as the opening flag of the next frame.
          state_ = State::Inside;
        } else {
          buf_.push_back(static_cast<uint8_t>(b ^ 0x20));
          state_ = State::Inside;
          NoFrameIsText(text);
        }
        break;
    }
  }
}

// ---- AT commands ----------------------------------------------------------

namespace {

// Built on first use and never changed, so the pointers the Find functions return stay valid. The
// field widths fix the payload layout: the PDP context takes 4 + 10 + 101 + 30 = 145 bytes.
const std::vector<AtCommandDef>& AtTable() {
  static const std::vector<AtCommandDef> table = {
      {BK_AT_ATTENTION, "", true, false, false, {}},       // is the modem there
      {BK_AT_IMSI, "+CIMI", true, false, false, {}},       // IMSI of the SIM
      {BK_AT_SIM_READY, "+CPIN", false, false, true, {}},  // SIM ready
      {BK_AT_PDP_CONTEXT, "+CGDCONT", false, true, true,   // PDP context: cid, type, APN, address
       {{AtParam::Int32, 4}, {AtParam::String, 10}, {AtParam::String, 101}, {AtParam::String, 30}}},
      {BK_AT_QOS_3G, "+CGEQREQ", false, true, true,        // requested 3G quality of service
       {{AtParam::Int32, 4}, {AtParam::Int32, 4}, {AtParam::Int32, 4}, {AtParam::Int32, 4},
        {AtParam::Int32, 4}, {AtParam::Int32, 4}, {AtParam::Int32, 4}, {AtParam::Int32, 4}}},
      {BK_AT_NETWORK_REG, "+CREG", false, false, true, {}},  // network registration
  };
  return table;
}

// The casts matter: toupper is undefined for negative char values other than EOF.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

const AtCommandDef* FindAtCommand(uint16_t id) {
  for (const auto& d : AtTable())
    if (d.id == id) return &d;
  return nullptr;
}

// The name comes without "AT", as ParseAtCommandLine returns it; an empty name finds the attention
// command.
const AtCommandDef* FindAtCommandByName(std::string_view name) {
  for (const auto& d : AtTable())
    if (EqualNoCase(d.name, name)) return &d;
  return nullptr;
}

// `line` is overwritten from the start and may hold a partial command after a failure, so use it
// only when the result is true. A PDP context payload of 1, "IP", "internet" and an empty address
// gives AT+CGDCONT=1,"IP","internet","".
bool BuildAtCommand(uint16_t id, uint8_t form, const uint8_t* payload, size_t size, std::string& line,
                    std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  const AtCommandDef* def = FindAtCommand(id);
  if (!def) return fail("unknown AT command id");
  line = "AT";
  line += def->name;
  switch (form) {
    case BK_AT_FORM_ACTION:
      if (!def->allowAction) return fail("form not allowed for this command");
      return true;
    case BK_AT_FORM_QUERY:
      if (!def->allowQuery) return fail("form not allowed for this command");
      line += "?";
      return true;
    case BK_AT_FORM_SET:
      break;
    default:
      return fail("unknown AT form");
  }
  if (!def->allowSet) return fail("form not allowed for this command");
  size_t need = 0;
  for (const auto& p : def->params) need += p.width;
  // One check of the summed widths covers all field reads below. Surplus payload bytes are
  // ignored, and the other two forms never look at the payload.
  if (!payload || size < need) return fail("payload shorter than the parameters");
  line += "=";
  size_t off = 0;
  bool first = true;
  for (const auto& p : def->params) {
    if (!first) line += ",";
    first = false;
    const uint8_t* f = payload + off;
    off += p.width;
    if (p.type == AtParam::Int32) {
      // Sent as signed decimal: four 0xFF bytes become -1.
      int32_t v = static_cast<int32_t>(Get32(f));
      line += std::to_string(v);
    } else {
      // A string ends at its first zero byte or at the field's width, so a text that fills the
      // field needs no terminator.
      size_t n = 0;
      while (n < p.width && f[n]) ++n;
      for (size_t i = 0; i < n; ++i) {
        uint8_t c = f[i];
        if (c == '"' || c == ';' || c < 0x20 || c == 0x7F) return fail("string parameter holds a quote, ';' or a control character");
      }
      line += "\"";
      line.append(reinterpret_cast<const char*>(f), n);
      line += "\"";
    }
  }
  return true;
}

std::string AtLineText(uint16_t id, const std::string& line) {
  std::string text;
  if (id == BK_AT_ATTENTION) text.assign(kAtLineErase, '\b');
  return text + line + "\r";
}

bool ParseAtCommandLine(std::string_view raw, std::string& name, uint8_t& form, std::string& params) {
  std::string line = Trim(raw);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (!StartsWithNoCase(line, "AT")) return false;
  std::string rest = line.substr(2);
  params.clear();
  // Looked for before the trailing '?', so a parameter that ends in '?' still leaves the line in
  // the set form.
  size_t eq = rest.find('=');
  if (eq != std::string::npos) {
    name = rest.substr(0, eq);
    params = rest.substr(eq + 1);
    form = BK_AT_FORM_SET;
  } else if (!rest.empty() && rest.back() == '?') {
    name = rest.substr(0, rest.size() - 1);
    form = BK_AT_FORM_QUERY;
  } else {
    name = rest;
    form = BK_AT_FORM_ACTION;
  }
  // Only the name is upper-cased; parameters such as an APN keep their case.
  for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return true;
}

// Text may arrive cut anywhere; a line is handled only when its CR or LF comes. The LF after a CR
// finds partial_ empty and does nothing.
bool AtAnswer::Feed(std::string_view text) {
  for (char c : text) {
    if (complete_) break;
    if (c == '\r' || c == '\n') {
      if (!partial_.empty()) Line(std::move(partial_));
      partial_.clear();
    } else if (partial_.size() < 4096) {
      partial_.push_back(c);
    }
  }
  return complete_;
}

// The order of the tests matters: the echo and the ignored NO CARRIER must be gone before the
// failure list, which would otherwise end the answer.
void AtAnswer::Line(std::string line) {
  line = Trim(line);
  if (line.empty()) return;
  if (!command_.empty() && EqualNoCase(line, command_)) return;  // the phone's echo
  if (EqualNoCase(command_, "AT") && StartsWithNoCase(line, "NO CARRIER")) return;
  if (line == "OK") {
    complete_ = ok_ = true;
    final_ = line;
    return;
  }
  static const char* const kFailures[] = {"ERROR", "+CME ERROR", "+CMS ERROR", "NO CARRIER",
                                          "BUSY", "NO ANSWER", "NO DIALTONE"};
  // Failures match by prefix, so "+CME ERROR: 10" is caught and final_ keeps its code.
  for (const char* f : kFailures) {
    if (StartsWithNoCase(line, f)) {
      complete_ = true;
      ok_ = false;
      final_ = line;
      return;
    }
  }
  if (info_.size() < 64) info_.push_back(std::move(line));
}

// An incomplete answer gives success 0 and an empty payload, which tells it from a failure the
// phone reported.
void InterpretAtAnswer(uint16_t id, const AtAnswer& answer, uint8_t& success, std::string& payload) {
  payload.clear();
  success = 0;
  if (!answer.Complete()) return;
  if (!answer.Ok()) {
    payload = answer.FinalLine();
    return;
  }
  const AtCommandDef* def = FindAtCommand(id);
  // For example "+CPIN:"; the attention command and unknown ids have no prefix, and their lines
  // pass unchanged.
  std::string prefix = def && *def->name ? std::string(def->name) + ":" : std::string();
  std::vector<std::string> values;
  for (const auto& l : answer.InfoLines()) {
    if (!prefix.empty() && StartsWithNoCase(l, prefix)) values.push_back(Trim(std::string_view(l).substr(prefix.size())));
    else values.push_back(l);
  }
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) payload += "\n";
    payload += values[i];
  }
  // OK is enough for most commands. The checks below can only withdraw success; the payload keeps
  // the reported lines either way.
  success = 1;
  if (id == BK_AT_SIM_READY) {
    // "+CPIN: READY" is the only answer that means the SIM can be used.
    success = (!values.empty() && EqualNoCase(values.front(), "READY")) ? 1 : 0;
  } else if (id == BK_AT_NETWORK_REG) {
    // "+CREG: <n>,<stat>": registered at home (1) or roaming (5).
    success = 0;
    // Takes the second field of the first line: `0,1,"00C3"` becomes `1,"00C3"` and then "1". A
    // value without a comma is itself taken as the status.
    if (!values.empty()) {
      std::string v = values.front();
      size_t comma = v.find(',');
      std::string stat = Trim(comma == std::string::npos ? v : v.substr(comma + 1));
      size_t comma2 = stat.find(',');
      if (comma2 != std::string::npos) stat = Trim(stat.substr(0, comma2));
      success = (stat == "1" || stat == "5") ? 1 : 0;
    }
  } else if (id == BK_AT_IMSI) {
    // The IMSI: one line of digits.
    success = (!values.empty() && !values.front().empty() &&
               std::all_of(values.front().begin(), values.front().end(), [](char c) { return c >= '0' && c <= '9'; }))
                  ? 1
                  : 0;
  }
}

}  // namespace phoneproto
