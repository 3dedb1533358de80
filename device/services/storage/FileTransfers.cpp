// Uploads, downloads and copies on the phone in 512-byte blocks: the blocks
// go through a window of commands in flight and are taken in order; a block
// that fails is tried again at its place, up to six times in all, with the
// same offset and bytes, while the blocks after it stay in flight (a phone
// writes and reads each block at its own offset). Every block reports
// progress in order, and the progress callback may cancel. Every path out of
// a transfer closes what it opened and calls the end callback.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/FileCommands.h"
#include "device/services/storage/FileText.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"

using storage::FileCommand;

namespace {

constexpr uint32_t kBlockSize = 512;
// The sixth failure of one block ends the transfer.
constexpr int kRetries = 5;
// Blocks in flight. A download does not know where the file ends, so it
// starts with two reads ahead and doubles them with each whole block.
constexpr size_t kTransferWindow = 32;
constexpr size_t kFirstReadsAhead = 2;

// Calls a begin or end callback when one is set.
void Event(MEC_LOAD_EVENT_CALLBACK callback) {
  if (callback) callback(MEC_LOCATION_PHONE);
}

// Reports the bytes done; true when the callback asks to stop.
bool Progress(MEC_FILE_PROGRESS_CALLBACK callback, uint32_t done) {
  if (!callback) return false;
  bool cancel = false;
  callback(MEC_LOCATION_PHONE, static_cast<int>(done), cancel);
  return cancel;
}

// One block to write: its offset and bytes, kept until the phone took them.
struct Block {
  uint32_t offset = 0;
  std::string data;
};

filewire::WriteFileRequest WriteRequest(int handle, const Block& b) {
  filewire::WriteFileRequest request;
  request.handle = static_cast<uint32_t>(handle);
  request.offset = b.offset;
  request.data = b.data;
  request.count = static_cast<uint32_t>(b.data.size());
  return request;
}

filewire::ReadFileRequest ReadRequest(int handle, uint32_t offset) {
  filewire::ReadFileRequest request;
  request.handle = static_cast<uint32_t>(handle);
  request.count = kBlockSize;
  request.offset = offset;
  return request;
}

// The outcome of a block write: 0, or the transport's code, 7 for a refusal
// or a short reply, 0x3000 + the error number (0x3000 when the phone wrote
// fewer bytes without naming an error).
_MEC_ERROR WriteOutcome(_MEC_ERROR sent, const _BK_RES_T* r, const Block& b) {
  filewire::WriteFileReply reply;
  _MEC_ERROR result = storage::OutcomeOf(sent, r, reply);
  if (result == MEC_ERROR_SUCCESS && reply.written != b.data.size()) result = storage::PhoneFileError(0);
  return result;
}

// The outcome of a block read: 0 with the bytes in `data` (their count in
// `length`), or the failure as for writing. A phone that answers more than
// was asked, or fewer bytes than it says, is not believed (7).
_MEC_ERROR ReadOutcome(_MEC_ERROR sent, const _BK_RES_T* r, std::string& data, uint32_t& length) {
  filewire::ReadFileReply reply;
  _MEC_ERROR result = storage::OutcomeOf(sent, r, reply);
  if (result != MEC_ERROR_SUCCESS) return result;
  length = reply.length;
  if (length > kBlockSize || reply.data.size() < length) return MEC_ERROR_COMM_FAILURE;
  data = std::move(reply.data);
  return MEC_ERROR_SUCCESS;
}

// A block tried again alone, up to the five retries it has.
_MEC_ERROR RetryWrite(FileCommand& c, int handle, const Block& b) {
  _MEC_ERROR result = MEC_ERROR_COMM_FAILURE;
  for (int tries = 0; tries < kRetries && result != MEC_ERROR_SUCCESS; ++tries) {
    _MEC_ERROR sent = c.Send(BK_CMD_FILE_WRITE, WriteRequest(handle, b), storage::kBlockTimeoutMs);
    result = WriteOutcome(sent, sent == MEC_ERROR_SUCCESS ? c.Reply() : nullptr, b);
  }
  return result;
}

_MEC_ERROR RetryRead(FileCommand& c, int handle, uint32_t offset, std::string& data, uint32_t& length) {
  _MEC_ERROR result = MEC_ERROR_COMM_FAILURE;
  for (int tries = 0; tries < kRetries && result != MEC_ERROR_SUCCESS; ++tries) {
    _MEC_ERROR sent = c.Send(BK_CMD_FILE_READ, ReadRequest(handle, offset), storage::kBlockTimeoutMs);
    result = ReadOutcome(sent, sent == MEC_ERROR_SUCCESS ? c.Reply() : nullptr, data, length);
  }
  return result;
}

// The block writes of a transfer in flight, taken in order.
class WriteWindow {
 public:
  WriteWindow() : window_(kTransferWindow), cmd_(new (std::nothrow) _BK_CMD_T) {}
  bool Ready() const { return window_.Ready() && cmd_ && retry_.Ready(); }
  // The phone file the blocks go to.
  void Attach(int handle) { handle_ = handle; }
  // Room for another block; a block that could not be sent stops the
  // sending until it has had its retries.
  bool Open() const { return unsent_ == MEC_ERROR_SUCCESS && !window_.Full(); }
  bool Empty() const { return blocks_.empty(); }
  void Send(Block b) {
    unsent_ = storage::FillFileRequest(*cmd_, BK_CMD_FILE_WRITE, WriteRequest(handle_, b))
                  ? window_.Send(cmd_.get(), storage::kBlockTimeoutMs)
                  : MEC_ERROR_FAILURE;
    blocks_.push_back(std::move(b));
  }
  // The oldest block, once the phone took it (tried again as needed): 0
  // with its end offset in `end`, or the failure of its last try.
  _MEC_ERROR Take(uint32_t& end) {
    Block& b = blocks_.front();
    _MEC_ERROR result;
    if (window_.Outstanding()) {
      const _BK_RES_T* r = nullptr;
      _MEC_ERROR sent = window_.Collect(&r);
      result = WriteOutcome(sent, r, b);
    } else {
      result = unsent_;  // its first try never went
      unsent_ = MEC_ERROR_SUCCESS;
    }
    if (result != MEC_ERROR_SUCCESS) result = RetryWrite(retry_, handle_, b);
    end = b.offset + static_cast<uint32_t>(b.data.size());
    blocks_.pop_front();
    return result;
  }
  // Forgets the blocks in flight: their answers are dropped.
  void Abandon() {
    window_.Abandon();
    blocks_.clear();
    unsent_ = MEC_ERROR_SUCCESS;
  }

 private:
  int handle_ = -1;
  CommandWindow window_;
  std::unique_ptr<_BK_CMD_T> cmd_;
  FileCommand retry_;
  std::deque<Block> blocks_;
  _MEC_ERROR unsent_ = MEC_ERROR_SUCCESS;  // why blocks_.back() could not be sent
};

// The block reads of a transfer in flight, asked ahead from where the file
// stands and taken in order.
class ReadWindow {
 public:
  explicit ReadWindow(int handle) : handle_(handle), window_(kTransferWindow), cmd_(new (std::nothrow) _BK_CMD_T) {}
  bool Ready() const { return window_.Ready() && cmd_ && retry_.Ready(); }
  // The next block in order: 0 with its bytes (none at the end of the
  // file), or the failure of its last try.
  _MEC_ERROR Next(std::string& data, uint32_t& length) {
    while (unsent_ == MEC_ERROR_SUCCESS && window_.Outstanding() < ahead_ && !window_.Full()) {
      unsent_ = storage::FillFileRequest(*cmd_, BK_CMD_FILE_READ, ReadRequest(handle_, asked_))
                    ? window_.Send(cmd_.get(), storage::kBlockTimeoutMs)
                    : MEC_ERROR_FAILURE;
      if (unsent_ == MEC_ERROR_SUCCESS) asked_ += kBlockSize;
    }
    _MEC_ERROR result;
    if (window_.Outstanding()) {
      const _BK_RES_T* r = nullptr;
      _MEC_ERROR sent = window_.Collect(&r);
      result = ReadOutcome(sent, r, data, length);
    } else {
      result = unsent_;  // its first try never went
      unsent_ = MEC_ERROR_SUCCESS;
      asked_ += kBlockSize;
    }
    if (result != MEC_ERROR_SUCCESS) result = RetryRead(retry_, handle_, offset_, data, length);
    if (result != MEC_ERROR_SUCCESS) return result;
    offset_ += length;
    if (length == kBlockSize) {
      ahead_ = std::min(ahead_ * 2, kTransferWindow);
    } else {
      // A short block: the reads in flight asked for offsets the file no
      // longer has next. Mostly it was the last one, so one read follows.
      window_.Abandon();
      asked_ = offset_;
      ahead_ = 1;
    }
    return MEC_ERROR_SUCCESS;
  }
  // Forgets the reads in flight: their answers are dropped.
  void Abandon() { window_.Abandon(); }

 private:
  int handle_;
  CommandWindow window_;
  std::unique_ptr<_BK_CMD_T> cmd_;
  FileCommand retry_;
  uint32_t offset_ = 0;  // where the next block taken begins
  uint32_t asked_ = 0;   // the offset of the next read to send
  size_t ahead_ = kFirstReadsAhead;
  _MEC_ERROR unsent_ = MEC_ERROR_SUCCESS;  // why the read at the window's end could not be sent
};

// A PC file's modification time as a phone time; 0 when it has none.
uint32_t LocalModifiedPhoneTime(const std::string& path) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  const auto instant = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
  return storage::UnixTimeToPhoneTime(instant.time_since_epoch().count());
}

// "/a//b" and "/a/b" name one file.
std::string SameFileForm(const char* path) {
  std::string out;
  for (const char* p = path; *p; ++p)
    if (*p != '/' || out.empty() || out.back() != '/') out.push_back(*p);
  return out;
}

}  // namespace

_MEC_ERROR CBI_File_Diag_Base::UpLoadFileToME(const char* localPath, const char* phonePath) {
  if (!localPath || !phonePath) return MEC_ERROR_MISSING_ARGUMENT;
  return Upload(localPath, phonePath);
}

_MEC_ERROR CBI_File_Diag_Base::DownLoadFileFromME(const char* phonePath, const char* localPath, int) {
  if (!localPath || !phonePath) return MEC_ERROR_MISSING_ARGUMENT;
  return Download(phonePath, localPath);
}

_MEC_ERROR CBI_File_Diag_Base::Upload(const std::string& localPath, const char* phonePath) {
  // The local file first: opening the phone file for writing empties it, so
  // a local file that cannot be read must not get that far. Only a regular
  // file: a FIFO or a device would never end.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> local(velmar::OpenRegularFileForRead(localPath), std::fclose);
  if (!local) return MEC_ERROR_FILE_OPEN;
  // The copy on the phone keeps the PC file's modification time.
  const uint32_t modified = LocalModifiedPhoneTime(localPath);
  std::unique_ptr<WriteWindow> blocks(new (std::nothrow) WriteWindow);
  if (!blocks || !blocks->Ready()) return MEC_ERROR_NOTHING_OBTAINED;
  int phone = OpenMEFile(phonePath, 65, 1);
  if (phone < 0) return static_cast<_MEC_ERROR>(-phone);
  blocks->Attach(phone);
  Event(m_pfnUploadBegin);
  uint32_t offset = 0;
  bool readAll = false;
  _MEC_ERROR result = MEC_ERROR_SUCCESS;
  while (true) {
    while (!readAll && blocks->Open()) {
      Block b;
      b.offset = offset;
      b.data.resize(kBlockSize);
      size_t count = std::fread(b.data.data(), 1, kBlockSize, local.get());
      if (count == 0) {
        // The end of the file, or a file that could not be read to its end:
        // that shows once the blocks before it are written.
        readAll = true;
        if (std::ferror(local.get())) result = MEC_ERROR_FILE_OPEN;
        break;
      }
      b.data.resize(count);
      offset += static_cast<uint32_t>(count);
      blocks->Send(std::move(b));
    }
    if (blocks->Empty()) break;
    uint32_t done = 0;
    _MEC_ERROR taken = blocks->Take(done);
    if (taken != MEC_ERROR_SUCCESS) {
      result = taken;
      break;
    }
    if (Progress(m_pfnUploading, done)) {
      blocks->Abandon();
      local.reset();
      CloseMEFile(phone);
      DeleteMEFile(phonePath);
      Event(m_pfnUploadEnd);
      return MEC_ERROR_SUCCESS;
    }
  }
  blocks->Abandon();
  local.reset();
  CloseWrittenFile(phone, result == MEC_ERROR_SUCCESS ? modified : 0);
  Event(m_pfnUploadEnd);
  return result;
}

_MEC_ERROR CBI_File_Diag_Base::Download(const char* phonePath, const std::string& localPath) {
  // The PC copy keeps the phone file's modification time, when the phone
  // gives one.
  const std::optional<int64_t> modified = PhoneFileModified(phonePath);
  int phone = OpenMEFile(phonePath, 0, 0);
  if (phone < 0) return static_cast<_MEC_ERROR>(-phone);
  // Written under a temporary name and renamed at the end: a download that
  // fails or is cancelled leaves no part of the file, and an old file of
  // that name stays as it was.
  velmar::StagedFile local(localPath);
  std::unique_ptr<ReadWindow> blocks(new (std::nothrow) ReadWindow(phone));
  if (!local.IsOpen() || !blocks || !blocks->Ready()) {
    CloseMEFile(phone);
    return local.IsOpen() ? MEC_ERROR_NOTHING_OBTAINED : MEC_ERROR_FILE_OPEN;
  }
  Event(m_pfnDownloadBegin);
  uint32_t offset = 0;
  _MEC_ERROR result = MEC_ERROR_SUCCESS;
  bool cancelled = false;
  std::string data;
  while (true) {
    uint32_t length = 0;
    result = blocks->Next(data, length);
    if (result != MEC_ERROR_SUCCESS || length == 0) break;
    if (!local.Write(data.data(), length)) {
      result = MEC_ERROR_FILE_OPEN;
      break;
    }
    offset += length;
    if (Progress(m_pfnDownloading, offset)) {
      cancelled = true;
      break;
    }
  }
  blocks->Abandon();
  CloseMEFile(phone);
  if (result == MEC_ERROR_SUCCESS && !cancelled) {
    if (modified) local.SetModifiedTime(*modified);
    if (!local.Commit()) result = MEC_ERROR_FILE_OPEN;
  } else {
    local.Discard();
  }
  Event(m_pfnDownloadEnd);
  return result;
}

_MEC_ERROR CBI_File_Diag_Base::CopyMEFileToME(const char* from, const char* to) {
  if (!from || !to) return MEC_ERROR_MISSING_ARGUMENT;
  // The target is emptied when it is opened: onto its own source, a copy
  // (and the move built on it) would lose the file.
  if (SameFileForm(from) == SameFileForm(to)) return MEC_ERROR_FAILURE;
  // The copy keeps its source's modification time.
  const std::optional<int64_t> modified = PhoneFileModified(from);
  int source = OpenMEFile(from, 0, 0);
  if (source < 0) return static_cast<_MEC_ERROR>(-source);
  int target = OpenMEFile(to, 65, 1);
  if (target < 0) {
    CloseMEFile(source);
    return static_cast<_MEC_ERROR>(-target);
  }
  std::unique_ptr<ReadWindow> reads(new (std::nothrow) ReadWindow(source));
  std::unique_ptr<WriteWindow> writes(new (std::nothrow) WriteWindow);
  if (writes) writes->Attach(target);
  if (!reads || !writes || !reads->Ready() || !writes->Ready()) {
    CloseMEFile(target);
    CloseMEFile(source);
    return MEC_ERROR_NOTHING_OBTAINED;
  }
  Event(m_pfnCopyBegin);
  uint32_t offset = 0;
  bool readAll = false, cancelled = false;
  _MEC_ERROR result = MEC_ERROR_SUCCESS;
  std::string data;
  while (true) {
    // Each block read goes on to be written while the next ones are read.
    while (!readAll && writes->Open()) {
      uint32_t length = 0;
      result = reads->Next(data, length);
      if (result != MEC_ERROR_SUCCESS || length == 0) {
        readAll = true;
        break;
      }
      Block b;
      b.offset = offset;
      b.data.assign(data.data(), length);
      offset += length;
      writes->Send(std::move(b));
    }
    if (result != MEC_ERROR_SUCCESS || writes->Empty()) break;
    uint32_t done = 0;
    _MEC_ERROR taken = writes->Take(done);
    if (taken != MEC_ERROR_SUCCESS) {
      result = taken;
      break;
    }
    if (Progress(m_pfnCopying, done)) {
      cancelled = true;
      break;
    }
  }
  reads->Abandon();
  writes->Abandon();
  CloseWrittenFile(target, result == MEC_ERROR_SUCCESS && !cancelled && modified
                               ? storage::UnixTimeToPhoneTime(*modified)
                               : 0);
  CloseMEFile(source);
  if (cancelled) DeleteMEFile(to);
  Event(m_pfnCopyEnd);
  return result;
}
