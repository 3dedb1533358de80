#pragma once
// The dialogs the start-up runs before the main window exists, when local
// user management is on: the first super user, the choice among the phones
// found, and the login. The main dialog runs them through this interface,
// so the start-up order can be driven on its own.
#include <memory>
#include <vector>

#include "device/types/DeviceInfo.h"
#include "device/types/MecRecords.h"

namespace shell {

class StartupDialogs {
 public:
  virtual ~StartupDialogs() = default;
  // Creates the first super user; 0 when one was created, anything else when
  // the user gave up.
  virtual int RunFirstSuperUser() = 0;
  // The index of the chosen device, below 0 when none was chosen.
  virtual int RunDeviceChoice(const std::vector<_MEC_DEVICE_INFO>& devices) = 0;
  // Logs a user in: 0 and `user` filled, or anything else for no login.
  // `deviceName` and `relatedUser` are empty without a phone.
  virtual int RunLogin(const char* deviceName, const char* relatedUser, _MEC_USER_INFO& user) = 0;
  // The user switch of the Set menu: the login again, with no user name
  // offered and no password kept (the phone it was given stays).
  virtual int RunSwitchUser(_MEC_USER_INFO& user) { return RunLogin("", "", user); }
};

// The account dialogs (shell/users) and the device choice.
std::unique_ptr<StartupDialogs> MakeStartupDialogs();

}  // namespace shell
