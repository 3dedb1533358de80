#pragma once
// The e-mail window's tests' device: accounts and each mailbox's mails as
// values, answers to choose, a gate that holds the account load until the
// test lets it go, and a record of how many calls were in the device at
// once. It sets itself as the window's device and unsets itself when it goes.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "plugins/email/EMailDevice.h"

namespace email::test {

inline _MEC_EMAIL_ACCOUNT Account(int id, const char16_t* name, const char16_t* address, std::vector<int> mailboxes) {
  _MEC_EMAIL_ACCOUNT a{};
  a.uSize = sizeof a;
  a.eLocation = MEC_LOCATION_PHONE;
  a._id = id;
  velmar::Utf8ToUtf16Bounded(velmar::Utf16ToUtf8(name), a.displayName, std::size(a.displayName));
  velmar::Utf8ToUtf16Bounded(velmar::Utf16ToUtf8(address), a.emailAddress, std::size(a.emailAddress));
  for (size_t i = 0; i < mailboxes.size() && i < 10; ++i) a.nMailBoxIds[i] = mailboxes[i];
  return a;
}

inline _MEC_EMAIL_RECORD Mail(int account, int box, int priority, int read, const std::string& path) {
  _MEC_EMAIL_RECORD r{};
  r.uSize = sizeof r;
  r.eLocation = MEC_LOCATION_PHONE;
  r.accountKey = account;
  r.boxType = box;
  r.priority = priority;
  r.flagRead = read;
  velmar::Utf8ToUtf16Bounded(path, r.vMailPath, std::size(r.vMailPath));
  return r;
}

class FakeDevice final : public EMailDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override {
    Open();
    SetDevice(nullptr);
  }

  _MEC_ERROR LoadAccounts(_MEC_LOCATION where) override {
    Enter in(*this);
    ++accountLoads;
    {
      std::unique_lock lock(m_gateLock);
      m_gateCv.wait(lock, [&] { return !m_held; });
    }
    return where == MEC_LOCATION_PHONE ? accountsResult : MEC_ERROR_NOT_SUPPORTED;
  }
  std::vector<_MEC_EMAIL_ACCOUNT> ReadAccounts(_MEC_LOCATION) override {
    Enter in(*this);
    return accounts;
  }
  _MEC_ERROR LoadEMails(_MEC_LOCATION, UINT mailboxId) override {
    Enter in(*this);
    if (beforeMailLoad) beforeMailLoad();
    std::lock_guard lock(m_callsLock);
    loadedMailboxes.push_back(static_cast<int>(mailboxId));
    m_loaded = static_cast<int>(mailboxId);
    auto failed = mailLoadResults.find(m_loaded);
    return failed == mailLoadResults.end() ? MEC_ERROR_SUCCESS : failed->second;
  }
  std::vector<_MEC_EMAIL_RECORD> ReadEMails(_MEC_LOCATION, _MEC_ERROR& end) override {
    Enter in(*this);
    std::lock_guard lock(m_callsLock);
    auto walkEnd = walkEnds.find(m_loaded);
    end = walkEnd == walkEnds.end() ? MEC_ERROR_NO_MORE_RECORDS : walkEnd->second;
    if (end != MEC_ERROR_NO_MORE_RECORDS) return {};
    // As the mirror: the mails of every mailbox loaded so far.
    std::vector<_MEC_EMAIL_RECORD> mirror;
    for (auto& [mailbox, list] : mails) {
      const bool all = std::find(loadedMailboxes.begin(), loadedMailboxes.end(), 0) != loadedMailboxes.end();
      if (!all && std::find(loadedMailboxes.begin(), loadedMailboxes.end(), mailbox) == loadedMailboxes.end()) continue;
      for (_MEC_EMAIL_RECORD r : list) {
        r.mailboxKey = mailbox;
        mirror.push_back(r);
      }
    }
    return mirror;
  }

  // Holds the next account loads until Open.
  void Hold() {
    std::lock_guard lock(m_gateLock);
    m_held = true;
  }
  void Open() {
    {
      std::lock_guard lock(m_gateLock);
      m_held = false;
    }
    m_gateCv.notify_all();
  }
  std::vector<int> LoadedMailboxes() {
    std::lock_guard lock(m_callsLock);
    return loadedMailboxes;
  }

  std::vector<_MEC_EMAIL_ACCOUNT> accounts;
  std::map<int, std::vector<_MEC_EMAIL_RECORD>> mails;  // by mailbox
  std::map<int, _MEC_ERROR> mailLoadResults;            // by mailbox; success if absent
  std::map<int, _MEC_ERROR> walkEnds;                   // by mailbox; no more records if absent
  _MEC_ERROR accountsResult = MEC_ERROR_SUCCESS;
  // Run on the caller's thread before each mailbox's load.
  std::function<void()> beforeMailLoad;
  std::atomic<int> accountLoads{0};
  // The most calls that were in the device at one time.
  std::atomic<int> mostAtOnce{0};

 private:
  struct Enter {
    explicit Enter(FakeDevice& d) : device(d) {
      const int now = ++device.m_inside;
      int most = device.mostAtOnce.load();
      while (now > most && !device.mostAtOnce.compare_exchange_weak(most, now)) {
      }
    }
    ~Enter() { --device.m_inside; }
    FakeDevice& device;
  };

  std::atomic<int> m_inside{0};
  std::mutex m_gateLock;
  std::condition_variable m_gateCv;
  bool m_held = false;
  std::mutex m_callsLock;
  std::vector<int> loadedMailboxes;
  int m_loaded = -1;
};

}  // namespace email::test
