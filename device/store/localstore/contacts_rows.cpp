// Contact field nodes as `data` rows and back, with the field map of
// `vcard_contacts_info`.
#include "device/store/localstore/contacts_rows.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/core/utf.h"
#include "platform/textmapper/TextMapper.h"

namespace localstore {
namespace {

// Longest parts the phone's fields and the card texts take.
constexpr size_t kNamePartBytes = 1024;
constexpr size_t kStoredNamePartBytes = 180;
constexpr size_t kAddressPartBytes = 512;
constexpr size_t kOrgPartBytes = 1024;

std::string Cut(std::string_view text, size_t maxBytes) {
  // Never inside a character: a cut sequence would read back as a
  // replacement character.
  return std::string(text.substr(0, velmar::Utf8CutPoint(text, maxBytes)));
}

const char* PlainText(const TC_PBK_FIELD& node) {
  return (node.pValue && node.pValue->pData) ? static_cast<const char*>(node.pValue->pData) : nullptr;
}

// The texts of a composite node's children by name: only children with text
// count, a later child of a name replaces an earlier one, other names are
// passed over.
template <size_t N>
void ChildTexts(const TC_PBK_FIELD& node, const char* const (&names)[N], std::string_view (&out)[N]) {
  for (auto& o : out) o = {};
  const auto* child = static_cast<const TC_PBK_FIELD*>(node.pValue->pData);
  for (; child; child = child->pNext) {
    const char* text = PlainText(*child);
    if (!text || !child->pszName) continue;
    for (size_t i = 0; i < N; ++i)
      if (std::strcmp(child->pszName, names[i]) == 0) out[i] = text;
  }
}

// A ";" inside a name part is stored "\;", which the node builder reads as
// part of the name instead of a separator.
std::string EscapeNamePart(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (char c : part) {
    if (c == ';') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

bool PhoneOrPc(_MEC_LOCATION location) { return location == MEC_LOCATION_PHONE || location == MEC_LOCATION_PC; }

}  // namespace

// ---- the field map

bool ContactFieldMap::Load(RecordEngineHandle db) {
  rows_.clear();
  QueryTable table(db, "select * from vcard_contacts_info;");
  if (!table.Ok()) return false;
  rows_.reserve(static_cast<size_t>(table.Rows()));
  for (int r = 1; r <= table.Rows(); ++r) {
    rows_.push_back(Entry{static_cast<uint32_t>(TextToInt64(table.Text(r, 0))), table.Int(r, 2),
                          static_cast<uint32_t>(TextToInt64(table.Text(r, 3))), table.Int(r, 4), table.Int(r, 5)});
  }
  return true;
}

const ContactFieldMap::Entry* ContactFieldMap::ByFieldId(uint32_t fieldId) const {
  for (const Entry& e : rows_)
    if (e.fieldId == fieldId) return &e;
  return nullptr;
}

const ContactFieldMap::Entry* ContactFieldMap::ByStoredType(int mimetypeId, int dataType) const {
  for (const Entry& e : rows_)
    if (e.mimetypeId == mimetypeId && e.dataType == dataType) return &e;
  return nullptr;
}

// ---- node to stored text

bool StoredFieldText(uint32_t fieldId, const TC_PBK_FIELD& node, _MEC_LOCATION location, NamePartCut cut,
                     std::string& text) {
  const char* plain = PlainText(node);
  if (!plain) return false;
  switch (fieldId) {
    case FIELD_ID_N: {
      if (!node.bComposite) return false;
      static const char* const kNames[] = {"FAMILYNAME", "GIVENNAME"};
      std::string_view parts[2];
      ChildTexts(node, kNames, parts);
      std::string family = Cut(parts[0], kNamePartBytes);
      std::string given = Cut(parts[1], kNamePartBytes);
      if (cut == NamePartCut::kCut) {
        family = Cut(family, kStoredNamePartBytes);
        given = Cut(given, kStoredNamePartBytes);
      }
      text = EscapeNamePart(family) + ";" + EscapeNamePart(given) + ";;;";
      return true;
    }
    case FIELD_ID_BDAY: {
      if (!PhoneOrPc(location) || !*plain) return false;
      std::string_view date(plain);
      if (date.size() == 8)
        text = std::string(date.substr(0, 4)) + "/" + std::string(date.substr(4, 2)) + "/" +
               std::string(date.substr(6, 2));
      else
        text = plain;
      return true;
    }
    case FIELD_ID_TEL:
    case FIELD_ID_TEL_CELL:
    case FIELD_ID_TEL_WORK:
    case FIELD_ID_TEL_HOME:
    case FIELD_ID_TEL_FAX_WORK:
    case FIELD_ID_EMAIL_CELL:
      // What every SIM phone book keeps.
      text = plain;
      return true;
    case FIELD_ID_TEL_VOICE:
    case FIELD_ID_TEL_VIDEO:
    case FIELD_ID_TEL_FAX:
    case FIELD_ID_TEL_PREF:
    case FIELD_ID_TEL_PAGER:
    case FIELD_ID_TEL_CELL_WORK:
    case FIELD_ID_TEL_CELL_HOME:
    case FIELD_ID_TEL_FAX_HOME:
    case FIELD_ID_TEL_VIDEO_WORK:
    case FIELD_ID_TEL_VIDEO_HOME:
    case FIELD_ID_TEL_VIDEO_CELL:
    case FIELD_ID_TEL_CAR:
    case FIELD_ID_TEL_OTHER:
    case FIELD_ID_TEL_ASSISTANT:
    case FIELD_ID_TEL_MAIN_WORK:
    case FIELD_ID_TEL_ISDN:
    case FIELD_ID_TEL_MAIN:
    case FIELD_ID_TEL_RADIO:
    case FIELD_ID_TEL_TELEX:
    case FIELD_ID_TEL_TTYTDD:
    case FIELD_ID_TEL_PAGER_WORK:
    case FIELD_ID_TEL_MMS:
    case FIELD_ID_EMAIL_HOME:
    case FIELD_ID_EMAIL_WORK:
    case FIELD_ID_EMAIL_INTERNET:
    case FIELD_ID_URL:
    case FIELD_ID_URL_HOME:
    case FIELD_ID_URL_WORK:
    case FIELD_ID_IM_YAHOO:
    case FIELD_ID_IM_QQ:
    case FIELD_ID_IM_MSN:
    case FIELD_ID_IM_AIM:
    case FIELD_ID_IM_SKYPE:
    case FIELD_ID_IM_GOOGLETALK:
    case FIELD_ID_IM_ICQ:
    case FIELD_ID_IM_JABBER:
    case FIELD_ID_NOTE:
    case FIELD_ID_NICKNAME:
      if (!PhoneOrPc(location)) return false;
      text = plain;
      return true;
    case FIELD_ID_ADR:
    case FIELD_ID_ADR_HOME:
    case FIELD_ID_ADR_WORK: {
      if (!PhoneOrPc(location) || !node.bComposite) return false;
      static const char* const kNames[] = {"COUNTRY", "PROVINCE", "CITY", "STREET", "POSTBOX", "POSTCODE", "LABEL"};
      std::string_view parts[7];
      ChildTexts(node, kNames, parts);
      text.clear();
      for (size_t i = 0; i < 7; ++i) {
        if (i) text += ';';
        text += Cut(parts[i], kAddressPartBytes);
      }
      return true;
    }
    case FIELD_ID_ORG: {
      if (!PhoneOrPc(location) || !node.bComposite) return false;
      static const char* const kNames[] = {"ORG;NAME", "ORG;UNIT"};
      std::string_view parts[2];
      ChildTexts(node, kNames, parts);
      // The reader splits at the first ";" not preceded by a backslash and
      // turns backslash, backslash, ";" back into ";".
      text = TextMapperReplaceAll(Cut(parts[0], kOrgPartBytes), ";", "\\\\;") + ";" +
             TextMapperReplaceAll(Cut(parts[1], kOrgPartBytes), ";", "\\\\;");
      return true;
    }
    default:
      // Title, photo, group, middle name, the child ids at the top level and
      // names without an id are not kept.
      return false;
  }
}

// ---- writing and running the batch

_MEC_ERROR _set_contact_param_to_db_query(CBI_DBOP& store, RecordEngineHandle db, const TC_PBK_ENTRY& entry,
                                          long long rawContactId, NamePartCut cut) {
  ContactFieldMap map;
  if (!map.Load(db)) return MEC_ERROR_DATABASE;
  std::vector<std::string> statements;
  std::string text;
  for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext) {
    if (!PlainText(*node)) continue;
    uint32_t fieldId = map_field_name_to_id(node->pszName);
    // A field without a map row has no class of its own: filing it under
    // another field's class would change what it is.
    const ContactFieldMap::Entry* row = map.ByFieldId(fieldId);
    if (!row) continue;
    if (!StoredFieldText(row->fieldId, *node, entry.eLocation, cut, text)) continue;
    // A note of a few thousand characters is kept whole; only a field beyond
    // any phone's is cut.
    text.resize(velmar::Utf8CutPoint(text, kMaxStoredFieldBytes));
    char head[128];
    std::snprintf(head, sizeof head, "insert into data(mimetype_id, raw_contact_id, Type, data1) values(%d, %lld, %d, '",
                  row->mimetypeId, rawContactId, row->dataType);
    statements.push_back(head + _escape_sql_quotes(text) + "');");
  }
  return _insert_record_to_data_batch(store, db, statements);
}

_MEC_ERROR _insert_record_to_data_batch(CBI_DBOP& store, RecordEngineHandle db,
                                        const std::vector<std::string>& statements) {
  if (!db) return MEC_ERROR_MISSING_ARGUMENT;
  for (const std::string& sql : statements)
    if (StoreAccess::Exec(store, db, sql.c_str()) != 0) return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

// ---- reading

void ReadContactFields(RecordEngineHandle db, long long rawContactId, const ContactFieldMap& map,
                       TC_PBK_ENTRY& entry) {
  char sql[96];
  std::snprintf(sql, sizeof sql, "select * from data where raw_contact_id = %lld;", rawContactId);
  QueryTable rows(db, sql);
  if (!rows.Ok()) return;
  bool first = true;
  for (int r = 1; r <= rows.Rows(); ++r) {
    const ContactFieldMap::Entry* row = map.ByStoredType(rows.Int(r, 1), rows.Int(r, 4));
    if (!row) continue;
    TC_PBK_FIELD* node = nullptr;
    if (emit_vcard_content(row->kind, row->typeBits, rows.Text(r, 5), &node) != 1 || !node) continue;
    // The first node built becomes the whole list; each later one goes in front.
    node->pNext = first ? nullptr : entry.pFieldList;
    entry.pFieldList = node;
    first = false;
  }
}

}  // namespace localstore
