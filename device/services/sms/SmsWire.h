#pragma once
// MessageService's own plumbing: one command and its reply, the codes of the
// wire, and the message record's text buffers. Not exported.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/protocol/MessageWire.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "platform/jobrunner/BkRecords.h"

namespace smsservice {

// Every message command waits this long for its reply.
constexpr int kCommandTimeoutMs = 60000;

// What a reply record holds: its payload bytes, within the record.
inline size_t PayloadSizeOf(const _BK_RES_T& reply) {
  return reply.uDataLen < BK_RES_DATA_MAX ? reply.uDataLen : BK_RES_DATA_MAX;
}
// A reply's payload read as `Reply` (0 for what did not arrive).
template <class Reply>
Reply DecodedReply(const _BK_RES_T& reply) {
  return msgwire::DecodePayload<Reply>(reply.byData, PayloadSizeOf(reply));
}

// One command record and its reply, on the heap (21 KB and 51 KB).
struct Exchange {
  _BK_CMD_T cmd;
  _BK_RES_T reply;
  const uint8_t* Payload() const { return reply.byData; }
  size_t PayloadSize() const { return PayloadSizeOf(reply); }
  bool Succeeded() const { return reply.byResult == 1; }
  template <class Reply>
  Reply Decoded() const {
    return DecodedReply<Reply>(reply);
  }
};
// Null when there is no memory.
std::unique_ptr<Exchange> NewExchange();

// Fills `cmd` as message command `id` (kind 4, destination 5, class 1)
// carrying `payload`; false when the payload does not fit the record.
bool FillMessageCommand(_BK_CMD_T& cmd, uint16_t id, const uint8_t* payload, size_t size);
template <class Request>
bool FillMessageRequest(_BK_CMD_T& cmd, uint16_t id, const Request& request) {
  std::vector<uint8_t> payload = msgwire::EncodePayload(request);
  return FillMessageCommand(cmd, id, payload.data(), payload.size());
}

// Sends `payload` as message command `id` (kind 4, destination 5, class 1)
// through the current channel with its send lock, and waits for the reply in
// x.reply. The transport's result: MEC_ERROR_SUCCESS, MEC_ERROR_BUSY,
// MEC_ERROR_COMM_FAILURE or MEC_ERROR_NOT_STARTED. `written` (may be null)
// tells whether the command went out on the link.
_MEC_ERROR SendMessageCommand(Exchange& x, uint16_t id, const uint8_t* payload, size_t size,
                              int timeoutMs = kCommandTimeoutMs, bool* written = nullptr);
template <class Request>
_MEC_ERROR SendMessageRequest(Exchange& x, uint16_t id, const Request& request, int timeoutMs = kCommandTimeoutMs,
                              bool* written = nullptr) {
  std::vector<uint8_t> payload = msgwire::EncodePayload(request);
  return SendMessageCommand(x, id, payload.data(), payload.size(), timeoutMs, written);
}

// _MEC_MSG_TYPE of a wire kind.
int32_t TypeOfWireKind(uint32_t kind);

// An 8-bit (UTF-8) text of at most `bytes` bytes (it may end earlier at a
// zero byte) into `dest` (`capacity` wide characters, at most capacity - 1
// taken); the characters written.
size_t FieldToWide(const uint8_t* text, size_t bytes, WCHAR* dest, size_t capacity);
// A new zeroed buffer of `chars` + 1 wide characters on the C heap the device
// libraries share, holding the UTF-8 text of `bytes` bytes; null when there
// is no memory. `written` receives the characters converted.
WCHAR* NewWideBuffer(const char* utf8, size_t bytes, size_t chars, size_t* written);
// Frees the record's text buffers and clears the pointers and sizes.
void ReleaseTexts(_MEC_MSG_MESSAGE* message);

// A zeroed message record on the heap (4.7 KB), its text buffers freed with it.
class MessageRecord {
 public:
  MessageRecord();
  ~MessageRecord();
  MessageRecord(const MessageRecord&) = delete;
  MessageRecord& operator=(const MessageRecord&) = delete;
  explicit operator bool() const { return m_ != nullptr; }
  _MEC_MSG_MESSAGE* get() { return m_.get(); }
  _MEC_MSG_MESSAGE* operator->() { return m_.get(); }

 private:
  std::unique_ptr<_MEC_MSG_MESSAGE> m_;
};

// The time and the address (`digits` long) of a reply or list entry into the
// record: the sender of a received message (eStatus set first), else the
// receivers, at most `maxChars` characters. An address of 649 digits or more
// is not taken, nor one whose field the reply did not reach (`arrived`).
void ReadTimeAndAddress(const msgwire::Time& time, uint16_t digits, const std::string& address, bool arrived,
                        size_t maxChars, _MEC_MSG_MESSAGE* message);
// The same from a list entry or read reply of `size` payload bytes.
template <class Reply>
void ReadTimeAndAddress(const Reply& reply, size_t size, size_t maxChars, _MEC_MSG_MESSAGE* message) {
  ReadTimeAndAddress(reply.time, reply.addressLength, reply.address, size > phonewire::OffsetOf(&Reply::address),
                     maxChars, message);
}
// The pieces of one message: the piece of `first` (the read reply in `x`),
// then, while a reply says more follows, the next read (`request`, asking
// from the bytes received so far). A piece is taken when it lies within its
// reply, the 3600-byte field and the message's `total` bytes; the buffer
// grows only with what arrives. MEC_ERROR_SUCCESS; MEC_ERROR_COMM_FAILURE no
// answer, a reply that says more but brought nothing (it would be asked for
// the same bytes for ever), or a later reply whose memory code `memoryOk`
// refuses; MecPhoneStatus(n) the phone's status n in a later reply.
_MEC_ERROR ReadPieces(Exchange& x, const msgwire::ReadReply& first, msgwire::ReadRequest& request, uint32_t total,
                      bool (*memoryOk)(uint32_t), std::vector<uint8_t>& body);

}  // namespace smsservice
