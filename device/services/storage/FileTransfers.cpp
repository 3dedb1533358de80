// Uploads, downloads and copies on the phone in 512-byte blocks: a block is
// tried up to six times, every block reports progress, and the progress
// callback may cancel. Every path out of a transfer closes what it opened and
// calls the end callback.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/FileCommands.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"

using storage::FileCommand;

namespace {

constexpr uint32_t kBlockSize = 512;
// The sixth failure of one block ends the transfer.
constexpr int kRetries = 5;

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

// One block written to a phone file: 0, or the transport's code, 7 for a
// refusal or a short reply, 0x3000 + the error number (0x3000 when the phone
// wrote fewer bytes without naming an error).
_MEC_ERROR WriteBlock(FileCommand& c, int handle, uint32_t offset, const uint8_t* data, uint32_t count) {
  filewire::WriteFileRequest request;
  request.handle = static_cast<uint32_t>(handle);
  request.offset = offset;
  request.data.assign(reinterpret_cast<const char*>(data), count);
  request.count = count;
  filewire::WriteFileReply reply;
  _MEC_ERROR result = c.Outcome(c.Send(BK_CMD_FILE_WRITE, request, storage::kBlockTimeoutMs), reply);
  if (result == MEC_ERROR_SUCCESS && reply.written != count) result = storage::PhoneFileError(0);
  return result;
}

// One block read from a phone file: 0 with the bytes in `data` (their count
// in `length`), or the failure as for writing. A phone that answers more
// than was asked, or fewer bytes than it says, is not believed (7).
_MEC_ERROR ReadBlock(FileCommand& c, int handle, uint32_t offset, std::string& data, uint32_t& length) {
  filewire::ReadFileRequest request;
  request.handle = static_cast<uint32_t>(handle);
  request.count = kBlockSize;
  request.offset = offset;
  filewire::ReadFileReply reply;
  _MEC_ERROR result = c.Outcome(c.Send(BK_CMD_FILE_READ, request, storage::kBlockTimeoutMs), reply);
  if (result != MEC_ERROR_SUCCESS) return result;
  length = reply.length;
  if (length > kBlockSize || reply.data.size() < length) return MEC_ERROR_COMM_FAILURE;
  data = std::move(reply.data);
  return MEC_ERROR_SUCCESS;
}

// Runs one block's command until it succeeds or has failed six times.
template <class Block>
_MEC_ERROR WithRetries(Block block) {
  _MEC_ERROR result;
  int tries = 0;
  do {
    result = block();
  } while (result != MEC_ERROR_SUCCESS && tries++ < kRetries);
  return result;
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
  FileCommand c;
  if (!c.Ready()) return MEC_ERROR_NOTHING_OBTAINED;
  int phone = OpenMEFile(phonePath, 65, 1);
  if (phone < 0) return static_cast<_MEC_ERROR>(-phone);
  Event(m_pfnUploadBegin);
  uint32_t offset = 0;
  uint8_t block[kBlockSize];
  _MEC_ERROR result = MEC_ERROR_SUCCESS;
  while (true) {
    size_t count = std::fread(block, 1, sizeof block, local.get());
    if (count == 0) {
      // The end of the file, or a file that could not be read to its end.
      if (std::ferror(local.get())) result = MEC_ERROR_FILE_OPEN;
      break;
    }
    // A block that fails goes again, with the same offset and bytes.
    result = WithRetries([&] { return WriteBlock(c, phone, offset, block, static_cast<uint32_t>(count)); });
    if (result != MEC_ERROR_SUCCESS) break;
    offset += static_cast<uint32_t>(count);
    if (Progress(m_pfnUploading, offset)) {
      local.reset();
      CloseMEFile(phone);
      DeleteMEFile(phonePath);
      Event(m_pfnUploadEnd);
      return MEC_ERROR_SUCCESS;
    }
  }
  local.reset();
  CloseMEFile(phone);
  Event(m_pfnUploadEnd);
  return result;
}

_MEC_ERROR CBI_File_Diag_Base::Download(const char* phonePath, const std::string& localPath) {
  int phone = OpenMEFile(phonePath, 0, 0);
  if (phone < 0) return static_cast<_MEC_ERROR>(-phone);
  // Written under a temporary name and renamed at the end: a download that
  // fails or is cancelled leaves no part of the file, and an old file of
  // that name stays as it was.
  velmar::StagedFile local(localPath);
  FileCommand c;
  if (!local.IsOpen() || !c.Ready()) {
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
    result = WithRetries([&] { return ReadBlock(c, phone, offset, data, length); });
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
  CloseMEFile(phone);
  if (result == MEC_ERROR_SUCCESS && !cancelled) {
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
  int source = OpenMEFile(from, 0, 0);
  if (source < 0) return static_cast<_MEC_ERROR>(-source);
  int target = OpenMEFile(to, 65, 1);
  if (target < 0) {
    CloseMEFile(source);
    return static_cast<_MEC_ERROR>(-target);
  }
  FileCommand reader, writer;
  if (!reader.Ready() || !writer.Ready()) {
    CloseMEFile(target);
    CloseMEFile(source);
    return MEC_ERROR_NOTHING_OBTAINED;
  }
  Event(m_pfnCopyBegin);
  uint32_t offset = 0;
  _MEC_ERROR result = MEC_ERROR_SUCCESS;
  bool cancelled = false;
  std::string data;
  while (true) {
    uint32_t length = 0;
    result = WithRetries([&] { return ReadBlock(reader, source, offset, data, length); });
    if (result != MEC_ERROR_SUCCESS || length == 0) break;
    result = WithRetries(
        [&] { return WriteBlock(writer, target, offset, reinterpret_cast<const uint8_t*>(data.data()), length); });
    if (result != MEC_ERROR_SUCCESS) break;
    offset += length;
    if (Progress(m_pfnCopying, offset)) {
      cancelled = true;
      break;
    }
  }
  CloseMEFile(target);
  CloseMEFile(source);
  if (cancelled) DeleteMEFile(to);
  Event(m_pfnCopyEnd);
  return result;
}
