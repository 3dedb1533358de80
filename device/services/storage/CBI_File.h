#pragma once
// The phone file service: the device object's domain object for the phone's
// file system.
//
//   CBI_File_Base        the interface; every operation answers
//                        MEC_ERROR_NOT_SUPPORTED
//   CBI_File_Diag_Base   the file commands over the diagnostic channel
//   CBI_File_Diag_T62K, CBI_File_Diag_T62L, CBI_File_Diag_T63
//                        model variants: other text encodings, another root
//                        of the logic directory tree, another time base
//
// Only the phone memory (MEC_LOCATION_PHONE) has a file system: every
// public operation refuses any other location with MEC_ERROR_NOT_SUPPORTED
// (domain::Route). Operations run on the
// caller's thread; the service has no lock of its own, and one plain listing
// and one logic-file listing run at a time per object. Each command takes
// the transport's send lock for its own duration.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/types/FileRecords.h"
#include "device/types/MecTypes.h"

// What BackupOrRestoreNV is asked to do (no class of the service does it).
enum NV_Op_Flag_T : int32_t {
  NV_OP_BACKUP = 0,
  NV_OP_RESTORE = 1,
};

// One logic directory of the loaded tree.
struct Dir_Item {
  uint16_t uID;        // position in the list, from 1, in the order of creation
  uint16_t uParentID;  // 0 at the top level
  char szPath[128];    // the entry's folder path
  char szParentPath[128];
  uint16_t uValueA;
  uint16_t uValueB;
  char szName[128];  // display name, wide text
  uint16_t uValueC;
  char szTextD[128];
  uint16_t uIcon;
  uint16_t uValueE;
  char szFolders[256];  // zero-terminated 8-bit folder paths, ended by an empty one
};

class CBI_File_Base {
 public:
  CBI_File_Base();
  CBI_File_Base(const CBI_File_Base&) = default;
  CBI_File_Base& operator=(const CBI_File_Base&) = default;

  // ---- public operations the device object calls. A null record gives
  // MEC_ERROR_MISSING_ARGUMENT; a record (or location argument) for anything
  // but the phone memory MEC_ERROR_NOT_SUPPORTED.
  _MEC_ERROR LoadLogicDirTree(_MEC_LOCATION location);
  _MEC_ERROR GetFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetNextLogicDir(_MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetNextLogicFile(_MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetFirstFile(const char* folder, _MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetNextFile(_MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record);
  _MEC_ERROR UpLoadFile(const char* localPath, const char* phonePath, _MEC_LOCATION location);
  _MEC_ERROR DownLoadFile(const char* phonePath, const char* localPath, _MEC_LOCATION location, int unused);
  // Moving is not offered: MEC_ERROR_NOT_SUPPORTED, nothing changes.
  _MEC_ERROR MoveMEFileToME(const char* from, const char* to);

  // ---- virtual operations, in slot order; each answers
  // MEC_ERROR_NOT_SUPPORTED in this class
  virtual _MEC_ERROR LoadMELogicDirTree();
  virtual _MEC_ERROR GetMEFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record);
  virtual _MEC_ERROR GetMENextLogicDir(_MEC_FILE_SIZE_SIZE* record);
  virtual _MEC_ERROR GetMEFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record);
  virtual _MEC_ERROR GetMENextLogicFile(_MEC_FILE_SIZE_SIZE* record);
  virtual _MEC_ERROR GetMEFirstFile(const char* folder, _MEC_FILE_SIZE_SIZE* record);
  virtual _MEC_ERROR GetMENextFile(_MEC_FILE_SIZE_SIZE* record);
  virtual _MEC_ERROR GetMEFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record);
  virtual _MEC_ERROR GetMEFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record);
  virtual _MEC_ERROR UpLoadFileToME(const char* localPath, const char* phonePath);
  virtual _MEC_ERROR DownLoadFileFromME(const char* phonePath, const char* localPath, int unused);
  virtual _MEC_ERROR BackupOrRestoreNV(NV_Op_Flag_T operation);
  virtual _MEC_ERROR GetMERootDir(char* rootDir);
  virtual _MEC_ERROR DeleteMEFile(const char* path);
  virtual _MEC_ERROR CopyMEFileToME(const char* from, const char* to);
  // The device object deletes its file object through this class.
  virtual ~CBI_File_Base();

  // ---- path operations
  // `source` with "/" appended unless it ends with one, into `destination`
  // (zeroed by the caller, `capacity` bytes). 1; 0 for a null argument, an
  // empty source or a result that does not fit.
  int FormatMEFilePath(const char* source, char* destination, size_t capacity = MEC_FILE_FOLDER_SIZE);
  // Cuts the first `length` bytes of `text` at each `separator`: every piece
  // that ends with one is kept; an empty piece or a last piece without a
  // separator ends the cutting. With separator 0 this reads a list of
  // zero-terminated texts ended by an empty one. Always true.
  bool SplitString(std::vector<std::string>& pieces, const char* text, char separator, int length);
  // Writes each text through FormatMEFilePath, zero-terminated, one after
  // the other into `destination` (zeroed, `capacity` bytes). False when a
  // text does not fit (what fitted stays).
  bool CombString(const std::vector<std::string>& pieces, char* destination, size_t capacity = MEC_FILE_FOLDER_SIZE);
  // The extension of the path's file name, with its dot ("" when none).
  // False for a null path.
  bool ExtractFileExt(const char* path, std::string& extension);

  // ---- the nine transfer callbacks; empty after construction, set by the
  // device object
  MEC_LOAD_EVENT_CALLBACK m_pfnUploadBegin;
  MEC_FILE_PROGRESS_CALLBACK m_pfnUploading;
  MEC_LOAD_EVENT_CALLBACK m_pfnUploadEnd;
  MEC_LOAD_EVENT_CALLBACK m_pfnDownloadBegin;
  MEC_FILE_PROGRESS_CALLBACK m_pfnDownloading;
  MEC_LOAD_EVENT_CALLBACK m_pfnDownloadEnd;
  MEC_LOAD_EVENT_CALLBACK m_pfnCopyBegin;
  MEC_FILE_PROGRESS_CALLBACK m_pfnCopying;
  MEC_LOAD_EVENT_CALLBACK m_pfnCopyEnd;
};

class CBI_File_Diag_Base : public CBI_File_Base {
 public:
  CBI_File_Diag_Base();
  CBI_File_Diag_Base(const CBI_File_Diag_Base&) = default;
  CBI_File_Diag_Base& operator=(const CBI_File_Diag_Base&) = default;
  ~CBI_File_Diag_Base() override;

  // Loads the tree of logic directories from the phone (MEC_ERROR_SUCCESS;
  // MEC_ERROR_COMM_FAILURE with no tree when the phone gives more answers
  // than any tree needs); walks the children of one (0: the top level),
  // nested walks finished in the reverse order of their start; lists the
  // files of one. MEC_ERROR_NO_LOGIC_DIRECTORY for an id not in the tree,
  // MEC_ERROR_NO_LISTING for Next without a running walk or listing.
  _MEC_ERROR LoadMELogicDirTree() override;
  _MEC_ERROR GetMEFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record) override;
  _MEC_ERROR GetMENextLogicDir(_MEC_FILE_SIZE_SIZE* record) override;
  _MEC_ERROR GetMEFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record) override;
  _MEC_ERROR GetMENextLogicFile(_MEC_FILE_SIZE_SIZE* record) override;
  // A plain listing of one phone folder, folders and files alike, in the
  // phone's order; MEC_ERROR_NO_MORE_RECORDS at the end. Next without a
  // running listing: MEC_ERROR_NO_LISTING.
  _MEC_ERROR GetMEFirstFile(const char* folder, _MEC_FILE_SIZE_SIZE* record) override;
  _MEC_ERROR GetMENextFile(_MEC_FILE_SIZE_SIZE* record) override;
  // Size and the three times; name, kind and folder stay as the caller set them.
  _MEC_ERROR GetMEFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) override;
  _MEC_ERROR GetMEFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record) override;
  // Transfers in 512-byte blocks, each tried up to six times, with the begin,
  // progress and end callbacks; a cancel through the progress callback stops
  // the transfer, removes the partial target and returns MEC_ERROR_SUCCESS. A
  // download arrives whole or not at all: it is written under a temporary
  // name and renamed at the end. MEC_ERROR_FILE_OPEN: the local file cannot
  // be opened or written.
  _MEC_ERROR UpLoadFileToME(const char* localPath, const char* phonePath) override;
  _MEC_ERROR DownLoadFileFromME(const char* phonePath, const char* localPath, int unused) override;
  _MEC_ERROR DeleteMEFile(const char* path) override;
  // A copy onto its own source is refused (MEC_ERROR_FAILURE): the target is
  // emptied first.
  _MEC_ERROR CopyMEFileToME(const char* from, const char* to) override;

  // ---- added virtual operations, in slot order
  virtual void GetMELogicDirChildrenTree(Dir_Item* parent);
  // The directory handle (0 or above), or the negated failure code.
  virtual int OpenMeDir(const char* path);
  // Entry `sequence` (from 1) of an open directory into the record's name,
  // kind, size and times. MEC_ERROR_NO_MORE_RECORDS past the last entry.
  virtual _MEC_ERROR ReadMeDir(int handle, int sequence, _MEC_FILE_SIZE_SIZE* record);
  virtual _MEC_ERROR CloseMeDir(int handle);
  // The file handle (0 or above), or the negated failure code;
  // -MEC_ERROR_FILE_OPEN when the phone cannot open the file.
  virtual int OpenMEFile(const char* path, int flags, int mode);
  virtual _MEC_ERROR CloseMEFile(int handle);
  virtual _MEC_ERROR RenameMEFile(const char* from, const char* to);
  virtual _MEC_ERROR RenameMeLogicDir(uint16_t dirId, const char* name);
  // Copies, and deletes the source when the copy succeeded. No public
  // operation reaches it (the public move answers MEC_ERROR_NOT_SUPPORTED).
  virtual _MEC_ERROR MoveMEFileToME(const char* from, const char* to);
  // How far the path exceeds what the phone holds (127 characters); always
  // MEC_ERROR_SUCCESS.
  virtual _MEC_ERROR CheckMEFilePathLength(const char* path, int& excess);

  // A phone time (seconds since 1980-01-06 00:00:00 local time) into the
  // stamp's date and clock fields, millisecond 0; the rest stays.
  static void DiagTimeToMecTime(uint32_t seconds, _MEC_DATE_TIME& stamp);
  // True when `path` is, ignoring case, `base` followed by one of the
  // phone's preset folders.
  static bool IsMEPresetFolder(const char* base, const char* path);

 protected:
  // How a phone model sends the name of a directory entry.
  enum class NameText {
    Wide,       // UTF-16
    EightBit,   // 8-bit text as it stands
    MultiByte,  // the phone's type-8 text (TextMapper mode 9)
  };
  // The command steps the variants share. `field` is what goes into the
  // 256-byte path field (at most 255 bytes: a longer path is refused with
  // MEC_ERROR_FAILURE before anything is sent, never cut into another path).
  int SendOpenDir(const std::string& field);
  _MEC_ERROR SendReadDir(int handle, int sequence, _MEC_FILE_SIZE_SIZE* record, NameText names);
  int SendOpenFile(const std::string& field, int flags, int mode);
  // `unixModifyTime`: the phone gives the second time as a Unix time.
  _MEC_ERROR SendFileInfo(const std::string& field, _MEC_FILE_SIZE_SIZE* record, bool unixModifyTime);
  _MEC_ERROR SendFileSystemInfo(const std::string& field, _MEC_FILE_SYSTEM_ATTRIBUTE* record);
  // Opens and closes `path` (OpenMEFile), then deletes `field`.
  _MEC_ERROR SendDelete(const char* path, const std::string& field);
  // Closes the plain listing's directory, if one is open.
  void EndListing();
  // Closes a file the PC wrote, asking the phone to give it the
  // modification time `modified` (a phone time; 0: the phone's own).
  _MEC_ERROR CloseWrittenFile(int handle, uint32_t modified);
  // The modification time of a phone file as an instant (seconds since 1970
  // UTC), from its file information; none when the phone gives none.
  std::optional<int64_t> PhoneFileModified(const char* phonePath);
  // The transfers, with the local file named as this system opens it.
  _MEC_ERROR Upload(const std::string& localPath, const char* phonePath);
  _MEC_ERROR Download(const char* phonePath, const std::string& localPath);
  // Where a logic directory's phone folders come from.
  enum class FolderList {
    Reply,               // the reply's folder list
    EntryPath,           // the entry's own folder path
    EntryPathMultiByte,  // the entry's folder path, as the phone's type-8 text
  };
  // Enumerates the logic directories below `parent` (null: the top level,
  // asked for as `top`), each one's children at once. `shortName`: keep 127
  // bytes of the display name.
  void LoadLogicChildren(Dir_Item* parent, const char* top, FolderList folders, bool shortName);

  // Plain listing.
  int m_nListMode;       // 2 while a listing runs, else 0
  int m_nListSequence;   // number of the last entry read
  int m_nListHandle;     // -1 when none is open
  char m_szListFolder[MEC_FILE_FOLDER_SIZE];
  // Logic-file listing.
  int m_nLogicMode;
  int m_nLogicSequence;
  uint16_t m_uLogicDirID;
  int m_nLogicFolderIndex;
  int m_nLogicHandle;
  // Logic directory walks and the tree of the last load.
  struct FileNode {
    bool bWalking;          // the walk can continue
    uint16_t uItemID;       // the item it last returned
    uint32_t uGeneration;   // the tree load it belongs to
  };
  std::vector<FileNode> m_nodeStack;
  std::vector<Dir_Item> m_dirList;
  uint32_t m_uTreeGeneration;
  // Answers of the phone the running tree load has read, skips included;
  // set when it ran past the bound.
  size_t m_uTreeAnswers = 0;
  bool m_bTreeOverrun = false;

 private:
  const Dir_Item* FindDir(uint16_t id) const;
  void ClearDirList();
  void ClearFileNodeStack();
  int DirListIndexOf(const Dir_Item* item) const;
  void EndLogicListing();
  // Goes on with the logic-file listing at its folder index and entry
  // sequence: the next file, MEC_ERROR_NO_MORE_RECORDS at the end, or a
  // failure.
  _MEC_ERROR ScanLogicFolders(const std::vector<std::string>& folders, _MEC_FILE_SIZE_SIZE* record);
};

// Phones whose file information gives the modification time as a Unix time,
// whose logic directory tree starts at "fm" and names each directory's
// folder by its own path; file information paths go through the field
// conversion (kind 10).
class CBI_File_Diag_T62K : public CBI_File_Diag_Base {
 public:
  CBI_File_Diag_T62K();
  CBI_File_Diag_T62K(const CBI_File_Diag_T62K&) = default;
  CBI_File_Diag_T62K& operator=(const CBI_File_Diag_T62K&) = default;
  ~CBI_File_Diag_T62K() override;

  _MEC_ERROR GetMEFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) override;
  void GetMELogicDirChildrenTree(Dir_Item* parent) override;
};

// The time base of the second time of file information.
enum class FileInfoTime {
  Phone,  // seconds since 1980-01-06 00:00:00 local time, as every other time
  Unix,   // seconds since 1970-01-01 00:00:00 UTC
};

// As T62K, and: 8-bit paths and entry names as they stand, the local file of
// a transfer checked as wide text first (a path that does not convert whole
// gives MEC_ERROR_FILE_OPEN before anything is sent). The product line's
// models give the second time of file information as a Unix time; an
// Android phone's server gives every time as a phone time, so the device
// object builds its object with FileInfoTime::Phone and the list and the
// details of a file agree.
class CBI_File_Diag_T62L : public CBI_File_Diag_Base {
 public:
  CBI_File_Diag_T62L();
  explicit CBI_File_Diag_T62L(FileInfoTime infoTime);
  CBI_File_Diag_T62L(const CBI_File_Diag_T62L&) = default;
  CBI_File_Diag_T62L& operator=(const CBI_File_Diag_T62L&) = default;
  ~CBI_File_Diag_T62L() override;

  _MEC_ERROR GetMEFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) override;
  _MEC_ERROR GetMEFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record) override;
  _MEC_ERROR UpLoadFileToME(const char* localPath, const char* phonePath) override;
  _MEC_ERROR DownLoadFileFromME(const char* phonePath, const char* localPath, int unused) override;
  _MEC_ERROR DeleteMEFile(const char* path) override;
  void GetMELogicDirChildrenTree(Dir_Item* parent) override;
  int OpenMeDir(const char* path) override;
  _MEC_ERROR ReadMeDir(int handle, int sequence, _MEC_FILE_SIZE_SIZE* record) override;
  int OpenMEFile(const char* path, int flags, int mode) override;
  _MEC_ERROR CheckMEFilePathLength(const char* path, int& excess) override;

 private:
  FileInfoTime m_eInfoTime = FileInfoTime::Unix;
};

// As T62K for times and the tree, and: every path in the phone's type-8
// encoding (TextMapper mode 8 from the wide form of the 8-bit path), entry
// names and folder paths read back with mode 9, the path length counted in
// converted bytes.
class CBI_File_Diag_T63 : public CBI_File_Diag_Base {
 public:
  CBI_File_Diag_T63();
  CBI_File_Diag_T63(const CBI_File_Diag_T63&) = default;
  CBI_File_Diag_T63& operator=(const CBI_File_Diag_T63&) = default;
  ~CBI_File_Diag_T63() override;

  _MEC_ERROR GetMEFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) override;
  _MEC_ERROR GetMEFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record) override;
  _MEC_ERROR DeleteMEFile(const char* path) override;
  void GetMELogicDirChildrenTree(Dir_Item* parent) override;
  int OpenMeDir(const char* path) override;
  _MEC_ERROR ReadMeDir(int handle, int sequence, _MEC_FILE_SIZE_SIZE* record) override;
  int OpenMEFile(const char* path, int flags, int mode) override;
  _MEC_ERROR CheckMEFilePathLength(const char* path, int& excess) override;
};
