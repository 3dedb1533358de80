#include "device/services/storage/FileCommands.h"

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

void FileCommand::Start(uint16_t id, uint16_t length) {
  std::memset(cmd_.get(), 0, offsetof(_BK_CMD_T, byData));
  std::memset(cmd_->byData, 0, length);
  cmd_->uKind = BK_KIND_DIAG;
  cmd_->byDest = BK_DEST_PHONE;
  cmd_->byClass = BK_CLASS_COMMAND;
  cmd_->uCmdId = id;
  cmd_->uDataLen = length;
}

void FileCommand::Put32(size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) cmd_->byData[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool FileCommand::PutPath(size_t offset, const std::string& field) {
  if (field.size() > kPathMax) return false;
  std::memcpy(cmd_->byData + offset, field.data(), field.size());
  return true;
}

_MEC_ERROR FileCommand::Send(int timeoutMs) {
  // A reply that does not come leaves nothing of an earlier one to be read.
  reply_->uDataLen = 0;
  reply_->byResult = 0;
  return SendCmdToBack(cmd_.get(), reply_.get(), timeoutMs, true);
}

uint32_t FileCommand::Get32(size_t offset) const {
  if (offset + 4 > Length()) return 0;
  const uint8_t* p = reply_->byData + offset;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t FileCommand::Get16(size_t offset) const {
  if (offset + 2 > Length()) return 0;
  const uint8_t* p = reply_->byData + offset;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

_MEC_ERROR FileCommand::Outcome(_MEC_ERROR sent, size_t errorAt, size_t needed) const {
  if (sent != MEC_ERROR_SUCCESS) return sent;
  if (!Accepted() || Length() < needed) return MEC_ERROR_COMM_FAILURE;
  uint32_t n = Get32(errorAt);
  return n ? PhoneFileError(n) : MEC_ERROR_SUCCESS;
}

}  // namespace storage
