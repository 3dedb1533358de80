// The diagnostic side: the phone's modem-settings block, read and written
// over the process's current command channel.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "device/protocol/Commands.h"
#include "device/services/dialup/CBI_NetWork.h"
#include "device/services/dialup/DialLog.h"
#include "device/services/dialup/ModemCommands.h"

namespace {

// Offsets in the write payload; the read reply carries the block 4 bytes
// further on, after its status.
struct BlockText {
  size_t offset;
  size_t chars;
};
constexpr BlockText kText1{4, 25}, kText2{54, 101}, kText3{260, 65}, kText4{390, 65};
constexpr size_t kNumberOffset = 256;
constexpr size_t kWritePayload = 520;
constexpr size_t kReplyShift = 4;
constexpr size_t kStatusOffset = 4;

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A wide text from `from` (at most `fromChars`, maybe unterminated) into a
// field of `toChars`, cut and terminated.
void CopyText(WCHAR* to, size_t toChars, const uint8_t* from, size_t fromChars) {
  size_t n = 0;
  while (n < fromChars && n + 1 < toChars) {
    WCHAR c = static_cast<WCHAR>(from[2 * n] | (from[2 * n + 1] << 8));
    if (!c) break;
    to[n++] = c;
  }
  // Never leave half a surrogate pair at the cut.
  if (n && n + 1 == toChars && to[n - 1] >= 0xD800 && to[n - 1] <= 0xDBFF) --n;
  std::fill(to + n, to + toChars, u'\0');
}

// A text of the caller's record (maybe unterminated) into the block, cut
// and terminated; the block is zero-filled.
void PutText(std::vector<uint8_t>& block, BlockText where, const WCHAR* text, size_t textChars) {
  size_t n = 0;
  while (n < textChars && n + 1 < where.chars && text[n]) ++n;
  if (n && n + 1 == where.chars && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) {
    block[where.offset + 2 * i] = static_cast<uint8_t>(text[i]);
    block[where.offset + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
}

_MEC_ERROR StatusOf(const _BK_RES_T& reply) {
  if (reply.uDataLen < kStatusOffset + 4) {
    DIAL_LOG(DIAL_LOG_ERROR, "modem settings: a reply of %u bytes", reply.uDataLen);
    return MEC_ERROR_COMM_FAILURE;
  }
  uint32_t status = Get32(reply.byData + kStatusOffset);
  if (status == 0) return MEC_ERROR_SUCCESS;
  DIAL_LOG(DIAL_LOG_ERROR, "modem settings: the phone's status %u", status);
  return static_cast<_MEC_ERROR>(MecFileSystemError(status));
}

}  // namespace

_MEC_ERROR CBI_NetWork_Diag_Base::NwSetMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings) {
  return setMeModemInfMe(settings);
}

_MEC_ERROR CBI_NetWork_Diag_Base::NwGetMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings) {
  return getMeModemInfMe(settings);
}

_MEC_ERROR CBI_NetWork_Diag_Base::getMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings) {
  if (!settings) return MEC_ERROR_MISSING_ARGUMENT;
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = dialup::SendDiagCommand(BK_CMD_MODEM_SETTINGS_READ, std::vector<uint8_t>(4, 0), *reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  rc = StatusOf(*reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (reply->uDataLen < kWritePayload + kReplyShift) {
    DIAL_LOG(DIAL_LOG_ERROR, "modem settings: a block of %u bytes", reply->uDataLen);
    return MEC_ERROR_COMM_FAILURE;
  }
  const uint8_t* block = reply->byData + kReplyShift;
  CopyText(settings->szText1, std::size(settings->szText1), block + kText1.offset, kText1.chars);
  CopyText(settings->szText2, std::size(settings->szText2), block + kText2.offset, kText2.chars);
  settings->uNumber = Get32(block + kNumberOffset);
  CopyText(settings->szText3, std::size(settings->szText3), block + kText3.offset, kText3.chars);
  CopyText(settings->szText4, std::size(settings->szText4), block + kText4.offset, kText4.chars);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_NetWork_Diag_Base::setMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings) {
  if (!settings) return MEC_ERROR_MISSING_ARGUMENT;
  std::vector<uint8_t> payload(kWritePayload, 0);
  PutText(payload, kText1, settings->szText1, std::size(settings->szText1));
  PutText(payload, kText2, settings->szText2, std::size(settings->szText2));
  Put32(payload.data() + kNumberOffset, settings->uNumber);
  PutText(payload, kText3, settings->szText3, std::size(settings->szText3));
  PutText(payload, kText4, settings->szText4, std::size(settings->szText4));
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = dialup::SendDiagCommand(BK_CMD_MODEM_SETTINGS_WRITE, payload, *reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return StatusOf(*reply);
}
