#include "plugins/messages/MessagesDevice.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "device/services/facade/DeviceFacade.h"
#include "device/types/ContactEntry.h"
#include "device/types/FieldSizes.h"
#include "ui/cards/CardLibrary.h"
#include "ui/toolkit/DeviceSlot.h"

namespace messages {

namespace {

// A field node counts when its value's first word is not zero.
bool HasValue(const TC_PBK_FIELD& node) {
  if (!node.pValue || !node.pValue->pData) return false;
  if (node.bComposite) return true;
  uint32_t first = 0;
  std::memcpy(&first, node.pValue->pData, std::min<size_t>(sizeof(first), node.pValue->nLength + 1u));
  return first != 0;
}

// The facade as the main program has loaded it: the same library, so the
// same process-wide device object. A facade that is missing (or lacks an
// ordinal) answers as a device layer that was never started.
class FacadeDevice final : public MessagesDevice {
  using O = DeviceFacadeOrdinal;

 public:
  _MEC_ERROR LoadMessages(_MEC_LOCATION location, const Progress& progress) override {
    return facade::LoadWithProgress<O::MEC_SetCallBackSMSDownLoading, O::MEC_LoadMessages>(facade_, progress, location);
  }

  int GetMessageCount(int boxSelector, uint32_t boxId, int type, int status, _MEC_LOCATION location,
                      int countKind) override {
    return facade_.Call<O::MEC_GetMessageCount>(0, static_cast<_MEC_MSG_BOX_TYPE>(boxSelector), boxId,
                                                static_cast<_MEC_MSG_TYPE>(type), static_cast<_MEC_MSG_STATUS>(status),
                                                location, static_cast<_MEC_MSG_NUM>(countKind));
  }

  std::vector<StoredMessage> ReadMessages(_MEC_LOCATION location) override {
    std::vector<StoredMessage> read;
    // Room for the store at once: 10,000 messages moved from buffer to
    // buffer as the list grows cost a click more than their reading.
    read.reserve(static_cast<size_t>(std::max(0, GetMessageCount(MEC_MSG_BOX_ALL, 0, 0, 0, location, 0))));
    facade::WalkMessages(facade_, location, [&](const _MEC_MSG_MESSAGE& r) { read.push_back(StoredMessage::FromFacade(r)); });
    return read;
  }

  std::vector<_MEC_MSG_BOX> ReadFolders(_MEC_LOCATION location) override {
    std::vector<_MEC_MSG_BOX> folders;
    _MEC_MSG_BOX box{};
    box.eLocation = location;
    facade::Walk<O::MEC_GetFirstMessageBox, O::MEC_GetNextMessageBox>(facade_, box, [&](auto&) {
      folders.push_back(box);
      box = _MEC_MSG_BOX{};
      box.eLocation = location;
    });
    return folders;
  }

  sms::ContactName FindContactByNumber(const std::u16string& number) override {
    WCHAR first[260] = {}, second[260] = {};
    facade_.Call<O::MEC_FindContactByNumber>(MEC_ERROR_NOT_STARTED, number.c_str(), first, second);
    return {FieldText(first, 259), FieldText(second, 259)};
  }

  uint32_t MessageCapacity(_MEC_LOCATION location) override {
    auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
    sizes->uSize = sizeof(_MEC_FIELD_SIZES);
    sizes->eLocation = location;
    facade_.Call<O::MEC_GetFieldSizes>(MEC_ERROR_NOT_STARTED, sizes.get());
    return sizes->uMessageCapacity;
  }

  _MEC_ERROR SaveMessage(StoredMessage& message) override { return Store<O::MEC_SaveMessage>(message); }
  _MEC_ERROR SetMessage(StoredMessage& message) override { return Store<O::MEC_SetMessage>(message); }
  _MEC_ERROR DeleteAllMessages(_MEC_LOCATION location) override {
    return facade_.Call<O::MEC_DeleteAllMessages>(MEC_ERROR_NOT_STARTED, 0xFFFFFFFFu, location, MEC_MSG_TYPE_ALL);
  }
  _MEC_ERROR DeleteMessage(int type, uint32_t boxId, uint32_t index, _MEC_LOCATION location) override {
    return facade_.Call<O::MEC_DeleteMessage>(MEC_ERROR_NOT_STARTED, static_cast<UINT>(type), boxId, index, location);
  }
  _MEC_ERROR SetMessageStatus(int type, uint32_t boxId, uint32_t index, int status, _MEC_LOCATION location) override {
    return facade_.Call<O::MEC_SetMessageStatus>(MEC_ERROR_NOT_STARTED, static_cast<UINT>(type), boxId, index, status,
                                                 location);
  }
  _MEC_ERROR DeleteBoxMessages(uint32_t boxId, _MEC_LOCATION location) override {
    return facade_.Call<O::MEC_DeleteAllMessages>(MEC_ERROR_NOT_STARTED, boxId, location, MEC_MSG_TYPE_ALL);
  }
  _MEC_ERROR Send(StoredMessage& message) override { return Store<O::MEC_SendMessage>(message); }
  std::vector<ContactFields> ReadContacts(_MEC_LOCATION location) override {
    std::vector<ContactFields> read;
    TC_PBK_ENTRY entry{};
    entry.eLocation = location;
    facade::Walk<O::MEC_GetFirstContact, O::MEC_GetNextContact>(facade_, entry, [&](auto&) {
      ContactFields contact;
      for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext) {
        if (!HasValue(*node)) continue;
        const uint32_t id = cards::CardLibrary::Get().FieldId(node->pszName);
        contact.push_back({id, cards::CardLibrary::Get().Text(id, node)});
      }
      read.push_back(std::move(contact));
      entry = TC_PBK_ENTRY{};
      entry.eLocation = location;
    });
    return read;
  }
  _MEC_ERROR FetchMmsContent(StoredMessage& message) override {
    auto record = std::make_unique<_MEC_MSG_MESSAGE>(message.ToFacade());
    record->uSize = sizeof(_MEC_MSG_MESSAGE);
    // A message with a content path has its size brought up to date; one
    // without gets a new path on the C heap, copied here and freed.
    const bool hadPath = !message.data.empty();
    if (!hadPath) record->pMsgData = nullptr;
    const _MEC_ERROR result = facade_.Call<O::MEC_GetMMSContent>(MEC_ERROR_NOT_STARTED, record.get());
    facade_.Call<O::MEC_SetMMSContent>(MEC_ERROR_NOT_STARTED, record.get());
    if (result == MEC_ERROR_SUCCESS) {
      if (!hadPath && record->pMsgData) message.data = record->pMsgData;
      message.hasData = message.hasData || record->pMsgData;
      message.fields.uSizeofMsgData = record->uSizeofMsgData;
    }
    if (!hadPath) std::free(record->pMsgData);
    return result;
  }

 private:
  // Hands the message to the facade and takes back the fields it wrote;
  // the texts stay the message's own.
  template <O ordinal>
  _MEC_ERROR Store(StoredMessage& message) {
    auto record = std::make_unique<_MEC_MSG_MESSAGE>(message.ToFacade());
    record->uSize = sizeof(_MEC_MSG_MESSAGE);
    const _MEC_ERROR result = facade_.Call<ordinal>(MEC_ERROR_NOT_STARTED, record.get());
    StoredMessage back = StoredMessage::FromFacade(*record);
    message.fields = back.fields;
    message.to = std::move(back.to);
    message.from = std::move(back.from);
    return result;
  }

  facade::Binder facade_;
};

toolkit::DeviceSlot<MessagesDevice, FacadeDevice> g_target;

MessagesDevice& Target() { return g_target.Get(); }

// One count per store location, and one more for a location of no store.
constexpr int kCountedLocations = 5;
std::atomic<uint64_t> g_generations[kCountedLocations + 1];

std::atomic<uint64_t>& GenerationOf(int location) {
  return location >= 0 && location < kCountedLocations ? g_generations[location] : g_generations[kCountedLocations];
}

// The device as the window uses it: each call goes to the target; a call
// that may change a list counts a change of its location before and after
// it, so a read that overlaps it (another thread) is out of date too.
class CountingDevice final : public MessagesDevice {
 public:
  _MEC_ERROR LoadMessages(_MEC_LOCATION location, const Progress& progress) override {
    Change change(location);
    return Target().LoadMessages(location, progress);
  }
  int GetMessageCount(int boxSelector, uint32_t boxId, int type, int status, _MEC_LOCATION location,
                      int countKind) override {
    return Target().GetMessageCount(boxSelector, boxId, type, status, location, countKind);
  }
  std::vector<StoredMessage> ReadMessages(_MEC_LOCATION location) override { return Target().ReadMessages(location); }
  std::vector<_MEC_MSG_BOX> ReadFolders(_MEC_LOCATION location) override { return Target().ReadFolders(location); }
  sms::ContactName FindContactByNumber(const std::u16string& number) override {
    return Target().FindContactByNumber(number);
  }
  uint32_t MessageCapacity(_MEC_LOCATION location) override { return Target().MessageCapacity(location); }
  _MEC_ERROR SaveMessage(StoredMessage& message) override {
    Change change(message.fields.eLocation);
    return Target().SaveMessage(message);
  }
  _MEC_ERROR SetMessage(StoredMessage& message) override {
    Change change(message.fields.eLocation);
    return Target().SetMessage(message);
  }
  _MEC_ERROR DeleteAllMessages(_MEC_LOCATION location) override {
    Change change(location);
    return Target().DeleteAllMessages(location);
  }
  _MEC_ERROR DeleteMessage(int type, uint32_t boxId, uint32_t index, _MEC_LOCATION location) override {
    Change change(location);
    return Target().DeleteMessage(type, boxId, index, location);
  }
  _MEC_ERROR SetMessageStatus(int type, uint32_t boxId, uint32_t index, int status, _MEC_LOCATION location) override {
    Change change(location);
    return Target().SetMessageStatus(type, boxId, index, status, location);
  }
  _MEC_ERROR DeleteBoxMessages(uint32_t boxId, _MEC_LOCATION location) override {
    Change change(location);
    return Target().DeleteBoxMessages(boxId, location);
  }
  _MEC_ERROR FetchMmsContent(StoredMessage& message) override {
    Change change(message.fields.eLocation);
    return Target().FetchMmsContent(message);
  }
  // The device layer files a sent or unsent copy where it sees fit.
  _MEC_ERROR Send(StoredMessage& message) override {
    Change change;
    return Target().Send(message);
  }
  std::vector<ContactFields> ReadContacts(_MEC_LOCATION location) override { return Target().ReadContacts(location); }

 private:
  class Change {
   public:
    explicit Change(int location) : location_(location) { StoreMayHaveChanged(location_); }
    Change() { StoresMayHaveChanged(); }
    ~Change() {
      if (location_ == kAll) StoresMayHaveChanged();
      else StoreMayHaveChanged(location_);
    }

   private:
    static constexpr int kAll = -2;
    int location_ = kAll;
  };
};

}  // namespace

MessagesDevice& Device() {
  static CountingDevice counting;
  return counting;
}

void SetDevice(MessagesDevice* device) { g_target.Set(device); }

uint64_t StoreGeneration(int location) { return GenerationOf(location).load(); }

void StoresMayHaveChanged() {
  for (auto& g : g_generations) ++g;
}

void StoreMayHaveChanged(int location) { ++GenerationOf(location); }

}  // namespace messages
