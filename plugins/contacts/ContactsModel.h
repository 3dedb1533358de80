#pragma once
// What the contacts window decides, as functions of values: which commands
// a selection enables, what a relayed key does, how the tree names and
// draws a group and sums up a node, the name order. Without a window; the
// window (ContactsPaneDlg.h) applies the answers to its controls.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/mfc.h"
#include "plugins/contacts/ContactsDevice.h"

namespace contacts {

// What the copy list holds: nothing yet, copied rows or cut rows.
enum class CopyMode { None, Copy, Cut };

// The progress box's operation of a paste, by mode, source and target
// location (the SIM and the second SIM alike).
int PasteOperation(CopyMode mode, int source, int target);

// The command flags of GetCommandState.
inline constexpr unsigned kCanEdit = 0x01;
inline constexpr unsigned kCanDelete = 0x02;
inline constexpr unsigned kCanDeleteAll = 0x04;
inline constexpr unsigned kCanSelectAll = 0x08;
inline constexpr unsigned kCanSelectNone = 0x10;
inline constexpr unsigned kCanCut = 0x20;
inline constexpr unsigned kCanCopy = 0x40;
inline constexpr unsigned kCanPaste = 0x80;

// The list's selection and the copy list as the command state reads them.
struct SelectionState {
  int rows = 0;
  int selected = 0;
  CopyMode copyMode = CopyMode::None;
  size_t copyCount = 0;
};
unsigned CommandState(const SelectionState& state);

// What a key the main program relays does.
enum class KeyAction { None, FollowSelection, DeleteSelected, SelectAll, Copy, Cut, Paste, Edit, New };
// `message` is the relayed message's wParam (only a key press acts), `key`
// the virtual key, `ctrl` whether Ctrl is down.
KeyAction KeyCommand(UINT message, UINT key, bool ctrl, bool copyListEmpty);

// The kinds of contact group the tree draws, each with its pictures.
enum class GroupKind { Friends, Family, Mates, Vip, Unclassified, Own };
// Ids 1 to 5 and 65281 to 65285 are the phone's standard groups; any other
// id is a group of the user's own.
GroupKind KindOfGroup(uint32_t groupId);
// The language key of a standard group's label; null for a group of its own.
const char16_t* GroupLabelKey(uint32_t groupId);

// The two-SIM setting: "HAVE_DOUBLE_CARD " (with its blank) of
// [USIM_SECTION] in the settings file, read anew at each call.
bool TwoSims();
// A card in the second slot: the phone has two slots and its second SIM's
// state ("USIM2_STATUS", recorded at the link) is present. A phone with an
// empty second slot keeps no contact there.
bool SecondSimCard();

// The language key of the name a store node's summary starts with; null for
// a group node (its label or own name is used).
const char16_t* StoreSummaryKey(uint32_t nodeId, bool twoSims);
// The language key of a store node's plain label (after a language change).
const char16_t* StoreLabelKey(int location);

// The name order the language asks for, read from the Refresh caption: the
// one language whose caption is exactly "刷新" puts the family name first.
// True: given name first.
bool GivenNameFirst(const CString& refreshCaption);

// ------------------------------------------------------------ the list

// A contact as the window's lists share it (never changed once made).
using ContactRef = std::shared_ptr<const StoredContact>;

// The list's nine columns.
enum Column { kColName, kColMobile, kColWork, kColHome, kColEmail, kColMsn, kColQq, kColAddress, kColBirthday, kColumnCount };
using RowTexts = std::array<std::u16string, kColumnCount>;
// The language keys of the columns' titles, in column order.
extern const char16_t* const kColumnTitleKeys[kColumnCount];

// What decides a row's texts besides the contact.
struct RowContext {
  bool givenNameFirst = true;
  bool simTakesEmail = false;   // the SIM card's phone book keeps e-mail
  bool sim2TakesEmail = false;  // the second SIM card's does
  int currentLocation = 2;      // the store the window shows
};
RowTexts BuildRow(const StoredContact& contact, const RowContext& context);

// The family and given name of a decoded N text ("family;given;;;").
void SplitName(const std::u16string& n, std::u16string& family, std::u16string& given);

// Whether a row stays under the search text (already in upper case): its
// name, mobile, work, home and e-mail joined by blanks contain it.
bool RowMatches(const RowTexts& row, const std::u16string& upperSearch);
std::u16string Upper(const std::u16string& text);

// The detail box's text of one row: "title:  value" per column, CR LF between.
std::u16string DetailText(const std::array<std::u16string, kColumnCount>& titles, const RowTexts& row);

// A contact as a SIM card takes it from a paste: its name joined into one,
// as the contact editor joins it for a SIM (in the window's name order),
// and whether the card holds it whole by what its limits keep: no field of
// a kind it keeps none of, none longer than its kind takes (the joined name
// included). What does not fit, the device layer cuts or drops.
struct SimCopy {
  std::u16string name;   // the name field to store; empty: the contact's own
  std::u16string shown;  // how the contact is named to the user
  bool whole = true;
};
SimCopy CopyForSim(const StoredContact& contact, const FieldLimits& limits, bool givenNameFirst);

// Whether a store holding `count` contacts can take no more: a capacity of 0
// means none was reported, which counts as room.
bool IsFull(int count, uint32_t capacity);

}  // namespace contacts
