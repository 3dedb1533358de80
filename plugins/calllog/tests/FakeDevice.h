#pragma once
// A device layer of the test's own for the call-log window: the phone's
// call log as records, counted and summed as the facade does, contacts by
// match key, and failures on request.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "plugins/calllog/CallLogDevice.h"
#include "ui/toolkit/Notices.h"

namespace calllog::test {

inline _MEC_CALLLOG_RECORD Call(uint32_t index, int type, const char16_t* number, uint32_t seconds,
                                _MEC_DATE_TIME time = {2012, 3, 5, 14, 20, 0}) {
  _MEC_CALLLOG_RECORD r{};
  r.uSize = sizeof r;
  r.eLocation = MEC_LOCATION_PHONE;
  r.clIndex = index;
  r.Type = type;
  r.Duration = seconds;
  r.DataTime = time;
  std::u16string n = number;
  std::copy(n.begin(), n.end(), r.Number);
  return r;
}

class FakeDevice : public CallLogDevice {
 public:
  FakeDevice() { SetDevice(this); }
  ~FakeDevice() override { SetDevice(nullptr); }

  std::vector<_MEC_CALLLOG_RECORD> calls;
  // Match key -> (given, family).
  std::map<std::u16string, std::pair<std::u16string, std::u16string>> contacts;
  std::vector<std::u16string> asked;
  _MEC_ERROR loadResult = MEC_ERROR_SUCCESS;
  // Counts answered in place of the real ones, by kind.
  std::map<int, int> countOverride;
  std::map<int, int> durationOverride;
  // Indices the phone refuses to delete; the kind whose delete-all fails.
  std::set<uint32_t> refuseDelete;
  bool refuseDeleteAll = false;
  std::vector<uint32_t> deleted;
  // Runs at each delete and delete-all, on the thread that calls it.
  std::function<void()> beforeDelete;
  // Runs on the load thread before each record's progress call.
  std::function<void(int index)> beforeRecord;
  std::atomic<int> loads{0};

  _MEC_ERROR LoadCallLogs(_MEC_LOCATION, const Progress& progress) override {
    ++loads;
    const int total = static_cast<int>(Snapshot().size());
    for (int i = 0; i < total && progress; ++i) {
      if (beforeRecord) beforeRecord(i);
      if (!progress(MEC_LOCATION_PHONE, i, total)) return MEC_ERROR_FAILURE;
    }
    if (loadResult == MEC_ERROR_SUCCESS) mirrored = true;
    return loadResult;
  }
  // The device layer answers from its mirror, which a load fills.
  std::atomic<bool> mirrored{false};
  std::vector<_MEC_CALLLOG_RECORD> ReadCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION) override {
    std::vector<_MEC_CALLLOG_RECORD> out;
    if (!mirrored) return out;
    for (const auto& c : Snapshot()) {
      if (type == MEC_CALLLOG_ALL || c.Type == type) out.push_back(c);
    }
    return out;
  }
  int GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION) override {
    if (auto it = countOverride.find(type); it != countOverride.end()) return it->second;
    return static_cast<int>(ReadCallLogs(type, MEC_LOCATION_PHONE).size());
  }
  int GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION) override {
    if (auto it = durationOverride.find(type); it != durationOverride.end()) return it->second;
    int sum = 0;
    for (const auto& c : ReadCallLogs(type, MEC_LOCATION_PHONE)) sum += static_cast<int>(c.Duration);
    return sum;
  }
  _MEC_ERROR DeleteCallLog(uint32_t index, _MEC_LOCATION) override {
    if (beforeDelete) beforeDelete();
    if (refuseDelete.count(index)) return MEC_ERROR_FAILURE;
    std::lock_guard lock(m_);
    deleted.push_back(index);
    std::erase_if(calls, [&](const _MEC_CALLLOG_RECORD& c) { return c.clIndex == index; });
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR DeleteAllCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION) override {
    if (beforeDelete) beforeDelete();
    if (refuseDeleteAll) return MEC_ERROR_FAILURE;
    std::lock_guard lock(m_);
    std::erase_if(calls, [&](const _MEC_CALLLOG_RECORD& c) { return type == MEC_CALLLOG_ALL || c.Type == type; });
    return MEC_ERROR_SUCCESS;
  }
  ContactName FindContactByNumber(const std::u16string& key) override {
    {
      std::lock_guard lock(m_);
      asked.push_back(key);
    }
    auto it = contacts.find(key);
    if (it == contacts.end()) return {};
    return {true, it->second.first, it->second.second};
  }
  std::vector<std::u16string> Asked() {
    std::lock_guard lock(m_);
    return asked;
  }

 private:
  std::vector<_MEC_CALLLOG_RECORD> Snapshot() {
    std::lock_guard lock(m_);
    return calls;
  }
  std::mutex m_;
};

// The window's notices kept instead of shown; questions answered with
// `answer`.
struct NotedNotices : toolkit::Notices {
  std::vector<std::string> notices;
  int answer = 1;
  int Notice(const CString& text, const CString&, int) override {
    notices.push_back(velmar::Utf16ToUtf8(text.GetString()));
    return answer;
  }
  void OpenProgress(const CString&, const CString&, int, int) override {}
  void StepProgress(int) override {}
  void CloseProgress() override {}
  bool ProgressCancelled() override { return false; }
};

}  // namespace calllog::test
