#pragma once
// A device layer of the test's own for the messages window: folders and
// messages per location, counted as the facade counts them, and contacts by
// number tail.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/StoredMessage.h"

namespace messages::test {

// A list the window's jobs append to on their threads while the test reads
// it on its own: each access is whole under the list's lock, and reads give
// copies.
template <typename T>
class Guarded {
 public:
  size_t size() const {
    std::lock_guard lock(m_);
    return items_.size();
  }
  bool empty() const { return size() == 0; }
  void clear() {
    std::lock_guard lock(m_);
    items_.clear();
  }
  T operator[](size_t i) const {
    std::lock_guard lock(m_);
    return items_.at(i);
  }
  T back() const {
    std::lock_guard lock(m_);
    return items_.back();
  }
  void push_back(const T& item) {
    std::lock_guard lock(m_);
    items_.push_back(item);
  }
  std::vector<T> Copy() const {
    std::lock_guard lock(m_);
    return items_;
  }
  friend bool operator==(const Guarded& g, const std::vector<T>& v) { return g.Copy() == v; }
  friend void PrintTo(const Guarded& g, std::ostream* os) { *os << ::testing::PrintToString(g.Copy()); }

 private:
  mutable std::mutex m_;
  std::vector<T> items_;
};

// A phone that keeps its answer: a device call that comes to Keep (a
// fake's before-hook, on the calling thread) waits there until the device
// layer's bound passes (Bound, or `bound` at the latest) and then returns.
// Outstanding tells whether a call waits there now.
class SilentPhone {
 public:
  explicit SilentPhone(std::chrono::milliseconds bound) : bound_(bound) {}
  void Keep() {
    std::unique_lock lock(m_);
    ++waiting_;
    cv_.wait_for(lock, bound_, [this] { return passed_; });
    --waiting_;
    ++returned_;
  }
  void Bound() {
    std::lock_guard lock(m_);
    passed_ = true;
    cv_.notify_all();
  }
  bool Outstanding() {
    std::lock_guard lock(m_);
    return waiting_ > 0;
  }
  // Calls that came and returned.
  int Returned() {
    std::lock_guard lock(m_);
    return returned_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  const std::chrono::milliseconds bound_;
  bool passed_ = false;
  int waiting_ = 0, returned_ = 0;
};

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

  // Mirrors a location as the device layer does: every record the phone
  // holds is read (`beforeRecord` plays its read), with one progress call
  // per record on the calling thread when the load has a progress, and the
  // PC's copy (`lists`) takes the phone's records only once the whole list
  // is read. A stop (answered 0, as the device layer answers it) or a
  // failure leaves the copy and the phone as they were; the phone's records
  // the copy lacks are `notMirrored`, so the next load reads them all.
  _MEC_ERROR LoadMessages(_MEC_LOCATION location, const Progress& progress) override {
    std::vector<StoredMessage> phone;
    {
      std::lock_guard lock(m_);
      loaded.push_back(location);
      if (const auto it = lists.find(location); it != lists.end()) phone = it->second;
      if (const auto it = notMirrored.find(location); it != notMirrored.end())
        phone.insert(phone.end(), it->second.begin(), it->second.end());
    }
    const size_t total = phone.size();
    for (size_t i = 0; i < total; ++i) {
      if (beforeRecord) beforeRecord(location, static_cast<int>(i));
      if (progress && !progress(location, static_cast<int>(i), static_cast<int>(total))) {
        cancelled = true;
        return MEC_ERROR_SUCCESS;
      }
    }
    if (const auto failure = loadResults.find(location); failure != loadResults.end()) return failure->second;
    std::lock_guard lock(m_);
    if (notMirrored.erase(location)) lists[location] = phone;
    return MEC_ERROR_SUCCESS;
  }
  std::vector<int> Loaded() {
    std::lock_guard lock(m_);
    return loaded;
  }
  std::map<int, _MEC_ERROR> loadResults;
  // By location, the phone's records the PC's copy does not hold yet.
  std::map<int, std::vector<StoredMessage>> notMirrored;
  // Runs on the load thread before each record's progress call.
  std::function<void(int location, int index)> beforeRecord;
  std::atomic<bool> cancelled{false};
  // Under the lock: a count on the window's thread may come while a job saves.
  int GetMessageCount(int selector, uint32_t boxId, int type, int status, _MEC_LOCATION location, int) override {
    std::lock_guard lock(m_);
    int n = 0;
    for (const StoredMessage& m : lists[location]) {
      if (selector != MEC_MSG_BOX_ALL && m.fields.uBoxID != boxId) continue;
      if (type && m.fields.eType != type) continue;
      if (status && m.fields.eStatus != status) continue;
      ++n;
    }
    return n;
  }
  // The lists read, by location, from any thread.
  std::vector<StoredMessage> ReadMessages(_MEC_LOCATION location) override {
    std::lock_guard lock(m_);
    ++reads[location];
    return lists[location];
  }
  int Reads(int location) {
    std::lock_guard lock(m_);
    return reads[location];
  }
  std::map<int, int> reads;
  std::vector<_MEC_MSG_BOX> ReadFolders(_MEC_LOCATION location) override { return boxes[location]; }
  sms::ContactName FindContactByNumber(const std::u16string& number) override {
    asked.push_back(number);
    auto it = contacts.find(number);
    if (it == contacts.end()) return {};
    return {it->second.first, it->second.second};
  }
  // The contact picker's contacts by location, and the locations it read.
  std::map<int, std::vector<ContactFields>> contactStores;
  std::vector<int> contactReads;
  std::vector<ContactFields> ReadContacts(_MEC_LOCATION location) override {
    std::lock_guard lock(m_);
    contactReads.push_back(location);
    return contactStores[location];
  }
  // By location; 0 as the device layer answers when it cannot read them.
  std::map<int, uint32_t> capacity;
  uint32_t MessageCapacity(_MEC_LOCATION location) override { return capacity[location]; }

  // Saves append to the location's list with a new index; sets replace the
  // message of the same index. A result other than success stores nothing.
  // `beforeSave` runs first, on the saving thread.
  Guarded<StoredMessage> saved, set;
  int saveResult = MEC_ERROR_SUCCESS;
  uint32_t nextIndex = 1000;
  std::function<void()> beforeSave;
  _MEC_ERROR SaveMessage(StoredMessage& message) override {
    if (beforeSave) beforeSave();
    if (saveResult != MEC_ERROR_SUCCESS) return static_cast<_MEC_ERROR>(saveResult);
    std::lock_guard lock(m_);
    message.fields.uIndex = nextIndex++;
    log.push_back("save " + std::to_string(message.Location()) + ":" + std::to_string(message.fields.uIndex));
    saved.push_back(message);
    lists[message.Location()].push_back(message);
    return MEC_ERROR_SUCCESS;
  }
  // Deletes take the message out of its location's list, unless its index
  // is refused; every save and delete is logged in order ("save 2:1000",
  // "delete 1:7").
  std::set<uint32_t> refusedDeletes;
  Guarded<std::string> log;
  int clearResult = MEC_ERROR_SUCCESS;
  _MEC_ERROR DeleteBoxMessages(uint32_t boxId, _MEC_LOCATION location) override {
    log.push_back("clear " + std::to_string(location) + ":" + std::to_string(static_cast<int>(boxId)));
    if (clearResult != MEC_ERROR_SUCCESS) return static_cast<_MEC_ERROR>(clearResult);
    std::erase_if(lists[location], [&](const StoredMessage& m) { return boxId == 0xFFFFFFFFu || m.fields.uBoxID == boxId; });
    return MEC_ERROR_SUCCESS;
  }
  // Empties a location's list (every folder and kind).
  _MEC_ERROR DeleteAllMessages(_MEC_LOCATION location) override {
    log.push_back("clear " + std::to_string(location) + ":all");
    if (clearResult != MEC_ERROR_SUCCESS) return static_cast<_MEC_ERROR>(clearResult);
    lists[location].clear();
    return MEC_ERROR_SUCCESS;
  }
  int setResult = MEC_ERROR_SUCCESS;
  _MEC_ERROR SetMessage(StoredMessage& message) override {
    if (setResult != MEC_ERROR_SUCCESS) return static_cast<_MEC_ERROR>(setResult);
    std::lock_guard lock(m_);
    set.push_back(message);
    for (StoredMessage& m : lists[message.Location()]) {
      if (m.fields.uIndex == message.fields.uIndex) m = message;
    }
    return MEC_ERROR_SUCCESS;
  }

  // Sends, as they came, each answered by `sendResults` in order (success
  // past its end). As the device layer does, a send that reached the phone
  // files its record: sent into its location's list, unsent into the PC's
  // (from another store: into the PC's outbox, as the phone keeps nothing
  // of it), one whose outcome is not known (MEC_ERROR_SEND_NOT_KNOWN) as a
  // draft of the PC; one answered with a result of
  // `neverLeft` (the link was down before it went) files nothing.
  // `beforeSend` runs first, on the sending thread, with the send's number
  // from 1.
  std::vector<StoredMessage> sends;
  std::vector<int> sendResults;
  std::vector<int> neverLeft{MEC_ERROR_COMM_FAILURE};
  std::function<void(int)> beforeSend;
  _MEC_ERROR Send(StoredMessage& message) override {
    size_t n;
    {
      std::lock_guard lock(m_);
      sends.push_back(message);
      n = sends.size();
    }
    if (beforeSend) beforeSend(static_cast<int>(n));
    const int result = n <= sendResults.size() ? sendResults[n - 1] : MEC_ERROR_SUCCESS;
    if (std::find(neverLeft.begin(), neverLeft.end(), result) != neverLeft.end()) return static_cast<_MEC_ERROR>(result);
    message.fields.eStatus = result == MEC_ERROR_SUCCESS ? MEC_MSG_SENT : MEC_MSG_UNSENT;
    if (result == MEC_ERROR_SEND_NOT_KNOWN) {
      // Went whole, its answer lost: a draft of the PC.
      message.fields.eStatus = MEC_MSG_DRAFT;
      message.fields.eLocation = MEC_LOCATION_PC;
      message.fields.uBoxID = kFixedPcBoxes.draft;
    } else if (result != MEC_ERROR_SUCCESS && message.Location() != MEC_LOCATION_PC) {
      message.fields.eLocation = MEC_LOCATION_PC;
      message.fields.uBoxID = kFixedPcBoxes.outbox;
    }
    std::lock_guard lock(m_);
    message.fields.uIndex = nextIndex++;
    lists[message.Location()].push_back(message);
    return static_cast<_MEC_ERROR>(result);
  }
  std::vector<StoredMessage> Sends() {
    std::lock_guard lock(m_);
    return sends;
  }

  // Content fetches: the message gets `fetched` as its content path.
  std::u16string fetched;
  int fetches = 0;
  _MEC_ERROR FetchMmsContent(StoredMessage& message) override {
    ++fetches;
    if (fetched.empty()) return MEC_ERROR_FAILURE;
    message.data = fetched;
    message.hasData = true;
    message.fields.uSizeofMsgData = 100;
    return MEC_ERROR_SUCCESS;
  }

  // Status changes, as "type:box:index:status:location"; a success sets the
  // status of the message of that index in its location's list.
  std::vector<std::string> statusSets;
  int statusResult = MEC_ERROR_SUCCESS;
  _MEC_ERROR SetMessageStatus(int type, uint32_t boxId, uint32_t index, int status, _MEC_LOCATION location) override {
    statusSets.push_back(std::to_string(type) + ":" + std::to_string(boxId) + ":" + std::to_string(index) + ":" +
                         std::to_string(status) + ":" + std::to_string(location));
    if (statusResult != MEC_ERROR_SUCCESS) return static_cast<_MEC_ERROR>(statusResult);
    for (StoredMessage& m : lists[location])
      if (m.fields.uIndex == index && m.fields.eType == type) m.fields.eStatus = status;
    return MEC_ERROR_SUCCESS;
  }

  // Deletes, as (type, box, index, location); a success removes the message
  // of that index from its location's list.
  struct Deleted {
    int type;
    uint32_t box, index;
    int location;
  };
  std::vector<Deleted> deletes;
  // The thread of each delete.
  std::vector<std::thread::id> deleteThreads;
  int deleteResult = MEC_ERROR_SUCCESS;
  // Every delete is also logged beside the saves (see `log`); an index in
  // `refusedDeletes` is refused as a lost link would.
  _MEC_ERROR DeleteMessage(int type, uint32_t boxId, uint32_t index, _MEC_LOCATION location) override {
    std::lock_guard lock(m_);
    deletes.push_back({type, boxId, index, location});
    deleteThreads.push_back(std::this_thread::get_id());
    log.push_back("delete " + std::to_string(location) + ":" + std::to_string(index));
    if (refusedDeletes.count(index)) return MEC_ERROR_COMM_FAILURE;
    if (deleteResult != MEC_ERROR_SUCCESS) return static_cast<_MEC_ERROR>(deleteResult);
    auto& list = lists[location];
    std::erase_if(list, [&](const StoredMessage& m) { return m.fields.uIndex == index && m.fields.eType == type; });
    return MEC_ERROR_SUCCESS;
  }

 private:
  std::mutex m_;
};

}  // namespace messages::test
