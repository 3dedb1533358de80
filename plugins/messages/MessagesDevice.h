#pragma once
// What the messages window asks of the device layer, as one interface. The
// running suite reaches the device facade through its binder (loaded by
// name and bound by ordinal, so the window shares the main program's device
// object); tests put a device of their own in its place.
#include <cstdint>

#include "device/types/FieldSizes.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace messages {

class MessagesDevice {
 public:
  virtual ~MessagesDevice() = default;
  // Each returns what the facade function of the same name returns; without
  // the device layer they answer MEC_ERROR_NOT_STARTED (counts 0).
  virtual _MEC_ERROR LoadMessages(_MEC_LOCATION location) = 0;
  virtual _MEC_ERROR SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) = 0;
  virtual int GetMessageCount(int boxSelector, uint32_t boxId, int type, int status, _MEC_LOCATION location,
                              int countKind) = 0;
  virtual _MEC_ERROR GetFirstMessage(_MEC_MSG_MESSAGE* record) = 0;
  virtual _MEC_ERROR GetNextMessage(_MEC_MSG_MESSAGE* record) = 0;
  virtual _MEC_ERROR GetFirstMessageBox(_MEC_MSG_BOX* box) = 0;
  virtual _MEC_ERROR GetNextMessageBox(_MEC_MSG_BOX* box) = 0;
  // Both outputs hold 260 characters.
  virtual _MEC_ERROR FindContactByNumber(const WCHAR* number, WCHAR* first, WCHAR* second) = 0;
  virtual _MEC_ERROR GetFieldSizes(_MEC_FIELD_SIZES* sizes) = 0;
};

// The device the window uses: the one set for tests, else the facade.
MessagesDevice& Device();
// Puts `device` in the facade's place (null: the facade again); the caller
// keeps it alive while set.
void SetDevice(MessagesDevice* device);

}  // namespace messages
