// One calendar entry as a vCalendar 1.0 file and back.
#include "device/store/cardformats/VcalendarCodec.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/store/cardformats/CardStrings.h"
#include "device/store/cardformats/CardText.h"
#include "device/types/CardFormats.h"
#include "device/store/cardformats/VcardText.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/quotedprintable.h"
#include "platform/core/timezone.h"
#include "platform/core/utf.h"

namespace velmar::cards {
namespace {

constexpr size_t kTextFieldUnits = 1001;  // Subject, Local, Description
constexpr size_t kUtf8TextBytes = 3001;   // 1000 wide characters as UTF-8, terminator included
constexpr size_t kMaxLine = 3071;         // longer lines end the reading
constexpr size_t kMaxDateValue = 100;     // dates, rules and entry kinds are cut to this
// Encoded lines stay within the usual 76 characters, "=" of a soft break included.
constexpr size_t kQuotedLineWidth = 75;
// A property with the lines folded onto it is kept up to this many bytes;
// the rest of it is read past. (A text field holds 1000 characters, at most
// 3000 bytes of UTF-8 and 9000 quoted-printable.)
constexpr size_t kMaxLogicalLine = 64 * 1024;
// The last day the calendar holds: a repeat that ends after it never ends
// for the calendar.
constexpr int32_t kLastCalendarDay = 20381231;

enum class RuleDialect { Phone, Standard };

// ---- dates and times

// date yyyymmdd and time hhmm as a clock reading; false when they are no
// calendar date and clock time (date 0 among them).
bool ToSystemTime(int32_t date, uint16_t time, SYSTEMTIME& out) {
  if (date <= 0 || date > 99991231) return false;
  out = SYSTEMTIME{};
  out.wYear = static_cast<WORD>(date / 10000);
  out.wMonth = static_cast<WORD>(date / 100 % 100);
  out.wDay = static_cast<WORD>(date % 100);
  out.wHour = static_cast<WORD>(time / 100);
  out.wMinute = static_cast<WORD>(time % 100);
  return out.wHour <= 23 && out.wMinute <= 59;
}

// A day of the calendar as yyyymmdd (years 1 to 9999), or 0: no date given.
// Anything else (200610450, 20250231, 20251301) names no day, so neither
// its weekday nor its time in UTC nor its repeat can be known.
bool IsDayOrNone(int32_t date) {
  if (date == 0) return true;
  const int32_t year = date / 10000, month = date / 100 % 100, day = date % 100;
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

void FromSystemTime(const SYSTEMTIME& t, int32_t& date, uint16_t& time) {
  date = t.wYear * 10000 + t.wMonth * 100 + t.wDay;
  time = static_cast<uint16_t>(t.wHour * 100 + t.wMinute);
}

// Conversions by the PC's time zone with its daylight-saving rules. A date
// and time that is no clock reading stays as it is.
void local_time_to_utc(int32_t& date, uint16_t& time) {
  SYSTEMTIME local, utc;
  if (ToSystemTime(date, time, local) && TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc))
    FromSystemTime(utc, date, time);
}

// Minutes since 1 January 1970 of a date yyyymmdd and a time hhmm, counted
// on the calendar alone (no zone); false when they are no clock reading.
bool CivilMinutes(int32_t date, uint16_t time, long long& minutes) {
  SYSTEMTIME t;
  if (!ToSystemTime(date, time, t)) return false;
  long long y = t.wYear - (t.wMonth <= 2 ? 1 : 0);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * ((t.wMonth + 9) % 12) + 2) / 5 + t.wDay - 1;
  long long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  minutes = days * 1440 + t.wHour * 60 + t.wMinute;
  return true;
}

void FromCivilMinutes(long long minutes, int32_t& date, uint16_t& time) {
  long long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
  long long rest = minutes - days * 1440;
  long long z = days + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long day = doy - (153 * mp + 2) / 5 + 1;
  long long month = mp < 10 ? mp + 3 : mp - 9;
  long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  date = static_cast<int32_t>(year * 10000 + month * 100 + day);
  time = static_cast<uint16_t>(rest / 60 * 100 + rest % 60);
}

void utc_to_local_time(int32_t& date, uint16_t& time);

// Whether the clocks skip this local time (the hour lost when daylight saving
// time begins): it does not come back from UTC as itself.
bool IsSkippedLocalTime(int32_t date, uint16_t time) {
  int32_t d = date;
  uint16_t t = time;
  local_time_to_utc(d, t);
  utc_to_local_time(d, t);
  return d != date || t != time;
}

// An appointment's start and end in UTC. A start or end in the hour the
// clocks skip is taken with the offset before the change, which alone could
// put the end before the start (02:30-03:00 on the day the clocks go
// forward): then the end is the start plus the entry's own length.
void AppointmentToUtc(int32_t& startDate, uint16_t& startTime, int32_t& endDate, uint16_t& endTime) {
  long long start = 0, end = 0;
  bool lengthKnown = CivilMinutes(startDate, startTime, start) && CivilMinutes(endDate, endTime, end) && end >= start;
  bool skipped = lengthKnown && (IsSkippedLocalTime(startDate, startTime) || IsSkippedLocalTime(endDate, endTime));
  local_time_to_utc(startDate, startTime);
  local_time_to_utc(endDate, endTime);
  long long startUtc = 0;
  if (skipped && CivilMinutes(startDate, startTime, startUtc)) FromCivilMinutes(startUtc + (end - start), endDate, endTime);
}

void utc_to_local_time(int32_t& date, uint16_t& time) {
  SYSTEMTIME utc, local;
  if (ToSystemTime(date, time, utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    FromSystemTime(local, date, time);
}

// The C runtime's text-to-integer rule (leading blanks, sign, digits), held
// within the 32-bit range instead of overflowing.
int32_t LeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(value);
}

// "yyyymmddThhmmss" with an optional "Z" (UTC, turned into local time).
// False when the date, as read, names no day of the calendar (a date before
// the year 1 in local time among them).
bool parse_vcal_date_time(std::string_view value, int32_t& date, uint16_t& time) {
  size_t t = value.find('T');
  if (t == std::string_view::npos) {
    date = 0;
    time = 0;
    return true;
  }
  date = LeadingInt(value.substr(0, t));
  std::string_view clock = value.substr(t + 1);
  size_t z = clock.find('Z');
  // hhmm of hhmmss: the seconds are dropped.
  size_t end = z == std::string_view::npos ? clock.size() : z;
  time = static_cast<uint16_t>(LeadingInt(clock.substr(0, end >= 2 ? end - 2 : 0)));
  if (z != std::string_view::npos && date != 0) utc_to_local_time(date, time);
  return IsDayOrNone(date);
}

// ---- writing

std::string FieldUtf8(const WCHAR* field) {
  size_t units = 0;
  while (units < kTextFieldUnits && field[units]) ++units;
  char buffer[kUtf8TextBytes];
  size_t n = Utf16ToUtf8Bounded(std::u16string_view(field, units), buffer, sizeof buffer);
  return std::string(buffer, n);
}

// A line break would end the property early, and a following line such as
// "DTSTART:..." would read back as a property of its own.
bool NeedsQuotedPrintable(std::string_view value) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

void AppendQuotedPrintable(std::string& out, std::string_view value, size_t lineLength) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < value.size(); ++i) {
    auto c = static_cast<unsigned char>(value[i]);
    bool escape = c == '=' || c < 0x20 || c >= 0x7F;
    size_t width = escape ? 3 : 1;
    if (lineLength + width > kQuotedLineWidth) {
      out += "=\r\n";
      lineLength = 0;
    }
    // A blank that ends the value may be trimmed by a reader, and one that
    // starts a continuation line reads as line folding to others.
    if (c == ' ' && (lineLength == 0 || i + 1 == value.size())) escape = true;
    if (escape) {
      out += '=';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      lineLength += 3;
    } else {
      out += static_cast<char>(c);
      lineLength += 1;
    }
  }
}

void AppendText(std::string& out, std::string_view name, const WCHAR* field) {
  if (!field[0]) return;
  std::string value = FieldUtf8(field);
  size_t lineStart = out.size();
  out += name;
  if (NeedsQuotedPrintable(value)) {
    out += ";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:";
    AppendQuotedPrintable(out, value, out.size() - lineStart);
  } else {
    out += ";CHARSET=UTF-8:";
    out += value;
  }
  out += "\r\n";
}

// An appointment's date and time are given in UTC already.
void AppendDateTime(std::string& out, std::string_view name, int32_t date, uint16_t time, bool appointment) {
  char text[64];
  if (appointment) {
    std::snprintf(text, sizeof text, "%08dT%04d00Z", date, time);
  } else {
    std::snprintf(text, sizeof text, "%08dT000000", date);
  }
  out += name;
  out += ':';
  out += text;
  out += "\r\n";
}

// 0 Sunday .. 6 Saturday of a date yyyymmdd; -1 for no date.
int WeekdayOf(int32_t date) {
  SYSTEMTIME t;
  long long minutes = 0;
  if (!ToSystemTime(date, 0, t) || !CivilMinutes(date, 0, minutes)) return -1;
  const long long days = minutes / 1440;  // 1 January 1970 was a Thursday
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

constexpr const char* kWeekdayNames[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The repeat rule of an entry. The phone takes its own dialect (a bare word
// that never ends: "D2" every working day, "MD2" monthly on the n-th
// weekday); every other reader takes vCalendar 1.0's rules, in which "D2"
// is every second day and a rule without "#0" ends after two times.
std::string RepeatRule(const _MEC_CALENDAR& entry, RuleDialect dialect) {
  if (dialect == RuleDialect::Phone) {
    switch (entry.RepeatType) {
      case 1: return "D1";
      case 2: return "D2";
      case 3: return "W1";
      case 4: return "MD2";
      case 5: return "MD1";
      case 6: return "YM1";
      default: return {};
    }
  }
  switch (entry.RepeatType) {
    case 1: return "D1 #0";
    case 2: return "W1 MO TU WE TH FR #0";
    // Without a list the start's own weekday, day and month: the start is
    // written in UTC, which may lie on another day than the entry's.
    case 3: return "W1 #0";
    case 4: {
      const int weekday = WeekdayOf(entry.StartDate);
      if (weekday < 0) return "MP1 #0";
      return "MP1 " + std::to_string((entry.StartDate % 100 - 1) / 7 + 1) + "+ " + kWeekdayNames[weekday] + " #0";
    }
    case 5: return "MD1 #0";
    case 6: return "YM1 #0";
    default: return {};
  }
}

// The reader's names of the entry kinds; anything but an event or an
// anniversary is read as an appointment.
const char* EntryKindName(int32_t kind) {
  switch (kind) {
    case 1: return "EVENT";
    case 2: return "ANNIVERSARY";
    default: return "APPOINTMENT";
  }
}

// `readsBack` (when given): whether the reader takes the text written back
// as this entry. It does not for dates that name no day, or a repeat
// without a start: no weekday, day or month to repeat on.
std::string EncodeEntry(const _MEC_CALENDAR& entry, RuleDialect dialect, bool* readsBack = nullptr) {
  std::string out;
  auto line = [&out](std::string_view text) {
    out += text;
    out += "\r\n";
  };
  line("BEGIN:VCALENDAR");
  line("VERSION:1.0");
  line("BEGIN:VEVENT");
  line("UID:" + std::to_string(entry.CalendarIndex));
  bool appointment = entry.nEntryKind == 0;
  int32_t startDate = entry.StartDate, endDate = entry.EndDate;
  uint16_t startTime = entry.StartTime, endTime = entry.EndTime;
  if (appointment) AppointmentToUtc(startDate, startTime, endDate, endTime);
  const std::string rule = RepeatRule(entry, dialect);
  if (readsBack) *readsBack = IsDayOrNone(startDate) && IsDayOrNone(endDate) && (rule.empty() || startDate != 0);
  AppendDateTime(out, "DTSTART", startDate, startTime, appointment);
  AppendDateTime(out, "DTEND", endDate, endTime, appointment);
  line("CLASS:PRIVATE");
  AppendText(out, "LOCATION", entry.Local);
  AppendText(out, "DESCRIPTION", entry.Description);
  AppendText(out, "SUMMARY", entry.Subject);
  if (!rule.empty()) line("RRULE:" + rule);
  // Without it an event or an anniversary comes back as an appointment.
  line(std::string("X-EPOCAGENDAENTRYTYPE:") + EntryKindName(entry.nEntryKind));
  line("PRIORITY:0");
  line("STATUS:NEEDS ACTION");
  line("END:VEVENT");
  line("END:VCALENDAR");
  return out;
}

std::string NativePath(LPCWSTR path) { return NormalizePath(Utf16ToUtf8(std::u16string_view(path, WLen(path)))); }

// ---- reading

// Lines without their CR LF or LF, from a file or a text in memory. The end
// of the input or a line longer than kMaxLine ends the reading for good.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file) {}
  explicit LineReader(std::string_view text) : text_(text) {}

  bool Next(std::string& line) {
    if (ended_) return false;
    line.clear();
    int c;
    bool any = false;
    while ((c = Get()) != EOF) {
      any = true;
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
      if (line.size() > kMaxLine + 1) return End();  // room for the CR of a CR LF
    }
    if (!any) return End();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) return End();
    // A zero byte ends the text of a line.
    line.resize(std::strlen(line.c_str()));
    return true;
  }

 private:
  int Get() {
    if (file_) return std::getc(file_);
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : EOF;
  }
  bool End() {
    ended_ = true;
    return false;
  }
  std::FILE* file_ = nullptr;
  std::string_view text_;
  size_t pos_ = 0;
  bool ended_ = false;
};

struct Parameters {
  bool quotedPrintable = false;
  bool utf8 = false;
  bool base64 = false;
  bool epocSound = false;
};

void Record(const std::string& parameter, Parameters& p) {
  if (parameter == "CHARSET=UTF-8") p.utf8 = true;
  else if (parameter == "ENCODING=QUOTED-PRINTABLE") p.quotedPrintable = true;
  else if (parameter == "ENCODING=BASE64") p.base64 = true;  // recognised, taken as it stands
  else if (parameter == "TYPE=X-EPOCSOUND") p.epocSound = true;
}

void SetText(WCHAR* field, std::string_view utf8) {
  std::memset(field, 0, kTextFieldUnits * sizeof(WCHAR));
  Utf8ToUtf16Bounded(utf8, field, kTextFieldUnits);
}

// The words of a rule, split at blanks.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = text.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(CardUpperCopy(text.substr(start, end - start)));
    pos = end;
  }
  return words;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

int WeekdayNumber(std::string_view word) {
  for (int i = 0; i < 7; ++i)
    if (word == kWeekdayNames[i]) return i;
  return -1;
}

// The repeat kind a vCalendar 1.0 rule means for an entry starting on
// `startDate` (local), or -1 when no kind means it: a rule that ends (a
// count, or an end date the calendar reaches), an interval other than 1,
// days other than the start's, or a rule it does not know.
int32_t RepeatOfRule(std::string_view rule, int32_t startDate) {
  std::vector<std::string> words = Words(rule);
  // Every rule repeats on the start's weekday, day or month: without a day
  // to start on, no rule means a repeat, the phone's one word neither.
  const int weekday = WeekdayOf(startDate);
  if (words.empty() || weekday < 0) return -1;
  // The phone's dialect and the suite's older files: one word that never
  // ends ("D2" every working day, "MD2" monthly on the weekday).
  if (words.size() == 1) {
    static const std::pair<const char*, int32_t> kDialect[] = {{"D1", 1}, {"D2", 2},  {"W1", 3},
                                                               {"MD1", 5}, {"MD2", 4}, {"YM1", 6}};
    for (const auto& [word, kind] : kDialect)
      if (words[0] == word) return kind;
  }
  const std::string& head = words[0];
  const size_t digits = head.find_first_of("0123456789");
  if (digits == std::string::npos || !AllDigits(std::string_view(head).substr(digits))) return -1;
  const std::string frequency = head.substr(0, digits);
  // An interval other than 1: every second week, every third month ...
  if (LeadingInt(std::string_view(head).substr(digits)) != 1) return -1;
  std::vector<std::string> modifiers(words.begin() + 1, words.end());
  // The end: "#0" never; "#n" after n times; a date. Without one the rule
  // never ends, as the phone and the suite's older files meant it.
  if (!modifiers.empty()) {
    const std::string& last = modifiers.back();
    if (last[0] == '#') {
      if (!AllDigits(std::string_view(last).substr(1)) || LeadingInt(std::string_view(last).substr(1)) != 0) return -1;
      modifiers.pop_back();
    } else if (last.size() >= 8 && AllDigits(std::string_view(last).substr(0, 8))) {
      if (LeadingInt(std::string_view(last).substr(0, 8)) <= kLastCalendarDay) return -1;
      modifiers.pop_back();
    }
  }
  const int day = startDate % 100, month = startDate / 100 % 100;
  if (frequency == "D") return modifiers.empty() ? 1 : -1;
  if (frequency == "W") {
    if (modifiers.empty()) return 3;
    int mask = 0;
    for (const std::string& m : modifiers) {
      const int n = WeekdayNumber(m);
      if (n < 0) return -1;
      mask |= 1 << n;
    }
    if (mask == 0x3E) return 2;  // Monday to Friday
    return mask == 1 << weekday ? 3 : -1;
  }
  if (frequency == "MP") {
    if (modifiers.empty()) return 4;
    const std::string week = std::to_string((day - 1) / 7 + 1) + "+";
    return modifiers.size() == 2 && modifiers[0] == week && WeekdayNumber(modifiers[1]) == weekday ? 4 : -1;
  }
  if (frequency == "MD") {
    if (modifiers.empty()) return 5;
    return modifiers.size() == 1 && AllDigits(modifiers[0]) && LeadingInt(modifiers[0]) == day ? 5 : -1;
  }
  if (frequency == "YM") {
    if (modifiers.empty()) return 6;
    return modifiers.size() == 1 && AllDigits(modifiers[0]) && LeadingInt(modifiers[0]) == month ? 6 : -1;
  }
  if (frequency == "YD") {
    if (modifiers.empty()) return 6;
    long long first = 0, start = 0;
    if (!AllDigits(modifiers[0]) || modifiers.size() != 1 || !CivilMinutes(startDate / 10000 * 10000 + 101, 0, first) ||
        !CivilMinutes(startDate, 0, start))
      return -1;
    return LeadingInt(modifiers[0]) == (start - first) / 1440 + 1 ? 6 : -1;
  }
  return -1;
}

int32_t EntryKindOf(std::string_view kind) {
  if (kind == "EVENT") return 1;
  if (kind == "ANNIVERSARY") return 2;
  return 0;  // "APPOINTMENT" and anything unknown
}

// What the lines read so far say of the entry's dates; the last line of a
// property counts.
struct DatesRead {
  bool startIsDay = true, endIsDay = true;
};

void Apply(const std::string& name, const std::string& value, _MEC_CALENDAR& entry, std::string& rule, DatesRead& dates) {
  std::string_view shortValue = std::string_view(value).substr(0, kMaxDateValue);
  if (name == "DTSTART") dates.startIsDay = parse_vcal_date_time(shortValue, entry.StartDate, entry.StartTime);
  else if (name == "DTEND") dates.endIsDay = parse_vcal_date_time(shortValue, entry.EndDate, entry.EndTime);
  else if (name == "LOCATION") SetText(entry.Local, value);
  else if (name == "DESCRIPTION") SetText(entry.Description, value);
  else if (name == "SUMMARY") SetText(entry.Subject, value);
  else if (name == "RRULE") rule = shortValue;  // read once the start is known
  else if (name == "X-EPOCAGENDAENTRYTYPE") entry.nEntryKind = EntryKindOf(shortValue);
  // DTSTAMP, AALARM, STATUS, PRIORITY and every other name change nothing.
}

// One property line; false when the line carries no property.
bool SplitProperty(const std::string& line, std::string& name, Parameters& parameters, std::string& value) {
  if (line.find(':') == std::string::npos) return false;
  size_t nameEnd = line.find_first_of(":;");
  name = CardUpperCopy(std::string_view(line).substr(0, nameEnd));
  size_t valueStart = nameEnd + 1;
  if (line[nameEnd] == ';') {
    size_t pos = nameEnd + 1;
    for (;;) {
      size_t end = line.find_first_of(";:", pos);
      if (end == std::string::npos) return false;
      Record(CardUpperCopy(std::string_view(line).substr(pos, end - pos)), parameters);
      pos = end + 1;
      if (line[end] == ':') break;
    }
    valueStart = pos;
  }
  value = line.substr(valueStart);
  return !value.empty();
}

// Logical lines: a line that starts with a blank continues the one before
// (folding), the blank dropped.
class Unfolder {
 public:
  explicit Unfolder(LineReader& lines) : lines_(lines) {}

  bool Next(std::string& line) {
    if (!Physical(line)) return false;
    std::string more;
    // After a quoted-printable soft break the next line is the value's, as
    // it stands (a blank at its start is text).
    while (!SoftBreak(line) && Physical(more)) {
      if (more.empty() || (more[0] != ' ' && more[0] != '\t')) {
        held_ = std::move(more);
        holding_ = true;
        break;
      }
      if (line.size() < kMaxLogicalLine) line.append(more, 1, kMaxLogicalLine - line.size());
    }
    return true;
  }

 private:
  static bool SoftBreak(const std::string& line) {
    if (line.empty() || line.back() != '=') return false;
    return CardUpperCopy(std::string_view(line).substr(0, line.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos;
  }

  bool Physical(std::string& line) {
    if (holding_) {
      holding_ = false;
      line = std::move(held_);
      return true;
    }
    return lines_.Next(line);
  }

  LineReader& lines_;
  std::string held_;
  bool holding_ = false;
};

int32_t DecodeEntry(LineReader& physical, std::FILE* file, _MEC_CALENDAR& entry) {
  std::string line;
  // A file that ends before its first two lines holds no entry; one that
  // cannot be read at all (a folder) is refused.
  if (!physical.Next(line)) return file && std::ferror(file) ? -1 : 0;
  if (line != "BEGIN:VCALENDAR") return -1;
  if (!physical.Next(line)) return 0;
  if (line != "VERSION:1.0") return -1;
  Unfolder lines(physical);
  std::string rule;
  DatesRead dates;
  while (lines.Next(line)) {
    if (line == "END:VCALENDAR") break;
    if (line == "BEGIN:VEVENT" || line == "END:VEVENT") continue;
    std::string name, value;
    Parameters parameters;
    if (!SplitProperty(line, name, parameters, value)) continue;
    if (parameters.quotedPrintable) {
      std::string next;
      while (!value.empty() && value.back() == '=') {
        value.pop_back();  // soft line break: the value goes on in the next line
        if (!lines.Next(next)) break;
        if (value.size() < kMaxLogicalLine) value.append(next, 0, kMaxLogicalLine - value.size());
      }
      value = velmar::QuotedPrintableDecode(value);
    }
    Apply(name, value, entry, rule, dates);
  }
  // A date that names no day, or a repeat with no day to start on, is a
  // damaged entry, not one to store with a made-up day: nothing of it is
  // taken. (An entry without a start and without a repeat, a task, is read.)
  if (!dates.startIsDay || !dates.endIsDay || (!rule.empty() && entry.StartDate == 0)) {
    std::memset(&entry, 0, sizeof entry);
    return CARDFORMATS_CALENDAR_NO_DAY;
  }
  if (rule.empty()) return 0;
  const int32_t repeat = RepeatOfRule(rule, entry.StartDate);
  if (repeat < 0) return CARDFORMATS_CALENDAR_REPEAT_NOT_HELD;
  entry.RepeatType = repeat;
  return 0;
}

}  // namespace
}  // namespace velmar::cards

VELMAR_EXPORT int32_t EncodeCalendarTovCalendarFile(const _MEC_CALENDAR* entry, LPCWSTR path) {
  if (!entry || !path) return -1;
  bool readsBack = false;
  std::string text = velmar::cards::EncodeEntry(*entry, velmar::cards::RuleDialect::Standard, &readsBack);
  // A file the reader refuses is no backup of the entry: none is written.
  if (!readsBack) return -1;
  // A cut file would restore as a different entry: a failed write leaves none.
  return velmar::cards::WriteWholeFile(velmar::cards::NativePath(path).c_str(), text) ? 0 : -1;
}

VELMAR_EXPORT int32_t DecodeCalendarFromvCalendarFile(LPCWSTR path, _MEC_CALENDAR* entry) {
  if (!path || !entry) return -1;
  // Only a regular file: a FIFO or a device would never end.
  std::FILE* file = velmar::OpenRegularFileForRead(velmar::cards::NativePath(path));
  std::memset(entry, 0, sizeof *entry);
  if (!file) return -1;
  velmar::cards::LineReader lines(file);
  int32_t result = velmar::cards::DecodeEntry(lines, file, *entry);
  std::fclose(file);
  return result;
}

__attribute__((visibility("default"))) std::string EncodeCalendarTovCalendarText(const _MEC_CALENDAR& entry) {
  return velmar::cards::EncodeEntry(entry, velmar::cards::RuleDialect::Phone);
}

__attribute__((visibility("default"))) int32_t DecodeCalendarFromvCalendarText(std::string_view text,
                                                                              _MEC_CALENDAR* entry) {
  if (!entry) return -1;
  std::memset(entry, 0, sizeof *entry);
  velmar::cards::LineReader lines(text);
  return velmar::cards::DecodeEntry(lines, nullptr, *entry);
}
