#pragma once
// The phone's e-mail files (vEmail text) as the e-mail window reads them.
// NoticeBoxes exports the reader by ordinal only, without a name:
//
//   auto read = reinterpret_cast<PFN_ReadVEmailFile>(
//       GetProcAddress(noticeBoxes, MAKEINTRESOURCEA(kReadVEmailFileOrdinal)));
#include "platform/core/types.h"

// One e-mail: eight zero-terminated 8-bit texts as the file gives them (a
// Base64 value stays encoded). The caller zeroes the record before the call
// and releases every text that is set with delete[]; a property the file
// does not hold leaves its field as it was.
struct VEmailRecord {
  char* pFromList;
  char* pToList;
  char* pCcList;
  char* pBccList;
  char* pSubject;
  char* pDateTime;
  char* pBody;
  char* pAttachment;
};

inline constexpr unsigned kReadVEmailFileOrdinal = 1;

// 0: the file was read (an empty one too, or one without its end line);
// 1: a null argument, a file that cannot be opened, or no "BEGIN:VEMAIL" on
// the first line; -1: no "VERSION:0.1" on the second line.
using PFN_ReadVEmailFile = int (*)(LPCWSTR path, VEmailRecord* record);
