/*
 * Turns calendar records into the lines of the two file forms and reads them back. Writing goes
 * through HeaderLine and EntryLine, whose lines, once joined, FileBytes encodes. Reading runs from
 * FileText through RecordReader, which cuts the text into cells, to DecodeCells, which puts the
 * cells into a record and reports the first bad one. ReadDate and ReadTime only convert, and
 * IsDate and IsTime only judge, so DecodeCells calls them in pairs. Writer and reader share no
 * column names, only places: a cell added or moved in EntryLine must move in DecodeCells and
 * kTitleKeys too.
 */
#include "plugins/calendar/CalendarCsv.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/core/textfile.h"
#include "platform/core/utf.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarModel.h"

namespace calendar::files {

namespace {

constexpr size_t kTextLimit = 1000;

std::u16string Number(long long value) { return velmar::WFromAscii(std::to_string(value)); }

// Right-aligned in `width`; a longer text stands as it is.
void AppendPadded(std::u16string& line, std::u16string_view text, size_t width) {
  // The width counts the text without its comma: "1" in 16 gives 15 blanks, the digit and the
  // comma.
  if (text.size() < width) line.append(width - text.size(), u' ');
  line.append(text);
  line.push_back(u',');
}

// The record's text up to its terminator, never past its 1000 characters.
std::u16string_view RecordText(const char16_t* text) {
  size_t n = 0;
  while (n < kTextLimit && text[n]) ++n;
  return {text, n};
}

// Writes the terminator after the n copied units, so `out` needs room for one unit more than the
// cut text.
void CopyText(std::u16string_view cell, WCHAR* out) {
  const size_t n = velmar::Utf16CutPoint(cell, kTextLimit);
  std::copy_n(cell.data(), n, out);
  out[n] = 0;
}

// For such entries both time cells stay empty, and ReadTime turns an empty cell into 0: the
// record's own times do not survive a round trip.
bool TimesLeftOut(const _MEC_CALENDAR& e) { return e.EndDate == 0 || e.AllDay != 0; }

}  // namespace

// A leading blank forces quotes because RecordReader drops the blanks a cell begins with; inside
// quotes they stay. The text  a"b with one blank in front becomes " a""b".
std::u16string CellText(const char16_t* text, char16_t separator) {
  const std::u16string_view plain = RecordText(text);
  bool quoted = !plain.empty() && plain.front() == u' ';
  for (char16_t c : plain)
    if (c == separator || c == u',' || c == u'"' || c == u'\r' || c == u'\n') quoted = true;
  if (!quoted) return std::u16string(plain);
  std::u16string out(1, u'"');
  for (char16_t c : plain) {
    if (c == u'"') out += u'"';
    out += c;
  }
  out += u'"';
  return out;
}

std::u16string DateCell(int yyyymmdd) {
  // Without this return 0 would be formatted as a date; the empty cell is what ReadDate reads back
  // as 0.
  if (yyyymmdd == 0) return {};
  const std::u16string digits = Number(yyyymmdd);
  WCHAR out[16] = {};
  FormatDateText(digits.c_str(), out);
  return out;
}

// Unlike in DateCell, 0 gets a text here because it is midnight; whether a time is left out is
// decided in EntryLine.
std::u16string TimeCell(int hhmm) {
  const std::u16string digits = Number(hhmm);
  WCHAR out[16] = {};
  FormatTimeText(digits.c_str(), out);
  return out;
}

std::u16string HeaderLine(Format format, const Titles& titles) {
  std::u16string line;
  if (format == Format::Csv) {
    for (const std::u16string& title : titles) {
      line += title;
      line += u"\t ";
    }
    line += u"\t\n";
    return line;
  }
  // The same turn of the columns as in DecodeCells' place(): title 3 opens the line, and titles 0
  // to 2 end it without padding.
  for (size_t i = 3; i < titles.size(); ++i) AppendPadded(line, titles[i], 32);
  for (size_t i = 0; i < 3; ++i) {
    line += titles[i];
    line += u',';
  }
  line += u"\r\n";
  return line;
}

std::u16string EntryLine(Format format, const _MEC_CALENDAR& e) {
  const bool noTimes = TimesLeftOut(e);
  const std::u16string startTime = noTimes ? std::u16string() : TimeCell(e.StartTime);
  const std::u16string endTime = noTimes ? std::u16string() : TimeCell(e.EndTime);
  const int alarms[5] = {e.AlarmType1, e.AlarmType2, e.AlarmType3, e.AlarmType4, e.AlarmType5};
  std::u16string line;
  if (format == Format::Csv) {
    // The blank after the TAB keeps an empty cell in its place. RecordReader passes over a run of
    // adjoining separators as one, so with bare TABs the cells after an empty one would move
    // forward.
    auto cell = [&](std::u16string_view text) {
      line += text;
      line += u"\t ";
    };
    cell(CellText(e.Subject, u'\t'));
    cell(CellText(e.Local, u'\t'));
    cell(CellText(e.Description, u'\t'));
    cell(DateCell(e.StartDate));
    cell(startTime);
    cell(DateCell(e.EndDate));
    cell(endTime);
    cell(Number(e.AllDay));
    cell(Number(e.RepeatType));
    for (int alarm : alarms) cell(Number(alarm));
    // Readers take the store from the fifth alarm's cell when this one is
    // missing: files of other stores have always been written so.
    if (e.Location == kLocationPhone || e.Location == kLocationPc) cell(Number(e.Location));
    line += u'\n';
    return line;
  }
  auto cell = [&](std::u16string_view text) { AppendPadded(line, text, 16); };
  cell(DateCell(e.StartDate));
  cell(startTime);
  cell(DateCell(e.EndDate));
  cell(endTime);
  // The reader takes cells by place: an out-of-range value still gets its
  // cell, or every later cell of the line would be read as the one before.
  cell(Number(e.AllDay == 0 || e.AllDay == 1 ? e.AllDay : 0));
  cell(Number(e.RepeatType >= 0 && e.RepeatType <= 6 ? e.RepeatType : 0));
  for (int alarm : alarms) cell(Number(alarm));
  cell(Number(e.Location));
  // The blank in front does for an empty text what the padding does for the cells before: it keeps
  // two commas from adjoining, which the reader would take as one separator.
  for (const WCHAR* text : {e.Subject, e.Local, e.Description}) {
    line += u' ';
    line += CellText(text, u',');
    line += u',';
  }
  line += u"\r\n";
  return line;
}

std::string FileBytes(std::u16string_view text) { return velmar::Utf16LeFileBytes(text); }

std::u16string FileText(std::string_view bytes) { return velmar::Utf16LeFileText(bytes); }

std::vector<std::u16string> Lines(std::string_view bytes) {
  const std::u16string text = FileText(bytes);
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    const bool last = end == std::u16string::npos;
    if (last) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    // When no line feed was found, end is the text's size, so start lands past it and the loop
    // stops. "a", LF, LF, "b" gives three lines, the middle one empty.
    start = end + 1;
  }
  return lines;
}

// Keeps a view of the text, not a copy: the caller's string must outlive the reader.
RecordReader::RecordReader(std::u16string_view text, Format format) : text_(text), format_(format) {}

bool RecordReader::Next(std::vector<std::u16string>& cells, bool& blank) {
  const size_t n = text_.size();
  if (pos_ >= n) return false;
  const char16_t separator = format_ == Format::Csv ? u'\t' : u',';
  line_ = nextLine_;
  cells.clear();
  // Where a line ends: at its LF, or its CR LF.
  auto lineEnd = [&](size_t at) { return at >= n || text_[at] == u'\n' || (text_[at] == u'\r' && at + 1 < n && text_[at + 1] == u'\n'); };
  // Called only where lineEnd holds, so a carriage return found here has its line feed right after
  // it.
  auto passLineEnd = [&](size_t& at) {
    if (at < n && text_[at] == u'\r') ++at;
    if (at < n && text_[at] == u'\n') {
      ++at;
      ++nextLine_;
    }
  };
  size_t i = pos_;
  // An empty line still counts as a record and returns true; a line of blanks alone is not
  // `blank`.
  blank = lineEnd(i);
  bool first = true;
  while (!lineEnd(i)) {
    // The CSV file's first cell (the subject) keeps its blanks; every other
    // cell loses the ones it begins with.
    size_t at = i;
    if (!(first && format_ == Format::Csv))
      while (at < n && text_[at] == u' ') ++at;
    std::u16string cell;
    bool taken = false;
    if (at < n && text_[at] == u'"') {
      std::u16string value;
      // Kept apart from nextLine_ until the quoted form is accepted. If it is not, the cell is
      // read again as plain text within its line, and the later line feeds are counted when their
      // own records end.
      int breaks = 0;
      size_t k = at + 1;
      bool closed = false;
      while (k < n) {
        if (text_[k] == u'"') {
          if (k + 1 < n && text_[k + 1] == u'"') {
            value += u'"';
            k += 2;
            continue;
          }
          closed = true;
          break;
        }
        if (text_[k] == u'\n') ++breaks;
        value += text_[k++];
      }
      size_t after = k + 1;
      while (closed && after < n && text_[after] == u' ') ++after;
      // With a comma as separator, "a" followed by blanks and a comma gives the cell a, while "a"b
      // keeps its quotes and is taken as it stands. lineEnd is asked first because `after` may be
      // at the end of the text.
      if (closed && (lineEnd(after) || text_[after] == separator)) {
        cell = std::move(value);
        nextLine_ += breaks;
        i = after;
        taken = true;
      }
    }
    if (!taken) {
      // As it stands, up to the separator or the line's end.
      size_t end = at;
      while (!lineEnd(end) && text_[end] != separator) ++end;
      cell = std::u16string(text_.substr(at, end - at));
      if (first && format_ == Format::Csv && cell == u" ") cell.clear();
      i = end;
    }
    first = false;
    // Text after the last separator is no cell; the separators right after
    // a cell are passed over.
    if (i >= n || text_[i] != separator) break;
    cells.push_back(std::move(cell));
    while (i < n && text_[i] == separator) ++i;
  }
  // What is left of the line (text after the last separator) is passed over.
  while (!lineEnd(i)) ++i;
  passLineEnd(i);
  pos_ = i;
  // Also drops cells past the fifteenth, so a longer line is no error.
  cells.resize(kTitleKeys.size());
  return true;
}

long long ReadNumber(std::u16string_view cell) {
  size_t i = 0;
  while (i < cell.size() && (cell[i] == u' ' || cell[i] == u'\t')) ++i;
  bool negative = false;
  if (i < cell.size() && (cell[i] == u'-' || cell[i] == u'+')) negative = cell[i++] == u'-';
  long long value = 0;
  for (; i < cell.size() && cell[i] >= u'0' && cell[i] <= u'9'; ++i) {
    // The value is at most INT_MAX before each step, so ten times it plus a digit fits in long
    // long.
    value = value * 10 + (cell[i] - u'0');
    // Far past any field's range: the rest cannot bring it back.
    if (value > INT_MAX) value = INT_MAX;
  }
  return negative ? -value : value;
}

// For "2024-03-05" the year is "2024"; what follows the separator, "03-05", has five characters,
// so the month is "03" and the day "05": 20240305. strip removes characters by set, not by count,
// so it relies on a separator that is not among the characters just taken.
int ReadDate(std::u16string_view cell) {
  if (cell.empty()) return 0;
  std::u16string rest(cell);
  // Takes from the front every character found in `set`, as long as one is.
  auto strip = [&](std::u16string_view set) {
    size_t i = 0;
    while (i < rest.size() && set.find(rest[i]) != std::u16string_view::npos) ++i;
    rest.erase(0, i);
  };
  auto stripSeparator = [&] {
    if (!rest.empty()) strip(std::u16string(1, rest[0]));
  };
  const std::u16string year = rest.substr(0, 4);
  strip(year);
  stripSeparator();
  const std::u16string month = rest.substr(0, rest.size() > 4 ? 2 : 1);
  strip(month);
  stripSeparator();
  const long long value = ReadNumber(year) * 10000 + ReadNumber(month) * 100 + ReadNumber(rest);
  // A long day text can pass int's range; -1 is no date to IsDate, so the cell is reported instead
  // of wrapping into another number.
  return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : -1;
}

// "9:05" gives hours from "9:" and minutes from "05", so 905. Each part has at most two
// characters, which keeps the result well inside int.
int ReadTime(std::u16string_view cell) {
  if (cell.empty()) return 0;
  const long long hours = ReadNumber(cell.substr(0, 2));
  const long long minutes = ReadNumber(cell.substr(cell.size() > 2 ? cell.size() - 2 : 0));
  return static_cast<int>(hours * 100 + minutes);
}

bool IsDate(int yyyymmdd) {
  const int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
  // The month must be checked before it indexes kDays. 0 is refused as well, so a caller that
  // allows "no date" has to test for it first.
  if (yyyymmdd <= 0 || year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 20240229 is a day, while 19000229 is not: 1900 divides by 100 but not by 400.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsTime(int hhmm) { return hhmm >= 0 && hhmm / 100 <= 23 && hhmm % 100 <= 59; }

// Decoding goes on after a fault, so `e` is filled even when one is returned; the caller must look
// at the result before using the record.
std::optional<CellFault> DecodeCells(Format format, std::vector<std::u16string> cells, _MEC_CALENDAR& e) {
  const bool csv = format == Format::Csv;
  cells.resize(kTitleKeys.size());
  // Where each field stands in the line.
  enum { kSubject, kLocal, kRemark, kStartDate, kStartTime, kEndDate, kEndTime, kAllDay, kRepeat, kAlarm1, kStore = 14 };
  // In CSV the place is the field itself. In the text file the start date (3) is at 0, the store
  // (14) at 11, the subject (0) at 12 and the remark (2) at 14.
  auto place = [&](int field) -> size_t { return csv || field >= kStartDate ? field - (csv ? 0 : kStartDate) : field + 12; };
  auto at = [&](int field) -> const std::u16string& { return cells[place(field)]; };
  CopyText(at(kSubject), e.Subject);
  CopyText(at(kLocal), e.Local);
  CopyText(at(kRemark), e.Description);
  std::optional<CellFault> fault;
  auto date = [&](int field) {
    const int value = ReadDate(at(field));
    // An empty cell is let through before IsDate would refuse its 0, so a missing start date is no
    // fault here; a written "0" is one.
    if (!at(field).empty() && !IsDate(value) && !fault)
      fault = CellFault{CellFault::Kind::NoDate, static_cast<size_t>(field), at(field)};
    return value;
  };
  auto time = [&](int field) {
    const int value = ReadTime(at(field));
    if (!at(field).empty() && !IsTime(value) && !fault)
      fault = CellFault{CellFault::Kind::NoTime, static_cast<size_t>(field), at(field)};
    // A cell such as "-1:00" reads as -100, which would wrap in uint16_t; it is stored as 0.
    return static_cast<uint16_t>(std::clamp(value, 0, 65535));
  };
  // These four calls run in column order, which makes the fault kept the leftmost one.
  e.StartDate = date(kStartDate);
  e.StartTime = time(kStartTime);
  e.EndDate = date(kEndDate);
  e.EndTime = time(kEndTime);
  auto inRange = [&](int field, long long low, long long high, int32_t& out) {
    const long long value = ReadNumber(at(field));
    if (value >= low && value <= high) out = static_cast<int32_t>(value);
  };
  inRange(kAllDay, 0, 1, e.AllDay);
  inRange(kRepeat, 0, 6, e.RepeatType);
  int32_t* alarms[5] = {&e.AlarmType1, &e.AlarmType2, &e.AlarmType3, &e.AlarmType4, &e.AlarmType5};
  e.AlarmNum = 0;
  for (int i = 0; i < 5; ++i) {
    inRange(kAlarm1 + i, 0, 15, *alarms[i]);
    // Counts what the record holds, not what the cell said: an alarm of 16 leaves the caller's 0
    // and is not counted. Alarms 0, 5, 0, 3, 0 give 2.
    if (*alarms[i] != 0) ++e.AlarmNum;
  }
  // A line without a store leaves it to the import; one that names a store
  // the calendar does not have is no entry.
  if (at(kStore).find_first_not_of(u' ') != std::u16string::npos) {
    const long long store = ReadNumber(at(kStore));
    if (store == kLocationPhone || store == kLocationPc) e.Location = static_cast<int32_t>(store);
    else if (!fault) fault = CellFault{CellFault::Kind::NoStore, static_cast<size_t>(kStore), at(kStore)};
  }
  // Makes SaveEntry add the record instead of changing an entry.
  e.nSaveMode = 0;
  return fault;
}

// Only the first record of `line` is decoded. True means no more than that no fault was found, so
// an empty line answers true too.
bool DecodeLine(Format format, std::u16string_view line, _MEC_CALENDAR& entry) {
  std::u16string text(line);
  text += u'\n';
  RecordReader reader(text, format);
  std::vector<std::u16string> cells;
  bool blank = false;
  reader.Next(cells, blank);
  return !DecodeCells(format, std::move(cells), entry);
}

}  // namespace calendar::files
