#include "plugins/conversations/ConversationsDevice.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "device/services/facade/DeviceFacade.h"
#include "device/types/ContactEntry.h"
#include "ui/smsshared/CardLibrary.h"

namespace conversations {

namespace {

// The progress of the load running on this thread: the facade calls back on
// the thread that asked for the load, through a plain function.
thread_local const ConversationsDevice::Progress* t_progress = nullptr;

void OnDownloading(_MEC_LOCATION location, int index, unsigned short total, bool& cancel) {
  cancel = t_progress && *t_progress && !(*t_progress)(location, index, static_cast<int>(total));
}

class FacadeDevice final : public ConversationsDevice {
  using O = DeviceFacadeOrdinal;

 public:
  // The conversations' own progress slot: the device layer uses it while the
  // messages window has none registered.
  _MEC_ERROR LoadMessages(_MEC_LOCATION location, const Progress& progress) override {
    t_progress = &progress;
    facade_.Call<O::MEC_SetCallBackSMSChatDownLoading>(MEC_ERROR_NOT_STARTED, &OnDownloading, 0);
    const _MEC_ERROR result = facade_.Call<O::MEC_LoadMessages>(MEC_ERROR_NOT_STARTED, location);
    t_progress = nullptr;
    return result;
  }

  std::vector<ChatMessage> ReadMessages(_MEC_LOCATION location) override {
    std::vector<ChatMessage> read;
    // One record for the whole walk: the device layer frees the texts the
    // record held at each read, and those of the last one are freed here.
    auto record = std::make_unique<_MEC_MSG_MESSAGE>();
    record->eLocation = location;
    facade::Walk<O::MEC_GetFirstMessage, O::MEC_GetNextMessage>(facade_, *record, [&](auto&) {
      read.push_back(ChatMessage::FromFacade(*record));
      WCHAR* title = record->pTitle;
      WCHAR* data = record->pMsgData;
      *record = _MEC_MSG_MESSAGE{};
      record->pTitle = title;
      record->pMsgData = data;
      record->eLocation = location;
    });
    std::free(record->pTitle);
    std::free(record->pMsgData);
    return read;
  }

  ContactName FindContactByNumber(const std::u16string& number) override {
    WCHAR given[260] = {}, family[260] = {};
    facade_.Call<O::MEC_FindContactByNumber>(MEC_ERROR_NOT_STARTED, number.c_str(), given, family);
    given[259] = family[259] = 0;
    return {given, family};
  }

  _MEC_ERROR DeleteMessage(uint32_t type, uint32_t boxId, uint32_t index, _MEC_LOCATION location) override {
    return facade_.Call<O::MEC_DeleteMessage>(MEC_ERROR_NOT_STARTED, type, boxId, index, location);
  }

  _MEC_ERROR DeleteAllMessages(uint32_t boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) override {
    return facade_.Call<O::MEC_DeleteAllMessages>(MEC_ERROR_NOT_STARTED, boxId, location, type);
  }

  _MEC_ERROR SendSms(_MEC_MSG_MESSAGE& record) override {
    return facade_.Call<O::MEC_SendMessage>(MEC_ERROR_NOT_STARTED, &record);
  }

  std::vector<ContactFields> ReadContacts(_MEC_LOCATION location) override {
    std::vector<ContactFields> read;
    contacts::CardLibrary& cards = contacts::CardLibrary::Get();
    TC_PBK_ENTRY entry{};
    entry.eLocation = location;
    facade::Walk<O::MEC_GetFirstContact, O::MEC_GetNextContact>(facade_, entry, [&](auto&) {
      ContactFields contact;
      for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext) {
        const uint32_t id = cards.FieldId(node->pszName);
        std::u16string text = cards.Text(id, node);
        if (!text.empty()) contact.push_back({id, std::move(text)});
      }
      read.push_back(std::move(contact));
      entry = TC_PBK_ENTRY{};
      entry.eLocation = location;
    });
    return read;
  }

 private:
  facade::Binder facade_;
};

std::atomic<ConversationsDevice*> g_override{nullptr};

}  // namespace

ConversationsDevice& Device() {
  if (ConversationsDevice* d = g_override.load()) return *d;
  static FacadeDevice facade;
  return facade;
}

void SetDevice(ConversationsDevice* device) { g_override.store(device); }

}  // namespace conversations
