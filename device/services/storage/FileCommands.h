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

// Fills `cmd` as file command `id` carrying `payload`; false when the
// payload does not fit the record.
bool FillFileCommand(_BK_CMD_T& cmd, uint16_t id, const std::vector<uint8_t>& payload);
template <class Request>
bool FillFileRequest(_BK_CMD_T& cmd, uint16_t id, const Request& request) {
  return FillFileCommand(cmd, id, filewire::EncodePayload(request));
}
// What a reply record holds: its payload bytes, within the record.
size_t ReplyLength(const _BK_RES_T& reply);
// The outcome most file commands report, with the reply `r` (null when the
// transport gave none) read into `reply`: `sent` when the transport failed;
// 7 when the phone refused or its reply is shorter than `Reply`'s fields;
// 0x3000 + its error number; else 0.
template <class Reply>
_MEC_ERROR OutcomeOf(_MEC_ERROR sent, const _BK_RES_T* r, Reply& reply) {
  if (sent != MEC_ERROR_SUCCESS) return sent;
  if (!r || r->byResult != 1 || ReplyLength(*r) < Reply::kSize) return MEC_ERROR_COMM_FAILURE;
  reply = filewire::DecodePayload<Reply>(r->byData, ReplyLength(*r));
  return reply.error ? PhoneFileError(reply.error) : MEC_ERROR_SUCCESS;
}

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
  const _BK_RES_T* Reply() const { return reply_.get(); }
  bool Accepted() const { return reply_->byResult == 1; }
  size_t Length() const;
  // The reply read as `Reply`: 0 for what it does not hold.
  template <class Reply>
  Reply Read() const {
    return filewire::DecodePayload<Reply>(reply_->byData, Length());
  }
  // OutcomeOf the last send's reply.
  template <class Reply>
  _MEC_ERROR Outcome(_MEC_ERROR sent, Reply& reply) const {
    return OutcomeOf(sent, reply_.get(), reply);
  }

 private:
  _MEC_ERROR SendPayload(uint16_t id, const std::vector<uint8_t>& payload, int timeoutMs);

  std::unique_ptr<_BK_CMD_T> cmd_;
  std::unique_ptr<_BK_RES_T> reply_;
};

}  // namespace storage
