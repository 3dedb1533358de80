/*
 * Packs a payload into a command record, exchanges it with the phone over the transport, and turns
 * wire fields into the device layer's message record. A long message is collected by ReadPieces,
 * which reuses one Exchange and one request, moving the request's offset on after each piece. Text
 * passes through FieldToWide on its way to wide characters, whether into the record's fixed number
 * fields or into a buffer from NewWideBuffer. Such buffers come from calloc, so ReleaseTexts gives
 * the record's texts back with free.
 */
#include "device/services/sms/SmsWire.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "device/services/sms/SmsLog.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/textmapper/TextMapper.h"

namespace smsservice {

// Only what a command sends and a reply brought is ever read, so the 72 KB
// are not cleared here.
std::unique_ptr<Exchange> NewExchange() { return std::unique_ptr<Exchange>(new (std::nothrow) Exchange); }

bool FillMessageCommand(_BK_CMD_T& cmd, uint16_t id, const uint8_t* payload, size_t size) {
  if (size > BK_CMD_DATA_MAX) return false;
  // Clears the fields ahead of byData only; bytes past uDataLen keep whatever the record held
  // before.
  std::memset(&cmd, 0, offsetof(_BK_CMD_T, byData));
  cmd.uKind = BK_KIND_MESSAGE;
  cmd.byDest = BK_DEST_PHONE;
  cmd.byClass = BK_CLASS_MESSAGE;
  cmd.uCmdId = id;
  cmd.byArg = 0;
  cmd.uDataLen = static_cast<uint16_t>(size);
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (size) std::memcpy(cmd.byData, payload, size);
  return true;
}

_MEC_ERROR SendMessageCommand(Exchange& x, uint16_t id, const uint8_t* payload, size_t size, int timeoutMs,
                              bool* written) {
  // Set before the size check, so a payload that is refused also reports that nothing went out.
  if (written) *written = false;
  if (!FillMessageCommand(x.cmd, id, payload, size)) return MEC_ERROR_FAILURE;
  // A reply that does not come leaves nothing of an earlier one behind.
  x.reply.byResult = 0;
  x.reply.uDataLen = 0;
  return SendCmdToBackWritten(&x.cmd, &x.reply, timeoutMs, written);
}

// The phone's memory codes follow the device layer's locations by number.
static_assert(msgwire::kLocationSim == MEC_LOCATION_SIM && msgwire::kLocationPhone == MEC_LOCATION_PHONE &&
              msgwire::kLocationSim2 == MEC_LOCATION_SIM2);

int32_t TypeOfWireKind(uint32_t kind) {
  switch (kind) {
    case msgwire::kKindMms: return MEC_MSG_MMS;
    case msgwire::kKindSms: return MEC_MSG_SMS;
    case msgwire::kKindPush:
    case msgwire::kKindPushOther: return MEC_MSG_PUSH;
    case msgwire::kKindVcard: return MEC_MSG_VCARD;
    case msgwire::kKindVcalendar: return MEC_MSG_VCALENDAR;
    default: return MEC_MSG_SMS;
  }
}

size_t FieldToWide(const uint8_t* text, size_t bytes, WCHAR* dest, size_t capacity) {
  if (!dest || capacity == 0) return 0;
  // Terminated first, so the early returns below leave an empty string and not old text.
  dest[0] = 0;
  if (!text || bytes == 0) return 0;
  size_t n = 0;
  while (n < bytes && text[n]) ++n;
  if (n == 0) return 0;
  return TextMapperMultiByteToWideN(reinterpret_cast<const char*>(text), static_cast<int>(n), dest, capacity);
}

WCHAR* NewWideBuffer(const char* utf8, size_t bytes, size_t chars, size_t* written) {
  auto* text = static_cast<WCHAR*>(std::calloc(chars + 1, sizeof(WCHAR)));
  size_t n = 0;
  if (text && utf8 && bytes) n = FieldToWide(reinterpret_cast<const uint8_t*>(utf8), bytes, text, chars + 1);
  if (written) *written = n;
  return text;
}

MessageRecord::MessageRecord() : m_(new (std::nothrow) _MEC_MSG_MESSAGE) {
  if (m_) {
    std::memset(m_.get(), 0, sizeof(_MEC_MSG_MESSAGE));
    m_->uSize = sizeof(_MEC_MSG_MESSAGE);
  }
}

// Runs before m_ is destroyed, while the record still holds its text pointers; a failed allocation
// passes null, which ReleaseTexts accepts.
MessageRecord::~MessageRecord() { ReleaseTexts(m_.get()); }

void ReadTimeAndAddress(const msgwire::Time& time, uint16_t digits, const std::string& address, bool arrived,
                        size_t maxChars, _MEC_MSG_MESSAGE* m) {
  m->time.uYear = time.f[0];
  m->time.uMonth = time.f[1];
  m->time.uDay = time.f[2];
  m->time.uHour = time.f[3];
  m->time.uMinute = time.f[4];
  m->time.uSecond = time.f[5];
  // The time is already stored at this point, so a refused address still leaves the record dated.
  if (digits >= 649) {
    SMS_LOG(SMS_LOG_ERROR, "rspPara->addr_num_digits is %d.", digits);
    return;
  }
  if (!arrived) return;
  auto text = reinterpret_cast<const uint8_t*>(address.data());
  bool received = m->eStatus == MEC_MSG_RECEIVED_READ || m->eStatus == MEC_MSG_RECEIVED_UNREAD;
  // FieldToWide's capacity includes the terminator, hence maxChars + 1; the array's own size
  // limits it further.
  if (received)
    FieldToWide(text, address.size(), m->szFromNumber, std::min(maxChars + 1, std::size(m->szFromNumber)));
  else
    FieldToWide(text, address.size(), m->szToNumber, std::min(maxChars + 1, std::size(m->szToNumber)));
}

namespace {

bool AppendPiece(const msgwire::ReadReply& reply, uint32_t total, std::vector<uint8_t>& body) {
  uint32_t len = reply.chunkLength;
  // With total 4198 and 4000 bytes held, a piece of 198 is taken and one of 199 refused.
  if (len == 0 || len > msgwire::kChunkBytes || len > reply.piece.size() || body.size() + len > total) return false;
  try {
    body.insert(body.end(), reply.piece.begin(), reply.piece.begin() + len);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

_MEC_ERROR ReadPieces(Exchange& x, const msgwire::ReadReply& first, msgwire::ReadRequest& request, uint32_t total,
                      bool (*memoryOk)(uint32_t), std::vector<uint8_t>& body) {
  bool took = AppendPiece(first, total, body);
  bool more = first.more == 1;
  while (more) {
    // Checked only when more is to follow: a refused last piece still ends in success, with body
    // shorter than total.
    if (!took) return MEC_ERROR_COMM_FAILURE;
    // Pieces of 1000 bytes give offsets 1000, 2000 and so on. Each round adds at least one byte
    // and never passes total, so the loop ends.
    request.offset = static_cast<uint32_t>(body.size());
    if (SendMessageRequest(x, BK_CMD_MSG_READ, request) != MEC_ERROR_SUCCESS || !x.Succeeded())
      return MEC_ERROR_COMM_FAILURE;
    const msgwire::ReadReply reply = x.Decoded<msgwire::ReadReply>();
    if (reply.status) return static_cast<_MEC_ERROR>(MecPhoneStatus(reply.status));
    if (!memoryOk(reply.memory)) return MEC_ERROR_COMM_FAILURE;
    took = AppendPiece(reply, total, body);
    more = reply.more == 1;
  }
  return MEC_ERROR_SUCCESS;
}

void ReleaseTexts(_MEC_MSG_MESSAGE* message) {
  if (!message) return;
  std::free(message->pMsgData);
  std::free(message->pTitle);
  // Cleared pointers make a second call harmless, since free accepts null.
  message->pMsgData = nullptr;
  message->pTitle = nullptr;
  message->uSizeofMsgData = 0;
  message->uSizeofMsgTitle = 0;
}

}  // namespace smsservice
