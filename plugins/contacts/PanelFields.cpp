/*
 * Turns the rows of four contact editor panels into typed fields on saving, and a stored contact's
 * fields back into rows on loading. One static table per panel ties a menu command to its label
 * key, card property, field id, type bits and card kind, and KindOf looks commands up there.
 * Saving skips empty rows and copies the table's values into the fields; FieldRowsOf goes the
 * other way with a switch on the field id. The "/" and ";" swap and the organisation escaping have
 * to stay mirror images in the two directions. No state is kept between calls.
 */
#include "plugins/contacts/PanelFields.h"

#include <algorithm>
#include <cstdio>

#include "device/types/ContactEntry.h"
#include "platform/core/utf.h"

namespace contacts::rows {

namespace {

// Several of these keys are written with trailing blanks where the editor
// has always written them so; a key names the same text without them.
const Kind kEmailKinds[] = {
    {kCmdHomeEmail, u"PB_LAB_NEW_PER_EMAIL_STR", "EMAIL;HOME", FIELD_ID_EMAIL_HOME, 0x21, PBK_KIND_EMAIL},
    {kCmdWorkEmail, u"PB_LAB_NEW_PUB_EMAIL_STR ", "EMAIL;WORK", FIELD_ID_EMAIL_WORK, 0x24, PBK_KIND_EMAIL},
    {kCmdInternetEmail, u"PB_LAB_NEW_INTERNET_EMAIL_STR ", "EMAIL;INTERNET", FIELD_ID_EMAIL_INTERNET, 0x8000020,
     PBK_KIND_EMAIL},
    {kCmdMobileEmail, u"PB_LAB_NEW_CELL_EMAIL_STR", "EMAIL;CELL", FIELD_ID_EMAIL_CELL, 0x22, PBK_KIND_EMAIL},
};

// The order here does not matter, since MenuOf lists its own. A further messenger needs a line
// here, its command in MenuOf and a case in FieldRowsOf, or it could be saved but not shown again.
const Kind kImKinds[] = {
    {kCmdSkype, u"PB_LAB_NEW_SKYPE_STR ", "IM;SKYPE", FIELD_ID_IM_SKYPE, 0x20020, PBK_KIND_IM},
    {kCmdAim, u"PB_LAB_NEW_AIM_STR  ", "IM;AIM", FIELD_ID_IM_AIM, 0x10020, PBK_KIND_IM},
    {kCmdMsn, u"PB_LAB_NEW_MSN_STR ", "IM;MSN", FIELD_ID_IM_MSN, 0x8020, PBK_KIND_IM},
    {kCmdJabber, u"PB_LAB_NEW_JABBER_STR ", "IM;JABBER", FIELD_ID_IM_JABBER, 0x100020, PBK_KIND_IM},
    {kCmdQq, u"PB_LAB_NEW_QQ_STR", "IM;QQ", FIELD_ID_IM_QQ, 0x4020, PBK_KIND_IM},
    {kCmdGoogleTalk, u"PB_LAB_NEW_GOOGLETALK_STR ", "IM;GOOGLETALK", FIELD_ID_IM_GOOGLETALK, 0x40020, PBK_KIND_IM},
    {kCmdIcq, u"PB_LAB_NEW_ICQ_STR ", "IM;ICQ", FIELD_ID_IM_ICQ, 0x80020, PBK_KIND_IM},
    // The one kind passed without the UTF-8 mark, as the encoder has always been given it.
    {kCmdYahoo, u"PB_LAB_NEW_YAHOO_STR", "IM;YAHOO", FIELD_ID_IM_YAHOO, 0x10000000, PBK_KIND_IM},
};

const Kind kAddressKinds[] = {
    {kCmdHomeAddress, u"PB_LAB_NEW_ADDHOME_STR", "ADR;HOME", FIELD_ID_ADR_HOME, 0x21, PBK_KIND_ADR},
    {kCmdWorkAddress, u"PB_LAB_NEW_ADDWORK_STR", "ADR;WORK", FIELD_ID_ADR_WORK, 0x24, PBK_KIND_ADR},
};

// kKindOrgUnit has no line here, so KindOf gives null for it. SaveMoreInfoRows relies on that to
// leave unit rows out of its general branch and join them to an organisation instead.
const Kind kMoreInfoKinds[] = {
    {kCmdOrganisation, u"PB_LAB_NEW_ORGNAME_STR", "ORG", FIELD_ID_ORG, 0x20, PBK_KIND_ORG},
    {kCmdNote, u"PB_LAB_NEW_NOTE_STR ", "NOTE", FIELD_ID_NOTE, 0x20, PBK_KIND_NOTE},
    {kCmdNickname, u"PB_LAB_NEW_NICKNAME_STR ", "NICKNAME", FIELD_ID_NICKNAME, 0x20, PBK_KIND_NICKNAME},
    {kCmdWebAddress, u"PB_LAB_NEW_URLHOME_STR ", "URL", FIELD_ID_URL, 0x20, PBK_KIND_URL},
};

// The array size is deduced, so a table can grow without a count to update. The result points into
// a static table and stays valid for the whole run.
template <size_t N>
const Kind* Find(const Kind (&kinds)[N], UINT command) {
  for (const Kind& k : kinds) {
    if (k.command == command) return &k;
  }
  return nullptr;
}

bool OnSim(int location) { return location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Plain fields of one kind per row, in row order; empty rows are not saved.
std::vector<FieldOut> PlainFields(Panel panel, const std::vector<RowValue>& rows, bool slashesAreParts) {
  std::vector<FieldOut> out;
  for (const RowValue& row : rows) {
    // Looked up in this panel's own table: a command of another panel gives null and its row is
    // dropped.
    const Kind* kind = KindOf(panel, row.kind);
    if (!kind || row.value.empty()) continue;
    std::u16string value = row.value;
    // "12 High St/Leeds" is stored as "12 High St;Leeds"; the slashed lambda in FieldRowsOf undoes
    // this on loading.
    if (slashesAreParts) std::replace(value.begin(), value.end(), u'/', u';');
    out.push_back({kind->typeBits, velmar::Utf16ToUtf8(value), kind->property, kind->cardKind});
  }
  return out;
}

// A ";" inside an organisation part is written as two backslashes and ";",
// so the card formats keep it inside its part.
std::string EscapedOrgPart(const std::u16string& part) {
  std::string out;
  // Going byte by byte is sound in UTF-8, because the bytes of a multi-byte character are all 0x80
  // or above and cannot be mistaken for ";".
  for (char c : velmar::Utf16ToUtf8(part)) {
    if (c == ';') out.append("\\\\;");
    else out.push_back(c);
  }
  return out;
}

// The inverse of EscapedOrgPart, on UTF-16 text. A backslash that is not part of the full
// three-character mark is kept as it is.
std::u16string UnescapedOrgPart(std::u16string_view part) {
  std::u16string out;
  for (size_t i = 0; i < part.size(); ++i) {
    // Near the end substr gives fewer than three characters, which simply compares unequal.
    if (part.substr(i, 3) == u"\\\\;") {
      out.push_back(u';');
      // Two here and one from the loop step over the whole mark.
      i += 2;
    } else {
      out.push_back(part[i]);
    }
  }
  return out;
}

}  // namespace

const Kind* KindOf(Panel panel, UINT command) {
  switch (panel) {
    case Panel::kEmail: return Find(kEmailKinds, command);
    case Panel::kIm: return Find(kImKinds, command);
    case Panel::kAddress: return Find(kAddressKinds, command);
    case Panel::kMoreInfo: return Find(kMoreInfoKinds, command);
  }
  // Reached only by a value that is none of the enumerators.
  return nullptr;
}

// Only the e-mail menu depends on the location; for the other panels MayAddRowOf is what refuses
// rows on a SIM.
std::vector<UINT> MenuOf(Panel panel, int location) {
  switch (panel) {
    case Panel::kEmail:
      if (OnSim(location)) return {kCmdMobileEmail};
      return {kCmdHomeEmail, kCmdWorkEmail, kCmdInternetEmail, kCmdMobileEmail};
    case Panel::kIm: return {kCmdSkype, kCmdAim, kCmdMsn, kCmdJabber, kCmdQq, kCmdGoogleTalk, kCmdIcq, kCmdYahoo};
    case Panel::kAddress: return {kCmdHomeAddress, kCmdWorkAddress};
    case Panel::kMoreInfo: return {kCmdOrganisation, kCmdNote, kCmdNickname, kCmdWebAddress};
  }
  return {};
}

// Off a SIM the count comes from the ids handed out, three to a row. For e-mail, nextId 51057
// gives (51057 - 51000) / 3 = 19, below 20, so a row may be added; 51060 gives 20 and is refused.
// The first ids must therefore match those the panels start from.
bool MayAddRowOf(Panel panel, int location, bool simCapable, int nextId, int rowCount) {
  int firstId = 0, limit = 0;
  switch (panel) {
    case Panel::kEmail:
      // Counts present rows, so removing the one e-mail makes room for another.
      if (OnSim(location)) return simCapable && rowCount < 1;
      firstId = kEmailFirstId, limit = 20;
      break;
    case Panel::kIm:
      if (OnSim(location)) return false;
      firstId = kImFirstId, limit = 10;
      break;
    case Panel::kAddress:
      if (OnSim(location)) return false;
      firstId = kAddressFirstId, limit = 10;
      break;
    case Panel::kMoreInfo:
      if (OnSim(location)) return false;
      firstId = kMoreInfoFirstId, limit = 7;
      break;
  }
  // Removed rows keep counting until the panel is cleared, as the editor
  // has always counted.
  return (nextId - firstId) / 3 < limit;
}

// Looser than the check below: "a@@b" holds only permitted characters and still fails
// IsValidEmailAddress, so filtering does not replace the check on saving.
std::optional<std::u16string> FilterAddress(const std::u16string& text) {
  return WithoutFirstRunOutside(text, kAddressChars);
}

bool IsValidEmailAddress(const std::u16string& address) {
  const size_t at = address.find(u'@');
  if (at == std::u16string::npos || at == 0 || at + 1 == address.size()) return false;
  const std::u16string_view local(address.data(), at);
  // front() and back() need a non-empty local part, which the test for at == 0 has ensured.
  if (local.front() == u'.' || local.back() == u'.' || local.find(u"..") != std::u16string_view::npos) return false;
  for (char16_t c : local) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'-' && c != u'_' && c != u'+' && c != u'.') return false;
  }
  std::u16string_view domain(address.data() + at + 1, address.size() - at - 1);
  int labels = 0;
  for (size_t dot = domain.find(u'.'); dot != std::u16string_view::npos; dot = domain.find(u'.')) {
    // Every label before a dot holds one character or more.
    if (dot == 0) return false;
    for (char16_t c : domain.substr(0, dot)) {
      if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'-') return false;
    }
    ++labels;
    // Drops the label and its dot, so after the loop domain holds what follows the last dot, empty
    // if the address ends in one.
    domain.remove_prefix(dot + 1);
  }
  if (labels == 0 || domain.size() < 2) return false;
  return std::all_of(domain.begin(), domain.end(), IsAsciiLetter);
}

EmailSave SaveEmailRows(const std::vector<RowValue>& rows) {
  EmailSave out;
  for (const RowValue& row : rows) {
    const Kind* kind = KindOf(Panel::kEmail, row.kind);
    if (!kind || row.value.empty()) continue;
    if (!IsValidEmailAddress(row.value)) {
      out.invalid = true;
      // Fields gathered before the bad address stay in the result, so a caller has to look at
      // invalid and not at whether fields is empty.
      break;
    }
    const std::string value = velmar::Utf16ToUtf8(row.value);
    if (row.kind == kCmdMobileEmail) out.simEmail = value;
    out.fields.push_back({kind->typeBits, value, kind->property, kind->cardKind});
  }
  return out;
}

std::vector<FieldOut> SaveImRows(const std::vector<RowValue>& rows) { return PlainFields(Panel::kIm, rows, false); }

std::vector<FieldOut> SaveAddressRows(const std::vector<RowValue>& rows) {
  return PlainFields(Panel::kAddress, rows, true);
}

// Two passes: the units are collected first, then handed out in order as organisations turn up.
// Organisations A and B with the one unit X give "A;X" and "B"; organisation A with units X and Y
// gives "A;X" and, at the end, ";Y". Empty rows hold no place in this pairing.
std::vector<FieldOut> SaveMoreInfoRows(const std::vector<RowValue>& rows) {
  std::vector<std::u16string> units;
  for (const RowValue& row : rows) {
    if (row.kind == kKindOrgUnit && !row.value.empty()) units.push_back(row.value);
  }
  size_t nextUnit = 0;
  // Not null, as kCmdOrganisation is in the table; the uses below depend on it.
  const Kind* org = KindOf(Panel::kMoreInfo, kCmdOrganisation);
  std::vector<FieldOut> out;
  for (const RowValue& row : rows) {
    if (row.value.empty()) continue;
    if (row.kind == kCmdOrganisation) {
      std::string value = EscapedOrgPart(row.value);
      // The joining ";" is added after escaping, so it stays the one bare separator between name
      // and unit.
      if (nextUnit < units.size()) value += ";" + EscapedOrgPart(units[nextUnit++]);
      out.push_back({org->typeBits, std::move(value), org->property, org->cardKind});
    } else if (const Kind* kind = KindOf(Panel::kMoreInfo, row.kind)) {
      out.push_back({kind->typeBits, velmar::Utf16ToUtf8(row.value), kind->property, kind->cardKind});
    }
  }
  // Units without an organisation of their own keep an empty one.
  for (; nextUnit < units.size(); ++nextUnit) {
    out.push_back({org->typeBits, ";" + EscapedOrgPart(units[nextUnit]), org->property, org->cardKind});
  }
  return out;
}

// 7 March 1985 gives "19850307". The year is not padded.
std::string BirthdayValue(const editor::Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%d%02d%02d", date.year, date.month, date.day);
  return text;
}

std::u16string BirthdayFormat(const std::u16string& dateStyle) {
  static constexpr std::u16string_view kDayFirst = u"DDMMYYYY";
  // The lengths are compared first because std::equal reads as many characters of kDayFirst as
  // dateStyle has. Lower case is folded, so "ddmmyyyy" matches too; a style other than this one
  // gives the year-first format.
  const bool dayFirst = dateStyle.size() == kDayFirst.size() &&
                        std::equal(dateStyle.begin(), dateStyle.end(), kDayFirst.begin(), [](char16_t a, char16_t b) {
                          return (a >= u'a' && a <= u'z' ? a - 32 : a) == b;
                        });
  return dayFirst ? u"dd-MM-yyyy" : u"yyyy-MM-dd";
}

LoadedRows FieldRowsOf(const StoredContact& contact) {
  LoadedRows out;
  const bool onSim = OnSim(contact.location);
  auto slashed = [](std::u16string text) {
    std::replace(text.begin(), text.end(), u';', u'/');
    return text;
  };
  for (const ContactField& f : contact.fields) {
    if (f.text.empty()) continue;
    switch (f.id) {
      case FIELD_ID_EMAIL_CELL: out.email.push_back({kCmdMobileEmail, f.text}); break;
      case FIELD_ID_EMAIL_HOME:
      case FIELD_ID_EMAIL_WORK:
      case FIELD_ID_EMAIL_INTERNET:
        // The mobile case above has no such test, matching MenuOf, which offers that kind on a
        // SIM.
        if (onSim) break;
        out.email.push_back({f.id == FIELD_ID_EMAIL_HOME   ? kCmdHomeEmail
                             : f.id == FIELD_ID_EMAIL_WORK ? kCmdWorkEmail
                                                           : kCmdInternetEmail,
                             f.text});
        break;
      case FIELD_ID_IM_YAHOO: out.im.push_back({kCmdYahoo, f.text}); break;
      case FIELD_ID_IM_QQ: out.im.push_back({kCmdQq, f.text}); break;
      case FIELD_ID_IM_MSN: out.im.push_back({kCmdMsn, f.text}); break;
      case FIELD_ID_IM_AIM: out.im.push_back({kCmdAim, f.text}); break;
      case FIELD_ID_IM_SKYPE: out.im.push_back({kCmdSkype, f.text}); break;
      case FIELD_ID_IM_GOOGLETALK: out.im.push_back({kCmdGoogleTalk, f.text}); break;
      case FIELD_ID_IM_ICQ: out.im.push_back({kCmdIcq, f.text}); break;
      case FIELD_ID_IM_JABBER: out.im.push_back({kCmdJabber, f.text}); break;
      // An address without a type becomes a home row, and so is saved as "ADR;HOME" afterwards.
      case FIELD_ID_ADR:
      case FIELD_ID_ADR_HOME: out.address.push_back({kCmdHomeAddress, slashed(f.text)}); break;
      case FIELD_ID_ADR_WORK: out.address.push_back({kCmdWorkAddress, slashed(f.text)}); break;
      case FIELD_ID_ORG: {
        // The card formats give an organisation as name ";" unit.
        size_t sep = f.text.find(u';');
        while (sep != std::u16string::npos && sep > 0 && f.text[sep - 1] == u'\\') sep = f.text.find(u';', sep + 1);
        const std::u16string_view text(f.text);
        // With no separator sep is npos, and substr then takes the whole text as the name.
        const std::u16string name = UnescapedOrgPart(text.substr(0, sep));
        const std::u16string unit =
            sep == std::u16string::npos ? std::u16string() : UnescapedOrgPart(text.substr(sep + 1));
        if (!name.empty()) out.moreInfo.push_back({kCmdOrganisation, name});
        if (!unit.empty()) out.moreInfo.push_back({kKindOrgUnit, unit});
        break;
      }
      case FIELD_ID_ORG_NAME: out.moreInfo.push_back({kCmdOrganisation, f.text}); break;
      case FIELD_ID_ORG_UNIT: out.moreInfo.push_back({kKindOrgUnit, f.text}); break;
      case FIELD_ID_NOTE: out.moreInfo.push_back({kCmdNote, f.text}); break;
      case FIELD_ID_NICKNAME: out.moreInfo.push_back({kCmdNickname, f.text}); break;
      case FIELD_ID_URL: out.moreInfo.push_back({kCmdWebAddress, f.text}); break;
      // A later birthday field replaces an earlier one.
      case FIELD_ID_BDAY: out.birthday = editor::ParseBirthday(f.text); break;
      default: break;
    }
  }
  return out;
}

}  // namespace contacts::rows
