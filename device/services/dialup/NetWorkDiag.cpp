// The diagnostic side: the phone's modem-settings block, read and written
// over the process's current command channel.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/protocol/DiagWire.h"
#include "device/services/dialup/CBI_NetWork.h"
#include "device/services/dialup/DialLog.h"
#include "device/services/dialup/ModemCommands.h"

namespace {

// A wide text of the block into a record's field of `toChars`, cut and
// terminated.
void CopyText(WCHAR* to, size_t toChars, const std::u16string& from) {
  // `toChars` must be at least 1, or the subtraction wraps. A field of 25 units takes at most 24
  // of text.
  size_t n = std::min(from.size(), toChars - 1);
  std::copy_n(from.begin(), n, to);
  // Never leave half a surrogate pair at the cut.
  if (n && n + 1 == toChars && to[n - 1] >= 0xD800 && to[n - 1] <= 0xDBFF) --n;
  // Clears the whole rest of the field, so nothing of a longer earlier text stays behind the
  // terminator.
  std::fill(to + n, to + toChars, u'\0');
}

// A text of the caller's record (maybe unterminated) for a block field of
// `chars` units, cut so that the field keeps its terminator.
std::u16string BlockText(const WCHAR* text, size_t textChars, size_t chars) {
  // Stops at whichever comes first: the end of the caller's array, one unit short of the block
  // field, or a terminator. An unterminated array is thus never read past its end.
  size_t n = 0;
  while (n < textChars && n + 1 < chars && text[n]) ++n;
  // A high surrogate in the last place that fits has lost its other half to the cut and is
  // dropped.
  if (n && n + 1 == chars && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return std::u16string(text, n);
}

// The UTF-16 units of a block field.
constexpr size_t Units(std::u16string diagwire::ModemSettings::*text) { return phonewire::WidthOf(text) / 2; }

_MEC_ERROR StatusOf(const _BK_RES_T& reply) {
  // Only the status has to be present here, so a short reply that carries just an error still
  // yields the phone's own code.
  if (reply.uDataLen < phonewire::EndOf(&diagwire::ModemSettingsReply::status)) {
    DIAL_LOG(DIAL_LOG_ERROR, "modem settings: a reply of %u bytes", reply.uDataLen);
    return MEC_ERROR_COMM_FAILURE;
  }
  // Serves the replies to both the read and the write, taking nothing but the status from either.
  uint32_t status = diagwire::DecodePayload<diagwire::ModemSettingsWritten>(reply.byData, reply.uDataLen).status;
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
  _MEC_ERROR rc = dialup::SendDiagCommand(BK_CMD_MODEM_SETTINGS_READ,
                                          diagwire::EncodePayload(diagwire::EmptyRequest{}), *reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // Checked before the block's size: a refused read then reports the phone's status and not a
  // communication failure.
  rc = StatusOf(*reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (reply->uDataLen < diagwire::ModemSettingsReply::kSize) {
    DIAL_LOG(DIAL_LOG_ERROR, "modem settings: a block of %u bytes", reply->uDataLen);
    return MEC_ERROR_COMM_FAILURE;
  }
  // Decoded in two steps: the reply yields the block as raw bytes, and those bytes yield the texts
  // and the number.
  const std::string block =
      diagwire::DecodePayload<diagwire::ModemSettingsReply>(reply->byData, reply->uDataLen).block;
  const auto read = diagwire::DecodePayload<diagwire::ModemSettings>(
      reinterpret_cast<const uint8_t*>(block.data()), block.size());
  // No failure exit follows, so the caller's record is untouched unless the whole block arrived.
  // wReserved is not written at all.
  CopyText(settings->szText1, std::size(settings->szText1), read.text1);
  CopyText(settings->szText2, std::size(settings->szText2), read.text2);
  settings->uNumber = read.number;
  CopyText(settings->szText3, std::size(settings->szText3), read.text3);
  CopyText(settings->szText4, std::size(settings->szText4), read.text4);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_NetWork_Diag_Base::setMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings) {
  if (!settings) return MEC_ERROR_MISSING_ARGUMENT;
  // Each text keeps its terminator within its field.
  diagwire::ModemSettings block;
  // Both limits are passed because the record's array and the block's field have sizes of their
  // own; the smaller one decides the cut.
  block.text1 = BlockText(settings->szText1, std::size(settings->szText1), Units(&diagwire::ModemSettings::text1));
  block.text2 = BlockText(settings->szText2, std::size(settings->szText2), Units(&diagwire::ModemSettings::text2));
  block.number = settings->uNumber;
  block.text3 = BlockText(settings->szText3, std::size(settings->szText3), Units(&diagwire::ModemSettings::text3));
  block.text4 = BlockText(settings->szText4, std::size(settings->szText4), Units(&diagwire::ModemSettings::text4));
  const std::vector<uint8_t> encoded = diagwire::EncodePayload(block);
  diagwire::ModemSettingsWrite write;
  // The encoded settings travel as one run of bytes inside the write request, the reverse of the
  // two decoding steps of the read.
  write.block.assign(encoded.begin(), encoded.end());
  const std::vector<uint8_t> payload = diagwire::EncodePayload(write);
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = dialup::SendDiagCommand(BK_CMD_MODEM_SETTINGS_WRITE, payload, *reply);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // A delivered command is not yet a stored one: the phone's status decides the result.
  return StatusOf(*reply);
}
