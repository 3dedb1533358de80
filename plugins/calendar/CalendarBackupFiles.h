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

// The entries of an XML backup file (UTF-8 path), one zeroed record per
// ITEM child of the document's first element, in document order; nothing
// when the file does not load as XML. The file may begin with a byte-order
// mark; no document type or outside entity is read.
std::optional<std::vector<_MEC_CALENDAR>> ReadXmlBackupFile(const std::string& path);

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
