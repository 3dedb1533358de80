// Contacts and contact groups. Not built yet: every operation answers 5 (not supported),
// every count -1.
#include "device/store/localstore/LocalStoreInternal.h"

int CBI_DBOP::GetContactCount(_MEC_LOCATION location) { return -1; }
_MEC_ERROR CBI_DBOP::GetFirstContact(TC_PBK_ENTRY* entry) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextContact(TC_PBK_ENTRY* entry) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteContact(UINT contactId, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteAllContact(_MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::NewContact(TC_PBK_ENTRY* entry) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetContact(UINT contactId, TC_PBK_ENTRY* entry) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SetContact(UINT contactId, TC_PBK_ENTRY* entry) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetGroup(UINT groupId, _MEC_GROUP* group) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SaveGroup(_MEC_GROUP* group) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::SetGroup(_MEC_GROUP* group) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteGroup(UINT groupId, _MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DeleteAllGroup(_MEC_LOCATION location) { return MEC_ERROR_NOT_SUPPORTED; }
int CBI_DBOP::GetGroupCount(_MEC_LOCATION location) { return -1; }
_MEC_ERROR CBI_DBOP::GetFirstGroup(_MEC_GROUP* group) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextGroup(_MEC_GROUP* group) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::FindContactByName(const char* name, TC_PBK_ENTRY* entry) { return MEC_ERROR_NOT_SUPPORTED; }
