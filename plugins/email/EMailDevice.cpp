#include "plugins/email/EMailDevice.h"

#include <atomic>

#include "device/services/facade/DeviceFacade.h"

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
    auto fresh = [&] {
      _MEC_EMAIL_ACCOUNT a{};
      a.eLocation = where;
      return a;
    };
    _MEC_EMAIL_ACCOUNT account = fresh();
    for (_MEC_ERROR r = facade_.Call<O::MEC_GetFirstAccount>(MEC_ERROR_NOT_STARTED, &account); r == MEC_ERROR_SUCCESS;
         r = facade_.Call<O::MEC_GetNextAccount>(MEC_ERROR_NOT_STARTED, &account)) {
      read.push_back(account);
      account = fresh();
    }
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
    for (end = facade_.Call<O::MEC_GetFirstEMail>(MEC_ERROR_NOT_STARTED, &record); end == MEC_ERROR_SUCCESS;
         end = facade_.Call<O::MEC_GetNextEMail>(MEC_ERROR_NOT_STARTED, &record)) {
      read.push_back(record);
      record = fresh();
    }
    return read;
  }

 private:
  facade::Binder facade_;
};

std::atomic<EMailDevice*> g_override{nullptr};

}  // namespace

EMailDevice& Device() {
  if (EMailDevice* d = g_override.load()) return *d;
  static FacadeDevice facade;
  return facade;
}

void SetDevice(EMailDevice* device) { g_override.store(device); }

}  // namespace email
