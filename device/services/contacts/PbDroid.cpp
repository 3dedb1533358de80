// The phone side of an Android phone's contacts: the contacts of the phone
// memory and both SIM cards and the phone's groups (vCard text and group
// records over the record commands), mirrored into the PC store as
// locations 1, 0 and 4. A change goes to the phone first; the mirror row
// follows only when the phone took it, as the phone holds it: a SIM contact
// cut to the field sizes the phone reports for that SIM.
#include <algorithm>
#include <string>
#include <vector>

#include "device/services/contacts/CBI_Pb.h"
#include "device/services/phonerecords/PhoneRecords.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/store/cardformats/CardFormats.h"
#include "device/types/FieldSizes.h"

using namespace phonerecords;

namespace {

bool IsSim(int location) { return location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2; }

// The mirror row of a phone contact, from its record; false when the record
// is no vCard. The row's list is the caller's to free.
bool MirrorRow(std::string_view record, int location, uint32_t id, int32_t mode, TC_PBK_ENTRY& row) {
  row = TC_PBK_ENTRY{static_cast<_MEC_LOCATION>(location), nullptr, id, mode};
  return ContactFromRecord(record, row);
}

}  // namespace

CBI_Pb_Droid_Diag::CBI_Pb_Droid_Diag() = default;
CBI_Pb_Droid_Diag::~CBI_Pb_Droid_Diag() = default;

// ---- loads

_MEC_ERROR CBI_Pb_Droid_Diag::LoadPhoneContacts(_MEC_LOCATION location) {
  bool begun = false;
  _MEC_ERROR rc = LoadMirror(
      recwire::kContacts, location, 0,
      [&](int index, int total, bool& cancel) {
        if (!begun && m_pfnPbLoadBegin) m_pfnPbLoadBegin(location, total);
        begun = true;
        if (m_pfnPBDownLoading)
          m_pfnPBDownLoading(location, index, static_cast<unsigned short>(std::min(total, 0xFFFF)), cancel);
        if (!cancel && m_pfnPbLoading) m_pfnPbLoading(location, index + 1);
      },
      [&](const std::vector<Entry>& entries) {
        return m_store.Run([&](CBI_DBOP& db) {
          if (db.DeleteAllContact(location) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
          for (const Entry& e : entries) {
            TC_PBK_ENTRY row;
            if (!MirrorRow(e.record, location, e.id, 0, row)) continue;
            _MEC_ERROR stored = db.NewContact(&row);
            free_field_list(row.pFieldList);
            if (stored != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
          }
          return MEC_ERROR_SUCCESS;
        });
      });
  if (m_pfnPbLoadEnd) m_pfnPbLoadEnd(location);
  return rc;
}

_MEC_ERROR CBI_Pb_Droid_Diag::LoadContactsFromSim(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  if (!IsSim(location)) return MEC_ERROR_NOT_SUPPORTED;
  // A phone that cannot tell what the card keeps still lists its contacts;
  // the card then counts as keeping no e-mail.
  if (simType && GetSIMPBFieldConfigInfo(location, simType) != MEC_ERROR_SUCCESS) {
    simType->eLocation = location;
    simType->bHasEmail = 0;
  }
  return LoadPhoneContacts(location);
}

_MEC_ERROR CBI_Pb_Droid_Diag::LoadContactsFromMe() { return LoadPhoneContacts(MEC_LOCATION_PHONE); }

_MEC_ERROR CBI_Pb_Droid_Diag::LoadGroupFromMe() {
  return LoadMirror(recwire::kGroups, MEC_LOCATION_PHONE, 0, {}, [this](const std::vector<Entry>& entries) {
    return m_store.Run([&](CBI_DBOP& db) {
      if (db.DeleteAllGroup(MEC_LOCATION_PHONE) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      for (const Entry& e : entries) {
        _MEC_GROUP row{};
        row.uSize = sizeof row;
        if (!GroupFromRecord(e.record, row)) continue;
        row.uGroupId = e.id;
        row.eLocation = MEC_LOCATION_PHONE;
        if (db.SaveGroup(&row) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
      }
      return MEC_ERROR_SUCCESS;
    });
  });
}

// ---- the mirror

int CBI_Pb_Droid_Diag::GetSimContactCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetContactCount(MEC_LOCATION_SIM); }, -1);
}
int CBI_Pb_Droid_Diag::GetSim2ContactCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetContactCount(MEC_LOCATION_SIM2); }, -1);
}
int CBI_Pb_Droid_Diag::GetMeContactCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetContactCount(MEC_LOCATION_PHONE); }, -1);
}
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimFirstContact(TC_PBK_ENTRY* entry) { return StoreFirstContact(entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeFirstContact(TC_PBK_ENTRY* entry) { return StoreFirstContact(entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimNextContact(TC_PBK_ENTRY* entry) { return StoreNextContact(entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeNextContact(TC_PBK_ENTRY* entry) { return StoreNextContact(entry); }

int CBI_Pb_Droid_Diag::GetSimGroupCount(_MEC_LOCATION location) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetGroupCount(location); }, -1);
}
int CBI_Pb_Droid_Diag::GetMeGroupCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetGroupCount(MEC_LOCATION_PHONE); }, -1);
}
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimFirstGroup(_MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstGroup(group); });
}
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeFirstGroup(_MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstGroup(group); });
}
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimNextGroup(_MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextGroup(group); });
}
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeNextGroup(_MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextGroup(group); });
}
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimGroup(UINT groupId, _MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetGroup(groupId, group); });
}
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeGroup(UINT groupId, _MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetGroup(groupId, group); });
}
_MEC_ERROR CBI_Pb_Droid_Diag::FindSimContactByName(const char* name, TC_PBK_ENTRY* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.FindContactByName(name, entry); });
}
_MEC_ERROR CBI_Pb_Droid_Diag::FindMeContactByName(const char* name, TC_PBK_ENTRY* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.FindContactByName(name, entry); });
}

// ---- changes on the phone, then in the mirror

_MEC_ERROR CBI_Pb_Droid_Diag::WriteToPhone(int location, UINT contactId, TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  std::string record;
  if (IsSim(location)) {
    TC_PBK_ENTRY onCard = *entry;
    onCard.eLocation = static_cast<_MEC_LOCATION>(location);
    FieldSizes sizes;
    _MEC_ERROR rc = ReadFieldSizes(location, sizes);
    // Without the card's sizes the contact still goes as a SIM keeps it.
    record = rc == MEC_ERROR_SUCCESS ? CutContactRecord(onCard, sizes) : ContactRecord(onCard);
  } else {
    record = ContactRecord(*entry);
  }
  uint32_t id = contactId;
  _MEC_ERROR rc = WriteEntry(recwire::kContacts, location, id, record);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  TC_PBK_ENTRY row;
  if (!MirrorRow(record, location, id, entry->nModeId, row)) return MEC_ERROR_SUCCESS;
  rc = m_store.Run([&](CBI_DBOP& db) {
    return contactId == 0 ? db.NewContact(&row) : db.SetContact(contactId, &row);
  });
  free_field_list(row.pFieldList);
  if (contactId == 0) entry->uContactId = id;
  return rc;
}

_MEC_ERROR CBI_Pb_Droid_Diag::SetSimContact(UINT contactId, TC_PBK_ENTRY* entry) {
  return contactId ? WriteToPhone(MEC_LOCATION_SIM, contactId, entry) : MEC_ERROR_NOT_SUPPORTED;
}
_MEC_ERROR CBI_Pb_Droid_Diag::SetSimContact2(UINT contactId, TC_PBK_ENTRY* entry) {
  return contactId ? WriteToPhone(MEC_LOCATION_SIM2, contactId, entry) : MEC_ERROR_NOT_SUPPORTED;
}
_MEC_ERROR CBI_Pb_Droid_Diag::SetMeContact(UINT contactId, TC_PBK_ENTRY* entry) {
  return contactId ? WriteToPhone(MEC_LOCATION_PHONE, contactId, entry) : MEC_ERROR_NOT_SUPPORTED;
}
_MEC_ERROR CBI_Pb_Droid_Diag::NewSimContact(TC_PBK_ENTRY* entry) { return WriteToPhone(MEC_LOCATION_SIM, 0, entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::NewSimContact2(TC_PBK_ENTRY* entry) { return WriteToPhone(MEC_LOCATION_SIM2, 0, entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::NewMeContact(TC_PBK_ENTRY* entry) { return WriteToPhone(MEC_LOCATION_PHONE, 0, entry); }

_MEC_ERROR CBI_Pb_Droid_Diag::DeleteFromPhone(int location, UINT contactId) {
  _MEC_ERROR rc = DeleteEntry(recwire::kContacts, location, contactId);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return m_store.Run(
      [&](CBI_DBOP& db) { return db.DeleteContact(contactId, static_cast<_MEC_LOCATION>(location)); });
}

_MEC_ERROR CBI_Pb_Droid_Diag::DeleteSimContact(UINT contactId) { return DeleteFromPhone(MEC_LOCATION_SIM, contactId); }
_MEC_ERROR CBI_Pb_Droid_Diag::DeleteSimContact2(UINT contactId) {
  return DeleteFromPhone(MEC_LOCATION_SIM2, contactId);
}
_MEC_ERROR CBI_Pb_Droid_Diag::DeleteMeContact(UINT contactId) { return DeleteFromPhone(MEC_LOCATION_PHONE, contactId); }

_MEC_ERROR CBI_Pb_Droid_Diag::SendPBCmdToBack(_BK_CMD_T* cmd, _BK_RES_T* reply, int timeoutMs) {
  if (!cmd) return MEC_ERROR_MISSING_ARGUMENT;
  return SendCmdToBack(cmd, reply, timeoutMs, true);
}

// ---- the slots of this class

_MEC_ERROR CBI_Pb_Droid_Diag::GetSIMPBFieldConfigInfo(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  if (!simType) return MEC_ERROR_MISSING_ARGUMENT;
  if (!IsSim(location)) return MEC_ERROR_NOT_SUPPORTED;
  FieldSizes sizes;
  _MEC_ERROR rc = ReadFieldSizes(location, sizes);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  simType->eLocation = location;
  simType->bHasEmail = sizes.masks[MEC_FIELD_KIND_EMAIL] != 0 ? 1 : 0;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Pb_Droid_Diag::LoadContactsFromSimOrMe(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  return location == MEC_LOCATION_PHONE ? LoadContactsFromMe() : LoadContactsFromSim(location, simType);
}

_MEC_ERROR CBI_Pb_Droid_Diag::SetSimOrMeContact(UINT contactId, TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  if (!IsSim(entry->eLocation) && entry->eLocation != MEC_LOCATION_PHONE) return MEC_ERROR_NOT_SUPPORTED;
  return contactId ? WriteToPhone(entry->eLocation, contactId, entry) : MEC_ERROR_NOT_SUPPORTED;
}

_MEC_ERROR CBI_Pb_Droid_Diag::NewSimOrMeContact(TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  if (!IsSim(entry->eLocation) && entry->eLocation != MEC_LOCATION_PHONE) return MEC_ERROR_NOT_SUPPORTED;
  return WriteToPhone(entry->eLocation, 0, entry);
}

_MEC_ERROR CBI_Pb_Droid_Diag::DeleteSimOrMeContact(UINT contactId, _MEC_LOCATION location) {
  if (!IsSim(location) && location != MEC_LOCATION_PHONE) return MEC_ERROR_NOT_SUPPORTED;
  return DeleteFromPhone(location, contactId);
}

_MEC_ERROR CBI_Pb_Droid_Diag::ImportVcardTo(const char* vcard, TC_PBK_ENTRY* entry) {
  if (!vcard || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  return ContactFromRecord(vcard, *entry) ? MEC_ERROR_SUCCESS : MEC_ERROR_FAILURE;
}
