// Contacts of every location: one `raw_contacts` row per contact and one
// `data` row per stored field (contacts_rows.cpp), and the name lookup by
// phone number.
#include <cstring>

#include "device/store/localstore/contacts_rows.h"
#include "platform/core/utf.h"

using namespace localstore;

namespace {

// Callers hand 260-character buffers for each name part.
constexpr size_t kNameOutputChars = 260;
// The number's text must fit this buffer with its terminator.
constexpr size_t kNumberBufferBytes = 650;
// Numbers shorter than this match exactly; longer ones match stored numbers
// that end with them (a country prefix in front).
constexpr size_t kSuffixMatchBytes = 8;

// LIKE treats "%" and "_" as patterns: a caller's number must match only as
// the characters it holds, with "\" as the escape.
std::string EscapeLikePattern(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The walk in progress on this thread (GetFirstContact or GetContact, then
// GetNextContact): the stored fields of every listed contact, read in one
// pass with the list. They belong to the result table the walk made; once
// another query has replaced that table, or a contact write of this process
// may have changed what was read, a contact's fields are read on their own
// again (with one statement kept prepared).
struct ContactWalk {
  RecordEngineHandle db = nullptr;
  bool rowsRead = false;
  unsigned long long table = 0;
  unsigned long long changes = 0;
  ContactFieldRows rows;

  bool RowsValid(RecordEngineHandle handle) const {
    return rowsRead && db == handle && table == ResultTableSerial() && changes == ContactsChanges();
  }
  void Drop() {
    rowsRead = false;
    rows.Clear();
  }
};

ContactWalk& Walk() {
  thread_local ContactWalk walk;
  return walk;
}

// Starts a walk over the result table just made: `rawContactIds` selects the
// `_id`s of its contacts.
void StartWalk(RecordEngineHandle db, const SqlStatement& rawContactIds) {
  ContactWalk& walk = Walk();
  walk.db = db;
  walk.changes = ContactsChanges();
  walk.table = ResultTableSerial();
  walk.rowsRead = walk.rows.Read(db, rawContactIds);
}

// A read transaction for a scope: the list and its fields come from one
// state of the file, and the lock of a reader is never held past the call.
// Inside a group of writes the group's transaction is that state already.
class ReadSnapshot {
 public:
  ReadSnapshot(CBI_DBOP& store, RecordEngineHandle db)
      : store_(store),
        db_(db),
        begun_(!StoreAccess::InWriteGroup(store, db) && StoreAccess::Exec(store, db, "BEGIN;") == 0) {}
  ~ReadSnapshot() {
    if (begun_) StoreAccess::Exec(store_, db_, "COMMIT;");
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  CBI_DBOP& store_;
  RecordEngineHandle db_;
  bool begun_;
};

// The contact reader: the current row of the thread's result table (_id,
// contact_id, mode_id) and the contact's stored fields. eLocation stays as
// the caller set it; the list is not cleared first.
void _get_contact_from_db_recordset(RecordEngineHandle db, TC_PBK_ENTRY* entry) {
  Row row;
  long long rawContactId = row.Int64(0);
  entry->uContactId = row.UInt(1);
  entry->nModeId = row.Int(2);
  std::shared_ptr<const ContactFieldMap> map = FieldMapOf(db);
  if (!map) return;  // no field can be rebuilt without the map
  ContactWalk& walk = Walk();
  if (walk.RowsValid(db)) {
    walk.rows.BuildInto(rawContactId, *map, *entry);
  } else {
    walk.Drop();
    ReadContactFields(db, rawContactId, *map, *entry);
  }
}

}  // namespace

int CBI_DBOP::GetContactCount(_MEC_LOCATION location) {
  if (!m_hPBDB) return -1;
  return QueryCount(m_hPBDB, SqlStatement("select count(*) from raw_contacts where Location = ? ", {location})
                                 .Add(PcUserClause(location))
                                 .Add(";"));
}

_MEC_ERROR CBI_DBOP::GetFirstContact(TC_PBK_ENTRY* entry) {
  if (!m_hPBDB || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  const SqlStatement where =
      SqlStatement("where Location = ? ", {entry->eLocation}).Add(PcUserClause(entry->eLocation));
  ReadSnapshot snapshot(*this, m_hPBDB);
  SqlStatement list("select _id, contact_id, mode_id from raw_contacts ");
  _MEC_ERROR rc = QueryFirst(m_hPBDB, list.Add(where).Add(";"));
  if (rc != MEC_ERROR_SUCCESS) return rc;
  StartWalk(m_hPBDB, SqlStatement("select _id from raw_contacts ").Add(where));
  _get_contact_from_db_recordset(m_hPBDB, entry);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextContact(TC_PBK_ENTRY* entry) {
  if (!m_hPBDB || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS)
    _get_contact_from_db_recordset(m_hPBDB, entry);
  else
    Walk().Drop();  // the walk is over: what was read ahead goes
  return rc;
}

_MEC_ERROR CBI_DBOP::GetContact(UINT contactId, TC_PBK_ENTRY* entry) {
  if (!m_hPBDB || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  const SqlStatement where("where contact_id = ? and Location = ?", {contactId, entry->eLocation});
  ReadSnapshot snapshot(*this, m_hPBDB);
  SqlStatement list("select distinct _id, contact_id, mode_id from raw_contacts ");
  _MEC_ERROR rc = QueryFirst(m_hPBDB, list.Add(where).Add(";"));
  if (rc != MEC_ERROR_SUCCESS) return rc;
  StartWalk(m_hPBDB, SqlStatement("select _id from raw_contacts ").Add(where));
  _get_contact_from_db_recordset(m_hPBDB, entry);
  return rc;
}

_MEC_ERROR CBI_DBOP::NewContact(TC_PBK_ENTRY* entry) {
  if (!m_hPBDB || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  NoteContactsChanged();
  // The contact row and its field rows go in together or not at all.
  StoreTransaction transaction(*this, m_hPBDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;

  UINT contactId = entry->uContactId;
  if (entry->eLocation == MEC_LOCATION_PC) {
    if (NextNumber(m_hPBDB, {"select max(contact_id) from raw_contacts where Location = ?;", {entry->eLocation}},
                   contactId) != MEC_ERROR_SUCCESS)
      return MEC_ERROR_DATABASE;
  }
  if (ExecSql(m_hPBDB, {"insert into raw_contacts(contact_id, Location, Username, mode_id) values(?, ?, ?, ?);",
                        {contactId, entry->eLocation, CurrentUser(), entry->nModeId}}) != 0)
    return MEC_ERROR_DATABASE;
  long long rawContactId = RecordEngineLastInsertId(m_hPBDB);

  _MEC_ERROR rc = _set_contact_param_to_db_query(*this, m_hPBDB, *entry, rawContactId, NamePartCut::kCut);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (!transaction.Commit()) return MEC_ERROR_DATABASE;
  if (entry->eLocation == MEC_LOCATION_PC) entry->uContactId = contactId;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::SetContact(UINT contactId, TC_PBK_ENTRY* entry) {
  if (!m_hPBDB || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  NoteContactsChanged();
  // The editor and the contacts exchange replace a contact through this: the
  // stored fields become exactly the entry's, under the same contact id.
  StoreTransaction transaction(*this, m_hPBDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;

  long long rawContactId = 0;
  if (!QueryValue(m_hPBDB,
                  {"select distinct _id from raw_contacts where contact_id = ? and Location = ?;",
                   {contactId, entry->eLocation}},
                  rawContactId))
    return MEC_ERROR_DATABASE;
  // No such contact: nothing to change (committed, so a group of writes
  // this runs in does not count it as left half done).
  if (rawContactId == 0) return transaction.Commit() ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;

  if (ExecSql(m_hPBDB, {"delete from data where raw_contact_id = ?;", {rawContactId}}) != 0) return MEC_ERROR_DATABASE;
  _MEC_ERROR rc = _set_contact_param_to_db_query(*this, m_hPBDB, *entry, rawContactId, NamePartCut::kKeep);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return transaction.Commit() ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}

_MEC_ERROR CBI_DBOP::DeleteContact(UINT contactId, _MEC_LOCATION location) {
  if (!m_hPBDB) return MEC_ERROR_MISSING_ARGUMENT;
  NoteContactsChanged();
  // The field rows go with the contact: left behind, the number lookup would
  // still find a deleted contact's name.
  StoreTransaction transaction(*this, m_hPBDB);
  if (!transaction.Begun()) return MEC_ERROR_NOT_SUPPORTED;
  if (ExecSql(m_hPBDB, {"delete from data where raw_contact_id in (select _id from raw_contacts where contact_id = ? "
                        "and Location = ?);",
                        {contactId, location}}) != 0 ||
      ExecSql(m_hPBDB, {"delete from raw_contacts where contact_id = ? and Location = ?;", {contactId, location}}) != 0 ||
      !transaction.Commit())
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::DeleteAllContact(_MEC_LOCATION location) {
  if (!m_hPBDB) return MEC_ERROR_MISSING_ARGUMENT;
  const SqlStatement where = SqlStatement("Location = ? ", {location}).Add(PcUserClause(location));
  NoteContactsChanged();
  StoreTransaction transaction(*this, m_hPBDB);
  if (!transaction.Begun()) return MEC_ERROR_NOT_SUPPORTED;
  SqlStatement fields("delete from data where raw_contact_id in (select _id from raw_contacts where ");
  SqlStatement contacts("delete from raw_contacts where ");
  if (ExecSql(m_hPBDB, fields.Add(where).Add(");")) != 0 || ExecSql(m_hPBDB, contacts.Add(where).Add(";")) != 0 ||
      !transaction.Commit())
    return MEC_ERROR_NOT_SUPPORTED;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName) {
  if (!m_hPBDB || !number || !givenName || !familyName) return MEC_ERROR_MISSING_ARGUMENT;
  std::string text = WideToUtf8(number, kNumberBufferBytes);
  bool exact = text.size() < kSuffixMatchBytes;
  // Which copy names the number, the same in every window: this user's own
  // PC contact, else the phone's copy, else the first SIM's, else the
  // second SIM's, never another user's PC contact. Within one store the
  // contact written first. A contact without a name names nothing, nor one
  // whose name is only blanks: the next copy that has one does.
  SqlStatement sql("select n.data1 from data n join data d on d.raw_contact_id = n.raw_contact_id join raw_contacts r "
                   "on r._id = d.raw_contact_id where n.mimetype_id = 6 and d.mimetype_id = 5 and "
                   "trim(replace(n.data1, ';', ''), ?) <> '' and ((r.Location = ? ",
                   {velmar::Utf16ToUtf8(kBlankNameCharacters), MEC_LOCATION_PC});
  sql.Add(PcUserClause(MEC_LOCATION_PC))
      .Add(") or r.Location in (?, ?, ?)) and ", {MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2});
  const SqlStatement byStore("case r.Location when ? then 0 when ? then 1 when ? then 2 else 3 end",
                             {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM});
  if (exact) {
    sql.Add("d.data1 = ? order by ", {text}).Add(byStore);
  } else if (text[0] == '+') {
    // A whole number with its country code: a stored number ending in the
    // same last digits is that line when it is stored without a country
    // code (a national or local form), or with the same one ("+" or "00");
    // one stored with another country code is another line. Within a
    // store, the same number as stored goes before a national form.
    const std::string last = text.substr(text.size() - kSuffixMatchBytes);
    const std::string zeros = "00" + text.substr(1);
    sql.Add("d.data1 like ? escape '\\' and (d.data1 like ? escape '\\' or d.data1 like ? escape '\\' or "
            "(d.data1 not like '+%' and d.data1 not like '00%')) order by ",
            {"%" + EscapeLikePattern(last), "%" + EscapeLikePattern(text), "%" + EscapeLikePattern(zeros)})
        .Add(byStore)
        .Add(", (d.data1 = ? or d.data1 = ?) desc", {text, zeros});
  } else {
    sql.Add("d.data1 like ? escape '\\' order by ", {"%" + EscapeLikePattern(text)}).Add(byStore);
  }
  sql.Add(", r._id, d._id, n._id limit 1;");
  const _MEC_ERROR rc = QueryFirst(m_hPBDB, sql);
  if (rc != MEC_ERROR_SUCCESS) return rc;

  // A stored name reads family;given;;; with each ";" inside a part as "\;".
  std::string name = Row().Text(0);
  auto separator = [&name](size_t from) {
    size_t p = name.find(';', from);
    while (p != std::string::npos && p > 0 && name[p - 1] == '\\') p = name.find(';', p + 1);
    return p;
  };
  auto unescape = [](std::string part) {
    std::string out;
    for (size_t i = 0; i < part.size(); ++i)
      if (!(part[i] == '\\' && i + 1 < part.size() && part[i + 1] == ';')) out.push_back(part[i]);
    return out;
  };
  size_t first = separator(0);
  if (first == std::string::npos) {
    std::string whole = unescape(name);
    Utf8ToWide(whole.c_str(), familyName, kNameOutputChars);
    Utf8ToWide(whole.c_str(), givenName, kNameOutputChars);
    return MEC_ERROR_SUCCESS;
  }
  size_t second = separator(first + 1);
  std::string family = unescape(name.substr(0, first));
  std::string given =
      unescape(second == std::string::npos ? name.substr(first + 1) : name.substr(first + 1, second - first - 1));
  Utf8ToWide(family.c_str(), familyName, kNameOutputChars);
  Utf8ToWide(given.c_str(), givenName, kNameOutputChars);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_DBOP::FindContactByName(const char*, TC_PBK_ENTRY*) { return MEC_ERROR_NOT_SUPPORTED; }
