/*
 * Lets the exchange run against appointments kept in a vector. Each interface call of the store
 * and of an appointment goes through MemoryCalendar::Call first, which logs the name and may
 * throw, and only then touches data. The store and the appointments it hands out share one
 * MemoryCalendar by reference, so it has to outlive them. Appointments work on copies, and a
 * change reaches the calendar's items only when an added appointment is saved.
 */
#pragma once
// A desktop calendar held in memory for the exchange's tests: its
// appointments as plain values, what the exchange called on it, and a call
// that fails on request ("Add#3": the third Add throws).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/calendar/AppointmentStore.h"

namespace calendar::test {

struct AppointmentData {
  std::u16string subject, location, body;
  AppointmentTime start, end;
  bool allDay = false, reminderSet = false;
  int reminderMinutes = 15;
  int recurrenceState = 0;
  RecurrencePattern pattern;
};

class MemoryCalendar {
 public:
  StoreOpened outcome = StoreOpened::Opened;
  std::vector<AppointmentData> items;
  // Each call by name, in order.
  std::vector<std::string> calls;
  // Empty for no failure. The number counts over all appointments of this calendar, so "SetEnd#4"
  // is the fourth SetEnd in total, not the fourth on one appointment.
  std::string failAt;
  std::u16string failure = u"The calendar refused the call.";
  // Items read, for a store whose count says more than it holds.
  int countAnswer = -1;

  // The call is logged and counted before the throw, so a refused call still shows in calls and
  // CallsOf. It fails once: after "Add#3" has thrown, a fourth Add passes.
  void Call(const std::string& name) {
    calls.push_back(name);
    if (failAt == name + "#" + std::to_string(++counts_[name])) throw AppointmentError(failure);
  }
  // Looks the name up without inserting it, so a call never made gives 0.
  int CallsOf(const std::string& name) const {
    auto it = counts_.find(name);
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, int> counts_;
};

class MemoryAppointment : public Appointment {
 public:
  MemoryAppointment(MemoryCalendar& calendar, AppointmentData data, bool added)
      : calendar_(calendar), data_(std::move(data)), added_(added) {}
  std::u16string Subject() override { return Get("Subject", data_.subject); }
  void SetSubject(const std::u16string& v) override { Set("SetSubject", data_.subject, v); }
  std::u16string Location() override { return Get("Location", data_.location); }
  void SetLocation(const std::u16string& v) override { Set("SetLocation", data_.location, v); }
  std::u16string Body() override { return Get("Body", data_.body); }
  void SetBody(const std::u16string& v) override { Set("SetBody", data_.body, v); }
  AppointmentTime Start() override { return Get("Start", data_.start); }
  void SetStart(const AppointmentTime& v) override { Set("SetStart", data_.start, v); }
  AppointmentTime End() override { return Get("End", data_.end); }
  void SetEnd(const AppointmentTime& v) override { Set("SetEnd", data_.end, v); }
  bool AllDayEvent() override { return Get("AllDayEvent", data_.allDay); }
  void SetAllDayEvent(bool v) override { Set("SetAllDayEvent", data_.allDay, v); }
  bool ReminderSet() override { return Get("ReminderSet", data_.reminderSet); }
  void SetReminderSet(bool v) override { Set("SetReminderSet", data_.reminderSet, v); }
  int ReminderMinutesBeforeStart() override { return Get("ReminderMinutesBeforeStart", data_.reminderMinutes); }
  void SetReminderMinutesBeforeStart(int v) override {
    Set("SetReminderMinutesBeforeStart", data_.reminderMinutes, v);
  }
  int RecurrenceState() override { return Get("RecurrenceState", data_.recurrenceState); }
  RecurrencePattern GetRecurrencePattern() override { return Get("GetRecurrencePattern", data_.pattern); }
  // Writing a pattern also makes the appointment a recurring one. If the call throws, both the
  // pattern and the state stay as they were.
  void SetRecurrencePattern(const RecurrencePattern& v) override {
    Set("SetRecurrencePattern", data_.pattern, v);
    data_.recurrenceState = 1;
  }
  // Only the first successful save of an added appointment appends its copy; saving again, or
  // saving one read from the store, leaves the items alone. A throw comes before the append, so a
  // failed save adds nothing.
  void Save() override {
    calendar_.Call("Save");
    if (added_) calendar_.items.push_back(data_);
    added_ = false;
  }
  const AppointmentData& Data() const { return data_; }

 private:
  template <typename T>
  T Get(const char* name, const T& value) {
    calendar_.Call(name);
    return value;
  }
  template <typename T>
  void Set(const char* name, T& field, const T& value) {
    // The call comes before the assignment so that a refused setter leaves the field unchanged.
    calendar_.Call(name);
    field = value;
  }
  MemoryCalendar& calendar_;
  AppointmentData data_;
  bool added_;
};

class MemoryStore : public AppointmentStore {
 public:
  explicit MemoryStore(MemoryCalendar& calendar) : calendar_(calendar) {}
  StoreOpened Open() override {
    calendar_.Call("Open");
    return calendar_.outcome;
  }
  int Count() override {
    calendar_.Call("Count");
    return calendar_.countAnswer >= 0 ? calendar_.countAnswer : static_cast<int>(calendar_.items.size());
  }
  std::unique_ptr<Appointment> Add() override {
    calendar_.Call("Add");
    return std::make_unique<MemoryAppointment>(calendar_, AppointmentData{}, true);
  }
  // Rewinds to the first item; GetNext carries on from wherever the last read stopped.
  std::unique_ptr<Appointment> GetFirst() override {
    calendar_.Call("GetFirst");
    next_ = 0;
    return Read();
  }
  std::unique_ptr<Appointment> GetNext() override {
    calendar_.Call("GetNext");
    return Read();
  }

 private:
  // Gives null past the last item, which also covers an empty calendar.
  std::unique_ptr<Appointment> Read() {
    if (next_ >= calendar_.items.size()) return nullptr;
    return std::make_unique<MemoryAppointment>(calendar_, calendar_.items[next_++], false);
  }
  MemoryCalendar& calendar_;
  size_t next_ = 0;
};

}  // namespace calendar::test
