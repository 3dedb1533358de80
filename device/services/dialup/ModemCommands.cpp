/*
 * Builds the payloads of the modem commands and carries them to the phone. Both senders go through
 * Send, which fills a command record, waits for the reply and turns a refusal into an error code.
 * The payload builders write fixed layouts into zero-filled buffers, so whatever they do not set
 * reaches the phone as 0. The remaining helpers take the context id from the dial number and check
 * text before it goes into an AT command.
 */
#include "device/services/dialup/ModemCommands.h"

#include <cstring>
#include <memory>

#include "device/services/dialup/DialLog.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/core/utf.h"

namespace dialup {

namespace {

// Lowest byte first, whatever the PC's own byte order; 1500 is written as DC 05 00 00.
void Put32(std::vector<uint8_t>& v, size_t off, int32_t x) {
  auto u = static_cast<uint32_t>(x);
  for (int i = 0; i < 4; ++i) v[off + i] = static_cast<uint8_t>(u >> (8 * i));
}

// A text into a zero-filled field of `width` bytes, terminator included.
void PutText(std::vector<uint8_t>& v, size_t off, size_t width, const std::string& text) {
  size_t n = velmar::Utf8CutPoint(text, width - 1);
  std::memcpy(v.data() + off, text.data(), n);
}

// With a stop flag the wait can be given up early; without one it lasts until the answer or the
// timeout. The payload must fit byData. The reply is written on success only.
_MEC_ERROR Send(uint32_t kind, uint16_t id, uint8_t arg, const std::vector<uint8_t>& payload, int timeoutMs,
                _BK_RES_T* reply, const std::atomic<bool>* stop) {
  auto cmd = std::make_unique<_BK_CMD_T>();
  auto res = std::make_unique<_BK_RES_T>();
  cmd->uKind = kind;
  cmd->byDest = BK_DEST_PHONE;
  cmd->byClass = BK_CLASS_COMMAND;
  cmd->uCmdId = id;
  cmd->byArg = arg;
  cmd->uDataLen = static_cast<uint16_t>(payload.size());
  if (!payload.empty()) std::memcpy(cmd->byData, payload.data(), payload.size());
  _MEC_ERROR rc = stop ? SendCmdToBackUntil(cmd.get(), res.get(), timeoutMs, *stop)
                       : SendCmdToBack(cmd.get(), res.get(), timeoutMs, true);
  if (rc != MEC_ERROR_SUCCESS) {
    DIAL_LOG(DIAL_LOG_ERROR, "command %u (kind %u): not answered, %d", id, kind, rc);
    return rc;
  }
  // The exchange itself worked, but any result other than 1 is the phone's refusal.
  if (res->byResult != 1) {
    DIAL_LOG(DIAL_LOG_ERROR, "command %u (kind %u): refused", id, kind);
    return MEC_ERROR_COMM_FAILURE;
  }
  if (reply) std::memcpy(reply, res.get(), sizeof(_BK_RES_T));
  return MEC_ERROR_SUCCESS;
}

}  // namespace

_MEC_ERROR SendAtCommand(uint16_t id, uint8_t form, const std::vector<uint8_t>& payload, _BK_RES_T* reply,
                         const std::atomic<bool>* stop, int timeoutMs) {
  return Send(BK_KIND_AT, id, form, payload, timeoutMs, reply, stop);
}

_MEC_ERROR SendDiagCommand(uint16_t id, const std::vector<uint8_t>& payload, _BK_RES_T& reply) {
  return Send(BK_KIND_DIAG, id, 0, payload, kDiagTimeoutMs, &reply, nullptr);
}

std::vector<uint8_t> PdpContextPayload(int32_t contextId, const std::string& pdpType, const std::string& apn,
                                       const std::string& address) {
  // The fields adjoin: 4 + 10 = 14, 14 + 101 = 115, and the address ends at 145. With the
  // terminators, the texts keep at most 9, 100 and 29 bytes.
  std::vector<uint8_t> p(kPdpContextPayload, 0);
  Put32(p, 0, contextId);
  PutText(p, 4, 10, pdpType);
  PutText(p, 14, 101, apn);
  PutText(p, 115, 30, address);
  return p;
}

BitRates RatesOfChoice(int32_t choice) {
  static const BitRates kRates[] = {{64, 64},   {64, 128},  {64, 384},   {64, 2048}, {128, 128},
                                    {128, 384}, {128, 2048}, {384, 384}, {384, 2048}, {0, 0}};
  // Choice 3 gives 64 up and 2048 down; a choice outside the table gets 128 and 384.
  if (choice >= 0 && choice < static_cast<int32_t>(std::size(kRates))) return kRates[choice];
  return {128, 384};
}

std::vector<uint8_t> QosPayload(int32_t contextId, int32_t rateChoice) {
  BitRates r = RatesOfChoice(rateChoice);
  std::vector<uint8_t> p(kQosPayload, 0);
  Put32(p, 0, contextId);
  Put32(p, 4, 2);  // traffic class: interactive
  Put32(p, 8, r.up);
  Put32(p, 12, r.down);
  // Guaranteed rates and delivery order stay 0.
  Put32(p, 28, contextId == 3 ? 0 : 1500);
  return p;
}

// Anything but a single digit from 1 to 8, an empty text included, means context 1.
int32_t ContextIdOf(const std::string& remembered) {
  if (remembered.size() == 1 && remembered[0] >= '1' && remembered[0] <= '8') return remembered[0] - '0';
  return 1;
}

// The fifth character of a six-character number: "*99*3#" gives "3", while "*99#" gives an empty
// text, which ContextIdOf turns into 1.
std::string ContextIdTextOf(const std::string& dialNumber) {
  if (dialNumber.size() != 6) return {};
  return dialNumber.substr(4, 1);
}

bool FitsAtString(const std::string& text) {
  // A quote would end the quoted text, a semicolon can separate commands and a control character
  // can end the line. The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would
  // fail the 0x20 test.
  for (unsigned char c : text)
    if (c == '"' || c == ';' || c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace dialup
