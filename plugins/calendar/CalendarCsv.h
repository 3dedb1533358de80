#pragma once
// The calendar's CSV and text files, as functions of values.
//
// Both are UTF-16LE (FF FE first) with a header line of column titles from
// the language file and one line per entry; they share the field forms
// (dates yyyy-mm-dd, times h:mm, numbers in decimal) and differ in the rest:
// - CSV: cells in the order subject, place, remark, start date, start time,
//   end date, end time, all day, repeat, alarms 1 to 5, store; each cell is
//   followed by a TAB and a blank; the header line ends with one more TAB;
//   every line ends with a line feed alone.
// - text: start date, start time, end date, end time, all day, repeat,
//   alarms 1 to 5, store, each right-aligned in 16 characters and followed
//   by a comma (the header's titles in 32), then a blank and each of subject,
//   place and remark with a comma; lines end with CR LF.
// No cell is quoted: a text's commas become full stops, and its TABs and line
// breaks blanks, so that every entry stays one line of its cells.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/types/MecRecords.h"

namespace calendar::files {

enum class Format { Csv, Text };

// The language keys of the column titles in CSV order; the text file puts
// the last twelve first and asks for the store's title with a trailing blank
// (the same entry of the language file).
inline constexpr std::array<const char16_t*, 15> kTitleKeys = {
    u"CAL_EDIT_SUBJECT",      u"CAL_EDIT_LOCATION", u"CAL_EDIT_MARK",     u"CAL_START_DATE",    u"CAL_START_TIME",
    u"CAL_END_DATE",          u"CAL_END_TIME",      u"CAL_CHECK_ALLDAY",  u"CAL_STATIC_REPEATTYPE",
    u"CAL_STATIC_ALARM1",     u"CAL_STATIC_ALARM2", u"CAL_STATIC_ALARM3", u"CAL_STATIC_ALARM4", u"CAL_STATIC_ALARM5",
    u"UI_PUBLIC_STROELOCALE"};
using Titles = std::array<std::u16string, 15>;

// At most this many entry lines are read from a file.
inline constexpr int kMaxLines = 1000;

// A text as the files hold it: commas become full stops, TAB, CR and LF
// blanks; at most 1000 characters of the record.
std::u16string CellText(const char16_t* text);
// yyyymmdd -> "yyyy-mm-dd"; "" for 0.
std::u16string DateCell(int yyyymmdd);
// hhmm -> "h:mm".
std::u16string TimeCell(int hhmm);

// The header line and one entry's line, line end included.
std::u16string HeaderLine(Format format, const Titles& titles);
std::u16string EntryLine(Format format, const _MEC_CALENDAR& entry);
// FF FE and the text as UTF-16LE.
std::string FileBytes(std::u16string_view text);

// The lines of a file's bytes: FF FE (when there) dropped, UTF-16LE decoded
// (an odd last byte is dropped), split at line feeds with a carriage return
// before one dropped; a last line feed opens no further line.
std::vector<std::u16string> Lines(std::string_view bytes);

// The cells of a line: a cell runs up to the next separator, and the
// separators right after it are passed over; text after the last separator
// is no cell, and cells the line lacks are empty. Cells come as they stand
// in the line (blanks included).
std::vector<std::u16string> SplitCells(std::u16string_view line, char16_t separator, size_t count);

// Reads numbers as C's atoi does: leading blanks, a sign, digits up to the
// first other character; 0 without digits.
long long ReadNumber(std::u16string_view cell);
// A date cell as yyyymmdd: the year is the first four characters; the month
// the next two when more than four remain after the separator, else one; the
// rest the day. "" gives 0. Nothing is checked here.
int ReadDate(std::u16string_view cell);
// A time cell as hhmm: the hours from the first two characters (a colon ends
// them), the minutes from the last two. "" gives 0.
int ReadTime(std::u16string_view cell);
// Whether a date (0: none) names a day of the calendar, and a time (hhmm) a
// time of day.
bool IsDate(int yyyymmdd);
bool IsTime(int hhmm);

// One line decoded into `entry`, which the caller zeroed: texts, dates and
// times always; all day, repeat, alarms and store only when in their ranges;
// SaveMode 0 (new). False when a date or time cell names no real date or
// time, or the store is neither the PC nor the phone: such a line is no
// entry.
bool DecodeLine(Format format, std::u16string_view line, _MEC_CALENDAR& entry);

}  // namespace calendar::files
