#include "plugins/messages/MessagesDevice.h"

#include <atomic>
#include <mutex>

#include "platform/core/module.h"

namespace messages {

namespace {

using PFN_LoadMessages = _MEC_ERROR (*)(_MEC_LOCATION);
using PFN_SetCallBackSMSDownLoading = _MEC_ERROR (*)(MEC_DOWNLOADING_CALLBACK, int);
using PFN_GetMessageCount = int (*)(int, uint32_t, int, int, _MEC_LOCATION, int);
using PFN_GetMessage = _MEC_ERROR (*)(_MEC_MSG_MESSAGE*);
using PFN_GetMessageBox = _MEC_ERROR (*)(_MEC_MSG_BOX*);
using PFN_FindContactByNumber = _MEC_ERROR (*)(const WCHAR*, WCHAR*, WCHAR*);
using PFN_GetFieldSizes = _MEC_ERROR (*)(_MEC_FIELD_SIZES*);

// The facade as the main program has loaded it: the same library, so the
// same process-wide device object. Bound once; a facade that is missing (or
// lacks an ordinal) answers as a device layer that was never started.
class FacadeDevice final : public MessagesDevice {
 public:
  _MEC_ERROR LoadMessages(_MEC_LOCATION location) override {
    return Call<PFN_LoadMessages>(kOrdLoadMessages, MEC_ERROR_NOT_STARTED, location);
  }
  _MEC_ERROR SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) override {
    return Call<PFN_SetCallBackSMSDownLoading>(kOrdSetCallBackSMSDownLoading, MEC_ERROR_NOT_STARTED, callback,
                                               unregister);
  }
  int GetMessageCount(int boxSelector, uint32_t boxId, int type, int status, _MEC_LOCATION location,
                      int countKind) override {
    return Call<PFN_GetMessageCount>(kOrdGetMessageCount, 0, boxSelector, boxId, type, status, location, countKind);
  }
  _MEC_ERROR GetFirstMessage(_MEC_MSG_MESSAGE* record) override {
    return Call<PFN_GetMessage>(kOrdGetFirstMessage, MEC_ERROR_NOT_STARTED, record);
  }
  _MEC_ERROR GetNextMessage(_MEC_MSG_MESSAGE* record) override {
    return Call<PFN_GetMessage>(kOrdGetNextMessage, MEC_ERROR_NOT_STARTED, record);
  }
  _MEC_ERROR GetFirstMessageBox(_MEC_MSG_BOX* box) override {
    return Call<PFN_GetMessageBox>(kOrdGetFirstMessageBox, MEC_ERROR_NOT_STARTED, box);
  }
  _MEC_ERROR GetNextMessageBox(_MEC_MSG_BOX* box) override {
    return Call<PFN_GetMessageBox>(kOrdGetNextMessageBox, MEC_ERROR_NOT_STARTED, box);
  }
  _MEC_ERROR FindContactByNumber(const WCHAR* number, WCHAR* first, WCHAR* second) override {
    return Call<PFN_FindContactByNumber>(kOrdFindContactByNumber, MEC_ERROR_NOT_STARTED, number, first, second);
  }
  _MEC_ERROR GetFieldSizes(_MEC_FIELD_SIZES* sizes) override {
    return Call<PFN_GetFieldSizes>(kOrdGetFieldSizes, MEC_ERROR_NOT_STARTED, sizes);
  }

 private:
  // The function of `ordinal` called with `args`, or `missing` without it.
  template <class Fn, class R, class... A>
  R Call(int ordinal, R missing, A... args) {
    HMODULE module = Module();
    Fn f = module ? reinterpret_cast<Fn>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) : nullptr;
    return f ? static_cast<R>(f(args...)) : missing;
  }

  // Loaded once found; a facade that is not there yet is looked for again
  // at the next call.
  HMODULE Module() {
    std::lock_guard lock(m_);
    if (!module_) module_ = LoadLibraryW(u"DeviceFacade.dll");
    return module_;
  }

  std::mutex m_;
  HMODULE module_ = nullptr;
};

std::atomic<MessagesDevice*> g_override{nullptr};

}  // namespace

MessagesDevice& Device() {
  if (MessagesDevice* d = g_override.load()) return *d;
  static FacadeDevice facade;
  return facade;
}

void SetDevice(MessagesDevice* device) { g_override.store(device); }

}  // namespace messages
