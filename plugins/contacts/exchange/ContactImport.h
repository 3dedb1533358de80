#pragma once
// What the contacts exchange's imports share: the outcome of storing one
// imported contact, the counts a row-by-row import ends with, and how an
// import hands its contacts over one by one.
//
// An import fills a cleared TC_PBK_ENTRY per contact (new field nodes go to
// the head of its list: PrependField) and the window stores it
// (CContactsPaneDlg::StoreImportedContact): the device layer writes it, a
// copy of a stored one joins the cache of its location. A lost link (7)
// ends the whole import; any other refusal skips that one contact, which is
// counted apart. CContactsPaneDlg::RunRowImport runs the progress box and
// the result message around this for the CSV, notes-bridge and XML imports.
#include <cstdint>
#include <functional>

#include "device/types/ContactEntry.h"

namespace contacts {

enum class StoreOutcome {
  Stored,    // written; its copy is in the cache of its location
  Refused,   // the device layer answered another error: not stored
  LinkLost,  // 7, the phone is not connected: the import stops
};

struct ImportCounts {
  int stored = 0;
  int refused = 0;
  int total = 0;
  bool cancelled = false;
  bool linkLost = false;
  // The contacts handed to the device layer (the progress box's count).
  int handled() const { return stored + refused; }
};

// Fills the cleared entry with the next contact; false when the input has
// ended. The entry's fields are freed after each contact.
using NextImported = std::function<bool(TC_PBK_ENTRY& entry)>;

// A new field node of `kind` (the card formats' kinds) with `typeBits` and
// the 8-bit `text`, put at the head of the entry's list; false when the
// card formats make no node of that kind.
bool PrependField(TC_PBK_ENTRY& entry, int32_t kind, uint32_t typeBits, const char* text);

}  // namespace contacts
