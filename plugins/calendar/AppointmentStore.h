#pragma once
// AppointmentStore: a desktop calendar as the calendar window's exchange
// asks it: opened with one of its outcomes, a count of its appointments,
// read first to last, and new appointments added and saved one by one. What
// an appointment holds is what the phone's entries can carry: texts, start
// and end in the PC's local time, all day, one reminder and a repeat
// pattern.
//
// Every call that fails throws AppointmentError with a description for the
// user; the exchange ends there and keeps what was saved before.
//
// The suite's store is an iCalendar file (IcsAppointmentStore.h); tests put
// a store of their own in its place with SetAppointmentStoreFactory.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class CWnd;

namespace calendar {

class AppointmentError : public std::runtime_error {
 public:
  explicit AppointmentError(std::u16string description);
  const std::u16string& Description() const { return description_; }

 private:
  std::u16string description_;
};

// A time in the PC's local time. A year of 0 is no time at all.
struct AppointmentTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const AppointmentTime&) const = default;
};

// How an appointment repeats, in the numbers desktop calendars use: the type
// (0 daily, 1 weekly, 2 monthly on a date, 3 monthly on the nth weekday,
// 5 yearly, 6 yearly on the nth weekday; any other number is a rule the
// store cannot put in these terms), every `interval` periods, and the days
// of the week (1 Sunday, 2 Monday, ... 64 Saturday, added up).
struct RecurrencePattern {
  int type = 0;
  int interval = 1;
  int dayOfWeekMask = 0;
  // False for a pattern that ends, after a number of times or on a date.
  bool noEndDate = true;
  // Set when the store's rule says more than type, interval and days (the
  // months, days of the month, positions or exceptions it falls on): no
  // pattern of these terms holds it.
  bool more = false;
  // The rule as the store writes it, to name it to the user; may be empty.
  std::u16string text;
  bool operator==(const RecurrencePattern&) const = default;
};

inline constexpr int kRecursDaily = 0;
inline constexpr int kRecursWeekly = 1;
inline constexpr int kRecursMonthly = 2;
inline constexpr int kRecursMonthNth = 3;
inline constexpr int kRecursYearly = 5;
inline constexpr int kRecursYearNth = 6;
inline constexpr int kMondayToFriday = 62;

class Appointment {
 public:
  virtual ~Appointment() = default;
  virtual std::u16string Subject() = 0;
  virtual void SetSubject(const std::u16string& text) = 0;
  virtual std::u16string Location() = 0;
  virtual void SetLocation(const std::u16string& text) = 0;
  virtual std::u16string Body() = 0;
  virtual void SetBody(const std::u16string& text) = 0;
  // An all-day appointment ends on its last day (at 00:00).
  virtual AppointmentTime Start() = 0;
  virtual void SetStart(const AppointmentTime& time) = 0;
  virtual AppointmentTime End() = 0;
  virtual void SetEnd(const AppointmentTime& time) = 0;
  virtual bool AllDayEvent() = 0;
  virtual void SetAllDayEvent(bool allDay) = 0;
  virtual bool ReminderSet() = 0;
  virtual void SetReminderSet(bool set) = 0;
  virtual int ReminderMinutesBeforeStart() = 0;
  virtual void SetReminderMinutesBeforeStart(int minutes) = 0;
  // 0 for an appointment that does not repeat.
  virtual int RecurrenceState() = 0;
  virtual RecurrencePattern GetRecurrencePattern() = 0;
  // Makes the appointment repeat by `pattern`. A weekly pattern without days
  // repeats on the start's weekday; monthly patterns take the start's date
  // or its weekday's place in the month.
  virtual void SetRecurrencePattern(const RecurrencePattern& pattern) = 0;
  // Keeps a new appointment in the store.
  virtual void Save() = 0;
};

// TooLarge: a file past what an exchange reads; Unusable: a calendar whose
// time zones change more often than a year's turn (no zone does), which
// would take hours to work out.
enum class StoreOpened { Opened, NoApplication, NoCalendarFolder, NoItems, TooLarge, Unusable };

class AppointmentStore {
 public:
  virtual ~AppointmentStore() = default;
  virtual StoreOpened Open() = 0;
  virtual int Count() = 0;
  // A new appointment, in the store once saved.
  virtual std::unique_ptr<Appointment> Add() = 0;
  // The appointments in the store's order; null past the last.
  virtual std::unique_ptr<Appointment> GetFirst() = 0;
  virtual std::unique_ptr<Appointment> GetNext() = 0;
};

// The store an export writes to (`exporting`) or an import reads from, asked
// of the user over `parent`; null when the user chose none.
using AppointmentStoreFactory = std::function<std::unique_ptr<AppointmentStore>(CWnd* parent, bool exporting)>;
std::unique_ptr<AppointmentStore> ChooseAppointmentStore(CWnd* parent, bool exporting);
// Puts `factory` in place of the iCalendar file (empty: the file again).
void SetAppointmentStoreFactory(AppointmentStoreFactory factory);

}  // namespace calendar
