#pragma once
// AccountStore: the local users of the main program and the phones related
// to them, kept in the PC store's user database (users with salted password
// hashes, phone links by IMEI). The main program loads it by name
// ("AccountStore.dll") and calls it by ordinal; AccountStoreLibrary below
// does both.
//
// Names and passwords are zero-terminated 8-bit (UTF-8) text; a user record
// holds at most 31 bytes of name and 63 of password, a phone record 31 of
// IMEI and user name and 63 of device name, and a text argument is held to
// the width of the field it stands for. A text that does not fit is refused,
// never cut: a name that does not fit names no user. User names are unique.
// The caller owns every buffer.
// Results: 0 success, 13 no further record, anything else a refusal.
//
// Lists are read whole by the First call and handed out one by one by the
// Next calls of the same thread, so other calls in between do not disturb
// a walk.
#include "device/types/MecRecords.h"
#include "platform/core/module.h"

enum AccountStoreOrdinal : unsigned {
  kAccountStoreCheckLogin = 2,
  kAccountStoreAddUser = 3,
  kAccountStoreRelateDevice = 4,
  kAccountStoreDeleteUser = 5,
  kAccountStoreFirstUser = 7,
  kAccountStoreNextUser = 8,
  kAccountStoreSetPassword = 9,
  kAccountStoreLookupUser = 10,
  kAccountStoreFirstDevice = 12,
  kAccountStoreNextDevice = 13,
  kAccountStoreResetPassword = 14,
  kAccountStorePasswordChangeDue = 15,
};

// Results beside 0 and 13.
enum AccountStoreResult : int {
  kAccountStoreOk = 0,
  kAccountStoreMissingArgument = 1,  // a null or empty name, password or IMEI
  kAccountStoreRefused = 6,          // a wrong password, a taken name, a phone held by another user
  kAccountStoreDatabase = 12,        // the user database could not be opened or written
  kAccountStoreNoMore = 13,          // no (further) user, phone or such user
};

extern "C" {

// 2: name and password of `user` (type 0 in); 0 when they match a user,
// whose type (1 super user, 2 common user) is then written to `user->type`.
int AccountStoreCheckLogin(_MEC_USER_INFO* user);
// 3: a new user of type 1 or 2 with a non-empty name that no user has yet
// and a non-empty password, which is stored only as a salted hash.
int AccountStoreAddUser(const _MEC_USER_INFO* user);
// 4: `relate` 1 relates the phone `device` (its IMEI; user name empty) to
// `userName` under the device name `deviceName` (the record's own field when
// null); refused when another user already holds the phone. `relate` 0
// unrelates a phone that `userName` holds. `userName` is the logged-in user:
// the phone record does not name the user it is to go to.
int AccountStoreRelateDevice(const _MEC_IMEI_INFO* device, const char* deviceName, int relate,
                             const char* userName);
// 5: deletes the named user (13 when there is none). His phone links stay.
int AccountStoreDeleteUser(const char* userName);
// 7: `type` 0 lists every user, 1 or 2 the users of that type; the first
// name goes to `name` (32 bytes). 13 when there is none.
int AccountStoreFirstUser(int type, char* name);
// 8: the next name of the list the First call of this thread read; 13 after
// the last.
int AccountStoreNextUser(char* name);
// 9: sets the password of `userName` to `newPassword`. `userType` 2: the
// user proves himself with his own password `authPassword`; 1: the super
// user's password authorises the change (his own, or a reset of another
// user's). The user must exist and the new password be non-empty.
int AccountStoreSetPassword(const char* userName, const char* authPassword, const char* newPassword, int userType);
// 10: 0 when a user of that name exists (a user record may stand for the
// name, which is its first field); 13 when none does.
int AccountStoreLookupUser(const char* userName);
// 12: the first phone related to `userName` into `device`; 13 when none.
int AccountStoreFirstDevice(const char* userName, _MEC_IMEI_INFO* device);
// 13: the next phone of the list the First call of this thread read; 13
// after the last.
int AccountStoreNextDevice(_MEC_IMEI_INFO* device);
// 14: gives `userName` a new password of random letters and digits, which
// goes to `newPassword` (64 bytes) for the super user to pass on; his own
// password `superPassword` authorises it. The password serves for one login:
// until the user sets his own (9), 15 says that he must.
int AccountStoreResetPassword(const char* userName, const char* superPassword, char* newPassword);
// 15: 0 when the password of `userName` was reset and not replaced since;
// 13 when not.
int AccountStorePasswordChangeDue(const char* userName);

}  // extern "C"

// The library loaded by name, its functions resolved by ordinal. A missing
// library or ordinal leaves the function null; `Loaded` says whether all are
// there. The library stays loaded for the process's life.
struct AccountStoreLibrary {
  decltype(&AccountStoreCheckLogin) CheckLogin = nullptr;
  decltype(&AccountStoreAddUser) AddUser = nullptr;
  decltype(&AccountStoreRelateDevice) RelateDevice = nullptr;
  decltype(&AccountStoreDeleteUser) DeleteUser = nullptr;
  decltype(&AccountStoreFirstUser) FirstUser = nullptr;
  decltype(&AccountStoreNextUser) NextUser = nullptr;
  decltype(&AccountStoreSetPassword) SetPassword = nullptr;
  decltype(&AccountStoreLookupUser) LookupUser = nullptr;
  decltype(&AccountStoreFirstDevice) FirstDevice = nullptr;
  decltype(&AccountStoreNextDevice) NextDevice = nullptr;
  decltype(&AccountStoreResetPassword) ResetPassword = nullptr;
  decltype(&AccountStorePasswordChangeDue) PasswordChangeDue = nullptr;

  AccountStoreLibrary() {
    HMODULE module = LoadLibraryW(u"AccountStore.dll");
    if (!module) return;
    Resolve(module, kAccountStoreCheckLogin, CheckLogin);
    Resolve(module, kAccountStoreAddUser, AddUser);
    Resolve(module, kAccountStoreRelateDevice, RelateDevice);
    Resolve(module, kAccountStoreDeleteUser, DeleteUser);
    Resolve(module, kAccountStoreFirstUser, FirstUser);
    Resolve(module, kAccountStoreNextUser, NextUser);
    Resolve(module, kAccountStoreSetPassword, SetPassword);
    Resolve(module, kAccountStoreLookupUser, LookupUser);
    Resolve(module, kAccountStoreFirstDevice, FirstDevice);
    Resolve(module, kAccountStoreNextDevice, NextDevice);
    Resolve(module, kAccountStoreResetPassword, ResetPassword);
    Resolve(module, kAccountStorePasswordChangeDue, PasswordChangeDue);
  }
  bool Loaded() const {
    return CheckLogin && AddUser && RelateDevice && DeleteUser && FirstUser && NextUser && SetPassword &&
           LookupUser && FirstDevice && NextDevice && ResetPassword && PasswordChangeDue;
  }

 private:
  template <typename Fn>
  static void Resolve(HMODULE module, unsigned ordinal, Fn& fn) {
    fn = reinterpret_cast<Fn>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
  }
};
