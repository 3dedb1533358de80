// Local users and the links of phones to them. Not built yet: every operation answers 5 (not supported),
// every count -1.
#include "device/store/localstore/LocalStoreInternal.h"

_MEC_ERROR CBI_DBOP::AddUserInfo(_MEC_USER_INFO* user) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DelUserInfo(const char* userName) { return MEC_ERROR_NOT_SUPPORTED; }
int CBI_DBOP::GetUserCount(_MEC_USER_TYPE type) { return -1; }
_MEC_ERROR CBI_DBOP::GetFristUser(_MEC_USER_TYPE type, _MEC_USER_INFO* user) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextUser(_MEC_USER_INFO* user) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::CheckUserPassword(const char* password) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::CheckUserPassword(const char* userName, const char* password, UINT* type) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::ChangePassword(const char* userName, const char* oldPassword, const char* newPassword, _MEC_USER_TYPE type) { return MEC_ERROR_NOT_SUPPORTED; }
int CBI_DBOP::CheckUserIsExist(const char* userName) { return -1; }
_MEC_ERROR CBI_DBOP::AddDeviceInfo(_MEC_IMEI_INFO* device) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::DelDeviceInfo(const char* imei) { return MEC_ERROR_NOT_SUPPORTED; }
int CBI_DBOP::GetDeviceCount(const char* userName) { return -1; }
_MEC_ERROR CBI_DBOP::GetFirstDevice(const char* userName, _MEC_IMEI_INFO* device) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::GetNextDevice(_MEC_IMEI_INFO* device) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_DBOP::FindUserNameByIMEI(const char* imei, char* userName) { return MEC_ERROR_NOT_SUPPORTED; }
