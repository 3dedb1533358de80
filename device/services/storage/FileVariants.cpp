// The phone models whose file commands differ from the base class's: other
// text encodings for paths and names, the logic directory tree from "fm",
// and (but for an Android phone) a Unix time as the modification time of file
// information.
#include <cstring>
#include <string>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/FileText.h"
#include "device/types/FieldSizes.h"
#include "platform/core/utf.h"
#include "platform/textmapper/TextMapper.h"

namespace {

constexpr char kModelTopLevel[] = "fm";

// T62L opens a transfer's local file by its wide path: the 8-bit path must
// convert whole (and back to the same bytes, the form this system opens).
bool WideLocalPath(const char* localPath, std::string& opened) {
  if (!localPath || !*localPath) return false;
  std::u16string wide(std::strlen(localPath) + 1, u'\0');
  size_t n = TextMapperMultiByteToWide(localPath, wide.data(), wide.size());
  if (n == 0) return false;
  wide.resize(n);
  opened = velmar::Utf16ToUtf8(wide);
  return opened == localPath;
}

// T63's phone encoding of a path: the 8-bit path read as such, made wide,
// and converted with TextMapper mode 8. Longer than the path field: false.
bool T63Path(const char* path, std::string& field) {
  std::u16string wide = velmar::Utf8ToUtf16(path);
  // Mode 8 writes at most three bytes per wide character.
  std::string out(3 * wide.size() + 2, '\0');
  uint16_t n = TextMapperConvertByMode(kTextMapperWideToPhone, reinterpret_cast<const char*>(wide.c_str()),
                                       static_cast<uint16_t>(std::min<size_t>(2 * wide.size(), 0xFFFE)), out.data(),
                                       out.size());
  field.assign(out.data(), n);
  return field.size() <= 255;
}

}  // namespace

// ---- T62K

CBI_File_Diag_T62K::CBI_File_Diag_T62K() = default;
CBI_File_Diag_T62K::~CBI_File_Diag_T62K() = default;

_MEC_ERROR CBI_File_Diag_T62K::GetMEFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  // A path the phone cannot take is refused, not sent empty.
  std::string field;
  _MEC_ERROR converted = storage::ConvertForField(path, MEC_FIELD_KIND_FILE_NAME, field);
  if (converted != MEC_ERROR_SUCCESS) return converted;
  return SendFileInfo(field, record, true);
}

void CBI_File_Diag_T62K::GetMELogicDirChildrenTree(Dir_Item* parent) {
  LoadLogicChildren(parent, kModelTopLevel, FolderList::EntryPath, false);
}

// ---- T62L

CBI_File_Diag_T62L::CBI_File_Diag_T62L() = default;
CBI_File_Diag_T62L::CBI_File_Diag_T62L(FileInfoTime infoTime) : m_eInfoTime(infoTime) {}
CBI_File_Diag_T62L::~CBI_File_Diag_T62L() = default;

_MEC_ERROR CBI_File_Diag_T62L::GetMEFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  return SendFileInfo(path, record, m_eInfoTime == FileInfoTime::Unix);
}

_MEC_ERROR CBI_File_Diag_T62L::GetMEFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  return SendFileSystemInfo(path, record);
}

_MEC_ERROR CBI_File_Diag_T62L::UpLoadFileToME(const char* localPath, const char* phonePath) {
  if (!localPath || !phonePath) return MEC_ERROR_MISSING_ARGUMENT;
  std::string opened;
  if (!WideLocalPath(localPath, opened)) return MEC_ERROR_FILE_OPEN;
  return Upload(opened, phonePath);
}

_MEC_ERROR CBI_File_Diag_T62L::DownLoadFileFromME(const char* phonePath, const char* localPath, int) {
  if (!localPath || !phonePath) return MEC_ERROR_MISSING_ARGUMENT;
  std::string opened;
  if (!WideLocalPath(localPath, opened)) return MEC_ERROR_FILE_OPEN;
  return Download(phonePath, opened);
}

_MEC_ERROR CBI_File_Diag_T62L::DeleteMEFile(const char* path) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  return SendDelete(path, path);
}

void CBI_File_Diag_T62L::GetMELogicDirChildrenTree(Dir_Item* parent) {
  LoadLogicChildren(parent, kModelTopLevel, FolderList::EntryPath, true);
}

int CBI_File_Diag_T62L::OpenMeDir(const char* path) {
  if (!path) return -MEC_ERROR_MISSING_ARGUMENT;
  return SendOpenDir(path);
}

_MEC_ERROR CBI_File_Diag_T62L::ReadMeDir(int handle, int sequence, _MEC_FILE_SIZE_SIZE* record) {
  return SendReadDir(handle, sequence, record, NameText::EightBit);
}

int CBI_File_Diag_T62L::OpenMEFile(const char* path, int flags, int mode) {
  if (!path) return -MEC_ERROR_MISSING_ARGUMENT;
  return SendOpenFile(path, flags, mode);
}

_MEC_ERROR CBI_File_Diag_T62L::CheckMEFilePathLength(const char* path, int& excess) {
  return CBI_File_Diag_Base::CheckMEFilePathLength(path, excess);
}

// ---- T63: the path argument is 8-bit text, as the operations declare; it
// is made wide explicitly before the phone's conversion, never read as
// 16-bit text in place (which would read past an 8-bit string).

CBI_File_Diag_T63::CBI_File_Diag_T63() = default;
CBI_File_Diag_T63::~CBI_File_Diag_T63() = default;

_MEC_ERROR CBI_File_Diag_T63::GetMEFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  std::string field;
  if (!T63Path(path, field)) return MEC_ERROR_FAILURE;
  return SendFileInfo(field, record, true);
}

_MEC_ERROR CBI_File_Diag_T63::GetMEFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  std::string field;
  if (!T63Path(path, field)) return MEC_ERROR_FAILURE;
  return SendFileSystemInfo(field, record);
}

_MEC_ERROR CBI_File_Diag_T63::DeleteMEFile(const char* path) {
  if (!path) return MEC_ERROR_MISSING_ARGUMENT;
  std::string field;
  if (!T63Path(path, field)) return MEC_ERROR_FAILURE;
  return SendDelete(path, field);
}

void CBI_File_Diag_T63::GetMELogicDirChildrenTree(Dir_Item* parent) {
  LoadLogicChildren(parent, kModelTopLevel, FolderList::EntryPathMultiByte, false);
}

int CBI_File_Diag_T63::OpenMeDir(const char* path) {
  if (!path) return -MEC_ERROR_MISSING_ARGUMENT;
  std::string field;
  if (!T63Path(path, field)) return -MEC_ERROR_FAILURE;
  return SendOpenDir(field);
}

_MEC_ERROR CBI_File_Diag_T63::ReadMeDir(int handle, int sequence, _MEC_FILE_SIZE_SIZE* record) {
  return SendReadDir(handle, sequence, record, NameText::MultiByte);
}

int CBI_File_Diag_T63::OpenMEFile(const char* path, int flags, int mode) {
  if (!path) return -MEC_ERROR_MISSING_ARGUMENT;
  std::string field;
  if (!T63Path(path, field)) return -MEC_ERROR_FAILURE;
  return SendOpenFile(field, flags, mode);
}

_MEC_ERROR CBI_File_Diag_T63::CheckMEFilePathLength(const char* path, int& excess) {
  std::string field;
  T63Path(path ? path : "", field);
  excess = field.size() > 127 ? static_cast<int>(field.size() - 127) : 0;
  return MEC_ERROR_SUCCESS;
}
