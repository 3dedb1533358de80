#pragma once
// CardFormats: one calendar entry as a vCalendar 1.0 file and back. Both
// functions are exported by name (C linkage); importers that load the library
// bind them by the ordinals of device/types/CardFormats.h (4 and 5), with its
// function types. Paths may be written with "\" or "/".
#include <cstdint>
#include <type_traits>

#include "device/types/CardFormats.h"
#include "device/types/MecRecords.h"
#include "platform/core/types.h"

// Writes one entry as a vCalendar 1.0 file (CR LF line ends, UTF-8 values).
// Appointments (nEntryKind 0) carry their start and end in UTC ("Z" form);
// events and anniversaries carry their dates with the time "T000000". Texts
// holding line breaks or other control characters are written
// quoted-printable. The repeat is vCalendar 1.0's rule that never ends
// ("D1 #0", "W1 MO TU WE TH FR #0", "W1 #0", "MP1 2+ TU #0", "MD1 #0",
// "YM1 #0"), as other programs read it. Returns 0 when written; -1 when an
// argument is null, the file cannot be created or fully written, or the
// entry is one the reader would refuse (a date that names no day, in UTC
// for an appointment, or a repeat without a start): no file is written then.
// The entry is not changed.
extern "C" int32_t EncodeCalendarTovCalendarFile(const _MEC_CALENDAR* entry, LPCWSTR path);

// Zeroes the entry and reads a vCalendar 1.0 file into it: start, end (UTC
// times turned into local time), place, notes, title, repeat rule and entry
// kind. A line that starts with a blank continues the one before (folding).
// Every property line counts wherever it stands, up to the first
// "END:VCALENDAR"; a later line overrides an earlier one. The repeat rule
// becomes the repeat kind that means the same for the entry's start: a
// vCalendar 1.0 rule that never ends ("#0", no end, or an end after the
// calendar's last day, 2038-12-31) every day, on working days, weekly, monthly
// on the start's weekday or date, or yearly; one word alone is the phone's
// dialect and the suite's older files ("D2" every working day, "MD2" monthly
// on the weekday). Returns 0, also for a file without an entry;
// CARDFORMATS_CALENDAR_REPEAT_NOT_HELD (-2) when no repeat kind means its rule
// (a count or an end, an interval other than 1, other days than the start's,
// an unknown rule), the rest of the entry read and its repeat 0;
// CARDFORMATS_CALENDAR_NO_DAY (-3) for a damaged entry, zeroed: a start or an
// end that names no day of the calendar, or a repeat rule, even the phone's
// one word, with no start (an entry without a start that does not repeat, a
// task, is read with start 0); -1 when an
// argument is null (nothing touched), the file cannot be opened, or its first
// two lines are not exactly "BEGIN:VCALENDAR" and "VERSION:1.0".
extern "C" int32_t DecodeCalendarFromvCalendarFile(LPCWSTR path, _MEC_CALENDAR* entry);
