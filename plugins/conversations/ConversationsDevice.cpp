/*
 * Answers the conversations window's requests by calling the device facade by ordinal and copying
 * its records into values. LoadMessages has the device layer fill its list and ReadMessages copies
 * that list out, so fresh messages need the two in that order. Device() hands out this adapter
 * unless SetDevice has put another in its place.
 */
#include "plugins/conversations/ConversationsDevice.h"

#include "device/services/facade/DeviceFacade.h"
#include "device/types/ContactEntry.h"
#include "ui/cards/CardLibrary.h"
#include "ui/toolkit/DeviceSlot.h"

namespace conversations {

namespace {

class FacadeDevice final : public ConversationsDevice {
  using O = DeviceFacadeOrdinal;

 public:
  // The conversations' own progress slot: the device layer uses it while the
  // messages window has none registered.
  _MEC_ERROR LoadMessages(_MEC_LOCATION location, const Progress& progress) override {
    return facade::LoadWithProgress<O::MEC_SetCallBackSMSChatDownLoading, O::MEC_LoadMessages>(facade_, progress,
                                                                                               location);
  }

  std::vector<ChatMessage> ReadMessages(_MEC_LOCATION location) override {
    std::vector<ChatMessage> read;
    facade::WalkMessages(facade_, location, [&](const _MEC_MSG_MESSAGE& r) { read.push_back(ChatMessage::FromFacade(r)); });
    // The PC's copies of sends keep the phone's stamp of each, asked once
    // the walk is over.
    if (location != MEC_LOCATION_PC) return read;
    for (ChatMessage& m : read) {
      // Only a sent SMS in the PC's list is asked for its stamp; when the call does not succeed,
      // phoneTime stays empty.
      if (m.type != MEC_MSG_SMS || m.status != MEC_MSG_SENT) continue;
      _MEC_DATE_TIME stamp{};
      const auto type = static_cast<_MEC_MSG_TYPE>(m.type);
      if (facade_.Call<O::MEC_GetMessagePhoneTime>(MEC_ERROR_NOT_STARTED, location, type, m.index, &stamp) ==
          MEC_ERROR_SUCCESS)
        m.phoneTime = stamp;
    }
    return read;
  }

  ContactName FindContactByNumber(const std::u16string& number) override {
    // Zeroed first, so both names come out empty when the call writes nothing; its result is not
    // looked at.
    WCHAR given[260] = {}, family[260] = {};
    facade_.Call<O::MEC_FindContactByNumber>(MEC_ERROR_NOT_STARTED, number.c_str(), given, family);
    // Closes both buffers at their last element, since the conversion to strings below reads up to
    // a terminator.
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

  PhoneClock ReadPhoneClock() override {
    int seconds = 0;
    const _MEC_ERROR rc = facade_.Call<O::MEC_GetPhoneClockOffset>(MEC_ERROR_NOT_STARTED, &seconds);
    if (rc == MEC_ERROR_SUCCESS) return {seconds, false};
    // Only a busy answer reports that the offset may still come; another failure gives no offset
    // and asking false.
    return {std::nullopt, rc == MEC_ERROR_BUSY};
  }

  std::vector<ContactFields> ReadContacts(_MEC_LOCATION location) override {
    std::vector<ContactFields> read;
    cards::CardLibrary& cards = cards::CardLibrary::Get();
    TC_PBK_ENTRY entry{};
    entry.eLocation = location;
    // The walk fills the one entry captured here, so its fields are copied out before it is
    // cleared and given its location again for the next call.
    facade::Walk<O::MEC_GetFirstContact, O::MEC_GetNextContact>(facade_, entry, [&](auto&) {
      ContactFields contact;
      for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext) {
        const uint32_t id = cards.FieldId(node->pszName);
        std::u16string text = cards.Text(id, node);
        // Fields without text are dropped, but a contact left with no fields is still added, as an
        // empty list.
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

toolkit::DeviceSlot<ConversationsDevice, FacadeDevice> g_device;

}  // namespace

ConversationsDevice& Device() { return g_device.Get(); }

void SetDevice(ConversationsDevice* device) { g_device.Set(device); }

}  // namespace conversations
