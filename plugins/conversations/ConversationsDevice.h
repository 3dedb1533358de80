#pragma once
// ConversationsDevice: the device layer as the conversations window asks it,
// in value types. The suite's adapter (ConversationsDevice.cpp) binds the
// facade by name and ordinal (the main program's library, so its one device
// object), walks its first/next lists and copies each record into a
// ChatMessage that owns its texts; no record of the facade leaves it. Tests
// put a device of their own in its place.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/types/MecTypes.h"
#include "plugins/conversations/ChatMessage.h"

namespace conversations {

// The two name parts the PC store keeps for a number; both empty when no
// contact has it.
struct ContactName {
  std::u16string given, family;
};

// What the link knows of the phone's clock.
struct PhoneClock {
  // How many seconds the phone's clock stood ahead of the PC's as the link
  // was made (negative: behind); nothing when it is not known.
  std::optional<int64_t> ahead;
  // The link still asks the phone (for a few seconds after it is made at
  // most): the distance may come yet.
  bool asking = false;
};

// One field of a contact with a text: its card-format id and its display
// text. A contact is its fields in order.
struct ContactField {
  uint32_t id = 0;
  std::u16string text;
};
using ContactFields = std::vector<ContactField>;

class ConversationsDevice {
 public:
  // Called on the loading thread once per record read: location, index from
  // 0, total. False stops the load.
  using Progress = std::function<bool(int location, int index, int total)>;

  virtual ~ConversationsDevice() = default;
  // Mirrors the store of `location` into the device layer's list (what
  // MEC_LoadMessages answers); `progress` hears of each record.
  virtual _MEC_ERROR LoadMessages(_MEC_LOCATION location, const Progress& progress) = 0;
  // The device layer's list of `location`, in its order, up to the first
  // answer that is not a record.
  virtual std::vector<ChatMessage> ReadMessages(_MEC_LOCATION location) = 0;
  // The contact stored for a number (its match tail), by the PC store.
  virtual ContactName FindContactByNumber(const std::u16string& number) = 0;
  // MEC_DeleteMessage and MEC_DeleteAllMessages.
  virtual _MEC_ERROR DeleteMessage(uint32_t type, uint32_t boxId, uint32_t index, _MEC_LOCATION location) = 0;
  virtual _MEC_ERROR DeleteAllMessages(uint32_t boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) = 0;
  // MEC_SendMessage: the device layer writes the result into `record`
  // (status, box, index, time) and files it in the PC store's mirror.
  virtual _MEC_ERROR SendSms(_MEC_MSG_MESSAGE& record) = 0;
  // What the link knows of the phone's clock (MEC_GetPhoneClockOffset:
  // MEC_ERROR_BUSY while it asks); nothing known by default.
  virtual PhoneClock ReadPhoneClock() { return {}; }
  // The contacts the device layer holds for `location` (MEC_GetFirstContact
  // and MEC_GetNextContact), up to the first answer that is not a record;
  // none by default.
  virtual std::vector<ContactFields> ReadContacts(_MEC_LOCATION location) { return {}; }
};

// The device the window uses: the one set for tests, else the facade.
ConversationsDevice& Device();
// Puts `device` in the facade's place (null: the facade again); the caller
// keeps it alive while set.
void SetDevice(ConversationsDevice* device);

}  // namespace conversations
