#pragma once
// The field mapping between the suite's contacts and the desktop address
// book: the eleven export rows (which contact field goes into which address
// book property, as the user chose and "App.Config.ini" remembers), and
// the fixed mapping of an address-book contact back into contact fields.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "plugins/contacts/ContactsDevice.h"
#include "plugins/contacts/exchange/AddressBookSession.h"
#include "plugins/contacts/exchange/ContactImport.h"

namespace contacts {

inline constexpr int kMappingRows = 11;
inline constexpr const char16_t* kMappingSection = u"OUTLOOK_EXPORT_SELECTION_FLAG_SECTION";

enum class ChoiceList { Names, Phones, Faxes, Emails, Birthday, HomeAddress };

struct MappingRow {
  int checkId;
  const char16_t* labelKey;
  int listId;
  ChoiceList list;
  // The row's flag and index keys in the forms the dialog reads, the dialog
  // writes and the export reads (the settings match keys without blanks
  // around them, so each form reaches the one key of the file).
  const char16_t* flagRead;
  const char16_t* flagWrite;
  const char16_t* flagExport;
  const char16_t* indexRead;
  const char16_t* indexWrite;
  const char16_t* indexExport;
};
extern const MappingRow kMappingRowTable[kMappingRows];

// The language keys of a list's entries, in their order.
std::vector<const char16_t*> ChoiceKeys(ChoiceList list);

// The remembered choices: a flag (1 checked) and an index per row.
struct MappingChoices {
  std::array<int, kMappingRows> flags{};
  std::array<int, kMappingRows> indices{};
};
enum class KeyForm { DialogRead, DialogWrite, Export };
// The entry each row's list starts at before the user chose one: the
// property of the row's own field (the mobile number to the book's mobile
// number, the work e-mail to the second address, ...), so no two rows of a
// fresh settings file write one property.
extern const std::array<int, kMappingRows> kDefaultIndices;
// Reads the 22 keys in `form`; a flag that is missing or no number is 0, an
// index the row's default.
MappingChoices ReadMappingChoices(KeyForm form);
void WriteMappingChoices(const MappingChoices& choices);

// What the export takes from one contact: the last field of each source.
struct ContactTexts {
  std::u16string name, birthday, mobile, home, office, fax, other;
  std::u16string email[3];  // EMAIL;CELL, EMAIL;HOME, EMAIL;WORK
  std::optional<AddressParts> homeAddress;
};
ContactTexts WalkFields(const StoredContact& contact);

// The date a birthday text gives at its fixed places (characters 1-4 the
// year, 6-7 the month, 9-10 the day); none when the text is too short or the date does not exist.
std::optional<BookDate> ParseBirthdayText(const std::u16string& text);

// Writes the checked rows of `texts` to the properties their indices select;
// an empty text is never written, so it cannot blank what another row wrote.
void ApplyRows(const ContactTexts& texts, const MappingChoices& choices, ContactItem& item);

// One field an imported contact gets: kind and type bits of the card
// formats' node builder, and its text (UTF-8).
struct ImportedField {
  int32_t kind;
  uint32_t typeBits;
  std::string text;
  bool operator==(const ImportedField&) const = default;
};
// The fields of an address-book contact, in the order they are made.
std::vector<ImportedField> ImportedFields(const ContactItem& item);
// The name the import compares with the stored contacts' names:
// "last;first;;;" as the contacts' name text gives it.
std::u16string ComparedName(const ContactItem& item);

}  // namespace contacts
