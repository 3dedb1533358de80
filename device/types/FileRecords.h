#pragma once
// The phone file records that cross the device facade: one file, folder or
// logic directory (868 bytes) and the figures of the file system that holds a
// path (40 bytes), with the callbacks of file transfers. Their bytes are
// fixed; the caller allocates and zeroes them and sets the size and location.
#include <cstddef>
#include <cstdint>

#include "device/types/MecTypes.h"

// Bytes of the text fields.
constexpr size_t MEC_FILE_NAME_SIZE = 128;    // name, 127 bytes and a terminator
constexpr size_t MEC_FILE_FOLDER_SIZE = 512;  // folder path(s), each ending with "/"
constexpr size_t MEC_FILE_DIR_TEXT_SIZE = 128;

// Entry kind of a directory read: 0 a file; the phone gives any other value
// for a folder. A logic directory is 1.
constexpr uint32_t MEC_FILE_KIND_FILE = 0;
constexpr uint32_t MEC_FILE_KIND_LOGIC_DIR = 1;

// Flags of a directory entry. NAME_CUT: the phone's name is longer than the
// name field holds; szName keeps its first bytes (up to 127, whole
// characters), which may well name another file, so nothing may be done to
// the entry by that name.
constexpr uint32_t MEC_FILE_FLAG_NAME_CUT = 1;

struct _MEC_FILE_SIZE_SIZE {
  uint32_t uSize;  // 868
  uint32_t uFlags;  // MEC_FILE_FLAG_*; 0 for a logic directory
  uint32_t uType;                    // entry kind
  char szName[MEC_FILE_NAME_SIZE];   // 8-bit; a logic directory's display name as wide text
  char szFolder[MEC_FILE_FOLDER_SIZE];  // the folder it was found in; a logic directory's phone folders
  uint32_t uFileSize;
  _MEC_DATE_TIME stFirstTime;
  _MEC_DATE_TIME stModifyTime;  // the time a file list shows
  _MEC_DATE_TIME stThirdTime;
  uint16_t uDirID;        // logic directory id
  uint16_t uParentDirID;  // its parent's id, 0 at the top level
  uint16_t uDirValueC;    // values the phone gives a logic directory, carried through
  char szDirTextD[MEC_FILE_DIR_TEXT_SIZE];
  uint16_t uReserved850;
  uint32_t uIcon;  // icon number of a logic directory
  uint16_t uDirValueE;
  uint16_t uDirValueA;
  uint32_t uReserved860;
  int32_t eLocation;  // _MEC_LOCATION; the phone memory (1) is the only one with files
};
static_assert(sizeof(_MEC_FILE_SIZE_SIZE) == 868);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, uFlags) == 4);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, uType) == 8);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, szName) == 12);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, szFolder) == 140);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, uFileSize) == 652);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, stFirstTime) == 656);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, stModifyTime) == 676);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, stThirdTime) == 696);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, uDirID) == 716);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, uParentDirID) == 718);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, uDirValueC) == 720);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, szDirTextD) == 722);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, uIcon) == 852);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, uDirValueE) == 856);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, uDirValueA) == 858);
static_assert(offsetof(_MEC_FILE_SIZE_SIZE, eLocation) == 864);

// The phone's figures for the file system that holds a path, in the order of
// its file-system information reply (docs/phone-protocol.md).
struct _MEC_FILE_SYSTEM_ATTRIBUTE {
  uint32_t uSize;  // 40
  uint32_t uBlockSize;
  uint32_t uTotalBlocks;
  uint32_t uFreeBlocks;
  uint32_t uAvailableBlocks;  // free blocks an application may use
  uint32_t uTotalNodes;       // file nodes
  uint32_t uFreeNodes;
  uint32_t uNameMax;          // 16 bits on the wire
  uint32_t uFlags;            // 16 bits on the wire
  int32_t eLocation;          // _MEC_LOCATION; must be the phone memory (1)
};
static_assert(sizeof(_MEC_FILE_SYSTEM_ATTRIBUTE) == 40);
static_assert(offsetof(_MEC_FILE_SYSTEM_ATTRIBUTE, uNameMax) == 28);
static_assert(offsetof(_MEC_FILE_SYSTEM_ATTRIBUTE, eLocation) == 36);

// Progress of an upload, download or copy on the phone: the bytes done so
// far. Setting `cancel` stops the transfer; it is false before each call.
typedef void (*MEC_FILE_PROGRESS_CALLBACK)(_MEC_LOCATION location, int bytesDone, bool& cancel);
