#pragma once
// CalendarStores: the calendar's two stores (the PC's and the phone's) as
// the model reaches them through the device adapter: entries read, saved
// and deleted, the counts, and the two writes that are all or nothing (a
// file's entries saved into the stores their lines name, a backup's into
// the stores it names), which take back what they wrote when a save fails
// or the user stops them. The windows ask these and render; they never call the adapter.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "plugins/calendar/CalendarDevice.h"
#include "ui/toolkit/BatchJob.h"

namespace calendar {

// The entries the device layer holds for `location`.
std::vector<_MEC_CALENDAR> ReadStore(int location);
// Saves `entry` (new with nSaveMode 0; the entry carries its index then).
_MEC_ERROR SaveEntry(_MEC_CALENDAR& entry);
_MEC_ERROR DeleteEntry(int location, uint32_t index);
// Empties the store at `location`.
_MEC_ERROR ClearStore(int location);
int PcCount();
PhoneCounts PhoneCount();

// The two writes run their entries on `batch` behind `box` (may be null),
// the user's Cancel asked after each entry saved; a Cancel takes back what
// the write did, as a failure does.

// Saves every entry of `entries` into the store its Location names, in
// order, or none: a save that fails or a Cancel deletes again what came in,
// from each store. True when all were saved; otherwise `whole` says whether
// every store is as it was.
bool SaveAllOrNone(std::vector<_MEC_CALENDAR>& entries, toolkit::BatchJob& batch, toolkit::IBatchBox* box,
                   bool& whole);

// What a replace did: every store it touched, and how it ended.
struct ReplaceOutcome {
  std::vector<int> touched;  // the stores emptied, in the order they were
  bool failed = false;       // an emptying, a save or a stop ended it
  bool whole = true;         // after a failure: every store touched holds what it held
};
// Replaces the stores `items` names with their entries, the phone first (it
// may fail for want of a link before the PC changed). A store that cannot
// be emptied, a save that fails or a Cancel puts back what every store
// touched held.
ReplaceOutcome ReplaceStores(const std::map<int, std::vector<_MEC_CALENDAR>>& items, toolkit::BatchJob& batch,
                             toolkit::IBatchBox* box);

// Saves an entry the editor made (nSaveMode 0) or changed (1). A change
// adds no entry, so only a new one needs room in its store; the phone is
// held to its counts only when linked and they could be read. The notice
// key that refused or failed it, or null once it is saved.
const char16_t* SaveEditedEntry(_MEC_CALENDAR& entry, bool phoneLinked);

// What a paste did: the entries saved into the target (with their new
// indexes), the sources a cut deleted, and the notice key of a full store
// that ended it (null when it did not).
struct PasteOutcome {
  std::vector<_MEC_CALENDAR> pasted;
  std::vector<_MEC_CALENDAR> moved;
  const char16_t* full = nullptr;
};
// Saves `entries` into the store at `target` one by one on `batch` behind
// `box` (may be null) while it has room: `room` entries more (negative: no limit, a
// phone whose counts could not be read). A save that fails leaves that
// entry out; a cut deletes each source that was saved, and a source that
// cannot be deleted stays beside its copy.
PasteOutcome PasteEntries(const std::vector<_MEC_CALENDAR>& entries, int target, bool cut, int room,
                          toolkit::BatchJob& batch, toolkit::IBatchBox* box);

}  // namespace calendar
