// The contact object's phone side: the contacts of the phone memory and both
// SIM cards and the groups (vCard text and group records over the record
// commands), mirrored into the PC store as locations 1, 0 and 4. A load
// reads the phone's store whole before the mirror changes, and replaces the
// mirror in one transaction; a change goes to
// the phone first, and the mirror row follows only when the phone took it,
// as the phone holds it: a SIM contact cut to the field sizes the phone
// reports for that SIM.
#include <algorithm>
#include <string>
#include <vector>

#include "device/services/contacts/CBI_Pb.h"
#include "device/services/phonerecords/PhoneRecords.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/types/CardFormats.h"
#include "device/types/FieldSizes.h"

using namespace phonerecords;

namespace {

bool IsSim(int location) { return location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2; }

// The mirror row of a phone contact, from its record; false when the record
// is no vCard. The row's list is the caller's to free.
bool MirrorRow(std::string_view record, int location, uint32_t id, int32_t mode, TC_PBK_ENTRY& row) {
  // Resets the whole row, with a null list, before parsing, so nothing from an earlier use of the
  // variable is carried in. Location, id and mode come from the caller, not from the vCard text.
  row = TC_PBK_ENTRY{static_cast<_MEC_LOCATION>(location), nullptr, id, mode};
  return ContactFromRecord(record, row);
}

}  // namespace

// ---- loads

_MEC_ERROR CBI_Pb_Base::LoadPhoneContacts(_MEC_LOCATION location) {
  // Lives outside the callback so that it survives from one entry to the next; the begin notice
  // needs the total, which is first known when LoadMirror reports progress.
  bool begun = false;
  _MEC_ERROR rc = LoadMirror(
      recwire::kContacts, location, 0,
      [&](int index, int total, bool& cancel) {
        if (!begun && m_pfnPbLoadBegin) m_pfnPbLoadBegin(location, total);
        begun = true;
        // The total is capped because the callback takes an unsigned short: 70000 is passed as
        // 65535, where a plain cast would wrap to 4464. This callback gets the zero-based index,
        // while m_pfnPbLoading gets the number done, so the first entry gives 0 and then 1. Once
        // cancel is set, the second callback is skipped.
        if (m_pfnPBDownLoading)
          m_pfnPBDownLoading(location, index, static_cast<unsigned short>(std::min(total, 0xFFFF)), cancel);
        if (!cancel && m_pfnPbLoading) m_pfnPbLoading(location, index + 1);
      },
      [&](const std::vector<Entry>& entries) {
        return m_store.RunWrites([&](CBI_DBOP& db) {
          // Clears this location's rows alone, inside the same transaction as the inserts, so an
          // error returned from any step below keeps the former mirror.
          if (db.DeleteAllContact(location) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
          for (const Entry& e : entries) {
            TC_PBK_ENTRY row;
            // The row takes the phone's own id. Later sets and deletes send that same id to the
            // phone and use it to find the mirror row, so it must not be renumbered.
            if (!MirrorRow(e.record, location, e.id, 0, row)) return MEC_ERROR_COMM_FAILURE;
            _MEC_ERROR stored = db.NewContact(&row);
            // Freed before the result is checked, so that a failed insert releases the list as
            // well.
            free_field_list(row.pFieldList);
            if (stored != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
          }
          return MEC_ERROR_SUCCESS;
        });
      });
  // Sent whatever the outcome, so a listener must expect it after a failure or cancel too, and
  // must look to the return value for success.
  if (m_pfnPbLoadEnd) m_pfnPbLoadEnd(location);
  return rc;
}

_MEC_ERROR CBI_Pb_Base::ReadSimType(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  if (!simType) return MEC_ERROR_MISSING_ARGUMENT;
  if (!IsSim(location)) return MEC_ERROR_NOT_SUPPORTED;
  FieldSizes sizes;
  // Sizes are read into a local first, so on failure simType keeps its former contents;
  // LoadContactsFromSim relies on filling it in itself then.
  _MEC_ERROR rc = ReadFieldSizes(location, sizes);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  simType->eLocation = location;
  // Any bit set in the e-mail mask counts as e-mail support: a mask of 0 gives 0, a mask of 4
  // gives 1.
  simType->bHasEmail = sizes.masks[MEC_FIELD_KIND_EMAIL] != 0 ? 1 : 0;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Pb_Base::LoadContactsFromSim(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  if (!IsSim(location)) return MEC_ERROR_NOT_SUPPORTED;
  // A phone that cannot tell what the card keeps still lists its contacts;
  // the card then counts as keeping no e-mail.
  if (simType && ReadSimType(location, simType) != MEC_ERROR_SUCCESS) {
    // ReadSimType writes nothing when it fails, so both fields are set here. A null simType skips
    // the question to the phone altogether.
    simType->eLocation = location;
    simType->bHasEmail = 0;
  }
  // simType is filled by now, so it is valid even when this load fails.
  return LoadPhoneContacts(location);
}

_MEC_ERROR CBI_Pb_Base::LoadContactsFromMe() { return LoadPhoneContacts(MEC_LOCATION_PHONE); }

namespace {

_MEC_ERROR LoadGroups(domain::DomainStore& store, _MEC_LOCATION location) {
  // The empty braces stand where LoadPhoneContacts passes its progress callback: a group load
  // reports no progress and offers no cancel.
  return LoadMirror(recwire::kGroups, location, 0, {}, [&](const std::vector<Entry>& entries) {
    return store.RunWrites([&](CBI_DBOP& db) {
      if (db.DeleteAllGroup(location) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      for (const Entry& e : entries) {
        _MEC_GROUP row{};
        // The structure carries its own size, set before the row is handed to the parser and the
        // store.
        row.uSize = sizeof row;
        if (!GroupFromRecord(e.record, row)) return MEC_ERROR_COMM_FAILURE;
        // Id and location are set after parsing so that they win over anything the parser put
        // there; the location loaded from decides where the row belongs.
        row.uGroupId = e.id;
        row.eLocation = location;
        // SaveGroup adds the row; the location's old groups were deleted above, so there is
        // nothing to update.
        if (db.SaveGroup(&row) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      }
      return MEC_ERROR_SUCCESS;
    });
  });
}

}  // namespace

_MEC_ERROR CBI_Pb_Base::LoadGroupFromSim(_MEC_LOCATION location) {
  if (!IsSim(location)) return MEC_ERROR_NOT_SUPPORTED;
  return LoadGroups(m_store, location);
}

_MEC_ERROR CBI_Pb_Base::LoadGroupFromMe() { return LoadGroups(m_store, MEC_LOCATION_PHONE); }

// ---- the mirror

int CBI_Pb_Base::GetSimContactCount() {
  // Counts mirror rows without asking the phone, so the number is as fresh as the last load and
  // the changes made through this object.
  return m_store.Run([](CBI_DBOP& db) { return db.GetContactCount(MEC_LOCATION_SIM); }, -1);
}
int CBI_Pb_Base::GetSim2ContactCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetContactCount(MEC_LOCATION_SIM2); }, -1);
}
int CBI_Pb_Base::GetMeContactCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetContactCount(MEC_LOCATION_PHONE); }, -1);
}
// Both cards and the phone memory share one walk function, because the entry's eLocation selects
// the rows.
_MEC_ERROR CBI_Pb_Base::GetSimFirstContact(TC_PBK_ENTRY* entry) { return StoreFirstContact(entry); }
_MEC_ERROR CBI_Pb_Base::GetMeFirstContact(TC_PBK_ENTRY* entry) { return StoreFirstContact(entry); }
_MEC_ERROR CBI_Pb_Base::GetSimNextContact(TC_PBK_ENTRY* entry) { return StoreNextContact(entry); }
_MEC_ERROR CBI_Pb_Base::GetMeNextContact(TC_PBK_ENTRY* entry) { return StoreNextContact(entry); }

int CBI_Pb_Base::GetSimGroupCount(_MEC_LOCATION location) {
  // Takes the location, unlike the contact counters, so one function answers for both cards.
  return m_store.Run([&](CBI_DBOP& db) { return db.GetGroupCount(location); }, -1);
}
int CBI_Pb_Base::GetMeGroupCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetGroupCount(MEC_LOCATION_PHONE); }, -1);
}
// The group walks and reads take the location the record names.
_MEC_ERROR CBI_Pb_Base::GetSimFirstGroup(_MEC_GROUP* group) { return GetPcFirstGroup(group); }
// Forwarding to the PC function does not read PC groups unless the group says so; the caller must
// set its eLocation first.
_MEC_ERROR CBI_Pb_Base::GetMeFirstGroup(_MEC_GROUP* group) { return GetPcFirstGroup(group); }
_MEC_ERROR CBI_Pb_Base::GetSimNextGroup(_MEC_GROUP* group) { return GetPcNextGroup(group); }
_MEC_ERROR CBI_Pb_Base::GetMeNextGroup(_MEC_GROUP* group) { return GetPcNextGroup(group); }
_MEC_ERROR CBI_Pb_Base::GetSimGroup(UINT groupId, _MEC_GROUP* group) { return GetPcGroup(groupId, group); }
_MEC_ERROR CBI_Pb_Base::GetMeGroup(UINT groupId, _MEC_GROUP* group) { return GetPcGroup(groupId, group); }
_MEC_ERROR CBI_Pb_Base::FindSimContactByName(const char* name, TC_PBK_ENTRY* entry) {
  return FindPcContactByName(name, entry);
}
_MEC_ERROR CBI_Pb_Base::FindMeContactByName(const char* name, TC_PBK_ENTRY* entry) {
  return FindPcContactByName(name, entry);
}

// ---- changes on the phone, then in the mirror

_MEC_ERROR CBI_Pb_Base::WriteToPhone(int location, UINT contactId, TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  std::string record;
  if (IsSim(location)) {
    // A shallow copy: it shares the field list with the caller's entry, so the list must not be
    // freed through it. The copy exists so that the location can be changed without the caller
    // seeing it.
    TC_PBK_ENTRY onCard = *entry;
    // The location parameter wins over the entry's own, so SetSimContact2 formats for the second
    // card even if the entry names another place.
    onCard.eLocation = static_cast<_MEC_LOCATION>(location);
    FieldSizes sizes;
    // Without the card's sizes the contact still goes as a SIM keeps it.
    record =
        ReadFieldSizes(location, sizes) == MEC_ERROR_SUCCESS ? CutContactRecord(onCard, sizes) : ContactRecord(onCard);
  } else {
    record = ContactRecord(*entry);
  }
  // A variable and not the argument itself, because after a create WriteEntry leaves the phone's
  // new id in it.
  uint32_t id = contactId;
  _MEC_ERROR rc = WriteEntry(recwire::kContacts, location, id, record);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // Done before the mirror is touched, so the caller learns the new id even if the store then
  // fails.
  if (contactId == 0) entry->uContactId = id;
  TC_PBK_ENTRY row;
  // The row is parsed back from the record that was sent, not copied from the entry, so the mirror
  // shows texts as cut for the card. If it does not parse, the phone has still taken the change,
  // hence success; the mirror keeps its old state.
  if (!MirrorRow(record, location, id, entry->nModeId, row)) return MEC_ERROR_SUCCESS;
  // contactId still holds what the caller asked for, so it tells create from change; id no longer
  // can, being nonzero after a create. A store error is returned although the phone has already
  // changed.
  rc = m_store.Run([&](CBI_DBOP& db) { return contactId == 0 ? db.NewContact(&row) : db.SetContact(contactId, &row); });
  free_field_list(row.pFieldList);
  return rc;
}

_MEC_ERROR CBI_Pb_Base::DeleteFromPhone(int location, UINT contactId) {
  // If the phone refuses, the mirror row stays, so the contact remains visible as long as the
  // phone holds it.
  _MEC_ERROR rc = DeleteEntry(recwire::kContacts, location, contactId);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteContact(contactId, static_cast<_MEC_LOCATION>(location)); });
}

_MEC_ERROR CBI_Pb_Base::SetSimContact(UINT contactId, TC_PBK_ENTRY* entry) {
  // Id 0 would make WriteToPhone create a contact, so a set without an id is refused before
  // anything is sent.
  return contactId ? WriteToPhone(MEC_LOCATION_SIM, contactId, entry) : MEC_ERROR_NOT_SUPPORTED;
}
_MEC_ERROR CBI_Pb_Base::SetSimContact2(UINT contactId, TC_PBK_ENTRY* entry) {
  return contactId ? WriteToPhone(MEC_LOCATION_SIM2, contactId, entry) : MEC_ERROR_NOT_SUPPORTED;
}
_MEC_ERROR CBI_Pb_Base::SetMeContact(UINT contactId, TC_PBK_ENTRY* entry) {
  return contactId ? WriteToPhone(MEC_LOCATION_PHONE, contactId, entry) : MEC_ERROR_NOT_SUPPORTED;
}
_MEC_ERROR CBI_Pb_Base::NewSimContact(TC_PBK_ENTRY* entry) { return WriteToPhone(MEC_LOCATION_SIM, 0, entry); }
_MEC_ERROR CBI_Pb_Base::NewSimContact2(TC_PBK_ENTRY* entry) { return WriteToPhone(MEC_LOCATION_SIM2, 0, entry); }
_MEC_ERROR CBI_Pb_Base::NewMeContact(TC_PBK_ENTRY* entry) { return WriteToPhone(MEC_LOCATION_PHONE, 0, entry); }
_MEC_ERROR CBI_Pb_Base::DeleteSimContact(UINT contactId) { return DeleteFromPhone(MEC_LOCATION_SIM, contactId); }
_MEC_ERROR CBI_Pb_Base::DeleteSimContact2(UINT contactId) { return DeleteFromPhone(MEC_LOCATION_SIM2, contactId); }
_MEC_ERROR CBI_Pb_Base::DeleteMeContact(UINT contactId) { return DeleteFromPhone(MEC_LOCATION_PHONE, contactId); }

_MEC_ERROR CBI_Pb_Base::WriteGroupToPhone(int location, _MEC_GROUP* group, bool isNew) {
  if (!group) return MEC_ERROR_MISSING_ARGUMENT;
  // A new group is always sent with id 0, even when the structure carries an old id; a change
  // needs a real id, and 0 is refused on the next line.
  uint32_t id = isNew ? 0 : group->uGroupId;
  if (!isNew && id == 0) return MEC_ERROR_NOT_SUPPORTED;
  std::string record = GroupRecord(*group);
  _MEC_ERROR rc = WriteEntry(recwire::kGroups, location, id, record);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // Gives the caller the id the phone assigned to a new group, before the store can fail.
  group->uGroupId = id;
  // Copied so that only the stored row gets the target location; the caller's eLocation is left
  // alone.
  _MEC_GROUP row = *group;
  row.eLocation = location;
  return m_store.Run([&](CBI_DBOP& db) { return isNew ? db.SaveGroup(&row) : db.SetGroup(&row); });
}

_MEC_ERROR CBI_Pb_Base::DeleteGroupFromPhone(int location, UINT groupId) {
  _MEC_ERROR rc = DeleteEntry(recwire::kGroups, location, groupId);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  auto where = static_cast<_MEC_LOCATION>(location);
  return m_store.Run([&](CBI_DBOP& db) {
    // kEveryEntry is a marker, not a group's id, so the mirror needs its own delete-all call; a
    // delete by id would look for a group with that number.
    return groupId == recwire::kEveryEntry ? db.DeleteAllGroup(where) : db.DeleteGroup(groupId, where);
  });
}

_MEC_ERROR CBI_Pb_Base::SetSimGroup(_MEC_GROUP* group) {
  // The null check has to come here because the location is read from the group before
  // WriteGroupToPhone could check it. SetMeGroup has a fixed location and leaves the check to that
  // function.
  return group ? WriteGroupToPhone(group->eLocation, group, false) : MEC_ERROR_MISSING_ARGUMENT;
}
_MEC_ERROR CBI_Pb_Base::SetMeGroup(_MEC_GROUP* group) { return WriteGroupToPhone(MEC_LOCATION_PHONE, group, false); }
_MEC_ERROR CBI_Pb_Base::SaveSimGroup(_MEC_GROUP* group) {
  return group ? WriteGroupToPhone(group->eLocation, group, true) : MEC_ERROR_MISSING_ARGUMENT;
}
_MEC_ERROR CBI_Pb_Base::SaveMeGroup(_MEC_GROUP* group) { return WriteGroupToPhone(MEC_LOCATION_PHONE, group, true); }
_MEC_ERROR CBI_Pb_Base::DeleteSimGroup(UINT groupId, _MEC_LOCATION location) {
  // Checked first so that a PC or phone-memory location cannot reach the delete command through
  // the SIM slot.
  return IsSim(location) ? DeleteGroupFromPhone(location, groupId) : MEC_ERROR_NOT_SUPPORTED;
}
_MEC_ERROR CBI_Pb_Base::DeleteMeGroup(UINT groupId) { return DeleteGroupFromPhone(MEC_LOCATION_PHONE, groupId); }
_MEC_ERROR CBI_Pb_Base::DeleteAllSimGroup(_MEC_LOCATION location) {
  return IsSim(location) ? DeleteGroupFromPhone(location, recwire::kEveryEntry) : MEC_ERROR_NOT_SUPPORTED;
}
_MEC_ERROR CBI_Pb_Base::DeleteAllMeGroup() { return DeleteGroupFromPhone(MEC_LOCATION_PHONE, recwire::kEveryEntry); }

_MEC_ERROR CBI_Pb_Base::SendPBCmdToBack(_BK_CMD_T* cmd, _BK_RES_T* reply, int timeoutMs) {
  if (!cmd) return MEC_ERROR_MISSING_ARGUMENT;
  // A null reply is passed on as it is; only the command is required here.
  return SendCmdToBack(cmd, reply, timeoutMs, true);
}
