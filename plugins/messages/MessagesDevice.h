#pragma once
// MessagesDevice: the device layer as the messages window asks it, in value
// types. The facade hands out records that point at texts it frees at its
// next read, and lists through a first and next pair that share one cursor;
// the suite's adapter (MessagesDevice.cpp) makes that walk and copies each
// record into a StoredMessage that owns its texts, so no record of the
// facade leaves this file. It reaches the facade through its binder (loaded
// by name and bound by ordinal, so the window shares the main program's
// device object); tests put a device of their own in its place.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "plugins/messages/StoredMessage.h"
#include "ui/smsshared/ContactName.h"

namespace messages {

// One field of a contact as the card formats show it: its id (the card
// formats' number for the property) and its text.
struct ContactFieldText {
  uint32_t id = 0;
  std::u16string text;
};
// A contact as the contact picker reads it: its fields with a value, in the
// contact's order.
using ContactFields = std::vector<ContactFieldText>;

class MessagesDevice {
 public:
  // Called on the loading thread once per record read: location, index from
  // 0, total. False stops the load.
  using Progress = std::function<bool(int location, int index, int total)>;

  virtual ~MessagesDevice() = default;
  // Mirrors the store of `location` into the device layer's list; what
  // MEC_LoadMessages returns (MEC_ERROR_NOT_STARTED without the device layer).
  virtual _MEC_ERROR LoadMessages(_MEC_LOCATION location, const Progress& progress) = 0;
  // What MEC_GetMessageCount counts; 0 without the device layer.
  virtual int GetMessageCount(int boxSelector, uint32_t boxId, int type, int status, _MEC_LOCATION location,
                              int countKind) = 0;
  // The device layer's list of `location`, in its order, read up to the
  // first answer that is not a record (none when the first is not).
  virtual std::vector<StoredMessage> ReadMessages(_MEC_LOCATION location) = 0;
  // The folders of `location`, in the device layer's order.
  virtual std::vector<_MEC_MSG_BOX> ReadFolders(_MEC_LOCATION location) = 0;
  // The contact stored for a number (its match tail), by the PC store.
  virtual sms::ContactName FindContactByNumber(const std::u16string& number) = 0;
  // How many messages the phone's field sizes say `location` holds (0 when
  // they cannot be read).
  virtual uint32_t MessageCapacity(_MEC_LOCATION location) = 0;
  // Stores `message` as a new message of its location (MEC_SaveMessage);
  // what the device layer wrote back into the record (its index, box and
  // time) is copied into `message`.
  virtual _MEC_ERROR SaveMessage(StoredMessage& message) = 0;
  // Replaces the stored message of the same index (MEC_SetMessage).
  virtual _MEC_ERROR SetMessage(StoredMessage& message) = 0;
  // Deletes every message of `location` (MEC_DeleteAllMessages, all folders
  // and kinds).
  virtual _MEC_ERROR DeleteAllMessages(_MEC_LOCATION location) { return MEC_ERROR_NOT_STARTED; }
  // Deletes one message (MEC_DeleteMessage).
  virtual _MEC_ERROR DeleteMessage(int type, uint32_t boxId, uint32_t index, _MEC_LOCATION location) {
    return MEC_ERROR_NOT_STARTED;
  }
  // Sets the read status of one stored message (MEC_SetMessageStatus).
  virtual _MEC_ERROR SetMessageStatus(int type, uint32_t boxId, uint32_t index, int status, _MEC_LOCATION location) {
    return MEC_ERROR_NOT_STARTED;
  }
  // Deletes the messages of one box of `location`, of every box with
  // 0xFFFFFFFF (MEC_DeleteAllMessages, all kinds).
  virtual _MEC_ERROR DeleteBoxMessages(uint32_t boxId, _MEC_LOCATION location) { return MEC_ERROR_NOT_STARTED; }
  // Fetches an MMS's content into a local file (MEC_GetMMSContent, then
  // MEC_SetMMSContent); the message takes its content path and size.
  virtual _MEC_ERROR FetchMmsContent(StoredMessage& message) { return MEC_ERROR_NOT_STARTED; }
  // Sends `message` to the receivers of its `to` (MEC_SendMessage; an MMS
  // as the file its data names). When the send got as far as the phone the
  // device layer files the sent or unsent copy itself and writes its box,
  // status (3 or 4) and index back, which are copied into `message`; a
  // message it did not file keeps its status.
  virtual _MEC_ERROR Send(StoredMessage& message) { return MEC_ERROR_NOT_STARTED; }
  // The contacts the device layer holds for `location` (MEC_GetFirstContact
  // and MEC_GetNextContact), in its order; it starts no load. None when the
  // first read fails.
  virtual std::vector<ContactFields> ReadContacts(_MEC_LOCATION location) { return {}; }
};

// The device the window uses: the one set for tests, else the facade. Every
// call that may change a store's list (saves, sets, deletes, status
// changes, sends, content fetches and mirrors) passes through a count per
// location (StoreGeneration), so a list read before it is known to be out
// of date and one read after it to be current.
MessagesDevice& Device();
// Puts `device` in the facade's place (null: the facade again); the caller
// keeps it alive while set.
void SetDevice(MessagesDevice* device);

// The count of changes to the list of `location` (PC, phone, SIM, second
// SIM) made through Device() or announced with StoresMayHaveChanged.
uint64_t StoreGeneration(int location);
// Something outside this window may have changed the lists (another window
// worked while this one was hidden, the link changed, another window
// loaded): every list read before is out of date; with a location, that
// location's.
void StoresMayHaveChanged();
void StoreMayHaveChanged(int location);

}  // namespace messages
