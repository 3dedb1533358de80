/*
 * Moves contact data both ways between stored contacts and address-book items. For the export,
 * ReadMappingChoices gives a flag and an index per row, WalkFields gathers one text per source,
 * and ApplyRows writes the checked rows into the item. For the import, ImportedFields turns an
 * item into card fields by a fixed mapping that ignores the choices, and ComparedName builds the
 * matching name text. The row number ties the export together: it indexes kMappingRowTable,
 * kDefaultIndices and both choice arrays, and ApplyRows uses it as a literal, so a row cannot be
 * moved in one place alone.
 */
#include "plugins/contacts/exchange/FieldMapping.h"

#include <cstdio>
#include <utility>

#include "device/types/ContactEntry.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"

namespace contacts {

using P = BookProperty;

// clang-format off
const MappingRow kMappingRowTable[kMappingRows] = {
    {1084, u"MAPPING_NAME", 1082, ChoiceList::Names,
     u"OUTLOOK_EXPORT_NAME ", u"OUTLOOK_EXPORT_NAME", u"OUTLOOK_EXPORT_NAME",
     u"OUTLOOK_EXPORT_COMBO1 ", u"OUTLOOK_EXPORT_COMBO1", u"OUTLOOK_EXPORT_COMBO1 "},
    {1086, u"MAPPING_MOBILE", 1092, ChoiceList::Phones,
     u"OUTLOOK_EXPORT_MOBILE ", u"OUTLOOK_EXPORT_MOBILE ", u"OUTLOOK_EXPORT_MOBILE",
     u"OUTLOOK_EXPORT_COMBO2 ", u"OUTLOOK_EXPORT_COMBO2", u"OUTLOOK_EXPORT_COMBO2 "},
    {1085, u"MAPPING_FAMILY_MOBILE", 1093, ChoiceList::Phones,
     u"OUTLOOK_EXPORT_TEL_HOME  ", u"OUTLOOK_EXPORT_TEL_HOME ", u"OUTLOOK_EXPORT_TEL_HOME",
     u"OUTLOOK_EXPORT_COMBO3 ", u"OUTLOOK_EXPORT_COMBO3", u"OUTLOOK_EXPORT_COMBO3 "},
    {1087, u"MAPPING_FAX", 1094, ChoiceList::Faxes,
     u"OUTLOOK_EXPORT_FAX  ", u"OUTLOOK_EXPORT_FAX ", u"OUTLOOK_EXPORT_FAX",
     u"OUTLOOK_EXPORT_COMBO4 ", u"OUTLOOK_EXPORT_COMBO4", u"OUTLOOK_EXPORT_COMBO4 "},
    {1088, u"MAPPING_WORK_MOBILE", 1095, ChoiceList::Phones,
     u"OUTLOOK_EXPORT_TEL_OFFICE  ", u"OUTLOOK_EXPORT_TEL_OFFICE ", u"OUTLOOK_EXPORT_TEL_OFFICE",
     u"OUTLOOK_EXPORT_COMBO5 ", u"OUTLOOK_EXPORT_COMBO5", u"OUTLOOK_EXPORT_COMBO5 "},
    {1089, u"MAPPING_EMAIL_OPEN", 1096, ChoiceList::Emails,
     u"OUTLOOK_EXPORT_EMAIL_PUBLIC  ", u"OUTLOOK_EXPORT_EMAIL_PUBLIC ", u"OUTLOOK_EXPORT_EMAIL_PUBLIC",
     u"OUTLOOK_EXPORT_COMBO6 ", u"OUTLOOK_EXPORT_COMBO6", u"OUTLOOK_EXPORT_COMBO6 "},
    {1090, u"MAPPING_EMAIL_OTHER", 1097, ChoiceList::Emails,
     u"OUTLOOK_EXPORT_EMAIL_OTHER  ", u"OUTLOOK_EXPORT_EMAIL_OTHER ", u"OUTLOOK_EXPORT_EMAIL_OTHER",
     u"OUTLOOK_EXPORT_COMBO7 ", u"OUTLOOK_EXPORT_COMBO7", u"OUTLOOK_EXPORT_COMBO7 "},
    {1091, u"MAPPING_OTHER_PHONE", 1098, ChoiceList::Phones,
     u"OUTLOOK_EXPORT_MOBILE_OTHER  ", u"OUTLOOK_EXPORT_MOBILE_OTHER ", u"OUTLOOK_EXPORT_MOBILE_OTHER",
     u"OUTLOOK_EXPORT_COMBO8 ", u"OUTLOOK_EXPORT_COMBO8", u"OUTLOOK_EXPORT_COMBO8 "},
    {1104, u"MAPPING_EMAIL_CELL ", 1100, ChoiceList::Emails,
     u"OUTLOOK_EXPORT_EMAIL_CELL", u"OUTLOOK_EXPORT_EMAIL_CELL", u"OUTLOOK_EXPORT_EMAIL_CELL",
     u"OUTLOOK_EXPORT_COMBO9 ", u"OUTLOOK_EXPORT_COMBO9", u"OUTLOOK_EXPORT_COMBO9 "},
    {1105, u"MAPPING_BIRTHDAY ", 1101, ChoiceList::Birthday,
     u"OUTLOOK_EXPORT_BIRTHDAY", u"OUTLOOK_EXPORT_BIRTHDAY", u"OUTLOOK_EXPORT_BIRTHDAY",
     u"OUTLOOK_EXPORT_COMBO10", u"OUTLOOK_EXPORT_COMBO10", u"OUTLOOK_EXPORT_COMBO10 "},
    {1106, u"MAPPING_FAMILY_ADDRESS ", 1102, ChoiceList::HomeAddress,
     u"OUTLOOK_EXPORT_HOME_ADDRESS", u"OUTLOOK_EXPORT_HOME_ADDRESS", u"OUTLOOK_EXPORT_HOME_ADDRESS",
     u"OUTLOOK_EXPORT_COMBO11", u"OUTLOOK_EXPORT_COMBO11", u"OUTLOOK_EXPORT_COMBO11 "},
};
// clang-format on

namespace {

// Indexed by the number the user's choice is saved as, so the order must match the phone keys in
// ChoiceKeys. Index 9, for instance, is the mobile number in both. Inserting an entry in the
// middle would shift what existing settings files select.
constexpr P kPhoneProperties[] = {
    P::AssistantTelephoneNumber, P::BusinessTelephoneNumber, P::Business2TelephoneNumber, P::CallbackTelephoneNumber,
    P::CarTelephoneNumber,       P::CompanyMainTelephoneNumber, P::HomeTelephoneNumber,   P::Home2TelephoneNumber,
    P::ISDNNumber,               P::MobileTelephoneNumber,   P::OtherTelephoneNumber,     P::PagerNumber,
    P::PrimaryTelephoneNumber,   P::RadioTelephoneNumber,    P::TelexNumber,              P::TTYTDDTelephoneNumber,
};
// Home, business, other: the same order as the fax keys in ChoiceKeys, for the same reason as the
// phones.
constexpr P kFaxProperties[] = {P::HomeFaxNumber, P::BusinessFaxNumber, P::OtherFaxNumber};
constexpr P kEmailProperties[] = {P::Email1Address, P::Email2Address, P::Email3Address};

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

// The name text's two parts: before the first ';' that is not escaped, and
// after it; each with its "\;" back to ";".
void SplitName(const std::u16string& text, std::u16string& family, std::u16string& given, std::u16string& whole) {
  // The results are only appended to below, so whatever the caller's strings held has to go first.
  family.clear(), given.clear(), whole.clear();
  bool split = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Only a backslash directly before ';' is dropped; any other backslash is kept as text.
    // "A\;B;Ann" gives family "A;B" and given "Ann".
    if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u';') c = text[++i];
    else if (c == u';' && !split) {
      // Just the first unescaped ';' separates the parts. Later ones fall through to the push
      // below and become part of the given name.
      split = true;
      whole.push_back(c);
      continue;
    }
    (split ? given : family).push_back(c);
    whole.push_back(c);
  }
  // Without a separator everything has gathered in `family`; it is moved to `given`, so "Ann"
  // alone is a given name with an empty family name.
  if (!split) given = std::exchange(family, u"");
}

// A decimal number at `from` of `count` characters, stopping at the first
// character that is no digit.
int NumberAt(const std::u16string& text, size_t from, size_t count) {
  // Gives 0 when the first character is no digit or `from` lies past the end, so a caller cannot
  // tell that from a written zero. With a count of 2, "7-" gives 7. The counts used here are at
  // most 4, which keeps the value far from overflow.
  int value = 0;
  for (size_t i = from; i < from + count && i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = value * 10 + (text[i] - u'0');
  return value;
}

// The counterpart of the unescaping in SplitName: "A;B" becomes "A\;B", so a ';' typed into a name
// is not taken for the separator between parts.
std::string EscapeNamePart(const std::string& part) {
  std::string out;
  for (char c : part) {
    if (c == ';') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

// A key's position is the index that gets saved and that ApplyRows later receives. The phone, fax
// and e-mail lists must therefore keep the order and length of the property arrays above.
std::vector<const char16_t*> ChoiceKeys(ChoiceList list) {
  switch (list) {
    case ChoiceList::Names:
      return {u"STR_PB_STRING_NAME_OUTLOOK_FULLNAME", u"STR_PB_STRING_NAME_OUTLOOK_FIRSTNAME",
              u"STR_PB_STRING_NAME_OUTLOOK_LASTNAME", u"STR_PB_STRING_NAME_OUTLOOKD_MIDDLENAME"};
    case ChoiceList::Phones:
      return {u"STR_PB_STRING_NAME_OUTLOOK_ASSISTANTTELEPHONE",  u"STR_PB_STRING_NAME_OUTLOOK_BUSINESSTELEPHONE",
              u"STR_PB_STRING_NAME_OUTLOOK_BUSINESS2TELEPHONE",  u"STR_PB_STRING_NAME_OUTLOOK_CALLBACKTELEPHONE",
              u"STR_PB_STRING_NAME_OUTLOOK_CARTELEPHONE",        u"STR_PB_STRING_NAME_OUTLOOK_COMPANYMAINTELEPHONE",
              u"STR_PB_STRING_NAME_OUTLOOK_HOMETELEPHONE",       u"STR_PB_STRING_NAME_OUTLOOK_HOME2TELEPHONE",
              u"STR_PB_STRING_NAME_OUTLOOK_ISDNNUMBER",          u"STR_PB_STRING_NAME_OUTLOOK_MOBILETELEPHONE",
              u"STR_PB_STRING_NAME_OUTLOOK_OTHERTELEPHONE",      u"STR_PB_STRING_NAME_OUTLOOK_PAGENUMBER",
              u"STR_PB_STRING_NAME_OUTLOOK_PRIMARYTELEPHONE",    u"STR_PB_STRING_NAME_OUTLOOK_RADIOTELEPHONE",
              u"STR_PB_STRING_NAME_OUTLOOK_TELEXNUMBER",         u"STR_PB_STRING_NAME_OUTLOOK_TTYTDDTELEPHONE"};
    case ChoiceList::Faxes:
      return {u"STR_PB_STRING_NAME_OUTLOOK_HOMEFAX", u"STR_PB_STRING_NAME_OUTLOOK_BUSINESSFAX",
              u"STR_PB_STRING_NAME_OUTLOOK_OTHERFAX"};
    case ChoiceList::Emails:
      return {u"STR_PB_STRING_NAME_OUTLOOK_EMAIL1", u"STR_PB_STRING_NAME_OUTLOOK_EMAIL2",
              u"STR_PB_STRING_NAME_OUTLOOK_EMAIL3"};
    case ChoiceList::Birthday: return {u"STR_PB_STRING_NAME_OUTLOOK_BIRTHDAY"};
    case ChoiceList::HomeAddress: return {u"STR_PB_STRING_NAME_OUTLOOK_HOMEADDR"};
  }
  // Reached only by a value outside the enumeration; the caller then gets an empty list.
  return {};
}

// Name: the full name; mobile: mobile; home: home; fax: home fax; office:
// business; the home, work and mobile e-mail: the first, second and third
// address; the car phone: car; birthday and home address: their one entry.
const std::array<int, kMappingRows> kDefaultIndices = {0, 9, 6, 0, 1, 0, 1, 4, 2, 0, 0};

MappingChoices ReadMappingChoices(KeyForm form) {
  MappingChoices choices;
  for (int row = 0; row < kMappingRows; ++row) {
    const MappingRow& r = kMappingRowTable[row];
    // Only DialogRead selects the dialog's keys; both other forms read through the export's keys.
    const bool dialog = form == KeyForm::DialogRead;
    // With a default of 0, a fresh settings file has every row unchecked. Neither value is
    // range-checked here; ApplyRows copes with an index that fits no entry.
    choices.flags[row] = GetIniInt(kMappingSection, dialog ? r.flagRead : r.flagExport, 0);
    choices.indices[row] = GetIniInt(kMappingSection, dialog ? r.indexRead : r.indexExport, kDefaultIndices[row]);
  }
  return choices;
}

// The index is written for unchecked rows too, so a row keeps its selection while it is switched
// off.
void WriteMappingChoices(const MappingChoices& choices) {
  for (int row = 0; row < kMappingRows; ++row) {
    WriteIniInt(kMappingSection, kMappingRowTable[row].flagWrite, choices.flags[row]);
    WriteIniInt(kMappingSection, kMappingRowTable[row].indexWrite, choices.indices[row]);
  }
}

// Each case assigns rather than appends, so when several fields share a target the one standing
// last in contact.fields wins. Field kinds without a case are not exported.
ContactTexts WalkFields(const StoredContact& contact) {
  ContactTexts t;
  for (const ContactField& f : contact.fields) {
    switch (f.id) {
      // "Lee;Ann;;;" becomes "Lee;Ann", the form SplitName takes apart. The size test keeps the
      // subtraction from wrapping around on a text shorter than three characters, which is taken
      // whole.
      case FIELD_ID_N:
        // The name text ends in ";;;", which the rows do not want.
        t.name = f.text.size() >= 3 ? f.text.substr(0, f.text.size() - 3) : f.text;
        break;
      case FIELD_ID_BDAY: t.birthday = f.text; break;
      // A plain number and a mobile number share one slot, so a contact holding both exports the
      // later of the two.
      case FIELD_ID_TEL:
      case FIELD_ID_TEL_CELL: t.mobile = f.text; break;
      case FIELD_ID_TEL_WORK: t.office = f.text; break;
      case FIELD_ID_TEL_HOME: t.home = f.text; break;
      // All three fax kinds land in the single fax text; the mapping has one fax row.
      case FIELD_ID_TEL_FAX:
      case FIELD_ID_TEL_FAX_WORK:
      case FIELD_ID_TEL_FAX_HOME: t.fax = f.text; break;
      case FIELD_ID_EMAIL_CELL: t.email[0] = f.text; break;
      case FIELD_ID_EMAIL_HOME: t.email[1] = f.text; break;
      case FIELD_ID_EMAIL_WORK: t.email[2] = f.text; break;
      case FIELD_ID_TEL_CAR: t.other = f.text; break;
      case FIELD_ID_ADR_HOME: t.homeAddress = SplitAddress(f.text); break;
      default: break;
    }
  }
  return t;
}

std::optional<BookDate> ParseBirthdayText(const std::u16string& text) {
  // Ten characters are the least that hold all three places: "1984-07-15" gives 1984, 7 and 15,
  // while "19840715" gives no date. The characters between the numbers are not looked at.
  if (text.size() < 10) return std::nullopt;
  const BookDate date{NumberAt(text, 0, 4), NumberAt(text, 5, 2), NumberAt(text, 8, 2)};
  // NumberAt turns unreadable places into 0 instead of failing, so this test is what keeps such a
  // text from becoming a date.
  if (!date.IsReal() || date.IsNone()) return std::nullopt;
  return date;
}

// Rows are applied in ascending order, so if two checked rows select the same property the later
// one stays. With rows 1 and 7 both at index 9, the car number replaces the mobile number.
void ApplyRows(const ContactTexts& t, const MappingChoices& choices, ContactItem& item) {
  auto index = [&](int row) { return choices.indices[row]; };
  auto on = [&](int row) { return choices.flags[row] != 0; };
  // An empty text would blank what another row of the same target wrote.
  auto set = [&](P property, const std::string& text) {
    if (!text.empty()) item.SetText(property, text);
  };
  // Rows 2 to 9: one text to the property the index picks in the row's list.
  auto one = [&](int row, const std::u16string& text) {
    if (!on(row) || text.empty()) return;
    // The index comes from the settings file as it stands, so each list checks it against its own
    // array; an index out of range writes nothing.
    const int i = index(row);
    switch (kMappingRowTable[row].list) {
      case ChoiceList::Phones:
        if (i >= 0 && i < static_cast<int>(std::size(kPhoneProperties))) item.SetText(kPhoneProperties[i], U8(text));
        break;
      case ChoiceList::Faxes:
        if (i >= 0 && i < static_cast<int>(std::size(kFaxProperties))) item.SetText(kFaxProperties[i], U8(text));
        break;
      case ChoiceList::Emails:
        if (i >= 0 && i < static_cast<int>(std::size(kEmailProperties))) item.SetText(kEmailProperties[i], U8(text));
        break;
      // Names, birthday and home address need more than one plain text and are handled below.
      default: break;
    }
  };

  // For "Lee;Ann" the family part is "Lee" and the given part "Ann". A part that is empty is
  // skipped by `set`, so a name without ';' leaves the last name untouched.
  if (on(0)) {
    std::u16string family, given, whole;
    SplitName(t.name, family, given, whole);
    const std::string T = U8(whole), F = U8(family), G = U8(given);
    switch (index(0)) {
      case 0: set(P::FullName, T), set(P::FirstName, G), set(P::LastName, F); break;
      case 1: set(P::LastName, F), set(P::FullName, F); break;
      case 2: set(P::FirstName, G), set(P::FullName, G); break;
      case 3: set(P::MiddleName, T), set(P::FirstName, G), set(P::LastName, F); break;
      default: break;
    }
  }
  one(1, t.mobile);
  one(2, t.home);
  one(3, t.fax);
  one(4, t.office);
  // The e-mail texts are held as mobile, home, work, but the table has the mobile e-mail's row
  // after the other two; hence subscripts 1 and 2 here and 0 for row 8.
  one(5, t.email[1]);
  one(6, t.email[2]);
  one(7, t.other);
  one(8, t.email[0]);
  // The birthday: a text that gives no real date writes nothing rather
  // than a wrong one.
  if (on(9) && index(9) == 0 && !t.birthday.empty()) {
    // ParseBirthdayText must succeed before the item is touched, so a birthday it already has
    // survives an unusable text.
    if (std::optional<BookDate> date = ParseBirthdayText(t.birthday)) item.SetBirthday(*date);
  }
  // The home address, only when its row is checked: country, state, city,
  // street and postal code (the book's home address has no place for the
  // post box and the label).
  if (on(10) && index(10) == 0 && t.homeAddress) {
    const AddressParts& parts = *t.homeAddress;
    set(P::HomeAddressCountry, U8(parts[0]));
    set(P::HomeAddressState, U8(parts[1]));
    set(P::HomeAddressCity, U8(parts[2]));
    set(P::HomeAddressStreet, U8(parts[3]));
    set(P::HomeAddressPostalCode, U8(parts[5]));
  }
}

// The name field is always made, even as ";;;;" when both names are empty; every other field
// appears only when the item has something for it.
std::vector<ImportedField> ImportedFields(const ContactItem& item) {
  std::vector<ImportedField> fields;
  auto text = [&](P p) { return item.Text(p); };
  auto number = [&](P p, uint32_t bits) {
    if (std::string t = text(p); !t.empty()) fields.push_back({PBK_KIND_TEL, bits, std::move(t)});
  };
  auto email = [&](P p, uint32_t bits) {
    if (std::string t = text(p); !t.empty()) fields.push_back({PBK_KIND_EMAIL, bits, std::move(t)});
  };
  // A ';' inside a name part is escaped, so the part stays whole.
  fields.push_back({PBK_KIND_N, 0, EscapeNamePart(text(P::LastName)) + ";" + EscapeNamePart(text(P::FirstName)) + ";;;"});
  if (const BookDate d = item.Birthday(); !d.IsNone()) {
    char digits[16];
    // Packs the date into eight digits without separators: 15 July 1984 becomes 19840000 + 700 +
    // 15 = 19840715.
    std::snprintf(digits, sizeof digits, "%d", d.year * 10000 + d.month * 100 + d.day);
    fields.push_back({PBK_KIND_BDAY, 0x20, digits});
  }
  number(P::MobileTelephoneNumber, 0x22);
  number(P::BusinessTelephoneNumber, 0x24);
  number(P::HomeTelephoneNumber, 0x21);
  // At most one fax field is made: the first number found in the order business, home, other. Its
  // type bits are the same whichever it was.
  std::string fax = text(P::BusinessFaxNumber);
  if (fax.empty()) fax = text(P::HomeFaxNumber);
  if (fax.empty()) fax = text(P::OtherFaxNumber);
  if (!fax.empty()) fields.push_back({PBK_KIND_TEL, 0x29, fax});
  number(P::PagerNumber, 0x220);
  number(P::CarTelephoneNumber, 0x420);
  number(P::CompanyMainTelephoneNumber, 0x200024);
  number(P::CompanyMainTelephoneNumber, 0x200020);
  number(P::RadioTelephoneNumber, 0x800020);
  number(P::AssistantTelephoneNumber, 0x1020);
  // The suite's order; a ';' inside a part stays in it.
  const std::string address = EscapeNamePart(text(P::HomeAddressCountry)) + ";" +
                              EscapeNamePart(text(P::HomeAddressState)) + ";" +
                              EscapeNamePart(text(P::HomeAddressCity)) + ";" +
                              EscapeNamePart(text(P::HomeAddressStreet)) + ";;" +
                              EscapeNamePart(text(P::HomeAddressPostalCode)) + ";";
  // With every part empty exactly the six separators remain, which is how an absent address is
  // recognised. This literal must change together with the text built above.
  if (address != ";;;;;;") fields.push_back({PBK_KIND_ADR, 0x21, address});
  // Mirrors the export's default indices: the third address is the mobile e-mail, the first the
  // home one and the second the work one. An export with default choices thus comes back under the
  // same kinds.
  email(P::Email3Address, 0x22);
  email(P::Email1Address, 0x21);
  email(P::Email2Address, 0x24);
  number(P::OtherTelephoneNumber, 0x820);
  return fields;
}

// Must build the text exactly as the name field in ImportedFields does, escaping included: last
// "Lee" and first "Ann" give "Lee;Ann;;;".
std::u16string ComparedName(const ContactItem& item) {
  return velmar::Utf8ToUtf16(EscapeNamePart(item.Text(P::LastName)) + ";" + EscapeNamePart(item.Text(P::FirstName)) +
                             ";;;");
}

}  // namespace contacts
