#include "plugins/calendar/CalendarStores.h"

#include <utility>

#include "plugins/calendar/CalendarIds.h"

namespace calendar {

namespace {

_MEC_LOCATION Where(int location) { return static_cast<_MEC_LOCATION>(location); }

}  // namespace

std::vector<_MEC_CALENDAR> ReadStore(int location) { return Device().ReadEntries(Where(location)); }

_MEC_ERROR SaveEntry(_MEC_CALENDAR& entry) { return Device().SaveEntry(entry); }

_MEC_ERROR DeleteEntry(int location, uint32_t index) { return Device().DeleteEntry(Where(location), index); }

_MEC_ERROR ClearStore(int location) { return Device().DeleteAll(Where(location)); }

int PcCount() { return Device().PcCount(); }

PhoneCounts PhoneCount() { return Device().PhoneCount(); }

bool SaveAllOrNone(std::vector<_MEC_CALENDAR>& entries, int location, const SavedStep& step, bool& whole) {
  std::vector<uint32_t> added;
  whole = true;
  for (_MEC_CALENDAR& entry : entries) {
    bool failed = SaveEntry(entry) != MEC_ERROR_SUCCESS;
    if (!failed) {
      added.push_back(entry.CalendarIndex);
      failed = step && !step(static_cast<int>(added.size()));
    }
    if (failed) {
      // Half an import is none: what came in goes again.
      for (uint32_t index : added)
        if (DeleteEntry(location, index) != MEC_ERROR_SUCCESS) whole = false;
      return false;
    }
  }
  return true;
}

const char16_t* SaveEditedEntry(_MEC_CALENDAR& entry, bool phoneLinked) {
  if (entry.nSaveMode == 0) {
    if (entry.Location == kLocationPc && kPcCapacity - PcCount() < 1) return u"CAL_LOCAL_NUM_FULL_TIPS";
    if (entry.Location == kLocationPhone && phoneLinked) {
      // A total of 0 is a phone whose counts could not be read: its own
      // answer to the write tells then.
      const PhoneCounts counts = PhoneCount();
      if (counts.total != 0 && counts.used >= counts.total) return u"CAL_PHONE_NUM_FULL_TIPS";
    }
  }
  const _MEC_ERROR result = SaveEntry(entry);
  if (result == MEC_ERROR_SUCCESS) return nullptr;
  return result == MEC_ERROR_NOT_SUPPORTED ? u"CAL_SAVE_GOOGLE_FAILED_TIPS" : u"CAL_SAVE_FAILED_TIPS";
}

PasteOutcome PasteEntries(const std::vector<_MEC_CALENDAR>& entries, int target, bool cut, int room,
                          toolkit::IBatchBox* box) {
  PasteOutcome outcome;
  _MEC_CALENDAR copy{};
  toolkit::BatchRun(box, static_cast<int>(entries.size()), [&](int i) {
    if (room >= 0 && static_cast<int>(outcome.pasted.size()) >= room) {
      outcome.full = target == kLocationPc ? u"CAL_LOCAL_NUM_FULL_TIPS" : u"CAL_PHONE_NUM_FULL_TIPS";
      return toolkit::BatchStep::End;
    }
    const _MEC_CALENDAR& e = entries[i];
    copy = e;
    copy.nSaveMode = 0;
    copy.Location = target;
    if (SaveEntry(copy) != MEC_ERROR_SUCCESS) return toolkit::BatchStep::Refused;
    if (cut && DeleteEntry(e.Location, e.CalendarIndex) == MEC_ERROR_SUCCESS) outcome.moved.push_back(e);
    outcome.pasted.push_back(copy);
    return toolkit::BatchStep::Done;
  });
  return outcome;
}

ReplaceOutcome ReplaceStores(const std::map<int, std::vector<_MEC_CALENDAR>>& items, const SavedStep& step) {
  ReplaceOutcome outcome;
  std::vector<std::pair<int, std::vector<_MEC_CALENDAR>>> replaced;  // each store touched and what it held
  int saved = 0;
  for (int location : {kLocationPhone, kLocationPc}) {
    const auto it = items.find(location);
    if (outcome.failed || it == items.end() || it->second.empty()) continue;
    std::vector<_MEC_CALENDAR> before = ReadStore(location);
    if (ClearStore(location) != MEC_ERROR_SUCCESS) {
      // A store that could not be emptied holds what it held.
      outcome.failed = true;
      break;
    }
    replaced.emplace_back(location, std::move(before));
    outcome.touched.push_back(location);
    for (_MEC_CALENDAR entry : it->second) {
      entry.nSaveMode = 0;
      if (SaveEntry(entry) != MEC_ERROR_SUCCESS || (step && !step(saved + 1))) {
        outcome.failed = true;
        break;
      }
      ++saved;
    }
  }
  if (outcome.failed) {
    // Back to what the stores held, the restored entries gone.
    for (auto& [location, before] : replaced) {
      if (ClearStore(location) != MEC_ERROR_SUCCESS) outcome.whole = false;
      for (_MEC_CALENDAR entry : before) {
        entry.nSaveMode = 0;
        if (SaveEntry(entry) != MEC_ERROR_SUCCESS) outcome.whole = false;
      }
    }
  }
  return outcome;
}

}  // namespace calendar
