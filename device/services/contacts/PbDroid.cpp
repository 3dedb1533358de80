// CBI_Pb_Droid_Diag: an Android phone's contacts. Its phone side is the
// base class's (the same record commands); it adds the slots of its own.
#include "device/services/contacts/CBI_Pb.h"
#include "device/services/phonerecords/PhoneRecords.h"

CBI_Pb_Droid_Diag::CBI_Pb_Droid_Diag() = default;
CBI_Pb_Droid_Diag::~CBI_Pb_Droid_Diag() = default;

// The base class name in front of the call is needed here and in the forwarding functions below:
// without it, each would find itself first and recurse without end.
_MEC_ERROR CBI_Pb_Droid_Diag::LoadContactsFromSim(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  return CBI_Pb_Base::LoadContactsFromSim(location, simType);
}
_MEC_ERROR CBI_Pb_Droid_Diag::LoadContactsFromMe() { return CBI_Pb_Base::LoadContactsFromMe(); }
_MEC_ERROR CBI_Pb_Droid_Diag::LoadGroupFromMe() { return CBI_Pb_Base::LoadGroupFromMe(); }
// The counts come from the mirror in the PC store, so they show the last load plus later changes
// and send nothing to the phone.
int CBI_Pb_Droid_Diag::GetSimContactCount() { return CBI_Pb_Base::GetSimContactCount(); }
int CBI_Pb_Droid_Diag::GetSim2ContactCount() { return CBI_Pb_Base::GetSim2ContactCount(); }
int CBI_Pb_Droid_Diag::GetMeContactCount() { return CBI_Pb_Base::GetMeContactCount(); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimFirstContact(TC_PBK_ENTRY* entry) { return CBI_Pb_Base::GetSimFirstContact(entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeFirstContact(TC_PBK_ENTRY* entry) { return CBI_Pb_Base::GetMeFirstContact(entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimNextContact(TC_PBK_ENTRY* entry) { return CBI_Pb_Base::GetSimNextContact(entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeNextContact(TC_PBK_ENTRY* entry) { return CBI_Pb_Base::GetMeNextContact(entry); }
// The base refuses contact id 0 with MEC_ERROR_NOT_SUPPORTED, since 0 means a new contact further
// down.
_MEC_ERROR CBI_Pb_Droid_Diag::SetSimContact(UINT contactId, TC_PBK_ENTRY* entry) {
  return CBI_Pb_Base::SetSimContact(contactId, entry);
}
_MEC_ERROR CBI_Pb_Droid_Diag::SetSimContact2(UINT contactId, TC_PBK_ENTRY* entry) {
  return CBI_Pb_Base::SetSimContact2(contactId, entry);
}
_MEC_ERROR CBI_Pb_Droid_Diag::SetMeContact(UINT contactId, TC_PBK_ENTRY* entry) {
  return CBI_Pb_Base::SetMeContact(contactId, entry);
}
// On success the base writes the id of the new contact into the entry, so the caller can use it
// for a later set or delete.
_MEC_ERROR CBI_Pb_Droid_Diag::NewSimContact(TC_PBK_ENTRY* entry) { return CBI_Pb_Base::NewSimContact(entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::NewSimContact2(TC_PBK_ENTRY* entry) { return CBI_Pb_Base::NewSimContact2(entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::NewMeContact(TC_PBK_ENTRY* entry) { return CBI_Pb_Base::NewMeContact(entry); }
_MEC_ERROR CBI_Pb_Droid_Diag::DeleteSimContact(UINT contactId) { return CBI_Pb_Base::DeleteSimContact(contactId); }
_MEC_ERROR CBI_Pb_Droid_Diag::DeleteSimContact2(UINT contactId) { return CBI_Pb_Base::DeleteSimContact2(contactId); }
_MEC_ERROR CBI_Pb_Droid_Diag::DeleteMeContact(UINT contactId) { return CBI_Pb_Base::DeleteMeContact(contactId); }
// The SIM and phone-memory group readers end in the same store calls; the location set in the
// group decides whose groups are read.
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimFirstGroup(_MEC_GROUP* group) { return CBI_Pb_Base::GetSimFirstGroup(group); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimNextGroup(_MEC_GROUP* group) { return CBI_Pb_Base::GetSimNextGroup(group); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetSimGroup(UINT groupId, _MEC_GROUP* group) {
  return CBI_Pb_Base::GetSimGroup(groupId, group);
}
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeFirstGroup(_MEC_GROUP* group) { return CBI_Pb_Base::GetMeFirstGroup(group); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeNextGroup(_MEC_GROUP* group) { return CBI_Pb_Base::GetMeNextGroup(group); }
_MEC_ERROR CBI_Pb_Droid_Diag::GetMeGroup(UINT groupId, _MEC_GROUP* group) {
  return CBI_Pb_Base::GetMeGroup(groupId, group);
}
_MEC_ERROR CBI_Pb_Droid_Diag::FindSimContactByName(const char* name, TC_PBK_ENTRY* entry) {
  return CBI_Pb_Base::FindSimContactByName(name, entry);
}
_MEC_ERROR CBI_Pb_Droid_Diag::FindMeContactByName(const char* name, TC_PBK_ENTRY* entry) {
  return CBI_Pb_Base::FindMeContactByName(name, entry);
}
_MEC_ERROR CBI_Pb_Droid_Diag::SendPBCmdToBack(_BK_CMD_T* cmd, _BK_RES_T* reply, int timeoutMs) {
  return CBI_Pb_Base::SendPBCmdToBack(cmd, reply, timeoutMs);
}

// ---- the slots of this class

_MEC_ERROR CBI_Pb_Droid_Diag::GetSIMPBFieldConfigInfo(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  // Asks the phone without loading contacts. A failure is returned to the caller here, whereas
  // LoadContactsFromSim turns it into a card without e-mail and carries on.
  return ReadSimType(location, simType);
}

_MEC_ERROR CBI_Pb_Droid_Diag::LoadContactsFromSimOrMe(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  // For the phone memory simType is neither read nor written. Any other location goes to the SIM
  // loader, which refuses what is not a SIM, so the PC location yields MEC_ERROR_NOT_SUPPORTED.
  return location == MEC_LOCATION_PHONE ? LoadContactsFromMe() : LoadContactsFromSim(location, simType);
}

namespace {
// The PC location is left out because its contacts have no counterpart on the phone to write or
// delete.
bool IsPhoneSide(int location) {
  return location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2 || location == MEC_LOCATION_PHONE;
}
}  // namespace

_MEC_ERROR CBI_Pb_Droid_Diag::SetSimOrMeContact(UINT contactId, TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  // Id 0 must be stopped here: WriteToPhone takes 0 as a request to create, so a set with 0 would
  // add a contact instead of changing one.
  if (!IsPhoneSide(entry->eLocation) || contactId == 0) return MEC_ERROR_NOT_SUPPORTED;
  return WriteToPhone(entry->eLocation, contactId, entry);
}

_MEC_ERROR CBI_Pb_Droid_Diag::NewSimOrMeContact(TC_PBK_ENTRY* entry) {
  if (!entry) return MEC_ERROR_MISSING_ARGUMENT;
  if (!IsPhoneSide(entry->eLocation)) return MEC_ERROR_NOT_SUPPORTED;
  // The 0 asks for a new contact, so any id already in the entry is ignored and then replaced by
  // the new one on success.
  return WriteToPhone(entry->eLocation, 0, entry);
}

_MEC_ERROR CBI_Pb_Droid_Diag::DeleteSimOrMeContact(UINT contactId, _MEC_LOCATION location) {
  if (!IsPhoneSide(location)) return MEC_ERROR_NOT_SUPPORTED;
  // The phone deletes first and the mirror row goes only after it agreed, so a refused delete
  // leaves both as they were.
  return DeleteFromPhone(location, contactId);
}

_MEC_ERROR CBI_Pb_Droid_Diag::ImportVcardTo(const char* vcard, TC_PBK_ENTRY* entry) {
  if (!vcard || !entry) return MEC_ERROR_MISSING_ARGUMENT;
  // Fills the entry from the text and does nothing more: neither the phone nor the store changes
  // until the entry is passed to a function such as NewSimOrMeContact.
  return phonerecords::ContactFromRecord(vcard, *entry) ? MEC_ERROR_SUCCESS : MEC_ERROR_FAILURE;
}
