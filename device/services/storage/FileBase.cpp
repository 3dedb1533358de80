// CBI_File_Base: the interface of the phone file service. Its public
// operations let only the phone memory through to the virtual operations,
// which answer MEC_ERROR_NOT_SUPPORTED here; the path helpers are shared by
// every variant.
#include <cstring>

#include "device/services/domain/Route.h"
#include "device/services/storage/CBI_File.h"

using C = CBI_File_Base;
using domain::Route;
using domain::RouteRecord;
using domain::Slots;

// Passes each phone file operation on to its ME-named virtual, so a variant changes an operation
// by overriding the virtual and leaves the public entry alone. Calls with a record are routed by
// that record, the tree load and both transfers by an explicit location. The path helpers keep no
// state: CombString builds a folder list through FormatMEFilePath, and SplitString with separator
// 0 reads such a list back. The nine callbacks start null, so code that fires one has to allow for
// an unset one.
CBI_File_Base::CBI_File_Base()
    : m_pfnUploadBegin(nullptr),
      m_pfnUploading(nullptr),
      m_pfnUploadEnd(nullptr),
      m_pfnDownloadBegin(nullptr),
      m_pfnDownloading(nullptr),
      m_pfnDownloadEnd(nullptr),
      m_pfnCopyBegin(nullptr),
      m_pfnCopying(nullptr),
      m_pfnCopyEnd(nullptr) {}

CBI_File_Base::~CBI_File_Base() = default;

// ---- public operations: the phone memory only (domain::Route)

_MEC_ERROR CBI_File_Base::LoadLogicDirTree(_MEC_LOCATION location) {
  // The member pointer names a virtual, so calling through it runs the override of the object's
  // real class, not the refusing body below.
  return Route(*this, location, Slots{nullptr, &C::LoadMELogicDirTree});
}
_MEC_ERROR CBI_File_Base::GetFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record) {
  // `record` is passed twice: first for RouteRecord's own checks, then as the last argument of the
  // virtual.
  return RouteRecord(*this, record, Slots{nullptr, &C::GetMEFirstLogicDir}, parentId, record);
}
_MEC_ERROR CBI_File_Base::GetNextLogicDir(_MEC_FILE_SIZE_SIZE* record) {
  return RouteRecord(*this, record, Slots{nullptr, &C::GetMENextLogicDir}, record);
}
_MEC_ERROR CBI_File_Base::GetFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record) {
  return RouteRecord(*this, record, Slots{nullptr, &C::GetMEFirstLogicFile}, dirId, record);
}
_MEC_ERROR CBI_File_Base::GetNextLogicFile(_MEC_FILE_SIZE_SIZE* record) {
  return RouteRecord(*this, record, Slots{nullptr, &C::GetMENextLogicFile}, record);
}
_MEC_ERROR CBI_File_Base::GetFirstFile(const char* folder, _MEC_FILE_SIZE_SIZE* record) {
  return RouteRecord(*this, record, Slots{nullptr, &C::GetMEFirstFile}, folder, record);
}
_MEC_ERROR CBI_File_Base::GetNextFile(_MEC_FILE_SIZE_SIZE* record) {
  return RouteRecord(*this, record, Slots{nullptr, &C::GetMENextFile}, record);
}
_MEC_ERROR CBI_File_Base::GetFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) {
  return RouteRecord(*this, record, Slots{nullptr, &C::GetMEFileInfo}, path, record);
}
_MEC_ERROR CBI_File_Base::GetFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record) {
  return RouteRecord(*this, record, Slots{nullptr, &C::GetMEFileSystemInfo}, path, record);
}
_MEC_ERROR CBI_File_Base::UpLoadFile(const char* localPath, const char* phonePath, _MEC_LOCATION location) {
  return Route(*this, location, Slots{nullptr, &C::UpLoadFileToME}, localPath, phonePath);
}
_MEC_ERROR CBI_File_Base::DownLoadFile(const char* phonePath, const char* localPath, _MEC_LOCATION location,
                                       int unused) {
  return Route(*this, location, Slots{nullptr, &C::DownLoadFileFromME}, phonePath, localPath, unused);
}

// Not virtual, while CBI_File_Diag_Base declares a virtual of the same name: a call through a
// CBI_File_Base pointer ends here, one through a CBI_File_Diag_Base pointer copies and deletes.
_MEC_ERROR CBI_File_Base::MoveMEFileToME(const char*, const char*) { return MEC_ERROR_NOT_SUPPORTED; }

// ---- virtual operations: not supported by the interface itself

_MEC_ERROR CBI_File_Base::LoadMELogicDirTree() { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::GetMEFirstLogicDir(uint16_t, _MEC_FILE_SIZE_SIZE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::GetMENextLogicDir(_MEC_FILE_SIZE_SIZE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::GetMEFirstLogicFile(uint16_t, _MEC_FILE_SIZE_SIZE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::GetMENextLogicFile(_MEC_FILE_SIZE_SIZE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::GetMEFirstFile(const char*, _MEC_FILE_SIZE_SIZE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::GetMENextFile(_MEC_FILE_SIZE_SIZE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::GetMEFileInfo(const char*, _MEC_FILE_SIZE_SIZE*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::GetMEFileSystemInfo(const char*, _MEC_FILE_SYSTEM_ATTRIBUTE*) {
  return MEC_ERROR_NOT_SUPPORTED;
}
_MEC_ERROR CBI_File_Base::UpLoadFileToME(const char*, const char*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::DownLoadFileFromME(const char*, const char*, int) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::BackupOrRestoreNV(NV_Op_Flag_T) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::GetMERootDir(char*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::DeleteMEFile(const char*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_File_Base::CopyMEFileToME(const char*, const char*) { return MEC_ERROR_NOT_SUPPORTED; }

// ---- path operations

int CBI_File_Base::FormatMEFilePath(const char* source, char* destination, size_t capacity) {
  if (!source || !destination || !*source) return 0;
  size_t length = std::strlen(source);
  bool slash = source[length - 1] == '/';
  // Counts text, added slash and terminator: "/a" needs 2 + 1 + 1 = 4 bytes, and "/a/" needs 4 as
  // well. Refusing before the copy leaves the destination untouched.
  if (length + (slash ? 0 : 1) + 1 > capacity) return 0;
  std::memcpy(destination, source, length);
  if (!slash) destination[length++] = '/';
  destination[length] = 0;
  return 1;
}

bool CBI_File_Base::SplitString(std::vector<std::string>& pieces, const char* text, char separator, int length) {
  pieces.clear();
  if (!text) return true;
  size_t start = 0;
  // Only `length` bounds the scan, since a zero byte may itself be the separator; the caller must
  // own that many bytes. A negative length counts as 0 instead of turning into a huge size_t.
  for (size_t i = 0; i < static_cast<size_t>(length > 0 ? length : 0); ++i) {
    if (text[i] != separator) continue;
    // A leading separator stops at once: "/a/b" cut at "/" gives no pieces.
    if (i == start) break;  // an empty piece ends the list
    pieces.emplace_back(text + start, i - start);
    start = i + 1;
  }
  // Text after the last separator is dropped: "a,b" cut at "," with length 3 gives only "a".
  return true;
}

// With "/a" and "/b", 9 bytes suffice: two texts of 4 and the closing zero, which comes from the
// caller's zeroing. With 8, the second text is offered 3 bytes and fails. An empty piece fails
// too; an empty list succeeds and writes nothing.
bool CBI_File_Base::CombString(const std::vector<std::string>& pieces, char* destination, size_t capacity) {
  if (!destination) return false;
  size_t used = 0;
  for (const std::string& piece : pieces) {
    // Room for the piece, its "/" and terminator, and the empty text that
    // ends the list.
    if (used >= capacity || !FormatMEFilePath(piece.c_str(), destination + used, capacity - used - 1)) return false;
    // Steps past the terminator, so the next text starts right behind it.
    used += std::strlen(destination + used) + 1;
  }
  return true;
}

bool CBI_File_Base::ExtractFileExt(const char* path, std::string& extension) {
  if (!path) return false;
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  // Searching from the file name keeps a folder's dot out: "/a.b/c" gives "", "/x.tar.gz" gives
  // ".gz".
  const char* dot = std::strrchr(name, '.');
  extension = dot ? dot : "";
  return true;
}
