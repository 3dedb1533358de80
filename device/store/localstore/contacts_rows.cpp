// Contact field nodes as `data` rows and back, with the field map of
// `vcard_contacts_info`.
#include "device/store/localstore/contacts_rows.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "device/store/cardformats/FieldText.h"
#include "platform/core/utf.h"

namespace localstore {
// ---- the field map

bool ContactFieldMap::Load(RecordEngineHandle db) {
  rows_.clear();
  byFieldId_.clear();
  byStoredType_.clear();
  QueryTable table(db, "select * from vcard_contacts_info;");
  if (!table.Ok()) return false;
  rows_.reserve(static_cast<size_t>(table.Rows()));
  for (int r = 1; r <= table.Rows(); ++r) {
    const Entry& e =
        rows_.emplace_back(Entry{static_cast<uint32_t>(TextToInt64(table.Text(r, 0))), table.Int(r, 2),
                                 static_cast<uint32_t>(TextToInt64(table.Text(r, 3))), table.Int(r, 4), table.Int(r, 5)});
    // The first row of a key wins.
    byFieldId_.emplace(e.fieldId, rows_.size() - 1);
    byStoredType_.emplace(StoredTypeKey(e.mimetypeId, e.dataType), rows_.size() - 1);
  }
  return true;
}

const ContactFieldMap::Entry* ContactFieldMap::ByFieldId(uint32_t fieldId) const {
  auto it = byFieldId_.find(fieldId);
  return it == byFieldId_.end() ? nullptr : &rows_[it->second];
}

const ContactFieldMap::Entry* ContactFieldMap::ByStoredType(int mimetypeId, int dataType) const {
  auto it = byStoredType_.find(StoredTypeKey(mimetypeId, dataType));
  return it == byStoredType_.end() ? nullptr : &rows_[it->second];
}

namespace {
std::mutex g_fieldMapsGuard;
std::map<RecordEngineHandle, std::shared_ptr<const ContactFieldMap>> g_fieldMaps;
}  // namespace

std::shared_ptr<const ContactFieldMap> FieldMapOf(RecordEngineHandle db) {
  if (!db) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_fieldMapsGuard);
    auto it = g_fieldMaps.find(db);
    if (it != g_fieldMaps.end()) return it->second;
  }
  auto map = std::make_shared<ContactFieldMap>();
  if (!map->Load(db)) return nullptr;
  std::lock_guard<std::mutex> lock(g_fieldMapsGuard);
  return g_fieldMaps.emplace(db, std::move(map)).first->second;
}

void ForgetFieldMaps(RecordEngineHandle db) {
  std::lock_guard<std::mutex> lock(g_fieldMapsGuard);
  if (db)
    g_fieldMaps.erase(db);
  else
    g_fieldMaps.clear();
}

// ---- writing and running the batch

_MEC_ERROR _set_contact_param_to_db_query(CBI_DBOP& store, RecordEngineHandle db, const TC_PBK_ENTRY& entry,
                                          long long rawContactId, NamePartCut cut) {
  std::shared_ptr<const ContactFieldMap> map = FieldMapOf(db);
  if (!map) return MEC_ERROR_DATABASE;
  std::vector<SqlStatement> statements;
  std::string text;
  velmar::cards::FieldTextOptions options{entry.eLocation, cut == NamePartCut::kCut ? velmar::cards::kStoredNamePartLimit
                                                                                     : velmar::cards::kNamePartLimit};
  for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext) {
    uint32_t fieldId = map_field_name_to_id(node->pszName);
    // A field without a map row has no class of its own: filing it under
    // another field's class would change what it is.
    const ContactFieldMap::Entry* row = map->ByFieldId(fieldId);
    if (!row) continue;
    // The text the card formats give the field for the store, as for a vCard
    // line: one function, so a stored field and a written one never differ.
    text.clear();
    if (!velmar::cards::FieldText(row->fieldId, *node, velmar::cards::FieldTextUse::kStore, options, text)) continue;
    // A note of a few thousand characters is kept whole; only a field beyond
    // any phone's is cut.
    text.resize(velmar::Utf8CutPoint(text, kMaxStoredFieldBytes));
    statements.push_back(SqlStatement("insert into data(mimetype_id, raw_contact_id, Type, data1) values(?, ?, ?, ?);",
                                      {row->mimetypeId, rawContactId, row->dataType, text}));
  }
  return _insert_record_to_data_batch(store, db, statements);
}

_MEC_ERROR _insert_record_to_data_batch(CBI_DBOP& store, RecordEngineHandle db,
                                        const std::vector<SqlStatement>& statements) {
  if (!db) return MEC_ERROR_MISSING_ARGUMENT;
  for (const SqlStatement& statement : statements)
    if (StoreAccess::Exec(store, db, statement) != 0) return MEC_ERROR_DATABASE;
  return MEC_ERROR_SUCCESS;
}

// ---- reading

namespace {

// Positions in a row of "select * from data".
constexpr int kMimetypeColumn = 1;
constexpr int kTypeColumn = 4;
constexpr int kTextColumn = 5;

// A cell of a callback row; a missing or NULL cell reads as "".
const char* Cell(int columns, char** cells, int column) {
  return column < columns && cells[column] ? cells[column] : "";
}

// Nodes built from the `data` rows of one contact, in the rows' order: a
// contact reads back with its fields in the order they were stored (a
// copy's numbers and e-mails as on the phone).
struct FieldNodes {
  const ContactFieldMap* map;
  TC_PBK_FIELD* head = nullptr;
  TC_PBK_FIELD** tail = &head;

  // A row without a map row, or that no node can be built from, is left out.
  void Add(int mimetypeId, int dataType, const char* text) {
    const ContactFieldMap::Entry* row = map->ByStoredType(mimetypeId, dataType);
    if (!row) return;
    TC_PBK_FIELD* node = nullptr;
    if (emit_vcard_content(row->kind, row->typeBits, text, &node) != 1 || !node) return;
    *tail = node;
    tail = &node->pNext;
  }
  void Into(TC_PBK_ENTRY& entry) {
    if (head) entry.pFieldList = head;
    head = nullptr;
    tail = &head;
  }
};

int AddFieldNode(void* arg, int columns, char** cells, char**) {
  static_cast<FieldNodes*>(arg)->Add(TextToInt(Cell(columns, cells, kMimetypeColumn)),
                                     TextToInt(Cell(columns, cells, kTypeColumn)),
                                     Cell(columns, cells, kTextColumn));
  return 0;
}

}  // namespace

// ---- a listing's rows, read ahead

bool ContactFieldRows::Read(RecordEngineHandle db, const SqlStatement& rawContactIds) {
  Clear();
  // The columns "select * from data" has at the reader's positions, by name.
  // The index on raw_contact_id hands the rows over in this order unsorted.
  SqlStatement sql("select raw_contact_id, mimetype_id, Type, data1 from data where raw_contact_id in (");
  sql.Add(rawContactIds).Add(") order by raw_contact_id, rowid;");
  std::vector<RecordEngineValue> values = sql.Bound();
  char* err = nullptr;
  int rc = RecordEngineExecValues(db, sql.Text().c_str(), values.data(), static_cast<int>(values.size()), AddRow, this,
                                  &err);
  RecordEngineFreeText(err);
  if (rc != 0) {
    Clear();
    return false;
  }
  return true;
}

int ContactFieldRows::AddRow(void* arg, int columns, char** cells, char**) {
  auto* self = static_cast<ContactFieldRows*>(arg);
  long long rawContactId = TextToInt64(Cell(columns, cells, 0));
  if (self->contacts_.empty() || self->contacts_.back().rawContactId != rawContactId)
    self->contacts_.push_back(Contact{rawContactId, self->fields_.size(), self->fields_.size()});
  self->fields_.push_back(
      Field{TextToInt(Cell(columns, cells, 1)), TextToInt(Cell(columns, cells, 2)), self->texts_.size()});
  self->texts_.append(Cell(columns, cells, 3));
  self->texts_.push_back('\0');
  self->contacts_.back().end = self->fields_.size();
  return 0;
}

void ContactFieldRows::BuildInto(long long rawContactId, const ContactFieldMap& map, TC_PBK_ENTRY& entry) const {
  auto it = std::lower_bound(contacts_.begin(), contacts_.end(), rawContactId,
                             [](const Contact& c, long long id) { return c.rawContactId < id; });
  if (it == contacts_.end() || it->rawContactId != rawContactId) return;
  FieldNodes nodes{&map};
  for (size_t i = it->first; i < it->end; ++i)
    nodes.Add(fields_[i].mimetypeId, fields_[i].dataType, texts_.data() + fields_[i].text);
  nodes.Into(entry);
}

void ContactFieldRows::Clear() {
  fields_ = {};
  texts_ = {};
  contacts_ = {};
}

// ---- contact writes of the process

namespace {
std::atomic<unsigned long long> g_contactsChanges{0};
}  // namespace

void NoteContactsChanged() { g_contactsChanges.fetch_add(1, std::memory_order_relaxed); }
unsigned long long ContactsChanges() { return g_contactsChanges.load(std::memory_order_relaxed); }

void ReadContactFields(RecordEngineHandle db, long long rawContactId, const ContactFieldMap& map,
                       TC_PBK_ENTRY& entry) {
  FieldNodes nodes{&map};
  char* err = nullptr;
  int rc = RecordEngineExecBound(db, "select * from data where raw_contact_id = ? order by rowid;", &rawContactId, 1, AddFieldNode,
                                 &nodes, &err);
  RecordEngineFreeText(err);
  if (rc != 0) {
    // Rows that cannot all be read give none.
    free_field_list(nodes.head);
    return;
  }
  nodes.Into(entry);
}

}  // namespace localstore
