#pragma once
// The calendar's entries as desktop-calendar appointments and back: the
// rules of the export to and import from an AppointmentStore, as functions
// of values, and the two commands (AppointmentCommands).
#include <optional>
#include <string>

#include "device/types/MecRecords.h"
#include "platform/window/mfc.h"
#include "plugins/calendar/AppointmentStore.h"
#include "plugins/calendar/ExchangeHost.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/ResManager.h"

namespace calendar {

// The repeat of `repeatType` as a pattern (a kind it does not know repeats
// daily), and the kind of a pattern; none for a pattern the phone's entries
// cannot repeat by.
RecurrencePattern PatternOfRepeat(int repeatType);
std::optional<int> RepeatOfPattern(const RecurrencePattern& pattern);

// Fills a new appointment from `entry`: texts, start and end (a missing end
// date or time is the start's), all day, the first alarm as its reminder,
// the repeat.
void WriteAppointment(const _MEC_CALENDAR& entry, Appointment& item);
// What an appointment made of an entry: one, or why none.
enum class AppointmentRead {
  Read,
  NoTime,         // no start, or a start or end that names no day and time of day
  RepeatNotHeld,  // a repeat the entries cannot hold (one that ends, every second week ...)
};
// The entry an appointment makes (location, kind and save mode left 0).
// Texts longer than an entry's field are cut at a character boundary. For a
// repeat not held, `rule` (when given) gets the store's text of the rule.
AppointmentRead ReadAppointment(Appointment& item, _MEC_CALENDAR& entry, std::u16string* rule = nullptr);

// The exchange's two commands, beside the model: the selection into a
// desktop calendar the user chooses, and every appointment of one into the
// store shown (within its room, each refused one named). It asks the window
// only through ExchangeHost.
class AppointmentCommands {
 public:
  explicit AppointmentCommands(ExchangeHost& host) : m_host(host) {}
  void ExportToOutlook();
  void ImportFromOutlook();

 private:
  CString GetString(const char16_t* key) const { return m_texts.GetString(key); }
  // The text of `key` with a count in it, in the singular for one.
  CString CountText(const char16_t* key, int count) const { return toolkit::FormatCountText(m_texts, key, count); }

  ExchangeHost& m_host;
  CResManager m_texts;
};


}  // namespace calendar
