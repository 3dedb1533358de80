#include "plugins/calendar/AppointmentExchange.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/utf.h"
#include "plugins/calendar/CalendarCsv.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarModel.h"
#include "plugins/calendar/CalendarStores.h"
#include "ui/toolkit/CountLabel.h"

namespace calendar {

namespace {

constexpr size_t kFieldUnits = 1000;

std::u16string FieldText(const WCHAR* field) {
  return std::u16string(field, std::find(field, field + kFieldUnits + 1, u'\0'));
}

void SetField(WCHAR* field, const std::u16string& text) {
  const size_t n = velmar::Utf16CutPoint(text, kFieldUnits);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), field);
  field[n] = u'\0';
}

AppointmentTime TimeOf(int yyyymmdd, int hhmm) {
  return {yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100, hhmm / 100, hhmm % 100, 0};
}

// Later than the desktop calendars' day 0, 30 December 1899.
bool IsSet(const AppointmentTime& t) {
  return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second) > std::make_tuple(1899, 12, 30, 0, 0, 0);
}

bool OneDay(int mask) { return mask > 0 && mask <= 64 && (mask & (mask - 1)) == 0; }

// A day of the calendar (year 1 to 9999) and a time of day.
bool IsCalendarTime(const AppointmentTime& t) {
  if (t.year < 1 || t.year > 9999 || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return false;
  return files::IsDate(t.year * 10000 + t.month * 100 + t.day) && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31;
}

}  // namespace

RecurrencePattern PatternOfRepeat(int repeatType) {
  switch (repeatType) {
    case 2: return {kRecursWeekly, 1, kMondayToFriday};
    case 3: return {kRecursWeekly, 1, 0};
    case 4: return {kRecursMonthNth, 1, 0};
    case 5: return {kRecursMonthly, 1, 0};
    case 6: return {kRecursYearly, 1, 0};
    default: return {kRecursDaily, 1, 0};
  }
}

std::optional<int> RepeatOfPattern(const RecurrencePattern& p) {
  // An entry repeats without end, by type, interval and days alone.
  if (!p.noEndDate || p.more) return std::nullopt;
  switch (p.type) {
    case kRecursDaily:
      // Every day, or on Monday to Friday: every working day.
      if (p.interval == 1 && p.dayOfWeekMask == 0) return 1;
      if (p.interval == 1 && p.dayOfWeekMask == kMondayToFriday) return 2;
      break;
    case kRecursWeekly:
      // Monday to Friday every week is what the export writes for working
      // days; some calendars tell it with an interval of 0.
      if (p.interval == 0 || (p.interval == 1 && p.dayOfWeekMask == kMondayToFriday)) return 2;
      if (p.interval == 1 && OneDay(p.dayOfWeekMask)) return 3;
      break;
    case kRecursMonthNth:
      if (p.interval == 1) return 4;
      break;
    case kRecursMonthly:
      if (p.interval == 1) return 5;
      break;
    case kRecursYearly: return 6;
    default: break;
  }
  return std::nullopt;
}

void WriteAppointment(const _MEC_CALENDAR& entry, Appointment& item) {
  item.SetSubject(FieldText(entry.Subject));
  item.SetLocation(FieldText(entry.Local));
  item.SetBody(FieldText(entry.Description));
  item.SetAllDayEvent(entry.AllDay == 1);
  const AppointmentTime start = TimeOf(entry.StartDate, entry.StartTime);
  item.SetStart(start);
  item.SetEnd(TimeOf(entry.EndDate ? entry.EndDate : entry.StartDate, entry.EndTime ? entry.EndTime : entry.StartTime));
  if (entry.AlarmNum != 0) {
    for (int type : {entry.AlarmType1, entry.AlarmType2, entry.AlarmType3, entry.AlarmType4, entry.AlarmType5}) {
      if (type == 0) continue;
      item.SetReminderSet(true);
      item.SetReminderMinutesBeforeStart(AlarmTypeToMinutes(type));
      break;
    }
  } else {
    item.SetReminderSet(false);
  }
  if (entry.RepeatType != 0) item.SetRecurrencePattern(PatternOfRepeat(entry.RepeatType));
}

AppointmentRead ReadAppointment(Appointment& item, _MEC_CALENDAR& entry, std::u16string* rule) {
  if (const std::u16string s = item.Subject(); !s.empty()) SetField(entry.Subject, s);
  if (const std::u16string s = item.Location(); !s.empty()) SetField(entry.Local, s);
  if (const std::u16string s = item.Body(); !s.empty()) SetField(entry.Description, s);
  // A time is taken only when it names a day of the calendar and a time of
  // day: a month 38 or a year past 9999 (a duration of millions of weeks)
  // is none, and an appointment without a start is no entry.
  const AppointmentTime start = item.Start(), end = item.End();
  if (!IsSet(start) || !IsCalendarTime(start) || (IsSet(end) && !IsCalendarTime(end))) return AppointmentRead::NoTime;
  entry.StartDate = start.year * 10000 + start.month * 100 + start.day;
  entry.StartTime = static_cast<uint16_t>(start.hour * 100 + start.minute);
  if (IsSet(end)) {
    entry.EndDate = end.year * 10000 + end.month * 100 + end.day;
    entry.EndTime = static_cast<uint16_t>(end.hour * 100 + end.minute);
  }
  entry.AllDay = item.AllDayEvent() ? 1 : 0;
  if (item.ReminderSet()) {
    entry.AlarmNum = 1;
    entry.AlarmType1 = AlarmMinutesToType(item.ReminderMinutesBeforeStart());
  } else {
    entry.AlarmType1 = 0;
  }
  if (item.RecurrenceState() != 0) {
    const RecurrencePattern pattern = item.GetRecurrencePattern();
    const std::optional<int> repeat = RepeatOfPattern(pattern);
    if (!repeat) {
      if (rule) *rule = pattern.text;
      return AppointmentRead::RepeatNotHeld;
    }
    entry.RepeatType = *repeat;
  }
  return AppointmentRead::Read;
}


namespace {

// Opens the store, telling the user why it cannot be used.
bool OpenStore(ExchangeHost& host, const CResManager& texts, AppointmentStore& store) {
  const char16_t* why = nullptr;
  const StoreOpened outcome = store.Open();
  switch (outcome) {
    case StoreOpened::Opened: return true;
    case StoreOpened::NoApplication: why = u"STR_CALENDAR_IMPORT_OUTLOOK_TIPS4"; break;
    case StoreOpened::NoCalendarFolder: why = u"STR_CALENDAR_IMPORT_OUTLOOK_TIPS3"; break;
    case StoreOpened::NoItems: why = u"STR_CALENDAR_IMPORT_OUTLOOK_TIPS2"; break;
    case StoreOpened::TooLarge:
    case StoreOpened::Unusable:
      host.Notice(toolkit::FormatText(texts.GetString(u"CAL_IMPORT_REFUSED"),
                                     texts.GetString(outcome == StoreOpened::TooLarge ? u"CAL_FILE_TOO_LARGE"
                                                                                     : u"CAL_ICS_ZONES_REFUSED")),
                 1, 0, 1);
      return false;
  }
  host.Notice(texts.GetString(why), 1, 0, 1);
  return false;
}

}  // namespace

void AppointmentCommands::ExportToOutlook() {
  std::unique_ptr<AppointmentStore> store = ChooseAppointmentStore(m_host.DialogParent(), true);
  if (!store) return;
  int exported = 0;
  try {
    if (!OpenStore(m_host, m_texts, *store)) return;
    m_host.CollectForExport();
    for (const _MEC_CALENDAR& entry : m_host.Model().Exports()) {
      std::unique_ptr<Appointment> item = store->Add();
      WriteAppointment(entry, *item);
      item->Save();
      ++exported;
    }
  } catch (const AppointmentError& error) {
    // What was saved before stays in the file.
    m_host.Notice(GetString(u"CAL_EXPORT_FAILED_TIPS"), 1, 0, 1);
    m_host.Notice(CString(error.Description().c_str()), 1, 0, 1, false);
    return;
  }
  if (exported == 0) m_host.Notice(GetString(u"CAL_EXPORT_FAILED_TIPS"), 1, 0, 1);
  else m_host.Notice(CountText(u"CAL_STRING_EXPORTED_MSG", exported), 1, 0, 1);
}

void AppointmentCommands::ImportFromOutlook() {
  // A phone whose counts could not be read is not held to them.
  CalendarModel& model = m_host.Model();
  const bool phoneCounted = model.ReadCounts();
  const int pcCount = model.PcCount(), phoneTotal = model.PhoneTotal(), phoneUsed = model.PhoneUsed();
  std::unique_ptr<AppointmentStore> store = ChooseAppointmentStore(m_host.DialogParent(), false);
  if (!store) return;
  const int shown = model.ShownLocation();
  const int target = shown == kLocationPhone ? kLocationPhone : kLocationPc;
  // The appointments are read and saved on the window's batch job; what it
  // tells comes from these texts, and what it saved joins the model's copy
  // at the end.
  const CString noTime = GetString(u"CAL_ICS_NO_TIME"), refused = GetString(u"STR_CALENDAR_IMPORT_OUTLOOK_TIPS1");
  std::vector<_MEC_CALENDAR> stored;
  const char16_t* full = nullptr;
  int count = 0;
  bool failed = false;
  toolkit::BatchCounts counts;
  NoticeBatchBox box(m_host, GetString(u"CAL_OUTLOOK_IMPORT_MSG"), target == kLocationPhone ? 15 : 12);
  toolkit::BatchJob& batch = m_host.Batches();
  try {
    if (!OpenStore(m_host, m_texts, *store)) return;
    count = store->Count();
    std::unique_ptr<Appointment> item = store->GetFirst();
    auto entry = std::make_unique<_MEC_CALENDAR>();
    // The Cancel is asked after each appointment: the one in hand is kept.
    counts = batch.Run(
        count > 1 ? &box : nullptr, count,
        [&](int) {
          if (!item) return toolkit::BatchStep::End;
          const int saved = static_cast<int>(stored.size());
          if (shown == kLocationPc && kPcCapacity - pcCount - saved < 1) full = u"CAL_LOCAL_NUM_FULL_TIPS";
          if (shown == kLocationPhone && phoneCounted && phoneTotal - phoneUsed - saved < 1)
            full = u"CAL_PHONE_NUM_FULL_TIPS";
          if (full) return toolkit::BatchStep::End;
          *entry = {};
          std::u16string rule;
          const AppointmentRead read = ReadAppointment(*item, *entry, &rule);
          item = store->GetNext();
          if (read != AppointmentRead::Read) {
            // Refused by name: the appointment, and the rule no entry holds.
            const CString subject(FieldText(entry->Subject).c_str());
            CString text = toolkit::FormatText(read == AppointmentRead::NoTime ? noTime : refused, subject);
            if (!rule.empty()) text += CString(u"\n") + CString(rule.c_str());
            batch.OnWindow([&] { m_host.Notice(text, 1, 0, 1); });
            return toolkit::BatchStep::Refused;
          }
          entry->Location = target;
          entry->nEntryKind = 0;
          entry->nSaveMode = 0;
          // A save that fails (a phone gone, a full store) is no import.
          if (calendar::SaveEntry(*entry) != MEC_ERROR_SUCCESS) return toolkit::BatchStep::Refused;
          stored.push_back(*entry);
          return toolkit::BatchStep::Done;
        },
        toolkit::CancelPoll::AfterEach);
  } catch (const AppointmentError&) {
    failed = true;
    // The box closes itself at its last step, and a Cancel has closed it.
    if (count > 1) box.Close();
  }
  auto& copy = model.Store(target);
  copy.insert(copy.end(), stored.begin(), stored.end());
  if (full) m_host.Notice(GetString(full), 1, 0, 1);
  m_host.ShowShownStore();
  const int saved = static_cast<int>(stored.size());
  if (!failed && !full && !counts.cancelled && counts.done == count) {
    m_host.Notice(CountText(u"CAL_STRING_IMPORTED_MSG ", saved), 1, 0, 1);
    return;
  }
  CString text = GetString(u"CAL_IMPORT_FAILED_TIPS");
  if (saved > 0) text += CString(u"\r\n") + CountText(u"CAL_STRING_IMPORTED_MSG ", saved);
  m_host.Notice(text, 1, 0, 1);
}

}  // namespace calendar
