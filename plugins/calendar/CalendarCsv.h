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
// A text is written as it is; one that holds the separator, a comma, a
// double quote or a line break, or begins with a blank, is put in double
// quotes with each double quote doubled, as spreadsheets and Python's csv
// module (skipinitialspace) read it. The readers take such cells back, line
// breaks and all; an entry then spans more than one line of the file.
#include <array>
#include <optional>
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

// At most this many bytes are read of a file: 1000 entries of three full
// texts, all quoted, and room to spare.
inline constexpr size_t kMaxFileBytes = 16u << 20;

// A text as the files hold it (at most 1000 characters of the record):
// quoted when it holds `separator`, a comma, a double quote, CR or LF, or
// begins with a blank.
std::u16string CellText(const char16_t* text, char16_t separator);
// yyyymmdd -> "yyyy-mm-dd"; "" for 0.
std::u16string DateCell(int yyyymmdd);
// hhmm -> "h:mm".
std::u16string TimeCell(int hhmm);

// The header line and one entry's line, line end included.
std::u16string HeaderLine(Format format, const Titles& titles);
std::u16string EntryLine(Format format, const _MEC_CALENDAR& entry);
// FF FE and the text as UTF-16LE.
std::string FileBytes(std::u16string_view text);

// A file's bytes as text: FF FE (when there) dropped, UTF-16LE decoded (an
// odd last byte is dropped).
std::u16string FileText(std::string_view bytes);
// The lines of a file's bytes (FileText), split at line feeds with a
// carriage return before one dropped; a last line feed opens no further
// line. Quotes are not looked at.
std::vector<std::u16string> Lines(std::string_view bytes);

// The records of a file's text, each its 15 cells: a record ends at a line
// feed outside quotes (a carriage return before it dropped). A cell runs up
// to the next separator, and the separators right after it are passed over;
// text after the last separator is no cell, and cells a record lacks are
// empty. Every cell but the CSV file's first (the subject, whose one blank
// alone is an empty cell) loses the blanks it begins with. A cell that then
// begins with a double quote runs to the closing one, separators and line
// breaks included, "" standing for one quote, when only blanks follow it up
// to the separator or the line's end; otherwise, or with no closing quote,
// the cell is taken as it stands.
class RecordReader {
 public:
  RecordReader(std::u16string_view text, Format format);
  // The next record's cells; `blank` when it is an empty line. False at the
  // end of the text.
  bool Next(std::vector<std::u16string>& cells, bool& blank);
  // The line (from 1) the last record began on.
  int Line() const { return line_; }

 private:
  std::u16string_view text_;
  Format format_;
  size_t pos_ = 0;
  int line_ = 0, nextLine_ = 1;
};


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

// A cell that makes its line no entry: a date that names no day, a time no
// time of day, a store other than the phone's (1) or the PC's (2). `column`
// is its place in CSV order (kTitleKeys).
struct CellFault {
  enum class Kind { NoDate, NoTime, NoStore };
  Kind kind;
  size_t column;
  std::u16string value;
};

// One record's cells (RecordReader) decoded into `entry`, which the caller
// zeroed: texts, dates and times always; all day, repeat and alarms only
// when in their ranges; the store when the line names one (Location stays 0
// when its cell is empty); SaveMode 0 (new). The first cell that names no
// real date, time or store, if any.
std::optional<CellFault> DecodeCells(Format format, std::vector<std::u16string> cells, _MEC_CALENDAR& entry);
// One line of a file, as DecodeCells reads it; true when it is an entry.
bool DecodeLine(Format format, std::u16string_view line, _MEC_CALENDAR& entry);

}  // namespace calendar::files
