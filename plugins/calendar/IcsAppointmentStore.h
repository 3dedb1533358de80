#pragma once
// The appointment store of the suite: an iCalendar file (RFC 5545), the file
// Linux desktop calendars import and export, read and written by libical.
//
// An import reads every VEVENT of the file's calendars (an override of one
// occurrence, with RECURRENCE-ID, belongs to its series and is left out);
// UTC times and times of a TZID become the PC's local time, floating times
// are taken as they stand. An export keeps the file's bytes as they are and
// puts each saved appointment before its last END:VCALENDAR, or makes a new
// calendar when the file does not exist yet; the appointments are written
// in local (floating) time, all-day ones as dates, with an RRULE for the
// repeat and a display VALARM for the reminder. Every save writes the whole
// file anew through a temporary file, so it never holds half an event.
//
// A file that cannot be read opens as NoApplication, one without a
// VCALENDAR (or that is no iCalendar at all) as NoCalendarFolder, one past
// kMaxFileBytes as TooLarge, and one whose time zones change more often
// than yearly as Unusable. The file is parsed off the window's thread, its
// over-long lines folded first.
#include <memory>
#include <string>
#include <vector>

#include "plugins/calendar/AppointmentStore.h"

struct icalcomponent_impl;

namespace calendar {

class IcsAppointmentStore : public AppointmentStore {
 public:
  // Files of the desktop calendars hold a few hundred bytes an event: this is
  // room for thousands, more than the stores take.
  static constexpr size_t kMaxFileBytes = 8u << 20;

  // `path` in UTF-8.
  IcsAppointmentStore(std::string path, bool exporting);
  ~IcsAppointmentStore() override;
  IcsAppointmentStore(const IcsAppointmentStore&) = delete;
  IcsAppointmentStore& operator=(const IcsAppointmentStore&) = delete;

  StoreOpened Open() override;
  int Count() override;
  std::unique_ptr<Appointment> Add() override;
  std::unique_ptr<Appointment> GetFirst() override;
  std::unique_ptr<Appointment> GetNext() override;

  // The text of a saved appointment joins the file (called by its Save).
  void Keep(const std::string& eventText);

 private:
  std::unique_ptr<Appointment> ReadAt(size_t index);

  std::string path_;
  bool exporting_;
  // Import: the parsed file and its events in order.
  icalcomponent_impl* root_ = nullptr;
  std::vector<icalcomponent_impl*> events_;
  size_t next_ = 0;
  // Export: the file's text before its last END:VCALENDAR line, the events
  // saved since it was opened, and the rest of the file.
  std::string head_, added_, tail_;
};

}  // namespace calendar
