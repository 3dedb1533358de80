#pragma once
// How a contact's field nodes become rows of table `data` and back. A contact
// is one `raw_contacts` row and one `data` row per stored field; table
// `vcard_contacts_info` says under which class (mimetype_id) and type each
// field id is stored and with which kind and type bits a row is rebuilt into
// a node. Internal to LocalStore.
#include <string>
#include <vector>

#include "device/store/cardformats/ContactEntry.h"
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
  std::vector<Entry> rows_;
};

// Whether name parts are cut to 180 bytes: a new contact's are, a replaced
// contact's are not (the phone's name field is what the cut is made for).
enum class NamePartCut { kCut, kKeep };

// Builds one insert into `data` per stored field of the entry (each text cut
// to kMaxStoredFieldBytes at a character boundary) and runs them, inside the
// caller's transaction. 0; 12 when the map cannot be read or a statement
// fails. A contact of any number of fields is stored whole.
_MEC_ERROR _set_contact_param_to_db_query(CBI_DBOP& store, RecordEngineHandle db, const TC_PBK_ENTRY& entry,
                                          long long rawContactId, NamePartCut cut);

// Runs the statements in order, inside the caller's transaction: 0, or 12 at
// the first that fails (the rest do not run).
_MEC_ERROR _insert_record_to_data_batch(CBI_DBOP& store, RecordEngineHandle db,
                                        const std::vector<std::string>& statements);

// Reads the stored fields of a raw contact into the entry, rebuilding each row
// through `map`: each node goes in front of the list, so the list comes out
// in reverse row order. Rows without a map row or that no node can be built
// from are left out. When no node is built the entry's list stays as it was.
void ReadContactFields(RecordEngineHandle db, long long rawContactId, const ContactFieldMap& map,
                       TC_PBK_ENTRY& entry);

}  // namespace localstore
