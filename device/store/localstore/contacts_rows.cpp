// Contact field nodes as `data` rows and back, with the field map of
// `vcard_contacts_info`.
#include "device/store/localstore/contacts_rows.h"

#include <cstdio>

#include "device/store/cardformats/FieldText.h"
#include "platform/core/utf.h"

namespace localstore {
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

// ---- writing and running the batch

_MEC_ERROR _set_contact_param_to_db_query(CBI_DBOP& store, RecordEngineHandle db, const TC_PBK_ENTRY& entry,
                                          long long rawContactId, NamePartCut cut) {
  ContactFieldMap map;
  if (!map.Load(db)) return MEC_ERROR_DATABASE;
  std::vector<std::string> statements;
  std::string text;
  velmar::cards::FieldTextOptions options{entry.eLocation, cut == NamePartCut::kCut ? velmar::cards::kStoredNamePartLimit
                                                                                     : velmar::cards::kNamePartLimit};
  for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext) {
    uint32_t fieldId = map_field_name_to_id(node->pszName);
    // A field without a map row has no class of its own: filing it under
    // another field's class would change what it is.
    const ContactFieldMap::Entry* row = map.ByFieldId(fieldId);
    if (!row) continue;
    // The text the card formats give the field for the store, as for a vCard
    // line: one function, so a stored field and a written one never differ.
    text.clear();
    if (!velmar::cards::FieldText(row->fieldId, *node, velmar::cards::FieldTextUse::kStore, options, text)) continue;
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
