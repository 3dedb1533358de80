#pragma once
// How a contact's field nodes become rows of table `data` and back. A contact
// is one `raw_contacts` row and one `data` row per stored field; table
// `vcard_contacts_info` says under which class (mimetype_id) and type each
// field id is stored and with which kind and type bits a row is rebuilt into
// a node. Internal to LocalStore.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "device/types/ContactEntry.h"
#include "device/store/localstore/LocalStoreInternal.h"

namespace localstore {

// The rows of `vcard_contacts_info`, read once by cell position.
class ContactFieldMap {
 public:
  struct Entry {
    uint32_t fieldId;  // position 0
    int32_t kind;      // position 2: TC_PBK_KIND that rebuilds the node
    uint32_t typeBits; // position 3
    int mimetypeId;    // position 4
    int dataType;      // position 5
  };
  // False when the table cannot be read.
  bool Load(RecordEngineHandle db);
  // The first row of a field id or of a stored class and type; null when none.
  const Entry* ByFieldId(uint32_t fieldId) const;
  const Entry* ByStoredType(int mimetypeId, int dataType) const;

 private:
  static uint64_t StoredTypeKey(int mimetypeId, int dataType) {
    return (uint64_t{static_cast<uint32_t>(mimetypeId)} << 32) | static_cast<uint32_t>(dataType);
  }
  std::vector<Entry> rows_;
  // Row positions: every field of a listing is looked up, so not by a scan.
  std::unordered_map<uint32_t, size_t> byFieldId_;
  std::unordered_map<uint64_t, size_t> byStoredType_;
};

// The field map of an open contacts handle, read at its first use and kept
// until the handle closes (ForgetFieldMaps): the store never writes the map,
// so only another file (a restore) changes it. Null when it cannot be read.
std::shared_ptr<const ContactFieldMap> FieldMapOf(RecordEngineHandle db);
// Drops the kept map of a handle, or of every handle when `db` is null.
void ForgetFieldMaps(RecordEngineHandle db);

// Counts the contact writes of this process (new, replaced, deleted contacts
// and restores of the contacts file): a listing that read its fields ahead
// reads them afresh once the count has moved.
void NoteContactsChanged();
unsigned long long ContactsChanges();

// Whether name parts are cut to 180 bytes: a new contact's are, a replaced
// contact's are not (the phone's name field is what the cut is made for).
enum class NamePartCut { kCut, kKeep };

// Builds one insert into `data` per stored field of the entry (each text cut
// to kMaxStoredFieldBytes at a character boundary, bound as a value) and runs
// them, inside the caller's transaction. MEC_ERROR_SUCCESS; MEC_ERROR_DATABASE when the map
// cannot be read or a statement fails. A contact of any number of fields is
// stored whole.
_MEC_ERROR _set_contact_param_to_db_query(CBI_DBOP& store, RecordEngineHandle db, const TC_PBK_ENTRY& entry,
                                          long long rawContactId, NamePartCut cut);

// Runs the statements in order, inside the caller's transaction:
// MEC_ERROR_SUCCESS, or MEC_ERROR_DATABASE at the first that fails (the rest
// do not run).
_MEC_ERROR _insert_record_to_data_batch(CBI_DBOP& store, RecordEngineHandle db,
                                        const std::vector<SqlStatement>& statements);

// The stored fields of all contacts of a listing, read in one pass over
// `data` in contact order when the listing starts, so the walk costs no
// statement per contact.
class ContactFieldRows {
 public:
  // `rawContactIds`: a select of the `_id`s of the listed contacts. False,
  // and nothing kept, when the rows cannot be read.
  bool Read(RecordEngineHandle db, const SqlStatement& rawContactIds);
  // Builds the nodes of one contact into the entry, as ReadContactFields does
  // from the rows read (none for a contact without rows).
  void BuildInto(long long rawContactId, const ContactFieldMap& map, TC_PBK_ENTRY& entry) const;
  void Clear();

 private:
  struct Field {
    int mimetypeId;
    int dataType;
    size_t text;  // offset of its zero-terminated text in texts_
  };
  struct Contact {
    long long rawContactId;
    size_t first, end;  // its rows in fields_
  };
  static int AddRow(void* arg, int columns, char** cells, char** names);
  std::vector<Field> fields_;      // by contact, each contact's rows in row order
  std::string texts_;              // every row's text, one after another
  std::vector<Contact> contacts_;  // in raw contact id order
};

// Reads the stored fields of a raw contact into the entry, rebuilding each row
// through `map`, in row order. Rows without a map row or that no node can be built
// from are left out. When no node is built, or the rows cannot be read, the
// entry's list stays as it was. One statement, kept prepared on the handle,
// serves every contact of a listing.
void ReadContactFields(RecordEngineHandle db, long long rawContactId, const ContactFieldMap& map,
                       TC_PBK_ENTRY& entry);

}  // namespace localstore
