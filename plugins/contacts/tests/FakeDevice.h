#pragma once
// A device layer of the test's own for the contacts window: groups, counts
// and capacities per location.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/contacts/ContactsDevice.h"

namespace contacts::test {

class FakeDevice : public ContactsDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override { SetDevice(nullptr); }

  std::map<int, std::vector<_MEC_GROUP>> groups;
  std::map<int, int> counts;
  std::map<int, uint32_t> capacities;

  static _MEC_GROUP Group(int location, uint32_t id, const char* name) {
    _MEC_GROUP g{};
    g.uSize = sizeof(_MEC_GROUP);
    g.uGroupId = id;
    g.eLocation = location;
    std::strncpy(g.szGroupName, name, sizeof(g.szGroupName) - 1);
    return g;
  }

  std::map<int, std::vector<StoredContact>> contacts;
  // What the loads answer; a load not named succeeds.
  std::map<int, _MEC_ERROR> loadResults;
  std::map<int, int> simEmail;  // location -> the flag a load of it reports
  std::atomic<int> loads{0};
  // While held, a contacts load waits (a load the test keeps running).
  void Hold() {
    std::lock_guard lock(m_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(m_);
      held_ = false;
    }
    cv_.notify_all();
  }

  static StoredContact Contact(int location, std::vector<std::pair<uint32_t, std::u16string>> fields, int mode = 0,
                               uint32_t id = 0) {
    StoredContact c;
    c.location = location;
    c.mode = mode;
    c.contactId = id;
    for (auto& [id, text] : fields) c.fields.push_back({id, "", text});
    return c;
  }

  _MEC_ERROR LoadGroup(_MEC_LOCATION location) override {
    auto it = loadResults.find(-1);
    return it == loadResults.end() ? MEC_ERROR_SUCCESS : it->second;
  }
  _MEC_ERROR LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE& sim, const Progress& progress) override {
    ++loads;
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [&] { return !held_; });
    }
    const int total = static_cast<int>(contacts[location].size());
    for (int i = 0; i < total; ++i) {
      if (progress && !progress(location, i, total)) break;
    }
    sim.eLocation = location;
    sim.bHasEmail = simEmail[location];
    auto it = loadResults.find(location);
    return it == loadResults.end() ? MEC_ERROR_SUCCESS : it->second;
  }
  std::vector<StoredContact> ReadContacts(_MEC_LOCATION location) override { return contacts[location]; }
  std::vector<_MEC_GROUP> ReadGroups(_MEC_LOCATION location) override { return groups[location]; }
  // Counts are what `counts` says, or with `countStored` the stored ones.
  bool countStored = false;
  int GetContactCount(_MEC_LOCATION location) override {
    return countStored ? static_cast<int>(contacts[location].size()) : counts[location];
  }
  uint32_t ContactCapacity(_MEC_LOCATION location) override { return capacities[location]; }
  // What each store keeps of a contact's fields; a store not named keeps
  // every field whole.
  std::map<int, FieldLimits> fieldLimits;
  FieldLimits ContactFieldLimits(_MEC_LOCATION location) override {
    auto it = fieldLimits.find(location);
    return it == fieldLimits.end() ? FieldLimits{} : it->second;
  }

  // Stores and deletes answer from these (a missing answer succeeds); each
  // call is logged as "new L" or "delete L:id". A stored contact joins
  // `contacts` with the next id; a deleted one leaves it.
  std::map<uint32_t, _MEC_ERROR> deleteResults;
  _MEC_ERROR newResult = MEC_ERROR_SUCCESS;
  int failNewAt = 0;  // the store of this call (from 1) fails
  // The answer of each store in turn (from the first call; past its end,
  // the answers above).
  std::vector<_MEC_ERROR> newResults;
  int newCalls = 0;
  std::vector<std::string> log;
  // The thread of each store call.
  std::vector<std::thread::id> newThreads;
  uint32_t nextId = 1000;
  _MEC_ERROR NewContact(TC_PBK_ENTRY& entry) override {
    log.push_back("new " + std::to_string(entry.eLocation));
    newThreads.push_back(std::this_thread::get_id());
    if (++newCalls == failNewAt) return MEC_ERROR_FAILURE;
    if (newCalls <= static_cast<int>(newResults.size()) && newResults[newCalls - 1] != MEC_ERROR_SUCCESS)
      return newResults[newCalls - 1];
    if (newResult != MEC_ERROR_SUCCESS) return newResult;
    if (entry.eLocation != MEC_LOCATION_PC || entry.uContactId == 0) entry.uContactId = nextId++;
    contacts[entry.eLocation].push_back(StoredFromEntry(entry));
    return MEC_ERROR_SUCCESS;
  }
  // A write over a contact is logged as "set L:id" and answers from
  // `setResults` (a missing answer succeeds: the stored contact of that id
  // takes the entry's fields).
  std::map<uint32_t, _MEC_ERROR> setResults;
  _MEC_ERROR SetContact(uint32_t contactId, TC_PBK_ENTRY& entry) override {
    log.push_back("set " + std::to_string(entry.eLocation) + ":" + std::to_string(contactId));
    auto it = setResults.find(contactId);
    if (it != setResults.end() && it->second != MEC_ERROR_SUCCESS) return it->second;
    for (StoredContact& c : contacts[entry.eLocation])
      if (c.contactId == contactId) c = StoredFromEntry(entry);
    return MEC_ERROR_SUCCESS;
  }
  // Back to empty stores and answers.
  void ResetStores() {
    contacts.clear();
    counts.clear();
    capacities.clear();
    deleteResults.clear();
    log.clear();
    newResult = MEC_ERROR_SUCCESS;
    newResults.clear();
    failNewAt = newCalls = 0;
  }
  // The thread of each delete.
  std::vector<std::thread::id> deleteThreads;
  _MEC_ERROR DeleteContact(uint32_t contactId, int location) override {
    log.push_back("delete " + std::to_string(location) + ":" + std::to_string(contactId));
    deleteThreads.push_back(std::this_thread::get_id());
    auto it = deleteResults.find(contactId);
    if (it != deleteResults.end() && it->second != MEC_ERROR_SUCCESS) return it->second;
    auto& list = contacts[location];
    std::erase_if(list, [&](const StoredContact& c) { return c.contactId == contactId; });
    return MEC_ERROR_SUCCESS;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
};

}  // namespace contacts::test
