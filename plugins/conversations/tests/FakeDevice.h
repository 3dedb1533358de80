#pragma once
// A device layer of the test's own for the conversations window: messages
// per location, contacts by number tail, and a journal of the loads and
// deletes it was asked for.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "plugins/conversations/ConversationsDevice.h"

namespace conversations::test {

// An SMS at a minute of 2026-12-01 09:00.
inline ChatMessage Sms(const char16_t* from, const char16_t* to, int minute, const char16_t* text = u"hi",
                       int status = MEC_MSG_RECEIVED_READ, int location = MEC_LOCATION_PC) {
  ChatMessage m;
  m.type = MEC_MSG_SMS;
  m.status = status;
  m.location = location;
  m.from = from;
  m.to = to;
  m.time = {2026, 12, 1, 9, static_cast<uint16_t>(minute), 0, 0, 0, 0};
  m.text = text;
  m.hasText = true;
  return m;
}

class FakeDevice : public ConversationsDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override { SetDevice(nullptr); }

  std::map<int, std::vector<ChatMessage>> lists;
  // Number tail -> (given, family).
  std::map<std::u16string, ContactName> contacts;
  // Answers of DeleteAllMessages by (box, location); success otherwise.
  std::map<std::pair<uint32_t, int>, _MEC_ERROR> clearResults;
  // Contacts per location, as the picker reads them.
  std::map<int, std::vector<ContactFields>> phoneBooks;
  // Per-location record count reported during a load.
  std::map<int, int> loadTotals;

  _MEC_ERROR LoadMessages(_MEC_LOCATION location, const Progress& progress) override {
    {
      std::lock_guard lock(m_);
      loaded_.push_back(location);
    }
    const int total = loadTotals.count(location) ? loadTotals[location] : 0;
    for (int i = 0; i < total; ++i) {
      if (progress && !progress(location, i, total)) return MEC_ERROR_FAILURE;
    }
    return MEC_ERROR_SUCCESS;
  }
  std::vector<ChatMessage> ReadMessages(_MEC_LOCATION location) override {
    std::lock_guard lock(m_);
    ++reads;
    auto it = lists.find(location);
    return it == lists.end() ? std::vector<ChatMessage>{} : it->second;
  }
  ContactName FindContactByNumber(const std::u16string& number) override {
    std::lock_guard lock(m_);
    asked.push_back(number);
    auto it = contacts.find(number);
    return it == contacts.end() ? ContactName{} : it->second;
  }
  _MEC_ERROR DeleteMessage(uint32_t type, uint32_t boxId, uint32_t index, _MEC_LOCATION location) override {
    std::lock_guard lock(m_);
    deleted.emplace_back(index, location);
    auto& list = lists[location];
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->index == index) {
        list.erase(it);
        return MEC_ERROR_SUCCESS;
      }
    }
    return MEC_ERROR_FAILURE;
  }
  _MEC_ERROR DeleteAllMessages(uint32_t boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) override {
    std::lock_guard lock(m_);
    cleared.emplace_back(boxId, location);
    auto it = clearResults.find({boxId, location});
    if (it != clearResults.end() && it->second != MEC_ERROR_SUCCESS) return it->second;
    std::erase_if(lists[location], [&](const ChatMessage& m) { return m.boxId == boxId || location != MEC_LOCATION_PC; });
    return MEC_ERROR_SUCCESS;
  }

  // A send as the device layer makes it: the answer `sendResult`; on
  // success the record, marked sent, is filed in the phone's list, on a
  // failure it is marked unsent (a draft when its outcome is not known) and
  // filed nowhere. With `holdSends` the send
  // waits until ReleaseSend.
  _MEC_ERROR SendSms(_MEC_MSG_MESSAGE& record) override {
    std::unique_lock lock(m_);
    sent.push_back(record);
    sentTexts.emplace_back(record.pMsgData ? record.pMsgData : u"");
    ++sendsStarted;
    released_.wait(lock, [&] { return !holdSends || releasedSends_ > 0; });
    if (holdSends) --releasedSends_;
    record.eStatus = sendResult == MEC_ERROR_SUCCESS ? MEC_MSG_SENT : MEC_MSG_UNSENT;
    // Gone whole, its answer lost: the device layer keeps a draft of the PC.
    if (sendResult == MEC_ERROR_SEND_NOT_KNOWN) record.eStatus = MEC_MSG_DRAFT;
    record.time = {2026, 12, 1, 10, 0, 0, 0, 0, 0};
    if (sendResult == MEC_ERROR_SUCCESS) {
      ChatMessage m = ChatMessage::FromFacade(record);
      m.index = 100 + static_cast<uint32_t>(sent.size());
      lists[MEC_LOCATION_PHONE].push_back(m);
    }
    return sendResult;
  }
  std::vector<ContactFields> ReadContacts(_MEC_LOCATION location) override {
    std::lock_guard lock(m_);
    auto it = phoneBooks.find(location);
    return it == phoneBooks.end() ? std::vector<ContactFields>{} : it->second;
  }
  void ReleaseSend() {
    {
      std::lock_guard lock(m_);
      ++releasedSends_;
    }
    released_.notify_all();
  }

  std::vector<int> Loaded() {
    std::lock_guard lock(m_);
    return loaded_;
  }

  // What the link knows of the phone's clock; a test changes it while the
  // window runs.
  PhoneClock ReadPhoneClock() override {
    std::lock_guard lock(m_);
    return clock_;
  }
  void SetClock(PhoneClock clock) {
    std::lock_guard lock(m_);
    clock_ = clock;
  }

  std::vector<std::u16string> asked;
  std::vector<std::pair<uint32_t, int>> deleted;  // (index, location)
  std::vector<std::pair<uint32_t, int>> cleared;  // (box, location)
  int reads = 0;  // lists read, one per location
  _MEC_ERROR sendResult = MEC_ERROR_SUCCESS;
  bool holdSends = false;
  std::atomic<int> sendsStarted{0};
  std::vector<_MEC_MSG_MESSAGE> sent;  // as handed over (the text pointer is not kept valid)
  std::vector<std::u16string> sentTexts;

 private:
  std::mutex m_;
  std::condition_variable released_;
  int releasedSends_ = 0;
  std::vector<int> loaded_;
  PhoneClock clock_;
};

}  // namespace conversations::test
