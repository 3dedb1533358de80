#pragma once
// EMailDevice: the device layer as the e-mail window asks it, in value
// types. The suite's adapter (EMailDevice.cpp) binds the facade by name and
// ordinal and walks its first/next lists with one record; tests put a device
// of their own in its place.
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace email {

class EMailDevice {
 public:
  virtual ~EMailDevice() = default;
  // Mirrors the phone's accounts; what MEC_LoadAccounts answers
  // (MEC_ERROR_NOT_STARTED without the device layer).
  virtual _MEC_ERROR LoadAccounts(_MEC_LOCATION where) = 0;
  // The mirrored accounts in the device layer's order.
  virtual std::vector<_MEC_EMAIL_ACCOUNT> ReadAccounts(_MEC_LOCATION where) = 0;
  // Mirrors the e-mails of one mailbox (MEC_LoadEMails).
  virtual _MEC_ERROR LoadEMails(_MEC_LOCATION where, UINT mailboxId) = 0;
  // The e-mails the last load left, and the answer that ended the walk
  // (MEC_ERROR_NO_MORE_RECORDS after the last one, or the error that came
  // first).
  virtual std::vector<_MEC_EMAIL_RECORD> ReadEMails(_MEC_LOCATION where, _MEC_ERROR& end) = 0;
};

// The device the window uses: the one set for tests, else the facade.
EMailDevice& Device();
// Puts `device` in the facade's place (null: the facade again).
void SetDevice(EMailDevice* device);

}  // namespace email
