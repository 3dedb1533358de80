#pragma once
// One file command to the phone and its reply. Every file command is a
// diagnostic command (kind 2, bytes 5 and 9, argument 0) whose payload is
// laid out in device/protocol/FileWire.h; it goes through PhoneTransport's
// SendCmdToBack with the send lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/protocol/FileWire.h"
#include "device/types/MecTypes.h"
#include "platform/jobrunner/BkRecords.h"

namespace storage {

// The path field of the commands that carry one: 255 bytes and a terminator.
constexpr size_t kPathFieldSize = filewire::kPathBytes;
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
  // Sends `request` as command `id` and waits up to `timeoutMs`: the
  // transport's result.
  template <class Request>
  _MEC_ERROR Send(uint16_t id, const Request& request, int timeoutMs) {
    return SendPayload(id, filewire::EncodePayload(request), timeoutMs);
  }

  // The reply of the last send that returned 0.
  bool Accepted() const { return reply_->byResult == 1; }
  size_t Length() const;
  // The reply read as `Reply`: 0 for what it does not hold.
  template <class Reply>
  Reply Read() const {
    return filewire::DecodePayload<Reply>(reply_->byData, Length());
  }
  // The outcome most file commands report, with the reply in `reply`: `sent`
  // when the transport failed; 7 when the phone refused or its reply is
  // shorter than `Reply`'s fields; 0x3000 + its error number; else 0.
  template <class Reply>
  _MEC_ERROR Outcome(_MEC_ERROR sent, Reply& reply) const {
    if (sent != MEC_ERROR_SUCCESS) return sent;
    if (!Accepted() || Length() < Reply::kSize) return MEC_ERROR_COMM_FAILURE;
    reply = Read<Reply>();
    return reply.error ? PhoneFileError(reply.error) : MEC_ERROR_SUCCESS;
  }

 private:
  _MEC_ERROR SendPayload(uint16_t id, const std::vector<uint8_t>& payload, int timeoutMs);

  std::unique_ptr<_BK_CMD_T> cmd_;
  std::unique_ptr<_BK_RES_T> reply_;
};

}  // namespace storage
