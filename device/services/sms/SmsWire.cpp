#include "device/services/sms/SmsWire.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "device/services/sms/SmsLog.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/jobrunner/MessageWire.h"
#include "platform/textmapper/TextMapper.h"

namespace smsservice {

// Only what a command sends and a reply brought is ever read, so the 72 KB
// are not cleared here.
std::unique_ptr<Exchange> NewExchange() { return std::unique_ptr<Exchange>(new (std::nothrow) Exchange); }

_MEC_ERROR SendMessageCommand(Exchange& x, uint16_t id, const uint8_t* payload, size_t size, int timeoutMs) {
  if (size > BK_CMD_DATA_MAX) return MEC_ERROR_FAILURE;
  std::memset(&x.cmd, 0, offsetof(_BK_CMD_T, byData));
  x.cmd.uKind = BK_KIND_MESSAGE;
  x.cmd.byDest = BK_DEST_PHONE;
  x.cmd.byClass = BK_CLASS_MESSAGE;
  x.cmd.uCmdId = id;
  x.cmd.byArg = 0;
  x.cmd.uDataLen = static_cast<uint16_t>(size);
  if (size) std::memcpy(x.cmd.byData, payload, size);
  // A reply that does not come leaves nothing of an earlier one behind.
  x.reply.byResult = 0;
  x.reply.uDataLen = 0;
  return SendCmdToBack(&x.cmd, &x.reply, timeoutMs, true);
}

uint32_t MemoryOfLocation(int location) {
  switch (location) {
    case MEC_LOCATION_SIM: return msgwire::kMemorySim;
    case MEC_LOCATION_SIM2: return msgwire::kMemorySim2;
    case MEC_LOCATION_PHONE: return msgwire::kMemoryPhone;
    default: return 0;
  }
}

bool IsMessageMemory(uint32_t memory) {
  return memory == msgwire::kMemorySim || memory == msgwire::kMemoryPhone || memory == msgwire::kMemorySim2;
}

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

MessageRecord::~MessageRecord() { ReleaseTexts(m_.get()); }

void ReadTimeAndAddress(const uint8_t* p, size_t n, size_t timeAt, size_t addressAt, size_t lengthAt,
                        size_t maxChars, _MEC_MSG_MESSAGE* m) {
  uint16_t f[6];
  msgwire::GetTime(p, n, timeAt, f);
  m->time.uYear = f[0];
  m->time.uMonth = f[1];
  m->time.uDay = f[2];
  m->time.uHour = f[3];
  m->time.uMinute = f[4];
  m->time.uSecond = f[5];
  uint16_t digits = msgwire::Get16(p, n, lengthAt);
  if (digits >= 649) {
    SMS_LOG(SMS_LOG_ERROR, "rspPara->addr_num_digits is %d.", digits);
    return;
  }
  if (addressAt >= n) return;
  size_t width = std::min(msgwire::kAddressBytes, n - addressAt);
  bool received = m->eStatus == MEC_MSG_RECEIVED_READ || m->eStatus == MEC_MSG_RECEIVED_UNREAD;
  if (received)
    FieldToWide(p + addressAt, width, m->szFromNumber, std::min(maxChars + 1, std::size(m->szFromNumber)));
  else
    FieldToWide(p + addressAt, width, m->szToNumber, std::min(maxChars + 1, std::size(m->szToNumber)));
}

namespace {

bool AppendPiece(const uint8_t* p, size_t n, uint32_t total, std::vector<uint8_t>& body) {
  using namespace msgwire;
  uint32_t len = Get32(p, n, readrsp::kChunkLength);
  if (len == 0 || len > kChunkBytes || readrsp::kData + len > n || body.size() + len > total) return false;
  try {
    body.insert(body.end(), p + readrsp::kData, p + readrsp::kData + len);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

_MEC_ERROR ReadPieces(Exchange& x, uint8_t* request, uint32_t total, bool (*memoryOk)(uint32_t),
                      std::vector<uint8_t>& body) {
  using namespace msgwire;
  bool took = AppendPiece(x.Payload(), x.PayloadSize(), total, body);
  while (Get8(x.Payload(), x.PayloadSize(), readrsp::kMore) == 1) {
    if (!took) return MEC_ERROR_COMM_FAILURE;
    Put32(request, readreq::kOffset, static_cast<uint32_t>(body.size()));
    if (SendMessageCommand(x, BK_CMD_MSG_READ, request, readreq::kSize) != MEC_ERROR_SUCCESS || !x.Succeeded())
      return MEC_ERROR_COMM_FAILURE;
    const uint8_t* p = x.Payload();
    size_t n = x.PayloadSize();
    if (uint16_t status = Get16(p, n, readrsp::kStatus)) return static_cast<_MEC_ERROR>(MecPhoneStatus(status));
    if (!memoryOk(Get32(p, n, readrsp::kMemory))) return MEC_ERROR_COMM_FAILURE;
    took = AppendPiece(p, n, total, body);
  }
  return MEC_ERROR_SUCCESS;
}

void ReleaseTexts(_MEC_MSG_MESSAGE* message) {
  if (!message) return;
  std::free(message->pMsgData);
  std::free(message->pTitle);
  message->pMsgData = nullptr;
  message->pTitle = nullptr;
  message->uSizeofMsgData = 0;
  message->uSizeofMsgTitle = 0;
}

}  // namespace smsservice
