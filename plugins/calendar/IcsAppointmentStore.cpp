#include "plugins/calendar/IcsAppointmentStore.h"

#include <libical/ical.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/core/filewrite.h"
#include "platform/core/utf.h"
#include "ui/toolkit/OffThread.h"

namespace calendar {

namespace {

std::u16string Wide(const char* text) { return text ? velmar::Utf8ToUtf16(text) : std::u16string(); }

[[noreturn]] void Fail(const std::string& what) { throw AppointmentError(velmar::Utf8ToUtf16(what)); }

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\"" + (errno ? std::string(": ") + std::strerror(errno) : std::string("."));
}

// A time of the file as the PC's local time: UTC and zoned times are turned
// into it, floating times and dates are taken as written.
AppointmentTime LocalTime(icaltimetype t) {
  AppointmentTime out;
  if (icaltime_is_null_time(t)) return out;
  if (!t.is_date && t.zone) {
    const time_t seconds = icaltime_as_timet_with_zone(t, t.zone);
    std::tm local{};
    if (localtime_r(&seconds, &local)) {
      return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    }
  }
  out = {t.year, t.month, t.day, 0, 0, 0};
  if (!t.is_date) {
    out.hour = t.hour;
    out.minute = t.minute;
    out.second = t.second;
  }
  return out;
}

icaltimetype FloatingTime(const AppointmentTime& t) {
  icaltimetype out = icaltime_null_time();
  out.year = t.year;
  out.month = t.month;
  out.day = t.day;
  out.hour = t.hour;
  out.minute = t.minute;
  out.second = t.second;
  return out;
}

icaltimetype Date(const AppointmentTime& t) {
  icaltimetype out = icaltime_null_date();
  out.year = t.year;
  out.month = t.month;
  out.day = t.day;
  return out;
}

time_t Seconds(const AppointmentTime& t) {
  std::tm local{};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  local.tm_sec = t.second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// 1 Sunday .. 7 Saturday, as libical counts them.
int WeekdayOf(const AppointmentTime& t) { return icaltime_day_of_week(Date(t)); }

short EncodeDay(int weekday, int position) {
  const int code = weekday + 8 * std::abs(position);
  return static_cast<short>(position < 0 ? -code : code);
}

int DayMask(const icalrecurrencetype& rule) {
  int mask = 0;
  for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    const int weekday = icalrecurrencetype_day_day_of_week(rule.by_day[i]);
    if (weekday >= 1 && weekday <= 7) mask |= 1 << (weekday - 1);
  }
  return mask;
}

bool HasDays(const icalrecurrencetype& rule) { return rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX; }

bool Any(const short* values, int size) { return size > 0 && values[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// Whether `values` holds exactly `one`.
bool Only(const short* values, int size, int one) {
  return size > 1 && values[0] == one && values[1] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The repeat of an RRULE in a desktop calendar's numbers; rules of hours,
// minutes or seconds get a type of their own that no table accepts. A rule
// that ends (COUNT, UNTIL) has no end date to hold; one that names months,
// days of the month or of the year, weeks or positions other than the
// start's says more than the numbers do.
RecurrencePattern PatternOf(const icalrecurrencetype& rule, const AppointmentTime& start) {
  RecurrencePattern p;
  p.interval = rule.interval > 0 ? rule.interval : 1;
  p.noEndDate = rule.count == 0 && icaltime_is_null_time(rule.until);
  if (char* text = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&rule))) {
    p.text = Wide(text);
    icalmemory_free_buffer(text);
  }
  const bool yearly = rule.freq == ICAL_YEARLY_RECURRENCE;
  const bool monthly = rule.freq == ICAL_MONTHLY_RECURRENCE;
  p.more = Any(rule.by_second, ICAL_BY_SECOND_SIZE) || Any(rule.by_minute, ICAL_BY_MINUTE_SIZE) ||
           Any(rule.by_hour, ICAL_BY_HOUR_SIZE) || Any(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) ||
           Any(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) || Any(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
  if (Any(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) &&
      !((monthly || yearly) && !HasDays(rule) && Only(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE, start.day)))
    p.more = true;
  if (Any(rule.by_month, ICAL_BY_MONTH_SIZE) && !(yearly && Only(rule.by_month, ICAL_BY_MONTH_SIZE, start.month)))
    p.more = true;
  // Days with a place in the month ("2TU") belong to monthly rules only, and
  // there only the start's own weekday in the start's own week.
  for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    const int position = icalrecurrencetype_day_position(rule.by_day[i]);
    if (position == 0) continue;
    if (!monthly || i > 0 || rule.by_day[1] != ICAL_RECURRENCE_ARRAY_MAX || position != (start.day - 1) / 7 + 1 ||
        icalrecurrencetype_day_day_of_week(rule.by_day[i]) != WeekdayOf(start))
      p.more = true;
  }
  switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
      p.type = kRecursDaily;
      // Days named in a daily rule: on those days only (working days).
      p.dayOfWeekMask = DayMask(rule);
      break;
    case ICAL_WEEKLY_RECURRENCE:
      p.type = kRecursWeekly;
      p.dayOfWeekMask = HasDays(rule) ? DayMask(rule) : 1 << (WeekdayOf(start) - 1);
      break;
    case ICAL_MONTHLY_RECURRENCE:
      p.type = HasDays(rule) ? kRecursMonthNth : kRecursMonthly;
      p.dayOfWeekMask = DayMask(rule);
      break;
    case ICAL_YEARLY_RECURRENCE:
      p.type = HasDays(rule) ? kRecursYearNth : kRecursYearly;
      p.dayOfWeekMask = DayMask(rule);
      break;
    default: p.type = -1; break;
  }
  return p;
}

icalrecurrencetype RuleOf(const RecurrencePattern& p, const AppointmentTime& start) {
  icalrecurrencetype rule;
  icalrecurrencetype_clear(&rule);
  rule.interval = static_cast<short>(p.interval > 0 ? p.interval : 1);
  const int week = (start.day - 1) / 7 + 1;
  int n = 0;
  auto days = [&](int position) {
    const int mask = p.dayOfWeekMask ? p.dayOfWeekMask : 1 << (WeekdayOf(start) - 1);
    for (int weekday = 1; weekday <= 7; ++weekday)
      if (mask & (1 << (weekday - 1))) rule.by_day[n++] = EncodeDay(weekday, position);
  };
  switch (p.type) {
    case kRecursDaily: rule.freq = ICAL_DAILY_RECURRENCE; break;
    case kRecursWeekly:
      rule.freq = ICAL_WEEKLY_RECURRENCE;
      if (p.dayOfWeekMask) days(0);
      break;
    case kRecursMonthly: rule.freq = ICAL_MONTHLY_RECURRENCE; break;
    case kRecursMonthNth:
      rule.freq = ICAL_MONTHLY_RECURRENCE;
      days(week);
      break;
    case kRecursYearly: rule.freq = ICAL_YEARLY_RECURRENCE; break;
    case kRecursYearNth:
      rule.freq = ICAL_YEARLY_RECURRENCE;
      rule.by_month[0] = static_cast<short>(start.month);
      days(week);
      break;
    default: Fail("This repeat cannot be written to an iCalendar file.");
  }
  return rule;
}

std::string NewUid() {
  static std::mt19937_64 random{std::random_device{}()};
  std::ostringstream uid;
  uid << std::hex << random() << random() << "@velmar";
  return uid.str();
}

// One appointment: read from an event of the file, or made by Add and
// written by Save.
class IcsAppointment : public Appointment {
 public:
  explicit IcsAppointment(IcsAppointmentStore* store) : store_(store) {}
  IcsAppointment(IcsAppointmentStore* store, icalcomponent* event) : store_(store) { Read(event); }

  std::u16string Subject() override { return subject_; }
  void SetSubject(const std::u16string& text) override { subject_ = text; }
  std::u16string Location() override { return location_; }
  void SetLocation(const std::u16string& text) override { location_ = text; }
  std::u16string Body() override { return body_; }
  void SetBody(const std::u16string& text) override { body_ = text; }
  AppointmentTime Start() override { return start_; }
  void SetStart(const AppointmentTime& time) override { start_ = time; }
  AppointmentTime End() override { return end_; }
  void SetEnd(const AppointmentTime& time) override { end_ = time; }
  bool AllDayEvent() override { return allDay_; }
  void SetAllDayEvent(bool allDay) override { allDay_ = allDay; }
  bool ReminderSet() override { return reminderSet_; }
  void SetReminderSet(bool set) override { reminderSet_ = set; }
  int ReminderMinutesBeforeStart() override { return reminderMinutes_; }
  void SetReminderMinutesBeforeStart(int minutes) override { reminderMinutes_ = minutes; }
  int RecurrenceState() override { return recurring_ ? 1 : 0; }
  RecurrencePattern GetRecurrencePattern() override { return pattern_; }
  void SetRecurrencePattern(const RecurrencePattern& pattern) override {
    pattern_ = pattern;
    recurring_ = true;
  }
  void Save() override;

 private:
  void Read(icalcomponent* event);

  IcsAppointmentStore* store_;
  std::u16string subject_, location_, body_;
  AppointmentTime start_, end_;
  bool allDay_ = false, reminderSet_ = false, recurring_ = false;
  int reminderMinutes_ = 15;
  RecurrencePattern pattern_;
};

void IcsAppointment::Read(icalcomponent* event) {
  subject_ = Wide(icalcomponent_get_summary(event));
  location_ = Wide(icalcomponent_get_location(event));
  body_ = Wide(icalcomponent_get_description(event));
  const icaltimetype dtstart = icalcomponent_get_dtstart(event);
  allDay_ = dtstart.is_date != 0;
  start_ = LocalTime(dtstart);
  // Without DTEND or DURATION the event ends where it starts (a date: that
  // day); an all-day event's end date is the day after its last.
  icaltimetype dtend = icalcomponent_get_dtend(event);
  if (icaltime_is_null_time(dtend)) dtend = dtstart;
  if (allDay_ && dtend.is_date && icaltime_compare_date_only(dtend, dtstart) > 0) icaltime_adjust(&dtend, -1, 0, 0, 0);
  end_ = LocalTime(dtend);

  if (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT)) {
    if (icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY)) {
      const icaltriggertype t = icalproperty_get_trigger(trigger);
      long long before = 0;
      if (!icaltime_is_null_time(t.time)) {
        before = static_cast<long long>(Seconds(start_)) - static_cast<long long>(Seconds(LocalTime(t.time)));
      } else {
        before = -static_cast<long long>(icaldurationtype_as_int(t.duration));
        icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
          before -= static_cast<long long>(Seconds(end_)) - static_cast<long long>(Seconds(start_));
      }
      reminderSet_ = true;
      reminderMinutes_ = static_cast<int>(before / 60);
    }
  }
  if (icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
    recurring_ = true;
    pattern_ = PatternOf(icalproperty_get_rrule(rrule), start_);
    // A second rule, added dates or left-out ones: an entry repeats by one
    // rule alone, on every day it names.
    for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY}) {
      icalproperty* other = icalcomponent_get_first_property(event, kind);
      if (kind == ICAL_RRULE_PROPERTY && other) other = icalcomponent_get_next_property(event, kind);
      if (other) {
        pattern_.more = true;
        pattern_.text += u"; " + Wide(icalproperty_kind_to_string(kind));
      }
    }
  }
}

void IcsAppointment::Save() {
  icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
  icalcomponent_add_property(event, icalproperty_new_uid(NewUid().c_str()));
  icalcomponent_add_property(event,
                             icalproperty_new_dtstamp(icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
  if (!subject_.empty()) icalcomponent_set_summary(event, velmar::Utf16ToUtf8(subject_).c_str());
  if (!location_.empty()) icalcomponent_set_location(event, velmar::Utf16ToUtf8(location_).c_str());
  if (!body_.empty()) icalcomponent_set_description(event, velmar::Utf16ToUtf8(body_).c_str());
  if (start_.year) {
    // A reader may refuse an event that ends before it starts.
    AppointmentTime end = end_.year && Seconds(end_) >= Seconds(start_) ? end_ : start_;
    if (allDay_) {
      icalcomponent_add_property(event, icalproperty_new_dtstart(Date(start_)));
      icaltimetype after = Date(end);
      icaltime_adjust(&after, 1, 0, 0, 0);
      icalcomponent_add_property(event, icalproperty_new_dtend(after));
    } else {
      icalcomponent_add_property(event, icalproperty_new_dtstart(FloatingTime(start_)));
      icalcomponent_add_property(event, icalproperty_new_dtend(FloatingTime(end)));
    }
  }
  try {
    if (recurring_) icalcomponent_add_property(event, icalproperty_new_rrule(RuleOf(pattern_, start_)));
  } catch (...) {
    icalcomponent_free(event);
    throw;
  }
  if (reminderSet_) {
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(
        alarm, icalproperty_new_description(subject_.empty() ? "Reminder" : velmar::Utf16ToUtf8(subject_).c_str()));
    icaltriggertype trigger{};
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(-60 * reminderMinutes_);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_component(event, alarm);
  }
  char* text = icalcomponent_as_ical_string_r(event);
  icalcomponent_free(event);
  if (!text) Fail("The appointment could not be written as iCalendar text.");
  const std::string eventText(text);
  icalmemory_free_buffer(text);
  store_->Keep(eventText);
}

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The calendars of a parsed file: itself, or those of a file of several.
std::vector<icalcomponent*> Calendars(icalcomponent* root) {
  std::vector<icalcomponent*> out;
  if (!root) return out;
  if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
    out.push_back(root);
  } else if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
      out.push_back(c);
  }
  return out;
}

// Where the last "END:VCALENDAR" line starts; npos without one.
size_t LastCalendarEnd(const std::string& text) {
  size_t found = std::string::npos;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    static const std::string kEnd = "END:VCALENDAR";
    if (line.size() == kEnd.size() &&
        std::equal(line.begin(), line.end(), kEnd.begin(), [](char a, char b) { return std::toupper(a) == b; }))
      found = start;
    start = end + 1;
  }
  return found;
}

// Lines past the standard's 75 octets, folded as writers are asked to fold
// them ("\r\n " every 74 bytes): a reader unfolds them to the same line.
std::string FoldLongLines(const std::string& text) {
  constexpr size_t kLongest = 998, kPiece = 74;
  std::string out;
  bool folded = false;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    // The line's text, its CR LF left out.
    size_t content = end;
    if (content > start && text[content - 1] == '\n') --content;
    if (content > start && text[content - 1] == '\r') --content;
    if (content - start > kLongest) {
      if (!folded) out.assign(text, 0, start);
      folded = true;
      for (size_t at = start; at < content; at += kPiece) {
        if (at > start) out += "\r\n ";
        out.append(text, at, std::min(kPiece, content - at));
      }
      out.append(text, content, end - content);
    } else if (folded) {
      out.append(text, start, end - start);
    }
    start = end;
  }
  return folded ? out : text;
}

// Whether each time zone of the calendar changes at most once a year by its
// rules: no zone changes more often, and working out a time in a zone whose
// rule changes it every day since year 1 takes the parser minutes.
bool ZonesChangeYearly(icalcomponent* calendar) {
  for (icalcomponent* zone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); zone;
       zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
    for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
      for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
           p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
        if (icalproperty_get_rrule(p).freq != ICAL_YEARLY_RECURRENCE) return false;
      }
    }
  }
  return true;
}

}  // namespace

IcsAppointmentStore::IcsAppointmentStore(std::string path, bool exporting)
    : path_(std::move(path)), exporting_(exporting) {}

IcsAppointmentStore::~IcsAppointmentStore() {
  if (root_) icalcomponent_free(root_);
}

StoreOpened IcsAppointmentStore::Open() {
  std::string bytes;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path_, error);
  const bool exists = std::filesystem::exists(status);
  if (exporting_ && (!exists || (std::filesystem::is_regular_file(status) &&
                                 std::filesystem::file_size(path_, error) == 0 && !error))) {
    // An empty file is taken as a new one.
    head_ = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmar//Calendar//EN\r\n";
    tail_ = "END:VCALENDAR\r\n";
    return StoreOpened::Opened;
  }
  if (!std::filesystem::is_regular_file(status)) return StoreOpened::NoApplication;
  if (std::filesystem::file_size(path_, error) > kMaxFileBytes) return StoreOpened::TooLarge;
  if (!ReadWhole(path_, bytes)) return StoreOpened::NoApplication;
  icalcomponent* root = nullptr;
  // The parser's time grows with the square of a line's length: an unfolded
  // line of megabytes would hold the window for minutes. Folded as the
  // standard asks writers to fold, the same text parses at once, and off
  // the window's thread.
  toolkit::RunOffThread([&] { root = icalparser_parse_string(FoldLongLines(bytes).c_str()); });
  const std::vector<icalcomponent*> calendars = Calendars(root);
  if (calendars.empty()) {
    if (root) icalcomponent_free(root);
    return StoreOpened::NoCalendarFolder;
  }
  for (icalcomponent* calendar : calendars) {
    if (!ZonesChangeYearly(calendar)) {
      icalcomponent_free(root);
      return StoreOpened::Unusable;
    }
  }
  if (exporting_) {
    icalcomponent_free(root);
    const size_t end = LastCalendarEnd(bytes);
    if (end == std::string::npos) return StoreOpened::NoCalendarFolder;
    head_ = bytes.substr(0, end);
    tail_ = bytes.substr(end);
    return StoreOpened::Opened;
  }
  root_ = root;
  for (icalcomponent* calendar : calendars)
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
      if (!icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY)) events_.push_back(e);
  return StoreOpened::Opened;
}

int IcsAppointmentStore::Count() { return static_cast<int>(events_.size()); }

std::unique_ptr<Appointment> IcsAppointmentStore::Add() {
  if (!exporting_) Fail("The iCalendar file was opened for reading.");
  return std::make_unique<IcsAppointment>(this);
}

std::unique_ptr<Appointment> IcsAppointmentStore::ReadAt(size_t index) {
  next_ = index + 1;
  if (index >= events_.size()) return nullptr;
  return std::make_unique<IcsAppointment>(this, events_[index]);
}

std::unique_ptr<Appointment> IcsAppointmentStore::GetFirst() { return ReadAt(0); }

std::unique_ptr<Appointment> IcsAppointmentStore::GetNext() { return ReadAt(next_); }

void IcsAppointmentStore::Keep(const std::string& eventText) {
  std::string text = head_;
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  text += added_;
  text += eventText;
  text += tail_;
  // Never half a file: what was saved before stays if this write fails.
  errno = 0;
  if (!velmar::ReplaceFileContents(path_, text)) Fail(SystemError("Cannot write", path_));
  added_ += eventText;
}

}  // namespace calendar
