#pragma once
// What the new-conversation dialog decides without a window: the receivers
// box (its rewrites, receiver buttons and counter), the places of the 50
// receiver buttons, the contact picker's rows and store choices, and which
// entries a send goes to.
#include <functional>
#include <string>
#include <vector>

#include "device/types/MecTypes.h"
#include "platform/core/types.h"
#include "plugins/conversations/ConversationsDevice.h"

namespace conversations {

// ---- the receivers box

inline constexpr int kMaxReceiverEntries = 50;
// The longest number an entry keeps.
inline constexpr size_t kMaxEntryNumber = 40;

// The receiver buttons' grid: 10 rows of 5, columns 90 apart from 15, rows
// 28 apart from 68. Only the place is given; the skin gives the size.
POINT ReceiverButtonPlace(int index);

// The text of a receiver button for one entry: the name of an entry
// "<name>number", the entry itself otherwise.
std::u16string ReceiverButtonText(const std::u16string& entry);

// Where the box's text came to rest after a change, and what it shows.
struct ReceiversView {
  std::u16string text;                   // the box text
  std::vector<std::u16string> buttons;   // the shown receiver buttons' texts, at most 50
  bool full() const { return buttons.size() >= kMaxReceiverEntries; }  // counter in red
};

// The receivers box's rules. Each change of the box runs a pass; a pass that
// rewrites the text is followed by another on the new text (as the box's
// change handling runs again when its text is set), until a pass reaches
// the buttons. The remembered counts carry from change to change.
class ReceiversBox {
 public:
  // The contact of a number's match tail: both names empty when none.
  using Lookup = std::function<ContactName(const std::u16string& number)>;

  ReceiversBox(Lookup lookup, bool familyFirst, int matchLength)
      : m_lookup(std::move(lookup)), m_bFamilyFirst(familyFirst), m_nMatchLength(matchLength) {}

  // The box's text was changed to `text` (by the user or the picker).
  ReceiversView Change(const std::u16string& text);

  int m_nCutCount = 0;
  int m_nEntryCount = 0;
  int m_bRebuilt = 0;

 private:
  struct Pass {
    bool rewritten = false;
    std::u16string text;
    ReceiversView view;
  };
  Pass Run(const std::u16string& text);
  std::u16string Rebuilt(const std::u16string& text, int entries);

  Lookup m_lookup;
  bool m_bFamilyFirst = false;
  int m_nMatchLength = 8;
};

// "To:(n/50)receivers" from the counter's two texts.
std::u16string ReceiverCounterText(const std::u16string& before, int shown, const std::u16string& after);

// ---- the send

// The entries a send goes to, from the box text: each non-empty entry's
// index among the ";"-fields and its number.
struct SendTarget {
  int index = 0;
  std::u16string number;
};
struct SendPlan {
  int fields = 0;  // the ";"-fields of the box text with ";" added
  int entries = 0;  // non-empty ones
  std::vector<SendTarget> targets;
};
SendPlan PlanSend(const std::u16string& boxText);
// Whether an entry's number (after its last '>') is longer than 40: such an
// entry can only be the one being typed, and stops the send.
bool HasOverlongNumber(const std::u16string& boxText);

// ---- the contact picker

// One row: the contact's name as UTF-8 (at most 255 bytes, cut between
// characters) and one number as 8-bit text.
struct PickerRow {
  std::string name;
  std::string number;
  bool operator==(const PickerRow&) const = default;
};

// The rows of `contacts`: one per number field with a text, in the fields'
// order, each with the contact's name; a contact without numbers gives none.
std::vector<PickerRow> PickerRows(const std::vector<ContactFields>& contacts, bool familyFirst);

// A number as 8-bit text. Numbers are ASCII; anything else is kept as UTF-8.
std::string NarrowText(const std::u16string& text);

// `text` cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t bytes);

// One entry of the picker's location box: its text key and the stores it reads.
struct PickerLocation {
  const char16_t* key;
  std::vector<_MEC_LOCATION> stores;
};
std::vector<PickerLocation> PickerLocations(bool twoSims);

// The receivers text after the picker's OK: each ticked number followed by
// ";", with ";" put first when the text does not end with one.
std::u16string AddPickedNumbers(std::u16string receivers, const std::vector<std::u16string>& numbers);

}  // namespace conversations
