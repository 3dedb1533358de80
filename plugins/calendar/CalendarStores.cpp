/*
 * Passes the calendar's reads, saves and deletes on to the device adapter, naming a store by a
 * plain int, and builds the longer writes out of those single calls. SaveAllOrNone and
 * ReplaceStores save entry by entry on the caller's BatchJob; when that run fails or is cancelled,
 * a second run without a box undoes it, either by deleting what was added or by writing back a
 * copy read before the store was emptied. PasteEntries and SaveEditedEntry undo nothing: they look
 * at the room first and report a full store by its notice key.
 */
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

// The entries keep the nSaveMode their caller gave them. `entries` must not grow or shrink while
// the batch runs, because `added` points into it.
bool SaveAllOrNone(std::vector<_MEC_CALENDAR>& entries, toolkit::BatchJob& batch, toolkit::IBatchBox* box,
                   bool& whole) {
  std::vector<const _MEC_CALENDAR*> added;
  whole = true;
  const int total = static_cast<int>(entries.size());
  const toolkit::BatchCounts counts = batch.Run(
      box, total,
      [&](int i) {
        _MEC_CALENDAR& entry = entries[static_cast<size_t>(i)];
        if (SaveEntry(entry) != MEC_ERROR_SUCCESS) return toolkit::BatchStep::Abort;
        // The saved entry carries its new index, so this pointer later leads to what must be
        // deleted. A refused entry is not listed: if the third of five fails, two are deleted.
        added.push_back(&entry);
        return toolkit::BatchStep::Done;
      },
      toolkit::CancelPoll::AfterEach);
  // A Cancel after the last entry still undoes everything, although all were saved.
  if (!counts.cancelled && counts.done == total) return true;
  // Half an import is none: what came in goes again.
  batch.Run(nullptr, static_cast<int>(added.size()), [&](int i) {
    const _MEC_CALENDAR& entry = *added[static_cast<size_t>(i)];
    // A failed delete clears `whole`, and the remaining ones are still tried.
    if (DeleteEntry(entry.Location, entry.CalendarIndex) != MEC_ERROR_SUCCESS) whole = false;
    return toolkit::BatchStep::Done;
  });
  return false;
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
                          toolkit::BatchJob& batch, toolkit::IBatchBox* box) {
  PasteOutcome outcome;
  _MEC_CALENDAR copy{};
  batch.Run(box, static_cast<int>(entries.size()), [&](int i) {
    // Only saved copies use up room, so a refused entry leaves its place to the next. With room
    // for 2 and three entries that save, the third call ends the batch; with room for 3, `full`
    // stays null.
    if (room >= 0 && static_cast<int>(outcome.pasted.size()) >= room) {
      outcome.full = target == kLocationPc ? u"CAL_LOCAL_NUM_FULL_TIPS" : u"CAL_PHONE_NUM_FULL_TIPS";
      return toolkit::BatchStep::End;
    }
    const _MEC_CALENDAR& e = entries[i];
    copy = e;
    copy.nSaveMode = 0;
    copy.Location = target;
    if (SaveEntry(copy) != MEC_ERROR_SUCCESS) return toolkit::BatchStep::Refused;
    // The source goes only after its copy is stored, so a refused save loses nothing.
    if (cut && DeleteEntry(e.Location, e.CalendarIndex) == MEC_ERROR_SUCCESS) outcome.moved.push_back(e);
    outcome.pasted.push_back(copy);
    return toolkit::BatchStep::Done;
  });
  return outcome;
}

ReplaceOutcome ReplaceStores(const std::map<int, std::vector<_MEC_CALENDAR>>& items, toolkit::BatchJob& batch,
                             toolkit::IBatchBox* box) {
  ReplaceOutcome outcome;
  std::vector<std::pair<int, std::vector<_MEC_CALENDAR>>> replaced;  // each store touched and what it held
  // The entries in the order they are saved: the phone's, then the PC's.
  std::vector<const _MEC_CALENDAR*> order;
  for (int location : {kLocationPhone, kLocationPc}) {
    const auto it = items.find(location);
    if (it != items.end())
      for (const _MEC_CALENDAR& entry : it->second) order.push_back(&entry);
  }
  // A change of store is read from the entry's own Location, not from the map key, so the two must
  // agree.
  auto locationOf = [&](size_t i) { return order[i]->Location; };
  const toolkit::BatchCounts counts = batch.Run(
      box, static_cast<int>(order.size()),
      [&](int index) {
        const auto i = static_cast<size_t>(index);
        const int location = locationOf(i);
        // A store is emptied before its first entry is saved.
        if (i == 0 || locationOf(i - 1) != location) {
          // Read before the emptying, but listed in `replaced` only once that worked, so a store
          // that refused is not rewritten by the undo.
          std::vector<_MEC_CALENDAR> before = ReadStore(location);
          // A store that could not be emptied holds what it held.
          if (ClearStore(location) != MEC_ERROR_SUCCESS) return toolkit::BatchStep::Abort;
          replaced.emplace_back(location, std::move(before));
          outcome.touched.push_back(location);
        }
        _MEC_CALENDAR entry = *order[i];
        entry.nSaveMode = 0;
        return SaveEntry(entry) == MEC_ERROR_SUCCESS ? toolkit::BatchStep::Done : toolkit::BatchStep::Abort;
      },
      toolkit::CancelPoll::AfterEach);
  outcome.failed = counts.stopped || counts.cancelled;
  if (outcome.failed) {
    // Back to what the stores held, the restored entries gone.
    batch.Run(nullptr, static_cast<int>(replaced.size()), [&](int i) {
      // Empties the partly filled store and saves the copy as new entries. A failure clears
      // `whole`, and the rest is still written.
      auto& [location, before] = replaced[static_cast<size_t>(i)];
      if (ClearStore(location) != MEC_ERROR_SUCCESS) outcome.whole = false;
      for (_MEC_CALENDAR entry : before) {
        entry.nSaveMode = 0;
        if (SaveEntry(entry) != MEC_ERROR_SUCCESS) outcome.whole = false;
      }
      return toolkit::BatchStep::Done;
    });
  }
  return outcome;
}

}  // namespace calendar
