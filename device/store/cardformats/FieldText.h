#pragma once
// The text of one contact field: what the vCard writer puts after the colon,
// what the windows show for the field (decode_link_note), and what the PC
// store keeps in the field's data row. One function for all three, and one
// table (the field-id table) that says what each field id is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/types/ContactEntry.h"

namespace velmar::cards {

// What a field id is: how its text is formed and at which locations it is
// kept. SIM contacts (locations 0 and 4) keep only the name and the kSimText
// fields; phone and PC contacts keep every field with a text.
enum class FieldCategory : uint8_t {
  kNone,          // no text: title, photo, group, middle name, the child ids
  kName,          // N (composite): family ";" given ";;;"
  kBirthday,      // BDAY: YYYYMMDD as YYYY/MM/DD, other texts as they are
  kAddress,       // ADR kinds (composite): seven parts, country first, label last (a
                  // vCard line: the standard's order, post box first, country last)
  kOrganisation,  // ORG (composite): name ";" unit, a ";" inside a part escaped
  kSimText,       // the numbers and the e-mail kind every SIM phone book keeps
  kText,          // every other plain text
  kFileText,      // the two-type video numbers: as kText, but no display text
};

// The category of a field id from the field-id table; kNone for 0 and ids
// outside it.
FieldCategory FieldCategoryOf(uint32_t fieldId);

// Where the text goes.
enum class FieldTextUse {
  kFile,     // a vCard line: the location's fields; an empty plain text (not a birthday) gives no line
  kDisplay,  // a window: any location; empty texts as they are
  kStore,    // a data row of the PC store: the location's fields; an empty birthday is not kept
};

// Longest name or organisation part and longest address part, in bytes.
constexpr size_t kNamePartLimit = 1024;
constexpr size_t kAddressPartLimit = 512;
// The stored name parts of a new contact are cut for the phone's name field.
constexpr size_t kStoredNamePartLimit = 180;

struct FieldTextOptions {
  _MEC_LOCATION location = MEC_LOCATION_PC;  // not used for kDisplay
  size_t namePartLimit = kNamePartLimit;     // name parts are cut to this many bytes
};

// The text of `node` as field `fieldId` for `use`, appended to `out`. False,
// with `out` unchanged, when the field gives no text there: a node without a
// value, an id without text, a node that is not what its id needs (composite
// or plain), a field the location does not keep, or an empty text the use
// leaves out. In a composite node only children with text count, a later
// child of one id replaces an earlier one, and other children are passed
// over. Parts are cut at a character boundary.
bool FieldText(uint32_t fieldId, const TC_PBK_FIELD& node, FieldTextUse use, const FieldTextOptions& options,
               std::string& out);

// A ";" inside an organisation part is written as backslash, backslash, ";"
// (kOrgEscapedSemicolon), so the reader can tell it from the separator; the
// reader also takes the one-backslash form other writers use.
constexpr std::string_view kOrgEscapedSemicolon = "\\\\;";
void AppendEscapedOrgPart(std::string& out, std::string_view part);
std::string UnescapeOrgPart(std::string_view part);

}  // namespace velmar::cards
