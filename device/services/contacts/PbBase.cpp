// The contact object's routing and its PC-store side.
#include "device/services/contacts/CBI_Pb.h"
#include "device/services/contacts/ContactLists.h"
#include "device/store/cardformats/CardFormats.h"

CBI_Pb_Base::CBI_Pb_Base() = default;
CBI_Pb_Base::~CBI_Pb_Base() = default;

// ---- routing

_MEC_ERROR CBI_Pb_Base::LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  switch (location) {
    case MEC_LOCATION_PC: return LoadContactsFromPc();
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return LoadContactsFromSim(location, simType);
    case MEC_LOCATION_PHONE: return LoadContactsFromMe();
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

int CBI_Pb_Base::GetContactCount(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return GetPcContactCount();
    case MEC_LOCATION_SIM: return GetSimContactCount();
    case MEC_LOCATION_SIM2: return GetSim2ContactCount();
    case MEC_LOCATION_PHONE: return GetMeContactCount();
    default: return 0;
  }
}

_MEC_ERROR CBI_Pb_Base::GetFirstContact(TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  switch (entry->eLocation) {
    case MEC_LOCATION_PC: return GetPcFirstContact(entry);
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return GetSimFirstContact(entry);
    case MEC_LOCATION_PHONE: return GetMeFirstContact(entry);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::GetNextContact(TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  switch (entry->eLocation) {
    case MEC_LOCATION_PC: return GetPcNextContact(entry);
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return GetSimNextContact(entry);
    case MEC_LOCATION_PHONE: return GetMeNextContact(entry);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::SetContact(UINT contactId, TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  switch (entry->eLocation) {
    case MEC_LOCATION_PC: return SetPcContact(contactId, entry);
    case MEC_LOCATION_SIM: return SetSimContact(contactId, entry);
    case MEC_LOCATION_SIM2: return SetSimContact2(contactId, entry);
    case MEC_LOCATION_PHONE: return SetMeContact(contactId, entry);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::NewContact(TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  switch (entry->eLocation) {
    case MEC_LOCATION_PC: return NewPcContact(entry);
    case MEC_LOCATION_SIM: return NewSimContact(entry);
    case MEC_LOCATION_SIM2: return NewSimContact2(entry);
    case MEC_LOCATION_PHONE: return NewMeContact(entry);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::DeleteContact(UINT contactId, _MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return DeletePcContact(contactId);
    case MEC_LOCATION_SIM: return DeleteSimContact(contactId);
    case MEC_LOCATION_SIM2: return DeleteSimContact2(contactId);
    case MEC_LOCATION_PHONE: return DeleteMeContact(contactId);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::LoadGroup(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return LoadGroupFromPc();
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return LoadGroupFromSim(location);
    case MEC_LOCATION_PHONE: return LoadGroupFromMe();
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::GetGroup(UINT groupId, _MEC_GROUP* group) {
  if (!group) return MEC_ERROR_MISSING_ARGUMENT;
  switch (group->eLocation) {
    case MEC_LOCATION_PC: return GetPcGroup(groupId, group);
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return GetSimGroup(groupId, group);
    case MEC_LOCATION_PHONE: return GetMeGroup(groupId, group);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::SetGroup(_MEC_GROUP* group) {
  if (!group) return MEC_ERROR_MISSING_ARGUMENT;
  switch (group->eLocation) {
    case MEC_LOCATION_PC: return SetPcGroup(group);
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return SetSimGroup(group);
    case MEC_LOCATION_PHONE: return SetMeGroup(group);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::SaveGroup(_MEC_GROUP* group) {
  if (!group) return MEC_ERROR_MISSING_ARGUMENT;
  switch (group->eLocation) {
    case MEC_LOCATION_PC: return SavePcGroup(group);
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return SaveSimGroup(group);
    case MEC_LOCATION_PHONE: return SaveMeGroup(group);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::DeleteGroup(UINT groupId, _MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return DeletePcGroup(groupId);
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return DeleteSimGroup(groupId, location);
    case MEC_LOCATION_PHONE: return DeleteMeGroup(groupId);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::DeleteAllGroup(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return DeleteAllPcGroup();
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return DeleteAllSimGroup(location);
    case MEC_LOCATION_PHONE: return DeleteAllMeGroup();
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

int CBI_Pb_Base::GetGroupCount(_MEC_LOCATION location) {
  switch (location) {
    case MEC_LOCATION_PC: return GetPcGroupCount();
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return GetSimGroupCount(location);
    case MEC_LOCATION_PHONE: return GetMeGroupCount();
    default: return 0;
  }
}

_MEC_ERROR CBI_Pb_Base::GetFirstGroup(_MEC_GROUP* group) {
  if (!group) return MEC_ERROR_MISSING_ARGUMENT;
  switch (group->eLocation) {
    case MEC_LOCATION_PC: return GetPcFirstGroup(group);
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return GetSimFirstGroup(group);
    case MEC_LOCATION_PHONE: return GetMeFirstGroup(group);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::GetNextGroup(_MEC_GROUP* group) {
  if (!group) return MEC_ERROR_MISSING_ARGUMENT;
  switch (group->eLocation) {
    case MEC_LOCATION_PC: return GetPcNextGroup(group);
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return GetSimNextGroup(group);
    case MEC_LOCATION_PHONE: return GetMeNextGroup(group);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

_MEC_ERROR CBI_Pb_Base::FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName) {
  if (!number || !givenName || !familyName) return MEC_ERROR_MISSING_ARGUMENT;
  return m_store.Run([&](CBI_DBOP& db) { return db.FindContactByNumber(number, givenName, familyName); });
}

_MEC_ERROR CBI_Pb_Base::FindContactByName(const char* name, TC_PBK_ENTRY* entry) {
  if (!name || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  switch (entry->eLocation) {
    case MEC_LOCATION_PC: return FindPcContactByName(name, entry);
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return FindSimContactByName(name, entry);
    case MEC_LOCATION_PHONE: return FindMeContactByName(name, entry);
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
}

// ---- reading the store with kept field lists

namespace {

// Reads into a zeroed entry of its own, so a list the caller's entry still
// points to is never extended, and hands out a kept list.
template <class Read>
_MEC_ERROR ReadKept(TC_PBK_ENTRY* entry, Read read) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  TC_PBK_ENTRY fresh{};
  fresh.eLocation = entry->eLocation;
  _MEC_ERROR rc = read(&fresh);
  if (rc != MEC_ERROR_SUCCESS) {
    free_field_list(fresh.pFieldList);
    return rc;
  }
  entry->pFieldList = contacts::KeepFieldList(fresh.pFieldList);
  entry->uContactId = fresh.uContactId;
  entry->nModeId = fresh.nModeId;
  return MEC_ERROR_SUCCESS;
}

}  // namespace

_MEC_ERROR CBI_Pb_Base::StoreFirstContact(TC_PBK_ENTRY* entry) {
  return ReadKept(entry, [this](TC_PBK_ENTRY* e) { return m_store.Run([e](CBI_DBOP& db) { return db.GetFirstContact(e); }); });
}

_MEC_ERROR CBI_Pb_Base::StoreNextContact(TC_PBK_ENTRY* entry) {
  return ReadKept(entry, [this](TC_PBK_ENTRY* e) { return m_store.Run([e](CBI_DBOP& db) { return db.GetNextContact(e); }); });
}

// ---- the PC store

_MEC_ERROR CBI_Pb_Base::LoadContactsFromPc() { return MEC_ERROR_SUCCESS; }
_MEC_ERROR CBI_Pb_Base::LoadGroupFromPc() { return MEC_ERROR_SUCCESS; }

int CBI_Pb_Base::GetPcContactCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetContactCount(MEC_LOCATION_PC); }, -1);
}

_MEC_ERROR CBI_Pb_Base::GetPcFirstContact(TC_PBK_ENTRY* entry) { return StoreFirstContact(entry); }
_MEC_ERROR CBI_Pb_Base::GetPcNextContact(TC_PBK_ENTRY* entry) { return StoreNextContact(entry); }

_MEC_ERROR CBI_Pb_Base::SetPcContact(UINT contactId, TC_PBK_ENTRY* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.SetContact(contactId, entry); });
}

_MEC_ERROR CBI_Pb_Base::NewPcContact(TC_PBK_ENTRY* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.NewContact(entry); });
}

_MEC_ERROR CBI_Pb_Base::DeletePcContact(UINT contactId) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteContact(contactId, MEC_LOCATION_PC); });
}

int CBI_Pb_Base::GetPcGroupCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetGroupCount(MEC_LOCATION_PC); }, -1);
}

_MEC_ERROR CBI_Pb_Base::GetPcFirstGroup(_MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetFirstGroup(group); });
}

_MEC_ERROR CBI_Pb_Base::GetPcNextGroup(_MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetNextGroup(group); });
}

_MEC_ERROR CBI_Pb_Base::GetPcGroup(UINT groupId, _MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.GetGroup(groupId, group); });
}

_MEC_ERROR CBI_Pb_Base::SetPcGroup(_MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.SetGroup(group); });
}

_MEC_ERROR CBI_Pb_Base::SavePcGroup(_MEC_GROUP* group) {
  return m_store.Run([&](CBI_DBOP& db) { return db.SaveGroup(group); });
}

_MEC_ERROR CBI_Pb_Base::DeletePcGroup(UINT groupId) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteGroup(groupId, MEC_LOCATION_PC); });
}

_MEC_ERROR CBI_Pb_Base::DeleteAllPcGroup() {
  return m_store.Run([](CBI_DBOP& db) { return db.DeleteAllGroup(MEC_LOCATION_PC); });
}

_MEC_ERROR CBI_Pb_Base::FindPcContactByName(const char* name, TC_PBK_ENTRY* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.FindContactByName(name, entry); });
}
