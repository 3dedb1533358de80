// The vCard backup folder's file names and the vCard text of one contact.
#include "plugins/contacts/exchange/VcardFolder.h"

#include <iterator>
#include <string_view>

#include "platform/core/quotedprintable.h"
#include "platform/core/utf.h"
#include "ui/cards/CardLibrary.h"

namespace contacts {
namespace {

// What the backup writes of a field id.
enum class Kind { kNone, kName, kBirthday, kAddress, kOrganisation, kText };

Kind KindOf(uint32_t id) {
  switch (id) {
    case FIELD_ID_N: return Kind::kName;
    case FIELD_ID_BDAY: return Kind::kBirthday;
    case FIELD_ID_ADR:
    case FIELD_ID_ADR_HOME:
    case FIELD_ID_ADR_WORK: return Kind::kAddress;
    case FIELD_ID_ORG: return Kind::kOrganisation;
    // Title, photo, group and middle name are not backed up, nor the parts
    // of names, addresses and organisations standing on their own.
    case FIELD_ID_FAMILYNAME:
    case FIELD_ID_GIVENNAME:
    case FIELD_ID_COUNTRY:
    case FIELD_ID_PROVINCE:
    case FIELD_ID_CITY:
    case FIELD_ID_STREET:
    case FIELD_ID_POSTBOX:
    case FIELD_ID_POSTCODE:
    case FIELD_ID_LABEL:
    case FIELD_ID_TITLE:
    case FIELD_ID_ORG_NAME:
    case FIELD_ID_ORG_UNIT:
    case FIELD_ID_PHOTO:
    case FIELD_ID_X_GROUP:
    case FIELD_ID_MIDDLENAME:
    case FIELD_ID_UNKNOWN: return Kind::kNone;
    default:
      // Every other id of the table is a number, an e-mail, web or IM
      // address, the note or the nickname.
      return id >= FIELD_ID_N && id <= FIELD_ID_NICKNAME ? Kind::kText : Kind::kNone;
  }
}

constexpr uint32_t kVcardAddressIds[] = {FIELD_ID_POSTBOX,  FIELD_ID_LABEL,    FIELD_ID_STREET, FIELD_ID_CITY,
                                         FIELD_ID_PROVINCE, FIELD_ID_POSTCODE, FIELD_ID_COUNTRY};
// The line that tells a backup written in the vCard order from an earlier one.
constexpr std::string_view kOrderLine = "X-VELMAR-ADR-ORDER:VCARD";

constexpr size_t kNamePartLimit = 1024;
constexpr size_t kAddressPartLimit = 512;
// Our own reader skips longer lines; other readers fold or refuse them.
constexpr size_t kMaxLine = 999;
constexpr std::string_view kPlain = ";CHARSET=UTF-8:";
constexpr std::string_view kQuoted = ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";

const char* PlainText(const TC_PBK_FIELD& node) {
  if (node.bComposite || !node.pValue) return nullptr;
  return static_cast<const char*>(node.pValue->pData);
}

// The texts of a compound node's parts named by `ids`, "" where there is
// none; a later part of one id replaces an earlier one.
template <size_t N>
void Parts(const TC_PBK_FIELD& node, const uint32_t (&ids)[N], std::string_view (&parts)[N]) {
  if (!node.bComposite || !node.pValue) return;
  for (auto* c = static_cast<const TC_PBK_FIELD*>(node.pValue->pData); c; c = c->pNext) {
    const char* text = PlainText(*c);
    if (!text || !c->pszName) continue;
    const uint32_t id = cards::CardLibrary::Get().FieldId(c->pszName);
    for (size_t i = 0; i < N; ++i)
      if (ids[i] == id) parts[i] = text;
  }
}

std::string_view Cut(std::string_view part, size_t limit) { return part.substr(0, velmar::Utf8CutPoint(part, limit)); }

// A ";" inside a part would split the value on reading: it is escaped (a
// name's, an organisation's and an address's part alike).
void AppendEscaped(std::string& out, std::string_view part, size_t limit) {
  for (char c : Cut(part, limit)) {
    if (c == ';') out.push_back('\\');
    out.push_back(c);
  }
}

// The value of one field; false when the field gives no line.
bool Value(uint32_t id, const TC_PBK_FIELD& node, std::string& out) {
  if (!node.pValue || !node.pValue->pData) return false;
  switch (KindOf(id)) {
    case Kind::kName:
    case Kind::kOrganisation: {
      // Family and given name, or the organisation's name and unit; a name
      // ends with the three parts no contact fills.
      const bool isName = KindOf(id) == Kind::kName;
      const uint32_t ids[] = {isName ? FIELD_ID_FAMILYNAME : FIELD_ID_ORG_NAME,
                              isName ? FIELD_ID_GIVENNAME : FIELD_ID_ORG_UNIT};
      std::string_view parts[2];
      if (!node.bComposite) return false;
      Parts(node, ids, parts);
      AppendEscaped(out, parts[0], kNamePartLimit);
      out.push_back(';');
      AppendEscaped(out, parts[1], kNamePartLimit);
      if (isName) out.append(";;;");
      return true;
    }
    case Kind::kAddress: {
      // The vCard standard's order, in which every address book program
      // reads the parts: post box, extended address (the label), street,
      // city, region, postal code, country.
      std::string_view parts[std::size(kVcardAddressIds)];
      if (!node.bComposite) return false;
      Parts(node, kVcardAddressIds, parts);
      for (size_t i = 0; i < std::size(kVcardAddressIds); ++i) {
        if (i) out.push_back(';');
        AppendEscaped(out, parts[i], kAddressPartLimit);
      }
      return true;
    }
    case Kind::kBirthday: {
      // Written also when empty; YYYYMMDD as YYYY/MM/DD.
      const char* text = PlainText(node);
      if (!text) return false;
      std::string_view t(text);
      if (t.size() == 8) out.append(t.substr(0, 4)).append("/").append(t.substr(4, 2)).append("/").append(t.substr(6));
      else out.append(t);
      return true;
    }
    case Kind::kText: {
      const char* text = PlainText(node);
      if (!text || !*text) return false;
      out.append(text);
      return true;
    }
    case Kind::kNone: break;
  }
  return false;
}

bool NeedsQuoting(std::string_view value, size_t prefixLength) {
  if (prefixLength + kPlain.size() + value.size() > kMaxLine) return true;
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

std::string VcardBackupName(int location, uint32_t contactId) {
  const char* code = nullptr;
  switch (location) {
    case MEC_LOCATION_SIM: code = "00_"; break;
    case MEC_LOCATION_PHONE: code = "01_"; break;
    case MEC_LOCATION_PC: code = "02_"; break;
    case MEC_LOCATION_SIM2: code = "03_"; break;
    default: return {};
  }
  return code + std::to_string(contactId) + ".vcf";
}

std::string VcardBackupText(const StoredContact& contact) {
  std::string out = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  // Address book programs keep apart, and list, only cards with an id: the
  // file's name is unique in its folder.
  const std::string name = VcardBackupName(contact.location, contact.contactId);
  if (!name.empty()) out.append("UID:").append(name, 0, name.size() - 4).append("\r\n");
  out.append(kOrderLine).append("\r\n");
  std::string value;
  for (const ContactField& field : contact.fields) {
    const TC_PBK_FIELD* node = field.node.get();
    if (!node || !node->pszName) continue;
    value.clear();
    if (!Value(field.id, *node, value)) continue;
    const std::string_view name(node->pszName);
    out.append(name);
    if (NeedsQuoting(value, name.size())) {
      out.append(kQuoted);
      velmar::AppendQuotedPrintable(out, value, name.size() + kQuoted.size());
    } else {
      out.append(kPlain).append(value);
    }
    out.append("\r\n");
  }
  out.append("END:VCARD\r\n");
  return out;
}

bool IsEarlierBackup(std::string_view text) {
  if (text.find(kOrderLine) != std::string_view::npos) return false;
  // "UID:" and the file name's store code, "_" and the contact id.
  for (size_t at = text.find("\nUID:"); at != std::string_view::npos; at = text.find("\nUID:", at + 1)) {
    std::string_view uid = text.substr(at + 5);
    uid = uid.substr(0, uid.find_first_of("\r\n"));
    if (uid.size() < 4 || uid[0] != '0' || uid[1] < '0' || uid[1] > '3' || uid[2] != '_') continue;
    if (uid.find_first_not_of("0123456789", 3) == std::string_view::npos) return true;
  }
  return false;
}

void TakeEarlierAddressOrder(TC_PBK_ENTRY& entry) {
  cards::CardLibrary& cards = cards::CardLibrary::Get();
  for (TC_PBK_FIELD** link = &entry.pFieldList; *link; link = &(*link)->pNext) {
    TC_PBK_FIELD* node = *link;
    const uint32_t id = node->pszName ? cards.FieldId(node->pszName) : 0;
    if ((id != FIELD_ID_ADR && id != FIELD_ID_ADR_HOME && id != FIELD_ID_ADR_WORK) || !node->bComposite) continue;
    // The reader took the earlier file's parts for the vCard order: what it
    // put in each place of that order is the suite's part of that place.
    std::string_view read[std::size(kVcardAddressIds)];
    Parts(*node, kVcardAddressIds, read);
    std::string suite;
    for (size_t i = 0; i < std::size(read); ++i) {
      if (i) suite.push_back(';');
      AppendEscaped(suite, read[i], kAddressPartLimit);
    }
    const uint32_t type = id == FIELD_ID_ADR_HOME ? PBK_TYPE_HOME : id == FIELD_ID_ADR_WORK ? PBK_TYPE_WORK : 0;
    TC_PBK_FIELD* mended = cards.Emit(PBK_KIND_ADR, type | PBK_TYPE_CHARSET_UTF8, suite.c_str());
    if (!mended) continue;
    mended->pNext = node->pNext;
    node->pNext = nullptr;
    cards.FreeFields(node);
    *link = mended;
  }
}

bool IsVcardFileName(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".vcf";
}

}  // namespace contacts
