#pragma once
// What travels between the command channel and a phone (or the simulator):
// frames on a socket, the same frames byte-stuffed on a serial port, and the
// AT text of kind-1 commands. docs/phone-protocol.md describes it in prose;
// JobRunner and tools/phonesim are both built from this one header.
//
// Frame (all integers little-endian):
//   u32 frame length (bytes after this field)
//   u32 magic "VPH1"
//   u8  command-set version, 3 zero bytes
//   u64 token (echoed by the phone in its reply; zero in a notice)
//   16-byte record header (the first 16 bytes of the command or reply record)
//   payload (as many bytes as the record header's payload length says)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phoneproto {

constexpr uint32_t kMagic = 0x31485056;  // bytes "VPH1"
constexpr size_t kLengthFieldSize = 4;
constexpr size_t kRecordHeaderSize = 16;
// magic + version + 3 zero bytes + token + record header
constexpr size_t kFrameHeaderSize = 4 + 4 + 8 + kRecordHeaderSize;
// The record header counts payload bytes in 16 bits.
constexpr size_t kMaxPayload = 0xFFFF;
constexpr size_t kMaxFrameLength = kFrameHeaderSize + kMaxPayload;

// The first 16 bytes of _BK_CMD_T / _BK_RES_T, serialised field by field.
struct RecordHeader {
  uint32_t kind = 0;
  uint8_t dest = 0;    // byte 4
  uint8_t cls = 0;     // byte 5
  uint16_t id = 0;     // bytes 6-7
  uint8_t arg = 0;     // byte 8: command argument / reply-specific byte
  uint8_t result = 0;  // byte 9: zero in a command, success flag in a reply
  uint8_t reserved10 = 0;
  uint8_t reserved11 = 0;
  uint16_t payloadLength = 0;  // bytes 12-13
  uint16_t reserved14 = 0;
};
void WriteRecordHeader(const RecordHeader& h, uint8_t out[kRecordHeaderSize]);
RecordHeader ReadRecordHeader(const uint8_t in[kRecordHeaderSize]);

struct Frame {
  uint8_t version = 0;
  uint64_t token = 0;
  RecordHeader header;
  std::vector<uint8_t> payload;
};

// Socket form: the length-prefixed frame. header.payloadLength is taken from
// the payload's size (at most kMaxPayload bytes are written).
std::vector<uint8_t> EncodeFrame(const Frame& frame);
// Parses the bytes after the length field; nullopt when the magic, the zero
// bytes or the payload length do not agree.
std::optional<Frame> ParseFrameBody(const uint8_t* body, size_t size);

// Reassembles frames from a byte stream. A stream whose length field or magic
// is wrong cannot be resynchronised: Feed() then returns false and the link
// must be dropped.
// The phone-side server's first frame on every socket stream it accepts:
// token 0, kind 2, destination 5, class 9, id kServerHelloId, success flag 1,
// no payload. A socket link counts as open only once it has arrived: through
// a forwarded adb port the PC's connection is taken by the adb server even
// when nothing listens on the phone, and only closed a moment later.
constexpr uint16_t kServerHelloId = 0x4100;
Frame ServerHello();
bool IsServerHello(const Frame& frame);

class StreamDecoder {
 public:
  bool Feed(const uint8_t* data, size_t size, std::vector<Frame>& out);

 private:
  std::vector<uint8_t> buf_;
};

// Serial form: 0x7E, the frame bytes and their CRC-16/X.25 (low byte first),
// 0x7E and 0x7D escaped as 0x7D followed by the byte XOR 0x20, then 0x7E.
constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;
uint16_t Crc16X25(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeSerialFrame(const Frame& frame);

// Splits a serial byte stream into frames and the text between them (AT text
// and line noise). A frame that fails its CRC or does not parse is dropped and
// its closing flag taken as the opening flag of the next, so a reader finds
// the next good frame after any noise. Bytes after a flag that cannot begin
// a frame (its length field out of bounds: AT text after a data call's last
// PPP frame) are text again, so the line is not lost until the next flag.
class SerialDecoder {
 public:
  void Feed(const uint8_t* data, size_t size, std::vector<Frame>& frames, std::string& text);
  size_t DroppedFrames() const { return dropped_; }

 private:
  enum class State { Outside, Inside, Escaped };
  State state_ = State::Outside;
  std::vector<uint8_t> buf_;
  size_t dropped_ = 0;
  void EndFrame(std::vector<Frame>& frames);
  // Whether the bytes of the frame so far may still begin one.
  bool MayBeginFrame() const;
  // The bytes so far as text, and the state outside, when they may not.
  void NoFrameIsText(std::string& text);
};

// ---- AT commands (kind 1) -------------------------------------------------
// A command id names an AT command; the form (argument byte) chooses between
// AT+X (1), AT+X=<parameters> (2) and AT+X? (3). Parameters of form 2 come
// from the command payload in the layout the id fixes.
enum class AtParam { Int32, String };
struct AtParamField {
  AtParam type;
  size_t width;  // bytes in the payload
};
struct AtCommandDef {
  uint16_t id;
  const char* name;  // "" for the bare "AT"
  bool allowAction;
  bool allowSet;
  bool allowQuery;
  std::vector<AtParamField> params;  // layout of the form-2 payload
};
const AtCommandDef* FindAtCommand(uint16_t id);
const AtCommandDef* FindAtCommandByName(std::string_view name);

// Builds the command line (without the trailing "\r"). False, with the reason
// in `why`, for an unknown id or form, a short payload, or a string parameter
// holding '"', ';' or a control character (it would end or split the command).
bool BuildAtCommand(uint16_t id, uint8_t form, const uint8_t* payload, size_t size, std::string& line,
                    std::string* why = nullptr);

// What goes on the line for a built command line: the line and its CR. The
// attention command ("AT", the first of every exchange with the modem)
// comes after kAtLineErase backspaces, the modem's command-line editing
// character (V.250 S5, 8 by default): whatever a writer that was stopped
// left half-written on the command line (a dial cut before its CR) is
// deleted, never completed by this line nor run. Outside a command line a
// modem ignores them. The longest line the dial-up side or its chat script
// writes is shorter.
constexpr size_t kAtLineErase = 256;
std::string AtLineText(uint16_t id, const std::string& line);

// Splits a command line as the phone reads it: "AT+CGDCONT=1,\"IP\"" gives
// name "+CGDCONT", form 2 and params "1,\"IP\"". False when it is no AT line.
bool ParseAtCommandLine(std::string_view line, std::string& name, uint8_t& form, std::string& params);

// Collects the phone's answer ("\r\n<info>\r\n...\r\nOK\r\n" or an error line)
// until its final result line. For the attention command "AT" a NO CARRIER
// is no answer: it is the end of a call the modem was still in (its host
// dropped DTR), which may come after the line went out.
class AtAnswer {
 public:
  explicit AtAnswer(std::string commandLine = {}) : command_(std::move(commandLine)) {}
  // True once the final result line has been read; later text is ignored.
  bool Feed(std::string_view text);
  bool Complete() const { return complete_; }
  bool Ok() const { return ok_; }
  const std::vector<std::string>& InfoLines() const { return info_; }
  const std::string& FinalLine() const { return final_; }

 private:
  std::string command_;
  std::string partial_;
  std::vector<std::string> info_;
  std::string final_;
  bool complete_ = false;
  bool ok_ = false;
  void Line(std::string line);
};

// The reply a complete answer gives: success flag 1 when the phone said OK
// and, for the status queries, reported the wanted state; payload = the
// information lines without their "+NAME: " prefix, joined by "\n" (on
// failure, the final result line).
void InterpretAtAnswer(uint16_t id, const AtAnswer& answer, uint8_t& success, std::string& payload);

}  // namespace phoneproto
