#pragma once
// A device layer of the test's own for the messages window: folders and
// messages per location, counted as the facade counts them, and contacts by
// number tail. Everything it hands out stays valid while it lives.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/StoredMessage.h"

namespace messages::test {

class FakeDevice : public MessagesDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override { SetDevice(nullptr); }

  std::map<int, std::vector<_MEC_MSG_BOX>> boxes;
  std::map<int, std::vector<StoredMessage>> lists;
  // Number tail -> (first part, second part) of the stored name.
  std::map<std::u16string, std::pair<std::u16string, std::u16string>> contacts;
  std::vector<std::u16string> asked;
  std::vector<int> loaded;

  static _MEC_MSG_BOX Box(int location, uint32_t id, int type, const char16_t* name, int root = -1) {
    _MEC_MSG_BOX b{};
    b.eLocation = location;
    b.uBoxID = id;
    b.eBoxType = type;
    b.nRootBoxID = root;
    std::u16string n = name;
    std::copy(n.begin(), n.end(), b.szName);
    return b;
  }

  // Mirrors a location: one progress call per record of its list, as the
  // facade makes them on the calling thread; a cancel stops it, and the
  // mirror keeps the records read before it.
  _MEC_ERROR LoadMessages(_MEC_LOCATION location) override {
    {
      std::lock_guard lock(m_);
      loaded.push_back(location);
    }
    const auto it = lists.find(location);
    const size_t total = it == lists.end() ? 0 : it->second.size();
    for (size_t i = 0; i < total && progress; ++i) {
      if (beforeRecord) beforeRecord(location, static_cast<int>(i));
      bool cancel = false;
      progress(location, static_cast<int>(i), static_cast<unsigned short>(total), cancel);
      if (cancel) {
        cancelled = true;
        it->second.resize(i);
        return MEC_ERROR_FAILURE;
      }
    }
    const auto failure = loadResults.find(location);
    return failure == loadResults.end() ? MEC_ERROR_SUCCESS : failure->second;
  }
  std::vector<int> Loaded() {
    std::lock_guard lock(m_);
    return loaded;
  }
  std::map<int, _MEC_ERROR> loadResults;
  // Runs on the load thread before each record's progress call.
  std::function<void(int location, int index)> beforeRecord;
  std::atomic<bool> cancelled{false};
  _MEC_ERROR SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int) override {
    progress = callback;
    return MEC_ERROR_SUCCESS;
  }
  int GetMessageCount(int selector, uint32_t boxId, int type, int status, _MEC_LOCATION location, int) override {
    int n = 0;
    for (const StoredMessage& m : lists[location]) {
      if (selector != MEC_MSG_BOX_ALL && m.fields.uBoxID != boxId) continue;
      if (type && m.fields.eType != type) continue;
      if (status && m.fields.eStatus != status) continue;
      ++n;
    }
    return n;
  }
  _MEC_ERROR GetFirstMessage(_MEC_MSG_MESSAGE* record) override {
    next_[record->eLocation] = 0;
    return GetNextMessage(record);
  }
  // As the device layer does: the texts go on the C heap, and a read frees
  // what the record held.
  _MEC_ERROR GetNextMessage(_MEC_MSG_MESSAGE* record) override {
    auto& list = lists[record->eLocation];
    size_t& i = next_[record->eLocation];
    std::free(record->pTitle);
    std::free(record->pMsgData);
    record->pTitle = record->pMsgData = nullptr;
    if (i >= list.size()) return MEC_ERROR_NO_MORE_RECORDS;
    StoredMessage& m = list[i++];
    *record = m.fields;
    record->pTitle = m.hasTitle ? Heap(m.title) : nullptr;
    record->pMsgData = m.hasData ? Heap(m.data) : nullptr;
    return MEC_ERROR_SUCCESS;
  }
  static WCHAR* Heap(const std::u16string& text) {
    auto* copy = static_cast<WCHAR*>(std::calloc(text.size() + 1, sizeof(WCHAR)));
    std::copy(text.begin(), text.end(), copy);
    return copy;
  }
  _MEC_ERROR GetFirstMessageBox(_MEC_MSG_BOX* box) override {
    nextBox_[box->eLocation] = 0;
    return GetNextMessageBox(box);
  }
  _MEC_ERROR GetNextMessageBox(_MEC_MSG_BOX* box) override {
    auto& list = boxes[box->eLocation];
    size_t& i = nextBox_[box->eLocation];
    if (i >= list.size()) return list.empty() ? MEC_ERROR_COMM_FAILURE : MEC_ERROR_NO_MORE_RECORDS;
    *box = list[i++];
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR FindContactByNumber(const WCHAR* number, WCHAR* first, WCHAR* second) override {
    asked.push_back(number);
    auto it = contacts.find(number);
    if (it == contacts.end()) return MEC_ERROR_SUCCESS;
    std::copy(it->second.first.begin(), it->second.first.end(), first);
    std::copy(it->second.second.begin(), it->second.second.end(), second);
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR GetFieldSizes(_MEC_FIELD_SIZES*) override { return MEC_ERROR_SUCCESS; }

  MEC_DOWNLOADING_CALLBACK progress = nullptr;

 private:
  std::mutex m_;
  std::map<int, size_t> next_, nextBox_;
};

}  // namespace messages::test
