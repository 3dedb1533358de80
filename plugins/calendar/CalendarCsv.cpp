#include "plugins/calendar/CalendarCsv.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/core/utf.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarModel.h"

namespace calendar::files {

namespace {

constexpr size_t kTextLimit = 1000;

std::u16string Number(long long value) { return velmar::WFromAscii(std::to_string(value)); }

// Right-aligned in `width`; a longer text stands as it is.
void AppendPadded(std::u16string& line, std::u16string_view text, size_t width) {
  if (text.size() < width) line.append(width - text.size(), u' ');
  line.append(text);
  line.push_back(u',');
}

std::u16string_view TrimLeadingBlanks(std::u16string_view cell) {
  cell.remove_prefix(std::min(cell.find_first_not_of(u' '), cell.size()));
  return cell;
}

// The record's text up to its terminator, never past its 1000 characters.
std::u16string_view RecordText(const char16_t* text) {
  size_t n = 0;
  while (n < kTextLimit && text[n]) ++n;
  return {text, n};
}

void CopyText(std::u16string_view cell, WCHAR* out) {
  const size_t n = velmar::Utf16CutPoint(cell, kTextLimit);
  std::copy_n(cell.data(), n, out);
  out[n] = 0;
}

bool TimesLeftOut(const _MEC_CALENDAR& e) { return e.EndDate == 0 || e.AllDay != 0; }

}  // namespace

std::u16string CellText(const char16_t* text) {
  std::u16string out(RecordText(text));
  for (char16_t& c : out) {
    if (c == u',') c = u'.';
    else if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
  }
  return out;
}

std::u16string DateCell(int yyyymmdd) {
  if (yyyymmdd == 0) return {};
  const std::u16string digits = Number(yyyymmdd);
  WCHAR out[16] = {};
  FormatDateText(digits.c_str(), out);
  return out;
}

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
    auto cell = [&](std::u16string_view text) {
      line += text;
      line += u"\t ";
    };
    cell(CellText(e.Subject));
    cell(CellText(e.Local));
    cell(CellText(e.Description));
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
  for (const WCHAR* text : {e.Subject, e.Local, e.Description}) {
    line += u' ';
    line += CellText(text);
    line += u',';
  }
  line += u"\r\n";
  return line;
}

std::string FileBytes(std::u16string_view text) {
  std::string bytes("\xFF\xFE", 2);
  bytes.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::vector<std::u16string> Lines(std::string_view bytes) {
  size_t i = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                     static_cast<unsigned char>(bytes[1]) == 0xFE
                 ? 2
                 : 0;
  std::vector<std::u16string> lines;
  std::u16string line;
  bool open = false;
  for (; i + 1 < bytes.size(); i += 2) {
    const auto c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (c == u'\n') {
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
      open = false;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  if (open) {
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::u16string> SplitCells(std::u16string_view line, char16_t separator, size_t count) {
  std::vector<std::u16string> cells;
  cells.reserve(count);
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = line.find(separator, pos);
    if (at == std::u16string_view::npos) break;
    cells.emplace_back(line.substr(pos, at - pos));
    pos = at;
    while (pos < line.size() && line[pos] == separator) ++pos;
  }
  // Cells the line lacks are empty: nothing of another cell fills them.
  cells.resize(count);
  return cells;
}

long long ReadNumber(std::u16string_view cell) {
  size_t i = 0;
  while (i < cell.size() && (cell[i] == u' ' || cell[i] == u'\t')) ++i;
  bool negative = false;
  if (i < cell.size() && (cell[i] == u'-' || cell[i] == u'+')) negative = cell[i++] == u'-';
  long long value = 0;
  for (; i < cell.size() && cell[i] >= u'0' && cell[i] <= u'9'; ++i) {
    value = value * 10 + (cell[i] - u'0');
    // Far past any field's range: the rest cannot bring it back.
    if (value > INT_MAX) value = INT_MAX;
  }
  return negative ? -value : value;
}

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
  return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : -1;
}

int ReadTime(std::u16string_view cell) {
  if (cell.empty()) return 0;
  const long long hours = ReadNumber(cell.substr(0, 2));
  const long long minutes = ReadNumber(cell.substr(cell.size() > 2 ? cell.size() - 2 : 0));
  return static_cast<int>(hours * 100 + minutes);
}

bool IsDate(int yyyymmdd) {
  const int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
  if (yyyymmdd <= 0 || year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsTime(int hhmm) { return hhmm >= 0 && hhmm / 100 <= 23 && hhmm % 100 <= 59; }

bool DecodeLine(Format format, std::u16string_view line, _MEC_CALENDAR& e) {
  const bool csv = format == Format::Csv;
  std::vector<std::u16string> cells = SplitCells(line, csv ? u'\t' : u',', 15);
  for (size_t i = 1; i < cells.size(); ++i) cells[i] = std::u16string(TrimLeadingBlanks(cells[i]));
  // The first cell keeps its blanks: a subject may begin with some. Only
  // the blank that stands for an empty cell goes (CSV), and a right-aligned
  // date's padding (text).
  if (csv && cells[0] == u" ") cells[0].clear();
  if (!csv && cells[0].starts_with(u"  ")) cells[0] = std::u16string(TrimLeadingBlanks(cells[0]));
  // Where each field stands in the line.
  enum { kSubject, kLocal, kRemark, kStartDate, kStartTime, kEndDate, kEndTime, kAllDay, kRepeat, kAlarm1, kStore = 14 };
  auto at = [&](int field) -> const std::u16string& {
    if (csv) return cells[field];
    return cells[field >= kStartDate ? field - kStartDate : field + 12];
  };
  CopyText(at(kSubject), e.Subject);
  CopyText(at(kLocal), e.Local);
  CopyText(at(kRemark), e.Description);
  bool real = true;
  auto date = [&](int field) {
    const int value = ReadDate(at(field));
    if (!at(field).empty() && !IsDate(value)) real = false;
    return value;
  };
  auto time = [&](int field) {
    const int value = ReadTime(at(field));
    if (!at(field).empty() && !IsTime(value)) real = false;
    return static_cast<uint16_t>(std::clamp(value, 0, 65535));
  };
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
    if (*alarms[i] != 0) ++e.AlarmNum;
  }
  inRange(kStore, kLocationPhone, kLocationPc, e.Location);
  e.nSaveMode = 0;
  return real && (e.Location == kLocationPhone || e.Location == kLocationPc);
}

}  // namespace calendar::files
