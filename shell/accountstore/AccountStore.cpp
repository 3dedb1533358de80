// The account operations over the PC store's user database. Each call opens
// the database through its own CBI_DBOP object (the store keeps an idle
// connection meanwhile, so this stays cheap) and closes it again, so the
// program folder in force at the call decides the file.
#include "shell/accountstore/AccountStore.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "device/store/localstore/CBI_DBOP.h"
#include "platform/core/password.h"

namespace {

constexpr size_t kNameBytes = sizeof(_MEC_USER_INFO::userName);
constexpr size_t kPasswordBytes = sizeof(_MEC_USER_INFO::password);

// One operation at a time in the process: the store's result tables and
// prepared statements belong to one object and thread each.
std::mutex& StoreLock() {
  static std::mutex lock;
  return lock;
}

// A caller's text for a field of `width` bytes, which holds at most
// width - 1 bytes and the terminator. False for a text that does not fit: it
// is refused, never cut, since a cut name is another name. Null reads as
// empty.
bool Take(const char* text, size_t width, std::string& out) {
  size_t n = text ? strnlen(text, width) : 0;
  out.assign(text ? text : "", n);
  return n < width;
}

// Copies 8-bit text into a field, zero-filled and always terminated. A row
// written before the widths were checked may hold more: it is cut.
void PutText(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// Clears a copy of a secret before its memory goes back.
void Wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

class UserDb {
 public:
  UserDb() : ok_(store_.OpenDB(MEC_MODULE_USERS) == MEC_ERROR_SUCCESS) {}
  ~UserDb() { store_.CloseDB(MEC_MODULE_USERS); }
  UserDb(const UserDb&) = delete;
  UserDb& operator=(const UserDb&) = delete;

  bool ok() const { return ok_; }
  CBI_DBOP* operator->() { return &store_; }
  // 1 when the user exists, 0 when not, -1 on an error.
  int Exists(const std::string& name) { return store_.CheckUserIsExist(name.c_str()); }

 private:
  CBI_DBOP store_;
  bool ok_;
};

// The lists of this thread's last First calls.
struct Walks {
  std::vector<std::string> users;
  size_t nextUser = 0;
  std::vector<_MEC_IMEI_INFO> devices;
  size_t nextDevice = 0;
};
Walks& ThreadWalks() {
  thread_local Walks walks;
  return walks;
}

}  // namespace

int AccountStoreCheckLogin(_MEC_USER_INFO* user) {
  if (!user) return kAccountStoreMissingArgument;
  std::string name, password;
  // No user has a name or password that does not fit.
  bool fits = Take(user->userName, kNameBytes, name) && Take(user->password, kPasswordBytes, password);
  if (!fits) {
    Wipe(password);
    return kAccountStoreRefused;
  }
  std::lock_guard<std::mutex> guard(StoreLock());
  UserDb db;
  if (!db.ok()) return kAccountStoreDatabase;
  UINT type = 0;
  _MEC_ERROR rc = db->CheckUserPassword(name.c_str(), password.c_str(), &type);
  Wipe(password);
  if (rc == MEC_ERROR_SUCCESS && (type == MEC_USER_TYPE_SUPER || type == MEC_USER_TYPE_COMMON)) {
    user->type = static_cast<int32_t>(type);
    return kAccountStoreOk;
  }
  if (rc == MEC_ERROR_DATABASE) return kAccountStoreDatabase;
  return kAccountStoreRefused;
}

int AccountStoreAddUser(const _MEC_USER_INFO* user) {
  if (!user) return kAccountStoreMissingArgument;
  if (user->type != MEC_USER_TYPE_SUPER && user->type != MEC_USER_TYPE_COMMON) return kAccountStoreRefused;
  _MEC_USER_INFO record{};
  std::string name, password;
  bool fits = Take(user->userName, kNameBytes, name) && Take(user->password, kPasswordBytes, password);
  if (!fits) {
    Wipe(password);
    return kAccountStoreRefused;
  }
  if (name.empty() || password.empty()) return kAccountStoreMissingArgument;
  PutText(record.userName, kNameBytes, name);
  PutText(record.password, kPasswordBytes, password);
  Wipe(password);
  record.type = user->type;
  std::lock_guard<std::mutex> guard(StoreLock());
  UserDb db;
  int rc = kAccountStoreDatabase;
  if (db.ok()) {
    int exists = db.Exists(name);
    if (exists > 0) rc = kAccountStoreRefused;
    else if (exists == 0 && db->AddUserInfo(&record) == MEC_ERROR_SUCCESS) rc = kAccountStoreOk;
    // The name is unique in the table: another process may have taken it
    // since the test above.
    else if (exists == 0 && db.Exists(name) > 0) rc = kAccountStoreRefused;
  }
  std::memset(record.password, 0, kPasswordBytes);
  return rc;
}

int AccountStoreRelateDevice(const _MEC_IMEI_INFO* device, const char* deviceName, int relate,
                             const char* userName) {
  if (!device) return kAccountStoreMissingArgument;
  std::string imei, user, name;
  if (!Take(device->IMEI, sizeof device->IMEI, imei) || !Take(userName, kNameBytes, user) ||
      !Take(deviceName ? deviceName : device->deviceName, sizeof device->deviceName, name))
    return kAccountStoreRefused;
  if (imei.empty() || user.empty()) return kAccountStoreMissingArgument;
  std::lock_guard<std::mutex> guard(StoreLock());
  UserDb db;
  if (!db.ok()) return kAccountStoreDatabase;
  char holder[kNameBytes] = {};
  _MEC_ERROR found = db->FindUserNameByIMEI(imei.c_str(), holder);
  if (found != MEC_ERROR_SUCCESS && found != MEC_ERROR_NO_MORE_RECORDS) return kAccountStoreDatabase;
  const bool held = found == MEC_ERROR_SUCCESS;
  if (relate) {
    // One holder per phone: a second link would leave it to whichever row
    // a lookup meets first.
    if (held) return kAccountStoreRefused;
    if (db.Exists(user) <= 0) return kAccountStoreRefused;
    _MEC_IMEI_INFO link{};
    PutText(link.IMEI, sizeof link.IMEI, imei);
    PutText(link.userName, sizeof link.userName, user);
    PutText(link.deviceName, sizeof link.deviceName, name);
    return db->AddDeviceInfo(&link) == MEC_ERROR_SUCCESS ? kAccountStoreOk : kAccountStoreDatabase;
  }
  // Only the user who holds the phone lets it go.
  if (!held || std::string(holder, strnlen(holder, kNameBytes)) != user) return kAccountStoreRefused;
  return db->DelDeviceInfo(imei.c_str()) == MEC_ERROR_SUCCESS ? kAccountStoreOk : kAccountStoreDatabase;
}

int AccountStoreDeleteUser(const char* userName) {
  std::string name;
  if (!Take(userName, kNameBytes, name)) return kAccountStoreNoMore;
  if (name.empty()) return kAccountStoreMissingArgument;
  std::lock_guard<std::mutex> guard(StoreLock());
  UserDb db;
  if (!db.ok()) return kAccountStoreDatabase;
  int exists = db.Exists(name);
  if (exists < 0) return kAccountStoreDatabase;
  if (exists == 0) return kAccountStoreNoMore;
  return db->DelUserInfo(name.c_str()) == MEC_ERROR_SUCCESS ? kAccountStoreOk : kAccountStoreDatabase;
}

int AccountStoreFirstUser(int type, char* name) {
  if (!name) return kAccountStoreMissingArgument;
  Walks& walks = ThreadWalks();
  walks.users.clear();
  walks.nextUser = 0;
  {
    std::lock_guard<std::mutex> guard(StoreLock());
    UserDb db;
    if (!db.ok()) return kAccountStoreDatabase;
    _MEC_USER_INFO user{};
    auto filter = static_cast<_MEC_USER_TYPE>(type);
    for (_MEC_ERROR rc = db->GetFristUser(filter, &user); rc == MEC_ERROR_SUCCESS; rc = db->GetNextUser(&user)) {
      walks.users.emplace_back(user.userName, strnlen(user.userName, kNameBytes));
      std::memset(&user, 0, sizeof user);
    }
  }
  return AccountStoreNextUser(name);
}

int AccountStoreNextUser(char* name) {
  if (!name) return kAccountStoreMissingArgument;
  Walks& walks = ThreadWalks();
  if (walks.nextUser >= walks.users.size()) return kAccountStoreNoMore;
  PutText(name, kNameBytes, walks.users[walks.nextUser++]);
  return kAccountStoreOk;
}

int AccountStoreSetPassword(const char* userName, const char* authPassword, const char* newPassword, int userType) {
  std::string name, proof, fresh;
  int rc = kAccountStoreMissingArgument;
  if (!Take(userName, kNameBytes, name)) {
    rc = kAccountStoreNoMore;
  } else if (!Take(authPassword, kPasswordBytes, proof) || !Take(newPassword, kPasswordBytes, fresh)) {
    rc = kAccountStoreRefused;
  } else if (!name.empty() && !fresh.empty() &&
             (userType == MEC_USER_TYPE_SUPER || userType == MEC_USER_TYPE_COMMON)) {
    std::lock_guard<std::mutex> guard(StoreLock());
    UserDb db;
    int exists = db.ok() ? db.Exists(name) : -1;
    if (exists < 0) rc = kAccountStoreDatabase;
    else if (exists == 0) rc = kAccountStoreNoMore;
    else {
      _MEC_ERROR changed = db->ChangePassword(name.c_str(), proof.c_str(), fresh.c_str(),
                                              static_cast<_MEC_USER_TYPE>(userType));
      rc = changed == MEC_ERROR_SUCCESS ? kAccountStoreOk
           : changed == MEC_ERROR_WRONG_PASSWORD ? kAccountStoreRefused
                                                 : kAccountStoreDatabase;
    }
  }
  Wipe(proof);
  Wipe(fresh);
  return rc;
}

int AccountStoreLookupUser(const char* userName) {
  std::string name;
  if (!Take(userName, kNameBytes, name) || name.empty()) return kAccountStoreNoMore;
  std::lock_guard<std::mutex> guard(StoreLock());
  UserDb db;
  int exists = db.ok() ? db.Exists(name) : -1;
  return exists > 0 ? kAccountStoreOk : exists == 0 ? kAccountStoreNoMore : kAccountStoreDatabase;
}

int AccountStoreFirstDevice(const char* userName, _MEC_IMEI_INFO* device) {
  if (!device) return kAccountStoreMissingArgument;
  Walks& walks = ThreadWalks();
  walks.devices.clear();
  walks.nextDevice = 0;
  std::string name;
  // Phones no user holds are not anybody's list.
  if (!Take(userName, kNameBytes, name) || name.empty()) return kAccountStoreNoMore;
  {
    std::lock_guard<std::mutex> guard(StoreLock());
    UserDb db;
    if (!db.ok()) return kAccountStoreDatabase;
    _MEC_IMEI_INFO link{};
    for (_MEC_ERROR rc = db->GetFirstDevice(name.c_str(), &link); rc == MEC_ERROR_SUCCESS;
         rc = db->GetNextDevice(&link)) {
      walks.devices.push_back(link);
      std::memset(&link, 0, sizeof link);
    }
  }
  return AccountStoreNextDevice(device);
}

int AccountStoreNextDevice(_MEC_IMEI_INFO* device) {
  if (!device) return kAccountStoreMissingArgument;
  Walks& walks = ThreadWalks();
  if (walks.nextDevice >= walks.devices.size()) return kAccountStoreNoMore;
  *device = walks.devices[walks.nextDevice++];
  return kAccountStoreOk;
}

int AccountStoreResetPassword(const char* userName, const char* superPassword, char* newPassword) {
  if (!newPassword) return kAccountStoreMissingArgument;
  std::memset(newPassword, 0, kPasswordBytes);
  std::string name, proof;
  if (!Take(userName, kNameBytes, name)) return kAccountStoreNoMore;
  if (!Take(superPassword, kPasswordBytes, proof)) return kAccountStoreRefused;
  if (name.empty() || proof.empty()) {
    Wipe(proof);
    return kAccountStoreMissingArgument;
  }
  // About 57 bits, and short enough to be passed on by hand.
  std::string fresh = velmar::RandomPassword(10);
  if (fresh.empty()) {
    Wipe(proof);
    return kAccountStoreDatabase;
  }
  int rc = kAccountStoreDatabase;
  {
    std::lock_guard<std::mutex> guard(StoreLock());
    UserDb db;
    int exists = db.ok() ? db.Exists(name) : -1;
    if (exists == 0) rc = kAccountStoreNoMore;
    else if (exists > 0) {
      _MEC_ERROR reset = db->ResetPassword(name.c_str(), proof.c_str(), fresh.c_str());
      rc = reset == MEC_ERROR_SUCCESS ? kAccountStoreOk
           : reset == MEC_ERROR_WRONG_PASSWORD ? kAccountStoreRefused
                                               : kAccountStoreDatabase;
    }
  }
  if (rc == kAccountStoreOk) PutText(newPassword, kPasswordBytes, fresh);
  Wipe(proof);
  Wipe(fresh);
  return rc;
}

int AccountStorePasswordChangeDue(const char* userName) {
  std::string name;
  if (!Take(userName, kNameBytes, name) || name.empty()) return kAccountStoreNoMore;
  std::lock_guard<std::mutex> guard(StoreLock());
  UserDb db;
  int due = db.ok() ? db->IsPasswordChangeDue(name.c_str()) : -1;
  return due > 0 ? kAccountStoreOk : due == 0 ? kAccountStoreNoMore : kAccountStoreDatabase;
}

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(kAccountStoreCheckLogin, AccountStoreCheckLogin),
                     VELMAR_ORDINAL(kAccountStoreAddUser, AccountStoreAddUser),
                     VELMAR_ORDINAL(kAccountStoreRelateDevice, AccountStoreRelateDevice),
                     VELMAR_ORDINAL(kAccountStoreDeleteUser, AccountStoreDeleteUser),
                     VELMAR_ORDINAL(kAccountStoreFirstUser, AccountStoreFirstUser),
                     VELMAR_ORDINAL(kAccountStoreNextUser, AccountStoreNextUser),
                     VELMAR_ORDINAL(kAccountStoreSetPassword, AccountStoreSetPassword),
                     VELMAR_ORDINAL(kAccountStoreLookupUser, AccountStoreLookupUser),
                     VELMAR_ORDINAL(kAccountStoreFirstDevice, AccountStoreFirstDevice),
                     VELMAR_ORDINAL(kAccountStoreNextDevice, AccountStoreNextDevice),
                     VELMAR_ORDINAL(kAccountStoreResetPassword, AccountStoreResetPassword),
                     VELMAR_ORDINAL(kAccountStorePasswordChangeDue, AccountStorePasswordChangeDue));
