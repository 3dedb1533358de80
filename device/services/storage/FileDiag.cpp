// CBI_File_Diag_Base: the directory and file primitives over the phone's file
// commands, plain listing, file and file-system information, deleting, the
// path length check and the phone's time format.
#include <chrono>
#include <climits>
#include <cstring>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/FileCommands.h"
#include "device/services/storage/FileText.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/core/timezone.h"

using storage::FileCommand;

namespace {

// A handle the phone gives must read as one (0 or above).
int AsHandle(uint32_t value) { return value > static_cast<uint32_t>(INT_MAX) ? -MEC_ERROR_COMM_FAILURE : static_cast<int>(value); }

// 1980-01-06 00:00:00 as a Unix time: a Unix time less this is a phone time
// (exactly so where local time is UTC).
constexpr int64_t kPhoneEpochUnix = 315964800;

// Sends command `id` whose request is a path alone, its reply into `reply`.
template <class Reply>
_MEC_ERROR SendPathCommand(FileCommand& c, uint16_t id, const std::string& field, Reply& reply) {
  if (field.size() > storage::kPathMax) return MEC_ERROR_FAILURE;
  if (!c.Ready()) return MEC_ERROR_NOTHING_OBTAINED;
  filewire::PathRequest request;
  request.path = field;
  return c.Outcome(c.Send(id, request, storage::kFileCommandTimeoutMs), reply);
}

// The handle an open answered, or minus the failure; a file the phone
// cannot open (not a directory) is 772.
int OpenedHandle(const FileCommand& c, _MEC_ERROR sent, bool file) {
  if (sent != MEC_ERROR_SUCCESS) return -sent;
  if (!c.Accepted() || c.Length() < filewire::OpenReply::kSize) return -MEC_ERROR_COMM_FAILURE;
  const filewire::OpenReply reply = c.Read<filewire::OpenReply>();
  if (file && reply.error == filewire::kCannotOpen) return -MEC_ERROR_FILE_OPEN;
  if (reply.error) return -storage::PhoneFileError(reply.error);
  return AsHandle(reply.handle);
}

}  // namespace

CBI_File_Diag_Base::CBI_File_Diag_Base()
    : m_nListMode(0),
      m_nListSequence(0),
      m_nListHandle(-1),
      m_szListFolder{},
      m_nLogicMode(0),
      m_nLogicSequence(0),
      m_uLogicDirID(0),
      m_nLogicFolderIndex(0),
      m_nLogicHandle(-1),
      m_uTreeGeneration(0) {}

CBI_File_Diag_Base::~CBI_File_Diag_Base() = default;

// ---- the command steps the variants share

int CBI_File_Diag_Base::SendOpenDir(const std::string& field) {
  if (field.size() > storage::kPathMax) return -MEC_ERROR_FAILURE;
  FileCommand c;
  if (!c.Ready()) return -MEC_ERROR_NOTHING_OBTAINED;
  filewire::PathRequest request;
  request.path = field;
  return OpenedHandle(c, c.Send(BK_CMD_DIR_OPEN, request, storage::kFileCommandTimeoutMs), false);
}

_MEC_ERROR CBI_File_Diag_Base::SendReadDir(int handle, int sequence, _MEC_FILE_SIZE_SIZE* record, NameText names) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  FileCommand c;
  if (!c.Ready()) return MEC_ERROR_NOTHING_OBTAINED;
  filewire::ReadDirRequest request;
  request.handle = static_cast<uint32_t>(handle);
  request.sequence = static_cast<uint32_t>(sequence);
  filewire::ReadDirReply reply;
  _MEC_ERROR result = c.Outcome(c.Send(BK_CMD_DIR_READ, request, storage::kFileCommandTimeoutMs), reply);
  if (result != MEC_ERROR_SUCCESS) return result;
  const auto* name = reinterpret_cast<const uint8_t*>(reply.name.data());
  size_t size = reply.name.size();
  bool empty = names == NameText::Wide ? size < 2 || (name[0] == 0 && name[1] == 0) : size < 1 || name[0] == 0;
  if (empty) return MEC_ERROR_NO_MORE_RECORDS;
  std::string text = names == NameText::Wide        ? storage::WideNameToText(name, size)
                     : names == NameText::EightBit ? storage::EightBitNameToText(name, size)
                                                   : storage::PhoneNameToText(name, size);
  // A name longer than the field is kept as far as it fits and marked: cut,
  // it may be the whole name of another file of the folder.
  record->uFlags = storage::NameIntoField(text, record->szName, sizeof record->szName) ? 0 : MEC_FILE_FLAG_NAME_CUT;
  record->uType = reply.kind;
  record->uFileSize = reply.size;
  DiagTimeToMecTime(reply.times[0], record->stFirstTime);
  DiagTimeToMecTime(reply.times[1], record->stModifyTime);
  DiagTimeToMecTime(reply.times[2], record->stThirdTime);
  return MEC_ERROR_SUCCESS;
}

int CBI_File_Diag_Base::SendOpenFile(const std::string& field, int flags, int mode) {
  if (field.size() > storage::kPathMax) return -MEC_ERROR_FAILURE;
  FileCommand c;
  if (!c.Ready()) return -MEC_ERROR_NOTHING_OBTAINED;
  filewire::OpenFileRequest request;
  request.flags = static_cast<uint32_t>(flags);
  request.mode = static_cast<uint32_t>(mode);
  request.path = field;
  return OpenedHandle(c, c.Send(BK_CMD_FILE_OPEN, request, storage::kFileCommandTimeoutMs), true);
}

_MEC_ERROR CBI_File_Diag_Base::SendFileInfo(const std::string& field, _MEC_FILE_SIZE_SIZE* record,
                                            bool unixModifyTime) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  FileCommand c;
  filewire::FileInfoReply reply;
  _MEC_ERROR result = SendPathCommand(c, BK_CMD_FILE_INFO, field, reply);
  if (result != MEC_ERROR_SUCCESS) return result;
  record->uFileSize = reply.size;
  DiagTimeToMecTime(reply.times[0], record->stFirstTime);
  int64_t modified = reply.times[1];
  if (unixModifyTime) modified -= kPhoneEpochUnix;
  storage::PhoneTimeToStamp(modified, record->stModifyTime);
  DiagTimeToMecTime(reply.times[2], record->stThirdTime);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_File_Diag_Base::SendFileSystemInfo(const std::string& field, _MEC_FILE_SYSTEM_ATTRIBUTE* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  FileCommand c;
  filewire::FileSystemInfoReply reply;
  _MEC_ERROR result = SendPathCommand(c, BK_CMD_FILE_SYSTEM_INFO, field, reply);
  if (result != MEC_ERROR_SUCCESS) return result;
  record->uBlockSize = reply.blockSize;
  record->uTotalBlocks = reply.totalBlocks;
  record->uFreeBlocks = reply.freeBlocks;
  record->uAvailableBlocks = reply.availableBlocks;
  record->uTotalNodes = reply.nodes;
  record->uFreeNodes = reply.freeNodes;
  record->uNameMax = reply.nameMax;
  record->uFlags = reply.flags;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_File_Diag_Base::SendDelete(const char* path, const std::string& field) {
  if (field.size() > storage::kPathMax) return MEC_ERROR_FAILURE;
  // The phone deletes a file nobody holds open: open and close it first
  // (a file that cannot be opened is still asked to go).
  int handle = OpenMEFile(path, 0, 0);
  if (handle >= 0) CloseMEFile(handle);
  FileCommand c;
  filewire::ErrorReply reply;
  return SendPathCommand(c, BK_CMD_FILE_DELETE, field, reply);
}

// ---- primitives

int CBI_File_Diag_Base::OpenMeDir(const char* path) {
  if (!path) return -MEC_ERROR_MISSING_ARGUMENT;
  // The phone reads a directory path in the encoding it takes for that
  // field. A path that cannot be converted, or does not fit the path field
  // converted, is refused: sent empty or cut, it would name another folder.
  std::string field;
  _MEC_ERROR converted = storage::ConvertForField(path, MEC_FIELD_KIND_DIRECTORY, field);
  if (converted != MEC_ERROR_SUCCESS) return -converted;
  return SendOpenDir(field);
}

_MEC_ERROR CBI_File_Diag_Base::ReadMeDir(int handle, int sequence, _MEC_FILE_SIZE_SIZE* record) {
  return SendReadDir(handle, sequence, record, NameText::Wide);
}

_MEC_ERROR CBI_File_Diag_Base::CloseMeDir(int handle) {
  FileCommand c;
  if (!c.Ready()) return MEC_ERROR_NOTHING_OBTAINED;
  filewire::HandleRequest request;
  request.handle = static_cast<uint32_t>(handle);
  filewire::ErrorReply reply;
  return c.Outcome(c.Send(BK_CMD_DIR_CLOSE, request, storage::kFileCommandTimeoutMs), reply);
}

int CBI_File_Diag_Base::OpenMEFile(const char* path, int flags, int mode) {
  if (!path) return -MEC_ERROR_MISSING_ARGUMENT;
  return SendOpenFile(path, flags, mode);
}

_MEC_ERROR CBI_File_Diag_Base::CloseMEFile(int handle) {
  FileCommand c;
  if (!c.Ready()) return MEC_ERROR_NOTHING_OBTAINED;
  filewire::HandleRequest request;
  request.handle = static_cast<uint32_t>(handle);
  filewire::ErrorReply reply;
  return c.Outcome(c.Send(BK_CMD_FILE_CLOSE, request, storage::kBlockTimeoutMs), reply);
}

_MEC_ERROR CBI_File_Diag_Base::CloseWrittenFile(int handle, uint32_t modified) {
  if (modified == 0) return CloseMEFile(handle);
  FileCommand c;
  if (!c.Ready()) return MEC_ERROR_NOTHING_OBTAINED;
  filewire::CloseFileRequest request;
  request.handle = static_cast<uint32_t>(handle);
  request.modified = modified;
  filewire::ErrorReply reply;
  return c.Outcome(c.Send(BK_CMD_FILE_CLOSE, request, storage::kBlockTimeoutMs), reply);
}

std::optional<int64_t> CBI_File_Diag_Base::PhoneFileModified(const char* phonePath) {
  _MEC_FILE_SIZE_SIZE record{};
  record.uSize = sizeof record;
  record.eLocation = MEC_LOCATION_PHONE;
  if (GetMEFileInfo(phonePath, &record) != MEC_ERROR_SUCCESS) return std::nullopt;
  return storage::StampToUnixTime(record.stModifyTime);
}

_MEC_ERROR CBI_File_Diag_Base::RenameMEFile(const char*, const char*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Diag_Base::RenameMeLogicDir(uint16_t, const char*) { return MEC_ERROR_NOT_SUPPORTED; }

_MEC_ERROR CBI_File_Diag_Base::CheckMEFilePathLength(const char* path, int& excess) {
  size_t characters = storage::CountCharacters(path ? path : "");
  excess = characters > 127 ? static_cast<int>(characters - 127) : 0;
  return MEC_ERROR_SUCCESS;
}

// ---- plain listing

void CBI_File_Diag_Base::EndListing() {
  if (m_nListHandle >= 0) CloseMeDir(m_nListHandle);
  m_nListHandle = -1;
  m_nListMode = 0;
}

_MEC_ERROR CBI_File_Diag_Base::GetMEFirstFile(const char* folder, _MEC_FILE_SIZE_SIZE* record) {
  if (!folder || !record) return MEC_ERROR_MISSING_ARGUMENT;
  // A listing left unfinished gives its directory back to the phone.
  EndListing();
  m_nListSequence = 1;
  int handle = OpenMeDir(folder);
  if (handle < 0) return static_cast<_MEC_ERROR>(-handle);
  m_nListHandle = handle;
  _MEC_ERROR result = ReadMeDir(handle, m_nListSequence, record);
  if (result == MEC_ERROR_SUCCESS) {
    std::memset(record->szFolder, 0, sizeof record->szFolder);
    FormatMEFilePath(folder, record->szFolder, sizeof record->szFolder);
    std::memset(m_szListFolder, 0, sizeof m_szListFolder);
    FormatMEFilePath(folder, m_szListFolder, sizeof m_szListFolder);
    m_nListMode = 2;
  } else {
    // The end, or a failure: either way the directory is closed again.
    EndListing();
  }
  return result;
}

_MEC_ERROR CBI_File_Diag_Base::GetMENextFile(_MEC_FILE_SIZE_SIZE* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  if (m_nListMode != 2 || m_nListHandle < 0) return MEC_ERROR_NO_LISTING;
  m_nListMode = 0;
  _MEC_ERROR result = ReadMeDir(m_nListHandle, ++m_nListSequence, record);
  if (result == MEC_ERROR_SUCCESS) {
    std::memset(record->szFolder, 0, sizeof record->szFolder);
    FormatMEFilePath(m_szListFolder, record->szFolder, sizeof record->szFolder);
    m_nListMode = 2;
  } else {
    EndListing();
  }
  return result;
}

// ---- information and deleting

_MEC_ERROR CBI_File_Diag_Base::GetMEFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  return SendFileInfo(path, record, false);
}

_MEC_ERROR CBI_File_Diag_Base::GetMEFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  return SendFileSystemInfo(path, record);
}

_MEC_ERROR CBI_File_Diag_Base::DeleteMEFile(const char* path) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  return SendDelete(path, path);
}

_MEC_ERROR CBI_File_Diag_Base::MoveMEFileToME(const char* from, const char* to) {
  _MEC_ERROR copied = CopyMEFileToME(from, to);
  return copied == MEC_ERROR_SUCCESS ? DeleteMEFile(from) : copied;
}

// ---- time and preset folders

void CBI_File_Diag_Base::DiagTimeToMecTime(uint32_t seconds, _MEC_DATE_TIME& stamp) {
  storage::PhoneTimeToStamp(seconds, stamp);
}

bool CBI_File_Diag_Base::IsMEPresetFolder(const char* base, const char* path) {
  static const char* const kPresets[] = {"/audio/record", "/audio/ring", "/video/record", "/photo/album",
                                         "/photo/wallpaper"};
  if (!base || !path) return false;
  for (const char* preset : kPresets)
    if (storage::EqualsIgnoringCase(std::string(base) + preset, path)) return true;
  return false;
}
