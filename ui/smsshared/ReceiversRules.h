#pragma once
// The rules of the compose dialog's receivers field, without a window: what
// may be typed, the tidying of separators, numbers replaced by the names
// of their PC contacts, the cap of 50 entries and the counter. Each change
// of the field runs one pass; a pass that rewrites the field is followed by
// another on the new text, until a pass leaves it as it is.
#include <functional>
#include <optional>
#include <string>

#include "ui/smsshared/ContactName.h"

namespace sms {

inline constexpr int kMaxReceivers = 50;

// Whether `c` may be part of a dialled number ("0123456789pPwW+*#").
bool IsDialChar(char16_t c);
// The number of an entry: the text after its last ">", its dial characters
// only, at most 40.
std::u16string NormaliseNumber(const std::u16string& entry);
// The number of non-empty entries of `text` (indexes 0 to its ";" count).
int CountEntries(const std::u16string& text);
// The resolved entry of a number: "<" name ">" number, the name in the
// order `familyFirst` says; the number alone without a contact. Characters
// that would split the entry (";", "<", ">") are left out of the name.
std::u16string ResolvedEntry(const std::u16string& number, const ContactName& name, bool familyFirst);

class ReceiversRules {
 public:
  using Lookup = std::function<ContactName(const std::u16string& number)>;

  struct Pass {
    // The field's new text, when this pass rewrites it.
    std::optional<std::u16string> rewrite;
    // Entries for the counter, when this pass reached it (-1 otherwise).
    int counted = -1;
  };

  // One pass over the field's text. `lookup` finds the contact of a
  // number; `familyFirst` is the name style.
  Pass Run(const std::u16string& text, const Lookup& lookup, bool familyFirst);

  // The dialog's members these rules keep.
  int m_bResolved = 0;
  int m_nLastEntries = 0;
  int m_nPrevSeparators = 0;
};

}  // namespace sms
