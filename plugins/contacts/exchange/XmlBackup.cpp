// The XML backup and restore of one side of the contacts window: the PC
// store (kind 2), or the phone memory with both SIM cards (kind 1). A
// restore empties the side after asking, then stores one new contact per
// ITEM into the location it was backed up from.
#include "plugins/contacts/exchange/XmlBackup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "platform/core/filewrite.h"
#include "platform/core/utf.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/exchange/RowImport.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;

namespace contacts::xmlbackup {

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
// A name or organisation part is written up to this many bytes.
constexpr size_t kPartLimit = 1024;

// One field element: how the backup names it, which fields are written as
// it, and how the restore builds the field again: with the card formats'
// kind and type bits, or, where they build none, as a plain node of
// `ownName`.
struct Element {
  const char* name;
  uint32_t fieldId;
  uint32_t alsoFrom;  // a second field written as this element (0: none)
  int32_t kind;
  uint32_t type;
  const char* ownName;
};

constexpr Element kElements[] = {
    {"szName", FIELD_ID_N, 0, PBK_KIND_N, 0, nullptr},
    {"szBirthday", FIELD_ID_BDAY, 0, PBK_KIND_BDAY, 0x20, nullptr},
    {"TEL:CELL", FIELD_ID_TEL_CELL, FIELD_ID_TEL, PBK_KIND_TEL, 0x22, nullptr},
    {"TEL:WORK", FIELD_ID_TEL_WORK, 0, PBK_KIND_TEL, 0x24, nullptr},
    {"TEL:HOME", FIELD_ID_TEL_HOME, 0, PBK_KIND_TEL, 0x21, nullptr},
    {"TEL:VOICE", FIELD_ID_TEL_VOICE, 0, PBK_KIND_TEL, 0x2020, nullptr},
    {"TEL:VIDEO", FIELD_ID_TEL_VIDEO, 0, 0, 0, "TEL;VIDEO"},
    {"TEL:FAX", FIELD_ID_TEL_FAX, 0, PBK_KIND_TEL, 0x28, nullptr},
    {"TEL:PREF", FIELD_ID_TEL_PREF, 0, PBK_KIND_TEL, 0x120, nullptr},
    {"TEL:PAGER", FIELD_ID_TEL_PAGER, 0, PBK_KIND_TEL, 0x220, nullptr},
    {"TEL:CELL:WORK", FIELD_ID_TEL_CELL_WORK, 0, PBK_KIND_TEL, 0x26, nullptr},
    {"TEL:CELL:HOME", FIELD_ID_TEL_CELL_HOME, 0, PBK_KIND_TEL, 0x23, nullptr},
    {"TEL:FAX:WORK", FIELD_ID_TEL_FAX_WORK, 0, PBK_KIND_TEL, 0x2C, nullptr},
    {"TEL:FAX:HOME", FIELD_ID_TEL_FAX_HOME, 0, PBK_KIND_TEL, 0x29, nullptr},
    {"TEL:VIDEO:WORK", FIELD_ID_TEL_VIDEO_WORK, 0, 0, 0, "TEL;VIDEO;WORK"},
    {"TEL:VIDEO:HOME", FIELD_ID_TEL_VIDEO_HOME, 0, 0, 0, "TEL;VIDEO;HOME"},
    {"TEL:VIDEO:CELL", FIELD_ID_TEL_VIDEO_CELL, 0, 0, 0, "TEL;VIDEO;CELL"},
    {"ADR:HOME", FIELD_ID_ADR_HOME, FIELD_ID_ADR, PBK_KIND_ADR, 0x21, nullptr},
    {"ADR:WORK", FIELD_ID_ADR_WORK, 0, PBK_KIND_ADR, 0x24, nullptr},
    {"EMAIL:CELL", FIELD_ID_EMAIL_CELL, 0, PBK_KIND_EMAIL, 0x22, nullptr},
    {"EMAIL:HOME", FIELD_ID_EMAIL_HOME, 0, PBK_KIND_EMAIL, 0x21, nullptr},
    {"EMAIL:WORK", FIELD_ID_EMAIL_WORK, 0, PBK_KIND_EMAIL, 0x24, nullptr},
    {"EMAIL:INTERNET", FIELD_ID_EMAIL_INTERNET, 0, PBK_KIND_EMAIL, 0x8000020, nullptr},
    {"ORG", FIELD_ID_ORG, 0, PBK_KIND_ORG, 0x20, nullptr},
    {"URL", FIELD_ID_URL, 0, PBK_KIND_URL, 0x20, nullptr},
    {"URL:WORK", FIELD_ID_URL_WORK, 0, PBK_KIND_URL, 0x24, nullptr},
    {"IM:YAHOO", FIELD_ID_IM_YAHOO, 0, PBK_KIND_IM, 0x10000000, nullptr},
    {"IM:QQ", FIELD_ID_IM_QQ, 0, PBK_KIND_IM, 0x4020, nullptr},
    {"IM:MSN", FIELD_ID_IM_MSN, 0, PBK_KIND_IM, 0x8020, nullptr},
    {"IM:AIM", FIELD_ID_IM_AIM, 0, PBK_KIND_IM, 0x10020, nullptr},
    {"IM:SKYPE", FIELD_ID_IM_SKYPE, 0, PBK_KIND_IM, 0x20020, nullptr},
    {"IM:GOOGLETALK", FIELD_ID_IM_GOOGLETALK, 0, PBK_KIND_IM, 0x40020, nullptr},
    {"IM:ICQ", FIELD_ID_IM_ICQ, 0, PBK_KIND_IM, 0x80020, nullptr},
    {"IM:JABBER", FIELD_ID_IM_JABBER, 0, PBK_KIND_IM, 0x100020, nullptr},
    {"PHOTO", FIELD_ID_PHOTO, 0, 0, 0, "PHOTO"},
    {"X-GROUP", FIELD_ID_X_GROUP, 0, 0, 0, "X-GROUP"},
    {"NOTE", FIELD_ID_NOTE, 0, PBK_KIND_NOTE, 0x20, nullptr},
    {"TEL:CAR", FIELD_ID_TEL_CAR, 0, PBK_KIND_TEL, 0x420, nullptr},
    {"TEL:OTHER", FIELD_ID_TEL_OTHER, 0, PBK_KIND_TEL, 0x820, nullptr},
    {"TEL:ASSISTANT", FIELD_ID_TEL_ASSISTANT, 0, PBK_KIND_TEL, 0x1020, nullptr},
    {"TEL:MAIN:WORK", FIELD_ID_TEL_MAIN_WORK, 0, PBK_KIND_TEL, 0x200024, nullptr},
    {"TEL:ISDN", FIELD_ID_TEL_ISDN, 0, PBK_KIND_TEL, 0x400000, nullptr},
    {"TEL:MAIN", FIELD_ID_TEL_MAIN, 0, PBK_KIND_TEL, 0x200000, nullptr},
    {"TEL:RADIO", FIELD_ID_TEL_RADIO, 0, PBK_KIND_TEL, 0x800020, nullptr},
    {"TEL:TELEX", FIELD_ID_TEL_TELEX, 0, PBK_KIND_TEL, 0x1000000, nullptr},
    {"TEL:TTYTDD", FIELD_ID_TEL_TTYTDD, 0, PBK_KIND_TEL, 0x2000000, nullptr},
    {"TEL:PAGER:WORK", FIELD_ID_TEL_PAGER_WORK, 0, PBK_KIND_TEL, 0x224, nullptr},
    {"TEL:MMS", FIELD_ID_TEL_MMS, 0, PBK_KIND_TEL, 0x4000020, nullptr},
    {"NICKNAME", FIELD_ID_NICKNAME, 0, PBK_KIND_NICKNAME, 0x20, nullptr},
};

const Element* ElementOf(uint32_t fieldId) {
  for (const Element& e : kElements)
    if (e.fieldId == fieldId || (e.alsoFrom && e.alsoFrom == fieldId)) return &e;
  return nullptr;
}

// Text that is not UTF-8 would make the file unreadable: a broken sequence
// becomes U+FFFD on its way through wide text.
std::string CleanUtf8(std::string_view text) { return velmar::Utf16ToUtf8(velmar::Utf8ToUtf16(text)); }

std::string_view TextOf(const TC_PBK_FIELD* node) {
  if (!node || node->bComposite || !node->pValue || !node->pValue->pData) return {};
  const auto* data = static_cast<const char*>(node->pValue->pData);
  return std::string_view(data, std::strlen(data));
}

// The first `limit` bytes of a part, never cutting a character in two.
std::string_view CutPart(std::string_view part) { return part.substr(0, velmar::Utf8CutPoint(part, kPartLimit)); }

// The parts of a composite node by field id (a later child of an id
// replaces an earlier one; children of other ids are passed over).
std::string JoinParts(const TC_PBK_FIELD* node, std::initializer_list<uint32_t> slots, bool cut,
                      std::string_view escapedSemicolon) {
  std::vector<std::string_view> parts(slots.size());
  for (auto* child = static_cast<const TC_PBK_FIELD*>(node->pValue ? node->pValue->pData : nullptr); child;
       child = child->pNext) {
    const uint32_t id = cards::CardLibrary::Get().FieldId(child->pszName);
    size_t slot = 0;
    for (uint32_t s : slots) {
      if (s == id) parts[slot] = TextOf(child);
      ++slot;
    }
  }
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += ';';
    std::string_view part = cut ? CutPart(parts[i]) : parts[i];
    for (char c : part) {
      // A ";" inside a part: the card formats' builders split only at a ";"
      // no backslash stands before.
      if (!escapedSemicolon.empty() && c == ';') joined += escapedSemicolon;
      else joined += c;
    }
  }
  return joined;
}

// The element text of one field; nothing when the field has no element.
std::optional<std::string> ElementText(const Element& element, const ContactField& field) {
  const TC_PBK_FIELD* node = field.node.get();
  const bool composite = node && node->bComposite;
  switch (element.fieldId) {
    case FIELD_ID_N:
      if (!composite) return std::nullopt;
      // Family name, given name and three empty parts.
      return JoinParts(node, {FIELD_ID_FAMILYNAME, FIELD_ID_GIVENNAME, 0, 0, 0}, true, {});
    case FIELD_ID_ADR_HOME:
    case FIELD_ID_ADR_WORK:
      if (!composite) return std::nullopt;
      return JoinParts(node,
                       {FIELD_ID_COUNTRY, FIELD_ID_PROVINCE, FIELD_ID_CITY, FIELD_ID_STREET, FIELD_ID_POSTBOX,
                        FIELD_ID_POSTCODE, FIELD_ID_LABEL},
                       false, "\\;");
    case FIELD_ID_ORG:
      if (!composite) return std::nullopt;
      return JoinParts(node, {FIELD_ID_ORG_NAME, FIELD_ID_ORG_UNIT}, true, "\\\\;");
    default: break;
  }
  if (composite) return std::nullopt;
  // A field the window keeps without its node has its text only.
  std::string text = node ? std::string(TextOf(node)) : velmar::Utf16ToUtf8(field.text);
  if (element.fieldId == FIELD_ID_BDAY && text.size() == 8)
    text = text.substr(0, 4) + "/" + text.substr(4, 2) + "/" + text.substr(6, 2);
  return text;
}

const char* LocationElementText(int location) {
  switch (location) {
    case MEC_LOCATION_SIM: return "0";
    case MEC_LOCATION_PHONE: return "1";
    case MEC_LOCATION_PC: return "2";
    case MEC_LOCATION_SIM2: return "3";
    default: return nullptr;
  }
}

// The text of an element, blanks around it dropped.
std::string Trimmed(const char* text) {
  std::string_view t(text ? text : "");
  const size_t first = t.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1));
}

std::optional<int> KnownLocation(const char* text) {
  const std::string t = Trimmed(text);
  if (t == "0") return MEC_LOCATION_SIM;
  if (t == "1") return MEC_LOCATION_PHONE;
  if (t == "2") return MEC_LOCATION_PC;
  if (t == "3") return MEC_LOCATION_SIM2;
  return std::nullopt;
}

uint32_t ContactIdOfText(const char* text) {
  const std::string t = Trimmed(text);
  if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long long value = std::strtoull(t.c_str(), nullptr, 10);
  return value > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(value);
}

// pugixml writes a carriage return as it is, which every XML reader turns
// into a line feed: written as a reference it comes back.
std::string WithCarriageReturnsKept(const std::string& xml) {
  std::string out;
  out.reserve(xml.size());
  for (char c : xml) {
    if (c == '\r') out += "&#13;";
    else out += c;
  }
  return out;
}

}  // namespace

std::string BackupDocument(const std::vector<ContactRef>& records) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("root");
  for (const ContactRef& record : records) {
    if (!record || record->mode == 5) continue;
    pugi::xml_node item = root.append_child("ITEM");
    if (const char* location = LocationElementText(record->location))
      item.append_child("eLocation").text().set(location);
    item.append_child("uIndex").text().set(std::to_string(record->contactId).c_str());
    for (const ContactField& field : record->fields) {
      const Element* element = ElementOf(field.id);
      if (!element) continue;
      if (std::optional<std::string> text = ElementText(*element, field))
        item.append_child(element->name).text().set(CleanUtf8(*text).c_str());
    }
  }
  std::ostringstream out;
  document.save(out, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return kDeclaration + WithCarriageReturnsKept(out.str());
}

int LocationOfText(const char* text) { return KnownLocation(text).value_or(MEC_LOCATION_SIM); }

Fault CheckDocument(const pugi::xml_node& root, int kind) {
  int n = 0;
  for (pugi::xml_node item : root.children("ITEM")) {
    ++n;
    const pugi::xml_node location = item.child("eLocation");
    const std::optional<int> where = location ? KnownLocation(location.text().get()) : std::nullopt;
    if (!where) return {FaultKind::Location, n, {}};
    if ((kind == MEC_LOCATION_PC) != (*where == MEC_LOCATION_PC)) return {FaultKind::OtherSide, n, {}};
    const pugi::xml_node index = item.child("uIndex");
    const std::string id = index ? Trimmed(index.text().get()) : std::string();
    if (id.empty() || (ContactIdOfText(id.c_str()) == 0 && id.find_first_not_of('0') != std::string::npos))
      return {FaultKind::Index, n, {}};
    for (pugi::xml_node child : item.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = child.name();
      if (name == "eLocation" || name == "uIndex") continue;
      bool known = false;
      for (const Element& e : kElements) known = known || name == e.name;
      if (!known) return {FaultKind::Element, n, std::string(name)};
    }
  }
  if (n == 0) return {FaultKind::NoContacts, 0, {}};
  return {};
}

bool NamesALocation(const pugi::xml_node& item) { return KnownLocation(item.child("eLocation").text().get()).has_value(); }

TC_PBK_FIELD* NewTextNode(const char* name, std::string_view text) {
  auto* node = static_cast<TC_PBK_FIELD*>(std::calloc(1, sizeof(TC_PBK_FIELD)));
  auto* value = static_cast<TC_PBK_VALUE*>(std::calloc(1, sizeof(TC_PBK_VALUE)));
  auto* data = static_cast<char*>(std::malloc(text.size() + 1));
  if (!node || !value || !data) {
    std::free(node);
    std::free(value);
    std::free(data);
    return nullptr;
  }
  std::memcpy(data, text.data(), text.size());
  data[text.size()] = '\0';
  value->pData = data;
  value->nLength = static_cast<int32_t>(text.size());
  value->nTextKind = 5;  // UTF-8
  node->pszName = name;
  node->pValue = value;
  return node;
}

void ReadItem(const pugi::xml_node& item, TC_PBK_ENTRY& entry) {
  // eLocation, uIndex and szName are read one after the other, each after
  // the one found before it.
  pugi::xml_node cursor;
  auto next = [&](const char* name) {
    pugi::xml_node found = cursor ? cursor.next_sibling(name) : item.child(name);
    if (found) cursor = found;
    return found;
  };
  entry.eLocation = static_cast<_MEC_LOCATION>(LocationOfText(next("eLocation").text().get()));
  entry.uContactId = ContactIdOfText(next("uIndex").text().get());
  const pugi::xml_node name = next("szName");
  // Every field element in the order the backup wrote them, so the contact
  // keeps its fields' order (its numbers and e-mails as they were), and
  // each of several fields of one kind comes back.
  TC_PBK_FIELD** tail = &entry.pFieldList;
  while (*tail) tail = &(*tail)->pNext;
  for (pugi::xml_node found : item.children()) {
    if (found.type() != pugi::node_element) continue;
    const Element* element = nullptr;
    for (const Element& e : kElements) {
      if (std::strcmp(found.name(), e.name) == 0) element = &e;
    }
    if (!element || (element->fieldId == FIELD_ID_N && found != name)) continue;
    const std::string text = CleanUtf8(found.text().get());
    TC_PBK_FIELD* node = element->ownName ? NewTextNode(element->ownName, text)
                                          : cards::CardLibrary::Get().Emit(element->kind, element->type, text.c_str());
    if (!node) continue;
    *tail = node;
    tail = &node->pNext;
  }
}

}  // namespace contacts::xmlbackup

namespace contacts {

namespace {

// The progress box's operations: copying on the PC, or onto the phone.
constexpr int kOpToPc = 3;
constexpr int kOpToPhone = 4;

// The restore's box, opened before the emptying: the batch steps, asks and
// closes it.
class OpenedBox final : public toolkit::IBatchBox {
 public:
  explicit OpenedBox(toolkit::IBatchBox& box) : m_box(box) {}
  void Open(int) override {}
  void Step(int done) override { m_box.Step(done); }
  bool Cancelled() override { return m_box.Cancelled(); }
  void Close() override { m_box.Close(); }

 private:
  toolkit::IBatchBox& m_box;
};

}  // namespace

std::vector<int> LocationsOfSide(int kind) {
  if (kind == MEC_LOCATION_PC) return {MEC_LOCATION_PC};
  return {MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2};
}

bool XmlBackupExchange::Write(const CString& path, int kind) {
  std::vector<ContactRef> records;
  for (int location : LocationsOfSide(kind))
    if (const std::vector<ContactRef>* cache = m_host.Stores().CacheOf(location)) records.insert(records.end(), cache->begin(), cache->end());
  // Written whole under another name and renamed: a failed write leaves an
  // older backup of that name as it was. A new file is the owner's alone, as
  // every backup of private data.
  const bool written =
      velmar::ReplaceFileContents(velmar::Utf16ToUtf8(path.str()), xmlbackup::BackupDocument(records), 0600);
  if (written) m_host.Notice(GetString(u"PB_LAB_BACKUP_SUCCESS"), 1, 0, 1);
  else m_host.ErrorBox(GetString(u"PB_LAB_BACKUP_FAILED"), GetString(u"PB_LAB_ERROR_STR"));
  return written;
}

// What a refused backup is told with.
CString XmlBackupExchange::FaultText(const xmlbackup::Fault& fault) const {
  using xmlbackup::FaultKind;
  CString why;
  switch (fault.kind) {
    case FaultKind::NoContacts: why = GetString(u"PB_MSG_BACKUP_FAULT_EMPTY"); break;
    case FaultKind::Location: why = toolkit::FormatCounts(GetString(u"PB_MSG_BACKUP_FAULT_LOCATION"), {fault.item}); break;
    case FaultKind::OtherSide: why = toolkit::FormatCounts(GetString(u"PB_MSG_BACKUP_FAULT_SIDE"), {fault.item}); break;
    case FaultKind::Index: why = toolkit::FormatCounts(GetString(u"PB_MSG_BACKUP_FAULT_INDEX"), {fault.item}); break;
    case FaultKind::Element:
      why = toolkit::FormatCounts(GetString(u"PB_MSG_BACKUP_FAULT_ELEMENT"), {fault.item});
      why += CString(velmar::Utf8ToUtf16(" <" + fault.element + ">").c_str());
      break;
    case FaultKind::None: break;
  }
  return toolkit::FormatText(GetString(u"PB_MSG_BACKUP_REFUSED"), why);
}

int XmlBackupExchange::PutBack(const std::vector<ContactRef>& contacts) {
  int failed = 0;
  for (const ContactRef& contact : contacts) {
    TC_PBK_ENTRY entry{};
    entry.eLocation = static_cast<_MEC_LOCATION>(contact->location);
    entry.uContactId = contact->contactId;
    entry.nModeId = contact->mode;
    entry.pFieldList = CopyNodes(*contact, nullptr);
    if (StoreImported(m_host.Stores(), entry, contact->location, false) != StoreOutcome::Stored) ++failed;
    cards::CardLibrary::Get().FreeFields(entry.pFieldList);
  }
  return failed;
}

ImportCounts XmlBackupExchange::Read(const CString& path, int kind) {
  ImportCounts counts;
  pugi::xml_document document;
  if (!document.load_file(velmar::Utf16ToUtf8(path.str()).c_str())) {
    m_host.Notice(GetString(u"PB_MSG_INPUT_INVALID_FILE"), 1, 0, 1);
    return counts;
  }
  // The whole file is checked before anything changes: one damaged contact
  // refuses it, with every store as it was.
  const xmlbackup::Fault fault = xmlbackup::CheckDocument(document.document_element(), kind);
  if (fault.kind != xmlbackup::FaultKind::None) {
    m_host.Notice(FaultText(fault), 1, 0, 1);
    return counts;
  }
  std::vector<pugi::xml_node> items;
  for (pugi::xml_node item : document.document_element().children("ITEM")) items.push_back(item);
  const int total = static_cast<int>(items.size());
  counts.total = total;
  // The question comes first: a progress box open behind it would count a
  // restore the user has not agreed to yet.
  if (m_host.Notice(GetString(u"CAL_MSG_RESTORE1"), 2, 0, 1) != 1) {
    counts.cancelled = true;
    return counts;
  }
  const bool box = total > 1;
  HostBatchBox progress(m_host, GetString(u"PB_MSG_RecoverData_STR"), kind == MEC_LOCATION_PC ? kOpToPc : kOpToPhone);
  // Opened before the emptying, so the restore shows from its start.
  if (box) progress.Open(total);
  // The emptying deletes what the caches list: they are read anew first, as
  // for a backup, so a store not shown yet is emptied too. What it deletes
  // is kept, to be stored again should the restore not go through.
  for (int location : LocationsOfSide(kind)) m_host.Stores().Reload(location);
  std::vector<ContactRef> deleted;
  auto redraw = [&] { m_host.RedrawStores(); };
  // Put back what was deleted; tells what could not be put back.
  auto putBack = [&](const std::vector<ContactRef>& gone) {
    if (const int lost = PutBack(gone))
      m_host.Notice(toolkit::FormatCounts(GetString(u"PB_MSG_RESTORE_NOT_PUT_BACK"), {lost}), 1, 0, 1);
  };
  // A failed emptying stops the restore: nothing is written beside what is
  // left, and what went is put back.
  if (!m_host.DeleteStoreContacts(kind, &deleted)) {
    if (box) progress.Close();
    m_host.Notice(GetString(u"PB_MSG_RESTORE_NOT_EMPTIED"), 1, 0, 1);
    putBack(deleted);
    redraw();
    return counts;
  }

  // The PC store is replaced whole or stays as it was: a contact it refuses,
  // or a cancel, takes back what this restore wrote and puts back what it
  // deleted. The phone keeps what reached it (a lost link leaves no way
  // back) and counts what it refused.
  const bool wholeOrNothing = kind == MEC_LOCATION_PC;
  std::vector<std::pair<uint32_t, int>> written;
  auto undo = [&] {
    for (const auto& w : written) {
      // Taken out of the cache whether or not the store still answers.
      ContactStores::Delete(w.first, w.second);
      if (std::vector<ContactRef>* cache = m_host.Stores().CacheOf(w.second))
        std::erase_if(*cache, [&](const ContactRef& c) { return c->contactId == w.first; });
    }
    putBack(deleted);
  };
  TC_PBK_ENTRY entry{};
  auto clear = [&] {
    cards::CardLibrary::Get().FreeFields(entry.pFieldList);
    entry = TC_PBK_ENTRY{};
  };
  ContactStores& stores = m_host.Stores();
  OpenedBox opened(progress);
  int refusedAt = 0;
  // A cancel is asked after each stored contact: the one in hand is kept.
  const toolkit::BatchCounts batch = m_host.Batches().Run(
      box ? &opened : nullptr, total,
      [&](int i) {
        clear();
        xmlbackup::ReadItem(items[static_cast<size_t>(i)], entry);
        const StoreOutcome outcome = StoreImported(stores, entry, entry.eLocation, false);
        if (outcome == StoreOutcome::Stored) written.emplace_back(entry.uContactId, entry.eLocation);
        if (outcome == StoreOutcome::LinkLost) return toolkit::BatchStep::LinkLost;
        if (outcome == StoreOutcome::Refused && wholeOrNothing) {
          refusedAt = i + 1;
          return toolkit::BatchStep::Abort;
        }
        return outcome == StoreOutcome::Stored ? toolkit::BatchStep::Done : toolkit::BatchStep::Refused;
      },
      toolkit::CancelPoll::AfterEach);
  clear();
  if (refusedAt) {
    undo();
    m_host.Notice(toolkit::FormatCounts(GetString(u"PB_MSG_RESTORE_UNDONE"), {refusedAt}), 1, 0, 1);
    redraw();
    return ImportCounts{0, 0, total, false, false};
  }
  counts.stored = batch.done;
  counts.refused = batch.refused;
  counts.cancelled = batch.cancelled;
  counts.linkLost = batch.linkLost;
  if (counts.cancelled && wholeOrNothing && counts.stored < total) {
    undo();
    m_host.Notice(GetString(u"PB_MSG_RESTORE_CANCELLED"), 1, 0, 1);
    redraw();
    return ImportCounts{0, 0, total, true, false};
  }
  // A contact the store refused is not restored: it counts with those the
  // restore never reached.
  m_host.Notice(toolkit::FormatCounts(GetString(u"PB_MSG_RESTORE_RESULT_STR"), {counts.stored, total - counts.stored, total}),
         1, 0, 1);
  if (counts.linkLost) {
    m_host.ShowCurrentStore();
  } else {
    // The store nodes' counts and the summary were drawn for the emptied
    // side: they follow what came back.
    redraw();
  }
  return counts;
}

int XmlBackupExchange::CheckBackupFileKind(const CString& path, int expected) {
  pugi::xml_document document;
  int kind = 0;
  if (document.load_file(velmar::Utf16ToUtf8(path.str()).c_str())) {
    for (pugi::xml_node item : document.document_element().children("ITEM")) {
      char* text = CStringToMultiByte(CString(velmar::Utf8ToUtf16(item.child("eLocation").text().get()).c_str()));
      const std::string value = text ? text : "";
      std::free(text);
      char* end = nullptr;
      const long location = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || (end && *end && *end != ' ')) continue;
      if (location == 0 || location == 1 || location == 3) kind = 1;
      else if (location == 2) kind = 2;
    }
  }
  // A file that names no kind must not pass as either: the restore would
  // empty a store and have nothing to write back.
  if (kind == 0) {
    m_host.Notice(GetString(u"PB_MSG_INPUT_INVALID_FILE"), 1, 0, 1);
    return -1;
  }
  return kind == expected ? 0 : 1;
}

}  // namespace contacts
