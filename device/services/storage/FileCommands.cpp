#include "device/services/storage/FileCommands.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "device/services/transport/PhoneTransport.h"

namespace storage {

_MEC_ERROR PhoneFileError(uint32_t n) {
  // An error number so large that the sum would leave the positive range
  // still reads as an error of the phone's file system.
  constexpr uint32_t kLargest = 0x7FFFFFFFu - MEC_ERROR_FS_STATUS_BASE;
  return static_cast<_MEC_ERROR>(MecFileSystemError(n > kLargest ? kLargest : n));
}

FileCommand::FileCommand()
    : cmd_(new (std::nothrow) _BK_CMD_T), reply_(new (std::nothrow) _BK_RES_T) {
  if (reply_) {
    reply_->uDataLen = 0;
    reply_->byResult = 0;
  }
}

bool FillFileCommand(_BK_CMD_T& cmd, uint16_t id, const std::vector<uint8_t>& payload) {
  if (payload.size() > BK_CMD_DATA_MAX) return false;
  std::memset(&cmd, 0, offsetof(_BK_CMD_T, byData));
  cmd.uKind = BK_KIND_DIAG;
  cmd.byDest = BK_DEST_PHONE;
  cmd.byClass = BK_CLASS_COMMAND;
  cmd.uCmdId = id;
  cmd.uDataLen = static_cast<uint16_t>(payload.size());
  std::memcpy(cmd.byData, payload.data(), payload.size());
  return true;
}

size_t ReplyLength(const _BK_RES_T& reply) { return std::min<size_t>(reply.uDataLen, BK_RES_DATA_MAX); }

_MEC_ERROR FileCommand::SendPayload(uint16_t id, const std::vector<uint8_t>& payload, int timeoutMs) {
  if (!FillFileCommand(*cmd_, id, payload)) return MEC_ERROR_FAILURE;
  // A reply that does not come leaves nothing of an earlier one to be read.
  reply_->uDataLen = 0;
  reply_->byResult = 0;
  return SendCmdToBack(cmd_.get(), reply_.get(), timeoutMs, true);
}

size_t FileCommand::Length() const { return ReplyLength(*reply_); }

}  // namespace storage
