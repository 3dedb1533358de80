#pragma once
// The calendar's backup files as values: the XML backup of one store's
// entries and how a file of that kind is read back, the names of the
// vCalendar backup folder's files, and the card formats' vCalendar calls.
// The window's commands around them (file and folder choices, questions,
// saving to the stores, progress) are in CalendarBackup.cpp.
//
// The XML file: the declaration line `<?xml version="1.0" encoding="UTF-8"?>`
// with CR LF, no byte-order mark, the element "root" and one "ITEM" per
// entry holding eLocation, uIndex, Subject, Address, Description,
// StartDate, EndDate, StartTime, EndTime, AllDay, Repeat and five
// AlarmType, each a text. Repeat and AlarmType values out of their ranges
// are left out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/window/mfc.h"

namespace calendar {

// The whole XML backup of `entries`, in their order.
std::string XmlBackupDocument(const std::vector<_MEC_CALENDAR>& entries);

// Why an XML backup file is refused as a whole.
struct XmlBackupFault {
  enum class Kind {
    NotABackup,   // no file, no XML, or no ITEM in it
    TooLarge,     // past kMaxXmlBackupBytes, or more ITEMs than the reader takes
    Missing,      // a required element is not there (or was renamed)
    NoNumber,     // a number field holds no decimal number
    NoStore,      // eLocation names no store of the calendar (1 or 2)
    NoDate,       // a date names no day (a start is always needed)
    NoTime,       // a time names no time of day
    OutOfRange,   // AllDay, Repeat or an AlarmType past its values
  };
  Kind kind = Kind::NotABackup;
  int item = 0;         // the ITEM, from 1; 0 for the file
  std::string element;  // its name
  std::string value;    // its text, at most 40 bytes of it
};

struct XmlBackupRead {
  std::vector<_MEC_CALENDAR> entries;
  std::optional<XmlBackupFault> fault;  // set: no entry is taken
};

// A backup of one store holds at most its entries; files past this size
// are refused before they are read.
inline constexpr size_t kMaxXmlBackupBytes = 32u << 20;

// The entries of an XML backup file (UTF-8 path), one fresh record per ITEM
// child of the document's first element, in document order, each checked
// whole: the elements eLocation (1 or 2), uIndex, Subject, Address,
// Description, StartDate (a day), EndDate (0 or a day), StartTime, EndTime
// (times of day) and AllDay (0 or 1) must be there, Repeat (0 to 6) and five
// AlarmType (0 to 15) may be. The first fault refuses the file; so do more
// than `maxItems` items. The file may begin with a byte-order mark; no
// document type or outside entity is read.
XmlBackupRead ReadXmlBackupFile(const std::string& path, size_t maxItems);

// "PC_" or "Phone_" for a store, as the vCalendar backup names its files.
const char* VcsFilePrefix(int location);
// The name of an entry's file in the vCalendar backup folder: the prefix,
// the entry's index and ".vcs".
std::string VcsFileName(const char* prefix, uint32_t index);
// True for a name the folder restore reads: ".vcs" in any case.
bool IsVcsFileName(const std::string& name);


// The card formats' vCalendar calls, bound by ordinal from the library the
// suite ships ("CardFormats.dll" beside the program) at first use. Without
// the library both answer -1.
int EncodeVcsFile(const _MEC_CALENDAR& entry, const CString& path);
int DecodeVcsFile(const CString& path, _MEC_CALENDAR& entry);

}  // namespace calendar
