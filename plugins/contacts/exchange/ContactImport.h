#pragma once
// What the contacts exchange's imports share: the outcome of storing one
// imported contact, the counts a row-by-row import ends with, and how an
// import hands its contacts over one by one.
//
// An import fills a cleared TC_PBK_ENTRY per contact (new field nodes go to
// the end of its list, in the order they are made: AppendField) and stores
// it into the model's stores (StoreImported, RowImport.h): the device layer
// writes it, a copy of a
// stored one joins the cache of its location. A lost link (7) ends the
// whole import; any other refusal skips that one contact, which is counted
// apart. RowImport runs the progress box and the result message around this
// for the CSV, notes-bridge and address-book imports.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/types/ContactEntry.h"
#include "plugins/contacts/ContactsDevice.h"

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
  int leftOut = 0;  // of a name the store held, and the user chose to leave out
  // The contacts handled so far (the progress box's count).
  int handled() const { return stored + refused + leftOut; }
};

// What an import does with a contact whose name the target store holds
// already (the same-name question, asked once for the whole import).
enum class SameNameChoice { Replace = 0, Add = 1, LeaveOut = 2 };
struct SameNameRule {
  SameNameChoice choice = SameNameChoice::Add;
  // The names of the target store before the import, each with its
  // contacts' ids: rows of one file never count as "already there" for
  // each other.
  std::map<std::u16string, std::vector<uint32_t>> names;
  // The name an imported contact is compared by; NameOf without one.
  std::function<std::u16string(const TC_PBK_ENTRY&)> nameOf;
  // The ids of the stored contacts named `name` exactly (case counts), or
  // null when the store holds none.
  const std::vector<uint32_t>* FindContactsByName(const std::u16string& name) const {
    auto it = names.find(name);
    return it == names.end() ? nullptr : &it->second;
  }
};

// Fills the cleared entry with the next contact; false when the input has
// ended. The entry's fields are freed after each contact.
using NextImported = std::function<bool(TC_PBK_ENTRY& entry)>;

// A new field node of `kind` (the card formats' kinds) with `typeBits` and
// the 8-bit `text`, put at the end of the entry's list; false when the
// card formats make no node of that kind.
bool AppendField(TC_PBK_ENTRY& entry, int32_t kind, uint32_t typeBits, const char* text);

// The name text of an entry's first N field ("family;given;;;"); empty
// without one.
std::u16string NameOf(const TC_PBK_ENTRY& entry);

// The seven parts of an address in the suite's order: country, province,
// city, street, post box, post code, label.
using AddressParts = std::array<std::u16string, 7>;
// The parts of an address's text (a "\;" inside a part is a ";" of it).
AddressParts SplitAddress(const std::u16string& text);
// The address text of `parts`, each ";" inside a part escaped.
std::u16string JoinAddress(const AddressParts& parts);

// An import that replaces a stored contact writes `entry` over it; what the
// import does not carry of the stored contact stays: the further fields of
// a kind the import has fewer of (a second mobile number, a note, a web
// address, an organisation it has none of), and the parts of an address the
// import leaves empty (a post box, a label). Copies of those nodes join the
// entry's list.
void KeepWhatTheImportLacks(TC_PBK_ENTRY& entry, const StoredContact& stored);

}  // namespace contacts
