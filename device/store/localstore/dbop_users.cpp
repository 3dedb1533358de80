// Local users and the links of phones to them (the user database, module 0).
// Names, IMEIs and device names are 8-bit texts stored as they come; every
// one of them is a bound value, the IMEI too, since it comes from the phone.
//
// Passwords are kept as salted slow hashes (yescrypt, or SHA-512 crypt where
// yescrypt is missing) in the password column; a check hashes the given
// password with the stored setting. The comparison stays exact and
// case-sensitive. A row that holds no hash (a file written before passwords
// were hashed) is compared as plain text, so such users can still log in.
//
// A user name is unique in the table (an index the store adds to every user
// database, see UniqueUserNames), and a record's text field holds at most
// its width - 1 bytes and the terminator, as the readers keep it: an add
// whose field fills the whole width is refused rather than stored as a name
// no reader gives back.
#include <cstring>
#include <memory>
#include <string>

#include "device/store/localstore/LocalStoreInternal.h"
#include "platform/core/password.h"

using namespace localstore;

namespace {

// A record field as text: up to the terminator or the field's end.
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

bool Fits(const char* field, size_t width) { return strnlen(field, width) < width; }

// A row without a hash (written before passwords were hashed) holds the
// password itself.
bool PasswordMatches(const std::string& stored, const char* password) {
  if (!velmar::IsPasswordHash(stored)) return velmar::SameTextConstantTime(stored, password);
  return velmar::PasswordMatchesHash(stored, password);
}

void ReadUser(_MEC_USER_INFO* user) {
  Row row;
  CopyText(user->userName, sizeof user->userName, row.Text(0));
  CopyText(user->password, sizeof user->password, row.Text(1));
  user->type = row.Int(2);
}

void ReadDevice(_MEC_IMEI_INFO* device) {
  Row row;
  CopyText(device->IMEI, sizeof device->IMEI, row.Text(0));
  CopyText(device->userName, sizeof device->userName, row.Text(1));
  CopyText(device->deviceName, sizeof device->deviceName, row.Text(2));
}

}  // namespace

_MEC_ERROR CBI_DBOP::AddUserInfo(_MEC_USER_INFO* user) {
  if (!m_hUserDB || !user) return MEC_ERROR_MISSING_ARGUMENT;
  if (!Fits(user->userName, sizeof user->userName) || !Fits(user->password, sizeof user->password))
    return MEC_ERROR_FAILURE;
  std::string hash = velmar::HashPassword(FieldText(user->password, sizeof user->password).c_str());
  if (hash.empty()) return MEC_ERROR_DATABASE;
  return ExecSql(m_hUserDB, {"insert into userInfo(userName,password,type) values (?, ?, ?);",
                             {FieldText(user->userName, sizeof user->userName), hash, user->type}}) == 0
             ? MEC_ERROR_SUCCESS
             : MEC_ERROR_DATABASE;
}

// The user's device links stay: callers look up the owner of a phone by IMEI
// and may still find a deleted user's name there.
_MEC_ERROR CBI_DBOP::DelUserInfo(const char* userName) {
  if (!m_hUserDB || !userName) return MEC_ERROR_MISSING_ARGUMENT;
  // A later user of the same name does not inherit a reset.
  StoreTransaction transaction(*this, m_hUserDB);
  if (!transaction.Begun() || ExecSql(m_hUserDB, {"delete from userInfo where userName = ?;", {userName}}) != 0 ||
      ExecSql(m_hUserDB, {"delete from passwordDue where userName = ?;", {userName}}) != 0)
    return MEC_ERROR_DATABASE;
  return transaction.Commit() ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}

int CBI_DBOP::GetUserCount(_MEC_USER_TYPE type) {
  if (!m_hUserDB) return -1;
  if (type != MEC_USER_TYPE_ANY) return QueryCount(m_hUserDB, {"select count(*) from userInfo where type = ?;", {type}});
  return QueryCount(m_hUserDB, "select count(*) from userInfo ");
}

_MEC_ERROR CBI_DBOP::GetFristUser(_MEC_USER_TYPE type, _MEC_USER_INFO* user) {
  if (!m_hUserDB || !user) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = type != MEC_USER_TYPE_ANY
                      ? QueryFirst(m_hUserDB, {"select * from userInfo where type = ?;", {type}})
                      : QueryFirst(m_hUserDB, "select * from userInfo ");
  if (rc == MEC_ERROR_SUCCESS) ReadUser(user);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextUser(_MEC_USER_INFO* user) {
  if (!m_hUserDB || !user) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) ReadUser(user);
  return rc;
}

// Proof of the (first) super user.
_MEC_ERROR CBI_DBOP::CheckUserPassword(const char* password) {
  if (!m_hUserDB || !password) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hUserDB, {"SELECT password FROM userInfo WHERE type = ?;", {MEC_USER_TYPE_SUPER}});
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return PasswordMatches(Row().Text(0), password) ? MEC_ERROR_SUCCESS : MEC_ERROR_WRONG_PASSWORD;
}

_MEC_ERROR CBI_DBOP::CheckUserPassword(const char* userName, const char* password, UINT* type) {
  if (!m_hUserDB || !userName || !password) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hUserDB, {"SELECT * FROM userInfo WHERE userName = ?;", {userName}});
  if (rc != MEC_ERROR_SUCCESS) return rc;
  Row row;
  if (!PasswordMatches(row.Text(1), password)) return MEC_ERROR_WRONG_PASSWORD;
  if (type) *type = row.UInt(2);
  return MEC_ERROR_SUCCESS;
}

// A common user proves himself with his own old password; any other type
// with the super user's password, and may then set any named user's password.
_MEC_ERROR CBI_DBOP::ChangePassword(const char* userName, const char* oldPassword, const char* newPassword,
                                    _MEC_USER_TYPE type) {
  if (!m_hUserDB || !userName || !oldPassword || !newPassword) return MEC_ERROR_MISSING_ARGUMENT;
  UINT foundType = 0;
  _MEC_ERROR proof = type == MEC_USER_TYPE_COMMON ? CheckUserPassword(userName, oldPassword, &foundType)
                                                  : CheckUserPassword(oldPassword);
  if (proof != MEC_ERROR_SUCCESS) return MEC_ERROR_WRONG_PASSWORD;
  return StorePassword(userName, newPassword, false);
}

// A reset password serves for one login: the user then sets one of his own,
// and until he has, every login asks for it. The mark is a row of its own
// table, so the user rows keep the shape older files and readers know.
_MEC_ERROR CBI_DBOP::ResetPassword(const char* userName, const char* superPassword, const char* newPassword) {
  if (!m_hUserDB || !userName || !superPassword || !newPassword) return MEC_ERROR_MISSING_ARGUMENT;
  if (CheckUserPassword(superPassword) != MEC_ERROR_SUCCESS) return MEC_ERROR_WRONG_PASSWORD;
  return StorePassword(userName, newPassword, true);
}

int CBI_DBOP::IsPasswordChangeDue(const char* userName) {
  if (!m_hUserDB || !userName) return -1;
  int count = QueryCount(m_hUserDB, {"select count(*) from passwordDue where userName = ?;", {userName}});
  return count < 0 ? -1 : (count > 0 ? 1 : 0);
}

// The new hash and the user's mark change together or not at all.
_MEC_ERROR CBI_DBOP::StorePassword(const char* userName, const char* newPassword, bool changeDue) {
  std::string hash = velmar::HashPassword(newPassword);
  if (hash.empty()) return MEC_ERROR_DATABASE;
  StoreTransaction transaction(*this, m_hUserDB);
  if (!transaction.Begun()) return MEC_ERROR_DATABASE;
  const SqlStatement mark = changeDue
                                ? SqlStatement{"insert or replace into passwordDue(userName) values (?);", {userName}}
                                : SqlStatement{"delete from passwordDue where userName = ?;", {userName}};
  if (ExecSql(m_hUserDB, {"update userInfo set password = ? where userName = ?;", {hash, userName}}) != 0 ||
      ExecSql(m_hUserDB, mark) != 0)
    return MEC_ERROR_DATABASE;
  return transaction.Commit() ? MEC_ERROR_SUCCESS : MEC_ERROR_DATABASE;
}

int CBI_DBOP::CheckUserIsExist(const char* userName) {
  if (!m_hUserDB) return -1;
  int count = QueryCount(m_hUserDB, {"select count(*) from userInfo where userName = ?;", {userName}});
  return count < 0 ? -1 : (count > 0 ? 1 : 0);
}

_MEC_ERROR CBI_DBOP::AddDeviceInfo(_MEC_IMEI_INFO* device) {
  if (!m_hUserDB || !device) return MEC_ERROR_MISSING_ARGUMENT;
  if (!Fits(device->IMEI, sizeof device->IMEI) || !Fits(device->userName, sizeof device->userName) ||
      !Fits(device->deviceName, sizeof device->deviceName))
    return MEC_ERROR_FAILURE;
  return ExecSql(m_hUserDB, {"insert into deviceInfo(IMEI,userName,deviceName) values (?,?,?);",
                             {FieldText(device->IMEI, sizeof device->IMEI),
                              FieldText(device->userName, sizeof device->userName),
                              FieldText(device->deviceName, sizeof device->deviceName)}}) == 0
             ? MEC_ERROR_SUCCESS
             : MEC_ERROR_DATABASE;
}

_MEC_ERROR CBI_DBOP::DelDeviceInfo(const char* imei) {
  if (!m_hUserDB || !imei) return MEC_ERROR_MISSING_ARGUMENT;
  return ExecSql(m_hUserDB, {"delete from deviceInfo where IMEI = ?;", {imei}}) == 0 ? MEC_ERROR_SUCCESS
                                                                                      : MEC_ERROR_NOT_SUPPORTED;
}

int CBI_DBOP::GetDeviceCount(const char* userName) {
  if (!m_hUserDB || !userName) return -1;
  return QueryCount(m_hUserDB, {"select count(*) from deviceInfo where userName = ?;", {userName}});
}

_MEC_ERROR CBI_DBOP::GetFirstDevice(const char* userName, _MEC_IMEI_INFO* device) {
  if (!m_hUserDB || !device) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hUserDB, {"select * from deviceInfo where userName = ?;", {userName}});
  if (rc == MEC_ERROR_SUCCESS) ReadDevice(device);
  return rc;
}

_MEC_ERROR CBI_DBOP::GetNextDevice(_MEC_IMEI_INFO* device) {
  if (!m_hUserDB || !device) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryNext();
  if (rc == MEC_ERROR_SUCCESS) ReadDevice(device);
  return rc;
}

_MEC_ERROR CBI_DBOP::FindUserNameByIMEI(const char* imei, char* userName) {
  if (!m_hUserDB || !imei || !userName) return MEC_ERROR_MISSING_ARGUMENT;
  _MEC_ERROR rc = QueryFirst(m_hUserDB, {"select userName from deviceInfo where IMEI = ?;", {imei}});
  if (rc == MEC_ERROR_SUCCESS) CopyText(userName, sizeof(_MEC_IMEI_INFO::userName), Row().Text(0));
  return rc;
}
