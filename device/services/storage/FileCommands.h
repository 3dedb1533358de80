#pragma once
// One file command to the phone and its reply. Every file command is a
// diagnostic command (kind 2, bytes 5 and 9, argument 0) whose payload starts
// with four zero bytes; it goes through PhoneTransport's SendCmdToBack with
// the send lock. docs/phone-protocol.md gives each command's layout.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "device/types/MecTypes.h"
#include "platform/jobrunner/BkRecords.h"

namespace storage {

// The path field of the commands that carry one: 255 bytes and a terminator.
constexpr size_t kPathFieldSize = 256;
constexpr size_t kPathMax = kPathFieldSize - 1;
// Time-outs: the block commands (close, read and write a file) wait less.
constexpr int kFileCommandTimeoutMs = 15000;
constexpr int kBlockTimeoutMs = 1500;

// The phone's error number n as a result: 0x3000 + n (kept positive).
_MEC_ERROR PhoneFileError(uint32_t n);

class FileCommand {
 public:
  FileCommand();
  FileCommand(const FileCommand&) = delete;
  FileCommand& operator=(const FileCommand&) = delete;

  // False when the records could not be allocated (the caller answers 2).
  bool Ready() const { return cmd_ && reply_; }
  // A new command `id` with a zeroed payload of `length` bytes.
  void Start(uint16_t id, uint16_t length);
  void Put32(size_t offset, uint32_t value);
  // `field` into the path field at `offset`; false (nothing written) when it
  // is longer than 255 bytes.
  bool PutPath(size_t offset, const std::string& field);
  uint8_t* Payload() { return cmd_->byData; }
  // Sends and waits up to `timeoutMs`: the transport's result.
  _MEC_ERROR Send(int timeoutMs);

  // The reply of the last send that returned 0.
  bool Accepted() const { return reply_->byResult == 1; }
  size_t Length() const { return reply_->uDataLen; }
  const uint8_t* Data() const { return reply_->byData; }
  // Fields of the reply payload; 0 beyond what the reply holds.
  uint32_t Get32(size_t offset) const;
  uint16_t Get16(size_t offset) const;
  // The outcome most file commands report: `sent` when the transport failed;
  // 7 when the phone refused or its reply is shorter than `needed`; 0x3000 +
  // the error number at `errorAt`; else 0.
  _MEC_ERROR Outcome(_MEC_ERROR sent, size_t errorAt, size_t needed) const;

 private:
  std::unique_ptr<_BK_CMD_T> cmd_;
  std::unique_ptr<_BK_RES_T> reply_;
};

}  // namespace storage
