/*
 * Calls the facade by ordinal and hands accounts and e-mails on as vectors. The loads fill the
 * device layer's mirror and the reads walk it, so a read follows its load. One slot holds the
 * device in use, and both functions at the end go through it.
 */
#include "plugins/email/EMailDevice.h"

#include "device/services/facade/DeviceFacade.h"
#include "ui/toolkit/DeviceSlot.h"

namespace email {

namespace {

class FacadeDevice final : public EMailDevice {
  using O = DeviceFacadeOrdinal;

 public:
  _MEC_ERROR LoadAccounts(_MEC_LOCATION where) override {
    return facade_.Call<O::MEC_LoadAccounts>(MEC_ERROR_NOT_STARTED, where);
  }

  std::vector<_MEC_EMAIL_ACCOUNT> ReadAccounts(_MEC_LOCATION where) override {
    std::vector<_MEC_EMAIL_ACCOUNT> read;
    // The walk fills the same record each time. It is copied into the list and then zeroed with
    // its location set again, so no text of one account shows up in the next.
    auto fresh = [&] {
      _MEC_EMAIL_ACCOUNT a{};
      a.eLocation = where;
      return a;
    };
    _MEC_EMAIL_ACCOUNT account = fresh();
    facade::Walk<O::MEC_GetFirstAccount, O::MEC_GetNextAccount>(facade_, account, [&](auto&) {
      read.push_back(account);
      account = fresh();
    });
    return read;
  }

  _MEC_ERROR LoadEMails(_MEC_LOCATION where, UINT mailboxId) override {
    return facade_.Call<O::MEC_LoadEMails>(MEC_ERROR_NOT_STARTED, where, mailboxId);
  }

  std::vector<_MEC_EMAIL_RECORD> ReadEMails(_MEC_LOCATION where, _MEC_ERROR& end) override {
    std::vector<_MEC_EMAIL_RECORD> read;
    auto fresh = [&] {
      _MEC_EMAIL_RECORD r{};
      r.eLocation = where;
      return r;
    };
    _MEC_EMAIL_RECORD record = fresh();
    end = facade::Walk<O::MEC_GetFirstEMail, O::MEC_GetNextEMail>(facade_, record, [&](auto&) {
      read.push_back(record);
      record = fresh();
    });
    return read;
  }

 private:
  facade::Binder facade_;
};

toolkit::DeviceSlot<EMailDevice, FacadeDevice> g_device;

}  // namespace

EMailDevice& Device() { return g_device.Get(); }

void SetDevice(EMailDevice* device) { g_device.Set(device); }

}  // namespace email
