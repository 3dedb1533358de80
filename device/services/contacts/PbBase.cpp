// The contact object's routing and its PC-store side.
#include "device/services/contacts/CBI_Pb.h"
#include "device/services/contacts/ContactLists.h"
#include "device/services/domain/Route.h"
#include "device/types/CardFormats.h"

CBI_Pb_Base::CBI_Pb_Base() = default;
CBI_Pb_Base::~CBI_Pb_Base() = default;

// ---- routing: the PC store, the phone memory and the SIM cards
// (domain::Route)

using C = CBI_Pb_Base;
using domain::Route;
using domain::RouteRecord;
using domain::Slots;

_MEC_ERROR CBI_Pb_Base::LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  // Only a SIM's load reports what the card keeps.
  if (location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2) return LoadContactsFromSim(location, simType);
  // Both SIM locations have returned by now, so the PC and phone-memory slots are enough.
  return Route(*this, location, Slots{&C::LoadContactsFromPc, &C::LoadContactsFromMe});
}
int CBI_Pb_Base::GetContactCount(_MEC_LOCATION location) {
  // Slots are listed as PC, phone memory, SIM, second SIM. The contact counters take no location
  // and each has a fixed one built in, which is why the second card needs a slot of its own.
  return Route(*this, location,
               Slots{&C::GetPcContactCount, &C::GetMeContactCount, &C::GetSimContactCount, &C::GetSim2ContactCount});
}
_MEC_ERROR CBI_Pb_Base::GetFirstContact(TC_PBK_ENTRY* entry) {
  // Three slots do here: GetSimFirstContact reads whichever location the entry names, so the
  // caller must set eLocation before the call.
  return RouteRecord(*this, entry, Slots{&C::GetPcFirstContact, &C::GetMeFirstContact, &C::GetSimFirstContact}, entry);
}
_MEC_ERROR CBI_Pb_Base::GetNextContact(TC_PBK_ENTRY* entry) {
  return RouteRecord(*this, entry, Slots{&C::GetPcNextContact, &C::GetMeNextContact, &C::GetSimNextContact}, entry);
}
_MEC_ERROR CBI_Pb_Base::SetContact(UINT contactId, TC_PBK_ENTRY* entry) {
  // SetSimContact and SetSimContact2 each write to a fixed card whatever the entry says, so
  // swapping these two slots would change contacts on the wrong card.
  return RouteRecord(*this, entry, Slots{&C::SetPcContact, &C::SetMeContact, &C::SetSimContact, &C::SetSimContact2},
                     contactId, entry);
}
_MEC_ERROR CBI_Pb_Base::NewContact(TC_PBK_ENTRY* entry) {
  return RouteRecord(*this, entry, Slots{&C::NewPcContact, &C::NewMeContact, &C::NewSimContact, &C::NewSimContact2},
                     entry);
}
_MEC_ERROR CBI_Pb_Base::DeleteContact(UINT contactId, _MEC_LOCATION location) {
  // The location comes as an argument because the call has no entry to take it from, and the
  // stores delete by id and location together.
  return Route(*this, location,
               Slots{&C::DeletePcContact, &C::DeleteMeContact, &C::DeleteSimContact, &C::DeleteSimContact2}, contactId);
}
_MEC_ERROR CBI_Pb_Base::LoadGroup(_MEC_LOCATION location) {
  // LoadGroupFromSim takes the location as a parameter, unlike the PC and phone-memory loaders, so
  // the one function covers both cards.
  return Route(*this, location, Slots{&C::LoadGroupFromPc, &C::LoadGroupFromMe, &C::LoadGroupFromSim});
}
_MEC_ERROR CBI_Pb_Base::GetGroup(UINT groupId, _MEC_GROUP* group) {
  return RouteRecord(*this, group, Slots{&C::GetPcGroup, &C::GetMeGroup, &C::GetSimGroup}, groupId, group);
}
_MEC_ERROR CBI_Pb_Base::SetGroup(_MEC_GROUP* group) {
  return RouteRecord(*this, group, Slots{&C::SetPcGroup, &C::SetMeGroup, &C::SetSimGroup}, group);
}
_MEC_ERROR CBI_Pb_Base::SaveGroup(_MEC_GROUP* group) {
  return RouteRecord(*this, group, Slots{&C::SavePcGroup, &C::SaveMeGroup, &C::SaveSimGroup}, group);
}
_MEC_ERROR CBI_Pb_Base::DeleteGroup(UINT groupId, _MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::DeletePcGroup, &C::DeleteMeGroup, &C::DeleteSimGroup}, groupId);
}
_MEC_ERROR CBI_Pb_Base::DeleteAllGroup(_MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::DeleteAllPcGroup, &C::DeleteAllMeGroup, &C::DeleteAllSimGroup});
}
int CBI_Pb_Base::GetGroupCount(_MEC_LOCATION location) {
  return Route(*this, location, Slots{&C::GetPcGroupCount, &C::GetMeGroupCount, &C::GetSimGroupCount});
}
_MEC_ERROR CBI_Pb_Base::GetFirstGroup(_MEC_GROUP* group) {
  return RouteRecord(*this, group, Slots{&C::GetPcFirstGroup, &C::GetMeFirstGroup, &C::GetSimFirstGroup}, group);
}
_MEC_ERROR CBI_Pb_Base::GetNextGroup(_MEC_GROUP* group) {
  return RouteRecord(*this, group, Slots{&C::GetPcNextGroup, &C::GetMeNextGroup, &C::GetSimNextGroup}, group);
}

_MEC_ERROR CBI_Pb_Base::FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName) {
  if (!number || !givenName || !familyName) return MEC_ERROR_MISSING_ARGUMENT;
  // The lookup names no location, so it goes straight to the store instead of through Route.
  return m_store.Run([&](CBI_DBOP& db) { return db.FindContactByNumber(number, givenName, familyName); });
}

_MEC_ERROR CBI_Pb_Base::FindContactByName(const char* name, TC_PBK_ENTRY* entry) {
  if (!name) return MEC_ERROR_MISSING_ARGUMENT;
  return RouteRecord(*this, entry, Slots{&C::FindPcContactByName, &C::FindMeContactByName, &C::FindSimContactByName},
                     name, entry);
}

// ---- reading the store with kept field lists

namespace {

// Reads into a zeroed entry of its own, so a list the caller's entry still
// points to is never extended, and hands out a kept list.
template <class Read>
_MEC_ERROR ReadKept(TC_PBK_ENTRY* entry, Read read) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  TC_PBK_ENTRY fresh{};
  // The location is all that is carried over from the caller's entry. Its contact id is not passed
  // on, so a walk cannot be repositioned by setting uContactId.
  fresh.eLocation = entry->eLocation;
  _MEC_ERROR rc = read(&fresh);
  if (rc != MEC_ERROR_SUCCESS) {
    // A failed read may have built part of a list, which belongs to nobody else yet. The caller's
    // entry is still untouched at this point.
    free_field_list(fresh.pFieldList);
    return rc;
  }
  // The old pointer is overwritten without being freed, because it may be a kept list that other
  // readers share. The new one belongs to the keeper, so the caller must not free it either.
  // eLocation stays as the caller set it.
  entry->pFieldList = contacts::KeepFieldList(fresh.pFieldList);
  entry->uContactId = fresh.uContactId;
  entry->nModeId = fresh.nModeId;
  return MEC_ERROR_SUCCESS;
}

}  // namespace

_MEC_ERROR CBI_Pb_Base::StoreFirstContact(TC_PBK_ENTRY* entry) {
  // The SIM and phone-memory walks call this too. The entry's location picks the rows, so no
  // location may be fixed here.
  return ReadKept(entry, [this](TC_PBK_ENTRY* e) { return m_store.Run([e](CBI_DBOP& db) { return db.GetFirstContact(e); }); });
}

_MEC_ERROR CBI_Pb_Base::StoreNextContact(TC_PBK_ENTRY* entry) {
  return ReadKept(entry, [this](TC_PBK_ENTRY* e) { return m_store.Run([e](CBI_DBOP& db) { return db.GetNextContact(e); }); });
}

// ---- the PC store

_MEC_ERROR CBI_Pb_Base::LoadContactsFromPc() { return MEC_ERROR_SUCCESS; }
// PC contacts and groups already live in the store that the getters read, so there is nothing to
// fetch and both PC loads simply succeed.
_MEC_ERROR CBI_Pb_Base::LoadGroupFromPc() { return MEC_ERROR_SUCCESS; }

int CBI_Pb_Base::GetPcContactCount() {
  // The result is a count and not an error code, so Run is given -1, a value that cannot be
  // mistaken for an empty store's 0.
  return m_store.Run([](CBI_DBOP& db) { return db.GetContactCount(MEC_LOCATION_PC); }, -1);
}

_MEC_ERROR CBI_Pb_Base::GetPcFirstContact(TC_PBK_ENTRY* entry) { return StoreFirstContact(entry); }
_MEC_ERROR CBI_Pb_Base::GetPcNextContact(TC_PBK_ENTRY* entry) { return StoreNextContact(entry); }

_MEC_ERROR CBI_Pb_Base::SetPcContact(UINT contactId, TC_PBK_ENTRY* entry) {
  // A PC contact exists in the store alone, so no phone command comes first, unlike SetSimContact
  // and SetMeContact, which go through WriteToPhone.
  return m_store.Run([&](CBI_DBOP& db) { return db.SetContact(contactId, entry); });
}

_MEC_ERROR CBI_Pb_Base::NewPcContact(TC_PBK_ENTRY* entry) {
  return m_store.Run([&](CBI_DBOP& db) { return db.NewContact(entry); });
}

_MEC_ERROR CBI_Pb_Base::DeletePcContact(UINT contactId) {
  // The location is fixed to the PC; the mirrored phone and SIM contacts share this store and must
  // keep their rows.
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteContact(contactId, MEC_LOCATION_PC); });
}

int CBI_Pb_Base::GetPcGroupCount() {
  return m_store.Run([](CBI_DBOP& db) { return db.GetGroupCount(MEC_LOCATION_PC); }, -1);
}

_MEC_ERROR CBI_Pb_Base::GetPcFirstGroup(_MEC_GROUP* group) {
  // GetSimFirstGroup and GetMeFirstGroup forward to this function, so despite its name it must go
  // by the location in the group and not assume the PC. The same holds for GetPcNextGroup and
  // GetPcGroup below.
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
  // SaveGroup is the call the phone side uses to add a group, and SetGroup the one it uses to
  // change an existing one; the PC side exposes both unchanged.
  return m_store.Run([&](CBI_DBOP& db) { return db.SaveGroup(group); });
}

_MEC_ERROR CBI_Pb_Base::DeletePcGroup(UINT groupId) {
  return m_store.Run([&](CBI_DBOP& db) { return db.DeleteGroup(groupId, MEC_LOCATION_PC); });
}

_MEC_ERROR CBI_Pb_Base::DeleteAllPcGroup() {
  // Limited to the PC's groups: the groups mirrored from the phone and the SIM cards stay.
  return m_store.Run([](CBI_DBOP& db) { return db.DeleteAllGroup(MEC_LOCATION_PC); });
}

_MEC_ERROR CBI_Pb_Base::FindPcContactByName(const char* name, TC_PBK_ENTRY* entry) {
  // Also serves the SIM and phone-memory searches, which forward here with the location left in
  // the entry.
  return m_store.Run([&](CBI_DBOP& db) { return db.FindContactByName(name, entry); });
}
