#include "plugins/messages/MessagesDevice.h"

#include <atomic>

#include "device/services/facade/DeviceFacade.h"

namespace messages {

namespace {

// The facade as the main program has loaded it: the same library, so the
// same process-wide device object. A facade that is missing (or lacks an
// ordinal) answers as a device layer that was never started.
class FacadeDevice final : public MessagesDevice {
  using O = DeviceFacadeOrdinal;

 public:
  _MEC_ERROR LoadMessages(_MEC_LOCATION location) override {
    return facade_.Call<O::MEC_LoadMessages>(MEC_ERROR_NOT_STARTED, location);
  }
  _MEC_ERROR SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) override {
    return facade_.Call<O::MEC_SetCallBackSMSDownLoading>(MEC_ERROR_NOT_STARTED, callback, unregister);
  }
  int GetMessageCount(int boxSelector, uint32_t boxId, int type, int status, _MEC_LOCATION location,
                      int countKind) override {
    return facade_.Call<O::MEC_GetMessageCount>(0, static_cast<_MEC_MSG_BOX_TYPE>(boxSelector), boxId,
                                                static_cast<_MEC_MSG_TYPE>(type), static_cast<_MEC_MSG_STATUS>(status),
                                                location, static_cast<_MEC_MSG_NUM>(countKind));
  }
  _MEC_ERROR GetFirstMessage(_MEC_MSG_MESSAGE* record) override {
    return facade_.Call<O::MEC_GetFirstMessage>(MEC_ERROR_NOT_STARTED, record);
  }
  _MEC_ERROR GetNextMessage(_MEC_MSG_MESSAGE* record) override {
    return facade_.Call<O::MEC_GetNextMessage>(MEC_ERROR_NOT_STARTED, record);
  }
  _MEC_ERROR GetFirstMessageBox(_MEC_MSG_BOX* box) override {
    return facade_.Call<O::MEC_GetFirstMessageBox>(MEC_ERROR_NOT_STARTED, box);
  }
  _MEC_ERROR GetNextMessageBox(_MEC_MSG_BOX* box) override {
    return facade_.Call<O::MEC_GetNextMessageBox>(MEC_ERROR_NOT_STARTED, box);
  }
  _MEC_ERROR FindContactByNumber(const WCHAR* number, WCHAR* first, WCHAR* second) override {
    return facade_.Call<O::MEC_FindContactByNumber>(MEC_ERROR_NOT_STARTED, number, first, second);
  }
  _MEC_ERROR GetFieldSizes(_MEC_FIELD_SIZES* sizes) override {
    return facade_.Call<O::MEC_GetFieldSizes>(MEC_ERROR_NOT_STARTED, sizes);
  }

 private:
  facade::Binder facade_;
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
