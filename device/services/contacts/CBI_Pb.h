#pragma once
// ContactService: the device object's contact object (contacts and groups).
//
//   CBI_Pb_Base        the PC store's contacts and groups, and those of the
//                      phone memory and both SIM cards over the phone's
//                      record commands (PbPhone.cpp)
//   CBI_Pb_Droid_Diag  the same for an Android phone, with the slots of its
//                      own (what a SIM keeps, either store by location, a
//                      vCard text into an entry)
//
// Every contact the windows read comes from the PC store: its own location
// (2), or the mirror of the phone memory (1) and the SIM cards (0, 4) that
// a load rebuilds. The public operations route through domain::Route
// (Route.h): the PC store to the Pc slots, the phone memory to the Me ones,
// both SIM cards to the Sim ones (the second card to its own slots where
// there are such); any other location answers MEC_ERROR_NOT_SUPPORTED
// (counts 0), a null record MEC_ERROR_MISSING_ARGUMENT.
//
// A contact read (GetFirstContact, GetNextContact) hands out a field list
// that the contact object keeps: the caller never frees it, and it stays
// valid for the life of the process (readers keep the lists in their
// caches). Lists of equal content are handed out once, so reading a store
// again does not grow the memory.
#include <cstdint>

#include "device/services/domain/DomainStore.h"
#include "device/types/ContactEntry.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "platform/jobrunner/BkRecords.h"

class CBI_Pb_Base {
 public:
  // The most contacts the phone memory and a SIM card hold.
  static constexpr int MaxContactCnt = 5000;
  static constexpr int MaxContactCntCard = 500;

  CBI_Pb_Base();
  CBI_Pb_Base(const CBI_Pb_Base&) = delete;
  CBI_Pb_Base& operator=(const CBI_Pb_Base&) = delete;

  // ---- public operations the device object calls

  // Loads the location's contacts; a SIM's load also fills `simType` (may
  // be null). The PC store needs no load (MEC_ERROR_SUCCESS).
  _MEC_ERROR LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE* simType);
  // The contacts of the location; 0 for a location without them.
  int GetContactCount(_MEC_LOCATION location);
  // The first or next contact of the entry's location;
  // MEC_ERROR_NO_MORE_RECORDS after the last
  // (the entry then stays as it was).
  _MEC_ERROR GetFirstContact(TC_PBK_ENTRY* entry);
  _MEC_ERROR GetNextContact(TC_PBK_ENTRY* entry);
  // Replaces the fields of contact `contactId` at the entry's location.
  _MEC_ERROR SetContact(UINT contactId, TC_PBK_ENTRY* entry);
  // Stores a new contact at the entry's location; a PC contact's new id is
  // written into the entry. The field list stays the caller's.
  _MEC_ERROR NewContact(TC_PBK_ENTRY* entry);
  _MEC_ERROR DeleteContact(UINT contactId, _MEC_LOCATION location);
  _MEC_ERROR LoadGroup(_MEC_LOCATION location);
  _MEC_ERROR GetGroup(UINT groupId, _MEC_GROUP* group);
  _MEC_ERROR SetGroup(_MEC_GROUP* group);
  _MEC_ERROR SaveGroup(_MEC_GROUP* group);
  _MEC_ERROR DeleteGroup(UINT groupId, _MEC_LOCATION location);
  _MEC_ERROR DeleteAllGroup(_MEC_LOCATION location);
  int GetGroupCount(_MEC_LOCATION location);
  _MEC_ERROR GetFirstGroup(_MEC_GROUP* group);
  _MEC_ERROR GetNextGroup(_MEC_GROUP* group);
  // The PC store's number look-up (every location): the given name into
  // `givenName`, the family name into `familyName` (260 characters each).
  // MEC_ERROR_SUCCESS; MEC_ERROR_NO_MORE_RECORDS: no contact has it;
  // MEC_ERROR_DATABASE; MEC_ERROR_MISSING_ARGUMENT.
  _MEC_ERROR FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName);
  _MEC_ERROR FindContactByName(const char* name, TC_PBK_ENTRY* entry);

  // ---- virtual operations, in slot order

  virtual _MEC_ERROR LoadContactsFromPc();                                       // 0
  virtual _MEC_ERROR LoadContactsFromSim(_MEC_LOCATION location, _MEC_SIM_TYPE* simType);
  virtual _MEC_ERROR LoadContactsFromMe();
  virtual _MEC_ERROR LoadGroupFromPc();
  virtual _MEC_ERROR LoadGroupFromSim(_MEC_LOCATION location);
  virtual _MEC_ERROR LoadGroupFromMe();                                          // 5
  virtual int GetPcContactCount();
  virtual int GetSimContactCount();
  virtual int GetSim2ContactCount();
  virtual int GetMeContactCount();
  virtual _MEC_ERROR GetPcFirstContact(TC_PBK_ENTRY* entry);                     // 10
  virtual _MEC_ERROR GetSimFirstContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR GetMeFirstContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR GetPcNextContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR GetSimNextContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR GetMeNextContact(TC_PBK_ENTRY* entry);                      // 15
  virtual _MEC_ERROR SetPcContact(UINT contactId, TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR SetSimContact(UINT contactId, TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR SetSimContact2(UINT contactId, TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR SetMeContact(UINT contactId, TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR NewPcContact(TC_PBK_ENTRY* entry);                          // 20
  virtual _MEC_ERROR NewSimContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR NewSimContact2(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR NewMeContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR DeletePcContact(UINT contactId);
  virtual _MEC_ERROR DeleteSimContact(UINT contactId);                           // 25
  virtual _MEC_ERROR DeleteSimContact2(UINT contactId);
  virtual _MEC_ERROR DeleteMeContact(UINT contactId);
  virtual int GetPcGroupCount();
  virtual int GetSimGroupCount(_MEC_LOCATION location);
  virtual int GetMeGroupCount();                                                 // 30
  virtual _MEC_ERROR GetPcFirstGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR GetSimFirstGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR GetMeFirstGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR GetPcNextGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR GetSimNextGroup(_MEC_GROUP* group);                         // 35
  virtual _MEC_ERROR GetMeNextGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR GetPcGroup(UINT groupId, _MEC_GROUP* group);
  virtual _MEC_ERROR GetSimGroup(UINT groupId, _MEC_GROUP* group);
  virtual _MEC_ERROR GetMeGroup(UINT groupId, _MEC_GROUP* group);
  virtual _MEC_ERROR SetPcGroup(_MEC_GROUP* group);                              // 40
  virtual _MEC_ERROR SetSimGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR SetMeGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR SavePcGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR SaveSimGroup(_MEC_GROUP* group);
  virtual _MEC_ERROR SaveMeGroup(_MEC_GROUP* group);                             // 45
  virtual _MEC_ERROR DeletePcGroup(UINT groupId);
  virtual _MEC_ERROR DeleteSimGroup(UINT groupId, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteMeGroup(UINT groupId);
  virtual _MEC_ERROR DeleteAllPcGroup();
  virtual _MEC_ERROR DeleteAllSimGroup(_MEC_LOCATION location);                  // 50
  virtual _MEC_ERROR DeleteAllMeGroup();
  virtual _MEC_ERROR FindPcContactByName(const char* name, TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR FindSimContactByName(const char* name, TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR FindMeContactByName(const char* name, TC_PBK_ENTRY* entry);
  // One contact command to the phone and its reply.
  virtual _MEC_ERROR SendPBCmdToBack(_BK_CMD_T* cmd, _BK_RES_T* reply, int timeoutMs);  // 55

  // The device object deletes its contact object through this class.
  virtual ~CBI_Pb_Base();

  // ---- callbacks, written by the device object; empty after construction

  MEC_LOAD_PROGRESS_CALLBACK m_pfnPbLoadBegin = nullptr;  // (location, contacts to load)
  MEC_LOAD_PROGRESS_CALLBACK m_pfnPbLoading = nullptr;    // (location, contacts loaded)
  MEC_LOAD_EVENT_CALLBACK m_pfnPbLoadEnd = nullptr;
  MEC_DOWNLOADING_CALLBACK m_pfnPBDownLoading = nullptr;  // once per contact of a load

 protected:
  // The PC store's rows of the entry's location (its own or a mirror),
  // with the field list kept by the object.
  _MEC_ERROR StoreFirstContact(TC_PBK_ENTRY* entry);
  _MEC_ERROR StoreNextContact(TC_PBK_ENTRY* entry);
  // The location's contacts read whole from the phone, then put into its
  // mirror.
  _MEC_ERROR LoadPhoneContacts(_MEC_LOCATION location);
  // A new contact (`contactId` 0, its id written into the entry) or a
  // replacement, on the phone and then in the mirror.
  _MEC_ERROR WriteToPhone(int location, UINT contactId, TC_PBK_ENTRY* entry);
  _MEC_ERROR DeleteFromPhone(int location, UINT contactId);
  // What the SIM card of `location` keeps, as the phone reports it.
  static _MEC_ERROR ReadSimType(_MEC_LOCATION location, _MEC_SIM_TYPE* simType);
  // A group on the phone (`id` 0: a new one, its id written back), then in
  // the mirror.
  _MEC_ERROR WriteGroupToPhone(int location, _MEC_GROUP* group, bool isNew);
  _MEC_ERROR DeleteGroupFromPhone(int location, UINT groupId);

  domain::DomainStore m_store{MEC_MODULE_CONTACTS};
};

// The phone side of an Android phone (PbDroid.cpp): the phone memory and the
// SIM cards, read into the PC store's mirror by a load and written on the
// phone first, then in the mirror.
class CBI_Pb_Droid_Diag : public CBI_Pb_Base {
 public:
  CBI_Pb_Droid_Diag();
  ~CBI_Pb_Droid_Diag() override;

  // ---- replaced slots

  _MEC_ERROR LoadContactsFromSim(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) override;  // 1
  _MEC_ERROR LoadContactsFromMe() override;
  _MEC_ERROR LoadGroupFromMe() override;                                                    // 5
  int GetSimContactCount() override;
  int GetSim2ContactCount() override;
  int GetMeContactCount() override;
  _MEC_ERROR GetSimFirstContact(TC_PBK_ENTRY* entry) override;                              // 11
  _MEC_ERROR GetMeFirstContact(TC_PBK_ENTRY* entry) override;
  _MEC_ERROR GetSimNextContact(TC_PBK_ENTRY* entry) override;                               // 14
  _MEC_ERROR GetMeNextContact(TC_PBK_ENTRY* entry) override;
  _MEC_ERROR SetSimContact(UINT contactId, TC_PBK_ENTRY* entry) override;                   // 17
  _MEC_ERROR SetSimContact2(UINT contactId, TC_PBK_ENTRY* entry) override;
  _MEC_ERROR SetMeContact(UINT contactId, TC_PBK_ENTRY* entry) override;
  _MEC_ERROR NewSimContact(TC_PBK_ENTRY* entry) override;                                   // 21
  _MEC_ERROR NewSimContact2(TC_PBK_ENTRY* entry) override;
  _MEC_ERROR NewMeContact(TC_PBK_ENTRY* entry) override;
  _MEC_ERROR DeleteSimContact(UINT contactId) override;                                     // 25
  _MEC_ERROR DeleteSimContact2(UINT contactId) override;
  _MEC_ERROR DeleteMeContact(UINT contactId) override;
  _MEC_ERROR GetSimFirstGroup(_MEC_GROUP* group) override;                                  // 32
  _MEC_ERROR GetMeFirstGroup(_MEC_GROUP* group) override;
  _MEC_ERROR GetSimNextGroup(_MEC_GROUP* group) override;                                   // 35
  _MEC_ERROR GetMeNextGroup(_MEC_GROUP* group) override;
  _MEC_ERROR GetSimGroup(UINT groupId, _MEC_GROUP* group) override;                         // 38
  _MEC_ERROR GetMeGroup(UINT groupId, _MEC_GROUP* group) override;
  _MEC_ERROR FindSimContactByName(const char* name, TC_PBK_ENTRY* entry) override;          // 53
  _MEC_ERROR FindMeContactByName(const char* name, TC_PBK_ENTRY* entry) override;
  _MEC_ERROR SendPBCmdToBack(_BK_CMD_T* cmd, _BK_RES_T* reply, int timeoutMs) override;     // 55

  // ---- new slots

  // What the SIM card of `location` keeps (the e-mail flag of `simType`).
  virtual _MEC_ERROR GetSIMPBFieldConfigInfo(_MEC_LOCATION location, _MEC_SIM_TYPE* simType);  // 56
  virtual _MEC_ERROR LoadContactsFromSimOrMe(_MEC_LOCATION location, _MEC_SIM_TYPE* simType);
  virtual _MEC_ERROR SetSimOrMeContact(UINT contactId, TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR NewSimOrMeContact(TC_PBK_ENTRY* entry);
  virtual _MEC_ERROR DeleteSimOrMeContact(UINT contactId, _MEC_LOCATION location);
  // A contact of the phone's vCard text into the entry's field list.
  virtual _MEC_ERROR ImportVcardTo(const char* vcard, TC_PBK_ENTRY* entry);  // 61
};
